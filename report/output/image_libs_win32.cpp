// PNG and JPEG files in the Windows build.
// PENDING: the Windows layer's image readers (img_png_read and the JPEG
// decoder over the cross-built libpng and libjpeg-turbo) read them here;
// until then such files are not read (the other readers go on) and no
// picture is written as a JPEG file.
#include "report/output/image_readers.h"
#include "report/output/pictures.h"

extern "C" {

rw_pixmap_text rw_png_read(const char *) { return nullptr; }
rw_pixmap_text rw_jpeg_read(const char *) { return nullptr; }
int rwd_picture_jpeg(const rw_pixmap *, FILE *) { return -1; }

}  // extern "C"

// JPEG files of window snapshots, written with libjpeg. A compression error
// comes back as a result through an error exit that returns to the writer
// (libjpeg's own would end the program, and unsaved work with it); the
// half-written file is then deleted.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "mswin/graphics/mw_snapshot.h"

#ifdef FW_HAVE_IMAGE_LIBS
#include <jpeglib.h>

#include "platform/images/jpeg_errors.h"
#endif

namespace {

#ifdef FW_HAVE_IMAGE_LIBS
// Fills the whole image as RGB rows, top row first, in one sample array of
// the image pool, and writes them in one call.
bool compress(FILE *file, const void *header, const void *bits, int width, int height, int quality) {
  jpeg_compress_struct c;
  std::memset(&c, 0, sizeof c);
  img::JpegError error;
  c.err = img::jpeg_returning_errors(error);
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&c);
    return false;
  }
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, file);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  JSAMPARRAY rows = (*c.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE,
                                           static_cast<JDIMENSION>(width) * 3, static_cast<JDIMENSION>(height));
  bool ok = true;
  for (int y = 0; y < height && ok; ++y) ok = mw_dib_rgb_row(header, bits, y, rows[y]) == 0;
  if (ok) ok = jpeg_write_scanlines(&c, rows, static_cast<JDIMENSION>(height)) == static_cast<JDIMENSION>(height);
  if (ok) jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return ok;
}
#else
bool compress(FILE *, const void *, const void *, int, int, int) { return false; }
#endif

}  // namespace

extern "C" {

int mw_jpeg_write_dib(const char *path, const void *header, const void *bits, int quality) {
  if (quality < 0 || quality > 100) return MW_SNAP_QUALITY;
  int width = 0, height = 0;
  if (!path || !bits || mw_dib_extent(header, &width, &height) != 0) return MW_SNAP_FAILED;
  FILE *file = rt_fopen_new_private(path);
  if (!file) return MW_SNAP_FAILED;
  bool ok = compress(file, header, bits, width, height, quality);
  ok = std::ferror(file) == 0 && ok;
  ok = rt_fclose(file) == 0 && ok;
  if (!ok) {
    sm_file_remove(path);
    return MW_SNAP_FAILED;
  }
  return MW_SNAP_OK;
}

int mw_jpeg_snapshot(const void *header, const void *bits, int quality, char **path) {
  if (quality < 0 || quality > 100) return MW_SNAP_QUALITY;
  if (path) *path = nullptr;
  const char *name = sm_tmpnam();
  if (!name) return MW_SNAP_FAILED;
  char *file = nullptr;
  try {
    file = sm_strdup((std::string(name) + ".jpg").c_str());
  } catch (...) {
  }
  if (!file) return MW_SNAP_FAILED;
  const int r = mw_jpeg_write_dib(file, header, bits, quality);
  if (r != MW_SNAP_OK || !path)
    sm_ffree(file);
  else
    *path = file;
  return r;
}

}  // extern "C"

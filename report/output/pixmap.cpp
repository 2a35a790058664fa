// Pixel lookup in the report writer's in-memory picture, and freeing it.
#include "report/output/pixmap.h"

#include "report/engine/helpers.h"
#include "report/output/gui_services.h"

extern "C" {

void rwd_pixmap_pixel(const rw_pixmap *image, int x, int y, unsigned char out[3]) {
  out[0] = out[1] = out[2] = 0;
  if (!image || !image->pixels || (image->flags & RW_PIXMAP_HELD)) return;
  if (x < 0 || y < 0 || x >= image->width || y >= image->height) return;
  const unsigned char *p;
  if (image->palette && image->ncolors > 0) {
    const int b = image->bits;
    if (b < 1 || b > 8) return;
    const unsigned char byte = image->pixels[y * image->row_bytes + (x * b) / 8];
    const int index = static_cast<unsigned char>(byte << ((x * b) % 8)) >> (8 - b);
    if (index >= image->ncolors) return;
    p = image->palette + index * 4;
  } else {
    p = image->pixels + (static_cast<long>(y) * image->width + x) * 3;
  }
  out[0] = p[0];
  out[1] = p[1];
  out[2] = p[2];
}

void rw_pixmap_free(rw_pixmap *image) {
  if (!image) return;
  // A picture the Windows layer holds goes back to its image cache.
  if (image->flags & RW_PIXMAP_HELD)
    rw_ws_picture(RW_WS_PICTURE_RELEASE, image);
  else
    rw_free(image->pixels);
  rw_free(image->palette);
  rw_free(image);
}

}  // extern "C"

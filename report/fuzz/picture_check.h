// What the picture fuzz targets do with a reader's result: convert the
// picture text, read its last pixel, free both.
#pragma once

#include "report/engine/helpers.h"
#include "report/output/image_readers.h"

inline void fuzz_convert_picture(rw_pixmap_text text) {
  rw_pixmap picture{};
  if (text && rw_pixmap_from_text(text, &picture) == 0) {
    unsigned char rgb[3];
    rwd_pixmap_pixel(&picture, picture.width - 1, picture.height - 1, rgb);
  }
  rw_pixmap_text_free(text);
  rw_free(picture.pixels);
}

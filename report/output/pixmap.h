// The report writer's in-memory picture.
#pragma once

extern "C" {

// Flags of rw_pixmap.
enum {
  RW_PIXMAP_HELD = 0x1,     // `pixels` is the Windows layer's image cache entry
  RW_PIXMAP_RELEASE = 0x2,  // released through the Windows services callback
};

struct rw_pixmap {
  int row_bytes;             // bytes of one pixel row, without padding
  int height, width;         // pixels
  int ncolors;               // palette entries; 0 without a palette
  int bits;                  // bits per pixel: 1, 2, 4 or 8 with a palette, else 24
  unsigned char *palette;    // ncolors entries of red, green, blue and an unused byte
  unsigned char *pixels;     // height rows of row_bytes, top row first
  int flags;                 // RW_PIXMAP_*
};

// The red, green and blue bytes of one pixel (zeros outside the picture or
// for an index past the palette).
void rwd_pixmap_pixel(const rw_pixmap *image, int x, int y, unsigned char out[3]);
// Frees the palette, the pixels and the record; null is ignored.
void rw_pixmap_free(rw_pixmap *image);

}  // extern "C"

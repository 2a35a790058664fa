// Packed device-independent bitmaps (the Windows layer's form of a picture)
// read and written byte by byte for the report writer's Windows services:
// the 40-byte header, the colour table, bit-field masks and the padded
// rows, bottom row first. Plain code, so that both builds test it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct rw_pixmap;

extern "C" {

// Where the parts of a packed bitmap lie.
struct rwd_dib {
  const unsigned char *header;  // the BITMAPINFOHEADER
  size_t size;                  // bytes from the header to the end of the block
  uint32_t header_size;
  int32_t width, height;        // height below 0: rows stored top down
  uint16_t bits;
  uint32_t compression, image_size, colors_used;
  const unsigned char *colors;  // the colour table (blue, green, red, reserved)
  size_t rows_offset;           // of the first stored row, from the header
  uint32_t stride;              // bytes of a stored row, a multiple of 4
  uint32_t masks[3];            // red, green, blue with compression 3
};

// Reads a locked block of SIZE bytes (a frame prefix "extra" is skipped);
// NCOLORS is the picture's palette count, the table's length when the
// header's colours-used field is 0. 0, or -1 when it is no bitmap.
int rwd_dib_read(const void *block, size_t size, int ncolors, rwd_dib *out);
// Bytes of stored row Y (0 the first stored) copied to OUT (N bytes); what
// lies outside the block, and every row of a run-length bitmap, reads as 0.
void rwd_dib_stored_row(const rwd_dib *dib, long y, unsigned char *out, size_t n);
// The stored row that holds image row Y (0 the top).
long rwd_dib_top_row(const rwd_dib *dib, long y);
// What a loaded picture takes from its bitmap: bits, size, palette count,
// row bytes; palette none and flags 1 (held).
void rwd_dib_describe(const rwd_dib *dib, rw_pixmap *picture);
// Palette (ncolors entries) then rows (top first, row_bytes each) to a
// stream; 0, or 1 when a write came up short.
int rwd_dib_write_stream(const rwd_dib *dib, const rw_pixmap *picture, FILE *stream);
// Reads a picture's palette and rows from a stream into a new packed bitmap
// in movable memory (img_mem_*); null when the stream ends early or memory
// ran out.
void *rwd_dib_from_stream(FILE *stream, const rw_pixmap *picture);
// Writes the bitmap as a BMP file; 0 written, 1 not.
int rwd_dib_write_bmp(const rwd_dib *dib, const rw_pixmap *picture, const char *file);
// One grey value 0-255 per pixel, "%02x", top row first, a newline before
// the first value and after every 32.
void rwd_dib_grey_dump(const rwd_dib *dib, FILE *stream);
// The picture gets a new palette (ncolors entries of red, green, blue, 0;
// the old one freed) and new pixel rows (top first, row_bytes each), both
// rw_malloc blocks; rows of 16 bits and more become 24-bit red, green, blue.
// Flags stay. 0, or -1 with the picture unchanged.
int rwd_dib_unpack(const rwd_dib *dib, rw_pixmap *picture);

}  // extern "C"

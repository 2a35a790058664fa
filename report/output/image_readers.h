// Image file readers: BMP, GIF, PNG and JPEG files turned into a picture
// text (a header line, one line per colour, one line per pixel row), the
// lookup that finds the file for an image name, and the conversion of a
// picture text into the report writer's in-memory picture.
#pragma once

#include <cstdio>

#include "report/output/pixmap.h"

extern "C" {

// A picture text: strings ended by a null entry. Entry 0 is the header
// "width height colours chars-per-pixel"; then the colour lines (the
// characters of the colour, " c #rrggbb"), then the rows from the top. With
// 0 colours (the raw form) entry 0's terminating zero is followed by
// width * height * 3 bytes of red, green and blue.
typedef char **rw_pixmap_text;

// The largest width or height any reader accepts, and the most pixels of a
// picture (8192 x 8192: 192 MiB as a 24-bit picture).
enum { RW_IMAGE_MAX_SIDE = 16384, RW_IMAGE_MAX_PIXELS = 8192 * 8192 };

// Whether a picture of this size may be read: both sides from 1 (0 when
// `empty_ok`) to RW_IMAGE_MAX_SIDE and at most RW_IMAGE_MAX_PIXELS pixels.
// A refusal for size says why in rw_image_error.
int rw_image_size_ok(long long width, long long height, int empty_ok);
// Lowers this thread's pixel limit below RW_IMAGE_MAX_PIXELS (a value out of
// 1 .. RW_IMAGE_MAX_PIXELS restores it); returns the limit before. The fuzz
// targets use it: a file of a few bytes may declare the largest picture,
// which the readers then fill, and each run would allocate hundreds of MB.
long long rw_image_limit_pixels(long long pixels);
// Why this thread's last picture read or conversion was refused for its size
// ("" when none was); cleared by each size check that passes.
const char *rw_image_error(void);

typedef rw_pixmap_text (*rw_image_reader_fn)(const char *path);
struct rw_image_reader {
  rw_image_reader_fn read;  // null in the row that ends the table
  const char *extension;
};

// The readers in the order they are tried, ended by an empty row.
const rw_image_reader *rw_image_readers(void);
// Finds and reads an image by name: library members, the name with each
// reader's extension added, the file itself and along the search path.
rw_pixmap_text rw_image_find_read(const char *name);
// 0; -14 for more than 2 characters per pixel; -15 for a picture larger
// than the readers accept (rw_image_error says why); -1 when memory ran out
// or the text is not a picture text.
int rw_pixmap_from_text(rw_pixmap_text text, rw_pixmap *picture);
// A picture text with its header written and every string allocated, or null.
rw_pixmap_text rw_pixmap_text_new(int ncolors, int width, int height, int chars_per_pixel);
void rw_pixmap_text_free(rw_pixmap_text text);

rw_pixmap_text rw_bmp_read(const char *path);
rw_pixmap_text rw_gif_read(const char *path);
rw_pixmap_text rw_png_read(const char *path);
rw_pixmap_text rw_jpeg_read(const char *path);

}  // extern "C"

namespace fw::report {
// The readers on an open stream (the fuzz targets feed them from memory);
// the stream stays open.
rw_pixmap_text bmp_read_stream(FILE *in);
rw_pixmap_text gif_read_stream(FILE *in);
// Writes the characters of colour `index` (chars_per_pixel of them) at `out`.
void pixmap_key_chars(char *out, int index, int chars_per_pixel);
}  // namespace fw::report

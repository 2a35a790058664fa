// Picture files into packed device-independent bitmaps (DIBs): the readers
// of BMP, GIF, PNG and JPEG files that the Windows driver's image cache, the
// report writer and the fwimg tool share. Plain C++ on libpng and libjpeg;
// the result is movable memory (GlobalAlloc on Windows, the same small
// allocator elsewhere). Every size is checked: at most IMG_MAX_SIDE pixels a
// side and IMG_MAX_DIB bytes of DIB; what does not fit is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" {

enum { IMG_MAX_SIDE = 32767 };
#define IMG_MAX_DIB (256u * 1024u * 1024u)

// ---- movable memory ----
typedef void *img_handle;
// Zero-filled memory of SIZE bytes; null when it cannot be had. Size 0 is
// an empty block, whose lock gives null.
img_handle img_mem_alloc(size_t size);
// Grows or shrinks; bytes added are zero. Null (the old block kept) on failure.
img_handle img_mem_realloc(img_handle handle, size_t size);
void *img_mem_lock(img_handle handle);
void img_mem_unlock(img_handle handle);
size_t img_mem_size(img_handle handle);
void img_mem_free(img_handle handle);

// ---- sizes ----
// Row bytes (bits x width, rounded up to 4 bytes) and the packed DIB's size
// (40-byte header, COLOURS table entries, rows); 0 when the image is too big
// or not a picture at all.
int img_dib_sizes(int64_t width, int64_t height, int bits, int64_t colours, uint32_t *row_bytes,
                  uint32_t *dib_bytes);

// ---- the frame header of multi-frame images (GIF) ----
struct img_frame_header {
  char magic[8];           // "extra", 0, 0, 0
  int32_t transparent;     // 1 when the frame has a transparent colour
  uint8_t index;           // the transparent colour index
  uint8_t pad[3];
  int32_t left, top;       // the frame's place within the logical screen
  int32_t delay;           // milliseconds, at least 100
  int32_t size;            // bytes of the whole frame block
};
static_assert(sizeof(img_frame_header) == 32, "the frame header is 32 bytes");
// Whether image data begins with a frame header.
int img_has_frame_header(const void *data);

// Frame N of image data of SIZE bytes: the frame block when the data has
// frame headers (walked with every size checked), else the data itself for
// frame 0. Null when there is no such frame (empty data has none). *bytes
// gets the block's size.
const unsigned char *img_frame_at(const void *data, size_t size, int n, size_t *bytes);
int img_frame_count(const void *data, size_t size);
// A packed DIB (a frame block's header skipped) as top-down RGB rows of
// width x 3 bytes (malloc'd, free with free); null when the DIB is damaged
// or of a kind this does not convert.
unsigned char *img_dib_rgb(const void *dib, size_t size, int *width, int *height);

// ---- readers ----
// Each takes a file name and answers an unlocked movable handle of the image
// data, or null (img_read_error then says why).
img_handle img_bmp_read(const char *path);
img_handle img_gif_read(const char *path);
img_handle img_png_dib_read(const char *path);
img_handle img_jpeg_read(const char *path);
// The reader of a key ("bmp", "gif", "png", "jpg") on an open stream; null
// for another key.
img_handle img_read_stream(const char *key, FILE *in);
// The reader key of a file name's extension (case ignored): "bmp", "gif",
// "png", "jpg" (also for "jpeg"), "tif" (also "tiff"); null for another or
// none.
const char *img_extension_key(const char *name);
// Reads a file the way the image cache picks readers: the extension's
// reader first, then every other in the order bmp, gif, png, jpg. *key gets
// the key of the reader that read it.
img_handle img_read_any(const char *path, const char **key);
// Why the last read of this thread failed ("" when it did not).
const char *img_read_error(void);

// What the GIF reader found in its last file: logical screen, loop count and
// frames decoded. Cleared by img_gif_clear (the cache does before a load).
struct img_gif_info {
  int width, height, loops, frames;
};
void img_gif_clear(void);
img_gif_info img_gif_last(void);

// The decoded PNG image (the report writer reads these too).
struct img_png_record {
  int width, height;
  int bytes_per_pixel;  // 3 red, green, blue; 4 with alpha after them
  int has_background;   // 1 when the file gave a background colour
  unsigned char background[3];
  unsigned char *pixels;  // height rows of width * bytes_per_pixel, top row first
};
// Reads a PNG file (signature checked, gamma 2.2, 16-bit samples stripped,
// palette and grey images expanded to RGB); null when it cannot.
img_png_record *img_png_read(const char *path);
void img_png_free(img_png_record *record);

}  // extern "C"

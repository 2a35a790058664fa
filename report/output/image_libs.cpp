// PNG and JPEG files through libpng and libjpeg: the readers, and pictures
// written as JPEG files. A Windows build made without the cross-built
// libraries (scripts/mingw-deps.sh) reads no such file: the other readers go
// on, and no picture is written as a JPEG file.
#if FW_HAVE_IMAGE_LIBS


#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <cstdlib>

// libjpeg's header needs size_t and FILE first.
#include <jpeglib.h>

#include "platform/images/jpeg_errors.h"

#include "foundation/os/os.h"
#include "report/engine/helpers.h"
#include "report/output/image_readers.h"
#include "report/output/img_png.h"
#include "report/output/gui_services.h"
#include "report/output/pixmap.h"
#include "report/output/pictures.h"

namespace {

using img::JpegError;

// Decodes JPEG files into picture texts with a colour table, PNG files into the raw form without
// one, and encodes in-memory pictures as JPEG. A libjpeg error jumps back to the setjmp in
// jpeg_decode or jpeg_encode, so whatever must be released afterwards sits in a struct owned by
// the calling function. That caller creates the libjpeg object, runs the worker and destroys the
// object whether the worker succeeded or not. Built without the libraries, the same entry points
// simply report failure.
struct JpegWork {
  FILE *in = nullptr;
  jpeg_decompress_struct info{};
  JpegError error{};
  rw_pixmap_text text = nullptr;
};

bool jpeg_decode(JpegWork &w) {
  // Locals changed after this point have no dependable value once an error jumps back, which is
  // why the text is kept in w. Objects with destructors must not be added below, as the jump would
  // bypass them.
  if (setjmp(w.error.jump)) return false;
  jpeg_stdio_src(&w.info, w.in);
  jpeg_read_header(&w.info, TRUE);
  // The size is tested between header and decompression, so an oversized picture is refused before
  // its pixels are decoded.
  if (!rw_image_size_ok(w.info.image_width, w.info.image_height, 0)) return false;
  // Quantizing makes libjpeg deliver one colormap index per pixel, which maps directly onto the
  // colour lines of a picture text.
  w.info.quantize_colors = TRUE;
  w.info.two_pass_quantize = FALSE;
  jpeg_start_decompress(&w.info);
  const int n = w.info.actual_number_of_colors;
  const int width = static_cast<int>(w.info.output_width), height = static_cast<int>(w.info.output_height);
  if (n <= 0 || n > 256 || !w.info.colormap) return false;
  const int cpp = n < 64 ? 1 : 2;
  w.text = rw_pixmap_text_new(n, width, height, cpp);
  if (!w.text) return false;
  // A grey colormap has a single component row, so its value serves for red, green and blue.
  const bool grey = w.info.out_color_components == 1;
  for (int i = 0; i < n; ++i) {
    fw::report::pixmap_key_chars(w.text[1 + i], i, cpp);
    const unsigned r = w.info.colormap[0][i];
    const unsigned g = grey ? r : w.info.colormap[1][i];
    const unsigned b = grey ? r : w.info.colormap[2][i];
    std::snprintf(w.text[1 + i] + cpp, 11, " c #%.2x%.2x%.2x", r, g, b);
  }
  // The row belongs to libjpeg's image pool and goes away with the decompressor, so it is not
  // freed here.
  JSAMPARRAY row = (*w.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&w.info), JPOOL_IMAGE,
                                               w.info.output_width * w.info.output_components, 1);
  while (w.info.output_scanline < w.info.output_height) {
    const int y = static_cast<int>(w.info.output_scanline);
    if (jpeg_read_scanlines(&w.info, row, 1) != 1) return false;
    char *out = w.text[1 + n + y];
    for (int x = 0; x < width; ++x) fw::report::pixmap_key_chars(out + x * cpp, row[0][x], cpp);
    out[width * cpp] = '\0';
  }
  jpeg_finish_decompress(&w.info);
  return true;
}

struct JpegOut {
  jpeg_compress_struct info{};
  JpegError error{};
  unsigned char *row = nullptr;
};

bool jpeg_encode(JpegOut &w, const rw_pixmap *p, FILE *stream) {
  if (setjmp(w.error.jump)) return false;
  jpeg_stdio_dest(&w.info, stream);
  w.info.image_width = static_cast<JDIMENSION>(p->width);
  w.info.image_height = static_cast<JDIMENSION>(p->height);
  w.info.input_components = 3;
  w.info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set before; the quality follows because the
  // defaults would overwrite it.
  jpeg_set_defaults(&w.info);
  jpeg_set_quality(&w.info, 90, TRUE);
  jpeg_start_compress(&w.info, TRUE);
  JSAMPROW rows[1] = {w.row};
  while (w.info.next_scanline < w.info.image_height) {
    const int y = static_cast<int>(w.info.next_scanline);
    for (int x = 0; x < p->width; ++x) rwd_pixmap_pixel(p, x, y, w.row + x * 3);
    jpeg_write_scanlines(&w.info, rows, 1);
  }
  jpeg_finish_compress(&w.info);
  return true;
}

}  // namespace

extern "C" {

int rwd_picture_jpeg(const rw_pixmap *picture, FILE *stream) {
  if (!picture || picture->width <= 0 || picture->height <= 0 || !stream) return -1;
  // A picture the Windows layer holds is unpacked first.
  if (picture->flags & RW_PIXMAP_HELD) {
    rw_ws_picture(RW_WS_PICTURE_UNPACK, const_cast<rw_pixmap *>(picture));
    // Success of the unpacking is judged by the flag alone. The caller's picture may change here,
    // although the parameter is const.
    if (picture->flags & RW_PIXMAP_HELD) return -1;
  }
  JpegOut w;
  w.row = static_cast<unsigned char *>(rw_malloc(static_cast<size_t>(picture->width) * 3));
  if (!w.row) return -1;
  w.info.err = img::jpeg_returning_errors(w.error);
  jpeg_create_compress(&w.info);
  const bool ok = jpeg_encode(w, picture, stream);
  jpeg_destroy_compress(&w.info);
  rw_free(w.row);
  return ok ? 0 : -1;
}

rw_pixmap_text rw_png_read(const char *path) {
  img_png_record *png = img_png_read(path);
  if (!png) return nullptr;
  if (!rw_image_size_ok(png->width, png->height, 0)) {
    img_png_free(png);
    return nullptr;
  }
  const size_t pixels = static_cast<size_t>(png->width) * static_cast<size_t>(png->height);
  auto *text = static_cast<char **>(rw_malloc(2 * sizeof(char *)));
  // One block holds the header string, its terminating zero and the pixels; 64 bytes are ample for
  // the header.
  char *head = text ? static_cast<char *>(rw_malloc(64 + pixels * 3)) : nullptr;
  if (!head) {
    rw_free(text);
    img_png_free(png);
    return nullptr;
  }
  const int n = std::snprintf(head, 64, "%d %d 0 1", png->width, png->height);
  // For 640 x 480 the header "640 480 0 1" has 11 characters, so the pixels start at head + 12.
  unsigned char *out = reinterpret_cast<unsigned char *>(head) + n + 1;
  const unsigned char *in = png->pixels;
  // Three bytes are kept of each pixel; further ones, such as alpha, are stepped over.
  for (size_t i = 0; i < pixels; ++i, in += png->bytes_per_pixel, out += 3) std::memcpy(out, in, 3);
  text[0] = head;
  text[1] = nullptr;
  img_png_free(png);
  return text;
}

rw_pixmap_text rw_jpeg_read(const char *path) {
  JpegWork w;
  w.in = path ? rt_fopen(path, RT_FOPEN_RB) : nullptr;
  if (!w.in) return nullptr;
  w.info.err = img::jpeg_returning_errors(w.error);
  jpeg_create_decompress(&w.info);
  const bool ok = jpeg_decode(w);
  jpeg_destroy_decompress(&w.info);
  std::fclose(w.in);
  if (ok) return w.text;
  // The text may be partly filled after an error; its null entry still ends the list.
  rw_pixmap_text_free(w.text);
  return nullptr;
}

}  // extern "C"

#else  // no image libraries

#include <cstdio>

#include "report/output/image_readers.h"
#include "report/output/pictures.h"

extern "C" {

rw_pixmap_text rw_png_read(const char *) { return nullptr; }
rw_pixmap_text rw_jpeg_read(const char *) { return nullptr; }
int rwd_picture_jpeg(const rw_pixmap *, FILE *) { return -1; }

}  // extern "C"

#endif

// PNG and JPEG files through libpng and libjpeg: the readers, and pictures
// written as JPEG files. A Windows build made without the cross-built
// libraries (scripts/mingw-deps.sh) reads no such file: the other readers go
// on, and no picture is written as a JPEG file.
#if FW_HAVE_IMAGE_LIBS
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <cstdlib>

// libjpeg's header needs size_t and FILE first.
#include <jpeglib.h>

#include "foundation/os/os.h"
#include "report/engine/helpers.h"
#include "report/output/image_readers.h"
#include "report/output/img_png.h"
#include "report/output/pictures.h"

namespace {

void png_quiet(png_structp, png_const_charp) {}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void jpeg_error_exit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1); }
void jpeg_quiet(j_common_ptr) {}

// The decoder's work outside the setjmp frame, so nothing there is clobbered.
struct PngWork {
  FILE *in = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  img_png_record *record = nullptr;
  png_bytep *rows = nullptr;
};

bool png_decode(PngWork &w) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_init_io(w.png, w.in);
  png_set_sig_bytes(w.png, 8);
  png_read_info(w.png, w.info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(w.png, w.info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
  if (width == 0 || height == 0 || width > RW_IMAGE_MAX_SIDE || height > RW_IMAGE_MAX_SIDE) return false;
  if (depth == 16) png_set_strip_16(w.png);
  if (colour == PNG_COLOR_TYPE_PALETTE || depth < 8 || png_get_valid(w.png, w.info, PNG_INFO_tRNS))
    png_set_expand(w.png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(w.png);
  png_color_16p background = nullptr;
  if (png_get_bKGD(w.png, w.info, &background)) {
    png_set_background(w.png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    w.record->has_background = 1;
    w.record->background[0] = static_cast<unsigned char>(background->red);
    w.record->background[1] = static_cast<unsigned char>(background->green);
    w.record->background[2] = static_cast<unsigned char>(background->blue);
  }
  double gamma = 0;
  if (png_get_gAMA(w.png, w.info, &gamma)) png_set_gamma(w.png, 2.2, gamma);
  png_read_update_info(w.png, w.info);
  const size_t row_bytes = png_get_rowbytes(w.png, w.info);
  const int channels = png_get_channels(w.png, w.info);
  if ((channels != 3 && channels != 4) || row_bytes != static_cast<size_t>(width) * static_cast<size_t>(channels))
    return false;
  w.record->width = static_cast<int>(width);
  w.record->height = static_cast<int>(height);
  w.record->bytes_per_pixel = channels;
  w.record->pixels = static_cast<unsigned char *>(rw_malloc(row_bytes * height));
  w.rows = static_cast<png_bytep *>(rw_malloc(sizeof(png_bytep) * height));
  if (!w.record->pixels || !w.rows) return false;
  for (png_uint_32 y = 0; y < height; ++y) w.rows[y] = w.record->pixels + row_bytes * y;
  png_read_image(w.png, w.rows);
  png_read_end(w.png, nullptr);
  return true;
}

struct JpegWork {
  FILE *in = nullptr;
  jpeg_decompress_struct info{};
  JpegError error{};
  rw_pixmap_text text = nullptr;
};

bool jpeg_decode(JpegWork &w) {
  if (setjmp(w.error.jump)) return false;
  jpeg_stdio_src(&w.info, w.in);
  jpeg_read_header(&w.info, TRUE);
  if (w.info.image_width == 0 || w.info.image_height == 0 || w.info.image_width > RW_IMAGE_MAX_SIDE ||
      w.info.image_height > RW_IMAGE_MAX_SIDE)
    return false;
  w.info.quantize_colors = TRUE;
  w.info.two_pass_quantize = FALSE;
  jpeg_start_decompress(&w.info);
  const int n = w.info.actual_number_of_colors;
  const int width = static_cast<int>(w.info.output_width), height = static_cast<int>(w.info.output_height);
  if (n <= 0 || n > 256 || !w.info.colormap) return false;
  const int cpp = n < 64 ? 1 : 2;
  w.text = rw_pixmap_text_new(n, width, height, cpp);
  if (!w.text) return false;
  const bool grey = w.info.out_color_components == 1;
  for (int i = 0; i < n; ++i) {
    fw::report::pixmap_key_chars(w.text[1 + i], i, cpp);
    const unsigned r = w.info.colormap[0][i];
    const unsigned g = grey ? r : w.info.colormap[1][i];
    const unsigned b = grey ? r : w.info.colormap[2][i];
    std::snprintf(w.text[1 + i] + cpp, 11, " c #%.2x%.2x%.2x", r, g, b);
  }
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
  // PENDING: a picture the Windows layer holds is first unpacked by the
  // Windows services (request 17); none is held outside that layer.
  JpegOut w;
  w.row = static_cast<unsigned char *>(rw_malloc(static_cast<size_t>(picture->width) * 3));
  if (!w.row) return -1;
  w.info.err = jpeg_std_error(&w.error.mgr);
  w.error.mgr.error_exit = jpeg_error_exit;
  w.error.mgr.output_message = jpeg_quiet;
  jpeg_create_compress(&w.info);
  const bool ok = jpeg_encode(w, picture, stream);
  jpeg_destroy_compress(&w.info);
  rw_free(w.row);
  return ok ? 0 : -1;
}

img_png_record *img_png_read(const char *path) {
  PngWork w;
  w.in = path ? rt_fopen(path, RT_FOPEN_RB) : nullptr;
  if (!w.in) return nullptr;
  unsigned char signature[8];
  if (std::fread(signature, 1, 8, w.in) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    std::fclose(w.in);
    return nullptr;
  }
  w.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet, png_quiet);
  w.info = w.png ? png_create_info_struct(w.png) : nullptr;
  w.record = static_cast<img_png_record *>(rw_malloc(sizeof(img_png_record)));
  const bool ok = w.png && w.info && w.record && png_decode(w);
  png_destroy_read_struct(w.png ? &w.png : nullptr, w.info ? &w.info : nullptr, nullptr);
  std::fclose(w.in);
  rw_free(w.rows);
  if (ok) return w.record;
  img_png_free(w.record);
  return nullptr;
}

void img_png_free(img_png_record *record) {
  if (!record) return;
  rw_free(record->pixels);
  rw_free(record);
}

rw_pixmap_text rw_png_read(const char *path) {
  img_png_record *png = img_png_read(path);
  if (!png) return nullptr;
  const size_t pixels = static_cast<size_t>(png->width) * static_cast<size_t>(png->height);
  auto *text = static_cast<char **>(rw_malloc(2 * sizeof(char *)));
  char *head = text ? static_cast<char *>(rw_malloc(64 + pixels * 3)) : nullptr;
  if (!head) {
    rw_free(text);
    img_png_free(png);
    return nullptr;
  }
  const int n = std::snprintf(head, 64, "%d %d 0 1", png->width, png->height);
  unsigned char *out = reinterpret_cast<unsigned char *>(head) + n + 1;
  const unsigned char *in = png->pixels;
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
  w.info.err = jpeg_std_error(&w.error.mgr);
  w.error.mgr.error_exit = jpeg_error_exit;
  w.error.mgr.output_message = jpeg_quiet;
  jpeg_create_decompress(&w.info);
  const bool ok = jpeg_decode(w);
  jpeg_destroy_decompress(&w.info);
  std::fclose(w.in);
  if (ok) return w.text;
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

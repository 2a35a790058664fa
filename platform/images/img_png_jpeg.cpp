// PNG and JPEG files through libpng and libjpeg into 24-bit packed DIBs.
// Rows are sized in checked 32-bit arithmetic; libjpeg's errors return to the
// reader. A Windows build made without the cross-built libraries
// (scripts/mingw-deps.sh) reads neither.
#include "platform/images/img_io.h"

#if FW_HAVE_IMAGE_LIBS
#include <png.h>

#include <csetjmp>
#include <cstdlib>

// libjpeg's header needs size_t and FILE first.
#include <jpeglib.h>

#include "platform/images/jpeg_errors.h"

namespace {

void png_warning_quiet(png_structp, png_const_charp) {}
// libpng's errors return to the reader through its jump buffer, unprinted.
[[noreturn]] void png_error_quiet(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The decoder's work outside the setjmp frame, so nothing there is clobbered.
struct PngWork {
  // PngWork borrows the stream; png_stream releases the rest on success and failure alike, except
  // that a successful record passes to the caller.
  FILE *in = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  img_png_record *record = nullptr;
  png_bytep *rows = nullptr;
};

// Needs png, info and record already created, and a stream standing just past the 8 signature
// bytes. It frees nothing itself: whatever it allocates goes into w at once, so png_stream can
// find it after a jump.
bool png_decode(PngWork &w) {
  // Every libpng error in the calls below lands here a second time with a nonzero value. The jump
  // is valid just while this function is active, so libpng work that may fail belongs below this
  // line.
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_init_io(w.png, w.in);
  // png_stream has consumed the signature already; without this call libpng would look for it
  // again in the bytes that follow.
  png_set_sig_bytes(w.png, 8);
  png_read_info(w.png, w.info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(w.png, w.info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
  // The biggest the pixels can be (4 bytes a pixel) must fit the DIB limit.
  if (!img_dib_sizes(width, height, 32, 0, nullptr, nullptr)) {
    img::fail("bad or too big PNG dimensions");
    return false;
  }
  if (depth == 16) png_set_strip_16(w.png);
  // Palette entries become RGB, small grey samples become 8 bits, and a tRNS chunk becomes an
  // alpha channel. Together with the grey conversion below, this brings the formats down to 3 or 4
  // bytes a pixel.
  if (colour == PNG_COLOR_TYPE_PALETTE || depth < 8 || png_get_valid(w.png, w.info, PNG_INFO_tRNS))
    png_set_expand(w.png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(w.png);
  png_color_16p background = nullptr;
  if (png_get_bKGD(w.png, w.info, &background)) {
    // libpng blends transparent pixels over the file's colour and drops the alpha channel, so such
    // an image ends up with 3 channels. The 1 says the colour is in the file's own format and must
    // be expanded along with the pixels.
    png_set_background(w.png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    w.record->has_background = 1;
    w.record->background[0] = static_cast<unsigned char>(background->red);
    w.record->background[1] = static_cast<unsigned char>(background->green);
    w.record->background[2] = static_cast<unsigned char>(background->blue);
  }
  double gamma = 0;
  if (png_get_gAMA(w.png, w.info, &gamma)) png_set_gamma(w.png, 2.2, gamma);
  // Applies the transformations requested above to the info structure. They must all be set before
  // this, and row size and channel count read after it, or the buffer would be sized for the
  // stored format instead of the decoded one.
  png_read_update_info(w.png, w.info);
  const size_t row_bytes = png_get_rowbytes(w.png, w.info);
  const int channels = png_get_channels(w.png, w.info);
  // Rows must be packed without gaps, since png_dib_stream finds row y at y * width * channels.
  // For 5 pixels of 3 channels that means exactly 15 bytes.
  if ((channels != 3 && channels != 4) || row_bytes != static_cast<size_t>(width) * static_cast<size_t>(channels)) {
    img::fail("unsupported PNG layout");
    return false;
  }
  w.record->width = static_cast<int>(width);
  w.record->height = static_cast<int>(height);
  w.record->bytes_per_pixel = channels;
  w.record->pixels = static_cast<unsigned char *>(std::malloc(row_bytes * height));
  w.rows = static_cast<png_bytep *>(std::malloc(sizeof(png_bytep) * height));
  if (!w.record->pixels || !w.rows) {
    img::fail("out of memory");
    return false;
  }
  // libpng writes through this table of row pointers, which also lets it handle interlaced images
  // in one call.
  for (png_uint_32 y = 0; y < height; ++y) w.rows[y] = w.record->pixels + row_bytes * y;
  png_read_image(w.png, w.rows);
  // Reads the chunks after the pixels; an error there still fails the whole read, although the
  // pixels are complete.
  png_read_end(w.png, nullptr);
  return true;
}

img_png_record *png_stream(FILE *in) {
  unsigned char signature[8];
  if (std::fread(signature, 1, 8, in) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    img::fail("not a PNG file");
    return nullptr;
  }
  PngWork w;
  w.in = in;
  w.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_quiet, png_warning_quiet);
  w.info = w.png ? png_create_info_struct(w.png) : nullptr;
  w.record = static_cast<img_png_record *>(std::calloc(1, sizeof(img_png_record)));
  // Set ahead of the decoding because a libpng jump brings no text with it. png_decode replaces it
  // where it knows a closer reason, and success clears it.
  img::fail("a damaged PNG file");
  const bool ok = w.png && w.info && w.record && png_decode(w);
  png_destroy_read_struct(w.png ? &w.png : nullptr, w.info ? &w.info : nullptr, nullptr);
  std::free(w.rows);
  if (ok) {
    img::clear_error();
    return w.record;
  }
  // The record came from calloc, so its pixels pointer is null if decoding stopped before the
  // buffer was allocated, and freeing it is harmless.
  img_png_free(w.record);
  return nullptr;
}

using img::JpegError;

struct JpegWork {
  FILE *in = nullptr;
  jpeg_decompress_struct info{};
  // info.err points into this member, and jpeg_error_exit casts that pointer back to JpegError to
  // reach the jump buffer. The object must therefore stay in place while libjpeg uses it.
  JpegError error{};
  img_handle dib = nullptr;
  unsigned char *bits = nullptr;  // the locked DIB
};

bool jpeg_decode(JpegWork &w) {
  // libjpeg errors in the calls below return here. The handle and its locked pointer live in w, so
  // jpeg_stream can still unlock and free them.
  if (setjmp(w.error.jump)) return false;
  jpeg_stdio_src(&w.info, w.in);
  jpeg_read_header(&w.info, TRUE);
  uint32_t row_bytes = 0, dib_bytes = 0;
  // Checks the header's dimensions before libjpeg sets up its decoding buffers.
  if (!img_dib_sizes(w.info.image_width, w.info.image_height, 24, 0, &row_bytes, &dib_bytes)) {
    img::fail("bad or too big JPEG dimensions");
    return false;
  }
  w.info.out_color_space = JCS_RGB;
  w.info.do_fancy_upsampling = FALSE;
  w.info.do_block_smoothing = FALSE;
  // The value is 805306368, which still fits a signed 32-bit long.
  w.info.mem->max_memory_to_use = 3L * IMG_MAX_DIB;
  jpeg_start_decompress(&w.info);
  const int width = static_cast<int>(w.info.output_width), height = static_cast<int>(w.info.output_height);
  // The size is worked out again from the output dimensions, since these set how much the loop
  // below writes; it also relies on 3 bytes a pixel.
  if (w.info.output_components != 3 ||
      !img_dib_sizes(width, height, 24, 0, &row_bytes, &dib_bytes)) {
    img::fail("unsupported JPEG layout");
    return false;
  }
  w.dib = img_mem_alloc(dib_bytes);
  w.bits = static_cast<unsigned char *>(img_mem_lock(w.dib));
  if (!w.bits) {
    img::fail("out of memory");
    return false;
  }
  img::put_info_header(w.bits, width, height, 24, 0, 0, 0);
  // The row buffer belongs to libjpeg's image pool, so it is released with the decompressor, also
  // after an error jump.
  JSAMPARRAY row = (*w.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&w.info), JPOOL_IMAGE,
                                               static_cast<JDIMENSION>(width * 3), 1);
  while (w.info.output_scanline < w.info.output_height) {
    const int y = static_cast<int>(w.info.output_scanline);
    if (jpeg_read_scanlines(&w.info, row, 1) != 1) break;
    // A positive height means bottom-up rows, so the first scanline goes last. With width 5 and
    // height 4, the 15 pixel bytes are padded to 16, and scanline 0 starts at 40 + 3 * 16 = 88.
    unsigned char *out = w.bits + 40 + static_cast<size_t>(height - 1 - y) * row_bytes;
    const unsigned char *in = row[0];
    for (int x = 0; x < width; ++x, in += 3, out += 3) {
      // libjpeg delivers red, green, blue; a 24-bit DIB stores blue, green, red.
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  jpeg_finish_decompress(&w.info);
  return true;
}

img_handle jpeg_stream(FILE *in) {
  unsigned char magic[4];
  // Unlike the PNG path, the stream is rewound after the check, because libjpeg wants to read the
  // start marker itself. The stream must be seekable, with the picture at its beginning.
  if (std::fread(magic, 1, 4, in) != 4 || magic[0] != 0xFF || magic[1] != 0xD8 || magic[2] != 0xFF ||
      magic[3] < 0xE0 || std::fseek(in, 0, SEEK_SET) != 0) {
    img::fail("not a JPEG file");
    return nullptr;
  }
  JpegWork w;
  w.in = in;
  w.info.err = img::jpeg_returning_errors(w.error);
  jpeg_create_decompress(&w.info);
  img::fail("a damaged JPEG file");
  const bool ok = jpeg_decode(w);
  jpeg_destroy_decompress(&w.info);
  // bits is non-null exactly when the lock was obtained, so this balances it and the caller gets
  // an unlocked handle.
  if (w.bits) img_mem_unlock(w.dib);
  if (ok) {
    img::clear_error();
    return w.dib;
  }
  img_mem_free(w.dib);
  return nullptr;
}

}  // namespace

namespace img {

// Decodes into a top-down record first and then copies it into a bottom-up DIB, so both buffers
// exist at once for a while. When png_stream fails, its reason is left standing.
img_handle png_dib_stream(FILE *in) {
  img_png_record *png = png_stream(in);
  if (!png) return nullptr;
  uint32_t row_bytes = 0, dib_bytes = 0;
  img_handle h = nullptr;
  // If the size is refused, h stays null and the lock below gives null too, so both cases share
  // one failure path.
  if (img_dib_sizes(png->width, png->height, 24, 0, &row_bytes, &dib_bytes)) h = img_mem_alloc(dib_bytes);
  auto *dib = static_cast<unsigned char *>(img_mem_lock(h));
  if (!dib) {
    img_mem_free(h);
    img_png_free(png);
    fail("out of memory");
    return nullptr;
  }
  put_info_header(dib, png->width, png->height, 24, 0, 0, 0);
  const int bpp = png->bytes_per_pixel;
  for (int y = 0; y < png->height; ++y) {
    const unsigned char *in = png->pixels + static_cast<size_t>(y) * static_cast<size_t>(png->width) * bpp;
    unsigned char *out = dib + 40 + static_cast<size_t>(png->height - 1 - y) * row_bytes;
    // The source advances by 3 or 4 bytes, the target by 3, so an alpha byte is skipped rather
    // than blended.
    for (int x = 0; x < png->width; ++x, in += bpp, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  img_mem_unlock(h);
  img_png_free(png);
  return h;
}

img_handle jpeg_dib_stream(FILE *in) { return jpeg_stream(in); }

}  // namespace img

extern "C" {

img_png_record *img_png_read(const char *path) {
  img::clear_error();
  FILE *in = img::open_file(path);
  if (!in) {
    img::fail("the file cannot be opened");
    return nullptr;
  }
  img_png_record *r = png_stream(in);
  std::fclose(in);
  return r;
}

void img_png_free(img_png_record *record) {
  if (!record) return;
  std::free(record->pixels);
  std::free(record);
}

}  // extern "C"

#else  // no image libraries

namespace img {
img_handle png_dib_stream(FILE *) {
  fail("this build reads no PNG file");
  return nullptr;
}
img_handle jpeg_dib_stream(FILE *) {
  fail("this build reads no JPEG file");
  return nullptr;
}
}  // namespace img

extern "C" {
img_png_record *img_png_read(const char *) {
  img::fail("this build reads no PNG file");
  return nullptr;
}
void img_png_free(img_png_record *) {}
}  // extern "C"

#endif

namespace {
// Compiled in both builds. The stream reader sets the failure reason, while this function owns the
// file and closes it whatever the outcome.
img_handle read_path(const char *path, img_handle (*stream)(FILE *)) {
  img::clear_error();
  FILE *in = img::open_file(path);
  if (!in) {
    img::fail("the file cannot be opened");
    return nullptr;
  }
  img_handle h = stream(in);
  std::fclose(in);
  return h;
}
}  // namespace

extern "C" {
img_handle img_png_dib_read(const char *path) { return read_path(path, img::png_dib_stream); }
img_handle img_jpeg_read(const char *path) { return read_path(path, img::jpeg_dib_stream); }
}

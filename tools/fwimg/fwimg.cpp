// fwimg: reads a picture file through the Windows driver's picture readers
// (chosen by extension as the image cache chooses them) and writes one frame
// as a 24-bit BMP, or prints what the file holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/images/img_readers.h"
#include "tools/common/tool_usage.h"

namespace {

// Turns one picture file into either a BMP of a single frame or a short printed summary. main
// parses the options, has img_read_any load the file behind a handle and locks that handle to
// reach the bytes; both branches then find frames with img_frame_at and convert them with
// img_dib_rgb. write_bmp builds its header field by field through put16 and put32, low byte first
// whatever the machine. Failures after the read set a status instead of returning, because the
// handle must still be unlocked and freed.
const char kUsage[] =
    "usage: fwimg [-f N] FILE OUT.bmp\n"
    "       fwimg -i FILE\n"
    "Reads FILE (BMP, GIF, PNG or JPEG) as the Windows driver's image cache\n"
    "reads it and writes frame N (default 0) to OUT.bmp as a 24-bit BMP; -i\n"
    "prints the width, height, frames, loop count and frame delays (ms).\n"
    "Status 0 when done, 1 when the file is refused (with the reason), 2 on a\n"
    "wrong use.\n";

void put16(FILE *f, unsigned v) {
  std::fputc(static_cast<int>(v & 255), f);
  std::fputc(static_cast<int>((v >> 8) & 255), f);
}
void put32(FILE *f, unsigned long v) {
  put16(f, static_cast<unsigned>(v & 0xFFFF));
  put16(f, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

bool write_bmp(const char *path, const unsigned char *rgb, int width, int height) {
  FILE *f = std::fopen(path, "wb");
  if (!f) return false;
  // BMP rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes of pixels, (15 + 3) & ~3
  // = 16.
  const unsigned long row = (static_cast<unsigned long>(width) * 3 + 3) & ~3ul;
  const unsigned long image = row * static_cast<unsigned long>(height);
  std::fputs("BM", f);
  put32(f, 54 + image);
  put32(f, 0);
  put32(f, 54);
  put32(f, 40);
  put32(f, static_cast<unsigned long>(width));
  put32(f, static_cast<unsigned long>(height));
  put16(f, 1);
  put16(f, 24);
  put32(f, 0);
  put32(f, image);
  put32(f, 2835);
  put32(f, 2835);
  put32(f, 0);
  put32(f, 0);
  std::string line(row, '\0');
  // A positive height in the header means the bottom row comes first, so the rows are walked
  // backwards. Pixels change from RGB to the BGR order of the format; the padding bytes of line
  // are not touched and stay zero.
  for (int y = height - 1; y >= 0; --y) {
    const unsigned char *in = rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    for (int x = 0; x < width; ++x) {
      line[static_cast<size_t>(x) * 3] = static_cast<char>(in[x * 3 + 2]);
      line[static_cast<size_t>(x) * 3 + 1] = static_cast<char>(in[x * 3 + 1]);
      line[static_cast<size_t>(x) * 3 + 2] = static_cast<char>(in[x * 3]);
    }
    std::fwrite(line.data(), 1, row, f);
  }
  // The error flag must be read before fclose ends the stream; fclose flushes the last bytes, so
  // its own failure counts too.
  const bool ok = !std::ferror(f);
  return std::fclose(f) == 0 && ok;
}

int refuse(const char *file, const char *why) {
  std::fprintf(stderr, "fwimg: %s: %s\n", file, why && *why ? why : "not a picture this can read");
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  bool info = false;
  long frame = 0;
  int i = 1;
  // A lone "-" ends the options and is taken as a file name.
  for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
    if (std::strcmp(argv[i], "-i") == 0) {
      info = true;
    } else if (std::strcmp(argv[i], "-f") == 0 && i + 1 < argc) {
      char *end = nullptr;
      frame = std::strtol(argv[++i], &end, 10);
      if (*end || frame < 0 || frame > 65535) return fw::tools::wrong_use(kUsage);
    } else {
      return fw::tools::wrong_use(kUsage);
    }
  }
  if ((info && argc - i != 1) || (!info && argc - i != 2)) return fw::tools::wrong_use(kUsage);
  const char *file = argv[i];
  img_gif_clear();
  const char *key = nullptr;
  img_handle h = img_read_any(file, &key);
  if (!h) return refuse(file, img_read_error());
  const img_gif_info gif = img_gif_last();
  const size_t size = img_mem_size(h);
  const auto *data = static_cast<const unsigned char *>(img_mem_lock(h));
  int status = 0;
  if (info) {
    const int frames = img_frame_count(data, size);
    int width = gif.width, height = gif.height;
    const unsigned char *first = img_frame_at(data, size, 0, nullptr);
    int w = 0, hgt = 0;
    unsigned char *rgb = first ? img_dib_rgb(first, size, &w, &hgt) : nullptr;
    std::free(rgb);
    // A GIF reports the size from its own record; other pictures take that of the converted first
    // frame, which is 0 by 0 when there is no such frame.
    if (std::strcmp(key, "gif") != 0) width = w, height = hgt;
    std::printf("width %d\nheight %d\nframes %d\nloops %d\ndelays", width, height, frames,
                std::strcmp(key, "gif") == 0 ? gif.loops : 0);
    for (int n = 0; n < frames; ++n) {
      const unsigned char *f = img_frame_at(data, size, n, nullptr);
      // The delay is three bytes, lowest first: 44, 1, 0 give 44 + 256 = 300 ms. A frame without
      // the header prints 0.
      const long delay = img_has_frame_header(f) ? static_cast<long>(f[24] | f[25] << 8 | f[26] << 16) : 0;
      std::printf(" %ld", delay);
    }
    std::printf("\n");
  } else {
    size_t bytes = 0;
    const unsigned char *f = img_frame_at(data, size, static_cast<int>(frame), &bytes);
    int width = 0, height = 0;
    unsigned char *rgb = f ? img_dib_rgb(f, bytes, &width, &height) : nullptr;
    // The missing frame is tested first, since rgb is null in that case as well and would give the
    // wrong reason.
    if (!f) {
      status = refuse(file, "no such frame");
    } else if (!rgb) {
      status = refuse(file, "the picture's data cannot be converted");
    } else if (!write_bmp(argv[i + 1], rgb, width, height)) {
      std::fprintf(stderr, "fwimg: %s: cannot write\n", argv[i + 1]);
      status = 1;
    }
    std::free(rgb);
  }
  // The frame pointers lead into the locked memory, so this comes after their last use.
  img_mem_unlock(h);
  img_mem_free(h);
  return status;
}

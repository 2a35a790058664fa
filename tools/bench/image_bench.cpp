// image_bench: the image cache's readers decoding a 4000 x 3000 JPEG and PNG
// and a 100-frame GIF into DIBs, against djpeg -bmp on the same JPEG and
// giflib's DGifSlurp on the same GIF (a program, not a test). The files are
// written first into a fresh temporary directory.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#if FW_HAVE_GIFLIB
#include <gif_lib.h>
#endif

#include "foundation/tests/support/test_support.h"
#include "platform/images/img_readers.h"
#include "platform/images/tests/image_fixtures.h"
#include "tools/common/tool_usage.h"

namespace {

namespace im = fw::test::images;

const char kUsage[] =
    "usage: image_bench [-n RUNS]\n"
    "Decodes a 4000 x 3000 JPEG and PNG and a 100-frame GIF through the image\n"
    "cache's readers RUNS times (default 3) and compares the best times with\n"
    "djpeg -bmp and giflib's DGifSlurp, and gives the time new memory of the\n"
    "GIF's size takes to touch. Status 0.\n";

template <typename F>
double best(int runs, F &&work) {
  double b = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (s < b) b = s;
  }
  return b;
}

void check(img_handle h, const char *what) {
  if (!h) {
    std::fprintf(stderr, "image_bench: %s: %s\n", what, img_read_error());
    std::exit(1);
  }
  img_mem_free(h);
}

void report(const char *what, double ours, double theirs, const char *other) {
  if (theirs > 0) {
    std::printf("%-5s readers %.3f s   %s %.3f s   ratio %.2f\n", what, ours, other, theirs, ours / theirs);
  } else {
    std::printf("%-5s readers %.3f s   (%s not available)\n", what, ours, other);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  int runs = 3;
  if (argc == 3 && std::string(argv[1]) == "-n") {
    runs = std::atoi(argv[2]);
    if (runs < 1) return fw::tools::wrong_use(kUsage);
  } else if (argc != 1) {
    return fw::tools::wrong_use(kUsage);
  }
  fw::test::TempDir dir{"image-bench"};
  const im::Rgb big = im::pattern(4000, 3000);
  const std::string jpg = dir / "big.jpg", png = dir / "big.png", gif = dir / "anim.gif";
  if (!im::jpeg(jpg, big, false, false, 90) || !im::png(png, big, {})) {
    std::fprintf(stderr, "image_bench: cannot write the pictures\n");
    return 1;
  }
  std::vector<im::GifFrame> frames;
  for (int i = 0; i < 100; ++i) {
    im::Indexed p = im::indexed_pattern(320, 240, 256);
    for (auto &v : p.index) v = static_cast<unsigned char>(v + i);
    im::GifFrame f{p};
    f.delay = 5;
    f.local_table = i > 0;
    frames.push_back(f);
  }
  im::write_file(gif, im::gif(320, 240, frames, 0));

  const double our_jpg = best(runs, [&] { check(img_jpeg_read(jpg.c_str()), "jpeg"); });
  double djpeg = 0;
#ifndef _WIN32
  const std::string bmp = dir / "djpeg.bmp";
  const std::string command = "djpeg -bmp -outfile '" + bmp + "' '" + jpg + "' 2>/dev/null";
  if (std::system(("command -v djpeg >/dev/null 2>&1 && " + command).c_str()) == 0)
    djpeg = best(runs, [&] { (void)!std::system(command.c_str()); });
#endif
  report("JPEG", our_jpg, djpeg, "djpeg -bmp");
  const double our_png = best(runs, [&] { check(img_png_dib_read(png.c_str()), "png"); });
  std::printf("PNG   readers %.3f s\n", our_png);
  const double our_gif = best(runs, [&] { check(img_gif_read(gif.c_str()), "gif"); });
  double slurp = 0;
#if FW_HAVE_GIFLIB
  slurp = best(runs, [&] {
    int error = 0;
    GifFileType *g = DGifOpenFileName(gif.c_str(), &error);
    if (g) {
      DGifSlurp(g);
      DGifCloseFile(g, &error);
    }
  });
#endif
  report("GIF", our_gif, slurp, "DGifSlurp");
  // The floor under the GIF time: new memory of the result's size, each page
  // touched once. Where the allocator hands large blocks back to the system
  // at once (Windows, Wine), every read pays it.
  size_t result = 0;
  if (img_handle h = img_gif_read(gif.c_str())) {
    result = img_mem_size(h);
    img_mem_free(h);
  }
  const double fresh = best(runs, [&] {
    img_handle h = img_mem_alloc(result);
    if (auto *p = static_cast<volatile unsigned char *>(img_mem_lock(h))) {
      for (size_t i = 0; i < result; i += 4096) p[i] = 1;
      img_mem_unlock(h);
    }
    img_mem_free(h);
  });
  std::printf("      (new memory for the GIF's %.1f MB, touched once: %.3f s)\n", result / 1048576.0, fresh);
  return 0;
}

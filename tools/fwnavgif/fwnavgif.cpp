// fwnavgif DIRECTORY: draws the six navigation images of the HTML report
// output (previous, next, top and index, with the greyed forms of previous
// and top for the first page) as GIF files in DIRECTORY.
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/common/tool_usage.h"

namespace {

constexpr int kSize = 24;

// The values index the colour table in write, so the two must keep the same order.
enum Colour { BACKGROUND = 0, EDGE = 1, GREY = 2, BLUE = 3 };

using Picture = std::vector<GifPixelType>;

// Points outside the square are dropped, so the shapes need no clipping of their own.
void set(Picture &p, int x, int y, GifPixelType c) {
  if (x >= 0 && x < kSize && y >= 0 && y < kSize) p[static_cast<size_t>(y * kSize + x)] = c;
}

// A triangle pointing up (or down) with its tip at row `tip`, `height` rows.
void triangle(Picture &p, int tip, int height, bool up, GifPixelType c) {
  // Row i spans 2 * i pixels about the middle, so the tip row itself stays empty: tip 5 and height
  // 11 going up paint rows 6 to 15, the last from x 2 to 21. The outermost pixel on each side is
  // EDGE.
  for (int i = 0; i < height; ++i) {
    const int y = up ? tip + i : tip - i;
    for (int x = kSize / 2 - i; x < kSize / 2 + i; ++x) {
      const bool edge = x == kSize / 2 - i || x == kSize / 2 + i - 1;
      set(p, x, y, edge ? GifPixelType(EDGE) : c);
    }
  }
}

void bar(Picture &p, int x0, int y0, int x1, int y1, GifPixelType c) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) set(p, x, y, c);
}

Picture draw(const std::string &name) {
  Picture p(kSize * kSize, BACKGROUND);
  const bool grey = name == "rwwebpui.gif" || name == "rwwebtpi.gif";
  const GifPixelType fill = grey ? GREY : BLUE;
  if (name == "rwwebpgu.gif" || name == "rwwebpui.gif") {
    triangle(p, 5, 11, true, fill);
    bar(p, 9, 16, 14, 19, fill);
  } else if (name == "rwwebpgd.gif") {
    triangle(p, 18, 11, false, fill);
    bar(p, 9, 4, 14, 7, fill);
  } else if (name == "rwwebtop.gif" || name == "rwwebtpi.gif") {
    bar(p, 3, 3, 20, 5, fill);
    triangle(p, 8, 10, true, fill);
  } else {  // the index: lines of a table of contents
    // Four entries, each three rows high, start at rows 4, 9, 14 and 19, which leaves two blank
    // rows between them.
    for (int row = 0; row < 4; ++row) {
      bar(p, 4, 4 + row * 5, 6, 6 + row * 5, fill);
      bar(p, 9, 4 + row * 5, 19, 6 + row * 5, fill);
    }
  }
  return p;
}

bool write(const std::string &path, const Picture &p) {
  int error = 0;
  GifFileType *gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  const GifColorType colours[4] = {{0xC0, 0xC0, 0xC0}, {0x00, 0x00, 0x00}, {0x80, 0x80, 0x80}, {0x00, 0x33, 0x99}};
  ColorMapObject *map = GifMakeMapObject(4, colours);
  // giflib wants the screen descriptor, then the image descriptor, then the pixel lines from the
  // top. The chain stops at the first failure, a null map included.
  bool ok = map && EGifPutScreenDesc(gif, kSize, kSize, 2, BACKGROUND, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, kSize, kSize, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < kSize; ++y)
    ok = EGifPutLine(gif, const_cast<GifPixelType *>(&p[static_cast<size_t>(y * kSize)]), kSize) == GIF_OK;
  // The screen descriptor took its own copy of the map, so this one is freed on success and
  // failure alike.
  GifFreeMapObject(map);
  // Closing runs even after an error, as it releases the handle, and its own failure counts
  // because output is still written then.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok;
}

}  // namespace

constexpr char kUsage[] = "usage: fwnavgif DIRECTORY\n"
                          "Draws the HTML report pages' navigation images into DIRECTORY.\n";

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  if (argc != 2) return fw::tools::wrong_use(kUsage);
  // These must match the names tested in draw, where any other name gets the index picture.
  const char *const names[] = {"rwwebpgu.gif", "rwwebpui.gif", "rwwebpgd.gif",
                               "rwwebtop.gif", "rwwebtpi.gif", "rwwebind.gif"};
  for (const char *name : names) {
    const std::string path = std::string(argv[1]) + "/" + name;
    if (!write(path, draw(name))) {
      std::fprintf(stderr, "fwnavgif: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

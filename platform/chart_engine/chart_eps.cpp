// Charts as Encapsulated PostScript: the drawn image placed in the box from
// (150, 862) to (2400, 2438), the chart's own space that a report's
// PostScript output scales into the chart's rectangle.
#include <cstdio>

#include "platform/chart_engine/chart_model.h"

namespace fw::chart {

bool eps_write(const std::string &path, const Image &image) {
  if (path.empty() || image.width <= 0 || image.height <= 0) return false;
  FILE *out = std::fopen(path.c_str(), "w");
  if (!out) return false;
  // Six header lines: a report copies what follows them.
  std::fprintf(out,
               "%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 150 862 2400 2438\n%%%%Creator: chart engine\n"
               "%%%%Title: chart\n%%%%Pages: 1\n%%%%EndComments\n");
  std::fprintf(out, "gsave\n150 862 translate\n2250 1576 scale\n/chartrow %d string def\n", image.width * 3);
  std::fprintf(out, "%d %d 8 [%d 0 0 %d 0 %d]\n{currentfile chartrow readhexstring pop} false 3 colorimage",
               image.width, image.height, image.width, -image.height, image.height);
  long n = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x, ++n) {
      const uint8_t index = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
      const Rgb c = index < image.palette.size() ? image.palette[index] : Rgb{255, 255, 255};
      if (n % 12 == 0) std::fputc('\n', out);
      std::fprintf(out, "%02x%02x%02x", c.r, c.g, c.b);
    }
  std::fprintf(out, "\ngrestore\nshowpage\n%%%%EOF\n");
  const bool ok = !std::ferror(out);
  return std::fclose(out) == 0 && ok;
}

}  // namespace fw::chart

// What a picture text holds, for the image reader tests: its header values
// and the pixels it becomes.
#pragma once

#include <cstdio>
#include <vector>

#include "report/engine/helpers.h"
#include "report/output/image_readers.h"

namespace fwreport {

struct Rgb {
  unsigned char r, g, b;
  bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// A picture text's header values.
struct Head {
  int width, height, colours, cpp;
};
inline Head head_of(rw_pixmap_text t) {
  Head h{};
  std::sscanf(t[0], "%d %d %d %d", &h.width, &h.height, &h.colours, &h.cpp);
  return h;
}

// The picture a text becomes: its pixels by row (none when it becomes no
// picture; `result` gets rw_pixmap_from_text's answer).
inline std::vector<Rgb> pixels_of(rw_pixmap_text t, int *result = nullptr) {
  rw_pixmap p{};
  const int r = rw_pixmap_from_text(t, &p);
  if (result) *result = r;
  std::vector<Rgb> out;
  for (int i = 0; r == 0 && i < p.width * p.height; ++i) out.push_back({p.pixels[i * 3], p.pixels[i * 3 + 1], p.pixels[i * 3 + 2]});
  rw_free(p.pixels);
  return out;
}

}  // namespace fwreport

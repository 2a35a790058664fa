// Resizing objects with their form window: the change of the window size is
// shared out over the objects that resize, row band by row band, within each
// object's minimum and maximum size.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "pi/layout/pi_layout.h"

namespace {

struct Band {
  int first, end;  // entries [first, end)
};

// Row bands: runs of entries that start above the first one's bottom edge.
// False when a band's entries differ in y, height or vertical anchor.
bool row_bands(const pi_resize_entry *e, int count, std::vector<Band> &bands) {
  for (int k = 0; k < count;) {
    int end = k + 1;
    while (end < count && e[end].y < e[k].y + e[k].height) ++end;
    for (int j = k + 1; j < end; ++j)
      if (e[j].y != e[k].y || e[j].height != e[k].height || e[j].y_anchor != e[k].y_anchor) return false;
    bands.push_back(Band{k, end});
    k = end;
  }
  return true;
}

// One pass of shares over `sizes` (an entry without size, a damaged one,
// takes no share). With `check`, the delta that keeps every entry within its
// limits comes back lowered or raised; the new sizes go to `out`.
int64_t share_out(const std::vector<int64_t> &sizes, const std::vector<int64_t> &mins,
                  const std::vector<int64_t> &maxs, int64_t delta, bool check, std::vector<int64_t> &out) {
  int64_t total = 0;
  for (int64_t s : sizes)
    if (s >= 1) total += s;
  out.assign(sizes.begin(), sizes.end());
  if (total <= 0) return delta;
  int64_t d = delta, r = total, limited = delta;
  for (size_t k = 0; k < sizes.size(); ++k) {
    const int64_t s = sizes[k];
    if (s < 1) continue;
    const int64_t share = s * d / r;
    out[k] = s + share;
    r -= s;
    d -= share;
    if (!check) continue;
    if (out[k] > maxs[k]) limited = std::min(limited, (maxs[k] - s) * total / s);
    else if (out[k] < mins[k]) limited = std::max(limited, -((s - mins[k]) * total / s));
  }
  return limited;
}

void distribute(const std::vector<int64_t> &sizes, const std::vector<int64_t> &mins,
                const std::vector<int64_t> &maxs, int64_t delta, std::vector<int64_t> &out) {
  const int64_t limited = share_out(sizes, mins, maxs, delta, true, out);
  if (limited != delta) share_out(sizes, mins, maxs, limited, false, out);
}

}  // namespace

extern "C" {

int pi_resize_distribute(pi_resize_entry *entries, int count, int delta_width, int delta_height) {
  if (!entries || count <= 0) return 0;
  std::vector<Band> bands;
  if (!row_bands(entries, count, bands)) return -1;
  for (int k = 0; k < count; ++k) {
    entries[k].new_width = entries[k].width;
    entries[k].new_height = entries[k].height;
  }
  std::vector<int64_t> sizes, mins, maxs, out;
  // Across: each band on its own.
  for (const Band &b : bands) {
    sizes.clear(), mins.clear(), maxs.clear();
    std::vector<int> members;
    for (int k = b.first; k < b.end; ++k) {
      if (!entries[k].resizes_horizontally) continue;
      members.push_back(k);
      sizes.push_back(entries[k].width);
      mins.push_back(entries[k].min_width);
      maxs.push_back(entries[k].max_width);
    }
    if (members.empty()) continue;
    distribute(sizes, mins, maxs, delta_width, out);
    for (size_t m = 0; m < members.size(); ++m) entries[members[m]].new_width = static_cast<int32_t>(out[m]);
  }
  // Down: the bands whose entries all resize vertically share the change.
  std::vector<const Band *> tall;
  sizes.clear(), mins.clear(), maxs.clear();
  for (const Band &b : bands) {
    bool all = true;
    int64_t lo = 0, hi = 0x7FFF;
    for (int k = b.first; k < b.end; ++k) {
      all = all && entries[k].resizes_vertically;
      lo = std::max<int64_t>(lo, entries[k].min_height);
      hi = std::min<int64_t>(hi, entries[k].max_height);
    }
    if (!all) continue;
    tall.push_back(&b);
    sizes.push_back(entries[b.first].height);
    mins.push_back(lo);
    maxs.push_back(hi);
  }
  if (!tall.empty()) {
    distribute(sizes, mins, maxs, delta_height, out);
    for (size_t m = 0; m < tall.size(); ++m)
      for (int k = tall[m]->first; k < tall[m]->end; ++k) entries[k].new_height = static_cast<int32_t>(out[m]);
  }
  for (int k = 0; k < count; ++k) {
    pi_resize_entry &e = entries[k];
    auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return lo > hi ? hi : std::clamp(v, lo, hi); };
    if (e.width >= 1) e.new_width = clamp(e.new_width, e.min_width, e.max_width);
    if (e.height >= 1) e.new_height = clamp(e.new_height, e.min_height, e.max_height);
  }
  return 0;
}

int pi_resize_delta(int old_size, int new_size, int area, int minimum, int scrolled) {
  int delta = new_size - old_size;
  if (!scrolled) {
    if (old_size < area) delta = new_size < minimum ? 0 : std::max(0, new_size - area);
    else if (new_size < minimum) delta = minimum - old_size;
  }
  if (area + delta < minimum) delta = minimum - area;
  return delta;
}

}

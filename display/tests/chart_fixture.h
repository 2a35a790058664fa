// Chart property blobs built in the tests, and a screen with chart boxes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "display/chart_props.h"
#include "screen/tests/screen_fixture.h"

namespace fwchart {

using Bytes = std::vector<uint8_t>;

inline Bytes with_nul(const std::string &s) {
  Bytes v(s.begin(), s.end());
  v.push_back(0);
  return v;
}
// Several texts of a text vector.
inline Bytes texts(std::initializer_list<const char *> list) {
  Bytes v;
  for (const char *s : list) {
    Bytes t = with_nul(s);
    v.insert(v.end(), t.begin(), t.end());
  }
  return v;
}
inline Bytes num(int v) { return Bytes{static_cast<uint8_t>((v >> 8) & 0xFF), static_cast<uint8_t>(v & 0xFF)}; }
// A blob of records {code, value}; extra_length overstates its total length.
inline Bytes blob(const std::vector<std::pair<int, Bytes>> &records, int extra_length = 0) {
  Bytes b{0, 0};
  for (const auto &r : records) {
    size_t n = r.second.size() + 3;
    b.push_back(static_cast<uint8_t>(n >> 8));
    b.push_back(static_cast<uint8_t>(n));
    b.push_back(static_cast<uint8_t>(r.first));
    b.insert(b.end(), r.second.begin(), r.second.end());
  }
  size_t n = b.size() + extra_length;
  b[0] = static_cast<uint8_t>(n >> 8);
  b[1] = static_cast<uint8_t>(n);
  return b;
}

// A chart box on the screen with the blob's properties.
inline obj_box *chart_box(scr_record *s, const Bytes &data, int fill = 1, uint32_t attr = 7) {
  obj_box *b = scr_box_new(s, 2, 2, 10, 40, attr);
  b->bflags = BF_GRAPH;
  EXPECT_EQ(chart_props_create(b, data.empty() ? nullptr : data.data(), static_cast<long>(data.size()), fill), 0);
  return b;
}

}  // namespace fwchart

// Resizing objects with their window: how a change of the window size is
// shared out over the objects that resize, and the change a window of a
// given size may apply.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "pi/layout/pi_layout.h"

namespace {

struct E {
  int x, y, w, h;
  int min_w = 1, min_h = 1, max_w = 0x7FFF, max_h = 0x7FFF;
  int horiz = 1, vert = 1;
};

std::vector<pi_resize_entry> entries_of(const std::vector<E> &list) {
  static int objects[16];
  std::vector<pi_resize_entry> out;
  for (size_t k = 0; k < list.size(); ++k) {
    const E &e = list[k];
    pi_resize_entry r{};
    r.object = &objects[k];
    r.x = static_cast<int16_t>(e.x);
    r.y = static_cast<int16_t>(e.y);
    r.width = static_cast<int16_t>(e.w);
    r.height = static_cast<int16_t>(e.h);
    r.min_width = static_cast<int16_t>(e.min_w);
    r.min_height = static_cast<int16_t>(e.min_h);
    r.max_width = static_cast<int16_t>(e.max_w);
    r.max_height = static_cast<int16_t>(e.max_h);
    r.resizes_horizontally = static_cast<int16_t>(e.horiz);
    r.resizes_vertically = static_cast<int16_t>(e.vert);
    out.push_back(r);
  }
  return out;
}

struct Size {
  int w, h;
};

struct ShareCase {
  std::string name;
  std::vector<E> entries;
  int dw, dh;
  int result;
  std::vector<Size> want;
};
// Named by its text (the bytes gtest would print hold the padding after `result`).
void PrintTo(const ShareCase &c, std::ostream *os) { *os << c.name; }

}  // namespace

class ResizeShares : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ResizeShares, NewSizes) {
  const ShareCase &c = GetParam();
  std::vector<pi_resize_entry> e = entries_of(c.entries);
  ASSERT_EQ(pi_resize_distribute(e.data(), static_cast<int>(e.size()), c.dw, c.dh), c.result) << c.name;
  if (c.result != 0) return;
  for (size_t k = 0; k < e.size(); ++k) {
    EXPECT_EQ(e[k].new_width, c.want[k].w) << c.name << ": entry " << k;
    EXPECT_EQ(e[k].new_height, c.want[k].h) << c.name << ": entry " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Window, ResizeShares,
    ::testing::Values(
        ShareCase{"side by side lists share the growth by width",
                  {{0, 0, 100, 50}, {110, 0, 300, 50}}, 40, 0, 0, {{110, 50}, {330, 50}}},
        ShareCase{"a maximum lowers the whole change",
                  {{0, 0, 100, 50, 1, 1, 110}, {110, 0, 300, 50}}, 80, 0, 0, {{110, 50}, {330, 50}}},
        ShareCase{"a minimum raises a shrinking change",
                  {{0, 0, 100, 50, 90}, {110, 0, 300, 50}}, -80, 0, 0, {{90, 50}, {270, 50}}},
        ShareCase{"an object that does not resize keeps its width",
                  {{0, 0, 100, 50, 1, 1, 0x7FFF, 0x7FFF, 0}, {110, 0, 300, 50}}, 40, 0, 0,
                  {{100, 50}, {340, 50}}},
        ShareCase{"bands share the height by their heights",
                  {{0, 0, 100, 100}, {0, 120, 100, 300}}, 0, 40, 0, {{100, 110}, {100, 330}}},
        ShareCase{"a band with a fixed object keeps its height",
                  {{0, 0, 100, 100}, {110, 0, 50, 100, 1, 1, 0x7FFF, 0x7FFF, 1, 0}, {0, 120, 100, 300}}, 0,
                  40, 0, {{100, 100}, {50, 100}, {100, 340}}},
        ShareCase{"a window below the minimum leaves the minimum sizes",
                  {{0, 0, 100, 100, 60, 80}}, -200, -200, 0, {{60, 80}}},
        ShareCase{"entries of one band with different heights resize nothing",
                  {{0, 0, 100, 100}, {110, 0, 100, 80}}, 40, 40, -1, {}},
        // Damaged attributes: a width or height below 1 takes no share.
        ShareCase{"a stored width of 0 keeps its size",
                  {{0, 0, 0, 50}, {10, 0, 100, 50}}, 40, 0, 0, {{0, 50}, {140, 50}}},
        ShareCase{"a stored height of 0 keeps its size",
                  {{0, 0, 100, 0}, {0, 10, 100, 100}}, 0, 40, 0, {{100, 0}, {100, 140}}}),
    [](const ::testing::TestParamInfo<ShareCase> &info) {
      std::string n;
      for (char ch : info.param.name) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(ResizeDelta, TheChangeAWindowMayApply) {
  struct Case {
    const char *name;
    int old_size, new_size, area, minimum, scrolled, want;
  } cases[] = {
      {"growth as it comes", 300, 340, 300, 200, 0, 40},
      {"shrinking above the minimum", 300, 250, 300, 200, 0, -50},
      {"shrinking below the minimum stops at it", 300, 150, 300, 200, 0, -100},
      {"a window that showed part of the area grows into it first", 250, 320, 300, 200, 0, 20},
      {"and does not shrink the area", 250, 220, 300, 200, 0, 0},
      {"a partial window below the minimum changes nothing", 250, 150, 300, 200, 0, 0},
      {"a scrolled window takes the change, bounded by the minimum", 250, 150, 300, 200, 1, -100},
  };
  for (const Case &c : cases)
    EXPECT_EQ(pi_resize_delta(c.old_size, c.new_size, c.area, c.minimum, c.scrolled), c.want) << c.name;
}

// Random bands of objects side by side against the plain rule: without
// limits the change is shared in proportion to the widths and wholly spent;
// with limits every new size stays within them.
TEST(ResizeShares, RandomBandsShareTheChangeByWidthWithinTheLimits) {
  std::mt19937 random(131);
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1)); };
  for (int run = 0; run < 5000; ++run) {
    const bool limited = run % 2 == 1;
    std::vector<E> list;
    int x = 0;
    const int n = pick(1, 6);
    for (int k = 0; k < n; ++k) {
      E e{x, 10, pick(limited ? 1 : 8, 400), 50};
      if (limited) {
        e.min_w = pick(1, e.w);
        e.max_w = pick(e.w, e.w + 200);
      }
      x += e.w + pick(0, 20);
      list.push_back(e);
    }
    int total = 0;
    for (const E &e : list) total += e.w;
    // Without limits a shrinking change leaves every object wider than its
    // minimum of 1 (one that reaches it stops the shrinking of the band).
    const int delta = limited ? pick(-300, 300) : pick(-total / 3, 300);
    std::vector<pi_resize_entry> e = entries_of(list);
    ASSERT_EQ(pi_resize_distribute(e.data(), n, delta, 0), 0);
    int grown = 0;
    for (int k = 0; k < n; ++k) {
      grown += e[k].new_width - list[k].w;
      EXPECT_EQ(e[k].new_height, 50);
      EXPECT_GE(e[k].new_width, list[k].min_w) << run;
      EXPECT_LE(e[k].new_width, list[k].max_w) << run;
      if (!limited) {
        // Its proportional share, give or take the rounding: each share is
        // cut and what it lost passes on, at most one unit a step.
        const double share = static_cast<double>(list[k].w) * delta / total;
        const int got = e[k].new_width - list[k].w;
        EXPECT_LT(std::abs(got - share), 2.0 * (k + 1)) << run << " entry " << k;
        EXPECT_TRUE(got == 0 || (got > 0) == (delta > 0)) << run << " entry " << k;
      }
    }
    std::string what;
    for (const E &o : list) what += std::to_string(o.w) + "[" + std::to_string(o.min_w) + "," + std::to_string(o.max_w) + "] ";
    if (!limited) EXPECT_EQ(grown, delta) << run << ": " << what << " by " << delta;
    else EXPECT_LE(std::abs(grown), std::abs(delta)) << run;
  }
}

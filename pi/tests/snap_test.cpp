// Layout snapping: objects that grew push their neighbours apart on the side
// they grew, shrunken ones let them close in, and every result is a whole
// target unit. Pure computation: no driver, no core objects.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "pi/layout/pi_layout.h"

namespace {

// One object of a case: kind, design rectangle, target size, anchors, flags.
struct Obj {
  int kind;
  int x, y, w, h;  // design units
  int tw, th;      // target units
  int ax = 0, ay = 0;
  int flags = 0;
};

struct Want {
  int x, y;  // result positions, target units
};

struct SnapCase {
  std::string name;
  int a, b;             // design and target units per cell (both axes)
  int hspace, vspace;   // minimum spacing, design units
  bool shrink;          // shrinking allowed on both axes
  std::vector<Obj> objs;
  std::vector<Want> want;
  int growth_x;         // expected horizontal growth, target units
};
// A case prints as its name (not as raw bytes, padding included).
void PrintTo(const SnapCase &c, std::ostream *os) { *os << c.name; }

std::vector<pi_layout_item> make_items(const std::vector<Obj> &objs) {
  std::vector<pi_layout_item> items(objs.size());
  for (size_t k = 0; k < objs.size(); ++k) {
    const Obj &o = objs[k];
    pi_layout_item &it = items[k];
    it = pi_layout_item{};
    it.kind = static_cast<int16_t>(o.kind);
    it.order = static_cast<int16_t>(k);
    it.flags = static_cast<int16_t>(o.flags);
    it.axis[0].design_pos = static_cast<int16_t>(o.x);
    it.axis[0].design_extent = static_cast<int16_t>(o.w);
    it.axis[0].target_size = o.tw;
    it.axis[0].anchor = static_cast<int16_t>(o.ax);
    it.axis[1].design_pos = static_cast<int16_t>(o.y);
    it.axis[1].design_extent = static_cast<int16_t>(o.h);
    it.axis[1].target_size = o.th;
    it.axis[1].anchor = static_cast<int16_t>(o.ay);
  }
  return items;
}

pi_snap_params make_params(int a, int b, int hspace, int vspace, bool shrink,
                           std::vector<pi_layout_item> &items) {
  pi_snap_params p{};
  for (int i = 0; i < 2; ++i) {
    p.design_units[i] = static_cast<int16_t>(a);
    p.target_units[i] = static_cast<int16_t>(b);
    p.available[i] = 2000;
    p.shrink_allowed[i] = shrink ? 1 : 0;
  }
  p.min_spacing[0] = static_cast<int16_t>(hspace);
  p.min_spacing[1] = static_cast<int16_t>(vspace);
  p.item_count = static_cast<int16_t>(items.size());
  p.items = items.data();
  return p;
}

}  // namespace

class SnapCases : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnapCases, PlacesEveryObject) {
  const SnapCase &c = GetParam();
  std::vector<pi_layout_item> items = make_items(c.objs);
  pi_snap_params p = make_params(c.a, c.b, c.hspace, c.vspace, c.shrink, items);
  ASSERT_EQ(pi_snap_layout(&p, 0), 0);
  ASSERT_EQ(c.want.size(), items.size());
  for (size_t k = 0; k < items.size(); ++k) {
    EXPECT_EQ(items[k].axis[0].result_pos, c.want[k].x) << c.name << ": object " << k << " x";
    EXPECT_EQ(items[k].axis[1].result_pos, c.want[k].y) << c.name << ": object " << k << " y";
    // The design values come back in design units, untouched.
    EXPECT_EQ(items[k].axis[0].design_pos, c.objs[k].x);
    EXPECT_EQ(items[k].axis[0].design_extent, c.objs[k].w);
  }
  EXPECT_EQ(p.growth[0], c.growth_x) << c.name;
}

// A = B = 1: one design unit and one target unit per cell; objects on one row
// are one cell high.
INSTANTIATE_TEST_SUITE_P(
    Layout, SnapCases,
    ::testing::Values(
        SnapCase{"unchanged sizes stay where the cells put them", 1, 1, 1, 0, true,
                 {{1, 5, 2, 10, 1, 10, 1}, {2, 16, 2, 4, 1, 4, 1}, {1, 5, 4, 12, 1, 12, 1}},
                 {{5, 2}, {16, 2}, {5, 4}}, 0},
        SnapCase{"a left-anchored button that grows pushes its right neighbour", 1, 1, 1, 0, true,
                 {{1, 5, 0, 10, 1, 14, 1}, {1, 16, 0, 10, 1, 10, 1}},
                 {{5, 0}, {20, 0}}, 4},
        SnapCase{"a right-anchored object that grows pushes backwards", 1, 1, 1, 0, true,
                 {{1, 8, 0, 10, 1, 10, 1}, {1, 20, 0, 10, 1, 14, 1, 2, 0}},
                 {{5, 0}, {16, 0}}, 3},
        SnapCase{"a centred object that grows pushes both sides by half", 1, 1, 1, 0, true,
                 {{1, 2, 0, 6, 1, 6, 1}, {1, 10, 0, 10, 1, 14, 1, 1, 0}, {1, 22, 0, 5, 1, 5, 1}},
                 {{1, 0}, {8, 0}, {23, 0}}, 2},
        SnapCase{"objects that overlapped in the design keep the overlap scaled", 1, 1, 1, 0, true,
                 {{1, 0, 0, 10, 1, 20, 1}, {1, 8, 0, 10, 1, 10, 1}},
                 {{0, 0}, {17, 0}}, 9},
        SnapCase{"stacked horizontal lines are separated without spacing", 1, 1, 1, 1, true,
                 {{3, 0, 2, 10, 1, 10, 3}, {3, 0, 4, 10, 1, 10, 1}},
                 {{0, 2}, {0, 5}}, 0},
        SnapCase{"stacked fields keep the vertical spacing", 1, 1, 1, 1, true,
                 {{1, 0, 2, 10, 1, 10, 3}, {1, 0, 4, 10, 1, 10, 1}},
                 {{0, 2}, {0, 6}}, 0},
        SnapCase{"a shrunken object lets its neighbour close in", 1, 1, 1, 0, true,
                 {{1, 5, 0, 10, 1, 6, 1}, {1, 16, 0, 10, 1, 10, 1}},
                 {{5, 0}, {12, 0}}, -4},
        SnapCase{"shrinking prevented keeps the gap", 1, 1, 1, 0, false,
                 {{1, 5, 0, 10, 1, 6, 1}, {1, 16, 0, 10, 1, 10, 1}},
                 {{5, 0}, {16, 0}}, 0},
        SnapCase{"a hidden object that grows pushes nobody", 1, 1, 1, 0, true,
                 {{1, 5, 0, 10, 1, 14, 1, 0, 0, PI_LI_HIDDEN}, {1, 16, 0, 10, 1, 10, 1}},
                 {{5, 0}, {16, 0}}, 0},
        SnapCase{"a hidden object is not pushed apart from a grown one", 1, 1, 1, 0, true,
                 {{1, 5, 0, 10, 1, 14, 1}, {1, 16, 0, 10, 1, 10, 1, 0, 0, PI_LI_HIDDEN}},
                 {{5, 0}, {16, 0}}, 0},
        SnapCase{"a hidden object behind a push moves with the rest", 1, 1, 1, 0, true,
                 {{1, 5, 0, 10, 1, 14, 1}, {1, 16, 0, 10, 1, 10, 1},
                  {1, 30, 0, 4, 1, 4, 1, 0, 0, PI_LI_HIDDEN}},
                 {{5, 0}, {20, 0}, {34, 0}}, 4},
        SnapCase{"a negative leftmost position is shifted to 0", 1, 1, 1, 0, true,
                 {{1, 0, 0, 5, 1, 8, 1, 2, 0}, {1, 10, 0, 5, 1, 5, 1}},
                 {{0, 0}, {13, 0}}, 0},
        // Design positions in thirds of a cell shown at two units per cell:
        // 5/3 cells is 3.33 units, 4/3 is 2.67; whole units either way.
        SnapCase{"results are rounded to whole target units", 3, 2, 0, 0, true,
                 {{1, 5, 0, 3, 3, 2, 2}, {1, 4, 6, 3, 3, 2, 2}},
                 {{3, 0}, {3, 4}}, 0},
        SnapCase{"an exact half rounds down", 2, 1, 0, 0, true,
                 {{1, 3, 0, 2, 2, 1, 1}},
                 {{1, 0}}, 0},
        // Stored with a cell of 8 units, shown with a cell of 10: a button
        // that shrank to 6 cells lets its neighbour close in up to one cell.
        SnapCase{"a changed cell size keeps the minimum spacing", 8, 10, 8, 0, true,
                 {{1, 40, 0, 80, 8, 60, 10}, {1, 128, 0, 80, 8, 100, 10}},
                 {{50, 0}, {120, 0}}, -40},
        // Stored cell sizes come from screen files: 0 or a huge value counts
        // as unset (the target scale), never a division by zero or overflow.
        SnapCase{"a stored cell size of 0 counts as unset", 0, 10, 10, 0, true,
                 {{1, 50, 20, 80, 10, 80, 10}},
                 {{50, 20}}, 0},
        SnapCase{"a stored cell size beyond range counts as unset", 30000, 10, 10, 0, true,
                 {{1, 50, 20, 80, 10, 80, 10}},
                 {{50, 20}}, 0},
        SnapCase{"a large cell size change does not overflow", 997, 991, 0, 0, true,
                 {{1, 997, 0, 997, 997, 991, 991}, {1, 2991, 0, 997, 997, 991, 991}},
                 {{991, 0}, {2973, 0}}, 0},
        SnapCase{"an overlap kept at large cell sizes does not overflow", 997, 991, 0, 0, true,
                 {{1, 0, 0, 9970, 997, 19820, 991}, {1, 7976, 0, 9970, 997, 9910, 991}},
                 {{0, 0}, {16847, 0}}, 8919}),
    [](const ::testing::TestParamInfo<SnapCase> &info) {
      std::string n;
      for (char ch : info.param.name) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(SnapLayout, LaidOutResultsLaidOutAgainStayPut) {
  // A second layout starts from the first one's results as its design: it
  // reproduces the same positions and inserts nothing.
  std::vector<Obj> objs{{1, 5, 0, 10, 1, 14, 1}, {1, 16, 0, 10, 1, 10, 1}, {2, 2, 2, 6, 1, 9, 1},
                        {1, 12, 2, 8, 1, 8, 1}};
  std::vector<pi_layout_item> first = make_items(objs);
  pi_snap_params p = make_params(1, 1, 1, 0, true, first);
  ASSERT_EQ(pi_snap_layout(&p, 0), 0);
  std::vector<Obj> again = objs;
  for (size_t k = 0; k < objs.size(); ++k) {
    again[k].x = first[k].axis[0].result_pos;
    again[k].y = first[k].axis[1].result_pos;
    again[k].w = again[k].tw;
    again[k].h = again[k].th;
  }
  std::vector<pi_layout_item> second = make_items(again);
  pi_snap_params q = make_params(1, 1, 1, 0, true, second);
  ASSERT_EQ(pi_snap_layout(&q, 0), 0);
  for (size_t k = 0; k < objs.size(); ++k) {
    EXPECT_EQ(second[k].axis[0].result_pos, first[k].axis[0].result_pos) << k;
    EXPECT_EQ(second[k].axis[1].result_pos, first[k].axis[1].result_pos) << k;
  }
  EXPECT_EQ(q.growth[0], 0);
  EXPECT_EQ(q.growth[1], 0);
}

TEST(SnapLayout, HorizontalLineStretchesBetweenPushedObjects) {
  // A rule under a row of buttons: when the first button pushes the second,
  // the rule's end moves with it instead of the rule being pushed.
  std::vector<Obj> objs{{1, 0, 0, 10, 1, 14, 1}, {1, 12, 0, 10, 1, 10, 1}, {3, 0, 2, 22, 1, 22, 1}};
  std::vector<pi_layout_item> items = make_items(objs);
  pi_snap_params p = make_params(1, 1, 1, 0, false, items);
  ASSERT_EQ(pi_snap_layout(&p, 0), 0);
  EXPECT_EQ(items[1].axis[0].result_pos, 15);
  EXPECT_EQ(items[2].axis[0].result_pos, 0) << "the rule starts where it did";
  EXPECT_GT(items[2].axis[0].target_size, 22) << "and is stretched";
}

TEST(SnapLayout, TrailingSpaceAndNoItems) {
  std::vector<Obj> objs{{1, 5, 0, 10, 1, 10, 1}, {1, 20, 0, 10, 1, 10, 1}};
  std::vector<pi_layout_item> items = make_items(objs);
  pi_snap_params p = make_params(1, 1, 1, 0, true, items);
  p.available[0] = 40;
  p.available[1] = 3;
  ASSERT_EQ(pi_snap_layout(&p, 0), 0);
  EXPECT_EQ(p.trailing_space[0], 10) << "40 - 30: the second object's end";
  EXPECT_EQ(p.trailing_space[1], 2);

  pi_snap_params none{};
  none.design_units[0] = none.design_units[1] = 1;
  none.target_units[0] = none.target_units[1] = 1;
  none.trailing_space[0] = 99;
  ASSERT_EQ(pi_snap_layout(&none, 0), 0);
  EXPECT_EQ(none.trailing_space[0], 0);
  EXPECT_EQ(none.growth[0], 0);
}

// Random rows of left-anchored objects that keep or gain width, shrinking
// prevented, against the plain rule: each object starts no earlier than its
// design place moved with the one before it, and no closer to that one than
// the smaller of the design gap and the minimum spacing.
TEST(SnapLayout, RandomRowsOfGrowingObjectsArePushedApartAsAPlainSweepDoes) {
  std::mt19937 random(126);
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1)); };
  for (int run = 0; run < 3000; ++run) {
    const int spacing = pick(0, 3);
    std::vector<Obj> objs;
    int x = pick(0, 5);
    for (int k = pick(1, 7); k > 0; --k) {
      const int w = pick(1, 12);
      objs.push_back({1, x, 0, w, 1, w + (pick(0, 2) ? 0 : pick(1, 6)), 1});
      x += w + pick(0, 4);
    }
    std::vector<pi_layout_item> items = make_items(objs);
    pi_snap_params p = make_params(1, 1, spacing, 0, false, items);
    ASSERT_EQ(pi_snap_layout(&p, 0), 0);
    std::string what;
    for (const Obj &o : objs) what += "[" + std::to_string(o.x) + " " + std::to_string(o.w) + "->" + std::to_string(o.tw) + "] ";
    int at = 0, shift = 0;
    for (size_t k = 0; k < objs.size(); ++k) {
      const Obj &o = objs[k];
      int want = o.x + shift;
      if (k > 0) {
        const Obj &before = objs[k - 1];
        const int gap = o.x - before.x - before.w;
        want = std::max(want, at + before.tw + std::min(gap, spacing));
      }
      ASSERT_EQ(items[k].axis[0].result_pos, want) << "object " << k << " of " << what << " spacing " << spacing;
      EXPECT_EQ(items[k].axis[1].result_pos, 0);
      shift = want - o.x;
      at = want;
    }
    EXPECT_EQ(p.growth[0], shift) << what;
  }
}

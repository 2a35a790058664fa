// List-box rules without a window: the hold record, the row band and the
// scroll rules while redrawing is held.
#include <gtest/gtest.h>

#include "mswin/mw_widgets.h"

namespace {

TEST(MwListRules, EachReleaseActsExactlyWhenItsHoldActed) {
  mw_list_extra x{};
  // hold (skipped under the capture), hold (acted): the first release
  // matches the acting hold, the second the skipped one.
  mw_list_hold_push(&x, 0);
  mw_list_hold_push(&x, 1);
  EXPECT_EQ(mw_list_hold_pop(&x), 1);
  EXPECT_EQ(mw_list_hold_pop(&x), 0);
  // acted, skipped, acted.
  mw_list_hold_push(&x, 1);
  mw_list_hold_push(&x, 0);
  mw_list_hold_push(&x, 1);
  EXPECT_EQ(mw_list_hold_pop(&x), 1);
  EXPECT_EQ(mw_list_hold_pop(&x), 0);
  EXPECT_EQ(mw_list_hold_pop(&x), 1);
  EXPECT_EQ(x.hold_depth, 0);
}

TEST(MwListRules, AReleaseWithoutAHoldActsOnlyOnAHeldList) {
  mw_list_extra x{};
  EXPECT_EQ(mw_list_hold_pop(&x), 0);
  EXPECT_EQ(x.hold_depth, 0);
  x.iDisable = 1;
  EXPECT_EQ(mw_list_hold_pop(&x), 1);
}

TEST(MwListRules, DeepNestingBeyondTheRecordCountsAsActed) {
  mw_list_extra x{};
  for (int i = 0; i < 70; ++i) mw_list_hold_push(&x, i == 3 ? 0 : 1);
  for (int i = 69; i >= 0; --i) EXPECT_EQ(mw_list_hold_pop(&x), i == 3 ? 0 : 1) << i;
}

TEST(MwListRules, RowBands) {
  struct Case {
    int first, count, top, visible;
    int ok, from, to;
  } cases[] = {
      {-1, 0, 7, 10, 1, 0, 10},   // all visible rows
      {12, 1, 10, 10, 1, 2, 3},   // relative to the top
      {8, 5, 10, 10, 1, 0, 3},    // starts above the top
      {5, 3, 10, 10, 0, 0, 0},    // wholly above
      {21, 1, 10, 10, 0, 0, 0},   // below the last row
      {20, 1, 10, 10, 1, 10, 11}, // the partly visible row
      {10, 100, 10, 10, 1, 0, 11},
  };
  for (const Case &c : cases) {
    int from = -1, to = -1;
    EXPECT_EQ(mw_list_row_band(c.first, c.count, c.top, c.visible, &from, &to), c.ok) << c.first;
    if (c.ok) {
      EXPECT_EQ(from, c.from) << c.first;
      EXPECT_EQ(to, c.to) << c.first;
    }
  }
}

TEST(MwListRules, ScrollRulesWhileHeld) {
  EXPECT_EQ(mw_list_top_rule(0, 5, 100, 10), MW_LIST_TOP_NOW);
  EXPECT_EQ(mw_list_top_rule(1, 5, 5, 10), MW_LIST_TOP_SAME);
  EXPECT_EQ(mw_list_top_rule(1, 5, 15, 10), MW_LIST_TOP_NEAR);
  EXPECT_EQ(mw_list_top_rule(1, 5, 16, 10), MW_LIST_TOP_FAR);
  EXPECT_EQ(mw_list_top_rule(1, 20, 10, 10), MW_LIST_TOP_NEAR);
  EXPECT_EQ(mw_list_top_rule(1, 20, 9, 10), MW_LIST_TOP_FAR);
}

TEST(MwListRules, TopAfterDeletingKeepsNoEmptyRows) {
  EXPECT_EQ(mw_list_top_after_delete(100, 5, 10), 85);
  EXPECT_EQ(mw_list_top_after_delete(12, 5, 10), 0);
  EXPECT_EQ(mw_list_top_after_delete(5, 5, 10), 0);
}

}  // namespace

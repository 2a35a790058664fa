// Tab decks: the rules of the deck window that need no window system.
#include <gtest/gtest.h>

#include "mswin/widgets/mw_tab_deck.h"

namespace {

TEST(TabDeckRules, SelectedTabOfTheSwitch) {
  struct Case {
    int one_tab, has_top, selection, want;
  } cases[] = {
      {0, 1, 2, 2},    // the control's selection
      {0, 0, -1, -1},  // none selected
      {0, 1, -1, -1},
      {1, 1, 2, 0},    // one tab: always tab 0 for the top card
      {1, 0, 1, -1},   // one tab without a top card: none
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.one_tab << c.has_top << c.selection);
    EXPECT_EQ(wc_tab_selected_rule(c.one_tab, c.has_top, c.selection), c.want);
  }
}

TEST(TabDeckRules, PointBelowTheTabRowLooksInTheRowOfTabZero) {
  const int tab0[4] = {2, 2, 60, 22};  // left, top, right, bottom
  struct Case {
    int x, y, want_x, want_y;
  } cases[] = {
      {100, 80, 100, 12},  // below the row: the same column, the row's middle
      {0, 80, 2, 12},      // left of tab 0: moved to its left edge
      {30, -5, 30, 12},    // above the row
      {2, 12, 2, 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    int x = -1, y = -1;
    wc_tab_retry_point(c.x, c.y, tab0, &x, &y);
    EXPECT_EQ(x, c.want_x);
    EXPECT_EQ(y, c.want_y);
  }
}

}  // namespace

// Grid rules over plain numbers: width distribution, sizes, rows, scrolling,
// cell looks, mouse events and title-click tracking.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mswin/widgets/mw_grid.h"

namespace {

std::vector<int> widths(const std::vector<mw_grid_dist_column> &c) {
  std::vector<int> w;
  for (const auto &x : c) w.push_back(x.width);
  return w;
}

TEST(GridDistribute, GrowingSharesOneEachInTurnAndGoesOnNextCall) {
  // Three columns of char width 8 showing 5 characters of 10 (limit 85);
  // the middle one already shows all its data.
  std::vector<mw_grid_dist_column> c = {{45, 8, 10, 0}, {85, 8, 10, 0}, {45, 8, 10, 0}};
  mw_grid_dist_state s{-1};
  EXPECT_EQ(mw_grid_distribute(c.data(), 3, 1, 0, &s), 1);
  EXPECT_EQ(widths(c), (std::vector<int>{46, 85, 45}));
  // The next call goes on with the next column that takes part.
  EXPECT_EQ(mw_grid_distribute(c.data(), 3, 1, 0, &s), 1);
  EXPECT_EQ(widths(c), (std::vector<int>{46, 85, 46}));
  EXPECT_EQ(mw_grid_distribute(c.data(), 3, 1, 0, &s), 1);
  EXPECT_EQ(widths(c), (std::vector<int>{47, 85, 46}));
  // Ten pixels over two columns: five each.
  EXPECT_EQ(mw_grid_distribute(c.data(), 3, 10, 0, &s), 2);
  EXPECT_EQ(widths(c), (std::vector<int>{52, 85, 51}));
}

TEST(GridDistribute, ColumnsStopAtTheirLimitAndTheRestGoesOn) {
  // Column 0 lacks 3 pixels of its limit (2 chars x 7 + 5 = 19), column 1
  // lacks many; 20 pixels: the first takes 3 and leaves, the second the rest.
  std::vector<mw_grid_dist_column> c = {{16, 7, 2, 0}, {20, 7, 20, 0}, {30, 7, 40, 1}};
  mw_grid_dist_state s{-1};
  EXPECT_EQ(mw_grid_distribute(c.data(), 3, 20, 0, &s), 2);
  EXPECT_EQ(widths(c), (std::vector<int>{19, 37, 30}));  // the fixed column is left alone
  // Growing beyond every limit stops at the limits.
  EXPECT_EQ(mw_grid_distribute(c.data(), 3, 1000, 0, &s), 1);
  EXPECT_EQ(widths(c), (std::vector<int>{19, 145, 30}));
  EXPECT_EQ(mw_grid_distribute(c.data(), 3, 5, 0, &s), 0);
}

TEST(GridDistribute, ShrinkingWithSpareWidthDoesNothing) {
  std::vector<mw_grid_dist_column> c = {{60, 8, 10, 0}, {60, 8, 10, 0}};
  mw_grid_dist_state s{-1};
  EXPECT_EQ(mw_grid_distribute(c.data(), 2, -10, 4, &s), 0);
  EXPECT_EQ(widths(c), (std::vector<int>{60, 60}));
  EXPECT_EQ(s.position, -1);
  // Without spare width the columns narrow, down to one character + 5.
  EXPECT_EQ(mw_grid_distribute(c.data(), 2, -10, 0, &s), 2);
  EXPECT_EQ(widths(c), (std::vector<int>{55, 55}));
  EXPECT_EQ(mw_grid_distribute(c.data(), 2, -500, 0, &s), 2);
  EXPECT_EQ(widths(c), (std::vector<int>{13, 13}));
}

TEST(GridDistribute, BadInputChangesNothing) {
  mw_grid_dist_state s{7};  // a position beyond the columns starts again
  std::vector<mw_grid_dist_column> c = {{10, 0, 30, 0}};
  EXPECT_EQ(mw_grid_distribute(nullptr, 3, 5, 0, &s), 0);
  EXPECT_EQ(mw_grid_distribute(c.data(), 1, 0, 0, &s), 0);
  EXPECT_EQ(mw_grid_distribute(c.data(), 1, 100, 0, &s), 1);  // char width 0 counts as 1
  EXPECT_EQ(c[0].width, 35);
}

TEST(GridWidths, CharactersOfAWidth) {
  EXPECT_EQ(mw_grid_width_chars(85, 8), 10);
  EXPECT_EQ(mw_grid_width_chars(84, 8), 9);
  EXPECT_EQ(mw_grid_resized_chars(3, 8), 1);
  EXPECT_EQ(mw_grid_resized_chars(80, 8), 10);
  EXPECT_EQ(mw_grid_resized_chars(80, 0), 80);
}

TEST(GridCells, ColumnsCountedFromPixelSize) {
  // Two bound columns of 8-pixel characters, 45 pixels each (40 usable:
  // 5 + 1 columns each), header column 20 wide.
  std::vector<mw_grid_size_column> c = {{1, 8, 45, 0}, {1, 8, 45, 0}};
  // P = 20 + 2 + 80 exactly: 12 columns from the data, 2 more without row titles.
  EXPECT_EQ(mw_grid_cells_columns(102, 0, 17, 20, c.data(), 2, 7, -1), 14);
  // Row titles of width 4: 7 more.
  EXPECT_EQ(mw_grid_cells_columns(102, 0, 17, 20, c.data(), 2, 7, 4), 19);
  // A wider window: the room left counts in the form's characters (14 / 7).
  EXPECT_EQ(mw_grid_cells_columns(116, 0, 17, 20, c.data(), 2, 7, -1), 16);
  // With a vertical scroll bar the room is P + 1 - its width.
  EXPECT_EQ(mw_grid_cells_columns(118, 1, 17, 20, c.data(), 2, 7, -1), 14);
  // A narrow window stops in the first column.
  EXPECT_EQ(mw_grid_cells_columns(46, 0, 17, 20, c.data(), 2, 7, -1), 3 + 1 + 2);
  // One no wider than its row headers still counts the first column, which
  // finds no room.
  EXPECT_EQ(mw_grid_cells_columns(22, 0, 17, 20, c.data(), 2, 7, -1), 1 + 2);
  EXPECT_EQ(mw_grid_cells_columns(10, 0, 17, 20, c.data(), 2, 7, -1), 1 + 2);
}

TEST(GridCells, UnboundColumnTakesTheRoomAndBadWidthsCountAs15) {
  std::vector<mw_grid_size_column> c = {{0, 0, 1, 0}};
  // Room 100: the unbound column is the room wide, 95 of it counted in the
  // form's characters of 10: 9 + 1; the 5 left make no character; plus 2.
  EXPECT_EQ(mw_grid_cells_columns(122, 0, 17, 20, c.data(), 1, 10, -1), 12);
  // Form character width 0 counts as 15: 95 / 15 + 1, plus 2.
  EXPECT_EQ(mw_grid_cells_columns(122, 0, 17, 20, c.data(), 1, 0, -1), 9);
  // The walk goes on after it: a bound column of 8-pixel characters takes
  // the 5 pixels left, 0 + 1.
  std::vector<mw_grid_size_column> two = {{0, 0, 1, 0}, {1, 8, 45, 0}};
  EXPECT_EQ(mw_grid_cells_columns(122, 0, 17, 20, two.data(), 2, 10, -1), 13);
  // No columns: the room alone.
  EXPECT_EQ(mw_grid_cells_columns(122, 0, 17, 20, nullptr, 0, 10, -1), 12);
}

TEST(GridFit, WidthFromTheColumnsThatFit) {
  std::vector<mw_grid_size_column> c = {{1, 8, 0, 5}, {1, 6, 0, 10}};
  // Room 20: 5 x 8 + 5, then 10 x 6 + 5, then 5 left in the form's 7.
  EXPECT_EQ(mw_grid_fit_width(30, 0, 17, 0, 20, c.data(), 2, 7), 30 + 2 + 45 + 65 + 35);
  // A vertical scroll bar: its width and a border allowance of 3; the
  // compatibility options take 2 off.
  EXPECT_EQ(mw_grid_fit_width(30, 1, 17, 0, 20, c.data(), 2, 7), 30 + 17 + 3 + 45 + 65 + 35);
  EXPECT_EQ(mw_grid_fit_width(30, 1, 17, 1, 20, c.data(), 2, 7), 30 + 17 + 1 + 45 + 65 + 35);
  // The first column that does not fit takes the rest of the room and 2.
  EXPECT_EQ(mw_grid_fit_width(30, 0, 17, 0, 12, c.data(), 2, 7), 30 + 2 + 45 + 7 * 6 + 2);
  // An unbound column takes the room in the form's characters.
  std::vector<mw_grid_size_column> u = {{0, 0, 0, 0}};
  EXPECT_EQ(mw_grid_fit_width(1, 0, 17, 0, 10, u.data(), 1, 7), 1 + 2 + 70 + 5);
}

TEST(GridFit, HeightAndDefaultSize) {
  EXPECT_EQ(mw_grid_fit_height(20, 5, 18, 0, 17), 20 + 90 + 3);
  EXPECT_EQ(mw_grid_fit_height(20, 5, 18, 1, 17), 20 + 90 + 3 + 17);
  int w = 0, h = 0;
  mw_grid_default_size(0, 0, 12, &w, &h);
  EXPECT_EQ(w, 180);
  EXPECT_EQ(h, 40);
  mw_grid_default_size(300, 0, 12, &w, &h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 40);
  mw_grid_default_size(0, 77, 12, &w, &h);
  EXPECT_EQ(w, 180);
  EXPECT_EQ(h, 77);
}

TEST(GridRows, CountAndScrollBackBeforeDeleting) {
  EXPECT_EQ(mw_grid_row_count(5, 50), 50);
  EXPECT_EQ(mw_grid_row_count(5, 2), 5);
  EXPECT_EQ(mw_grid_row_count(0, 0), 1);
  struct Case {
    int top, visible, rows, c, want;
  } cases[] = {
      {41, 10, 50, -5, 36},  // scrolled to the end: back so the new last row shows last
      {1, 10, 50, -5, 0},    // the top page: no scroll
      {36, 10, 50, -5, 0},   // the new last row already is the last one shown
      {41, 10, 50, -45, 1},  // fewer rows than a page: the top
      {41, 10, 50, 3, 0},    // inserting never scrolls
  };
  for (const auto &k : cases)
    EXPECT_EQ(mw_grid_delete_scroll_top(k.top, k.visible, k.rows, k.c), k.want)
        << k.top << " " << k.c;
}

TEST(GridRows, ScrollingPastTheEndReportsTheLastTopOnce) {
  int report = -1;
  // 50 rows, 10 visible: the last top row is 41.
  EXPECT_EQ(mw_grid_scroll_report(1, 5, 50, 10, &report), 1);
  EXPECT_EQ(report, 5);
  EXPECT_EQ(mw_grid_scroll_report(38, 44, 50, 10, &report), 1);
  EXPECT_EQ(report, 41);
  EXPECT_EQ(mw_grid_scroll_report(41, 42, 50, 10, &report), 0);
  EXPECT_EQ(mw_grid_scroll_report(7, 7, 50, 10, &report), 0);
  // Fewer rows than a page: the top is row 1.
  EXPECT_EQ(mw_grid_scroll_report(2, 3, 5, 10, &report), 1);
  EXPECT_EQ(report, 1);
}

TEST(GridColumns, MayMoveBeyondTheFixedColumns) {
  EXPECT_EQ(mw_grid_may_move_column(2, 1, 0, 1), 1);
  EXPECT_EQ(mw_grid_may_move_column(1, 1, 0, 1), 0);
  EXPECT_EQ(mw_grid_may_move_column(1, 1, 1, 1), 1);
  EXPECT_EQ(mw_grid_may_move_column(3, 0, 1, 0), 0);
  EXPECT_EQ(mw_grid_may_move_column(0, 1, 1, 0), 0);
}

TEST(GridCells, ValueAndRowTitles) {
  int row = 0, column = 0;
  mw_grid_cell_of_value((37 << 8) | 4, &row, &column);
  EXPECT_EQ(row, 37);
  EXPECT_EQ(column, 4);
  mw_grid_cell_of_value(-256 | 2, &row, &column);  // arithmetic shift
  EXPECT_EQ(row, -1);
  EXPECT_EQ(column, 2);
  struct Case {
    const char *in, *want;
  } cases[] = {{"12   ", "12"}, {"   ", " "}, {"a b ", "a b"}, {"", ""}, {"x", "x"}};
  for (const auto &k : cases) {
    char buf[16];
    std::strcpy(buf, k.in);
    mw_grid_trim_row_title(buf);
    EXPECT_STREQ(buf, k.want) << '"' << k.in << '"';
  }
}

TEST(GridCells, RectangleClippedToTheClient) {
  const int client[4] = {0, 0, 200, 100};
  int r[4] = {-5, 90, 50, 120};
  mw_grid_clip_rect(r, client);
  EXPECT_EQ((std::vector<int>(r, r + 4)), (std::vector<int>{0, 90, 50, 100}));
  int out[4] = {210, 120, 260, 140};  // wholly outside: an empty rectangle at the edge
  mw_grid_clip_rect(out, client);
  EXPECT_EQ((std::vector<int>(out, out + 4)), (std::vector<int>{210, 120, 210, 120}));
}

constexpr uint32_t kHi = 0x800000, kHiText = 0xFFFFFF, kWin = 0xF0F0F0, kWinText = 0x101010;

TEST(GridLook, SelectedOccurrenceInTheHighlightColours) {
  mw_grid_look_in in{0, 0, 0, 0, 1, kHi, kHiText, kWin, kWinText};
  mw_grid_look_out out{};
  mw_grid_look(&in, &out);
  EXPECT_EQ(out.fill, kHi);
  EXPECT_EQ(out.text, kHiText);
  EXPECT_EQ(out.fill_brush, MW_GRID_FILL_FG);
  EXPECT_EQ(out.create_fill, 1);
  // Plain: the window colours and a created background brush.
  in.highlighted = 0;
  mw_grid_look(&in, &out);
  EXPECT_EQ(out.fill, kWin);
  EXPECT_EQ(out.text, kWinText);
  EXPECT_EQ(out.fill_brush, MW_GRID_FILL_BG);
  EXPECT_EQ(out.create_fill, 1);
}

TEST(GridLook, OwnColoursAreSwappedWhenHighlighted) {
  const uint32_t fg = 0x0000FF, bg = 0x00FF00;
  struct Case {
    int has_fg, has_bg, highlighted;
    uint32_t text, fill;
    int brush, create;
  } cases[] = {
      {1, 1, 0, fg, bg, MW_GRID_FILL_BG, 0},
      {1, 1, 1, bg, fg, MW_GRID_FILL_FG, 0},
      {1, 0, 1, kWin, fg, MW_GRID_FILL_FG, 0},
      {0, 1, 1, bg, kWinText, MW_GRID_FILL_FG, 1},
      {1, 0, 0, fg, kWin, MW_GRID_FILL_BG, 1},
      {0, 1, 0, kWinText, bg, MW_GRID_FILL_BG, 0},
  };
  for (const auto &k : cases) {
    mw_grid_look_in in{k.has_fg, k.has_bg, fg, bg, k.highlighted, kHi, kHiText, kWin, kWinText};
    mw_grid_look_out out{};
    mw_grid_look(&in, &out);
    EXPECT_EQ(out.text, k.text) << k.has_fg << k.has_bg << k.highlighted;
    EXPECT_EQ(out.fill, k.fill) << k.has_fg << k.has_bg << k.highlighted;
    EXPECT_EQ(out.fill_brush, k.brush);
    EXPECT_EQ(out.create_fill, k.create);
  }
  EXPECT_EQ(mw_grid_highlighted(0, 1, 0, 0), 1);
  EXPECT_EQ(mw_grid_highlighted(1, 1, 1, 1), 0);
  EXPECT_EQ(mw_grid_highlighted(0, 0, 1, 1), 1);
  EXPECT_EQ(mw_grid_highlighted(0, 0, 1, 0), 0);
}

TEST(GridLook, CaretCell) {
  mw_grid_caret_in in{0, 1, 1, 0, 1, 1, 0, 0};
  EXPECT_EQ(mw_grid_caret_cell(&in), 1);
  in.grid_captures = 1;
  EXPECT_EQ(mw_grid_caret_cell(&in), 0);
  in.is_current_cell = 1;
  EXPECT_EQ(mw_grid_caret_cell(&in), 1);
  in.list_box_column = 0;
  EXPECT_EQ(mw_grid_caret_cell(&in), 0);
  in = {0, 1, 1, 2, 1, 1, 0, 0};
  EXPECT_EQ(mw_grid_caret_cell(&in), 0);
  in = {1, 1, 1, 0, 1, 1, 0, 0};
  EXPECT_EQ(mw_grid_caret_cell(&in), 0);
}

TEST(GridMouse, WparamLayout) {
  mw_grid_mouse m{};
  mw_grid_mouse_decode(0x07120000u | 1 | 4, &m);
  EXPECT_EQ(m.left, 1);
  EXPECT_EQ(m.right, 0);
  EXPECT_EQ(m.shift, 1);
  EXPECT_EQ(m.control, 0);
  EXPECT_EQ(m.offset, 0x12);
  EXPECT_EQ(m.column, 7);
}

TEST(GridMouse, WhatIsReported) {
  struct Case {
    int message;
    uint32_t wparam;
    int row, node, list, down, cancel;
    int want, down_after;
  } cases[] = {
      {MW_GRID_MSG_PRESS, 1, 3, 1, 0, 0, 0, MW_GRID_EV_QUEUE, 1},
      {MW_GRID_MSG_PRESS, 2, 3, 1, 0, 0, 0, MW_GRID_EV_POPUP, 0},  // right: popup, no packet
      {MW_GRID_MSG_PRESS, 2, 0, 1, 0, 0, 0, MW_GRID_EV_POPUP, 0},  // no row: popup too
      {MW_GRID_MSG_PRESS, 1, 0, 1, 0, 0, 0, MW_GRID_EV_PASS, 0},
      {MW_GRID_MSG_PRESS, 1, 3, 0, 0, 0, 0, MW_GRID_EV_PASS, 0},
      {MW_GRID_MSG_DOUBLE, 1, 3, 1, 0, 0, 0, MW_GRID_EV_QUEUE, 1},
      {MW_GRID_MSG_MOVE, 1, 3, 1, 1, 1, 0, MW_GRID_EV_QUEUE, 1},
      {MW_GRID_MSG_MOVE, 1, 3, 1, 0, 1, 0, MW_GRID_EV_PASS, 1},  // text column
      {MW_GRID_MSG_MOVE, 1, 3, 1, 1, 0, 0, MW_GRID_EV_PASS, 0},  // no grid button down
      {MW_GRID_MSG_MOVE, 0, 3, 1, 1, 1, 0, MW_GRID_EV_PASS, 1},  // neither button
      {MW_GRID_MSG_RELEASE, 1, 3, 1, 0, 1, 0, MW_GRID_EV_QUEUE, 0},
      {MW_GRID_MSG_RELEASE, 1, 3, 1, 0, 1, 1, MW_GRID_EV_PASS, 1},  // cancelling
      {MW_GRID_MSG_PRESS, 2, 0, 1, 0, 0, 1, MW_GRID_EV_PASS, 0},    // cancelling: no popup
      {MW_GRID_MSG_PRESS, 2, 3, 0, 0, 0, 1, MW_GRID_EV_PASS, 0},    // nor without a node
  };
  for (const auto &k : cases) {
    mw_grid_event_in in{k.message, k.wparam, k.row, k.node, k.list, k.down, k.cancel};
    int down = -1;
    EXPECT_EQ(mw_grid_event_rule(&in, &down), k.want) << std::hex << k.message << " " << k.wparam;
    EXPECT_EQ(down, k.down_after) << std::hex << k.message;
  }
}

TEST(GridTitleClick, SmallMoveStillClicksLargerMoveDrags) {
  int w = 0, cur = 0;
  void *win = &w, *cursor = &cur;
  mw_grid_title_track t{};
  // Press, a 2-pixel move, release in the same cell: one click.
  EXPECT_EQ(mw_grid_track_press(&t, win, 50, 5, 1, cursor, 1, 1, 0), MW_GRID_TRACK_CONSUME);
  EXPECT_EQ(mw_grid_track_move(&t, win, 52, 0), MW_GRID_TRACK_CONSUME);
  EXPECT_EQ(mw_grid_track_move(&t, win, 47, 0), MW_GRID_TRACK_CONSUME);
  EXPECT_EQ(mw_grid_track_release(&t, win, cursor, 1, 0, 0), MW_GRID_TRACK_CLICK);
  EXPECT_EQ(t.tracking, 0);
  // A 4-pixel move starts a drag; the release is then the control's.
  mw_grid_track_press(&t, win, 50, 5, 1, cursor, 1, 1, 0);
  EXPECT_EQ(mw_grid_track_move(&t, win, 54, 0), MW_GRID_TRACK_DRAG);
  EXPECT_EQ(mw_grid_track_release(&t, win, cursor, 1, 0, 0), MW_GRID_TRACK_PASS);
}

TEST(GridTitleClick, WhatStartsAndEndsWithoutAClick) {
  int w = 0, w2 = 0, cur = 0, cur2 = 0;
  mw_grid_title_track t{};
  // Not over a title, the resize cursor, design mode: no tracking.
  EXPECT_EQ(mw_grid_track_press(&t, &w, 5, 30, 1, &cur, 0, 1, 0), MW_GRID_TRACK_PASS);
  EXPECT_EQ(mw_grid_track_press(&t, &w, 5, 5, 1, &cur, 1, 0, 0), MW_GRID_TRACK_PASS);
  EXPECT_EQ(mw_grid_track_press(&t, &w, 5, 5, 1, &cur, 1, 1, 1), MW_GRID_TRACK_PASS);
  EXPECT_EQ(mw_grid_track_move(&t, &w, 40, 0), MW_GRID_TRACK_PASS);
  struct Case {
    void *window, *cursor;
    int same_cell, cancelling, want;
  } cases[] = {
      {&w, &cur, 0, 0, MW_GRID_TRACK_CONSUME},   // another cell
      {&w2, &cur, 1, 0, MW_GRID_TRACK_CONSUME},  // another window
      {&w, &cur2, 1, 0, MW_GRID_TRACK_CONSUME},  // another cursor
      {&w, &cur, 1, 1, MW_GRID_TRACK_PASS},      // the cancelling release
  };
  for (const auto &k : cases) {
    mw_grid_track_press(&t, &w, 5, 5, 1, &cur, 1, 1, 0);
    EXPECT_EQ(mw_grid_track_release(&t, k.window, k.cursor, k.same_cell, 0, k.cancelling), k.want);
  }
  // A move in design mode ends the tracking.
  mw_grid_track_press(&t, &w, 5, 5, 1, &cur, 1, 1, 0);
  EXPECT_EQ(mw_grid_track_move(&t, &w, 5, 1), MW_GRID_TRACK_CONSUME);
  EXPECT_EQ(t.tracking, 0);
}

}  // namespace

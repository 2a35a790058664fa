// The table control's geometry: positions, hit tests, scrolling, column
// moves, selections and attributes.
#include <gtest/gtest.h>

#include "platform/cktbl32/grid_layout.h"

using cktbl::cell_block;
using cktbl::grid_layout;

namespace {

// Three data columns of 50, 60 and 70 pixels after a row header of 30; a
// title row of 22 and 50 data rows of 20; a page of 200 x 222, so ten data
// rows show in full.
grid_layout sample() {
  grid_layout g(3, 50, 64, 20);
  g.set_column_width(0, 30);
  g.set_column_width(1, 50);
  g.set_column_width(2, 60);
  g.set_column_width(3, 70);
  g.set_row_height(0, 22);
  g.set_page_size(200, 222);
  return g;
}

}  // namespace

TEST(GridLayout, CellRectanglesFollowWidthsAndScrollPosition) {
  grid_layout g = sample();
  struct Case {
    int row, column, left, top, right, bottom;
  } cases[] = {
      {0, 0, 0, 0, 30, 22}, {0, 1, 30, 0, 80, 22}, {1, 2, 80, 22, 140, 42}, {3, 3, 140, 62, 210, 82},
  };
  for (const auto &c : cases) {
    const auto rc = g.cell_rect(c.row, c.column);
    EXPECT_EQ(rc.left, c.left) << c.row << "," << c.column;
    EXPECT_EQ(rc.top, c.top) << c.row << "," << c.column;
    EXPECT_EQ(rc.right, c.right) << c.row << "," << c.column;
    EXPECT_EQ(rc.bottom, c.bottom) << c.row << "," << c.column;
  }
  ASSERT_TRUE(g.scroll_to_row(11));
  EXPECT_EQ(g.cell_rect(11, 1).top, 22);
  EXPECT_EQ(g.cell_rect(10, 1).top, 2);  // scrolled away above the title row
  EXPECT_EQ(g.cell_rect(0, 1).top, 0);   // the title row stays
}

TEST(GridLayout, PositionsOfCellsBeyondTheGridAreSafe) {
  grid_layout g = sample();
  EXPECT_EQ(g.column_left(99), 210);  // just after the last column
  EXPECT_EQ(g.cell_rect(0, 99).right - g.cell_rect(0, 99).left, 0);
  EXPECT_EQ(g.row_top(1000), 22 + 50 * 20);
  EXPECT_EQ(g.column_left(-5), 0);
}

TEST(GridLayout, CellUnderPointAndOutside) {
  grid_layout g = sample();
  struct Case {
    int x, y, row, column;
  } cases[] = {
      {0, 0, 0, 0}, {29, 21, 0, 0}, {30, 22, 1, 1}, {79, 41, 1, 1}, {80, 42, 2, 2}, {199, 221, 10, 3},
      {200, 10, -1, -1},  // beyond the page
      {-1, 10, -1, -1},
  };
  for (const auto &c : cases) {
    const auto ref = g.cell_at(c.x, c.y);
    EXPECT_EQ(ref.row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(ref.column, c.column) << c.x << "," << c.y;
  }
  // Below the last row there is no cell.
  g.set_rows(2);
  EXPECT_FALSE(g.cell_at(40, 70).valid());
  EXPECT_TRUE(g.cell_at(40, 50).valid());
}

TEST(GridLayout, NearestCellForPointsOutside) {
  grid_layout g = sample();
  struct Case {
    int x, y, min_row, row, column;
  } cases[] = {
      {500, 50, 1, 2, 3},    // right of the page: the last column shown
      {45, -30, 1, 1, 1},    // above: the first data row
      {45, -30, 0, 0, 1},    // or the title row
      {45, 900, 1, 10, 1},   // below: the last row shown
      {45, 50, 1, 2, 1},     // inside: the cell itself
  };
  for (const auto &c : cases) {
    const auto ref = g.nearest_cell(c.x, c.y, c.min_row);
    EXPECT_EQ(ref.row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(ref.column, c.column) << c.x << "," << c.y;
  }
  g.set_rows(2);
  EXPECT_EQ(g.nearest_cell(45, 900, 1).row, 2);
}

TEST(GridLayout, VisibleRowsAndTheLargestTopRow) {
  grid_layout g = sample();
  EXPECT_EQ(g.visible_rows(), 10);
  EXPECT_EQ(g.max_top_row(), 41);  // rows + 1 - visible rows
  EXPECT_TRUE(g.scroll_to_row(45));
  EXPECT_EQ(g.top_row(), 41);  // scrolling past the end stops at the last page
  EXPECT_FALSE(g.scroll_to_row(60));
  EXPECT_EQ(g.last_visible_row(), 50);
  // A partly shown row does not count.
  g.set_page_size(200, 231);
  EXPECT_EQ(g.visible_rows(), 10);
  // Removing rows while at the end keeps no empty rows on the page.
  g.remove_rows(46, 50);
  EXPECT_EQ(g.rows(), 45);
  EXPECT_EQ(g.top_row(), 36);
  // Fewer rows than the page holds: the top row is 1.
  g.set_rows(4);
  EXPECT_EQ(g.top_row(), 1);
  EXPECT_EQ(g.max_top_row(), 1);
  EXPECT_EQ(g.visible_rows(), 10);  // the page's room, not the data
}

TEST(GridLayout, ScrollRangesMatchTheScrollBar) {
  grid_layout g = sample();
  g.scroll_to_row(7);
  const auto v = g.vertical_range();
  EXPECT_EQ(v.max, 49);
  EXPECT_EQ(v.page, 10);
  EXPECT_EQ(v.pos, 6);
  // The thumb's last position (max - page + 1) is the largest top row - 1.
  EXPECT_EQ(v.max - v.page + 1, g.max_top_row() - 1);
  const auto h = g.horizontal_range();
  EXPECT_EQ(h.max, 2);
  EXPECT_EQ(h.page, 2);  // 50 + 60 fit in 170; 70 more do not
  EXPECT_EQ(h.pos, 0);
}

TEST(GridLayout, FixedColumnsStayWhileOthersScroll) {
  grid_layout g = sample();
  g.set_fixed_columns(2);  // the row header and column 1
  EXPECT_EQ(g.left_column(), 2);
  EXPECT_FALSE(g.column_fully_visible(3));
  EXPECT_TRUE(g.show_cell(0, 3));
  EXPECT_EQ(g.left_column(), 3);
  EXPECT_EQ(g.cell_rect(0, 1).left, 30);   // fixed
  EXPECT_EQ(g.cell_rect(0, 3).left, 80);   // follows the fixed ones
  EXPECT_LT(g.cell_rect(0, 2).right, 81);  // scrolled under them
  EXPECT_TRUE(g.column_fully_visible(3));
  EXPECT_FALSE(g.column_fully_visible(2));
  EXPECT_EQ(g.cell_at(85, 5).column, 3);
  // Columns that all fit do not scroll.
  g.set_page_size(400, 222);
  EXPECT_EQ(g.left_column(), 2);
}

TEST(GridLayout, ShowCellScrollsTheLeastNeeded) {
  grid_layout g = sample();
  EXPECT_TRUE(g.show_cell(15, 1));
  EXPECT_EQ(g.top_row(), 6);  // row 15 at the bottom
  EXPECT_TRUE(g.show_cell(3, 1));
  EXPECT_EQ(g.top_row(), 3);
  EXPECT_FALSE(g.show_cell(7, 1));  // already shown
}

TEST(GridLayout, ColumnEdgesAreFoundWithinThreePixels) {
  grid_layout g = sample();
  EXPECT_EQ(g.column_edge_at(80, 5), 1);
  EXPECT_EQ(g.column_edge_at(83, 5), 1);
  EXPECT_EQ(g.column_edge_at(84, 5), 0);
  EXPECT_EQ(g.column_edge_at(138, 10), 2);
  EXPECT_EQ(g.column_edge_at(80, 30), 0);  // only in the title row
  EXPECT_EQ(g.column_edge_at(30, 5), 0);   // the row header's edge does not count
}

TEST(GridLayout, DropPositionsAndColumnMoves) {
  grid_layout g = sample();
  EXPECT_EQ(g.drop_position(40), 1);
  EXPECT_EQ(g.drop_position(60), 2);
  EXPECT_EQ(g.drop_position(190), 4);
  g.modify_block_attr({1, 0, 1, 50}, {cktbl::CELL_RIGHT, 9}, cktbl::ATTR_MASK_STYLE | cktbl::ATTR_MASK_LENGTH,
                      cktbl::ATTR_MODE_REPLACE);
  // Column 1 before column 4 (after the last): widths and looks travel.
  ASSERT_TRUE(g.move_column(1, 4));
  EXPECT_EQ(g.column_width(1), 60);
  EXPECT_EQ(g.column_width(2), 70);
  EXPECT_EQ(g.column_width(3), 50);
  EXPECT_EQ(g.attr(5, 3).style, cktbl::CELL_RIGHT);
  EXPECT_EQ(g.attr(5, 1).style, 0u);
  // And back to the front.
  ASSERT_TRUE(g.move_column(3, 1));
  EXPECT_EQ(g.column_width(1), 50);
  EXPECT_EQ(g.attr(5, 1).max_length, 9);
  EXPECT_FALSE(g.move_column(0, 2));
  EXPECT_FALSE(g.move_column(2, 9));
}

TEST(GridLayout, InsertingAndRemovingRowsAndColumns) {
  grid_layout g = sample();
  g.modify_attr(5, 2, {cktbl::CELL_RIGHT, 0}, cktbl::ATTR_MASK_STYLE, cktbl::ATTR_MODE_SET_BITS);
  g.insert_rows_after(2, 3);
  EXPECT_EQ(g.rows(), 53);
  EXPECT_EQ(g.attr(8, 2).style, cktbl::CELL_RIGHT);  // the cell moved down with its row
  EXPECT_EQ(g.attr(5, 2).style, 0u);
  EXPECT_EQ(g.row_height(3), 20);
  g.remove_rows(1, 3);
  EXPECT_EQ(g.attr(5, 2).style, cktbl::CELL_RIGHT);
  g.insert_columns_after(0, 2);
  EXPECT_EQ(g.columns(), 5);
  EXPECT_EQ(g.column_width(1), 64);
  EXPECT_EQ(g.column_width(3), 50);
  g.remove_columns(1, 2);
  EXPECT_EQ(g.columns(), 3);
  EXPECT_EQ(g.column_width(1), 50);
  g.remove_columns(0, 99);  // column 0 stays
  EXPECT_EQ(g.columns(), 0);
  EXPECT_EQ(g.column_width(0), 30);
  g.set_rows(0);
  EXPECT_EQ(g.rows(), 0);
  EXPECT_EQ(g.top_row(), 1);
}

TEST(GridLayout, RowHeightsForAllRowsAndNewRows) {
  grid_layout g = sample();
  ASSERT_TRUE(g.set_row_height(-1, 25));
  EXPECT_EQ(g.row_height(0), 22);  // the title row keeps its own
  EXPECT_EQ(g.row_height(50), 25);
  g.set_default_row_height(25);
  g.insert_rows_after(50, 2);
  EXPECT_EQ(g.row_height(52), 25);
  EXPECT_FALSE(g.set_row_height(99, 10));
  EXPECT_TRUE(g.set_row_height(3, 0));
  EXPECT_EQ(g.row_height(3), 1);  // at least a pixel
}

TEST(GridLayout, AttributeModesAndBlocks) {
  grid_layout g = sample();
  const cktbl::cell_attr base{0x8080, 12};
  g.modify_block_attr({2, 0, 2, 50}, base, cktbl::ATTR_MASK_STYLE | cktbl::ATTR_MASK_LENGTH,
                      cktbl::ATTR_MODE_REPLACE);
  EXPECT_EQ(g.attr(40, 2).style, 0x8080u);
  EXPECT_EQ(g.attr(40, 2).max_length, 12);
  g.modify_attr(3, 2, {cktbl::CELL_RIGHT, 0}, cktbl::ATTR_MASK_STYLE, cktbl::ATTR_MODE_REPLACE);
  EXPECT_EQ(g.attr(3, 2).style, static_cast<uint32_t>(cktbl::CELL_RIGHT));
  EXPECT_EQ(g.attr(3, 2).max_length, 12);  // not in the mask
  g.modify_attr(4, 2, {cktbl::CELL_RIGHT, 0}, cktbl::ATTR_MASK_STYLE, cktbl::ATTR_MODE_SET_BITS);
  EXPECT_EQ(g.attr(4, 2).style, 0x8082u);
  g.modify_attr(4, 2, {0x80, 0}, cktbl::ATTR_MASK_STYLE, cktbl::ATTR_MODE_CLEAR_BITS);
  EXPECT_EQ(g.attr(4, 2).style, 0x8002u);
  // A block of some rows only.
  g.modify_block_attr({1, 10, 3, 11}, {1, 0}, cktbl::ATTR_MASK_STYLE, cktbl::ATTR_MODE_REPLACE);
  EXPECT_EQ(g.attr(10, 3).style, 1u);
  EXPECT_EQ(g.attr(12, 3).style, 0u);
  // Out of range does nothing.
  g.modify_attr(99, 2, base, cktbl::ATTR_MASK_STYLE, cktbl::ATTR_MODE_REPLACE);
  EXPECT_EQ(g.attr(99, 9).style, 0u);
}

TEST(GridLayout, SelectionBlocksNumberedFromOne) {
  grid_layout g = sample();
  EXPECT_EQ(g.selection_count(), 0);
  ASSERT_TRUE(g.change_selection(1, {2, 1, 2, 50}));
  ASSERT_TRUE(g.change_selection(2, {1, 3, 3, 3}));
  EXPECT_FALSE(g.change_selection(4, {1, 1, 1, 1}));
  cell_block b;
  ASSERT_TRUE(g.selection(1, &b));
  EXPECT_EQ(b.left, 2);
  EXPECT_EQ(b.bottom, 50);
  EXPECT_TRUE(g.selected(40, 2));
  EXPECT_TRUE(g.selected(3, 1));
  EXPECT_FALSE(g.selected(4, 1));
  ASSERT_TRUE(g.delete_selection(1));
  EXPECT_EQ(g.selection_count(), 1);
  EXPECT_FALSE(g.selected(40, 2));
  EXPECT_FALSE(g.delete_selection(2));
  EXPECT_FALSE(g.selection(0, &b));
}

TEST(GridLayout, CharacterOffsetAndWheel) {
  const std::vector<int> extents = {7, 14, 21};  // three characters of 7 pixels
  struct Case {
    int x, offset;
  } cases[] = {{-5, 0}, {0, 0}, {3, 0}, {4, 1}, {10, 1}, {11, 2}, {18, 3}, {40, 3}};
  for (const auto &c : cases) EXPECT_EQ(cktbl::char_offset_at(c.x, extents), c.offset) << c.x;
  EXPECT_EQ(cktbl::char_offset_at(5, {}), 0);
  int delta = 250;
  EXPECT_EQ(cktbl::wheel_lines(&delta, 3), 6);
  EXPECT_EQ(delta, 10);
  delta = -130;
  EXPECT_EQ(cktbl::wheel_lines(&delta, 3), -3);
  EXPECT_EQ(delta, -10);
}

// Random changes with a fixed seed; after each, the hit test finds every
// shown cell at its own centre and the scroll position stays in range.
TEST(GridLayout, HitTestsAgreeWithRectanglesAfterRandomChanges) {
  grid_layout g(4, 30, 50, 18);
  g.set_page_size(260, 200);
  uint32_t seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  for (int step = 0; step < 400; ++step) {
    switch (next(9)) {
      case 0: g.insert_rows_after(next(g.rows() + 1), 1 + next(5)); break;
      case 1: g.remove_rows(1 + next(g.rows() + 1), 1 + next(g.rows() + 1)); break;
      case 2: if (g.columns() < 8) g.insert_columns_after(next(g.columns() + 1), 1); break;
      case 3: if (g.columns() > 1) g.remove_columns(1 + next(g.columns()), 1 + next(g.columns())); break;
      case 4: g.set_column_width(next(g.columns() + 1), 1 + next(120)); break;
      case 5: g.set_row_height(next(g.rows() + 1), 1 + next(40)); break;
      case 6: g.scroll_to_row(next(g.rows() + 3)); break;
      case 7: g.set_fixed_columns(next(4)); g.scroll_to_column(next(g.columns() + 2)); break;
      case 8: g.show_cell(next(g.rows() + 1), next(g.columns() + 1)); break;
    }
    ASSERT_GE(g.top_row(), 1);
    ASSERT_LE(g.top_row(), g.max_top_row());
    ASSERT_LE(g.left_column(), std::max(g.max_left_column(), 1));
    for (int r = 0; r <= g.rows(); ++r) {
      if (r > 0 && r < g.top_row()) continue;
      for (int c = 0; c <= g.columns(); ++c) {
        if (c >= g.fixed_columns() && c < g.left_column()) continue;
        const auto rc = g.cell_rect(r, c);
        const int x = (rc.left + rc.right - 1) / 2, y = (rc.top + rc.bottom - 1) / 2;
        if (x < 0 || y < 0 || x >= g.page_width() || y >= g.page_height()) continue;
        const auto hit = g.cell_at(x, y);
        ASSERT_EQ(hit.row, r) << "step " << step << " cell " << r << "," << c;
        ASSERT_EQ(hit.column, c) << "step " << step << " cell " << r << "," << c;
      }
    }
  }
}

// Grids on the character display: the frame with its junctions, the title
// and separator rows, the members' cells through the column maps, and the
// horizontal scroll bar.
#include <gtest/gtest.h>

#include <string>

#include "display/grid_cells.h"
#include "display/grid_descriptor.h"
#include "display/tests/display_fixture.h"
#include "screen/edits.h"

namespace {

using fwdisp::DisplayTest;

class GridDrawingTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    s_ = push_screen(0, 0, 24, 80);
  }
  // A grid box whose descriptor takes `setup` before any member joins.
  template <class Setup>
  obj_box *grid(int top, int left, int bottom, int right, Setup setup) {
    obj_box *b = scr_box_new(s_, top, left, bottom, right, 7);
    b->bflags = (b->bflags & ~BF_KIND_BITS) | BF_GRID;
    EXPECT_EQ(grid_descriptor_create(b), 0);
    grid_descriptor *g = grid_descriptor_get(b);
    g->onscreen_rows = 1;
    g->hor_scroll_bar = g->vert_scroll_bar = 0;
    setup(g);
    grid_layout_columns(b);
    return b;
  }
  fld_record *column(obj_box *b, int length, const char *text, const char *title = nullptr) {
    fld_record *f = add_field(s_, 22, 0, length, text, WT_TEXT);
    if (title) ext_edit_set(&f->ext, 92, reinterpret_cast<const uint8_t *>(title), static_cast<int>(std::strlen(title)));
    EXPECT_EQ(grid_add_member(b, f, -1), 0);
    return f;
  }
  std::string row(int r, size_t n) { return row_text(r).substr(0, n); }
  scr_record *s_ = nullptr;
};

TEST_F(GridDrawingTest, FrameTitlesSeparatorRowAndCells) {
  obj_box *b = grid(2, 1, 6, 20, [](grid_descriptor *g) {
    g->max_occurrences = 99;  // row numbers two wide
    g->row_titles = 1;
    g->column_titles = 3;
    g->row_separators = g->column_separators = 1;
  });
  column(b, 4, "ab", "No");
  column(b, 6, "cdef", "Name");
  ASSERT_EQ(b->bottom, 6);
  // The members are drawn by the grid, each in its own column, not at the
  // place their fields stand.
  EXPECT_EQ(row(2, 21), " +--+----+------+---+");
  EXPECT_EQ(row(3, 21), " |  | No | Name |   |");
  EXPECT_EQ(row(4, 21), " +--+----+------+---+");
  EXPECT_EQ(row(5, 21), " | 1|ab  |cdef  |   |");
  EXPECT_EQ(row(6, 21), " +--+----+------+---+");
}

TEST_F(GridDrawingTest, TheGridHoldingTheCursorLooksTheSame) {
  obj_box *b = grid(2, 1, 4, 20, [](grid_descriptor *g) { g->column_separators = 1; });
  fld_record *a = column(b, 4, "ab");
  column(b, 6, "cdef");
  const std::string before = row(3, 21);
  EXPECT_EQ(before, " |ab  |cdef  |      |");
  s_->cur_elem = &a->elems[0];
  ASSERT_EQ(grid_holds_current(b), 1);
  EXPECT_EQ(row(3, 21), before);
  s_->cur_elem = nullptr;
}

TEST_F(GridDrawingTest, ScrolledColumnsAndTheHorizontalBar) {
  obj_box *b = grid(2, 1, 4, 12, [](grid_descriptor *g) {
    g->column_separators = 0;
    g->hor_scroll_bar = 1;
  });
  column(b, 6, "abcdef");
  column(b, 6, "ghijkl");
  // Without column separators the separator cells stay blank.
  EXPECT_EQ(row(3, 13), " |abcdef ghi|");
  EXPECT_EQ(row(4, 13), " +<#------->+");
  grid_hscroll_step(b, 1);
  EXPECT_EQ(row(3, 13), " |ghijkl    |");
  EXPECT_EQ(row(4, 13), " +<-------#>+");
}

}  // namespace

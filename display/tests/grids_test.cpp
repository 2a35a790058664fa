// Grid widgets: the descriptor's defaults, member order and the column
// layout, titles, cell columns and horizontal scrolling; option-menu lists
// and stepping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/grid_cells.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/marking.h"
#include "display/option_menus.h"
#include "display/work_buffers.h"
#include "display/tests/display_fixture.h"
#include "executive/edit_masks.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "screen/edits.h"

namespace {

using fwdisp::DisplayTest;

// Checks grid arithmetic and option-menu state by calling the display functions directly and
// reading back the descriptor, the maps or the field text. Each test starts from a fresh 24 by 80
// screen; a box is turned into a grid first and members join it afterwards, in column order. Tests
// that change descriptor settings by hand call grid_layout_columns before reading widths or maps,
// because those are derived values. Writing the scroll offset directly likewise calls for
// grid_build_maps before the maps are used. The option-menu tests reuse the same screen and follow
// an item list through building, stepping, marking for rebuild and freeing.
class GridTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    s_ = push_screen(0, 0, 24, 80);
  }
  // The kind bits are cleared before BF_GRID goes in, so no earlier kind remains mixed with it.
  // The descriptor has to exist before column() can add members.
  obj_box *grid(int top, int left, int bottom, int right) {
    obj_box *b = scr_box_new(s_, top, left, bottom, right, 7);
    b->bflags = (b->bflags & ~BF_KIND_BITS) | BF_GRID;
    EXPECT_EQ(grid_descriptor_create(b), 0);
    return b;
  }
  // Position -1 appends and positions count from 1. The place given to add_field does not last:
  // joining the grid moves the field's elements into the data area.
  fld_record *column(obj_box *b, int length, int position = -1) {
    fld_record *f = add_field(s_, 22, 0, length, "x", WT_TEXT);
    EXPECT_EQ(grid_add_member(b, f, position), 0);
    return f;
  }
  scr_record *s_ = nullptr;
};

// The frame takes two rows and two columns, so 10 by 30 leaves 8 by 28. The scroll increment is
// one less than the rows shown, 8 - 1 = 7.
TEST_F(GridTest, ABoxWithoutTheGridEditTakesItsSettingsFromItsSize) {
  obj_box *b = grid(2, 3, 11, 32);  // 10 rows by 30 columns, frame included
  grid_descriptor *g = grid_descriptor_get(b);
  EXPECT_EQ(g->onscreen_rows, 8);
  EXPECT_EQ(g->width, 28);
  EXPECT_EQ(g->max_occurrences, 999);
  EXPECT_EQ(g->scroll_increment, 7);
  EXPECT_EQ(g->current_row, 1);
}

// The maximum is stored high byte first: 0x03 and 0xE7 give 3 * 256 + 231 = 999. The title width
// follows the digits needed: 3 for 999, 1 for 5, and 5 for the unlimited value.
TEST_F(GridTest, TheGridEditGivesTheSettingsAndGoes) {
  obj_box *b = scr_box_new(s_, 1, 1, 10, 40, 7);
  b->bflags = (b->bflags & ~BF_KIND_BITS) | BF_GRID;
  struct Case {
    int most_hi, most_lo, want_most, want_title;
  } cases[] = {{0x7F, 0xFF, GRID_UNLIMITED, 5}, {0x03, 0xE7, 999, 3}, {0, 5, 5, 1}};
  for (const Case &c : cases) {
    // Only the bytes at index 3 and 4 change between cases, so the rows, width, titles and
    // striping expected below are the same each time.
    const uint8_t edit[19] = {4, 20, 1, static_cast<uint8_t>(c.most_hi), static_cast<uint8_t>(c.most_lo), 3, 1, 0, 0, 0,
                              0, 0, 0, 0, 1, 2, 0, 0, 1};
    ASSERT_EQ(ext_edit_set(&b->ext, 93, edit, sizeof edit), 0);
    ASSERT_EQ(grid_descriptor_create(b), 0);
    grid_descriptor *g = grid_descriptor_get(b);
    EXPECT_EQ(g->max_occurrences, c.want_most);
    EXPECT_EQ(g->title_width, c.want_title);
    EXPECT_EQ(g->onscreen_rows, 4);
    EXPECT_EQ(g->width, 20);
    EXPECT_EQ(g->column_titles, 2);
    EXPECT_EQ(g->stripe_current_row, 1);
    // Creating the descriptor consumes the edit, which is why each pass of the loop has to set it
    // again.
    EXPECT_EQ(ext_edit_data(&b->ext, 93, nullptr), nullptr);
  }
}

TEST_F(GridTest, AddingAtTheFrontOfAFullBlockKeepsEveryEntry) {
  obj_box *b = grid(1, 1, 10, 78);
  fld_record *m[GRID_BLOCK_STEP];
  for (fld_record *&f : m) f = column(b, 2);
  grid_descriptor *g = grid_descriptor_get(b);
  // The block must be exactly full here; otherwise the next insertion would not have to grow it,
  // and the move of the old entries into the larger block would go untested.
  ASSERT_EQ(g->capacity, g->member_count);
  fld_record *front = column(b, 3, 1);
  EXPECT_EQ(g->capacity, 2 * GRID_BLOCK_STEP);
  EXPECT_EQ(grid_member_at(b, 1), front);
  // The new member took position 1, so the old member i, counted from 0, now stands at position i
  // + 2.
  for (int i = 0; i < GRID_BLOCK_STEP; ++i) EXPECT_EQ(grid_member_at(b, i + 2), m[i]);
  EXPECT_EQ(grid_of_member(front), b);
  EXPECT_TRUE(front->tag_bits & 0x80);
  // Members stand on the first data row, in the first data column.
  EXPECT_EQ(front->elems[0].row, 2);
  EXPECT_EQ(front->elems[0].col, 2);
}

TEST_F(GridTest, RowTitlesAndHiddenMembersShapeTheColumns) {
  obj_box *b = grid(1, 1, 10, 60);
  fld_record *title = column(b, 4), *a = column(b, 5), *hidden = column(b, 6), *c = column(b, 7);
  hidden->tag_bits |= FLD_HIDDEN;
  grid_descriptor *g = grid_descriptor_get(b);
  // With this setting the first member supplies the row titles. It leaves the column count, gets
  // display index 0 and is protected from focus.
  g->row_titles = 2;
  grid_layout_columns(b);
  EXPECT_EQ(g->displayed_count, 3);
  EXPECT_EQ(grid_column_count(b), 2);
  EXPECT_EQ(grid_column_member(b, 1), a);
  EXPECT_EQ(grid_column_member(b, 2), c);
  EXPECT_EQ(grid_member_display_index(title), 0);
  EXPECT_EQ(grid_member_display_index(hidden), -1);
  // Hiding takes a member out of the display order only; its place in the member order remains 3.
  EXPECT_EQ(grid_member_index(hidden), 3);
  EXPECT_EQ(grid_member_focus_protected(title), 1);
  EXPECT_EQ(grid_member_focus_protected(a), 0);
  // Title cell, then a and c with their separators.
  EXPECT_EQ(g->frozen_width, 5);
  EXPECT_EQ(g->total_width, 5 + 6 + 8);
  // The map gives the displayed member for each cell, counting from 1 with the title included:
  // cells 0 to 4 are the title, 5 to 10 are a, and 11 to 18 are c. Cell 12 is therefore offset 1
  // within c.
  EXPECT_EQ(g->column_map[5], 2);
  EXPECT_EQ(g->column_map[11], 3);
  EXPECT_EQ(g->offset_map[12], 1);
  EXPECT_LT(grid_member_compare(&a->elems[0], &c->elems[0]), 0);
  EXPECT_GT(grid_member_compare(&c->elems[0], &a->elems[0]), 0);
}

// The two columns take 6 + 7 = 13 cells with their separators, all frozen although five columns
// were asked for. The box is 38 cells wide inside, so the scrolling part is 25 and there is
// nowhere to scroll.
TEST_F(GridTest, FrozenColumnsBeyondTheCountFreezeEverything) {
  obj_box *b = grid(1, 1, 10, 40);
  column(b, 5);
  column(b, 6);
  grid_descriptor *g = grid_descriptor_get(b);
  g->frozen_columns = 5;
  grid_layout_columns(b);
  EXPECT_EQ(g->frozen_width, g->total_width);
  EXPECT_EQ(g->scroll_width, g->width - g->total_width);
  EXPECT_EQ(g->max_hscroll, 0);
}

TEST_F(GridTest, ADetachedMemberWiderThanTheScreenBecomesShiftable) {
  obj_box *b = grid(1, 1, 10, 60);
  fld_record *f = column(b, 100 > 255 ? 255 : 100);
  // A null box detaches the member. Its 100 characters do not fit the 80 columns, so the field
  // shows 80 from column 0 and the shift edit keeps the full length.
  ASSERT_EQ(grid_add_member(nullptr, f, 0), 0);
  EXPECT_EQ(grid_of_member(f), nullptr);
  EXPECT_EQ(grid_member_count(b), 0);
  auto *shift = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  ASSERT_NE(shift, nullptr);
  EXPECT_EQ(shift->max_length, 100);
  EXPECT_EQ(f->length, 80);
  EXPECT_EQ(f->elems[0].col, 0);
}

TEST_F(GridTest, DeletedOccurrencesPullTheCurrentRowButNotBelowThePosition) {
  obj_box *b = grid(1, 1, 10, 40);
  fld_record *f = column(b, 5);
  ASSERT_NE(f->scroll, nullptr);
  grid_descriptor *g = grid_descriptor_get(b);
  struct Case {
    int current, position, delta, want;
  } cases[] = {{6, 5, -3, 5}, {9, 5, -3, 6}, {4, 5, -3, 4}, {5, 5, 2, 7}};
  for (const Case &c : cases) {
    g->current_row = c.current;
    // A row at or after the position moves by delta but stops at the position: 6 - 3 would be 3
    // and becomes 5, while 9 - 3 gives 6. Row 4 lies before position 5 and stays.
    grid_ring_follow_row(f->scroll, c.position, c.delta);
    EXPECT_EQ(g->current_row, c.want) << c.current << " " << c.delta;
  }
}

TEST_F(GridTest, RowAndColumnTitles) {
  obj_box *b = grid(1, 1, 10, 60);
  column(b, 1);
  for (int i = 0; i < 27; ++i) column(b, 2);
  grid_descriptor *g = grid_descriptor_get(b);
  g->row_titles = 1;
  g->max_occurrences = GRID_UNLIMITED;
  g->column_titles = 2;
  grid_layout_columns(b);
  char buf[64];
  // Unlimited grids have five-digit row titles. A longer number keeps its last digits and a
  // shorter one is padded on the left.
  EXPECT_EQ(grid_row_title_text(b, 123456, buf), 5);
  EXPECT_STREQ(buf, "23456");
  EXPECT_EQ(grid_row_title_text(b, 7, buf), 5);
  EXPECT_STREQ(buf, "    7");
  EXPECT_EQ(grid_row_title_text(b, -1, buf), -1);
  // Letters run A to Z and then AA, so column 28 is AB.
  EXPECT_EQ(grid_column_title_text(b, 28, buf), 2);
  EXPECT_STREQ(buf, "AB");
  EXPECT_EQ(grid_column_title_text(b, 1, buf), 1);
  EXPECT_STREQ(buf, "A");
  // One column wide: only the last letter.
  fld_record *narrow = grid_column_member(b, 28);
  ASSERT_NE(narrow, nullptr);
  // Adding a member that already belongs to the grid moves it. The one-wide first member becomes
  // column 28, and a two-wide one takes its place as column 1.
  ASSERT_EQ(grid_add_member(b, grid_member_at(b, 1), 28), 0);
  EXPECT_EQ(grid_column_title_text(b, 28, buf), 1);
  EXPECT_STREQ(buf, "B");
  // Title texts are centred or cut.
  g->column_titles = 3;
  fld_record *first = grid_column_member(b, 1);
  ASSERT_EQ(ext_edit_set_str(&first->ext, 92, "Long title"), 0);
  EXPECT_EQ(grid_column_title_text(b, 1, buf), 2);
  EXPECT_STREQ(buf, "Lo");
  fld_record *wide = column(b, 6);
  ASSERT_EQ(ext_edit_set_str(&wide->ext, 92, "abc"), 0);
  EXPECT_EQ(grid_column_title_text(b, grid_column_count(b), buf), 6);
  // Three spare cells around "abc" are split one left and two right; the odd one goes to the
  // right.
  EXPECT_STREQ(buf, " abc  ");
}

TEST_F(GridTest, ACellShowsItsMembersMaskedText) {
  obj_box *b = grid(1, 1, 10, 30);
  fld_record *f = column(b, 4);
  char mask[64];
  const int n = edit_mask_compile(mask, "\\9-\\9\\9");
  ASSERT_GT(n, 0);
  // The filter kind is held per element, so each one is switched to the edit mask while the other
  // bits of its flag byte are kept.
  for (int i = 0; i < f->n_elems; ++i)
    f->elems[i].eflags[0] = static_cast<uint8_t>((f->elems[i].eflags[0] & ~EF0_FILTER) | PV_EDIT_MASK);
  ASSERT_EQ(ext_edit_set(&f->ext, ED_EDITMASK, mask, n + 1), 0);
  std::memcpy(f->elems[0].text, "1-23", 4);
  edit_item_ref ref;
  edit_item_ref *r = grid_cell_value(&ref, b, 1, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(r->data, 4), "1-23") << "the display form, not the data form";
  edit_ref_free(r, 0);
  r = grid_cell_value(&ref, b, 0, 1);
  EXPECT_EQ(r, nullptr) << "no column titles";
}

TEST_F(GridTest, TheHorizontalThumbRunsFromOneToTheTrackEnd) {
  obj_box *b = grid(1, 1, 10, 12);  // data width 10
  for (int i = 0; i < 4; ++i) column(b, 8);
  grid_descriptor *g = grid_descriptor_get(b);
  int row = 0, first = 0, length = 0, thumb = 0;
  grid_hscroll_bar(b, &row, &first, &length, &thumb);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(row, b->bottom);
  EXPECT_EQ(thumb, 1);
  // The offset is written directly and hthumb is set to 0 with it, so the thumb reported next
  // reflects the new offset. Output pointers that are not wanted may be null.
  g->hscroll = g->max_hscroll;
  g->hthumb = 0;
  grid_hscroll_bar(b, nullptr, nullptr, nullptr, &thumb);
  // The track has 10 cells, numbered 0 to 9, with an arrow at each end, so the thumb's last place
  // is 8.
  EXPECT_EQ(thumb, 8);
}

TEST_F(GridTest, StepsAndSettlingScrollByWholeColumns) {
  obj_box *b = grid(1, 1, 10, 22);  // data width 20
  fld_record *m[4];
  for (fld_record *&f : m) f = column(b, 8);
  grid_descriptor *g = grid_descriptor_get(b);
  ASSERT_EQ(g->total_width, 36);
  grid_hscroll_step(b, 1);
  // Each column takes 8 cells and a separator, so one step lands on offset 9, where the second
  // column starts.
  EXPECT_EQ(g->hscroll, 9);
  EXPECT_LT(g->hthumb, 0);
  EXPECT_EQ(g->column_map[0], 2);  // the second column now leads
  grid_hscroll_step(b, 0);
  EXPECT_EQ(g->hscroll, 0);
  // The cursor in the last column brings it into view; its cell column
  // then lies inside the data area.
  grid_settle_hscroll(&m[3]->elems[0]);
  EXPECT_GT(g->hscroll, 0);
  const int at = grid_cell_column(&m[3]->elems[0], 0);
  EXPECT_GE(at - m[3]->elems[0].col, 0);
  // The cell is 8 wide, so its last character is 7 further on and must also fall inside the data
  // width.
  EXPECT_LT(at - m[3]->elems[0].col + 7, g->width);
}

TEST_F(GridTest, TheExtentAndTheFitAreInverse) {
  obj_box *b = grid(2, 3, 12, 33);
  grid_descriptor *g = grid_descriptor_get(b);
  for (int titles : {0, 1})
    for (int seps : {0, 1}) {
      g->column_titles = titles;
      g->row_separators = seps;
      int last_row = 0, last_col = 0, rows = 0, width = 0;
      grid_extent(b, &last_row, &last_col);
      // grid_fit_size works from the box's corners, so the computed extent is stored in the box
      // before asking for the size back.
      b->bottom = static_cast<uint8_t>(last_row);
      b->right = static_cast<uint8_t>(last_col);
      ASSERT_EQ(grid_fit_size(b, &rows, &width), 0);
      EXPECT_EQ(rows, g->onscreen_rows);
      EXPECT_EQ(width, g->width);
    }
}

// A member's indicator mark goes to the grid's row-number cell and right
// frame column, not to the column after each of its cells.
TEST_F(GridTest, AMembersIndicatorMarkTakesTheRowTitleAndFrame) {
  obj_box *b = grid(1, 1, 10, 60);
  fld_record *a = column(b, 5);
  column(b, 7);
  grid_descriptor *g = grid_descriptor_get(b);
  g->row_titles = 1;
  grid_layout_columns(b);
  grid_align_members(b);
  const fld_element &e = a->elems[0];
  // The cell after the member must not be the frame column; otherwise a mark put in the wrong
  // place would look like the right one.
  ASSERT_NE(e.col + a->length, b->right);
  // With all rows clean, the dirty range afterwards covers just what the mark touched.
  for (int r = 0; r < 24; ++r) disp_row_clean(r);
  a->state_flags = 0x2;
  fd_field_step(a, false);
  unsigned char *lo = disp_buffers()->dirty_lo, *hi = disp_buffers()->dirty_hi;
  EXPECT_EQ(lo[e.row], b->left + 1);
  EXPECT_EQ(hi[e.row], b->right);
  // Without row numbers only the frame cell, where the scroll bar stands.
  g->row_titles = 0;
  grid_layout_columns(b);
  for (int r = 0; r < 24; ++r) disp_row_clean(r);
  grid_mark_member(a);
  EXPECT_EQ(lo[e.row], b->right);
  EXPECT_EQ(hi[e.row], b->right);
}

TEST_F(GridTest, SettlingAWideCellKeepsTheCursorColumnInView) {
  obj_box *b = grid(2, 0, 5, 11);  // ten columns wide
  fld_record *a = column(b, 20);
  column(b, 4);
  grid_descriptor *g = grid_descriptor_get(b);
  // The columns take 21 + 5 = 26 cells in a width of 10. Offset 26 - 10 = 16 would cut into the
  // first column, so the limit is the start of the second, 21.
  ASSERT_EQ(g->max_hscroll, 21);
  g->hscroll = g->max_hscroll;  // the second column at the left edge
  grid_build_maps(g);
  a->cursor_offset = 15;
  grid_settle_hscroll(&a->elems[0]);
  // Back to the cell's start would leave offset 15 beyond the right edge.
  EXPECT_EQ(g->hscroll, 6);
  EXPECT_EQ(grid_cell_column(&a->elems[0], 15), a->elems[0].col + 9);
}

TEST_F(GridTest, TheCornerCellOfTitleTexts) {
  obj_box *b = grid(1, 1, 10, 40);
  fld_record *title = column(b, 6);
  column(b, 4);
  grid_descriptor *g = grid_descriptor_get(b);
  g->row_titles = 2;
  g->column_titles = 3;
  grid_layout_columns(b);
  ASSERT_EQ(ext_edit_set_str(&title->ext, 92, "Key"), 0);
  edit_item_ref ref;
  // Row 0, column 0: the corner, here the title member's own title.
  ASSERT_NE(grid_cell_value(&ref, b, 0, 0), nullptr);
  EXPECT_EQ(std::string(ref.data, ref.length), " Key  ");
  edit_ref_free(&ref, 0);
}

// Menus need only the screen the grid fixture pushes. The helper takes the rows of the drop-down
// and the number of items, whose texts are it1, it2 and so on.
class OptionMenuTest : public GridTest {
 protected:
  fld_record *menu(int rows, int items) { return add_option_menu(s_, rows, items); }
};

// KEY_SPGU goes forward through the list and KEY_SPGD back. With 5 rows a page is 4 items, so 3
// goes to 7. A page that would overrun stops at the end, 11 to 12, and only a key pressed on the
// end itself wraps.
TEST_F(OptionMenuTest, PagingStopsAtTheEndsAndWrapsFromThem) {
  fld_record *f = menu(5, 12);
  ASSERT_NE(menu_optmnu_build_items(f, 0), nullptr);
  struct Case {
    int key, from, want;
  } cases[] = {{KEY_SPGU, 3, 7}, {KEY_SPGU, 11, 12}, {KEY_SPGU, 12, 1}, {KEY_SPGD, 1, 12},
               {KEY_SPGD, 3, 1}, {KEY_UARR, 1, 12}, {KEY_DARR, 12, 1}, {KEY_DARR, 4, 5}};
  for (const Case &c : cases) {
    int item = c.from;
    EXPECT_EQ(menu_optmnu_step(c.key, &item), 1);
    EXPECT_EQ(item, c.want) << c.key << " from " << c.from;
  }
  // The chosen item's text is in the field.
  int item = 6;
  menu_optmnu_step(KEY_DARR, &item);
  EXPECT_EQ(std::string(f->elems[0].text, 3), "it7");
  EXPECT_EQ(menu_optmnu_item_index(&f->elems[0]), 7);
}

TEST_F(OptionMenuTest, AnEmptySourceGivesOneEmptyItem) {
  fld_record *f = menu(0, 0);
  menu_optmnu_items *l = menu_optmnu_build_items(f, 0);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->count, 1);
  EXPECT_STREQ(menu_optmnu_item(l, 1), "");
  // Bit 0x40 is set while the field has a list and cleared when the list is freed.
  EXPECT_TRUE(f->tag_bits & 0x40);
}

TEST_F(OptionMenuTest, DroppingMarksForRebuildingOrFrees) {
  fld_record *f = menu(0, 2);
  menu_optmnu_items *l = menu_optmnu_build_items(f, 0);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(menu_optmnu_build_items(f, 1), l);  // a built list is kept
  // A last argument of 0 leaves the list attached and marks it, so the next build rereads the
  // source and finds the third item; 1 frees it at once.
  menu_optmnu_drop_items(f, 0);
  EXPECT_EQ(menu_optmnu_list(f), l);
  EXPECT_EQ(l->rebuild, 1);
  ASSERT_EQ(ext_edit_set_keyed(&f->ext, 26, 3, "it3", 0), 0);
  EXPECT_EQ(menu_optmnu_build_items(f, 0)->count, 3);
  menu_optmnu_drop_items(f, 1);
  EXPECT_EQ(menu_optmnu_list(f), nullptr);
  EXPECT_FALSE(f->tag_bits & 0x40);
  // At screen start only lists read once from a source screen are built.
  EXPECT_EQ(menu_optmnu_build_items(f, 1), nullptr);
}

// A shifting widget shows less than it holds: its item is found over all
// it holds.
TEST_F(OptionMenuTest, ThePresentItemIsFoundOverTheDataLength) {
  fld_record *f = add_field(s_, 3, 3, 3, "", WT_OPTION);
  s_->cur_elem = &f->elems[0];
  const uint8_t src[2] = {OPTMNU_SRC_STORED, 0};
  ASSERT_EQ(ext_edit_set(&f->ext, 87, src, 2), 0);
  // The first item is exactly what three cells can show of the second. Comparing only the visible
  // part would find item 1 for "green".
  ASSERT_EQ(ext_edit_set_keyed(&f->ext, 26, 1, "gre", 0), 0);
  ASSERT_EQ(ext_edit_set_keyed(&f->ext, 26, 2, "green", 0), 0);
  ASSERT_EQ(edit_fld_fset(f, FD_SHLENG, 8), 0);
  ASSERT_NE(menu_optmnu_build_items(f, 0), nullptr);
  ASSERT_EQ(sm_putfield(f->elems[0].number, "green"), 0);
  EXPECT_EQ(menu_optmnu_item_index(&f->elems[0]), 2);
  ASSERT_EQ(sm_putfield(f->elems[0].number, "gre"), 0);
  EXPECT_EQ(menu_optmnu_item_index(&f->elems[0]), 1);
}

// A screen that goes frees its lists, even while a drop-down is opening
// (when dropping one is otherwise refused).
TEST_F(OptionMenuTest, AScreenThatGoesFreesItsLists) {
  fld_record *f = menu(0, 3);
  ASSERT_NE(menu_optmnu_build_items(f, 0), nullptr);
  menu_optmnu_popup_state()->opening = 1;
  // This call asks for freeing, yet the opening flag makes it do nothing. menu_optmnu_drop_all
  // does not heed the flag, so the list does not outlive its screen.
  menu_optmnu_drop_items(f, 1);
  EXPECT_NE(menu_optmnu_list(f), nullptr) << "kept while the drop-down opens";
  menu_optmnu_drop_all(s_);
  menu_optmnu_popup_state()->opening = 0;
  EXPECT_EQ(menu_optmnu_list(f), nullptr);
  EXPECT_FALSE(f->tag_bits & 0x40);
}

// The result tells the input loop what happened: 1 for a step taken, -2 for KEY_DELE, and 0 for a
// key the menu has no use for. No list is built beforehand here.
TEST_F(OptionMenuTest, KeysOfTheInputLoop) {
  fld_record *f = menu(0, 3);
  int key = KEY_UARR;
  EXPECT_EQ(menu_optmnu_key(&key), 1);  // no present item: item 1, up wraps to the last
  EXPECT_EQ(std::string(f->elems[0].text, 3), "it3");
  key = KEY_DELE;
  EXPECT_EQ(menu_optmnu_key(&key), -2);
  key = KEY_TAB;
  EXPECT_EQ(menu_optmnu_key(&key), 0);
}

}  // namespace


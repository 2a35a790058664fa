// Squeezing a screen to its contents.
#include <cstring>
#include <string>
#include <vector>

#include "display/grid_descriptor.h"
#include "executive/tests/exe_fixture.h"
#include "executive/screen_open.h"
#include "executive/window_shrink.h"
#include "executive/window_stack.h"
#include "screen/texts_boxes.h"

using namespace fwtest;

namespace {

class ShrinkTest : public ExecTest {};

// One layout and what must be left of it: rows is the screen's height afterwards, elems the array
// elements kept, end_row the row the bottom label and the button land on. The text in what is
// streamed into the checks so that a failure names its case.
struct Case {
  const char *what;
  int label_row;  // -1: nothing beside the array
  int rows, elems, end_row;
};

// The array covers rows 2 to 11 and only elements 1 to 3 hold values. With nothing beside it, rows
// 5 to 11 go: 14 - 7 = 7 rows, and "End" moves from row 13 to 6. A label on row 8 holds element 7
// and with it the empty elements 4 to 6, so only rows 9 to 11 go. A label on row 11 keeps all ten.
// Rows 1 and 12, blank from the start, stay in each case.
TEST_F(ShrinkTest, EmptyTrailingOccurrencesAndTheirRowsGo) {
  const Case cases[] = {
      {"array alone", -1, 7, 3, 6},
      {"label beside element 7", 8, 11, 7, 10},
      {"label beside the last element", 11, 14, 10, 13},
  };
  for (const Case &c : cases) {
    scr_record *s = new_screen(14, 40);
    scr_display_text_new(s, 0, 1, 5, 7, "Title");
    fld_record *f = add_field(s, 2, 2, 8, 10, "a");
    if (c.label_row >= 0) scr_display_text_new(s, c.label_row, 20, 4, 7, "Note");
    obj_display_text *end = scr_display_text_new(s, 13, 1, 3, 7, "End");
    // Copies just the two characters, without a terminator; the check after the shrink reads back
    // exactly two.
    for (int i = 0; i < 3; ++i) std::memcpy(f->elems[i].text, ("v" + std::to_string(i + 1)).c_str(), 2);
    fld_record *ok = add_field(s, 13, 30, 4, 1, "ok", WT_PUSH);
    std::memcpy(ok->elems[0].text, "OK", 2);  // a button shows its label
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0) << c.what;
    // The default button is remembered by element number, not by pointer, so dropping array
    // elements numbered before it would leave the value stale unless the shrink rewrites it.
    s->default_button_no = ok->elems[0].number;

    EXPECT_EQ(sm_shrink_to_fit(), 0) << c.what;
    EXPECT_EQ(s->rows, c.rows) << c.what;
    EXPECT_EQ(s->cols, 40) << c.what;
    EXPECT_EQ(f->n_elems, c.elems) << c.what;
    EXPECT_EQ(end->row, c.end_row) << c.what;
    // Stops here if too few elements are left, since the loop below indexes the first three.
    ASSERT_GE(f->n_elems, 3) << c.what;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(f->elems[i].row, 2 + i) << c.what;
      EXPECT_EQ(std::string(f->elems[i].text, 2), "v" + std::to_string(i + 1)) << c.what;
    }
    EXPECT_EQ(s->n_elems, static_cast<uint32_t>(c.elems + 1)) << c.what;
    // The button followed its new element number.
    EXPECT_EQ(s->default_button_no, ok->elems[0].number) << c.what;
    // With three array elements kept, the button goes from number 11 to number 4.
    EXPECT_EQ(ok->elems[0].number, c.elems + 1) << c.what;
    EXPECT_EQ(ok->elems[0].row, c.end_row) << c.what;
    sm_close_window();
  }
}

}  // namespace

namespace {

// A row of five three-character elements, two holding values, and two labels
// under the fourth element: it stays with the blank columns between the
// elements that stay, and only the columns of the fifth go.
TEST_F(ShrinkTest, ColumnsOfDroppedElementsGoAndBlanksBetweenKeptOnesStay) {
  scr_record *s = new_screen(5, 30);
  fld_record *f = add_field(s, 2, 2, 3, 5, "h");
  // The first test shows add_field placing elements down the rows; here they are laid out by hand
  // along row 2, at columns 2, 6, 10, 14 and 18.
  for (int i = 0; i < 5; ++i) {
    f->elems[i].row = 2;
    f->elems[i].col = static_cast<uint8_t>(2 + 4 * i);
  }
  std::memcpy(f->elems[0].text, "abc", 3);
  std::memcpy(f->elems[1].text, "def", 3);
  obj_display_text *left = scr_display_text_new(s, 4, 12, 2, 7, "ab");
  obj_display_text *right = scr_display_text_new(s, 4, 15, 2, 7, "cd");
  // A label in the last column measures the loss: the fifth element covers 18 to 20 and the blank
  // before it is 17, so four columns go and 29 becomes 25.
  obj_display_text *edge = scr_display_text_new(s, 0, 29, 1, 7, "X");
  ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);

  EXPECT_EQ(sm_shrink_to_fit(), 0);
  EXPECT_EQ(s->cols, 26);  // columns 17..20 went
  EXPECT_EQ(s->rows, 5);
  ASSERT_EQ(f->n_elems, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f->elems[i].col, 2 + 4 * i) << i;
  EXPECT_EQ(std::string(f->elems[1].text, 3), "def");
  EXPECT_EQ(left->col, 12);
  EXPECT_EQ(right->col, 15);
  EXPECT_EQ(edge->col, 25);
  sm_close_window();
}

TEST_F(ShrinkTest, AGridWithoutMembersGoesWithItsRows) {
  scr_record *s = new_screen(12, 30);
  scr_display_text_new(s, 0, 1, 5, 7, "Title");
  obj_box *grid = scr_box_new(s, 2, 1, 8, 20, 7);
  // The kind bits are cleared before the grid bit is set, so that no earlier box kind stays mixed
  // in with it.
  grid->bflags = (grid->bflags & ~BF_KIND_BITS) | BF_GRID;
  ASSERT_EQ(grid_descriptor_create(grid), 0);
  obj_box *frame = scr_box_new(s, 9, 1, 10, 20, 7);
  obj_display_text *end = scr_display_text_new(s, 11, 1, 3, 7, "End");
  ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);

  EXPECT_EQ(sm_shrink_to_fit(), 0);
  // The grid was the first box in the list, so the list must now start at the plain frame and end
  // there too.
  ASSERT_EQ(s->boxes, frame);
  EXPECT_EQ(frame->next, nullptr);
  EXPECT_EQ(s->rows, 5);  // rows 2..8 went
  EXPECT_EQ(frame->top, 2);
  EXPECT_EQ(frame->bottom, 3);
  EXPECT_EQ(end->row, 4);
  sm_close_window();
}

// One call of the driver hook. For a rescale, size holds the screen, its old rows and columns,
// then its new rows and columns; for other codes it stays zero and data serves only for comparing
// pointers.
struct Note {
  int code, arg;
  void *data;
  intptr_t size[5];
};
// Static, because the hook is a lambda without captures and can reach the list only through a
// function like this.
std::vector<Note> &notes() {
  static std::vector<Note> n;
  return n;
}

TEST_F(ShrinkTest, ADriverHearsOfWhatMovesAndOfTheNewSize) {
  scr_record *s = new_screen(14, 40);
  fld_record *f = add_field(s, 2, 2, 8, 10, "a");
  std::memcpy(f->elems[0].text, "v1", 2);
  obj_display_text *end = scr_display_text_new(s, 13, 1, 3, 7, "End");
  obj_box *frame = scr_box_new(s, 12, 20, 13, 30, 7);
  ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
  // Cleared after the push, so that what is checked below comes from the shrink alone.
  notes().clear();
  pi_notify_hook = [](int code, int arg, void *data) {
    Note n{code, arg, data, {}};
    // The five numbers are copied during the call, so the checks do not depend on data still being
    // valid afterwards.
    if (code == PI_N_SCREEN_RESCALE) std::memcpy(n.size, data, sizeof n.size);
    notes().push_back(n);
    return code == PI_N_SCREEN_RESCALE ? 9 : 0;
  };

  EXPECT_EQ(sm_shrink_to_fit(), 9);  // the driver's answer to the new size
  // Taken out before the first ASSERT that follows, which could leave the test early with the hook
  // still set.
  pi_notify_hook = nullptr;
  EXPECT_EQ(s->rows, 5);  // rows 3..11 went
  auto heard = [](int code, void *object) {
    for (const Note &n : notes())
      if (n.code == code && n.data == object) return true;
    return false;
  };
  EXPECT_TRUE(heard(PI_N_LABEL_MOVE, end));
  EXPECT_TRUE(heard(PI_N_BOX_MOVE, frame));
  EXPECT_FALSE(heard(PI_N_BOX_MOVE, f));  // its first element stays where it was
  EXPECT_TRUE(heard(PI_N_FIELD_REMOVED, f));  // its element count changed
  ASSERT_FALSE(notes().empty());
  const Note &last = notes().back();
  // The new size must be told last, after the moves. The size checks below mean something only for
  // this code.
  ASSERT_EQ(last.code, PI_N_SCREEN_RESCALE);
  EXPECT_EQ(last.size[0], reinterpret_cast<intptr_t>(s));
  EXPECT_EQ(last.size[1], 14);
  EXPECT_EQ(last.size[2], 40);
  EXPECT_EQ(last.size[3], 5);
  EXPECT_EQ(last.size[4], 40);
  EXPECT_EQ(s->layout_changed, 1);
  sm_close_window();
}

}  // namespace

namespace {

// A grid of two scrolling columns, five rows shown; `values` rows filled.
struct GridScreen {
  scr_record *s;
  obj_box *grid;
  fld_record *a, *b;
  obj_display_text *end;
};
// Builds and opens the screen: the frame covers rows 2 to 8, the members rows 3 to 7. Only column
// "a" gets values, from occurrence 1 on, so "b" is empty in each test. The checks are EXPECTs
// because an ASSERT cannot be used in a function that returns a value.
GridScreen grid_screen(int values) {
  GridScreen g{};
  g.s = new_screen(12, 30);
  scr_display_text_new(g.s, 0, 1, 5, 7, "Title");
  g.grid = scr_box_new(g.s, 2, 1, 8, 20, 7);
  g.grid->bflags = (g.grid->bflags & ~BF_KIND_BITS) | BF_GRID;
  g.a = add_field(g.s, 3, 2, 8, 5, "a", WT_TEXT);
  g.b = add_field(g.s, 3, 11, 8, 5, "b", WT_TEXT);
  for (fld_record *f : {g.a, g.b}) {
    fld_make_scrolling(f, 20, 0, 1);
    EXPECT_EQ(grid_add_member(g.grid, f, 0), 0);
  }
  scr_rebuild(g.s);
  g.end = scr_display_text_new(g.s, 11, 1, 3, 7, "End");
  EXPECT_EQ(exe_window_push(g.s, g.s, 0, 0, 1), 0);
  for (int i = 1; i <= values; ++i) EXPECT_EQ(sm_i_putfield("a", i, ("r" + std::to_string(i)).c_str()), 0);
  return g;
}

// Two of five rows are in use, so three go: the bottom edge moves from 8 to 5 and "End" from 11 to
// 8. Column "b" holds nothing but keeps two elements, as "a" does.
TEST_F(ShrinkTest, AGridIsFittedToItsRowsInUse) {
  GridScreen g = grid_screen(2);
  ASSERT_EQ(g.grid->bottom, 8);
  EXPECT_EQ(sm_shrink_to_fit(), 0);
  grid_descriptor *d = grid_descriptor_get(g.grid);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->onscreen_rows, 2);
  EXPECT_EQ(g.grid->top, 2);
  EXPECT_EQ(g.grid->bottom, 5);  // frame, two rows, frame
  EXPECT_EQ(g.a->n_elems, 2);
  EXPECT_EQ(g.b->n_elems, 2);
  EXPECT_EQ(g.end->row, 8);  // rows 6..8 went
  EXPECT_EQ(g.s->rows, 9);
  // The left edge is column 1, "a" covers 2 to 9, the separator is 10, "b" covers 11 to 18, and
  // the right edge follows at 19.
  EXPECT_EQ(g.grid->right, 19);  // two columns of 8 and the separator between
  EXPECT_STREQ(sm_i_fptr("a", 2), "r2");
  sm_close_window();
}

TEST_F(ShrinkTest, AGridWhoseFirstColumnHoldsNothingGoesWithItsColumns) {
  GridScreen g = grid_screen(0);
  EXPECT_EQ(sm_shrink_to_fit(), 0);
  EXPECT_EQ(g.s->boxes, nullptr);
  // Looking the names up must fail too: the members are gone from the screen, not just hidden.
  EXPECT_LE(sm_n_fldno("a"), 0);
  EXPECT_LE(sm_n_fldno("b"), 0);
  EXPECT_EQ(g.s->n_elems, 0u);
  EXPECT_EQ(g.end->row, 4);  // the grid's rows 2..8 went; 1, 9 and 10 were never looked at
  EXPECT_EQ(g.s->rows, 5);
  sm_close_window();
}

// A field with nothing in it whose rows hold nothing else goes, and is
// forgotten as the default button; one whose row and columns hold labels
// stays.
TEST_F(ShrinkTest, AnEmptyFieldOnRowsOfItsOwnGoes) {
  scr_record *s = new_screen(8, 30);
  scr_display_text_new(s, 0, 1, 5, 7, "Title");
  fld_record *gone = add_field(s, 3, 2, 6, 1, "gone");
  fld_record *stays = add_field(s, 5, 12, 6, 1, "stays");
  scr_display_text_new(s, 5, 1, 6, 7, "Label:");
  scr_display_text_new(s, 6, 12, 4, 7, "Note");
  obj_display_text *end = scr_display_text_new(s, 7, 1, 3, 7, "End");
  ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
  s->default_button_no = gone->elems[0].number;

  EXPECT_EQ(sm_shrink_to_fit(), 0);
  EXPECT_LE(sm_n_fldno("gone"), 0);
  // Zero means no default button; a number left over could come to point at another element.
  EXPECT_EQ(s->default_button_no, 0);
  ASSERT_EQ(s->n_elems, 1u);
  EXPECT_EQ(s->elem_table[0]->field, stays);
  EXPECT_EQ(stays->elems[0].row, 4);  // row 3 went
  // The dropped field covered columns 2 to 7. "Label:" still uses 1 to 6, so only 7 is freed; 8 to
  // 11 are blank as well but held nothing that was dropped, so they stay.
  EXPECT_EQ(stays->elems[0].col, 11);  // and column 7, blank between the labels and the field
  EXPECT_EQ(end->row, 6);
  EXPECT_EQ(s->rows, 7);
  sm_close_window();
}

}  // namespace

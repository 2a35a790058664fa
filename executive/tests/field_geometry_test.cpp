// Field geometry changes: the one worker behind the field API and the
// properties, and synchronised groups changing their row count.
#include "executive/tests/exe_fixture.h"
#include "screen/properties/props_field.h"
#include "screen/sync_tview.h"

using namespace fwtest;

namespace {

// The values here are at most four characters long, so 64 bytes are ample.
std::string text_of(int field, int occ) {
  char buf[64];
  sm_o_getfield(buf, field, occ);
  return buf;
}

// The screen is opened by the test and not in SetUp, because one test works on a small screen of
// its own.
class GeometryTest : public ExecTest {
 protected:
  // A screen of 12 rows with two arrays of 3 elements and 10 occurrences,
  // numbers 1-10 and 101-110, joined in one synchronised group.
  void open_arrays() {
    library()["arrays"] = []() {
      scr_record *s = new_screen(12, 40);
      fld_record *a = add_field(s, 1, 1, 4, 3, "a");
      fld_record *b = add_field(s, 1, 10, 4, 3, "b");
      fld_make_scrolling(a, 10, 0, 1);
      fld_make_scrolling(b, 10, 0, 1);
      return s;
    };
    ASSERT_EQ(sm_r_window("arrays", 0, 0), 0);
    s_ = exe_current_screen();
    a_ = s_->elem_table[0]->field;
    // Index 3 is element 4, the first of "b", since the three elements of "a" come before it. Once
    // the row count changes this no longer holds, so the tests use the kept pointers and ask
    // elems[0] for its number.
    b_ = s_->elem_table[3]->field;
    for (int i = 1; i <= 10; ++i) {
      ASSERT_EQ(sm_o_putfield(1, i, std::to_string(i).c_str()), 0);
      ASSERT_EQ(sm_o_putfield(4, i, std::to_string(100 + i).c_str()), 0);
    }
    g_ = grp_sync_new(s_, "rows");
    ASSERT_NE(g_, nullptr);
    ASSERT_EQ(grp_sync_attach(g_, a_), 0);
    ASSERT_EQ(grp_sync_attach(g_, b_), 0);
  }
  scr_record *s_ = nullptr;
  fld_record *a_ = nullptr, *b_ = nullptr;
  grp_sync *g_ = nullptr;
};

}  // namespace

// Setting the rows resizes every member: two arrays of 5 make 10 elements on the screen, and the
// last row is 1 + 4 = 5. Occurrences beyond the visible rows stay in the store, so occurrence 9
// still reads "109" when only 2 rows are left.
TEST_F(GeometryTest, SynchronisedGroupChangesItsRowCountKeepingTheOccurrences) {
  open_arrays();
  ASSERT_EQ(grp_sync_set(g_, SYNC_ROWS, 5), 0);
  EXPECT_EQ(a_->n_elems, 5);
  EXPECT_EQ(b_->n_elems, 5);
  EXPECT_EQ(grp_sync_members(g_, nullptr, 0), 2) << "no member lost";
  EXPECT_EQ(s_->n_elems, 10u);
  EXPECT_EQ(b_->elems[4].row, 5);
  // The new elements show the occurrences that follow, from the store.
  EXPECT_EQ(std::string(a_->elems[3].text, 4), "4   ");
  // The text is padded with blanks to the field's four columns.
  EXPECT_EQ(std::string(b_->elems[4].text, 4), "105 ");
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(text_of(a_->elems[0].number, i), std::to_string(i)) << i;
  ASSERT_EQ(grp_sync_set(g_, SYNC_ROWS, 2), 0);
  EXPECT_EQ(a_->n_elems, 2);
  EXPECT_EQ(text_of(b_->elems[0].number, 9), "109");
}

// The group changes as a whole or not at all. When one allocation fails, the call returns -1 and
// the row count, both memberships, the element counts and the stored occurrences must all be as
// before.
TEST_F(GeometryTest, AMemberThatCannotChangeLeavesTheGroupAsItWas) {
  open_arrays();
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(grp_sync_set(g_, SYNC_ROWS, 6), -1) << "a lost member is no success";
  fw::mem::fail_next_allocations(0);
  EXPECT_EQ(g_->rows, 3);
  EXPECT_EQ(grp_sync_members(g_, nullptr, 0), 2);
  EXPECT_EQ(a_->scroll->sync, g_);
  EXPECT_EQ(b_->scroll->sync, g_);
  EXPECT_EQ(a_->n_elems, 3);
  EXPECT_EQ(b_->n_elems, 3);
  EXPECT_EQ(text_of(a_->elems[0].number, 7), "7");
}

// The same change is made by two routes. The property call checks the result against the 5 by 20
// screen, the internal call does not: row 4 would put the second element on row 5, and column 18
// would take four columns up to 21. Zero elements and row 300 are refused by both.
TEST_F(GeometryTest, InternalCallsSkipTheScreenSizeCheckThatPropertiesMake) {
  library()["small"] = []() {
    scr_record *s = new_screen(5, 20);
    add_field(s, 1, 1, 4, 2, "x");
    return s;
  };
  ASSERT_EQ(sm_r_window("small", 0, 0), 0);
  fld_record *x = exe_current_screen()->elem_table[0]->field;
  // checked is the result expected from the property call, internal the one from edit_fld_fset.
  struct Case {
    int code, value, checked, internal;
  } cases[] = {
      {FD_LINE, 4, -1, 0},   // the second element would leave the screen
      {FD_COLM, 18, -1, 0},
      {FD_ASIZE, 6, -1, 0},
      {FD_ASIZE, 0, -1, -1},
      {FD_LINE, 300, -1, -1},  // beyond any display
  };
  for (const Case &c : cases) {
    // These values show that the property call changed nothing, and are also used to undo the
    // internal change.
    const int row = x->elems[0].row, col = x->elems[0].col, n = x->n_elems;
    EXPECT_EQ(fw::props::field_fset(x, c.code, c.value), c.checked) << c.code << " " << c.value;
    EXPECT_EQ(x->elems[0].row, row);
    EXPECT_EQ(x->elems[0].col, col);
    EXPECT_EQ(x->n_elems, n);
    EXPECT_EQ(edit_fld_fset(x, c.code, c.value), c.internal) << c.code << " " << c.value;
    if (c.internal == 0) {
      // Undone through the internal call, so each case starts from row 1, column 1 and 2 elements.
      ASSERT_EQ(edit_fld_fset(x, c.code, c.code == FD_ASIZE ? n : (c.code == FD_LINE ? row : col)), 0);
    }
  }
}

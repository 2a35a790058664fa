// Moving between fields: the candidate test, the tab-order search with its
// edits and groups, the go-to family and the arrow keys.
#include <gtest/gtest.h>

#include <cstring>

#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "executive/entry_exit.h"
#include "executive/executive_state.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/screen_upkeep.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/hooks/events.h"
#include "foundation/memory.h"
#include "foundation/runtime_options.h"
#include "screen/texts_boxes.h"

using namespace fwtest;

namespace {

// Tests open a screen with open(), move the cursor, then read the outcome back through current()
// or the element behind screen()->cur_elem. Field numbers count from 1, while nav_can_enter takes
// an index counting from 0, so index 1 in a call means field 2.
class NavigationTest : public ExecTest {
 protected:
  // The builder is stored under the one name "nav", so a test that opens several screens in a loop
  // replaces the previous builder each time. The ASSERT here returns from this helper only, so the
  // calling test goes on even when the window fails to open.
  void open(std::function<scr_record *()> build) {
    library()["nav"] = std::move(build);
    ASSERT_EQ(sm_r_window("nav", 0, 0), 0);
  }
  scr_record *screen() { return exe_current_screen(); }
  // Gives 0 when no element is current. Real field numbers start at 1, so a test can expect 0 to
  // say that the cursor stands outside all fields.
  int current() { return screen()->cur_elem ? screen()->cur_elem->number : 0; }
  void protect(int field, int bit) { ASSERT_GE(sm_o_bitop(field, 0, BIT_SET, bit), 0); }
  // The options outlive a single screen, so the ones these tests depend on go back to their start
  // values before the base class tears down. The casts give the braced list a single element type,
  // int, which the loop needs.
  void TearDown() override {
    for (int o : {int(OPT_AUTO_TOGGLE), int(OPT_IN_VARROW), int(OPT_IN_HARROW), 4})
      sm_option(o, fw::options::start_values()[o]);
    ExecTest::TearDown();
  }
};

// Takes the screen only to keep the calls uniform; the attachment needs just the group and the
// field. Where groups are joined, the builders call edit_groups_rebuild after the last join.
void join(scr_record *s, grp_record *g, fld_record *f) {
  ASSERT_EQ(fld_group_attach(f, g), 0);
  (void)s;
}

// Three answers are told apart: 1 for a field that may be entered, 0 for one refused by the full
// test, and -1 for one that the search mode or the toggle option rules out. Field 1 is a data
// field and field 2 a menu field.
TEST_F(NavigationTest, MenuFieldTableAgainstTheSearchMode) {
  open([] {
    scr_record *s = new_screen(10, 40);
    add_field(s, 1, 1, 5, 1, "d");
    fld_record *m = add_field(s, 2, 1, 5, 1, "m");
    m->elems[0].eflags[1] |= EF1_MENU_ITEM;
    return s;
  });
  protect(2, N_TPROTECT);  // tells the full test (0) from the simple test (1)
  // index counts from 0, so 1 is the protected menu field. toggle is the value given to
  // OPT_AUTO_TOGGLE before the call.
  struct Case {
    int index, flags, toggle, want;
  } cases[] = {
      {1, NAV_MENU | VF_GROUP | VF_CHANGE, 1, -1},  // menu field, menu search, both group bits
      {1, NAV_MENU, 1, 1},                          // the simple test ignores protection
      {1, NAV_MENU | VF_GROUP | VF_CHANGE, 2, 1},   // AUTO_TOGGLE: the simple test
      {1, VF_GROUP, 1, 0},                          // data search in a group scope: the full test
      {1, 0, 1, 1},                                 // data search: the simple test
      {1, 0, 2, -1},                                // data search, AUTO_TOGGLE: never
      {0, NAV_MENU | VF_GROUP, 1, -1},              // data field, menu search within a scope
      {0, NAV_MENU, 1, 1},                          // otherwise the full test
      {0, NAV_MENU, 2, -1},                         // AUTO_TOGGLE: never
      {0, 0, 2, 1},                                 // data field, data search
  };
  // The option is set again for every row, since rows with toggle 1 follow rows with toggle 2 and
  // would otherwise inherit the wrong value.
  for (const Case &c : cases) {
    sm_option(OPT_AUTO_TOGGLE, c.toggle);
    EXPECT_EQ(nav_can_enter(c.index, 0, c.flags), c.want) << c.index << " " << c.flags << " " << c.toggle;
  }
  // The screen has two fields, so the valid indexes are 0 and 1, and 2 is the first one past the
  // end. The answer is 0, not the -1 of a search mode mismatch.
  EXPECT_EQ(nav_can_enter(2, 0, 0), 0) << "outside the screen";
  EXPECT_EQ(nav_can_enter(0, -1, 0), 0) << "negative occurrence";
}

// VF_NOPROT lifts tab protection alone. Once entry protection is added to the same field, the flag
// no longer helps and the field is refused.
TEST_F(NavigationTest, TabProtectionAndNoprot) {
  open([] {
    scr_record *s = new_screen(10, 40);
    add_field(s, 1, 1, 5, 1, "a");
    add_field(s, 2, 1, 5, 1, "b");
    return s;
  });
  protect(1, N_TPROTECT);
  EXPECT_EQ(nav_can_enter(0, 0, 0), 0);
  EXPECT_EQ(nav_can_enter(0, 0, VF_NOPROT), 1);
  protect(1, N_EPROTECT);
  EXPECT_EQ(nav_can_enter(0, 0, VF_NOPROT), 0) << "entry and tab protection together";
  // Field 1 now carries both protections, so a tab from field 2 wraps, finds nothing to enter and
  // reaches its starting point. It reports -1 and leaves the cursor where it was.
  ASSERT_EQ(sm_gofield(2), 0);
  EXPECT_EQ(sm_tab(), -1) << "the walk came back to its start";
  EXPECT_EQ(current(), 2);
}

// With both group bits set, a group counts as one stop in the tab order. The layout places two
// groups next to each other between plain fields, so leaving one group and entering the next
// happen in a single tab.
TEST_F(NavigationTest, TabInGroupAsOneStopMode) {
  open([] {
    scr_record *s = new_screen(12, 40);
    add_field(s, 1, 1, 5, 1, "a");                       // 1
    grp_record *g = add_group(s, "g");
    for (int r = 2; r <= 4; ++r) join(s, g, add_field(s, r, 1, 1, 1, nullptr, WT_CHECK));  // 2-4
    grp_record *h = add_group(s, "h");
    for (int r = 5; r <= 6; ++r) join(s, h, add_field(s, r, 1, 1, 1, nullptr, WT_CHECK));  // 5-6
    add_field(s, 8, 1, 5, 1, "z");                       // 7
    edit_groups_rebuild(s);
    return s;
  });
  // Field 5 is the first member of h. Protecting it makes the first enterable member, 6, differ
  // from the first member.
  protect(5, N_TPROTECT);
  const int one_stop = VF_GROUP | VF_CHANGE;
  ASSERT_EQ(sm_gofield(1), 0);
  EXPECT_EQ(nav_tab_by_flags(one_stop), 0);
  EXPECT_EQ(current(), 2) << "a group is entered at its first member";
  // Starting in the middle of g, the search must pass over member 4 because it belongs to the
  // group being left, and then 5 because it is protected, which gives 6.
  ASSERT_EQ(sm_gofield(3), 0);
  EXPECT_EQ(nav_tab_by_flags(one_stop), 0);
  EXPECT_EQ(current(), 6) << "the rest of g is passed over; h is entered at its first enterable item";
  EXPECT_EQ(nav_tab_by_flags(one_stop), 0);
  EXPECT_EQ(current(), 7);
  // Moving back from 7 meets h from its far end. Both 6 as the last member and 6 as the first
  // enterable one fit here, as 5 is protected.
  EXPECT_EQ(nav_backtab_by_flags(one_stop), 0);
  EXPECT_EQ(current(), 6) << "BACK enters h again at its first enterable item";
  // Without the group bits every member is a stop of its own.
  ASSERT_EQ(sm_gofield(2), 0);
  EXPECT_EQ(nav_tab_by_flags(0), 0);
  EXPECT_EQ(current(), 3);
}

// Fields are numbered a=1, x=2, b=3, y=4, c=5. With "b|c" and both names protected, the search
// resumes after b rather than after a, so it stops at 4; resuming after a would have stopped at 2.
TEST_F(NavigationTest, NextFieldEdits) {
  struct Case {
    const char *edit;
    int protect_b, protect_c, want;
  } cases[] = {
      {"+2", 0, 0, 3},     // relative: two fields on
      {"b|c", 1, 0, 5},    // the first protected: the alternative
      {"b|c", 1, 1, 4},    // both refused: the search goes on after the primary
      {"b", 0, 0, 3},
  };
  for (const Case &c : cases) {
    // The stored builder refers to a case in this test's local array, so it must not run after the
    // test has returned.
    open([&c] {
      scr_record *s = new_screen(10, 40);
      fld_record *a = add_field(s, 1, 1, 5, 1, "a");
      ext_edit_set_str(&a->ext, ED_NEXTFLD, c.edit);
      add_field(s, 2, 1, 5, 1, "x");
      add_field(s, 3, 1, 5, 1, "b");
      add_field(s, 4, 1, 5, 1, "y");
      add_field(s, 5, 1, 5, 1, "c");
      return s;
    });
    if (c.protect_b) protect(3, N_TPROTECT);
    if (c.protect_c) protect(5, N_TPROTECT);
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(sm_tab(), 0);
    EXPECT_EQ(current(), c.want) << c.edit << " " << c.protect_b << c.protect_c;
    // Closing the window before the next case keeps the screens from piling up, so each case
    // starts on its own freshly built one.
    sm_close_window();
  }
}

TEST_F(NavigationTest, GoToFieldOffsetsAndAScreenWithoutFields) {
  open([] {
    scr_record *s = new_screen(10, 40);
    add_field(s, 1, 1, 1, 1, "box", WT_CHECK);
    add_field(s, 2, 3, 5, 1, "t");
    return s;
  });
  // The check box is one character long, yet both the requested offset 7 and its length are set
  // aside: the cursor goes to offset 1.
  EXPECT_EQ(sm_off_gofield(1, 7), 0);
  EXPECT_EQ(screen()->cur_elem->field->cursor_offset, 1) << "a check box's cursor is at offset 1";
  // Field "t" is 5 long with offsets 0 to 4, so 9 is cut to 4. The field starts at column 3, hence
  // the screen column 3 + 4 = 7.
  EXPECT_EQ(sm_off_gofield(2, 9), 0);
  EXPECT_EQ(screen()->cur_elem->field->cursor_offset, 4) << "past the end: the last input position";
  EXPECT_EQ(screen()->cursor_col, 7);
  EXPECT_EQ(sm_off_gofield(3, 0), -1);
  EXPECT_EQ(sm_gofield(0), -1);
  EXPECT_EQ(sm_o_gofield(2, 2), -1) << "no second occurrence";
  EXPECT_EQ(sm_n_gofield("t"), 0);
  EXPECT_EQ(current(), 2);
  EXPECT_EQ(screen()->cur_elem->field->cursor_offset, 0);
  EXPECT_EQ(nav_goto_position(1, 1), 0);
  EXPECT_EQ(current(), 1);
  // An empty position inside the screen is still a successful move; only the current element is
  // lost. Row 10 fails, since a screen of ten rows has rows 0 to 9.
  EXPECT_EQ(nav_goto_position(5, 5), 0);
  EXPECT_EQ(current(), 0) << "no element there";
  EXPECT_EQ(nav_goto_position(10, 0), -1);

  library()["empty"] = [] { return new_screen(10, 40); };
  ASSERT_EQ(sm_r_window("empty", 0, 0), 0);
  // The cursor is moved off the origin first, so that finding it at 0, 0 afterwards proves that
  // sm_home moved it.
  screen()->cursor_row = 3;
  screen()->cursor_col = 3;
  EXPECT_EQ(sm_home(), 0);
  EXPECT_EQ(screen()->cur_elem, nullptr);
  EXPECT_EQ(screen()->cursor_row, 0);
  EXPECT_EQ(screen()->cursor_col, 0);
  // Without fields, a tab has nowhere to go and reports -1, while the go-to calls sm_home and
  // sm_last still return 0.
  EXPECT_EQ(sm_tab(), -1);
  EXPECT_EQ(sm_last(), 0);
}

// Elements: the current one at row 1, column 10; A one row down and eight
// columns across; B two rows down in the same column.
scr_record *weighted_screen() {
  scr_record *s = new_screen(10, 40);
  add_field(s, 1, 10, 1, 1, "cur");
  add_field(s, 2, 18, 1, 1, "A");
  add_field(s, 3, 10, 1, 1, "B");
  return s;
}

// The same key press from the same field gives different targets: A is nearer by rows, B by
// columns. The style decides which of the two distances counts, so a mix-up of styles shows in the
// field number.
TEST_F(NavigationTest, VerticalArrowStyles) {
  struct Case {
    int style, want;
  } cases[] = {
      {5, 3},  // 25*1 + 4*64 = 281 against 25*4 = 100: B
      {4, 2},  // nearest row first: A
      {3, 3},  // the field's own columns: B
      {6, 2},  // tab order
  };
  for (const Case &c : cases) {
    open(weighted_screen);
    sm_option(OPT_IN_VARROW, c.style);
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(nav_vert_arrow(KEY_DARR, 0), 0) << c.style;
    EXPECT_EQ(current(), c.want) << c.style;
    sm_close_window();
  }
  // Style 2: nothing below in the cursor's column.
  open([] {
    // The only field below starts at column 20 while the cursor is at column 10. Style 2 looks in
    // the cursor's column alone, so the arrow fails and the current field stays.
    scr_record *s = new_screen(10, 40);
    add_field(s, 1, 10, 1, 1, "cur");
    add_field(s, 2, 20, 1, 1, "far");
    return s;
  });
  sm_option(OPT_IN_VARROW, 2);
  ASSERT_EQ(sm_gofield(1), 0);
  EXPECT_EQ(nav_vert_arrow(KEY_DARR, 0), -1);
  EXPECT_EQ(current(), 1);
}

// Six occurrences are shown through three rows. Filling all six makes occurrence 6 the last one,
// so a step up from 1 must land there and a step down must return to 1.
TEST_F(NavigationTest, CircularArrayWrapsOnceAround) {
  open([] {
    scr_record *s = new_screen(10, 40);
    fld_record *f = add_field(s, 1, 1, 5, 3, "list");
    fld_make_scrolling(f, 6, 0, 1);
    f->scroll->scflags |= SC_CIRCULAR;
    return s;
  });
  for (int o = 1; o <= 6; ++o) ASSERT_EQ(sm_o_putfield(1, o, "x"), 0);
  fld_record *f = screen()->elem_table[0]->field;
  ASSERT_EQ(sm_gofield(1), 0);
  EXPECT_EQ(nav_vert_arrow(KEY_UARR, 0), 0);
  // The occurrence is the top shown one plus the current element's row index, which counts from 0.
  // For example, a top of 4 with the cursor on the third row gives 4 + 2 = 6.
  EXPECT_EQ(f->scroll->top_occ + (screen()->cur_elem - f->elems), 6) << "UARR on occurrence 1: the last";
  EXPECT_EQ(nav_vert_arrow(KEY_DARR, 0), 0);
  EXPECT_EQ(f->scroll->top_occ + (screen()->cur_elem - f->elems), 1) << "DARR on the last: occurrence 1";
}

// The list may hold 20 occurrences but only six are filled. Paging down from 3 therefore stops at
// 6, the last one with data, and a second page down has no further place to go and returns -1.
TEST_F(NavigationTest, ExtendPageOnAScrollingList) {
  open([] {
    scr_record *s = new_screen(10, 40);
    fld_record *f = add_field(s, 1, 1, 5, 3, "list", WT_LIST);
    fld_make_scrolling(f, 20, 0, 5);
    return s;
  });
  for (int o = 1; o <= 6; ++o) ASSERT_EQ(sm_o_putfield(1, o, "x"), 0);
  fld_record *f = screen()->elem_table[0]->field;
  ASSERT_EQ(sm_o_gofield(1, 3), 0);
  EXPECT_EQ(nav_extend_page(KEY_EXTPD), 0);
  EXPECT_EQ(f->scroll->top_occ + (screen()->cur_elem - f->elems), 6);
  EXPECT_EQ(nav_extend_page(KEY_EXTPD), -1);
  EXPECT_EQ(nav_extend_page(KEY_EXTFB), 0);
  EXPECT_EQ(f->scroll->top_occ + (screen()->cur_elem - f->elems), 1);
}

// Field "a" has offsets 0 to 2. From offset 1 the first press reaches 2, still inside, and only
// the second press leaves for the next field.
TEST_F(NavigationTest, RightArrowLeavesTheFieldAtItsEnd) {
  open([] {
    scr_record *s = new_screen(10, 40);
    add_field(s, 1, 1, 3, 1, "a");
    add_field(s, 1, 10, 3, 1, "b");
    return s;
  });
  ASSERT_EQ(sm_off_gofield(1, 1), 0);
  EXPECT_EQ(nav_horiz_arrow(KEY_RARR, 0), 0);
  EXPECT_EQ(current(), 1);
  EXPECT_EQ(screen()->cur_elem->field->cursor_offset, 2);
  EXPECT_EQ(nav_horiz_arrow(KEY_RARR, 0), 0);
  EXPECT_EQ(current(), 2) << "style 6: the next field in tab order";
  // Style 8: from a blank followed only by blanks.
  sm_option(OPT_IN_HARROW, 8);
  // Storing "a" leaves blanks at offsets 1 and 2. With style 8 a single press from offset 1 leaves
  // the field, though offset 2 is still to the right.
  ASSERT_EQ(sm_putfield(1, "a"), 0);
  ASSERT_EQ(sm_off_gofield(1, 1), 0);
  EXPECT_EQ(nav_horiz_arrow(KEY_RARR, 0), 0);
  EXPECT_EQ(current(), 2);
}

// Field "a" at row 1, five columns shown over ten characters.
fld_record *shifting_field(scr_record *s) {
  // The shift information is an extension block headed by its node, which is why ext_new's result
  // can be cast to the full structure and the node alone is handed to fld_ext_add.
  fld_record *f = add_field(s, 1, 1, 5, 1, "a");
  auto *sh = reinterpret_cast<fld_shift_info *>(ext_new(EXT_SHIFT, sizeof(fld_shift_info)));
  sh->max_length = 10;
  sh->incr = 1;
  fld_ext_add(f, &sh->node);
  return f;
}

TEST_F(NavigationTest, BlankRunInAShiftedFieldLooksAtTheDataPositions) {
  open([] {
    scr_record *s = new_screen(10, 40);
    fld_record *f = shifting_field(s);
    // The element owns its text, so the old buffer is freed before a longer one replaces it. Ten
    // characters are copied into eleven zeroed bytes, which leaves the last byte as the
    // terminator.
    mem_free(f->elems[0].text);
    f->elems[0].text = static_cast<char *>(mem_zalloc(11));
    std::memcpy(f->elems[0].text, "abcdefg   ", 10);
    add_field(s, 1, 10, 3, 1, "b");
    return s;
  });
  sm_option(OPT_IN_HARROW, 8);
  // Data position 7 is a blank followed only by blanks; the window is
  // shifted, so the shown offset differs from the data position.
  ASSERT_EQ(sm_off_gofield(1, 7), 0);
  fld_record *f = screen()->cur_elem->field;
  // Without a shift, shown offset and data position would be equal and the test would prove
  // nothing. The window shows offsets 0 to 4, and characters 0 to 4 of the data are letters;
  // taking the shown offset as a data position would find no blank and keep the cursor in field 1.
  ASSERT_NE(reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT))->offset, 0);
  EXPECT_EQ(nav_horiz_arrow(KEY_RARR, 0), 0);
  EXPECT_EQ(current(), 2);
  // From data position 3 ("d") the move stays inside the field.
  ASSERT_EQ(sm_off_gofield(1, 3), 0);
  EXPECT_EQ(nav_horiz_arrow(KEY_RARR, 0), 0);
  EXPECT_EQ(current(), 1);
}

TEST_F(NavigationTest, BackwardInTabOrderLandsAtTheEndOfTheShownWindow) {
  open([] {
    scr_record *s = new_screen(10, 40);
    shifting_field(s);
    add_field(s, 1, 10, 3, 1, "b");
    return s;
  });
  // sm_gofield leaves the cursor at the start of "b", so one left arrow is enough to leave it
  // backwards. It lands at offset 4, the last shown column, and not at position 9, the end of the
  // data.
  ASSERT_EQ(sm_gofield(2), 0);
  EXPECT_EQ(nav_horiz_arrow(KEY_LARR, 0), 0);
  ASSERT_EQ(current(), 1);
  fld_record *f = screen()->cur_elem->field;
  EXPECT_EQ(reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT))->offset, 0) << "not shifted";
  EXPECT_EQ(f->cursor_offset, 4);
}

TEST_F(NavigationTest, AMemberOfAHiddenGridNeverTakesTheCursor) {
  open([] {
    scr_record *s = new_screen(14, 40);
    obj_box *grid = scr_box_new(s, 1, 1, 6, 30, 0);
    grid->bflags = (grid->bflags & ~BF_KIND_BITS) | BF_GRID;
    // EXPECT is used inside the builders because an ASSERT returns without a value, which does not
    // compile in a lambda that returns a screen.
    EXPECT_EQ(grid_add_member(grid, add_field(s, 2, 2, 5, 1, "col", WT_TEXT), 0), 0);
    add_field(s, 12, 1, 3, 1, "after");
    return s;
  });
  // The member is found by its widget type, so the test does not depend on the number it holds
  // after joining the grid.
  fld_element *col = nullptr;
  for (uint32_t i = 0; i < screen()->n_elems; ++i)
    if (screen()->elem_table[i]->field->widget_type == WT_TEXT) col = screen()->elem_table[i];
  ASSERT_NE(col, nullptr);
  obj_box *grid = grid_of_member(col->field);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(nav_can_enter(col->number - 1, 0, 0), 1);
  // Only the grid's own flag changes; the field keeps its flags. The answer turning from 1 to -1
  // thus shows that the candidate test looks at the grid around a field.
  grid->bflags |= FLD_HIDDEN;
  EXPECT_EQ(nav_can_enter(col->number - 1, 0, 0), -1);
}

// The recorders are plain functions without captures, so they share this list with the tests. It
// keeps its content between tests, and each test clears it before the part it checks.
std::vector<std::string> &trail() {
  static std::vector<std::string> t;
  return t;
}
// Always answers 0 and only notes what happened. For groups, any sub code other than 0 and 1 is
// noted as validation; for grids, a code outside 0 to 5 becomes "grid ?" so that it fails a
// comparison instead of reading past the names.
int record_event(int cls, int sub, void *, int) {
  if (cls == EXE_EV_GROUP) trail().push_back(sub == 0 ? "group enter" : sub == 1 ? "group exit" : "group valid");
  if (cls == EXE_EV_GRID) {
    static const char *names[] = {"grid enter", "grid exit", "row enter", "row exit", "grid valid", "grid calc"};
    trail().push_back(sub >= 0 && sub <= 5 ? names[sub] : "grid ?");
  }
  return 0;
}
// One call may carry both flags, in which case the exit is noted first. Calls with neither flag,
// such as a validation, leave no trace.
int record_field(int field, char *, int, int flags) {
  if (flags & K_EXIT) trail().push_back("field exit " + std::to_string(field));
  if (flags & K_ENTRY) trail().push_back("field enter " + std::to_string(field));
  return 0;
}

TEST_F(NavigationTest, ArrowsInTheInputLoop) {
  open([] {
    scr_record *s = new_screen(10, 40);
    add_field(s, 2, 5, 10, 1, "city");
    add_field(s, 4, 5, 10, 1, "balance");
    return s;
  });
  ASSERT_EQ(sm_putfield(1, "London"), 0);
  ASSERT_EQ(sm_putfield(2, "2026.75"), 0);
  // In "London", N and o fill offsets 0 and 1, RARR skips 2, and Z replaces the d at 3. DARR
  // arrives at offset 4 of "2026.75", where Y replaces the point; UARR returns at offset 5, where
  // W replaces the last n.
  play({'N', 'o', KEY_RARR, 'Z', KEY_DARR, 'Y', KEY_UARR, 'W', KEY_EXIT});
  EXPECT_EQ(sm_input(IN_DATA), KEY_EXIT);
  // Typing overwrites: RARR passes over "n", DARR keeps the column, UARR too.
  EXPECT_STREQ(screen()->elem_table[0]->text, "NonZoW    ");
  EXPECT_STREQ(screen()->elem_table[1]->text, "2026Y75   ");
}

std::vector<std::pair<int, int>> &io_calls() {
  static std::vector<std::pair<int, int>> v;
  return v;
}
// Only start, end and control calls are kept, so other output sent to the terminal does not
// disturb the comparisons. All codes are answered with 0.
int record_io(int code, int arg, void *) {
  if (code == PI_IO_START || code == PI_IO_END || code == PI_IO_CONTROL) io_calls().push_back({code, arg});
  return 0;
}

TEST_F(NavigationTest, LeaveAndReturnHandTheTerminalOver) {
  open(weighted_screen);
  ASSERT_EQ(sm_gofield(2), 0);
  // The hook is global, so the previous one is kept and put back at the end of the test.
  term_driver_fn saved = term_driver_hook;
  term_driver_hook = &record_io;
  io_calls().clear();
  screen()->sflags |= 0x400u;  // a window clear deferred before the hand-over
  EXPECT_EQ(sm_leave(), 0);
  EXPECT_EQ(screen()->sflags & 0x400u, 0u) << "the deferred clear is dropped";
  const std::vector<std::pair<int, int>> tail = {{PI_IO_CONTROL, TC_CURSOR_ON}, {PI_IO_CONTROL, TC_END}, {PI_IO_END, 0}};
  // This must stop the test when fewer than three calls came in, because the next statement steps
  // back three places from the end of the list. Earlier calls are allowed; only the closing three
  // are fixed.
  ASSERT_GE(io_calls().size(), tail.size());
  const std::vector<std::pair<int, int>> last3(io_calls().end() - 3, io_calls().end());
  EXPECT_EQ(last3, tail);
  EXPECT_EQ(screen()->cursor_row, 2) << "the screen keeps its cursor";
  EXPECT_EQ(screen()->cursor_col, 18);
  io_calls().clear();
  EXPECT_EQ(sm_return(), -1) << "no mouse driver";
  // Coming back mirrors the leaving order: the terminal is started first and then receives
  // TC_START, where leaving sent TC_END before the end call. Both calls are made even though the
  // result is -1.
  EXPECT_EQ(io_calls(), (std::vector<std::pair<int, int>>{{PI_IO_START, 0}, {PI_IO_CONTROL, TC_START}}));
  // While a local data block is loaded invisibly the terminal stays as it is.
  io_calls().clear();
  // The loading count is raised and lowered in balance. While it is above zero, leave and return
  // both succeed without a single recorded call.
  ++fw::exe::state().ldb.loading;
  EXPECT_EQ(sm_leave(), 0);
  EXPECT_EQ(sm_return(), 0);
  --fw::exe::state().ldb.loading;
  EXPECT_TRUE(io_calls().empty());
  term_driver_hook = saved;
}

TEST_F(NavigationTest, LeavingAGridMemberRunsTheExitsInOrder) {
  open([] {
    scr_record *s = new_screen(14, 40);
    obj_box *grid = scr_box_new(s, 1, 1, 6, 30, 0);
    grid->bflags = (grid->bflags & ~BF_KIND_BITS) | BF_GRID;
    fld_record *member = add_field(s, 2, 2, 5, 2, "col", WT_TEXT);  // 1-2
    EXPECT_EQ(grid_add_member(grid, member, 0), 0);
    // The grid member also belongs to group g, so one move must report both enclosing levels. The
    // check box in h lies outside the grid and serves as the place to go to.
    join(s, add_group(s, "g"), member);
    join(s, add_group(s, "h"), add_field(s, 12, 1, 1, 1, nullptr, WT_CHECK));
    edit_groups_rebuild(s);
    return s;
  });
  reg_install_single(DFLT_FIELD_FUNC, fw::script::reg_fn(&record_field));
  exe_event_fn saved = exe_event_hook;
  exe_event_hook = &record_event;
  // Cleared after the screen is open, so the list holds only what the move to the second row and
  // the position sync cause. The field is reported as 1, although the cursor is on the element
  // numbered 2.
  trail().clear();
  ASSERT_EQ(sm_gofield(2), 0);
  inp_sync_position(0, 0);
  EXPECT_EQ(trail(), (std::vector<std::string>{"group enter", "grid enter", "row enter", "field enter 1"}));
  EXPECT_EQ(grid_entered_row(), 2);
  int index = 0;
  EXPECT_NE(grid_current(&index), nullptr);
  EXPECT_EQ(index, 2);
  trail().clear();
  fld_element *box = screen()->elem_table[screen()->n_elems - 1];  // the grid lays its member out again
  ASSERT_EQ(box->field->widget_type, WT_CHECK);
  // The exits run field, row, group, grid. This is not the exact reverse of the entry, which
  // reported the group before the grid: the group is still left before the grid.
  EXPECT_EQ(grp_exit_toward(K_OTHER, 0, box), 0);
  EXPECT_EQ(trail(), (std::vector<std::string>{"field exit 1", "row exit", "group exit", "grid exit"}));
  EXPECT_EQ(screen()->cur_grid, nullptr);
  EXPECT_EQ(grid_entered_row(), 0);
  // Validation of the grid: nothing at all while it asks for none.
  fld_element *member = screen()->elem_table[0];
  grid_descriptor *d = grid_descriptor_get(grid_of_member(member->field));
  ASSERT_NE(d, nullptr);
  trail().clear();
  // With the flag set, grid_validate succeeds at once without an event, and sm_s_val passes over
  // both the grid and group g inside it, leaving just the event of h.
  d->no_validation = 1;
  EXPECT_EQ(grid_no_validation(member), 1);
  EXPECT_EQ(grid_validate(member, K_SVAL), 0);
  EXPECT_EQ(sm_s_val(), 0);
  EXPECT_EQ(trail(), (std::vector<std::string>{"group valid"})) << "only the group outside the grid";
  d->no_validation = 0;
  trail().clear();
  EXPECT_EQ(grid_validate_field(member->number, K_USER), 0);
  EXPECT_EQ(trail(), (std::vector<std::string>{"grid valid"}));
  // A field without a grid has nothing to validate, and the answer is 0 as for a successful
  // validation.
  EXPECT_EQ(grid_validate_field(box->number, K_USER), 0) << "a field outside grids";
  exe_event_hook = saved;
  reg_install_single(DFLT_FIELD_FUNC, nullptr);
}

}  // namespace

namespace {

TEST_F(NavigationTest, AWindowClosedOverAGridMemberEntersTheGridAgain) {
  open([] {
    scr_record *s = new_screen(14, 40);
    obj_box *grid = scr_box_new(s, 1, 1, 6, 30, 0);
    grid->bflags = (grid->bflags & ~BF_KIND_BITS) | BF_GRID;
    fld_record *member = add_field(s, 2, 2, 5, 2, "col", WT_TEXT);
    EXPECT_EQ(grid_add_member(grid, member, 0), 0);
    join(s, add_group(s, "g"), member);
    edit_groups_rebuild(s);
    return s;
  });
  define_screen("over");
  reg_install_single(DFLT_FIELD_FUNC, fw::script::reg_fn(&record_field));
  exe_event_fn saved = exe_event_hook;
  exe_event_hook = &record_event;
  ASSERT_EQ(sm_gofield(1), 0);
  // The grid, its group and the field must already be entered before the second window opens, or
  // closing it would have nothing to enter again.
  inp_sync_position(0, 0);
  ASSERT_EQ(sm_r_window("over", 5, 5), 0);
  // Clearing after the window is open drops the events of leaving the grid. What remains comes
  // from sm_close_window alone, which here reports the grid before its group, unlike a first entry
  // by moving the cursor.
  trail().clear();
  ASSERT_EQ(sm_close_window(), 0);
  // The grid, its group, the grid's row, then the field, each again.
  EXPECT_EQ(trail(), (std::vector<std::string>{"grid enter", "group enter", "row enter", "field enter 1"}));
  exe_event_hook = saved;
  reg_install_single(DFLT_FIELD_FUNC, nullptr);
}

}  // namespace

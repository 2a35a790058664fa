// Snapshots of screen data, clearing unprotected fields and the full repaint.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "display/work_buffers.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/screen_data.h"
#include "executive/window_stack.h"
#include "exe_fixture.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"

namespace {

using namespace fwtest;

// Each test fills one nine-element form through the public calls, changes it, and reads back what
// a restore, a clear or a repaint left. Ranges are given in element numbers, so 3 to 4 names the
// onscreen part of "arr" but also brings in its scrolled-off occurrences. The two recorders log
// terminal and refresh calls in static lists, which outlive a test and are therefore emptied in
// SetUp.
std::vector<std::pair<int, int>> &io_calls() {
  static std::vector<std::pair<int, int>> calls;
  return calls;
}
// Logs the call and passes it on, so the display still gets the answers it needs from the fake
// terminal.
int recording_terminal(int code, int arg, void *data) {
  io_calls().push_back({code, arg});
  return fake_terminal(code, arg, data);
}
std::vector<int> &refresh_calls() {
  static std::vector<int> calls;
  return calls;
}
int record_refresh(int op, int) {
  refresh_calls().push_back(op);
  return 0;
}

// Fields 1-2 "a" (plain); 3-4 "arr" scrolling to 6; 5-6 "pair" scrolling
// to 6 in one ring with "arr"; 7-8 check boxes of group "g"; 9 "tail".
class ScreenDataTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    refresh_calls().clear();
    io_calls().clear();
    library()["d"] = [] {
      scr_record *s = new_screen(14, 40);
      add_field(s, 1, 1, 6, 2, "a");
      fld_record *arr = add_field(s, 3, 1, 6, 2, "arr");
      fld_make_scrolling(arr, 6, 0, 1);
      fld_record *pair = add_field(s, 5, 1, 6, 2, "pair");
      fld_make_scrolling(pair, 6, 0, 1);
      // The two scroll records point at each other, closing a ring of two. Restoring one array has
      // to take the other into account because of this link.
      arr->scroll->ring_next = pair->scroll;
      pair->scroll->ring_next = arr->scroll;
      fld_record *c = add_field(s, 7, 1, 1, 2, nullptr, WT_CHECK);
      auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
      ext_edit_set_str(&g->ext, ED_NAMED, "g");
      // One member field with two elements gives the group two choices, elements 7 and 8.
      g->n_members = 1;
      g->n_occurs = 2;
      EXPECT_EQ(scr_append_group(s, g), 0);
      EXPECT_EQ(fld_group_attach(c, g), 0);
      add_field(s, 9, 1, 6, 1, "tail");
      return s;
    };
    ASSERT_EQ(sm_jform("d"), 0);
  }
  // Runs even when an ASSERT ends a test early, so the refresh recorder never stays installed for
  // the next one.
  void TearDown() override {
    term_refresh_hook = nullptr;
    ExecTest::TearDown();
  }
  static std::string get(const char *name, int occ) {
    char buf[64] = "";
    sm_i_getfield(buf, name, occ);
    return buf;
  }
};

TEST_F(ScreenDataTest, SaveAndRestoreFieldsArraysAndGroups) {
  ASSERT_EQ(sm_i_putfield("a", 1, "one"), 0);
  ASSERT_EQ(sm_i_putfield("a", 2, "two"), 0);
  // Only two of these five occurrences are onscreen; the snapshot must also hold the three in the
  // scrolling store.
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(sm_i_putfield("arr", i, ("r" + std::to_string(i)).c_str()), 0);
  ASSERT_EQ(sm_i_bitop("arr", 5, BIT_SET, N_TPROTECT), 0);
  ASSERT_EQ(sm_select("g", 2), 0);
  ASSERT_EQ(sm_n_putfield("tail", "t"), 0);
  char *snap = sm_save_data();
  ASSERT_NE(snap, nullptr);

  // From here each kind of saved data is changed, so that nothing below can pass just because it
  // was left alone. The bit and selection calls return the former state, hence the 1 for the
  // cleared bit and the deselected choice.
  ASSERT_EQ(sm_i_putfield("a", 1, "x"), 0);
  ASSERT_EQ(sm_n_clear_array("arr"), 0);
  // Occurrence 6 was empty at the save, so only the clearing done by the restore can remove this
  // text.
  ASSERT_EQ(sm_i_putfield("arr", 6, "late"), 0);
  ASSERT_EQ(sm_i_bitop("arr", 5, BIT_CLR, N_TPROTECT), 1);
  ASSERT_EQ(sm_deselect("g", 2), 1);
  ASSERT_EQ(sm_select("g", 1), 0);
  ASSERT_EQ(sm_n_putfield("tail", ""), 0);

  EXPECT_EQ(sm_restore_data(snap), 0);
  EXPECT_EQ(get("a", 1), "one");
  EXPECT_EQ(get("a", 2), "two");
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(get("arr", i), "r" + std::to_string(i));
  // The array and its ring lie inside the range: cleared before the stores.
  EXPECT_EQ(get("arr", 6), "");
  EXPECT_EQ(sm_i_bitop("arr", 5, BIT_TST, N_TPROTECT), 1) << "flag bytes come back";
  EXPECT_EQ(sm_isselected("g", 2), 1);
  EXPECT_EQ(sm_isselected("g", 1), 0);
  EXPECT_EQ(get("tail", 1), "t");
}

TEST_F(ScreenDataTest, RangesAndARingPartnerOutsideTheRange) {
  // A reversed range fails even without a snapshot, while a valid range with a null snapshot
  // returns 0.
  EXPECT_EQ(sm_rs_data(3, 2, nullptr), -1);
  EXPECT_EQ(sm_rs_data(1, 2, nullptr), 0);
  // Elements run from 1 to 9, so both 0 and 99 fall outside and no snapshot is made.
  EXPECT_EQ(edit_save_data_range(0, 2), nullptr);
  EXPECT_EQ(edit_save_data_range(1, 99), nullptr);
  ASSERT_EQ(sm_i_putfield("arr", 1, "s1"), 0);
  // Elements 3 and 4 are "arr" alone; its ring partner "pair" sits at 5 and 6, outside the range.
  // The restore then only overwrites what was saved, and texts put in later, such as "keep" in
  // occurrence 3, survive.
  char *snap = edit_save_data_range(3, 4);
  ASSERT_NE(snap, nullptr);
  ASSERT_EQ(sm_i_putfield("arr", 1, "new"), 0);
  ASSERT_EQ(sm_i_putfield("arr", 3, "keep"), 0);
  ASSERT_EQ(sm_i_putfield("pair", 1, "p"), 0);
  EXPECT_EQ(sm_rs_data(3, 4, snap), 0);
  EXPECT_EQ(get("arr", 1), "s1");
  // The partner lies outside: nothing was cleared.
  EXPECT_EQ(get("arr", 3), "keep");
  EXPECT_EQ(get("pair", 1), "p");
}

TEST_F(ScreenDataTest, TheEleventhSaveRetiresTheFirstAndAFailedSaveChangesNothing) {
  ASSERT_EQ(sm_n_putfield("tail", "v"), 0);
  char *first = sm_save_data();
  ASSERT_NE(first, nullptr);
  char *snaps[10];
  // With the first save this makes eleven, one more than the ten snapshots kept at a time. From
  // here snaps[0] is the oldest live one and next in line to be retired.
  for (char *&p : snaps) ASSERT_NE(p = sm_save_data(), nullptr);
  EXPECT_EQ(sm_restore_data(first), -1) << "a retired snapshot is refused";
  EXPECT_EQ(sm_restore_data(snaps[0]), 0);
  // A save that cannot allocate leaves the slot it would reuse alone.
  fw::mem::fail_next_allocations(1000);
  EXPECT_EQ(sm_save_data(), nullptr);
  fw::mem::fail_next_allocations(0);
  // Emptied so that the "v" read below can only come from the snapshot.
  ASSERT_EQ(sm_n_putfield("tail", ""), 0);
  EXPECT_EQ(sm_restore_data(snaps[0]), 0);
  EXPECT_EQ(get("tail", 1), "v");
  // A freed newest snapshot gives its slot to the next one.
  edit_save_data_free(snaps[9]);
  EXPECT_EQ(sm_restore_data(snaps[9]), -1);
  // Nine snapshots are live at this point. If the freed slot were not reused, this save would
  // retire snaps[0] and the next check would fail.
  ASSERT_NE(sm_save_data(), nullptr);
  EXPECT_EQ(sm_restore_data(snaps[0]), 0) << "the oldest live one is still there";
}

TEST_F(ScreenDataTest, ClearingUnprotectedFieldsKeepsProtectedOnes) {
  ASSERT_EQ(sm_i_putfield("a", 1, "gone"), 0);
  ASSERT_EQ(sm_i_putfield("a", 2, "kept"), 0);
  ASSERT_EQ(sm_e_bitop("a", 2, BIT_SET, N_CPROTECT), 0);
  // Occurrence 5 is scrolled off, so clearing must reach the store and not just the elements on
  // the screen.
  ASSERT_EQ(sm_i_putfield("arr", 5, "off"), 0);
  ASSERT_EQ(sm_select("g", 1), 0);
  ASSERT_EQ(sm_select("g", 2), 0);
  scr_record *s = exe_current_screen();
  // The table counts from 0, so index 6 is element 7. Protection works per choice: after the clear
  // the first box is still selected and the second is not.
  s->elem_table[6]->eflags[2] |= 4;  // the first check box is clearing-protected
  EXPECT_GE(sm_cl_unprot(), 0);
  EXPECT_EQ(get("a", 1), "");
  EXPECT_EQ(get("a", 2), "kept");
  EXPECT_EQ(get("arr", 5), "");
  EXPECT_EQ(sm_isselected("g", 1), 1);
  EXPECT_EQ(sm_isselected("g", 2), 0);
  // Clearing everything ignores the protection.
  EXPECT_GE(edit_clear_all(), 0);
  EXPECT_EQ(get("a", 2), "");
  EXPECT_EQ(sm_isselected("g", 1), 0);
}

TEST_F(ScreenDataTest, RescreenClearsAndDirtiesEveryRow) {
  term_driver_hook = &recording_terminal;
  term_refresh_hook = &record_refresh;
  sm_iset(I_TOUCH, 0);
  scr_record *s = exe_current_screen();
  const int row = s->cursor_row, col = s->cursor_col;
  // Every row starts clean, so the dirty ranges checked below can only come from the repaint.
  for (int r = 0; r < 256; ++r) disp_row_clean(r);
  sm_rescreen();
  EXPECT_EQ(refresh_calls(), std::vector<int>{4});
  bool cleared = false;
  // The clear may come anywhere among the terminal calls, so the whole log is searched.
  for (auto &c : io_calls()) cleared = cleared || (c.first == PI_IO_CONTROL && c.second == TC_CLEAR_SCREEN);
  EXPECT_TRUE(cleared);
  EXPECT_EQ(sm_inquire(I_TOUCH), 1);
  EXPECT_EQ(s->cursor_row, row);
  EXPECT_EQ(s->cursor_col, col);
  const int lines = disp_physical_lines();
  for (int r = 0; r < lines; ++r) {
    EXPECT_EQ(disp_buffers()->dirty_lo[r], 0) << r;
    // Together with a low end of 0 this covers the full width; the high end may lie beyond the
    // last column.
    EXPECT_GE(disp_buffers()->dirty_hi[r], disp_columns() - 1) << r;
  }
  // Leaves no dirty rows behind for the tests that follow.
  for (int r = 0; r < 256; ++r) disp_row_clean(r);
}

}  // namespace

namespace {
using namespace fwtest;
// Text typed into an array's onscreen element reaches its store before the
// array is saved, so the snapshot holds what the user sees.
TEST_F(ScreenDataTest, SavingAnArrayTakesItsOnscreenTextsFirst) {
  ASSERT_EQ(sm_i_putfield("arr", 1, "old"), 0);
  scr_record *s = exe_current_screen();
  fld_element *e = s->elem_table[2];
  // Makes sure element 3 really is the first one of "arr" before its text is written directly.
  ASSERT_EQ(e, &e->field->elems[0]);
  // Exactly the field's width of 6, padded with a blank and without an end byte. The store still
  // holds "old" at this point, so a snapshot taken from the store alone would bring that back.
  std::memcpy(e->text, "typed ", 6);  // as the editor leaves it, not stored yet
  char *snap = edit_save_data_range(3, 4);
  ASSERT_NE(snap, nullptr);
  ASSERT_EQ(sm_i_putfield("arr", 1, "other"), 0);
  EXPECT_EQ(sm_rs_data(3, 4, snap), 0);
  EXPECT_EQ(get("arr", 1), "typed");
}
}  // namespace

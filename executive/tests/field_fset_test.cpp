// Field settings through sm_fset: the refusals, the settings that keep the
// values, widget changes, shrinking a radio group and string edits.
#include <cstring>
#include <string>
#include <vector>

#include "executive/field_fset.h"
#include "executive/field_arrays.h"
#include "executive/groups_selection.h"
#include "executive/value_buffer.h"
#include "executive/scroll_store.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "screen/create.h"

using namespace fwtest;

namespace {

// The list is a function static, so it lives as long as the process and carries over from one test
// to the next; SetUp empties it.
std::vector<int> &sent() {
  static std::vector<int> codes;
  return codes;
}
// Installed as pi_notify_hook by a test. It keeps the code alone, in the order sent, so a test can
// check both that nothing was sent and which notice came first.
int record(int code, int, void *) {
  sent().push_back(code);
  return 0;
}

// Every test starts from a newly opened screen "f". The numbers beside the fields are element
// numbers, so an array takes one for each element (arr is 2 to 4). They hold only until a test
// moves a field or changes an element count; after that a field has to be found by name or through
// a pointer taken earlier.
class FsetTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    sent().clear();
    library()["f"] = [] {
      scr_record *s = new_screen(20, 70);
      add_field(s, 0, 0, 10, 1, "text");                   // 1
      add_field(s, 1, 0, 6, 3, "arr");                     // 2-4
      add_field(s, 5, 0, 8, 1, "hscale", WT_HSCALE);       // 5
      add_field(s, 6, 0, 4, 1, "vscale", WT_VSCALE);       // 6
      add_field(s, 6, 20, 8, 1, "gridcol", WT_TEXT);       // 7
      grp_record *g = add_group(s, "g", GF_SINGLE);
      fld_record *r = add_field(s, 11, 0, 5, 5, "r", WT_RADIO);  // 8-12
      join_group(r, g);
      // last_elem is a zero-based index while element numbers start at 1: the fifth button is
      // element 12, so 11 is stored. n_occurs matches the five buttons.
      g->last_elem = r->elems[4].number - 1;
      g->n_occurs = 5;
      return s;
    };
    ASSERT_EQ(sm_jform("f"), 0);
    s_ = exe_current_screen();
    // The bit is set by hand on the opened screen because field 7 was built as an ordinary text
    // field. The grid column cases in Refusals depend on it.
    field(7)->tag_bits |= 0x0080;  // a grid column
  }
  // Turns a number counted from 1 into a table index and returns the field that owns the element,
  // so 2, 3 and 4 all give "arr". Nothing checks the range: n has to lie between 1 and the
  // screen's element count.
  fld_record *field(int n) { return s_->elem_table[n - 1]->field; }
  std::string text(int n, int occ) {
    char buf[300];
    return sm_o_getfield(buf, n, occ) < 0 ? "<none>" : buf;
  }
  scr_record *s_ = nullptr;
};

// A refusal is a return of -1 with the field still on its old row. Rows count from 0, so "below
// the screen" would put the three elements of arr on rows 19, 20 and 21 of a screen whose last row
// is 19. The settings that are accepted come after the table, since they alter fields 7 and 5,
// which the table relies on.
TEST_F(FsetTest, Refusals) {
  struct Case {
    const char *why;
    int field, code, value;
  } cases[] = {
      {"FD_ELT never", 1, FD_ELT, 1},
      {"FD_LUID never", 1, FD_LUID, 1},
      {"unknown code", 1, 16500, 1},
      {"negative row", 1, FD_LINE, -1},
      {"grid column moved", 7, FD_LINE, 3},
      {"grid column resized", 7, FD_ASIZE, 2},
      {"grid column to a multiline text", 7, FD_WIDGET, WT_MULTILINE},
      {"scale elements", 5, FD_ASIZE, 2},
      {"scale spacing", 6, FD_VOFF, 1},
      {"scale total length", 5, FD_SHLENG, 20},
      {"shift increment without shifting", 1, FD_SHINCR, 2},
      {"shift offset without shifting", 1, FD_SHOFS, 1},
      {"scroll increment without scrolling", 1, FD_SCINCR, 2},
      {"first occurrence without scrolling", 1, FD_FELT, 2},
      {"maximum occurrences without scrolling", 1, FD_SCOCC, 9},
      {"end line of a horizontal scale", 5, FD_ELINE, 9},
      {"end column of a vertical scale", 6, FD_ECOLM, 9},
      {"no elements", 2, FD_ASIZE, 0},
      {"no row step", 2, FD_VOFF, 0},
      {"no length", 1, FD_LENG, 0},
      {"below the screen", 2, FD_LINE, 19},
      {"no such field", 99, FD_LINE, 1},
  };
  for (const Case &c : cases) {
    // The table ends at element 12, so field 99 has no entry to read a row from; the row of field
    // 1 is watched in its place.
    const int row = field(c.field > 12 ? 1 : c.field)->elems[0].row;
    EXPECT_EQ(sm_fset(c.field, c.code, c.value), -1) << c.why;
    EXPECT_EQ(field(c.field > 12 ? 1 : c.field)->elems[0].row, row) << c.why;
  }
  EXPECT_EQ(sm_n_fset("g", FD_LINE, 2), -1) << "a group is no field";
  EXPECT_EQ(sm_fset(7, FD_WIDGET, WT_LIST), 0) << "a grid takes list boxes";
  // The end column is inclusive: a scale starting at column 0 and ending at column 11 is 11 - 0 +
  // 1 = 12 long, up from 8.
  EXPECT_EQ(sm_fset(5, FD_ECOLM, 11), 0);
  EXPECT_EQ(field(5)->length, 12);
}

// Setting the row a field already has succeeds without a notice, while a real move sends at least
// one. The hook goes in after SetUp has opened the screen, so only the calls below are recorded.
TEST_F(FsetTest, AnUnchangedRowSendsNothing) {
  pi_notify_hook = &record;
  EXPECT_EQ(sm_fset(1, FD_LINE, 0), 0);
  EXPECT_TRUE(sent().empty());
  // The pointer is taken before the move because number 1 belongs to "arr" afterwards.
  fld_record *text_field = field(1);
  EXPECT_EQ(sm_n_fset("text", FD_LINE, 3), 0);
  // The element table is sorted by position again: "text" moved down.
  EXPECT_EQ(text_field->elems[0].row, 3);
  // With "arr" on rows 1 to 3, its first two elements become 1 and 2. "text", now at row 3, column
  // 0, gets number 3, ahead of the third element of "arr" at the same place.
  EXPECT_EQ(sm_n_fldno("text"), 3);
  ASSERT_FALSE(sent().empty());
  EXPECT_EQ(sent()[0], 3081);
}

// Narrowing the display this way must not cut data. The field shows 5 columns, and the 10 it had
// before live on as the maximum length of its shift record, so the whole value can still be read.
TEST_F(FsetTest, TotalLengthKeepsEveryValue) {
  ASSERT_EQ(sm_putfield(1, "abcdefghij"), 0);
  ASSERT_EQ(sm_fset(1, FD_TLENG, 5), 0);
  fld_record *f = field(1);
  EXPECT_EQ(f->length, 5);
  EXPECT_TRUE(f->tag_bits & 1) << "the field shifts";
  // The shift record is looked up in the field's extension list and may be absent, hence the null
  // check before max_length is read.
  auto *sh = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(sh->max_length, 10);
  EXPECT_EQ(text(1, 0), "abcdefghij");

  // Each value, such as "v1xxxx", fills the 6 columns exactly, so any cut on the way down to 2
  // columns would show when it is read back.
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(sm_o_putfield(2, i, ("v" + std::to_string(i) + "xxxx").c_str()), 0);
  ASSERT_EQ(sm_n_fset("arr", FD_TLENG, 2), 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(text(2, i), "v" + std::to_string(i) + "xxxx") << i;
}

// The length includes the widget's decoration. Turning the 10-column text field into a check box
// adds 4 columns, giving 14, and turning it back takes them off again, so the room for data stays
// at 10 and the value is untouched.
TEST_F(FsetTest, WidgetChangeCountsTheDecoration) {
  ASSERT_EQ(sm_putfield(1, "keep"), 0);
  ASSERT_EQ(sm_fset(1, FD_WIDGET, WT_CHECK), 0);
  EXPECT_EQ(field(1)->widget_type, WT_CHECK);
  EXPECT_EQ(field(1)->length, 14);
  EXPECT_EQ(text(1, 0), "keep");
  ASSERT_EQ(sm_fset(1, FD_WIDGET, WT_TEXT), 0);
  EXPECT_EQ(field(1)->length, 10);
}

TEST_F(FsetTest, ShrinkingARadioGroupMovesItsSelection) {
  // The number of the first button stays valid after the shrink, because the elements that go come
  // after it.
  const int r = field(8)->elems[0].number;
  // Item 4 no longer exists once the group has three buttons, so the selection is expected on item
  // 3, the last one left.
  ASSERT_EQ(sm_select("g", 4), 0);
  ASSERT_EQ(sm_isselected("g", 4), 1);
  ASSERT_EQ(sm_fset(r, FD_ASIZE, 3), 0);
  EXPECT_EQ(field(r)->n_elems, 3);
  EXPECT_EQ(sm_isselected("g", 3), 1);
}

// Only the very first allocation of each change fails here; the next test covers the later ones. A
// refused change must leave the element count, the length, the screen's total and all three values
// alone.
TEST_F(FsetTest, AFailedAllocationLeavesTheFieldWhole) {
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(sm_o_putfield(2, i, std::to_string(i * 11).c_str()), 0);
  const uint32_t elems = s_->n_elems;
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(sm_fset(2, FD_ASIZE, 5), -1);
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(sm_fset(2, FD_LENG, 9), -1);
  // Disarms the failure, so the checks below run with normal allocation.
  fw::mem::fail_next_allocations(0);
  fld_record *f = field(2);
  EXPECT_EQ(f->n_elems, 3);
  EXPECT_EQ(f->length, 6);
  EXPECT_EQ(s_->n_elems, elems);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(text(2, i), std::to_string(i * 11)) << i;
}

// Every allocation of a change fails in turn: each failure leaves the field
// as it was, until the change goes through whole.
TEST_F(FsetTest, AnAllocationFailingMidwayLeavesTheFieldWhole) {
  // elems and length are what the field must have once the change succeeds. The last case raises
  // the maximum length to 12, so the displayed length is expected to stay 6.
  struct Case {
    int code, value, elems, length;
  } cases[] = {{FD_ASIZE, 4, 4, 6}, {FD_ASIZE, 2, 2, 6}, {FD_LENG, 9, 3, 9}, {FD_SHLENG, 12, 3, 6}};
  for (const Case &c : cases) {
    // Each case reopens the screen, because the case before it has changed "arr"; s_ has to be
    // fetched again with it.
    ASSERT_EQ(sm_jform("f"), 0);
    s_ = exe_current_screen();
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(sm_o_putfield(2, i, std::to_string(i * 11).c_str()), 0);
    const uint32_t elems = s_->n_elems;
    int failures = 0;
    // allowed is how many allocations succeed before one fails: 0 fails the first, 1 the second,
    // and so on until the change returns 0. The limit of 200 keeps a change that never succeeds
    // from looping forever.
    for (int allowed = 0; allowed < 200; ++allowed) {
      fw::mem::fail_allocation_after(allowed);
      const int rc = sm_fset(2, c.code, c.value);
      // Disarmed right after the call, so that the lookups and reads which check the result cannot
      // meet the failure.
      fw::mem::fail_allocation_after(-1);
      fld_record *f = field(sm_n_fldno("arr"));
      if (rc == 0) {
        EXPECT_EQ(f->n_elems, c.elems) << c.code;
        EXPECT_EQ(f->length, c.length) << c.code;
        break;
      }
      ++failures;
      // Fatal checks, since the next round starts from this same field: once it is damaged, later
      // failure points would tell nothing.
      ASSERT_EQ(f->n_elems, 3) << c.code << " failing after " << allowed;
      ASSERT_EQ(f->length, 6) << c.code << " failing after " << allowed;
      ASSERT_EQ(s_->n_elems, elems) << c.code << " failing after " << allowed;
      for (int i = 1; i <= 3; ++i) ASSERT_EQ(text(sm_n_fldno("arr"), i), std::to_string(i * 11)) << c.code << " failing after " << allowed;
    }
    // A single failure would mean that no allocation beyond the first was reached, which is
    // already covered above.
    EXPECT_GT(failures, 1) << c.code << ": more than the first allocation was tried";
    // Only three values were stored, so growing to 4 elements still leaves three to compare, while
    // shrinking to 2 leaves two.
    const int kept = c.elems < 3 ? c.elems : 3;
    for (int i = 1; i <= kept; ++i) EXPECT_EQ(text(sm_n_fldno("arr"), i), std::to_string(i * 11)) << c.code;
  }
}

// The setting code is 768 plus the edit type. A text of 300 characters is stored as 252 and its
// end mark, a null text removes the edit, and codes outside the range are refused: 767 lies just
// under the base, and 828 would be type 60.
TEST_F(FsetTest, StringEditsAreCutTo252Characters) {
  const std::string long_text(300, 'x');
  ASSERT_EQ(edit_str_ext_set_name("text", 768 + ED_STATUSTEXT, long_text.c_str()), 0);
  int len = 0;
  const uint8_t *d = ext_edit_data(&field(1)->ext, ED_STATUSTEXT, &len);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char *>(d)), 252u);
  EXPECT_EQ(edit_str_ext_set_num(1, 768 + ED_STATUSTEXT, nullptr), 0);
  EXPECT_EQ(ext_edit_data(&field(1)->ext, ED_STATUSTEXT, &len), nullptr);
  EXPECT_EQ(edit_str_ext_set_num(1, 767, "x"), -1);
  EXPECT_EQ(edit_str_ext_set_num(1, 828, "x"), -1);
  // Renaming a field rebuilds the name index.
  ASSERT_EQ(edit_str_ext_set_num(1, 768 + ED_NAMED, "renamed"), 0);
  EXPECT_EQ(sm_n_fldno("renamed"), 1);
  EXPECT_LE(sm_n_fldno("text"), 0);
}

// Setting the same type twice replaces the first text, so the count stays 1. Setting its partner
// then removes it altogether. 9 and 23 are tried in both orders, and 40 is tried with two
// different partners.
TEST_F(FsetTest, AStringEditReplacesTheTypesPairedWithIt) {
  struct Case {
    int first, second;
  } cases[] = {{9, 23}, {23, 9}, {20, 24}, {45, 46}, {40, 53}, {54, 40}, {2, 3}};
  for (const Case &c : cases) {
    // The address of the list head is kept, not the first node, so it still leads to the list when
    // edits are added or removed at the front.
    ext_node **list = &field(1)->ext;
    ASSERT_EQ(edit_str_ext_set_num(1, 768 + c.first, "one"), 0);
    ASSERT_EQ(edit_str_ext_set_num(1, 768 + c.first, "two"), 0);
    EXPECT_EQ(ext_edit_count(list, c.first, -1), 1) << c.first;
    ASSERT_EQ(edit_str_ext_set_num(1, 768 + c.second, "other"), 0);
    int len = 0;
    EXPECT_EQ(ext_edit_data(list, c.first, &len), nullptr) << c.first << " gave way to " << c.second;
    const uint8_t *d = ext_edit_data(list, c.second, &len);
    ASSERT_NE(d, nullptr) << c.second;
    EXPECT_STREQ(reinterpret_cast<const char *>(d), "other");
    // The partner is removed again because all cases share field 1: left in place, type 23 from
    // the first case would still be there when the second begins.
    ASSERT_EQ(edit_str_ext_set_num(1, 768 + c.second, nullptr), 0);
    EXPECT_EQ(ext_edit_data(list, c.second, &len), nullptr) << c.second;
  }
  // An unpaired type leaves the others alone.
  ASSERT_EQ(edit_str_ext_set_num(1, 768 + 9, "help"), 0);
  ASSERT_EQ(edit_str_ext_set_num(1, 768 + ED_STATUSTEXT, "status"), 0);
  int len = 0;
  EXPECT_NE(ext_edit_data(&field(1)->ext, 9, &len), nullptr);
}

}  // namespace

namespace {

// A capacity of -1 sets no limit that 9000 bytes would reach, and a second write carries on where
// the first ended. The data repeats every 26 bytes and the second piece starts at 'i' (5000 leaves
// 8 over), so a piece put in the wrong place is very likely to show.
TEST(ValueBuffer, ChunksReadBackAndCapacity) {
  edit_value_buffer *b = edit_value_buffer_create(-1);
  ASSERT_NE(b, nullptr);
  std::string data;
  for (int i = 0; i < 9000; ++i) data += static_cast<char>('a' + i % 26);
  ASSERT_EQ(edit_value_buffer_write(b, data.data(), 5000), 0);
  ASSERT_EQ(edit_value_buffer_write(b, data.data() + 5000, 4000), 0);
  // Reading goes on from the buffer's current position, so it has to be taken back to the start
  // after the writes.
  edit_value_buffer_rewind(b);
  std::string back(9100, '\0');
  EXPECT_EQ(edit_value_buffer_read(b, back.data(), back.size()), 9000u) << "never beyond what was written";
  // The string was made 100 bytes longer than the data in order to ask for too much; that tail
  // goes before the comparison.
  back.resize(9000);
  EXPECT_EQ(back, data);
  edit_value_buffer_free(b);

  // Filling the capacity exactly is allowed: ten bytes fit, and the eleventh is refused.
  b = edit_value_buffer_create(10);
  ASSERT_EQ(edit_value_buffer_write(b, "0123456789", 10), 0);
  EXPECT_EQ(edit_value_buffer_write(b, "x", 1), -1) << "over the capacity";
  edit_value_buffer_free(b);
}

// The buffer carries the selection mark of each element as well as the texts. Between save and
// restore the values are cleared and the mark is taken off by hand, so whatever is found
// afterwards can only have come from the buffer.
TEST_F(FsetTest, SavedValuesComeBackAfterAClear) {
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(sm_o_putfield(2, i, ("w" + std::to_string(i)).c_str()), 0);
  fld_record *f = field(2);
  f->elems[1].eflags[2] |= 0x10;  // selected
  edit_value_buffer *b = edit_value_buffer_create(-1);
  ASSERT_EQ(edit_fld_values_save(f, b), 0);
  ASSERT_EQ(sm_1clear_array(2), 0);
  f->elems[1].eflags[2] &= ~0x10;
  ASSERT_EQ(edit_fld_values_restore(f, b), 0);
  edit_value_buffer_free(b);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(text(2, i), "w" + std::to_string(i));
  EXPECT_TRUE(f->elems[1].eflags[2] & 0x10);
}

}  // namespace

namespace {

// The screen has a field to the right of "wide" and one below "arr", so that growing either has
// something to push. "arr" shows 2 of its 6 occurrences; the other four exist only in its scroll
// store.
class FieldResizeTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    library()["r"] = [] {
      scr_record *s = new_screen(20, 60);
      add_field(s, 0, 0, 10, 1, "wide");   // 1: shifts, shows 5 of 10
      add_field(s, 0, 12, 4, 1, "right");  // 2
      fld_record *a = add_field(s, 2, 0, 4, 2, "arr");  // 3-4
      fld_make_scrolling(a, 6, 0, 1);
      add_field(s, 6, 0, 4, 1, "below");  // 5
      return s;
    };
    ASSERT_EQ(sm_jform("r"), 0);
    s_ = exe_current_screen();
    ASSERT_EQ(sm_o_putfield(1, 0, "abcdefghij"), 0);
    // Done after the value is stored: the total length stays 10, which gives "wide" room to grow
    // again up to that limit.
    ASSERT_EQ(sm_fset(1, FD_TLENG, 5), 0);
  }
  // Looks the number up anew on each call, so it stays right after elements are added. The name
  // must exist, as a failed lookup would index before the table.
  fld_record *field(const char *name) { return s_->elem_table[sm_n_fldno(name) - 1]->field; }
  scr_record *s_ = nullptr;
};

// The last two arguments add rows and columns. Three more columns take "wide" from 5 to 8 and
// "right" from column 12 to 15; nine more would make 17 but stop at the total of 10. Two more rows
// give "arr" four elements and push "below" from row 6 to 8.
TEST_F(FieldResizeTest, WidthAndHeightMoveTheFieldsBeyond) {
  const int right_col = field("right")->elems[0].col;
  ASSERT_EQ(edit_fld_resize_name("wide", 0, 0, 0, 3), 0);
  EXPECT_EQ(field("wide")->length, 8);
  EXPECT_EQ(field("right")->elems[0].col, right_col + 3);
  ASSERT_EQ(edit_fld_resize_name("wide", 0, 0, 0, 9), 0);
  EXPECT_EQ(field("wide")->length, 10) << "never beyond the total length";

  ASSERT_EQ(edit_fld_resize_name("arr", 0, 0, 2, 0), 0);
  EXPECT_EQ(field("arr")->n_elems, 4);
  EXPECT_EQ(field("below")->elems[0].row, 8);
  EXPECT_EQ(edit_fld_resize(99, 0, 0, 1, 1), -1);
}

}  // namespace

namespace {

// The occurrences out of view must survive the rebuild of the store as well as the two on screen.
// Widening to 7 keeps "o1ab" whole; narrowing to 2 leaves "o1".
TEST_F(FieldResizeTest, AScrollingArrayKeepsItsOccurrencesAcrossALengthChange) {
  for (int i = 1; i <= 6; ++i) ASSERT_EQ(sm_o_putfield(3, i, ("o" + std::to_string(i) + "ab").c_str()), 0);
  ASSERT_EQ(sm_n_fset("arr", FD_LENG, 7), 0);
  EXPECT_EQ(field("arr")->length, 7);
  char buf[64];
  for (int i = 1; i <= 6; ++i) {
    ASSERT_GE(sm_o_getfield(buf, 3, i), 0);
    EXPECT_EQ(std::string(buf), "o" + std::to_string(i) + "ab") << i;
  }
  ASSERT_EQ(sm_n_fset("arr", FD_LENG, 2), 0);
  for (int i = 1; i <= 6; ++i) {
    ASSERT_GE(sm_o_getfield(buf, 3, i), 0);
    EXPECT_EQ(std::string(buf), "o" + std::to_string(i)) << "cut by the normal store: " << i;
  }
}

}  // namespace

namespace {

TEST_F(FieldResizeTest, AScrollingArrayKeepsItsOccurrencesWhenAnAllocationFailsMidway) {
  for (int i = 1; i <= 6; ++i) ASSERT_EQ(sm_o_putfield(3, i, ("o" + std::to_string(i) + "ab").c_str()), 0);
  // A fatal check in here only leaves the lambda, not the test, which is why the loop below asks
  // HasFatalFailure after each round.
  auto occurrences_kept = [](int allowed) {
    char buf[64];
    for (int i = 1; i <= 6; ++i) {
      ASSERT_GE(sm_o_getfield(buf, 3, i), 0);
      ASSERT_EQ(std::string(buf), "o" + std::to_string(i) + "ab") << i << " failing after " << allowed;
    }
  };
  // The field is found by number before any allocation fails: a lookup by
  // name takes parse nodes from a pool that earlier work in the process may
  // have filled, which would move every failure point below.
  const int arr = sm_n_fldno("arr");
  ASSERT_GT(arr, 0);
  // Every allocation of the change fails once in turn, until the change
  // needs no more than were let through.
  int failures = 0;
  for (int allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 500);
    fw::mem::fail_allocation_after(allowed);
    const int rc = sm_fset(arr, FD_LENG, 7);
    // Disarming returns the old counter. A value of -1 means the armed failure was used up;
    // anything else means the change finished with allocations to spare, so the loop is done.
    const bool failed_one = fw::mem::fail_allocation_after(-1) == -1;
    if (!failed_one) {
      ASSERT_EQ(rc, 0);
      break;
    }
    if (rc < 0) {
      ++failures;
      ASSERT_EQ(field("arr")->length, 4) << "failing after " << allowed;
      occurrences_kept(allowed);
    } else {
      // A failure the change gets over: it is complete, and goes back for
      // the next failure point.
      ASSERT_EQ(field("arr")->length, 7) << "failing after " << allowed;
      occurrences_kept(allowed);
      // Going back to 4 columns loses nothing, since values such as "o1ab" are four characters
      // long.
      ASSERT_EQ(sm_fset(arr, FD_LENG, 4), 0);
    }
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(failures, 1);
  EXPECT_EQ(field("arr")->length, 7);
  occurrences_kept(-1);
}

}  // namespace

// Edit bits in every addressing form, over stored occurrences of scrolling
// arrays, and item selection through the selected bit.
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/scroll_store.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/runtime_options.h"

using namespace fwtest;

namespace {

// Sets, clears, tests and toggles edit bits on one small screen and checks both the returned value
// and the bits read back. The same fields are reached by number, by name, by element, by
// occurrence and as a whole array, so a change made through one form can be read through another.
// SetUp opens the screen and fills the scrolling array afresh for each test. Inside a test the
// calls build on each other: later expectations, including those in the case tables, rely on bits
// left by earlier ones.
class BitOpsTest : public ExecTest {
 protected:
  // Field 1: a 3-element array scrolling over 8 occurrences; field 4: a
  // plain field; field 5: a push button; field 6: a check box array of 2
  // elements scrolling over 5 occurrences.
  void SetUp() override {
    ExecTest::SetUp();
    library()["bits"] = []() {
      scr_record *s = new_screen(12, 40);
      fld_record *a = add_field(s, 1, 1, 4, 3, "arr");
      fld_make_scrolling(a, 8, 0, 1);
      add_field(s, 5, 1, 4, 1, "plain");
      add_field(s, 6, 1, 4, 1, "button", WT_PUSH);
      fld_record *c = add_field(s, 7, 1, 4, 2, "checks", WT_CHECK);
      fld_make_scrolling(c, 5, 0, 1);
      return s;
    };
    // Field numbers count elements from 1 across the screen: arr takes 1 to 3, plain is 4, button
    // is 5 and checks takes 6 and 7. elem_table counts from 0, so plain is elem_table[3] and the
    // first check box is elem_table[5].
    ASSERT_EQ(sm_r_window("bits", 0, 0), 0);
    // Writing all eight occurrences leaves each one marked modified, which
    // WholeArrayWalksEveryOccurrence starts from. Each value equals its occurrence number, so a
    // read shows which occurrence it came from.
    for (int i = 1; i <= 8; ++i) ASSERT_EQ(sm_o_putfield(1, i, std::to_string(i).c_str()), 0);
  }
};

}  // namespace

// A set or a clear returns the state the bit had before, so 0 from a set means it was off, and a
// negative value is a refusal. The last four cases form a chain on field 4: REQD is set by name,
// read as 1 by number, cleared with 1 as the old state, then read as 0.
TEST_F(BitOpsTest, ResultsAndRefusalsByItemKind) {
  struct Case {
    const char *what;
    std::function<int()> call;
    int want;
  } cases[] = {
      {"bit 29", [] { return sm_bitop(4, BIT_TST, 29); }, -2},
      {"no such field", [] { return sm_bitop(99, BIT_SET, N_REQD); }, -1},
      {"required on a stored occurrence", [] { return sm_o_bitop(1, 7, BIT_SET, N_REQD); }, -3},
      {"setting WRAP", [] { return sm_bitop(4, BIT_SET, N_WRAP); }, -3},
      {"clearing WRAP that is clear", [] { return sm_bitop(4, BIT_CLR, N_WRAP); }, 0},
      {"selecting a push button", [] { return sm_bitop(5, BIT_SET, N_SELECTED); }, -1},
      {"FCMASK without its edit", [] { return sm_bitop(4, BIT_SET, N_FCMASK); }, -3},
      {"set REQD", [] { return sm_n_bitop("plain", BIT_SET, N_REQD); }, 0},
      {"test REQD", [] { return sm_bitop(4, BIT_TST, N_REQD); }, 1},
      {"op 6 clears (value 4 ignored)", [] { return sm_bitop(4, 5, N_REQD); }, 1},
      {"REQD after the clear", [] { return sm_bitop(4, BIT_TST, N_REQD); }, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(c.call(), c.want) << c.what;
}

TEST_F(BitOpsTest, UpperAndLowerExcludeEachOther) {
  // LOWER is put on first so that setting UPPER has something to displace. The set still returns
  // 0, the old state of UPPER and not that of LOWER.
  ASSERT_EQ(sm_bitop(4, BIT_SET, N_LOWER), 0);
  EXPECT_EQ(sm_bitop(4, BIT_SET, N_UPPER), 0);
  EXPECT_EQ(sm_bitop(4, BIT_TST, N_UPPER), 1);
  EXPECT_EQ(sm_bitop(4, BIT_TST, N_LOWER), 0);
  ASSERT_EQ(sm_bitop(4, BIT_SET, N_ALPHA), 0);
  // Clearing DIGIT must leave ALPHA in place: only the edit that was named may be removed.
  EXPECT_EQ(sm_bitop(4, BIT_CLR, N_DIGIT), 0) << "a clear of an edit the field lacks";
  EXPECT_EQ(sm_bitop(4, BIT_TST, N_ALPHA), 1);
}

// The array shows 3 of its 8 occurrences, so numbers 4 to 8 have no element at first and their
// bits must be kept apart from those of the elements. Neighbours 6 and 4 are read as well, to show
// that a change to 7 or 5 does not spread.
TEST_F(BitOpsTest, OccurrencesInTheStoreCarryTheirOwnBits) {
  // Occurrence 7 is not shown: it lives in the array's store.
  EXPECT_EQ(sm_o_bitop(1, 7, BIT_SET, N_SELECTED), 0);
  EXPECT_EQ(sm_o_bitop(1, 7, BIT_TST, N_SELECTED), 1);
  EXPECT_EQ(sm_o_bitop(1, 6, BIT_TST, N_SELECTED), 0);
  EXPECT_EQ(sm_i_bitop("arr", 7, BIT_TST, N_MDT), 1) << "a selection change marks the item modified";
  // Its own protection: the element nibble copied, then the bit set there.
  fld_record *a = exe_current_screen()->elem_table[0]->field;
  ASSERT_EQ(sm_t_bitop(1, BIT_SET, N_EPROTECT), 0);  // every occurrence and the template
  EXPECT_EQ(sm_o_bitop(1, 5, BIT_SET, N_TPROTECT), 0);
  // No call here names N_OPROTECT, yet it must read 1 once occurrence 5 has been given a
  // protection bit of its own.
  EXPECT_EQ(sm_o_bitop(1, 5, BIT_TST, N_OPROTECT), 1);
  EXPECT_EQ(sm_o_bitop(1, 5, BIT_TST, N_TPROTECT), 1);
  EXPECT_EQ(sm_o_bitop(1, 5, BIT_TST, N_EPROTECT), 1) << "copied from the element";
  EXPECT_EQ(sm_o_bitop(1, 4, BIT_TST, N_TPROTECT), 0);
  // The shown element's own nibble is untouched by the occurrence call.
  EXPECT_EQ(sm_bitop(1, BIT_TST, N_TPROTECT), 0);
  // Scrolled into view and back, the occurrence keeps its bits.
  a->scroll->top_occ = 5;
  // top_occ is changed by hand, so the elements have to be loaded again from the store for the new
  // position. The reads that follow must find the same bits and the same text after that move.
  scrl_load_visible(a->scroll);
  EXPECT_EQ(sm_o_bitop(1, 7, BIT_TST, N_SELECTED), 1);
  EXPECT_EQ(sm_o_bitop(1, 5, BIT_TST, N_TPROTECT), 1);
  char buf[16];
  sm_o_getfield(buf, 1, 7);
  EXPECT_STREQ(buf, "7");
}

// Testing the whole array gives 1 only if every occurrence has the bit. After SetUp all eight are
// modified, giving 1; with the mark of occurrence 8 cleared, seven of eight give 0. A set over the
// array returns that same combined old state, 0, and afterwards the test gives 1 again.
TEST_F(BitOpsTest, WholeArrayWalksEveryOccurrence) {
  EXPECT_EQ(sm_t_bitop(1, BIT_TST, N_MDT), 1) << "every occurrence was written";
  ASSERT_EQ(sm_o_bitop(1, 8, BIT_CLR, N_MDT), 1);
  EXPECT_EQ(sm_t_bitop(1, BIT_TST, N_MDT), 0);
  EXPECT_EQ(sm_a_bitop("arr", BIT_SET, N_MDT), 0) << "one occurrence did not have it";
  EXPECT_EQ(sm_t_bitop(1, BIT_TST, N_MDT), 1);
  EXPECT_EQ(sm_a_bitop("arr", BIT_CLR, N_VALIDED), 0);
  EXPECT_EQ(sm_t_bitop(99, BIT_TST, N_MDT), -1);
  EXPECT_EQ(sm_t_bitop(1, BIT_TST, 30), -2);
}

TEST_F(BitOpsTest, GroupSelectionReachesOccurrencesOffScreen) {
  // Check boxes 4 and 5 are scrolled out of the two elements.
  fld_record *c = exe_current_screen()->elem_table[5]->field;
  // Guards the index used above: if the layout in SetUp changes, the test stops here and does not
  // go on with another field.
  ASSERT_EQ(c->widget_type, WT_CHECK);
  // The field pointer and the field number 6 address the same array, so a bit changed through one
  // must be seen through the other. Occurrence 5 goes from off to on and the toggle returns the
  // old 0.
  EXPECT_EQ(edit_bitop_in_screen(c, 5, BIT_TOGL, N_SELECTED), 0);
  EXPECT_EQ(edit_is_item_selected(6, 5), 1);
  EXPECT_EQ(edit_is_item_selected(6, 4), 0);
  EXPECT_EQ(edit_select_toggle(6, 4), 0) << "toggling goes through the same bits";
  EXPECT_EQ(edit_is_item_selected(6, 4), 1);
  EXPECT_EQ(edit_bitop_in_screen(c, 5, BIT_CLR, N_SELECTED), 1);
  EXPECT_EQ(edit_is_item_selected(6, 5), 0);
  EXPECT_EQ(sm_o_bitop(6, 1, BIT_SET, N_SELECTED), 0);
  EXPECT_EQ(edit_is_item_selected(6, 1), 1);
}

namespace {
// One call of the hook, copied out of the data it was handed; element is kept only to be compared
// with an entry of elem_table.
struct Notice {
  int code, bit;
  void *element;
  int occ, old;
};
std::vector<Notice> &notices() {
  static std::vector<Notice> n;
  return n;
}
// The data arrives as an untyped pointer, so the local Data must match the sender's layout: the
// element pointer, then the occurrence, then the old state. Without data the three are recorded as
// null and zeros.
int record_notice(int code, int arg, void *data) {
  struct Data {
    void *element;
    int occurrence;
    int old;
  };
  auto *d = static_cast<Data *>(data);
  notices().push_back({code, arg, d ? d->element : nullptr, d ? d->occurrence : 0, d ? d->old : 0});
  return 0;
}
}  // namespace

TEST_F(BitOpsTest, ProtectionValidatedMarkAndTheNotification) {
  // The list is static and outlives a test, so it is emptied before the hook starts to fill it.
  notices().clear();
  pi_notify_hook = &record_notice;
  scr_record *s = exe_current_screen();
  struct Case {
    const char *what;
    std::function<int()> call;
    int want;
  } cases[] = {
      {"set EPROTECT", [] { return sm_bitop(4, BIT_SET, N_EPROTECT); }, 0},
      {"clear all with EPROTECT alone", [] { return sm_bitop(4, BIT_CLR, N_ALLPROTECT); }, 0},
      {"EPROTECT is gone", [] { return sm_bitop(4, BIT_TST, N_EPROTECT); }, 0},
      {"clear all with none set still goes on", [] { return sm_bitop(4, BIT_CLR, N_ALLPROTECT); }, 0},
      {"set EPROTECT again", [] { return sm_bitop(4, BIT_SET, N_EPROTECT); }, 0},
      {"keep-protection option on", [] { app_compat_flags |= 1u << 2; return 0; }, 0},
      {"clear all keeps it", [] { return sm_bitop(4, BIT_CLR, N_ALLPROTECT); }, 0},
      {"EPROTECT stays", [] { return sm_bitop(4, BIT_TST, N_EPROTECT); }, 1},
      {"set VALIDED", [] { return sm_bitop(4, BIT_SET, N_VALIDED); }, 0},
      {"novalbit", [] { return sm_novalbit(4); }, 1},
      {"novalbit when clear", [] { return sm_n_novalbit("plain"); }, 0},
      {"set VALIDED by element", [] { return sm_e_bitop("arr", 2, BIT_SET, N_VALIDED); }, 0},
      {"e_novalbit", [] { return sm_e_novalbit("arr", 2); }, 1},
      {"set VALIDED of occurrence 7", [] { return sm_o_bitop(1, 7, BIT_SET, N_VALIDED); }, 0},
      {"o_novalbit", [] { return sm_o_novalbit(1, 7); }, 1},
      {"i_novalbit when clear", [] { return sm_i_novalbit("arr", 7); }, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(c.call(), c.want) << c.what;
  // The flags are global and a case in the table turned this option on. It is turned off before
  // the ASSERT below, which could leave the test early.
  app_compat_flags &= ~(1u << 2);
  // Changes that change nothing send no notice; every other sends 1795
  // with the element, the occurrence and the old state.
  std::vector<Notice> sent;
  for (const Notice &n : notices())
    if (n.code == PI_N_FIELD_PROTECT) sent.push_back(n);
  // Four notices come from protection: the set, the clear, the clear with none set, and the second
  // set. Six come from VALIDED: a set and a clear each for field 4, element 2 of arr and
  // occurrence 7. The clear held back by the option and the two novalbit calls on a clear mark add
  // none.
  ASSERT_EQ(sent.size(), 10u);
  EXPECT_EQ(sent[0].bit, N_EPROTECT);
  EXPECT_EQ(sent[0].element, s->elem_table[3]);
  EXPECT_EQ(sent[0].old, 0);
  EXPECT_EQ(sent[1].bit, N_ALLPROTECT);
  EXPECT_EQ(sent[2].bit, N_ALLPROTECT);
  EXPECT_EQ(sent[2].old, 0);
  EXPECT_EQ(sent[9].occ, 7);
  EXPECT_EQ(sent[9].old, 1);
}

// sm_tst_all_mdts returns the number of the first element that leads to a modified item and stores
// its occurrence. With occurrence 7 alone marked, it answers 3, the last element of arr, and 7;
// once occurrence 2, which is on screen, is marked too, it answers 2 and 2. SetUp leaves marks
// behind, so they are cleared first.
TEST_F(BitOpsTest, ModifiedMarksOfTheWholeScreen) {
  EXPECT_EQ(sm_cl_all_mdts(), 0);
  int occ = -5;
  EXPECT_EQ(sm_tst_all_mdts(&occ), 0);
  EXPECT_EQ(occ, -5) << "nothing modified leaves the occurrence alone";
  // An occurrence below the view is found through the array's last element.
  ASSERT_EQ(sm_o_bitop(1, 7, BIT_SET, N_MDT), 0);
  EXPECT_EQ(sm_tst_all_mdts(&occ), 3);
  EXPECT_EQ(occ, 7);
  // An element on screen before it wins.
  ASSERT_EQ(sm_o_bitop(1, 2, BIT_SET, N_MDT), 0);
  EXPECT_EQ(sm_tst_all_mdts(&occ), 2);
  EXPECT_EQ(occ, 2);
  EXPECT_EQ(edit_o_mdt_clear(1, 2), 1);
  EXPECT_EQ(edit_o_mdt_test(1, 2), 0);
  ASSERT_EQ(sm_n_putfield("plain", "x"), 0);
  EXPECT_EQ(edit_mdt_test(4), 1);
  // Three kinds of mark have been in play: on screen, in the store and on a plain field. One call
  // must remove those still set, including that of occurrence 7, which has no element.
  EXPECT_EQ(sm_cl_all_mdts(), 0);
  EXPECT_EQ(sm_tst_all_mdts(&occ), 0);
  EXPECT_EQ(sm_o_bitop(1, 7, BIT_TST, N_MDT), 0);
}

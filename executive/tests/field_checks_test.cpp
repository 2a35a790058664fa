// Field checks: check digits, range bounds, item matching and table lookup,
// and the order in which validation runs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executive/entry_exit.h"
#include "executive/executive_state.h"
#include "executive/field_checks.h"
#include "executive/input_loop.h"
#include "executive/patterns.h"
#include "executive/modal_state.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/hooks/events.h"
#include "foundation/messages.h"

using namespace fwtest;

namespace {

// These tests check field values against check digits, bounds, screen contents and lookup screens,
// first by calling each check directly and then through sm_fval, which runs them together. Each
// test opens a window with three one-element fields, and element reaches their flags and edit
// lists on the current screen. Failures are judged by the return value and by the message text
// that said finds, so messages are cleared before a call whose output matters. The lookup tests
// also watch what a check leaves behind: the current screen, cursor and event.
class FieldChecks : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    // Elements: 1 "a", 2 "b", 3 "code" (8).
    library()["c"] = [] {
      scr_record *s = new_screen(10, 40);
      add_field(s, 1, 1, 6, 1, "a");
      add_field(s, 2, 1, 6, 1, "b");
      add_field(s, 3, 1, 8, 1, "code");
      return s;
    };
    // A lookup screen of allowed values.
    library()["colours"] = [] {
      scr_record *s = new_screen(10, 40);
      fld_record *a = add_field(s, 1, 1, 8, 1, "c1");
      fld_record *b = add_field(s, 2, 1, 8, 1, "c2");
      // Element text is a fixed run of 8 characters without a terminator, so the blanks are part
      // of the copy.
      std::memcpy(a->elems[0].text, "red     ", 8);
      std::memcpy(b->elems[0].text, "green   ", 8);
      return s;
    };
    ASSERT_EQ(sm_r_window("c", 0, 0), 0);
  }
  fld_element *element(int n) { return exe_current_screen()->elem_table[n - 1]; }
  bool said(int message) {
    // A substring is enough, because a message may carry more text, such as the list of allowed
    // ranges.
    for (auto &m : messages())
      if (m.find(sm_msg_get(message)) != std::string::npos) return true;
    return false;
  }
  // Gives element n an edit list of bound records in the order given.
  void set_bounds(int n, std::vector<std::pair<int, std::string>> bounds) {
    std::vector<uint8_t> packed;
    for (auto &b : bounds) {
      // The first byte of a record is its whole length: itself, the kind, the text and the closing
      // zero, so "10" gives 2 + 2 + 1 = 5. One byte limits the text to 252 characters.
      packed.push_back(static_cast<uint8_t>(2 + b.second.size() + 1));
      packed.push_back(static_cast<uint8_t>(b.first));
      packed.insert(packed.end(), b.second.begin(), b.second.end());
      packed.push_back(0);
    }
    // A zero where the next record's length would stand ends the list.
    packed.push_back(0);
    // The field's whole edit list is replaced, so a second call drops the earlier bounds.
    ASSERT_EQ(ext_edits_replace(&element(n)->field->ext, packed.data(), static_cast<int>(packed.size())), 0);
  }
};

TEST_F(FieldChecks, CheckDigits) {
  // For modulus 10, "18" gives 8 + 2 * 1 = 10 and passes, while "19" gives 11. For modulus 11,
  // "35" gives 5 + 2 * 3 = 11 and "36" gives 12.
  struct Case {
    const char *text;
    int modulus, minimum, result, message;
  } cases[] = {
      {"18", 10, 1, 0, 0},
      {"19", 10, 1, -1, SM_CKDIGIT},
      {"35", 11, 1, 0, 0},
      {"36", 11, 1, -1, SM_CKDIGIT},
      {"18", 10, 3, -1, SM_TOO_FEW_DIGITS},
      {"1-8 ", 10, 2, 0, 0},  // only digits count
      {"4992739871", 10, 10, -1, SM_CKDIGIT},
      {"49927398716", 10, 1, 0, 0},
      {"19", 7, 1, 0, 0},  // no such modulus: no check
  };
  for (const Case &c : cases) {
    messages().clear();
    EXPECT_EQ(sm_ckdigit(3, c.text, 0, c.modulus, c.minimum), c.result) << c.text;
    if (c.message) EXPECT_TRUE(said(c.message)) << c.text;
    else EXPECT_TRUE(messages().empty()) << c.text;
  }
  // Field 0: nothing shown.
  messages().clear();
  // The check still fails for field 0; only the message is left out, as there is no field to show
  // it for.
  EXPECT_EQ(sm_ckdigit(0, "19", 0, 10, 1), -1);
  EXPECT_TRUE(messages().empty());
  // The field's own text.
  sm_putfield(3, "35");
  EXPECT_EQ(sm_ckdigit(3, nullptr, 0, 11, 1), 0);
}

TEST_F(FieldChecks, RangeCompare) {
  // The filter decides the order: "9" is below "10" as digits but above "20" as plain text, where
  // the first character settles it. PV_NUMERIC also heeds signs and decimals, so 7.05 is below 7.1
  // and -0 equals 0.
  struct Case {
    const char *a, *b;
    int filter, sign;
  } cases[] = {
      {"0015", "10", PV_DIGITS_ONLY, 1}, {"0015", "20", PV_DIGITS_ONLY, -1}, {"9", "10", PV_DIGITS_ONLY, -1},
      {"000", "1", PV_DIGITS_ONLY, -1},  {"9", "20", PV_UNFILTERED, 1},      {"100", "10", PV_UNFILTERED, 1},
      {"100", "20", PV_UNFILTERED, -1},  {"-0", "0", PV_NUMERIC, 0},         {"-5", "3", PV_NUMERIC, -1},
      {"-5", "-3", PV_NUMERIC, -1},      {"+7", "7.0", PV_NUMERIC, 0},       {"7.05", "7.1", PV_NUMERIC, -1},
      {"012", "9", PV_NUMERIC, 1},
  };
  for (const Case &c : cases) {
    const int r = range_compare(c.a, c.b, c.filter);
    // Only the sign of r is compared, since its size carries no promise.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b << " filter " << c.filter;
  }
}

TEST_F(FieldChecks, RangesOfAField) {
  // Bounds 10..20, compared by the field's filter.
  set_bounds(1, {{ED_MINIMUM, "10"}, {ED_MAXIMUM, "20"}});
  struct Case {
    int filter;
    const char *text;
    int result;
  } one[] = {{PV_DIGITS_ONLY, "0015", 0}, {PV_DIGITS_ONLY, "9", -1}, {PV_UNFILTERED, "9", -1},
             {PV_UNFILTERED, "100", 0}};
  // Unfiltered, "9" sorts after the upper bound "20" and fails, while "100" sorts between "10" and
  // "20" and passes.
  for (const Case &c : one) {
    // Only the filter bits are swapped; the element's other flags in the same byte stay.
    element(1)->eflags[0] = static_cast<uint8_t>((element(1)->eflags[0] & ~EF0_FILTER) | c.filter);
    EXPECT_EQ(range_check(c.text, 1, 0), c.result) << c.text;
  }
  // Two ranges: 1..5 and 10..20.
  element(2)->eflags[0] |= PV_NUMERIC;
  // The order of the records matters: each minimum pairs with the maximum after it. 7 falls into
  // the gap between the two pairs.
  set_bounds(2, {{ED_MINIMUM, "1"}, {ED_MAXIMUM, "5"}, {ED_MINIMUM, "10"}, {ED_MAXIMUM, "20"}});
  messages().clear();
  EXPECT_EQ(range_check("7", 2, 0), -1);
  EXPECT_TRUE(said(SM_OUTRANGE));
  ASSERT_FALSE(messages().empty());
  EXPECT_NE(messages().back().find(": 1 to 5 or 10 to 20"), std::string::npos) << messages().back();
  // A lower bound alone.
  set_bounds(1, {{ED_MINIMUM, "10"}});
  messages().clear();
  EXPECT_EQ(range_check("05", 1, 0), -1);
  ASSERT_FALSE(messages().empty());
  EXPECT_NE(messages().back().find(": at least 10"), std::string::npos) << messages().back();
  // Lying within one of the ranges is enough: 12 fits the second and 3 the first.
  EXPECT_EQ(range_check("12", 2, 0), 0);
  EXPECT_EQ(range_check("3", 2, 0), 0);
  EXPECT_EQ(range_check("anything", 3, 0), 0);  // no bounds
}

TEST_F(FieldChecks, ItemMatchingAndTableLookup) {
  EXPECT_EQ(itsel_match(3, 5, 3, "red  ", "red"), 1);
  EXPECT_EQ(itsel_match(3, 3, 8, "red", "red"), 1);
  EXPECT_EQ(itsel_match(3, 5, 8, "red  ", "red"), 0);  // an untrimmed item is longer
  EXPECT_EQ(itsel_match(3, 2, 8, "re", "red"), 0);
  sm_putfield(2, "beta");
  // The start value of -1 shows that the 0 expected below was really stored by the call.
  int occ = -1;
  EXPECT_EQ(itsel_find("beta", &occ, 6), 2);
  EXPECT_EQ(occ, 0);
  // Empty text finds nothing, although fields 1 and 3 are empty themselves.
  EXPECT_EQ(itsel_find("", &occ, 6), 0);
  EXPECT_EQ(nav_goto_field_spec("beta", 6), 0);
  EXPECT_EQ(exe_current_screen()->cur_elem, element(2));

  scr_record *s = exe_current_screen();
  EXPECT_EQ(itsel_tablook_check(1, 0, "green", "colours", 8), 0);
  EXPECT_EQ(exe_current_screen(), s);  // the lookup screen is gone again
  messages().clear();
  EXPECT_EQ(itsel_tablook_check(1, 0, "blue", "colours", 8), -1);
  EXPECT_TRUE(said(SM_TABLOOK));
  // A failed lookup moves the cursor to the field checked; it stood on element 2 before.
  EXPECT_EQ(s->cur_elem, element(1));
  // A lookup screen that cannot be opened counts as a failed check, not as a pass.
  EXPECT_EQ(itsel_tablook_check(1, 0, "green", "no such screen", 8), -1);
}

// While the lookup screen opens, the event record names the field checked;
// afterwards the one before is back and the remembered cursor is forgotten.
grid_func_event seen_event{};
int record_event(int cls, int subtype, void *, int) {
  if (cls == EXE_EV_SCREEN && subtype == 0)
    if (const grid_func_event *ev = grid_current_event()) seen_event = *ev;
  return 0;
}

TEST_F(FieldChecks, TableLookupPublishesItsEvent) {
  seen_event = {};
  // A known position is set first, so that the row of -1 at the end can only come from the lookup.
  fw::exe::state().cursor = fw::exe::CursorState{4, 7};
  exe_event_fn before = exe_set_event_hook(&record_event);
  EXPECT_EQ(itsel_tablook_check(3, 2, "red", "colours", 8), 0);
  // The earlier hook goes back before the expectations, so nothing after the lookup is recorded.
  exe_set_event_hook(before);
  EXPECT_EQ(seen_event.field, 3);
  EXPECT_EQ(seen_event.occurrence, 2);
  EXPECT_EQ(grid_current_event(), nullptr);
  EXPECT_EQ(fw::exe::state().cursor.row, -1);
}

// Validation runs the pattern, mask, range and check-digit edits on a field
// with data and reports the first failure.
TEST_F(FieldChecks, ValidationRunsTheChecks) {
  uint8_t form[RX_MAX_FORM + 1];
  int length = 0, where = 0;
  ASSERT_EQ(rx_compile("[a-z][a-z]*", form, &length, &where), 0);
  // The compiled pattern is stored with its explicit length, as binary data cannot rely on a
  // terminator.
  ASSERT_EQ(ext_edit_set(&element(1)->field->ext, 42, form, length), 0);
  set_bounds(2, {{ED_MINIMUM, "10"}});
  element(2)->eflags[0] |= PV_DIGITS_ONLY;
  ASSERT_EQ(ext_edit_set_str(&element(3)->field->ext, 15, "10 1"), 0);
  // The message tells where a pattern failed: "1ab" breaks it at the first character and gives
  // SM_RX1, "ab1" only later and gives SM_RX3.
  struct Case {
    int field;
    const char *text;
    int result, message;
  } cases[] = {
      {1, "abc", 0, 0}, {1, "1ab", -1, SM_RX1}, {1, "ab1", -1, SM_RX3}, {2, "12", 0, 0}, {2, "9", -1, SM_OUTRANGE},
      {3, "18", 0, 0},  {3, "19", -1, SM_CKDIGIT},
  };
  for (const Case &c : cases) {
    sm_putfield(c.field, c.text);
    // Clearing comes after sm_putfield, so that only messages from the validation count.
    messages().clear();
    EXPECT_EQ(sm_fval(c.field), c.result) << c.text;
    if (c.message) { EXPECT_TRUE(said(c.message)) << c.text << (messages().empty() ? "" : messages()[0]); }
  }
  // The engine's own loops may switch the edit checks off.
  const int old = exe_modal_input_set(EXE_MODAL_NO_VALIDATION);
  for (const Case &c : cases) {
    sm_putfield(c.field, c.text);
    // With the mode on, even the values refused above pass.
    EXPECT_EQ(sm_fval(c.field), 0) << c.text;
  }
  // The mode must be restored before the next step, or sm_fval would return 0 without looking at
  // the pattern.
  exe_modal_input_set(old);
  // A damaged stored pattern is refused, not read past its end.
  const uint8_t bad[] = {RX_CLASS, 0, 31, 0xFF};
  ASSERT_EQ(ext_edit_set(&element(1)->field->ext, 42, bad, sizeof bad), 0);
  sm_putfield(1, "abc");
  // "abc" passed with the intact pattern, so this failure comes from the damaged one.
  EXPECT_EQ(sm_fval(1), -1);
}

}  // namespace

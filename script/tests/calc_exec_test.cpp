// Calculations: format prefixes, every assignment case, substrings, dates,
// amounts, errors with their positions, and validation's math edit.
#include <gtest/gtest.h>

#include <string>

#include "executive/amounts.h"
#include "executive/field_values.h"
#include "executive/tests/exe_fixture.h"
#include "executive/input_loop.h"
#include "script/calc.h"
#include "script/calc_exec.h"
#include "script/vorl_compile.h"
#include "script/vorl_state.h"

using namespace fwtest;

namespace {

// Each test starts with screen "s" open. Its fields are numbered 1 to 11 in the order they are
// added, and those numbers are what run() takes as the calculation's context, for example 9 for
// "arr".
class CalcExecTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    // The screen is built by this callback when the library entry is used, so date_, amt_ and
    // calc_ are null until sm_jform has opened the form. That is why the edits below are attached
    // after it and not here.
    library()["s"] = [this] {
      scr_record *s = new_screen(20, 60);
      add_field(s, 1, 1, 10, 1, "a");                 // 1
      add_field(s, 2, 1, 10, 1, "b");                 // 2
      add_field(s, 3, 1, 10, 1, "name");              // 3
      date_ = add_field(s, 4, 1, 10, 1, "d");         // 4
      amt_ = add_field(s, 5, 1, 12, 1, "amt");        // 5
      add_field(s, 6, 1, 10, 1, "src");               // 6
      calc_ = add_field(s, 7, 1, 10, 1, "in");        // 7
      add_field(s, 8, 1, 10, 1, "out");               // 8
      add_field(s, 9, 1, 6, 3, "arr");                // 9..11
      return s;
    };
    ASSERT_EQ(sm_jform("s"), 0);
    ASSERT_EQ(ext_edit_set_str(&date_->ext, ED_UDATETIME, "n%d.%m.%4y"), 0);
    edit_amount_format f{};
    f.fill = ' ';
    f.rounding = '.';
    f.decimal_mark = '.';
    // Equal minimum and maximum fix the number of decimals, which is why a plain "12" shows up as
    // "12.00" in the amount test.
    f.min_decimals = f.max_decimals = 2;
    f.separator = ',';
    f.placement = 'l';
    ASSERT_EQ(ext_edit_set(&amt_->ext, ED_AMOUNT, &f, EDIT_AMOUNT_SIZE), 0);
  }
  void TearDown() override {
    fw::script::vorl_reset();
    ExecTest::TearDown();
  }
  // A field's text without the blanks that right-justified values have.
  static std::string get(const char *name) {
    char buf[256] = "";
    sm_n_getfield(buf, name);
    std::string t = buf;
    // A blank or empty field gives npos here, and substr(npos) would throw. The min turns it into
    // the text's size, so the result is an empty string.
    return t.substr(std::min(t.find_first_not_of(' '), t.size()));
  }
  // The calculation's message, and its fault position as an offset.
  static int run(const char *text, int *at = nullptr, int field = 1, int occurrence = 0) {
    const char *where = nullptr;
    int rc = calc_exec(field, occurrence, text, 0, &where);
    // -1 says that no position was reported, which keeps it apart from offset 0, a fault at the
    // first character.
    if (at) *at = where ? static_cast<int>(where - text) : -1;
    return rc;
  }
  fld_record *date_ = nullptr, *amt_ = nullptr, *calc_ = nullptr;
};

TEST_F(CalcExecTest, AssignmentsAndFormats) {
  EXPECT_EQ(run("a = 1; b = a + 1"), 0);
  EXPECT_EQ(get("a"), "1");
  EXPECT_EQ(get("b"), "2");
  // A prefix formats its own statement only.
  EXPECT_EQ(run("%.2 a = 1; b = 3"), 0);
  EXPECT_EQ(get("a"), "1.00");
  EXPECT_EQ(get("b"), "3");
  EXPECT_EQ(run("%t10.2 a = 2.567"), 0);
  // Rounding would have given 2.57. The padding to width 10 is not seen here because get() strips
  // leading blanks.
  EXPECT_EQ(get("a"), "2.56") << "width 10, truncated to 2 places";
  EXPECT_EQ(run("a = 7 / 2"), 0);
  EXPECT_EQ(get("a"), "3.5");
  EXPECT_EQ(run("a = \"text\""), 0);
  EXPECT_EQ(get("a"), "text");
  EXPECT_EQ(run("\\  a = 5 > 2"), 0) << "one leading backslash is skipped";
  EXPECT_EQ(get("a"), "1");
  // sm_calc takes the same field, occurrence and text, but a bad calculation gives -1 and not the
  // message number that calc_exec returns.
  EXPECT_EQ(sm_calc(1, 0, "b = 9"), 0);
  EXPECT_EQ(get("b"), "9");
  EXPECT_EQ(sm_calc(1, 0, "b = "), -1);
}

TEST_F(CalcExecTest, Substrings) {
  sm_n_putfield("name", "abcdef");
  EXPECT_EQ(run("name(3,2) = \"xy\""), 0);
  // Positions count from 1, so (3,2) covers "cd".
  EXPECT_EQ(get("name"), "abxyef");
  sm_n_putfield("name", "abc");
  EXPECT_EQ(run("name(8) = \"z\""), 0);
  // Starting past the end of "abc" fills the gap, positions 4 to 7, with blanks before "z" lands
  // at 8.
  EXPECT_EQ(get("name"), "abc    z");
  sm_n_putfield("name", "abcdef");
  EXPECT_EQ(run("name(2,3) = \"z\""), 0);
  // (2,3) covers "bcd". The one character value takes position 2, and 3 and 4 are blanked.
  EXPECT_EQ(get("name"), "az  ef") << "the rest of the length is blanks";
  sm_n_putfield("name", "abcdef");
  EXPECT_EQ(run("name(2,0) = \"z\""), 0);
  EXPECT_EQ(get("name"), "abcdef") << "a length of 0 writes nothing";
  // The field is 10 wide, so position 12 lies outside it. The call still succeeds.
  EXPECT_EQ(run("name(12) = \"z\""), 0);
  EXPECT_EQ(get("name"), "abcdef") << "nothing is written past the item";
}

TEST_F(CalcExecTest, DatesAndAmounts) {
  EXPECT_EQ(run("d = 0"), 0);
  // Numbers count days from 1.1.1753, which is day 0.
  EXPECT_EQ(get("d"), "1.1.1753");
  // Day 3012154 would be the first of January 10000, so this number is a day beyond that and is
  // refused.
  EXPECT_EQ(run("d = 3012155"), SM_INVDATE);
  EXPECT_EQ(run("d = \"31.12.1999\""), 0);
  EXPECT_EQ(get("d"), "31.12.1999") << "a date text is stored as it is";
  sm_n_putfield("src", "12");
  EXPECT_EQ(run("amt = src"), 0);
  EXPECT_EQ(get("amt"), "12.00");
  EXPECT_EQ(run("amt = \"\""), 0);
  // An empty value stays empty and is not formatted as 0.00.
  EXPECT_EQ(get("amt"), "");
}

TEST_F(CalcExecTest, ErrorsAndTheirPlaces) {
  sm_n_putfield("a", "old");
  sm_n_putfield("b", "old");
  // The offset points at the token that broke the rule. In "a b = 1" it is the "b" at 2, where an
  // equals sign had to follow, and in "a = 1; b = nosuch" it is the unknown name at 11. A text
  // without any statement has no position and gives -1.
  struct Case {
    const char *text;
    int rc;
    int at;
  } cases[] = {
      {"a = 1 b = 2", SM_EXCESS, 6},
      {"5 = 1", SM_DESTINATION, 0},
      {"a b = 1", SM_EQUALS, 2},
      {"%t a = 1", SM_FORMAT, 0},
      {"a = 1; b = nosuch", SM_FNUM, 11},
      {"", SM_NOARGS, -1},
      {"   ", SM_NOARGS, -1},
  };
  for (const Case &c : cases) {
    // run() stores -1 or an offset, so -2 would show that it had not stored anything.
    int at = -2;
    EXPECT_EQ(run(c.text, &at), c.rc) << c.text;
    EXPECT_EQ(at, c.at) << c.text;
  }
  EXPECT_EQ(get("a"), "1") << "statements before the failing one stay made";
  EXPECT_EQ(get("b"), "old");
  // The assignment itself is valid. The error comes from the context occurrence, -1.
  EXPECT_EQ(run("a = 1", nullptr, 1, -1), SM_FNUM);
}

TEST_F(CalcExecTest, ArraysUseTheContextOccurrence) {
  // Without a subscript "arr" means the context occurrence, here 2.
  EXPECT_EQ(run("arr = 5", nullptr, 9, 2), 0);
  sm_i_putfield("arr", 1, "4");
  char buf[32] = "";
  sm_i_getfield(buf, "arr", 2);
  EXPECT_STREQ(buf, "5");
  // An unsigned subscript is absolute and a signed one is relative to the context: [-1] from
  // occurrence 2 reads occurrence 1, which holds 4, and 4 + 1 goes to occurrence 3.
  EXPECT_EQ(run("arr[3] = arr[-1] + 1", nullptr, 9, 2), 0);
  sm_i_getfield(buf, "arr", 3);
  EXPECT_STREQ(buf, "5") << "[-1] is occurrence 1 from occurrence 2";
}

TEST_F(CalcExecTest, ValidationRunsTheMathEdit) {
  // The calculation hangs on "in" but writes "out", so validating one field changes another: 21 *
  // 2 gives 42.
  ASSERT_EQ(ext_edit_set_str(&calc_->ext, ED_CALC, "out = in * 2"), 0);
  sm_n_putfield("in", "21");
  EXPECT_EQ(sm_n_fval("in"), 0);
  EXPECT_EQ(get("out"), "42");
  ASSERT_EQ(ext_edit_set_str(&calc_->ext, ED_CALC, "out = nosuch"), 0);
  sm_n_putfield("in", "3");
  // Emptied first so that what is found afterwards comes from this validation.
  messages().clear();
  EXPECT_EQ(sm_n_fval("in"), -1);
  EXPECT_FALSE(messages().empty()) << "the message is shown as a field error";
}

}  // namespace

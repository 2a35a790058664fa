// The text scanners that resolve field references and window counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/reference_scan.h"
#include "foundation/runtime_options.h"
#include "foundation/util/text_scan.h"

namespace {

// Runs the text scanners over short literals and checks three things together: the result, what
// was stored, and where the caller's pointer ends up, since a caller goes on reading from there.
// The first fixture opens no window, so a field name can be scanned but not resolved, and those
// cases must fail. The second fixture, further down, pushes a window with two filled fields and
// feeds the same scanners names that do resolve. Both reset the text state first, so no case
// depends on an earlier test.
class ReferenceScan : public ::testing::Test {
 protected:
  // Setting the option returns its former value, which TearDown puts back so that the octal
  // setting does not leak into other tests.
  void SetUp() override {
    fw::text::reset();
    saved_octal_ = sm_option(OCTAL_SUPPORT, 0);
  }
  void TearDown() override { sm_option(OCTAL_SUPPORT, saved_octal_); }
  int saved_octal_ = 0;
};

// The pointer can move even when the result is -1: "#-1" consumes all three characters, "#+1" only
// the '#'. A name ends before '!', so "main.frm!f" consumes 8 characters and leaves the field
// part, while "!x" has no name at all and consumes nothing.
TEST_F(ReferenceScan, ScreenRefs) {
  struct Case {
    const char *text;
    int result;
    const char *name;
    int consumed;
  } cases[] = {{"#3 ", 3, "", 2},       {"#-1", -1, "", 3},  // no window open: -1 - 1 < 0
               {"#+1", -1, "", 1},      {"#", -1, "", 1},     {"*x", 0, "*", 1},
               {"main.frm!f", 0, "main.frm", 8}, {"!x", -1, "", 0}};
  for (const auto &c : cases) {
    // The junk shows whether the scanner empties the name itself in the cases that expect "".
    char name[261] = "junk";
    const char *p = c.text;
    EXPECT_EQ(txt_scan_screen_ref(&p, name), c.result) << c.text;
    EXPECT_STREQ(name, c.name) << c.text;
    EXPECT_EQ(p - c.text, c.consumed) << c.text;
  }
  // An overlong name is cut to 260 characters plus the end byte, yet all 300 are consumed, so the
  // tail is not left behind to be read as something else.
  std::string longname(300, 'n');
  char name[261];
  const char *p = longname.c_str();
  EXPECT_EQ(txt_scan_screen_ref(&p, name), 0);
  EXPECT_EQ(std::strlen(name), 260u);
  EXPECT_EQ(*p, '\0');
}

// A backslash goes only when the character after it is escapable: in "a\:b\q" the first one is
// dropped and the second stays, which makes 5 characters stored.
TEST_F(ReferenceScan, Values) {
  struct Case {
    const char *text;
    int n;
    int result;
    const char *stored;
    const char *rest;
  } cases[] = {
      {"'it\\'s' x", 10, 4, "it's", " x"},
      {"  \"a\\:b\\q\"", 10, 5, "a:b\\q", ""},
      {"`abcdef`,", 3, 3, "abc", ","},
      {"'open", 10, -1, "", nullptr},
      {"-3.5}", 10, 4, "-3.5", "}"},
      {"123456 ", 3, 3, "123", " "},  // count stored, not the literal's length
  };
  for (const auto &c : cases) {
    char out[16] = {};
    const char *p = c.text;
    // The limit bounds what is stored, not what is consumed: `abcdef` with a limit of 3 stores
    // "abc" and still moves past the closing quote to the comma.
    EXPECT_EQ(txt_scan_value(&p, out, c.n, 0, 0), c.result) << c.text;
    if (c.result >= 0) {
      EXPECT_EQ(std::string(out, size_t(c.result)), c.stored) << c.text;
      EXPECT_STREQ(p, c.rest) << c.text;
    } else {
      // An unclosed quote leaves the pointer at the start, so the caller can try another reading
      // of the same text.
      EXPECT_EQ(p, c.text);
    }
  }
  EXPECT_EQ(txt_is_escapable(':'), 1);
  EXPECT_EQ(txt_is_escapable('n'), 0);
}

TEST_F(ReferenceScan, UnresolvedReferencesFail) {
  char out[8];
  const char *p = "  cust";
  EXPECT_EQ(txt_scan_value(&p, out, 8, 0, 0), -1);
  p = "  cust)";
  EXPECT_EQ(txt_scan_int_or_ref(&p, 0, 0), -1);
  EXPECT_STREQ(p, "cust)");  // moved to the reference, not past it
  p = "cust";
  // Unlike the integer scan above, a failed parse does not move the pointer.
  EXPECT_EQ(txt_parse_reference(&p), nullptr);
  EXPECT_STREQ(p, "cust");
  p = "cust";
  EXPECT_EQ(txt_resolve_reference(nullptr, &p, 0, 0, 2), 1);  // the syntax is fine
  p = "9";
  // A digit cannot begin a reference, so this fails on syntax alone, where "cust" passed without
  // any such field.
  EXPECT_EQ(txt_resolve_reference(nullptr, &p, 0, 0, 2), 0);
}

// A sign goes into rel and the magnitude into values: "-4" gives 4 and -1, an unsigned number
// gives 0 in rel. Fewer items than asked for are fine, "(5)" returns 1, but a third item where two
// are allowed fails the whole list. The parentheses may be left out, as in "7 8".
TEST_F(ReferenceScan, PositionLists) {
  struct Case {
    const char *text;
    int n;
    int result;
    int values[3];
    int rel[3];
    const char *rest;
  } cases[] = {
      {"(3,+2)x", 2, 2, {3, 2}, {0, 1}, "x"},
      {" ( 1 , -4 , 6 ) ", 3, 3, {1, 4, 6}, {0, -1, 0}, " "},
      {"(5)", 3, 1, {5}, {0}, ""},
      {"(1,2,3)", 2, -1, {1, 2}, {0, 0}, nullptr},
      {"7 8", 2, 2, {7, 8}, {0, 0}, ""},
      {"(4,name)", 2, -1, {4}, {0}, nullptr},  // the reference does not resolve
  };
  for (const auto &c : cases) {
    // No case expects -9, so a slot the scanner failed to write shows up in the comparison.
    int values[3] = {-9, -9, -9}, rel[3] = {-9, -9, -9};
    const char *p = c.text;
    EXPECT_EQ(txt_scan_position_list(&p, values, rel, 0, 0, c.n), c.result) << c.text;
    // After a failure the arrays may be partly filled, so their contents are not compared.
    int items = c.result >= 0 ? c.result : 0;
    for (int i = 0; i < items; i++) {
      EXPECT_EQ(values[i], c.values[i]) << c.text << " item " << i;
      EXPECT_EQ(rel[i], c.rel[i]) << c.text << " item " << i;
    }
    if (c.rest) {
      EXPECT_STREQ(p, c.rest) << c.text;
    }
  }
}

// Starts count from 1, and 0 means the same as 1; a length of 0 or less runs to the end of the
// text without its trailing blanks. Start 7 is therefore the 'w', and a length of 300 is cut at
// the end. Start 255 lies past the text but still gives "", while 256 is refused with a null
// pointer.
TEST_F(ReferenceScan, ReferenceTextSubstrings) {
  char data[] = "Hello world   ";
  struct Case {
    int start, length;
    const char *part;
  } cases[] = {{0, 0, "Hello world"}, {7, 0, "world"}, {1, 5, "Hello"}, {7, -1, "world"},
               {3, 300, "llo world"}, {255, 0, ""},    {256, 0, nullptr}};
  for (const auto &c : cases) {
    edit_item_ref ref;
    edit_ref_init(&ref);
    ref.data = data;
    // 14 here: the three trailing blanks count, the end byte does not.
    ref.length = sizeof data - 1;
    ref.sub_start = c.start;
    ref.sub_length = c.length;
    char buffer[256];
    const char *part = txt_ref_text(&ref, buffer);
    if (!c.part) {
      EXPECT_EQ(part, nullptr);
    } else {
      ASSERT_NE(part, nullptr);
      EXPECT_STREQ(part, c.part) << c.start << "," << c.length;
    }
  }
}

}  // namespace

#include "executive/tests/exe_fixture.h"

namespace {

// References that resolve: the scanners read the field's text.
class ReferenceScanFields : public fwtest::ExecTest {
 protected:
  // The values are put by field name, so this is done last, once the window is on the stack and
  // its name index is built.
  void SetUp() override {
    ExecTest::SetUp();
    fw::text::reset();
    s = fwtest::new_screen(10, 40);
    fwtest::add_field(s, 0, 0, 6, 1, "rows");
    fwtest::add_field(s, 1, 0, 10, 1, "name");
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    edit_name_index_build(s);
    exe_screen_start(1);
    ASSERT_EQ(sm_n_putfield("rows", "12"), 0);
    ASSERT_EQ(sm_n_putfield("name", "Smith"), 0);
  }
  scr_record *s = nullptr;
};

TEST_F(ReferenceScanFields, NumbersAndValuesComeFromTheField) {
  const char *p = "  rows)";
  EXPECT_EQ(txt_scan_int_or_ref(&p, 0, 0), 12);
  EXPECT_STREQ(p, "rows)");  // left at the reference

  struct Case {
    const char *text;
    int n;
    int result;
    const char *stored;
    const char *rest;
  } cases[] = {{" name x", 10, 5, "Smith", "x"}, {"name", 3, 3, "Smi", ""}, {"rows,", 10, 2, "12", ","}};
  for (const auto &c : cases) {
    char out[16] = {};
    p = c.text;
    // A value scan moves past the reference and the blank after it, whereas the integer scan above
    // stopped in front of the name.
    EXPECT_EQ(txt_scan_value(&p, out, c.n, 0, 0), c.result) << c.text;
    EXPECT_EQ(std::string(out, size_t(c.result > 0 ? c.result : 0)), c.stored) << c.text;
    EXPECT_STREQ(p, c.rest) << c.text;
  }

  // Fields in a window's position list: the list goes on after each one.
  struct List {
    const char *text;
    int result;
    int values[2], rel[2];
    const char *rest;
  } lists[] = {{"(rows, +2) x", 2, {12, 2}, {0, 1}, " x"},
               {"(3,-rows)", 2, {3, 12}, {0, -1}, ""},
               {"(rows)", 1, {12}, {0}, ""},
               {"(nosuch, 2)", -1, {}, {}, nullptr}};
  for (const auto &l : lists) {
    int values[2] = {-9, -9}, rel[2] = {-9, -9};
    p = l.text;
    // A sign before a name works as it does before a number: "-rows" stores the field's 12 with -1
    // in rel.
    EXPECT_EQ(txt_scan_position_list(&p, values, rel, 0, 0, 2), l.result) << l.text;
    for (int i = 0; i < l.result; ++i) {
      EXPECT_EQ(values[i], l.values[i]) << l.text << " item " << i;
      EXPECT_EQ(rel[i], l.rel[i]) << l.text << " item " << i;
    }
    if (l.rest) { EXPECT_STREQ(p, l.rest) << l.text; }
  }

  p = "name rest";
  edit_item_ref *ref = txt_parse_reference(&p);
  ASSERT_NE(ref, nullptr);
  EXPECT_STREQ(p, "rest");
  char buffer[256];
  EXPECT_STREQ(txt_ref_text(ref, buffer), "Smith");
  // The parsed reference belongs to the caller, who must free it.
  edit_ref_free(ref, 1);
}

}  // namespace

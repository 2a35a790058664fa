/*
 * Checks the code page 1252 character functions and the scanners that read integers, numbers,
 * designators, words and bracketed text. Most of the scanners take the address of a text pointer
 * and move it past what they accept, so the tables give both a result and a count of characters
 * consumed. The scanner tests run in a fixture that resets the scanning state and puts the octal
 * option back, because both would otherwise carry over from test to test. The character tests keep
 * no such state and are plain tests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "foundation/util/char_class.h"
#include "foundation/util/text_scan.h"

namespace {

class TextScan : public ::testing::Test {
 protected:
  // sm_option hands back the former value while setting the new one; TearDown restores it, which
  // also undoes the per-case settings made in StrtolTable.
  void SetUp() override {
    fw::text::reset();
    saved_octal_ = sm_option(OCTAL_SUPPORT, 0);
  }
  void TearDown() override { sm_option(OCTAL_SUPPORT, saved_octal_); }
  int saved_octal_ = 0;
};

TEST(CharClass, Windows1252Table) {
  // The flags are compared for equality, so a class function has to return exactly 1, not just
  // something nonzero. 0xFF pairs with 0x9F, which no fixed case offset would give, and 0xDF and
  // 0xB5 are lower case letters whose upper case is themselves. For 0x1E9 the low byte is 0xE9,
  // hence 0xC9 and 0xE9.
  struct Case {
    int c;
    int alpha, upper, lower, alnum, to_upper, to_lower;
  } cases[] = {
      {'a', 1, 0, 1, 1, 'A', 'a'},   {'Z', 1, 1, 0, 1, 'Z', 'z'},   {'5', 0, 0, 0, 1, '5', '5'},
      {'_', 0, 0, 0, 0, '_', '_'},   {0xE9, 1, 0, 1, 1, 0xC9, 0xE9}, {0xC9, 1, 1, 0, 1, 0xC9, 0xE9},
      {0xFF, 1, 0, 1, 1, 0x9F, 0xFF}, {0x9F, 1, 1, 0, 1, 0x9F, 0xFF}, {0x8A, 1, 1, 0, 1, 0x8A, 0x9A},
      {0x9C, 1, 0, 1, 1, 0x8C, 0x9C}, {0xDF, 1, 0, 1, 1, 0xDF, 0xDF}, {0xD7, 0, 0, 0, 0, 0xD7, 0xD7},
      {0xF7, 0, 0, 0, 0, 0xF7, 0xF7}, {0xB5, 1, 0, 1, 1, 0xB5, 0xB5}, {0xA9, 0, 0, 0, 0, 0xA9, 0xA9},
      {0x80, 0, 0, 0, 0, 0x80, 0x80}, {0x1E9, 1, 0, 1, 1, 0xC9, 0xE9},  // low 8 bits only
      {0x88, 1, 0, 0, 1, 0x88, 0x88},  // a letter without case
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(sm_isalpha(c.c), c.alpha);
    EXPECT_EQ(sm_isupper(c.c), c.upper);
    EXPECT_EQ(sm_islower(c.c), c.lower);
    EXPECT_EQ(sm_isalnum(c.c), c.alnum);
    EXPECT_EQ(sm_toupper(c.c), c.to_upper);
    EXPECT_EQ(sm_tolower(c.c), c.to_lower);
  }
  EXPECT_TRUE(sm_ispunct('!'));
  // 0xA1 is a punctuation mark in the code page, yet only the ASCII mark above is expected to
  // count.
  EXPECT_FALSE(sm_ispunct(0xA1));
  EXPECT_TRUE(sm_iscntrl('\t'));
  EXPECT_FALSE(sm_iscntrl('a'));
}

// On Windows the classes come from the system; our table must say the same.
TEST(CharClass, SystemAndTableAgreeOnEveryByte) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(sm_isalpha(c), fw::chars::cp1252_isalpha(c));
    EXPECT_EQ(sm_isupper(c), fw::chars::cp1252_isupper(c));
    EXPECT_EQ(sm_islower(c), fw::chars::cp1252_islower(c));
    EXPECT_EQ(sm_isalnum(c), fw::chars::cp1252_isalnum(c));
    EXPECT_EQ(sm_toupper(c), fw::chars::cp1252_toupper(c));
    EXPECT_EQ(sm_tolower(c), fw::chars::cp1252_tolower(c));
  }
}

TEST(CharClass, CaseInsensitiveCompare) {
  // A length of -1 compares up to the terminators. With length 3 the differing fourth letters are
  // not reached, and with length 0 nothing is compared, so the texts count as equal.
  EXPECT_EQ(rt_strnicmp("caf\xE9", "CAF\xC9", -1), 0);
  EXPECT_EQ(rt_strnicmp("abcX", "ABCy", 3), 0);
  EXPECT_LT(rt_strnicmp("abcX", "ABCy", -1), 0);
  EXPECT_GT(rt_strnicmp("abcd", "abc", -1), 0);
  EXPECT_EQ(rt_strnicmp("abc", "xyz", 0), 0);
}

TEST_F(TextScan, ScanIntTable) {
  // A fraction is passed over but dropped: in the first case two blanks and the six characters of
  // -12.75 make 8 consumed, with the value -12.
  struct Case {
    const char *text;
    int value;
    int consumed;
  } cases[] = {
      {"  -12.75x", -12, 8},
      {"+7,", 7, 2},
      {"42", 42, 2},
      {"x", 0, 0},
      {"2147483647", INT_MAX, 10},
      {"99999999999999999999 rest", INT_MAX, 20},  // saturates, consumes the run
      {"-2147483648", INT_MIN, 11},
      {"-99999999999999999999", INT_MIN, 21},
      {"4294967297", INT_MAX, 10},  // would wrap to 1 without the guard
  };
  for (const auto &c : cases) {
    const char *p = c.text;
    EXPECT_EQ(txt_scan_int(&p), c.value) << c.text;
    EXPECT_EQ(p - c.text, c.consumed) << c.text;
  }
  EXPECT_EQ(txt_skip_space(nullptr), nullptr);
}

TEST_F(TextScan, StrtolTable) {
  // With base 0 the prefix picks the base, and a leading 0 means octal only when the option is on:
  // 017 is then 1*8+7 = 15, otherwise 17. A prefix without a valid digit after it is read as the
  // single digit 0. Results stop at the int limits although the type is long.
  struct Case {
    const char *text;
    int base;
    int octal;
    long value;
    int consumed;
    int picked;
  } cases[] = {
      {"0b101", 0, 0, 5, 5, 2},      {"0x1f", 0, 0, 31, 4, 16},  {"0X1F", 0, 0, 31, 4, 16},
      {"017", 0, 0, 17, 3, 10},      {"017", 0, 1, 15, 3, 8},    {"12z", 0, 0, 12, 2, 10},
      {" -0x10", 0, 0, -16, 6, 16},  {"0x", 0, 0, 0, 1, 10},     {"0b2", 0, 0, 0, 1, 10},
      {"zz", 36, 0, 1295, 2, 36},    {"777", 8, 0, 511, 3, 8},   {"0x7fffffffff", 0, 0, INT_MAX, 12, 16},
      {"-1111111111111111111111111111111111111111", 2, 0, INT_MIN, 41, 2},
  };
  for (const auto &c : cases) {
    sm_option(OCTAL_SUPPORT, c.octal);
    const char *p = c.text;
    EXPECT_EQ(rt_strtol(&p, c.base), c.value) << c.text;
    EXPECT_EQ(p - c.text, c.consumed) << c.text;
    if (c.base == 0) {
      // Starts at a value that is no base, so a call that fails to store its choice shows up.
      int base = -1;
      p = c.text;
      EXPECT_EQ(rt_strtol_base(&p, &base), c.value) << c.text;
      EXPECT_EQ(base, c.picked) << c.text;
    }
  }
}

TEST_F(TextScan, NumberLength) {
  // The length leaves out leading blanks, as in the case with +4, and is 0 when the number runs
  // into something that cannot end it, such as 12a or 1.2.3.
  struct Case {
    const char *text;
    int length;
  } cases[] = {{"12,5)", 2}, {"12a", 0},  {"0x1F)", 4}, {"-3.5}", 4}, {"  +4 ", 2},
               {"-)", 1},    {".", 1},    {"", 0},      {"1.2.3", 0}, {"7", 1}};
  for (const auto &c : cases) EXPECT_EQ(txt_number_length(c.text), c.length) << c.text;
}

TEST_F(TextScan, Designators) {
  // A signed number counts from base: #+2 with base 5 gives 7, while #-7 would give -2 and is
  // refused with -1. A plain name or a star gives 0 and an @ name gives -2. The last name has 40
  // characters; all are consumed but only 31 fit in out beside the terminator.
  struct Case {
    const char *text;
    int base;
    int result;
    const char *out;
    int consumed;
  } cases[] = {
      {"#+2 x", 5, 7, "#+2", 3},  {"#-7", 5, -1, "", 0},      {"#0", 5, -1, "", 0},
      {"#3;", 5, 3, "#3", 2},     {"#-2", 5, 3, "#-2", 3},    {"#x", 5, -1, "", 0},
      {"#3a", 5, -1, "", 0},      {"*", 5, 0, "*", 1},        {"@name rest", 5, -2, "@name", 5},
      {"cust_no[2]", 5, 0, "cust_no", 7}, {"9abc", 5, -1, "", 0}, {"@", 5, -1, "", 0},
      {"#+99999999999", INT_MAX, INT_MAX, "#+99999999999", 13},
      {"a_very_long_field_name_beyond_thirty_one", 0, 0, "a_very_long_field_name_beyond_t", 40},
  };
  for (const auto &c : cases) {
    // The filler shows that a refused designator leaves an empty text rather than the old
    // contents.
    char out[32] = "junk";
    const char *p = c.text;
    EXPECT_EQ(txt_scan_designator(&p, out, c.base), c.result) << c.text;
    EXPECT_STREQ(out, c.out) << c.text;
    EXPECT_EQ(p - c.text, c.consumed) << c.text;
  }
  EXPECT_EQ(txt_ident_length("9x"), 0);
  EXPECT_EQ(txt_ident_length("a$b.c_d+e"), 7);
}

TEST_F(TextScan, Words) {
  // Room for three letters and the terminator, so abcdef is stored as abc while the pointer still
  // passes the whole word.
  char out[4];
  const char *p = "abcdef ghi";
  EXPECT_EQ(txt_scan_word(&p, out, sizeof out), 3);
  EXPECT_STREQ(out, "abc");
  EXPECT_STREQ(p, " ghi");
  EXPECT_EQ(txt_scan_word(&p, out, sizeof out), 0);  // no leading skip
  EXPECT_STREQ(out, "");
  p = "xy";
  // With no room at all the word is passed over just the same.
  EXPECT_EQ(txt_scan_word(&p, out, 0), 0);
  EXPECT_STREQ(p, "");
}

TEST_F(TextScan, FindEnd) {
  const char *t = "(a(b)c)d";
  // The result points just behind the bracket that closes the first one, with inner pairs counted
  // on the way.
  EXPECT_STREQ(txt_find_end(t, '(', ')'), "d");
  t = "(a')'b)c";
  EXPECT_STREQ(txt_find_end(t, '(', ')'), "c");
  t = "(a'x\\'y)'b)c";  // an escaped quote does not close the quoted part
  EXPECT_STREQ(txt_find_end(t, '(', ')'), "c");
  EXPECT_EQ(txt_find_end("(a(b)", '(', ')'), nullptr);
  // The quote is never closed, so the bracket after it is part of the quoted text and no end is
  // found.
  EXPECT_EQ(txt_find_end("(a'b)", '(', ')'), nullptr);
  EXPECT_STREQ(txt_find_end("{x}}", '{', '}'), "}");
}

TEST_F(TextScan, DecimalPointFallsBackToTheCLibrary) {
  EXPECT_EQ(txt_clib_decimal_point(), '.');
  EXPECT_EQ(txt_decimal_point(), '.');  // no message text loaded
}

// The scanners take the decimal point the catalog has now, also after they
// have scanned with an earlier one (it once stayed as first seen).
TEST_F(TextScan, DecimalPointFollowsTheCatalog) {
  // Scanning with the dot first is what would expose a remembered decimal point after the catalog
  // changes.
  const char *p = "3.5x";
  EXPECT_EQ(txt_scan_int(&p), 3);
  EXPECT_STREQ(p, "x");
  ASSERT_EQ(sm_msg_set(SM_DECIMAL, ","), 0);
  EXPECT_EQ(txt_decimal_point(), ',');
  p = "3,5x";
  EXPECT_EQ(txt_scan_int(&p), 3);
  EXPECT_STREQ(p, "x");
  EXPECT_EQ(txt_number_length("-3,5}"), 4);
  EXPECT_EQ(txt_number_length("-3.5}"), 4);  // the C library's point counts too
  // Removes the comma again so that it does not reach later tests, and shows the return to the C
  // library's point.
  sm_msg_set(SM_DECIMAL, nullptr);
  fw::messages::reset();
  EXPECT_EQ(txt_decimal_point(), '.');
}

}  // namespace

// Field patterns: the compiler's errors, print-back, the matcher's answers
// and failure positions, the field check, damaged forms and wildcards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executive/input_loop.h"
#include "executive/patterns.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/messages.h"

namespace {

std::vector<uint8_t> compile(const char *pattern) {
  std::vector<uint8_t> form(RX_MAX_FORM + 1, 0);
  int length = 0, where = 0;
  EXPECT_EQ(rx_compile(pattern, form.data(), &length, &where), 0) << pattern;
  form.resize(size_t(length));
  return form;
}

std::string printed(const char *pattern) {
  auto form = compile(pattern);
  char out[1024];
  EXPECT_EQ(rx_print(form.data(), out), 0);
  return out;
}

struct Answer {
  int result;
  int pos;
};
Answer match(const char *text, const char *pattern, int full = 1) {
  auto form = compile(pattern);
  Answer a{};
  a.result = rx_match(text, form.data(), &a.pos, full);
  return a;
}

TEST(Patterns, CompileErrorsAndTheirPositions) {
  struct Case {
    const char *pattern;
    int error, pos;
  } cases[] = {
      {"ab[cd", RX_E_CLASS_OPEN, 5},
      {"\\(a\\)\\(b\\)\\(c\\)\\(d\\)\\(e\\)\\(f\\)\\(g\\)\\(h\\)\\(i\\)\\(j\\)", RX_E_GROUPS, 45},
      {"ab\\)", RX_E_NO_GROUP, 2},
      {"a\\{1x\\}", RX_E_COUNT_DIGIT, 4},
      {"a\\{256\\}", RX_E_COUNT_BIG, 5},
      {"a\\{1,2,3\\}", RX_E_COUNT_COMMA, 6},
      {"a\\{12", RX_E_COUNT_OPEN, 5},
      {"a\\{5,2\\}", RX_E_COUNT_ORDER, 1},
      {"\\(a\\2\\)", RX_E_BACKREF, 3},
      {"\\(a\\(b\\)", RX_E_NESTED, 3},
      {"ab\\", RX_E_BACKSLASH, 2},
      {"\\{2\\}", RX_E_COUNT_ITEM, 0},
      {"\\(a\\)\\{2\\}", RX_E_COUNT_ITEM, 5},
  };
  for (const Case &c : cases) {
    uint8_t form[RX_MAX_FORM + 1];
    int length = -1, where = -1;
    EXPECT_EQ(rx_compile(c.pattern, form, &length, &where), c.error) << c.pattern;
    EXPECT_EQ(where, c.pos) << c.pattern;
  }
  // A form over its limit: 126 two-byte literals do not fit.
  std::string big(126, 'x');
  uint8_t form[RX_MAX_FORM + 1];
  int length = 0, where = 0;
  EXPECT_EQ(rx_compile(big.c_str(), form, &length, &where), RX_E_TOO_LONG);
  EXPECT_EQ(where, 125);
  std::string fits = big.substr(1) + ".";  // 251 bytes and the end byte
  EXPECT_EQ(rx_compile(fits.c_str(), form, &length, &where), 0);
  EXPECT_EQ(length, RX_MAX_FORM + 1);
}

TEST(Patterns, PrintBack) {
  struct Case {
    const char *pattern, *text;
  } cases[] = {
      {"[a-e]", "[a-e]"},
      {"[a-c]", "[abc]"},
      {"[^]a]", "[^]a]"},
      {"[-az]", "[-az]"},
      {"[z^-]", "[-z^]"}, {"[]z-]", "[]z-]"},
      {"\\(ab\\)*x\\1", "\\(ab\\)*x\\1"},
      {"a**b.\\.", "a*b.\\."},
      {"[0-9]\\{3\\}-x\\{2,\\}y\\{1,4\\}", "[0-9]\\{3\\}-x\\{2,\\}y\\{1,4\\}"},
      {"^a$", "^a$"},
  };
  for (const Case &c : cases) EXPECT_EQ(printed(c.pattern), c.text) << c.pattern;
}

TEST(Patterns, WholeTextMatching) {
  const char *phone = "[0-9]\\{3\\}-[0-9]\\{4\\}";
  struct Case {
    const char *text, *pattern;
    int full, result, pos;
  } cases[] = {
      {"555-1234", phone, 1, RX_MATCH, 0},
      {"555-123", phone, 1, RX_SHORT, 8},
      {"555-123", phone, 0, RX_SHORT, 8},
      {"555-12345", phone, 1, RX_LONG, 9},
      {"55x-1234", phone, 1, RX_MISMATCH, 3},
      {"ab*", "\\(ab\\)*", 1, RX_MATCH, 0},
      {"abab", "\\(ab\\)*", 1, RX_MISMATCH, 3},
      {"b", "[^]a]", 1, RX_MATCH, 0},
      {"]", "[^]a]", 1, RX_MISMATCH, 1},
      {"a", "[^]a]", 1, RX_MISMATCH, 1},
      {"abc", "abc  ", 1, RX_MATCH, 0},  // the blank rule
      {"abc", "abcd", 1, RX_SHORT, 4},
      {"ab", "a.", 1, RX_MATCH, 0},
      {"a", "a.", 1, RX_SHORT, 2},
      {"aaab", "a*ab", 1, RX_MATCH, 0},
      {"xyxyz", "\\(x.\\)\\1z", 1, RX_MATCH, 0},
      {"xyxqz", "\\(x.\\)\\1z", 1, RX_MISMATCH, 4},
      {"abcabcabc", "\\(abc\\)\\1*", 1, RX_MATCH, 0},
      {"A", "[A-Z][0-9]*", 0, RX_MATCH, 0},
      {"A1", "[A-Z][0-9]*", 0, RX_MATCH, 0},
      {"1", "[A-Z][0-9]*", 0, RX_MISMATCH, 1},
      {"^$", "^$", 1, RX_MATCH, 0},  // no anchors
  };
  for (const Case &c : cases) {
    Answer a = match(c.text, c.pattern, c.full);
    EXPECT_EQ(a.result, c.result) << c.text << " ~ " << c.pattern;
    if (c.result != RX_MATCH) { EXPECT_EQ(a.pos, c.pos) << c.text << " ~ " << c.pattern; }
  }
  // A text far beyond any field is refused, not matched by deep recursion.
  std::string huge(100000, 'a');
  auto star = compile("a*");
  int pos = 0;
  EXPECT_EQ(rx_match(huge.c_str(), star.data(), &pos, 1), RX_LONG);
  const std::string long_text(1000, 'a');
  EXPECT_EQ(rx_match(long_text.c_str(), star.data(), &pos, 1), RX_MATCH);
  EXPECT_EQ(rx_match(long_text.c_str(), compile("\\(a\\)\\1*").data(), &pos, 1), RX_MATCH);
  EXPECT_EQ(rx_match(long_text.c_str(), compile("a\\{2,\\}b").data(), &pos, 1), RX_SHORT);
  // The groups of the match are kept.
  ASSERT_EQ(match("xyxyz", "\\(x.\\)\\1z").result, RX_MATCH);
  int start = -1, end = -1;
  fw::exe::rx_group_span(0, &start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 2);
}

TEST(Patterns, ClassMembership) {
  auto form = compile("[^]a]");
  const uint8_t *ops = form.data() + 1;
  EXPECT_EQ(rx_class_member(ops, 'b', 0, 1), 1);
  EXPECT_EQ(rx_class_member(ops, 'a', 0, 1), 0);
  EXPECT_EQ(rx_class_member(ops, 0, 0, 1), 0);   // never a member of a negated class
  EXPECT_EQ(rx_class_member(ops, 'a', 1, 1), 1);  // as written
  EXPECT_EQ(rx_class_member(ops, ']', 1, 1), 1);
  EXPECT_EQ(rx_class_member(ops, ']', 1, 0), 0);  // listed apart by the print-back
  auto empty = compile("[^\x01-\xff]");
  EXPECT_EQ(empty[1], 32);
  EXPECT_EQ(empty[2], 31);
  EXPECT_EQ(rx_match("a", empty.data(), nullptr, 1), RX_MISMATCH);
}

// A stored form is checked before the matcher or the print-back reads it.
TEST(Patterns, DamagedFormsAreRefused) {
  std::vector<std::vector<uint8_t>> bad = {
      {RX_LITERAL},                           // operand past the end
      {RX_LITERAL, 'a'},                      // no end byte
      {RX_GROUP_START, 9, RX_END},            // a tenth group
      {RX_BACKREF, 200, RX_END},
      {RX_CLASS, 33, 40, RX_END},             // first byte beyond the bitmap
      {RX_CLASS, 2, 32, 0xFF, RX_END},        // last byte beyond the bitmap
      {RX_CLASS, 0, 3, 0xFF, RX_END},         // bitmap shorter than it says
      {RX_LITERAL | RX_F_COUNT, 'a', 3, RX_END},
      {RX_LITERAL | RX_F_COUNT, 'a', 3, 2, RX_END},  // maximum below minimum
      {3, RX_END},                            // no such item
  };
  for (auto &form : bad) {
    EXPECT_EQ(rx_form_length(form.data(), static_cast<int>(form.size())), -1);
    // The matcher sees the bytes within a wider buffer and still refuses.
    std::vector<uint8_t> wide(form);
    wide.resize(RX_MAX_FORM + 1, 0);
    if (form.back() == RX_END) { EXPECT_EQ(rx_match("a", wide.data(), nullptr, 1), RX_DAMAGED); }
    char out[1024] = "x";
    if (form.back() == RX_END) {
      EXPECT_EQ(rx_print(wide.data(), out), -1);
      EXPECT_STREQ(out, "");
    }
  }
  auto good = compile("[a-z]\\{2\\}");
  EXPECT_EQ(rx_form_length(good.data(), static_cast<int>(good.size())), static_cast<int>(good.size()));
}

TEST(Patterns, WildcardMatching) {
  struct Case {
    const char *text, *pattern;
    int result;
  } cases[] = {
      {"a.c", "*.c", 0},  {"x.c.c", "*.c", 0}, {"abc", "a?c", 0}, {"ac", "a?c", -1},
      {"", "*", 0},       {"abc", "abc", 0},   {"abcd", "abc", -1}, {"abcd", "a*", 0},
      {"x.cpp", "*.c", -1}, {"aXbYc", "a*b*c", 0}, {"ab", "a*?", 0}, {"a", "a*?", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(wild_match(c.text, c.pattern), c.result) << c.text << " ~ " << c.pattern;
}

class PatternField : public fwtest::ExecTest {};

// What a pattern asks for, as a reader writes it; a pattern with other items
// has no such example.
TEST(PatternExample, DigitsLettersAndLiteralsOnly) {
  const struct {
    const char *pattern, *example;
  } cases[] = {
      {"[0-9][0-9][0-9]-[0-9][0-9][0-9]-[0-9][0-9][0-9][0-9]", "999-999-9999"},
      {"[0-9]\\{4\\}/[0-9]\\{2\\}", "9999/99"},
      {"[A-Za-z][A-Za-z0-9]", "AX"},
      {"[0-9]*", nullptr},
      {"a[0-9]", nullptr},
      {".[0-9]", nullptr},
      {"[0-5]", nullptr},
  };
  for (const auto &c : cases) {
    auto form = compile(c.pattern);
    char out[64];
    const int r = rx_example(form.data(), out, sizeof out);
    if (c.example) {
      ASSERT_EQ(r, 0) << c.pattern;
      EXPECT_STREQ(out, c.example) << c.pattern;
    } else {
      EXPECT_EQ(r, -1) << c.pattern;
    }
  }
}

// The field check moves the cursor to the failing character and says why;
// while typing a text that can still grow into a match passes.
TEST_F(PatternField, FieldCheckMessagesAndTyping) {
  fwtest::library()["p"] = [] {
    scr_record *s = fwtest::new_screen(10, 40);
    fwtest::add_field(s, 1, 1, 10, 1, "phone");
    return s;
  };
  ASSERT_EQ(sm_r_window("p", 0, 0), 0);
  auto form = compile("[0-9]\\{3\\}-[0-9]\\{4\\}");
  struct Case {
    const char *text;
    int full, result;
    int message;
    int column;
  } cases[] = {
      {"555-1234", 1, 0, 0, 0},
      {"55x-1234", 1, -1, SM_RX1, 2},
      {"555-123", 1, -1, SM_RX2, 7},
      {"555-12345", 1, -1, SM_RX3, 8},
      {"555-1", 0, 0, 0, 0},
      {"55x", 0, -1, 0, 0},
  };
  for (const Case &c : cases) {
    fwtest::messages().clear();
    EXPECT_EQ(rx_check_field(1, c.text, form.data(), c.full, 0), c.result) << c.text;
    if (!c.message) {
      EXPECT_TRUE(fwtest::messages().empty()) << c.text;
      continue;
    }
    ASSERT_EQ(fwtest::messages().size(), 1u) << c.text;
    EXPECT_NE(fwtest::messages()[0].find(sm_msg_get(c.message)), std::string::npos) << fwtest::messages()[0];
    EXPECT_NE(fwtest::messages()[0].find(": use 999-9999"), std::string::npos) << "what to type";
    scr_record *s = exe_current_screen();
    EXPECT_EQ(s->cursor_col - s->elem_table[0]->col, c.column) << c.text;
  }
}

}  // namespace

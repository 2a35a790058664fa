// Script values: conversions by wanted kind, text to number and back, the
// pools, and the start-up check of the token table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "executive/amounts.h"
#include "executive/number_fields.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "script/calc.h"
#include "script/calc_internal.h"

namespace fw::script::testing {
// Takes the rows as a parameter, which lets the death test below hand it a damaged copy instead of
// the real table.
void check_token_rows(const calc_token *rows);
}

namespace {

// Builds a value that owns its characters. It must end in calc_value_free, either directly or
// through convert, which frees what it is given.
vorl_value text_value(const char *s, uint32_t kind = VV_TEXT, const void *format = nullptr) {
  vorl_value v{};
  char *buf = calc_value_reserve(&v, static_cast<int>(std::strlen(s)) + 1);
  std::strcpy(buf, s);
  v.kind = kind;
  v.amount_format = format;
  return v;
}

// The prefix names the kind, so a case checks the kind and the content together. A VV_TEXT value
// falls to the default branch, which means an expected "s:abc" also proves that the kind became
// VV_STRING.
std::string show(const vorl_value &v) {
  char text[340];
  switch (v.kind) {
    case VV_INT: return std::string("i:") + calc_number_text(&v, text);
    case VV_BOOL: return std::string("b:") + calc_number_text(&v, text);
    case VV_DOUBLE: return std::string("d:") + calc_number_text(&v, text);
    case VV_STRING: return std::string("s:") + (v.payload.s ? v.payload.s : "");
    default: return "kind " + std::to_string(v.kind);
  }
}

// Converts a value and shows the result, or the message recorded.
std::string convert(vorl_value v, uint32_t wanted) {
  // The value comes in by copy, but a text's buffer is shared with the caller's value and is freed
  // below. A caller must not use or free such a text afterwards; numbers hold no buffer and can be
  // passed again.
  calc_context ctx;
  fw::script::calc_context_init(&ctx, 0, 0, TK_END_EXPR, 0, nullptr, "");
  // The result is turned into a string before the value is freed, and the message is read before
  // the context is cleared.
  std::string out = calc_to_kind(&ctx, wanted, &v) ? show(v) : "error " + std::to_string(ctx.message);
  calc_value_free(&v);
  fw::script::calc_context_clear(&ctx);
  return out;
}

class ValueTest : public ::testing::Test {
 protected:
  // These settings are global to the process, so each is put back here, or a test that changes one
  // would alter the results of the next.
  void TearDown() override {
    sm_option(OCTAL_SUPPORT, 0);
    sm_option(DECIMAL_PLACES, EDIT_DECIMALS_FREE);
    msg_set_decimal_point('.');
  }
};

TEST_F(ValueTest, TextsBecomeNumbersAsTheyRead) {
  // Only the row that passes this format may read "1,234.50" as 1234.5; the same characters
  // without a format are an error.
  edit_amount_format f{};
  f.decimal_mark = '.';
  f.separator = ',';
  f.max_decimals = f.min_decimals = 2;
  struct Case {
    const char *text;
    uint32_t kind;
    const void *format;
    uint32_t wanted;
    const char *want;
  } cases[] = {
      {"007", VV_TEXT, nullptr, VV_WANT_NUMBER, "i:7"},
      {"0x1F", VV_TEXT, nullptr, VV_WANT_NUMBER, "i:31"},
      {"0b101", VV_TEXT, nullptr, VV_INT, "i:5"},
      {"12345678901", VV_TEXT, nullptr, VV_WANT_NUMBER, "d:12345678901"},
      {"0012345678", VV_TEXT, nullptr, VV_WANT_NUMBER, "i:12345678"},
      {"5.00", VV_TEXT, nullptr, VV_WANT_NUMBER, "i:5"},
      {"5.50", VV_TEXT, nullptr, VV_WANT_NUMBER, "d:5.5"},
      {" - 12 ", VV_TEXT, nullptr, VV_INT, "i:-12"},
      {".", VV_TEXT, nullptr, VV_INT, "i:0"},
      {"1,234.50", VV_TEXT, &f, VV_DOUBLE, "d:1234.5"},
      {"1,234.50", VV_STRING, nullptr, VV_DOUBLE, "error 32894"},
      {"12abc", VV_STRING, nullptr, VV_INT, "error 32894"},
      {"abc", VV_TEXT, nullptr, VV_DOUBLE, "error 32894"},
      {"yes", VV_TEXT, nullptr, VV_BOOL, "b:1"},
      {"Yes", VV_TEXT, nullptr, VV_BOOL, "b:1"},
      {"no", VV_TEXT, nullptr, VV_BOOL, "b:0"},
      {"0", VV_TEXT, nullptr, VV_BOOL, "b:0"},
      {"2", VV_TEXT, nullptr, VV_BOOL, "b:1"},
      {"x", VV_STRING, nullptr, VV_BOOL, "error 32894"},
      {"abc", VV_TEXT, nullptr, VV_STRING, "s:abc"},
      {"2147483647.0", VV_TEXT, nullptr, VV_INT, "i:2147483647"},
      {"4294967295", VV_TEXT, nullptr, VV_WANT_BITS, "i:2147483647"},
      {"0xFFFFFFFF", VV_TEXT, nullptr, VV_WANT_BITS, "i:-1"},
  };
  // VV_WANT_NUMBER picks the kind by value: "5.00" becomes an integer, 12345678901 is above
  // 2147483647 and becomes a double. For VV_WANT_BITS, decimal 4294967295 stops at 2147483647,
  // while 0xFFFFFFFF keeps its bit pattern and reads as -1.
  for (const Case &c : cases)
    EXPECT_EQ(convert(text_value(c.text, c.kind, c.format), c.wanted), c.want) << c.text << " to " << c.wanted;
  // With octal support on, a leading zero changes the base, so "010" is 8. "0.5" also begins with
  // a zero but must still read as a decimal fraction.
  sm_option(OCTAL_SUPPORT, 1);
  EXPECT_EQ(convert(text_value("010"), VV_INT), "i:8");
  EXPECT_EQ(convert(text_value("0.5"), VV_DOUBLE), "d:0.5");
}

TEST_F(ValueTest, NumbersBecomeTextAndOtherNumbers) {
  struct Case {
    double d;
    uint32_t wanted;
    const char *want;
  } cases[] = {
      {3.0, VV_STRING, "s:3"},
      {2.5, VV_STRING, "s:2.5"},
      {1e20, VV_STRING, "s:100000000000000000000"},
      {-0.000125, VV_STRING, "s:-0.000125"},
      {2147483647.0, VV_INT, "i:2147483647"},
      {-2147483647.0, VV_INT, "i:-2147483647"},
      {2147483648.0, VV_INT, "error 32894"},
      {2.5, VV_INT, "error 32894"},
      {0.0, VV_BOOL, "b:0"},
      {-3.0, VV_BOOL, "b:1"},
  };
  // A double becomes an integer only if it is whole and in range: 2147483648.0 is one too large
  // and 2.5 is not rounded, so both are errors. As text, 1e20 is written out without an exponent.
  for (const Case &c : cases) {
    vorl_value v{};
    v.kind = VV_DOUBLE;
    v.payload.d = c.d;
    EXPECT_EQ(convert(v, c.wanted), c.want) << c.d;
  }
  vorl_value i{};
  i.kind = VV_INT;
  // The lowest integer has no positive counterpart in 32 bits, so writing its digits by negating
  // it first would overflow.
  i.payload.i = INT32_MIN;
  EXPECT_EQ(convert(i, VV_STRING), "s:-2147483648");
  i.kind = VV_BOOL;
  i.payload.i = 1;
  EXPECT_EQ(convert(i, VV_INT), "i:1");
  EXPECT_EQ(convert(i, VV_DOUBLE), "d:1");
  // With a fixed number of places the text is rounded, 2.345 to 2.35.
  sm_option(DECIMAL_PLACES, 2);
  vorl_value d{};
  d.kind = VV_DOUBLE;
  d.payload.d = 2.345;
  EXPECT_EQ(convert(d, VV_STRING), "s:2.35");
  msg_set_decimal_point(',');
  // Back to free decimals, so that 2.5 shows just the new decimal mark and no padding zero.
  sm_option(DECIMAL_PLACES, EDIT_DECIMALS_FREE);
  d.payload.d = 2.5;
  EXPECT_EQ(convert(d, VV_STRING), "s:2,5");
}

TEST_F(ValueTest, ClassifyingAndComparingTexts) {
  struct Case {
    const char *text;
    int kind;
  } cases[] = {{"12", VV_INT}, {"12.5", VV_DOUBLE}, {"12.0", VV_INT}, {"12abc", VV_TEXT}, {"", VV_TEXT},
               {"0x10", VV_INT}, {"1234567890", VV_DOUBLE}, {" 7 ", VV_INT}};
  // "12.0" counts as an integer because its fraction is zero. "1234567890" would fit 32 bits, yet
  // it is classified as a double here.
  for (const Case &c : cases) EXPECT_EQ(calc_number_kind(c.text, nullptr), c.kind) << c.text;
  // Passing a format settles the kind: even "abc" is then reported as a double, with no look at
  // whether it reads as a number.
  edit_amount_format f{};
  EXPECT_EQ(calc_number_kind("abc", &f), VV_DOUBLE);

  // A text that reads as a number is compared by value, so "5.00" equals 5. The comparison must
  // not convert its operand in place, which the next checks confirm.
  vorl_value five_text = text_value("5.00");
  vorl_value five{};
  five.kind = VV_INT;
  five.payload.i = 5;
  EXPECT_EQ(calc_value_equal(&five_text, &five), 1);
  EXPECT_EQ(five_text.kind, static_cast<uint32_t>(VV_TEXT));  // untouched
  EXPECT_STREQ(five_text.payload.s, "5.00");
  vorl_value a = text_value("a", VV_STRING);
  // A string that is no number against an integer gives SM_MISMATCH, which callers must tell apart
  // from 0 for unequal. Two texts are compared as characters, even if one is VV_STRING and the
  // other VV_TEXT.
  EXPECT_EQ(calc_value_equal(&a, &five), SM_MISMATCH);
  vorl_value b = text_value("b");
  EXPECT_EQ(calc_value_equal(&a, &b), 0);
  calc_value_free(&five_text);
  calc_value_free(&a);
  calc_value_free(&b);
  calc_value_free(&b);  // twice: harmless
  vorl_value empty{};
  calc_value_free(&empty);
  EXPECT_EQ(empty.kind, static_cast<uint32_t>(VV_NONE));
}

TEST_F(ValueTest, BuffersComeFromThePoolAndGrowAsNeeded) {
  // Starts from fresh pools, so buffers left by earlier tests cannot affect which one is handed
  // out below.
  fw::script::value_pools_reset();
  vorl_value v{};
  char *first = calc_value_reserve(&v, 10);
  ASSERT_NE(first, nullptr);
  // A small request gets a whole pool buffer, so the capacity is larger than the 10 asked for.
  // Above that size the capacity is exactly what was requested, as with 1000 below.
  EXPECT_EQ(v.capacity, VV_POOL_BUFFER);
  std::strcpy(first, "keep");
  EXPECT_EQ(calc_value_reserve(&v, 200), first);  // it fits: the same buffer
  char *big = calc_value_reserve(&v, 1000);
  EXPECT_STREQ(big, "keep");  // the characters come along
  EXPECT_EQ(v.capacity, 1000);
  calc_value_free(&v);
  // By the time of the free, v held only the large buffer, so the first one must have gone back to
  // the pool when the value grew.
  char *again = calc_value_reserve(&v, 5);
  EXPECT_EQ(again, first);  // the pooled buffer came back
  calc_value_free(&v);
}

TEST(TokenTableDeathTest, ARowOutOfPlaceStopsTheProgram) {
  calc_token rows[CALC_ROWS];
  // Works on a copy, leaving the real table intact for the rest of the program.
  std::memcpy(rows, fw::script::calc_rows(), sizeof rows);
  // A row's index has to equal its position; row 33 now claims to be 34.
  rows[33].index = 34;
  // EXPECT_EXIT runs the check in a child process, so the exit with code 2 does not end the test
  // program. The pattern is matched against the child's stderr, hence the escaped parentheses.
  EXPECT_EXIT(fw::script::testing::check_token_rows(rows), ::testing::ExitedWithCode(2),
              "This port has gone bad \\(##\\)");
}

}  // namespace

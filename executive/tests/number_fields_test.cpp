// Numbers written into and read from fields, and amount formatting.
#include <string>

#include "executive/amounts.h"
#include "executive/number_fields.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/messages.h"
#include "screen/object_ids.h"
#include "script/calc.h"

using namespace fwtest;

namespace {

// The base format for the tests: dollar sign on the left, comma between thousands and a fixed
// number of decimals, as minimum and maximum are equal. The members not named here start at zero,
// so blank_zero, format_empty and left_justify are off until a test sets them.
edit_amount_format money(char rounding = '.', int decimals = 2) {
  edit_amount_format f{};
  f.fill = ' ';
  f.rounding = static_cast<uint8_t>(rounding);
  f.decimal_mark = '.';
  f.min_decimals = f.max_decimals = static_cast<uint8_t>(decimals);
  f.separator = ',';
  f.placement = 'l';
  std::strcpy(f.currency_text, "$");
  return f;
}

// Each field stands for one source of formatting: "p" has none, "typed" a data type, "amt" and
// "narrow" an amount format in different widths, and "scaled" implied decimals. The same number
// can thus be written to each and compared.
class NumberTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    s = new_screen(20, 60);
    add_field(s, 0, 0, 30, 1, "p");
    typed = add_field(s, 1, 0, 12, 1, "typed");
    amt = add_field(s, 2, 0, 12, 1, "amt");
    narrow = add_field(s, 3, 0, 8, 1, "narrow");
    scaled = add_field(s, 4, 0, 10, 1, "scaled");
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    // The name index is built after the last field is added, so that the calls that take a field
    // name find all five.
    edit_name_index_build(s);
    exe_screen_start(1);
    const uint8_t type = 0x28;  // a double with 2 decimals
    ASSERT_EQ(ext_edit_set(&typed->ext, 16, &type, 1), 0);
    edit_amount_format f = money();
    ASSERT_EQ(ext_edit_set(&amt->ext, ED_AMOUNT, &f, EDIT_AMOUNT_SIZE), 0);
    ASSERT_EQ(ext_edit_set(&narrow->ext, ED_AMOUNT, &f, EDIT_AMOUNT_SIZE), 0);
    uint8_t scale[10] = {};
    scale[8] = 3;  // implied decimals
    ASSERT_EQ(ext_edit_set(&scaled->ext, 14, scale, sizeof scale), 0);
  }
  // The decimal point is set for the whole program, not for a screen, so it is put back for the
  // tests that follow one using a comma.
  void TearDown() override {
    msg_set_decimal_point('.');
    ExecTest::TearDown();
  }
  // Takes the full length of the item, including padding, whereas text() shows what sm_n_fptr
  // returns. The reference is freed whether or not it could be resolved.
  std::string raw(const char *name) {
    edit_item_ref ref;
    std::string out;
    if (edit_ref_resolve(&ref, name, 0, 0, 0, REF_READ)) out.assign(ref.data, ref.length);
    edit_ref_free(&ref, 0);
    return out;
  }
  std::string text(const char *name) {
    const char *t = sm_n_fptr(name);
    return t ? t : "<none>";
  }
  // Formats `number` with a format on the item `name`.
  std::string amount(const char *name, const edit_amount_format &f, const char *number) {
    // The field supplies the width that the formatter fills or overflows. The result is copied
    // into a string before the reference is freed, and "<no item>" keeps a missing field apart
    // from a formatter failure.
    edit_item_ref ref;
    std::string out = "<no item>";
    if (edit_ref_resolve(&ref, name, 0, 0, 0, REF_READ)) {
      char buf[300];
      std::strcpy(buf, number);
      const char *r = edit_amt_format_text(buf, &f, &ref);
      out = r ? r : "<fails>";
    }
    edit_ref_free(&ref, 0);
    return out;
  }
  scr_record *s = nullptr;
  fld_record *typed = nullptr, *amt = nullptr, *narrow = nullptr, *scaled = nullptr;
};

// A null and an empty format both leave the choice to the field. A given format wins over the data
// type: 2.349 in "typed" becomes 2.34 through the truncating "%t0.2", where the type's two
// decimals would round it to 2.35.
TEST_F(NumberTest, DoublesAreWrittenByFormatDataTypeAndDecimals) {
  struct Case {
    const char *field;
    double value;
    const char *format;
    const char *want;
  } cases[] = {
      {"p", 3.0, "", "3"},
      {"p", 2.50, nullptr, "2.5"},
      {"p", 1e-5, "", "0.00001"},
      {"p", 1e20, "", "100000000000000000000"},
      {"p", -2147483648.0, "", "-2147483648"},
      {"p", 2.5, "%.3f", "2.500"},
      {"p", 2.349, "%t0.2", "2.34"},
      {"typed", 2.0, "", "2.00"},
      {"typed", 2.345, "", "2.35"},
      {"typed", 9.995, "", "10.00"},
      {"typed", 2.349, "%t0.2", "2.34"},
      {"amt", 1234.567, "", "   $1,234.57"},
      {"scaled", 2.5, "", "2.500"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(sm_n_dtofield(c.field, c.value, c.format), 0) << c.field << " " << c.value;
    EXPECT_EQ(text(c.field), c.want) << c.field << " " << c.value;
  }
  // The object-id forms reach the same workers.
  const int id = obj_id_get(PROP_SPACE_API, OBJ_FIELD, typed);
  // 7.125 is held exactly in binary, so it is a true tie, and it goes up to 7.13. Reading back
  // gives 7.13 because the field holds the rounded text, not the double.
  EXPECT_EQ(edit_obj_put_double(PROP_SPACE_API, id, 1, 7.125, ""), 0);
  EXPECT_EQ(text("typed"), "7.13");
  EXPECT_DOUBLE_EQ(edit_obj_dblval(PROP_SPACE_API, id, 1), 7.13);
  // An id that belongs to no object is refused with -1.
  EXPECT_EQ(edit_obj_put_double(PROP_SPACE_API, id + 999, 1, 1, ""), -1);
  // The truncating form right-justifies in its width.
  EXPECT_STREQ(edit_format_double(5, "%t10.2", EDIT_DECIMALS_FREE, 0, nullptr), "      5.00");
  EXPECT_STREQ(edit_format_double(5.5, "%t10.2", EDIT_DECIMALS_FREE, 0, nullptr), "      5.50");
  EXPECT_STREQ(edit_format_double(5.5, "%t1.3", EDIT_DECIMALS_FREE, 0, nullptr), "5.500");  // width below decimals dropped
}

// The mark is changed once, then checked in formatting with and without a format, in a stored
// field, in calculator text and in both ways of reading.
TEST_F(NumberTest, ACommaDecimalMarkAppliesOnEveryPath) {
  msg_set_decimal_point(',');
  EXPECT_STREQ(edit_format_double(2.5, "", EDIT_DECIMALS_FREE, 0, nullptr), "2,5");
  EXPECT_STREQ(edit_format_double(2.5, "%.2f", EDIT_DECIMALS_FREE, 0, nullptr), "2,50");
  EXPECT_STREQ(edit_format_double(7, "", 2, 0, nullptr), "7,00");
  ASSERT_EQ(sm_n_dtofield("typed", 2.0, ""), 0);
  EXPECT_EQ(text("typed"), "2,00");
  vorl_value v{};
  v.kind = VV_DOUBLE;
  v.payload.d = 2.5;
  char out[340];
  EXPECT_STREQ(calc_number_text(&v, out), "2,5");
  // Read back: the mark is a decimal character for the scanners.
  const char *t = "-3,25 rest";
  // The scanner moves the caller's pointer past the number and the blank after it, so "rest" is
  // what is left to read.
  EXPECT_DOUBLE_EQ(edit_scan_number(&t), -3.25);
  EXPECT_STREQ(t, "rest");
  // The field holds "2,00". If the comma were taken for a thousands separator, this would read as
  // 200.
  EXPECT_DOUBLE_EQ(sm_n_dblval("typed"), 2.0);
}

// A number too long for the formatter's buffer fails the write instead of
// stopping the program; formats that are not one double conversion too.
TEST_F(NumberTest, AResultTooLongOrAnUnsafeFormatStoresNothing) {
  ASSERT_EQ(sm_n_putfield("p", "kept"), 0);
  // 1e300 has 301 digits before the point; with the point and 330 decimals the text would need 632
  // characters. The formatter returns null instead of cutting it short.
  EXPECT_EQ(edit_format_double(1e300, "%.330f", EDIT_DECIMALS_FREE, 0, nullptr), nullptr);
  for (const char *format : {"%.330f", "%s", "%n", "%f %f", "%*f", "%d", "no conversion"}) {
    EXPECT_EQ(sm_n_dtofield("p", 1e300, format), -1) << format;
    EXPECT_EQ(text("p"), "kept") << format;
  }
  EXPECT_EQ(sm_n_dtofield("nosuch", 1, ""), -1);
  // The same value passes with "%e", so it is the length of the result and not the size of the
  // number that is refused.
  EXPECT_STREQ(edit_format_double(1e300, "%e", EDIT_DECIMALS_FREE, 0, nullptr), "1.000000e+300");
}

// Reading as a double honours the decimal point, while reading as a long skips it and keeps the
// digits: "1,234.50" gives 123450. A minus sign between digits still makes the long negative, so
// "12-3" gives -123. A missing field reads as zero in both.
TEST_F(NumberTest, FieldsReadAsDoublesAndLongs) {
  ASSERT_EQ(sm_n_putfield("amt", "  $1,234.50"), 0);
  EXPECT_DOUBLE_EQ(sm_n_dblval("amt"), 1234.5);
  EXPECT_DOUBLE_EQ(sm_n_dblval("nosuch"), 0.0);
  struct Case {
    const char *text;
    long want;
  } cases[] = {{"-1,234", -1234}, {"abc", 0}, {"1,234.50", 123450}, {"12-3", -123}};
  for (const Case &c : cases) {
    ASSERT_EQ(sm_n_putfield("p", c.text), 0);
    EXPECT_EQ(sm_n_lngval("p"), c.want) << c.text;
    EXPECT_EQ(sm_lngval(1), c.want) << c.text;
  }
  EXPECT_EQ(sm_n_lngval("nosuch"), 0);
  const char *t = "12.5 rest";
  EXPECT_DOUBLE_EQ(edit_scan_number(&t), 12.5);
  EXPECT_STREQ(t, "rest");
  t = "1e5";
  EXPECT_DOUBLE_EQ(edit_scan_number(&t), 1.0);  // no exponent
  EXPECT_STREQ(t, "e5");
}

TEST_F(NumberTest, AmountsAreRoundedGroupedAndPlaced) {
  struct Case {
    edit_amount_format f;
    const char *number;
    const char *want;
  };
  edit_amount_format m = money();
  edit_amount_format middle = money();
  // With the currency in the middle, its text takes the place of the decimal mark, so 12.5 becomes
  // 12F50.
  middle.placement = 'm';
  std::strcpy(middle.currency_text, "F");
  middle.separator = 0;
  edit_amount_format blank = money();
  // A zero amount becomes empty text with this flag, while format_empty below does the opposite
  // and turns empty text into a formatted zero.
  blank.blank_zero = 1;
  edit_amount_format empty = money();
  empty.format_empty = 1;
  edit_amount_format filled = money();
  filled.fill = '*';
  edit_amount_format after = money();
  after.left_justify = 1;
  const Case cases[] = {
      {m, "1234.567", "   $1,234.57"},
      {m, "-5", "      $-5.00"},
      {m, "999.995", "   $1,000.00"},
      {money('E'), "0.125", "       $0.12"},
      {money('E'), "0.135", "       $0.14"},
      {money('E'), "0.1251", "       $0.13"},
      {money('+'), "-0.121", "      $-0.12"},
      {money('+'), "0.121", "       $0.13"},
      {money('-'), "0.129", "       $0.12"},
      {money('-'), "-0.121", "      $-0.13"},
      {money('t'), "0.129", "       $0.12"},
      {money('E', 0), "2.5", "          $2"},
      {money('E', 0), "3.5", "          $4"},
      {middle, "12.5", "       12F50"},
      {blank, "0.00", ""},
      {m, "", ""},
      {empty, "", "       $0.00"},
      {filled, "7", "*******$7.00"},
      {after, "7", "$7.00       "},
      {m, "12345678.9", "<fails>"},  // $12,345,678.90 is 14 characters
  };
  for (const Case &c : cases) EXPECT_EQ(amount("amt", c.f, c.number), c.want) << c.number;
}

TEST_F(NumberTest, AnAmountTooLongForItsFieldStoresThePlainDigits) {
  char fits[] = "99.5";
  EXPECT_EQ(sm_n_amt_format("narrow", fits), 0);
  EXPECT_EQ(raw("narrow"), "  $99.50");
  char too_long[] = "99999.5";  // $99,999.50 is 10 characters for 8
  // The return value -2 does not mean that nothing was written: the field now holds the
  // unformatted digits. This differs from -1, where there is no field to write to.
  EXPECT_EQ(sm_n_amt_format("narrow", too_long), -2);
  EXPECT_EQ(text("narrow"), "99999.5");
  // Formatted, the amount would be $123,456.00, 11 characters for 8, so the double takes the same
  // way out and leaves "123456".
  EXPECT_EQ(sm_n_dtofield("narrow", 123456.0, ""), -2);
  EXPECT_EQ(text("narrow"), "123456");
  char plain[] = "3.5";
  EXPECT_EQ(sm_n_amt_format("nosuch", plain), -1);
  // Formatted text given back is stripped before it is formatted again.
  char again[] = "$1,234.5";
  EXPECT_EQ(sm_n_amt_format("amt", again), 0);
  EXPECT_EQ(raw("amt"), "   $1,234.50");
}

// The result uses a point whatever mark the format has, so "1.234,50" becomes "1234.50". Leading
// zeros go, but not behind a sign, so "-0012" stays. Only a leading minus counts: "12-3" gives
// "123", unlike the reading as a long.
TEST_F(NumberTest, StrippingKeepsDigitsSignAndOneDecimalPoint) {
  edit_amount_format comma = money();
  comma.decimal_mark = ',';
  comma.separator = '.';
  struct Case {
    const edit_amount_format *f;
    const char *text;
    const char *want;
  } cases[] = {
      {&comma, "1.234,50", "1234.50"}, {&comma, "-0,5", "-0.5"}, {&comma, "abc", ""},
      {&comma, "000", "0"},           {&comma, "007", "7"},     {&comma, "0,50", "0.50"},
      {&comma, "-0012", "-0012"},     {&comma, "", ""},         {nullptr, "$ 1,234.50", "1234.50"},
      {nullptr, "12-3", "123"},
  };
  for (const Case &c : cases) {
    char buf[64];
    std::strcpy(buf, c.text);
    EXPECT_STREQ(edit_strip_amount(buf, c.f), c.want) << c.text;
  }
}

// An entry is read by position: decimal mark, minimum, maximum, separator, placement, then up to
// five characters of currency. In "b32bmF" each b stands for a blank, and n as separator means
// none. An invalid character ends the reading with -1, and the values before it stay set: "x2q"
// keeps mark x and minimum 2.
TEST_F(NumberTest, CurrencyEntriesFillTheFormat) {
  struct Case {
    const char *entry;  // null: no message
    int rc;
    char mark;
    int min, max;
    char separator, placement;
    const char *currency;
  } cases[] = {
      {".22,l$", 0, '.', 2, 2, ',', 'l', "$"},
      {"b32bmF", 0, ' ', 3, 2, ' ', 'm', "F"},
      {",2", 0, ',', 2, 9, 0, 'l', ""},
      {" 11nrEURO12", 0, '.', 1, 1, 0, 'r', "EURO1"},
      {"x2q", -1, 'x', 2, 9, 0, 'l', ""},
      {"x2", 0, 'x', 2, 9, 0, 'l', ""},  // a shorter entry keeps the later defaults
      {".2x", -1, '.', 2, 9, 0, 'l', ""},
      {".22,q", -1, '.', 2, 2, ',', 'l', ""},
      {nullptr, -1, '.', 0, 9, 0, 'l', ""},
  };
  for (const Case &c : cases) {
    // Currency codes count from 1, so code 3 reads the message two places after SM_0DEF_CURR. A
    // null entry removes the message, which makes the load fail with the defaults in place.
    sm_msg_set(SM_0DEF_CURR + 2, c.entry);
    edit_amount_format f{};
    f.currency = 3;
    const int rc = edit_amt_currency_load(&f);
    EXPECT_EQ(rc, c.rc) << (c.entry ? c.entry : "(none)");
    EXPECT_EQ(f.fill, ' ');
    EXPECT_EQ(f.decimal_mark, static_cast<uint8_t>(c.mark)) << (c.entry ? c.entry : "(none)");
    EXPECT_EQ(f.min_decimals, c.min) << (c.entry ? c.entry : "(none)");
    EXPECT_EQ(f.max_decimals, c.max) << (c.entry ? c.entry : "(none)");
    EXPECT_EQ(f.separator, static_cast<uint8_t>(c.separator)) << (c.entry ? c.entry : "(none)");
    EXPECT_EQ(f.placement, static_cast<uint8_t>(c.placement)) << (c.entry ? c.entry : "(none)");
    EXPECT_STREQ(f.currency_text, c.currency) << (c.entry ? c.entry : "(none)");
  }
  // The message table outlives the test, so the entry is removed again before the check of code 0.
  sm_msg_set(SM_0DEF_CURR + 2, nullptr);
  edit_amount_format none{};
  none.separator = '\'';
  EXPECT_EQ(edit_amt_currency_load(&none), 0);
  EXPECT_EQ(none.fill, ' ');
  EXPECT_EQ(none.separator, '\'');  // code 0 changes nothing else
}

}  // namespace

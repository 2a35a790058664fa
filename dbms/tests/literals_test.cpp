// SQL literals of screen values: :+ and := through colon expansion,
// dm_expand and the date values of the engine.
#include <cstdio>
#include <cstring>

#include "dbms/literals.h"
#include "dbms/tests/binding_fixture.h"
#include "foundation/datetime.h"
#include "screen/properties/props_core.h"

namespace fw::dbms::test {
namespace {

// Puts values into screen fields with different edits, expands statement text that refers to them
// through :+ or :=, and compares the SQL that results. SetUp gives the fields their types and
// formats and installs a date handler on the test engine; expand() turns success and failure alike
// into a string, so tables of cases can compare both. Tests then alter the engine's or
// connection's quoting settings, call dm_expand directly for its buffer and error rules, and
// finally send a whole statement through dm_dbms.
class Literals : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    name = field("name", 30);
    num = field("num", 12);
    ctype(num, PV_INT);
    amount = field("amount", 14);
    money(amount);
    nullable = field("nullable", 10);
    null_edit(nullable);
    ctype(nullable, PV_INT);
    when = field("when", 10);
    date_format(when, "n%m/%d");
    open();
    // The engine's date literal shows the record it was given.
    eng.on(DBM_OP_DATE_LITERAL, [](dbm_engine &e) {
      // The record counts years from 1900 and months from 0, so year 99, mon 2, mday 15 prints
      // DATE'1999-03-15'.
      auto *w = static_cast<date_work *>(e.io_arg);
      std::snprintf(e.io_text, 64, "DATE'%04d-%02d-%02d'", w->year + 1900, w->mon + 1, w->mday);
      return 0;
    });
  }
  // The statement text after colon expansion, or "<error n>".
  std::string expand(const char *text) {
    char *out = nullptr;
    int rc = edit_colon_expand(&out, text, 0, 0, -1, 0);
    if (rc) return "<error " + std::to_string(rc) + ">";
    // A null result with no error leaves the input text as the answer. The text is copied before
    // the buffer is freed.
    std::string s = out ? out : text;
    sm_ffree(out);
    return s;
  }
  fld_record *name = nullptr, *num = nullptr, *amount = nullptr, *nullable = nullptr, *when = nullptr;
};

// With :=, a null value also replaces the operator: an empty num turns "x:=num" into "x is NULL ",
// while :+ gives a bare NULL. An empty character field is not null and becomes ''.
TEST_F(Literals, ValuesBecomeLiteralsOfTheirType) {
  struct Case {
    const char *field;
    const char *value;
    const char *text;
    const char *expected;
  } cases[] = {
      {"name", "O'Brien", "x = :+name", "x = 'O''Brien'"},
      {"name", "", "x = :+name", "x = ''"},
      {"num", "42", "x:=num", "x = 42"},
      {"num", "-3", "x = :+num", "x = -3"},
      {"num", "", "x = :+num", "x = NULL"},
      {"num", "", "x:=num", "x is NULL "},
      {"nullable", "NULL", "x:=nullable", "x is NULL "},
      {"nullable", "NULL", "x = :+nullable", "x = NULL"},
      {"nullable", "7", "x:=nullable", "x = 7"},
      {"amount", "$1,234.50", "x = :+amount", "x = 1234.50"},
      {"amount", "", "x = :+amount", "x = NULL"},
  };
  for (const Case &c : cases) {
    put(c.field, c.value);
    EXPECT_EQ(expand(c.text), c.expected) << c.field << " holding " << c.value;
  }
}

TEST_F(Literals, ValuesNeverChangeTheStatement) {
  put("name", "x' OR '1'='1");
  // Each quote in the value is doubled, so the OR stays inside one string literal.
  EXPECT_EQ(expand("where a = :+name"), "where a = 'x'' OR ''1''=''1'");
  // Stripping the amount formatting keeps only digits: the value is one number.
  put("amount", "1 OR 1=1");
  EXPECT_EQ(expand("where a = :+amount"), "where a = 111");
  // A numeric field without an amount format goes in only when it is a number.
  for (const char *bad : {"1 OR 1=1", "1;drop", "1e", "--1", "1.2.3", ".", "1)"}) {
    put("num", bad);
    // The whole text must be a number: "1e" lacks exponent digits and "." has no digit at all.
    EXPECT_EQ(expand("where a = :+num"), "<error 53254>") << bad;
  }
  for (const char *good : {"1.5", "+7", "-0.25", "2E10", "3e-2", ".5"}) {
    put("num", good);
    // An accepted number goes in as typed: "+7" keeps its sign and ".5" gains no leading zero.
    EXPECT_EQ(expand("a=:+num"), std::string("a=") + good);
  }
}

TEST_F(Literals, AnEscapeCharacterOtherThanTheQuoteIsEscapedToo) {
  engine()->quote_char = '\\';
  put("name", "it's\\");
  EXPECT_EQ(expand(":+name"), "'it\\'s\\\\'");
  // Without an escape character the quote is one the value lacks.
  engine()->quote_char = 0;
  put("name", "it's");
  EXPECT_EQ(expand(":+name"), "\"it's\"");
  put("name", "it's \"x\"");
  // The value holds both kinds of quote, so no delimiter is left and expansion fails.
  EXPECT_EQ(expand(":+name"), "<error 53254>");
}

TEST_F(Literals, EmptyStringsFollowTheEngineAndTheConnection) {
  put("name", "");
  engine()->empty_literal = "''''";
  EXPECT_EQ(expand(":+name"), "''''");
  // The connection's flag wins over empty_literal, which is still set. The blank is a real value,
  // so := writes an equals sign rather than "is NULL".
  conn->flags |= DBM_CONN_BLANK_EMPTY;
  EXPECT_EQ(expand(":+name"), "' '");
  EXPECT_EQ(expand(":=name"), " = ' '");
}

TEST_F(Literals, AmountsTakeTheEnginesLiteralCharacter) {
  engine()->literal_char = '#';
  put("amount", "$12.50");
  EXPECT_EQ(expand(":+amount"), "#12.50");
  put("amount", "");
  // NULL takes no literal character in front.
  EXPECT_EQ(expand(":+amount"), "NULL");
}

TEST_F(Literals, DatesTakeTheEnginesDefaultYear) {
  int asked = 0;
  eng.on(DBM_OP_DATE_LITERAL2, [&asked](dbm_engine &e) {
    ++asked;
    e.io_index = 1;
    // The field's format has no year, so this 99, counted from 1900, supplies 1999.
    e.io_len = 99;
    return 0;
  });
  put("when", "03/15");
  EXPECT_EQ(expand(":+when"), "DATE'1999-03-15'");
  EXPECT_EQ(expand(":+when"), "DATE'1999-03-15'");
  EXPECT_EQ(asked, 1);  // kept once known
  // "02/30" has month and day in their usual ranges but names no real day.
  for (const char *bad : {"13/45", "02/30", "x"}) {
    put("when", bad);
    EXPECT_EQ(expand(":+when"), "<error 32779>") << bad;
  }
  put("when", "");
  // Drops the calls recorded so far, so the last check sees only the empty date.
  eng.clear();
  EXPECT_EQ(expand(":+when"), "''");  // an empty date goes in quoted, without the engine
  EXPECT_TRUE(eng.calls_of(DBM_OP_DATE_LITERAL).empty());
}

TEST_F(Literals, WithoutAnEnginesYearTheClockGivesIt) {
  // Must run before the work record is read, since the expected year comes from it.
  rt_date_now();
  const int year = rt_date_work()->year + 1900;
  put("when", "01/02");
  char expected[32];
  std::snprintf(expected, sizeof expected, "DATE'%04d-01-02'", year);
  EXPECT_EQ(expand(":+when"), expected);
}

TEST_F(Literals, ExpandCopiesWhatFitsAndReportsTheLength) {
  char buf[64];
  int len = sizeof buf;
  EXPECT_EQ(dm_expand(nullptr, "O'Brien", DBM_T_CHAR, buf, &len, nullptr), 0);
  EXPECT_STREQ(buf, "'O''Brien'");
  // len goes in as the buffer size and comes back as the full length: 7 characters, one doubled
  // quote and two delimiters make 10.
  EXPECT_EQ(len, 10);
  char small[4];
  len = sizeof small;
  EXPECT_EQ(dm_expand("trn", "abcdef", DBM_T_CHAR, small, &len, nullptr), 0);
  // Four bytes hold three characters and the terminator. The call still succeeds, and len reports
  // the 8 that the whole literal needs.
  EXPECT_STREQ(small, "'ab");
  EXPECT_EQ(len, 8);
  len = sizeof buf;
  EXPECT_EQ(dm_expand(nullptr, "", DBM_T_INT, buf, &len, nullptr), 0);
  EXPECT_STREQ(buf, "NULL");
  len = sizeof buf;
  EXPECT_EQ(dm_expand(nullptr, "3.25", DBM_T_DOUBLE, buf, &len, nullptr), 0);
  EXPECT_STREQ(buf, "3.25");
  // Failures.
  len = sizeof buf;
  // An unknown engine gives -1, unusable arguments or types -2, and a value that does not fit its
  // type -3.
  EXPECT_EQ(dm_expand("nosuch", "1", DBM_T_INT, buf, &len, nullptr), -1);
  EXPECT_EQ(dm_expand(nullptr, "1", DBM_T_DATE, buf, &len, nullptr), -2);
  EXPECT_EQ(dm_expand(nullptr, "1", DBM_T_DATE, buf, &len, ""), -2);
  EXPECT_EQ(dm_expand(nullptr, "1", DBM_T_HEX, buf, &len, nullptr), -2);
  EXPECT_EQ(dm_expand(nullptr, "1", DBM_T_INT, nullptr, &len, nullptr), -2);
  len = 0;
  EXPECT_EQ(dm_expand(nullptr, "1", DBM_T_INT, buf, &len, nullptr), -2);
  len = sizeof buf;
  EXPECT_EQ(dm_expand(nullptr, "1 OR 1=1", DBM_T_INT, buf, &len, nullptr), -3);
  EXPECT_EQ(dm_expand(nullptr, "99/99", DBM_T_DATE, buf, &len, "n%m/%d"), -3);
  len = sizeof buf;
  EXPECT_EQ(dm_expand(nullptr, "12/24", DBM_T_DATE, buf, &len, "n%m/%d"), 0);
  // Only the prefix is compared because the year depends on the clock.
  EXPECT_EQ(std::string(buf).substr(0, 5), "DATE'");
}

TEST_F(Literals, ARefusedValueFailsTheStatementBeforeTheEngine) {
  variable("@rc", 11);
  ASSERT_EQ(dm_dbms("RETVAR @rc"), 0);
  put("num", "1 OR 1=1");
  eng.clear();
  EXPECT_EQ(dm_dbms("SQL delete from t where id = :+num"), -1);
  EXPECT_EQ(retcode(), DM_BAD_ARGS);
  // Neither route to the engine, immediate or prepared, may have been taken.
  EXPECT_TRUE(eng.calls_of(DBM_OP_EXEC_IMMEDIATE).empty());
  EXPECT_TRUE(eng.calls_of(DBM_OP_PREPARE).empty());
}

}  // namespace
}  // namespace fw::dbms::test

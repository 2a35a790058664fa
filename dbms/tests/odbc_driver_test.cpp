// The ODBC driver's own rules, without a data source: connection-string
// values, the completed string written back, dates in both escape forms,
// the SQL types chosen for host values and the values converted for them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dbms/bind_var.h"
#include "dbms/connect_options.h"
#include "dbms/dbms.h"
#include "dbms/fetch.h"
#include "dbms/odbc_driver.h"
#include "foundation/memory.h"

namespace fw::dbms::odbc {
namespace {

TEST(OdbcConnString, ValuesThatWouldEndTheirAttributeAreBraced) {
  const struct {
    const char *value, *written;
  } cases[] = {
      {"plain", "plain"}, {"a;b", "{a;b}"}, {"x}y", "{x}}y}"}, {"{z", "{{z}"}, {"", ""}, {"a=b", "a=b"},
  };
  for (const auto &c : cases) EXPECT_EQ(conn_string_value(c.value), c.written) << c.value;
  // A password cannot add an attribute of its own (another DRIVER, say).
  EXPECT_EQ(driver_connect_string("src", "bob", "p;DRIVER=x}", "", "Port=1"),
            "DSN=src;UID=bob;PWD={p;DRIVER=x}}};Port=1");
  EXPECT_EQ(driver_connect_string("", "", "", "sales", ""), "DB=sales;");
}

// Where a connection string holds a password: the value of each PWD
// attribute, braced values whole.
TEST(OdbcConnString, PasswordsFoundInConnectionStrings) {
  const struct {
    const char *text;
    std::vector<std::pair<int, int>> found;
  } cases[] = {
      {"PWD=abc", {{4, 3}}},
      {"Port=1;pwd=x;Y=2", {{11, 1}}},
      {"PWD={a;b}}c};X=1", {{4, 8}}},
      {"UID=PWD;PWDX=1", {}},
      {"PWD=", {}},
      {"A=1;PWD=p1;B=2;Pwd=p2", {{8, 2}, {19, 2}}},
  };
  for (const auto &c : cases) {
    std::vector<std::pair<int, int>> found;
    fw::dbms::conn_string_passwords(c.text, int(std::strlen(c.text)), found);
    EXPECT_EQ(found, c.found) << c.text;
  }
}

class OdbcWriteBack : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_.opt_values = static_cast<char **>(mem_zalloc(sizeof(char *) * DBM_COPT_COUNT));
    conn_.eng_opt_values = static_cast<char **>(mem_zalloc(sizeof(char *) * 5));
    conn_.eng_opt_values[1] = sm_strdup("Timeout=5");
  }
  void TearDown() override {
    for (int k = 0; k < DBM_COPT_COUNT; ++k) sm_ffree(conn_.opt_values[k]);
    for (int k = 0; k < 5; ++k) sm_ffree(conn_.eng_opt_values[k]);
    sm_ffree(conn_.opt_values);
    sm_ffree(conn_.eng_opt_values);
  }
  dbm_connection conn_{};
};

// What the user typed in a dialog comes back into the connection's options;
// the password never does.
TEST_F(OdbcWriteBack, OptionsFromTheCompletedString) {
  const char *completed = "DSN=src;UID=bob;PWD={se;cr}}et};Port=5432;DB=sales";
  ASSERT_EQ(write_back(&conn_, completed, int(std::strlen(completed))), 0);
  EXPECT_STREQ(conn_.opt_values[DBM_COPT_USER], "bob");
  EXPECT_STREQ(conn_.opt_values[DBM_COPT_DATABASE], "sales");
  EXPECT_STREQ(conn_.eng_opt_values[2], "src");
  EXPECT_STREQ(conn_.eng_opt_values[1], "Timeout=5;Port=5432");
  EXPECT_EQ(conn_.opt_values[DBM_COPT_PASSWORD], nullptr);
  // A string longer than the driver said is not trusted.
  EXPECT_EQ(write_back(&conn_, completed, 5), DM_BAD_ARGS);
}

class OdbcRules : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_reset();
    driver().engine = &engine_;
    engine_.io_text = text_;
  }
  void TearDown() override {
    env().cur_conn_data = nullptr;
    driver_reset();
  }
  // A host value owned by the manager.
  static dbm_bind_var *host(const char *text, int type) {
    auto *v = static_cast<dbm_bind_var *>(mem_zalloc(sizeof(dbm_bind_var)));
    v->value = sm_strdup(text);
    v->owned = 1;
    v->value_len = uint32_t(std::strlen(text));
    v->bind_type = type;
    return v;
  }
  static void release(dbm_bind_var *v) {
    if (v->owned) sm_ffree(v->value);
    sm_ffree(v);
  }
  dbm_engine engine_{};
  char text_[256] = {};
  odbc_conn_data conn_{};
};

struct DateCase {
  int rec[6];  // sec, min, hour, day, month 0-11, year - 1900
  const char *literal, *bound;
};

TEST_F(OdbcRules, DatesAsLiteralsAndParameterTexts) {
  const DateCase cases[] = {
      {{0, 0, -2, 29, 1, 124}, "{d '2024-02-29'}", "2024-02-29"},
      {{56, 34, 12, 0, 0, -2000}, "{t '12:34:56'}", "12:34:56"},
      {{5, 4, 3, 2, 0, 99}, "{ts '1999-01-02 03:04:05'}", "1999-01-02 03:04:05"},
  };
  for (const DateCase &c : cases) {
    int rec[6];
    std::memcpy(rec, c.rec, sizeof rec);
    engine_.io_arg = rec;
    ASSERT_EQ(op_date_literal(), 0);
    EXPECT_STREQ(text_, c.literal);
    ASSERT_EQ(op_date_bind(), 0);
    EXPECT_STREQ(text_, c.bound);
    EXPECT_EQ(engine_.io_len, int(std::strlen(c.bound)));
  }
  driver().long_escape = 1;
  int rec[6] = {0, 0, -2, 1, 0, 100};
  engine_.io_arg = rec;
  ASSERT_EQ(op_date_literal(), 0);
  EXPECT_STREQ(text_, "--(*vendor(Microsoft), product(ODBC) d '2000-01-01' *)--");
}

TEST_F(OdbcRules, FetchedTextsIntoDates) {
  const struct {
    const char *text;
    int rec[6];
  } cases[] = {
      {"2024-02-29", {-2, -2, -2, 29, 1, 124}},
      {"12:34:56", {56, 34, 12, -2, -2, -2}},
      {"1999-01-02 03:04:05", {5, 4, 3, 2, 0, 99}},
  };
  for (const auto &c : cases) {
    int rec[6] = {-2, -2, -2, -2, -2, -2};
    std::strcpy(text_, c.text);
    engine_.io_arg = rec;
    ASSERT_EQ(op_date_fetched(), 0);
    EXPECT_EQ(std::memcmp(rec, c.rec, sizeof rec), 0) << c.text;
  }
}

// Host values the data source cannot describe: the SQL type by kind and
// length, then what the data source has in its type list.
TEST_F(OdbcRules, SqlTypesOfHostValues) {
  conn_.type_list[0] = {SQL_CHAR, 1};
  conn_.type_list[1] = {SQL_LONGVARCHAR, 1};
  conn_.type_list[2] = {SQL_DOUBLE, 1};
  conn_.type_list[3] = {SQL_BINARY, 1};
  conn_.type_list[4] = {SQL_LONGVARBINARY, 1};
  conn_.type_list[5] = {SQL_TIMESTAMP, 1};
  build_type_subst(&conn_);
  env().cur_conn_data = &conn_;
  const struct {
    int type, length, sql;
  } cases[] = {
      {DBM_T_CHAR, 254, SQL_CHAR},       {DBM_T_CHAR, 255, SQL_LONGVARCHAR},
      {DBM_T_BINARY, 255, SQL_BINARY},   {DBM_T_BINARY, 256, SQL_LONGVARBINARY},
      {DBM_T_INT, 4, SQL_DOUBLE},        // no INTEGER: its first fallback the source has
      {DBM_T_DOUBLE, 8, SQL_DOUBLE},     {DBM_T_DATE, 10, SQL_TIMESTAMP},
  };
  for (const auto &c : cases)
    EXPECT_EQ(odbc_sql_type_for_value(c.type, c.length), c.sql) << c.type << " " << c.length;
  // Old date binding goes by the text's length; DATE falls back to TIMESTAMP.
  env().old_date_binding = 1;
  EXPECT_EQ(odbc_sql_type_for_value(DBM_T_DATE, 10), SQL_TIMESTAMP);
  conn_.type_list[6] = {SQL_TIME, 1};
  build_type_subst(&conn_);
  EXPECT_EQ(odbc_sql_type_for_value(DBM_T_DATE, 8), SQL_TIME);
}

// A value goes as text where the data source converts text to the type,
// else as the native value.
TEST_F(OdbcRules, ParametersConvertedWhereTheSourceCannotTakeText) {
  env().cur_conn_data = &conn_;
  const struct {
    const char *text;
    int sql, c_type;
    uint32_t size;
  } cases[] = {
      {"2024-02-29", SQL_TIMESTAMP, SQL_C_DATE, 6},
      {"12:34:56", SQL_TIMESTAMP, SQL_C_TIME, 6},
      {"2024-02-29 12:34:56", SQL_TIMESTAMP, SQL_C_TIMESTAMP, 16},
      {"42", SQL_INTEGER, SQL_C_LONG, 4},
      {"-2.5", SQL_DECIMAL, SQL_C_DOUBLE, 8},
      {"abc", SQL_VARCHAR, SQL_C_CHAR, 3},
  };
  for (const auto &c : cases) {
    dbm_bind_var *v = host(c.text, DBM_T_CHAR);
    int c_type = SQL_C_CHAR;
    ASSERT_EQ(odbc_convert_param(v, c.sql, &c_type, false), 0);
    EXPECT_EQ(c_type, c.c_type) << c.text;
    EXPECT_EQ(v->value_len, c.size) << c.text;
    if (c.c_type == SQL_C_TIMESTAMP) {
      auto *ts = static_cast<TIMESTAMP_STRUCT *>(v->value);
      EXPECT_EQ(ts->year, 2024);
      EXPECT_EQ(ts->second, 56);
      EXPECT_EQ(ts->fraction, 0u);
    }
    if (c.c_type == SQL_C_LONG) {
      EXPECT_EQ(*static_cast<SQLINTEGER *>(v->value), 42);
    }
    release(v);
  }
  // A source that converts text to INTEGER gets the text.
  conn_.convert_char = cvt_bit(SQL_INTEGER);
  dbm_bind_var *v = host("42", DBM_T_INT);
  int c_type = SQL_C_CHAR;
  ASSERT_EQ(odbc_convert_param(v, SQL_INTEGER, &c_type, false), 0);
  EXPECT_EQ(c_type, SQL_C_CHAR);
  EXPECT_STREQ(static_cast<const char *>(v->value), "42");
  release(v);
}

TEST(OdbcDescribe, ColumnTypesAsTypeCodes) {
  const struct {
    int sql;
    SQLULEN size;
    int code, length, display;
  } cases[] = {
      {SQL_VARCHAR, 20, DBM_T_CHAR, 20, 20},
      {SQL_INTEGER, 10, DBM_T_CHAR, 10, 11},
      {SQL_NUMERIC, 8, DBM_T_DOUBLE, 8, 10},
      {SQL_REAL, 7, DBM_T_DOUBLE, 7, 13},
      {SQL_LONGVARCHAR, 5000000, DBM_T_LIMIT_LEN, 1000000, 1000000},
      {SQL_VARBINARY, 16, DBM_T_BINARY, 16, 16},
      {SQL_TIMESTAMP, 19, DBM_T_DATE, 19, 26},
  };
  for (const auto &c : cases) {
    int code = 0, length = 0, display = 0;
    describe_type(c.sql, c.size, 6, 0, 0, &code, &length, &display);
    EXPECT_EQ(code, c.code) << c.sql;
    EXPECT_EQ(length, c.length) << c.sql;
    EXPECT_EQ(display, c.display) << c.sql;
  }
  int code = 0, length = 0, display = 0;
  describe_type(SQL_CHAR, 4, 0, 1, 0, &code, &length, &display);
  EXPECT_EQ(code, DBM_T_CHAR | DBM_T_NULLABLE);
}

}  // namespace
}  // namespace fw::dbms::odbc

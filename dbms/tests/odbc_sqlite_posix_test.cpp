// The ODBC engine on SQLite's ODBC driver: the shared DBMS scripts, and
// what only a file data source shows.
#include <cstring>
#include <string>

#include "dbms/tests/odbc_fixture.h"
#include "dbms/trn_driver.h"

namespace fw::dbms::test {
namespace {

class OdbcScripts : public OdbcTest {
 protected:
  OdbcSource source() override {
    return {system_driver("SQLite3"), "Database=" + dir_ + "/test.db\n", "", ""};
  }
  std::string binary_type() override { return "BLOB"; }
};

#include "dbms/tests/odbc_scripts.inc"

using OdbcSqlite = OdbcScripts;

// A SELECT given to RUN runs once, on a cursor; other statements run at
// once and report the rows they changed.
TEST_F(OdbcSqlite, RunLeavesRowReturningStatementsToACursor) {
  ASSERT_EQ(run("RUN CREATE TABLE c (qty INTEGER)"), 0);
  ASSERT_EQ(run("RUN INSERT INTO c VALUES (5)"), 0);
  EXPECT_EQ(dbm_var_int(DBM_VAR_ROWCOUNT, 1), 1);
  EXPECT_EQ(run("RUN SELECT qty FROM c"), 53256);
  EXPECT_EQ(value("qty", 1), "5");
  EXPECT_EQ(run("RUN UPDATE c SET qty = qty + 1"), 0);
  EXPECT_EQ(run("RUN SELECT qty FROM c"), 53256);
  EXPECT_EQ(value("qty", 1), "6");
}

// Driver and connection options: known names set and read back, bad
// values and unknown names refused.
TEST_F(OdbcSqlite, DriverAndConnectionOptions) {
  struct Case {
    const char *name;
    int value;
    int set_rc;
    int read_back;
  };
  // What the manager makes of the driver's -1.
  const int kRefused = 53257;
  const Case driver_cases[] = {
      {"new_date_binding", 0, 0, 0}, {"NEW_DATE_BINDING", 1, 0, 1}, {"long_escape_seq", 2, kRefused, 0},
      {"long_escape_seq", 1, 0, 1},  {"enable_mars", 1, 0, 1},     {"no_such_option", 1, kRefused, kRefused},
  };
  for (const Case &c : driver_cases) {
    EXPECT_EQ(dm_set_driver_option("odbc", c.name, c.value), c.set_rc) << c.name;
    EXPECT_EQ(dm_get_driver_option("odbc", c.name), c.read_back) << c.name;
  }
  const Case conn_cases[] = {
      {"set_concurrency", 5, kRefused, 0}, {"set_concurrency", -1, kRefused, 0}, {"set_concurrency", 0, 0, 0},
      {"force_char_binding", 1, 0, 1}, {"oracle_empty_string", 1, 0, 1}, {"bogus", 1, kRefused, -1},
  };
  for (const Case &c : conn_cases) {
    EXPECT_EQ(dm_set_connection_option("c1", c.name, c.value), c.set_rc) << c.name;
    EXPECT_EQ(dm_get_connection_option("c1", c.name), c.read_back) << c.name;
  }
  dbm_connection *conn = dbm_find_connection("c1");
  ASSERT_NE(conn, nullptr);
  EXPECT_TRUE(conn->flags & DBM_CONN_BLANK_EMPTY);
}

// A date literal in each escape form, as the driver option selects it.
TEST_F(OdbcSqlite, DateLiteralsInBothEscapeForms) {
  ASSERT_EQ(run("RUN CREATE TABLE d (t VARCHAR(40))"), 0);
  ASSERT_EQ(run("RUN INSERT INTO d VALUES ({d '2024-02-29'})"), 0);
  EXPECT_EQ(run("SQL SELECT t AS single FROM d"), 0);
  EXPECT_EQ(value("single"), "2024-02-29");
  ASSERT_EQ(dm_set_driver_option("odbc", "long_escape_seq", 1), 0);
  auto *tpl = static_cast<const char *const *>(engine()->outer_join_templates[0]);
  EXPECT_STREQ(tpl[0], "--(*vendor(Microsoft), product(ODBC) oj");
  EXPECT_STREQ(tpl[3], " *)--");
  ASSERT_EQ(dm_set_driver_option("odbc", "long_escape_seq", 0), 0);
  EXPECT_STREQ(tpl[0], "{oj ");
}

// A file data source keeps no password: nothing of the connect string is
// kept once connected.
TEST_F(OdbcSqlite, ConnectKeepsNoConnectionString) {
  odbc_conn_data *cd = conn_record("c1");
  ASSERT_NE(cd, nullptr);
  EXPECT_NE(cd->max_statements, 1);
  EXPECT_EQ(cd->conn_string, nullptr);
  EXPECT_EQ(cd->pwd, nullptr);
  // A data source that does not exist: refused, with the driver manager's record.
  EXPECT_EQ(run("DECLARE CONNECTION bad WITH DATASOURCE=nowhere"), 53253);
  EXPECT_STREQ(dbm_var_text(DBM_VAR_ERRSQLSTATE, 1), "IM002");
  EXPECT_EQ(dbm_find_connection("bad"), nullptr);
}

// SQLite's driver reads no braced value: a password holding ";" would add
// attributes of its own (another database file). Such a value is refused
// with a message, and no other file is opened.
TEST_F(OdbcSqlite, AValueCannotAddAttributesOfItsOwn) {
  const std::string other = dir_ + "/other.db";
  std::remove(other.c_str());
  const std::string password = "p;Database=" + other + ";x=";
  for (const std::string &more : {std::string(", CONN_STRING='Timeout=1'"), std::string(", DATABASE=main")}) {
    SCOPED_TRACE(more);
    EXPECT_EQ(run("DECLARE CONNECTION c2 WITH DATASOURCE=fwtest, PASSWORD='" + password + "'" + more), 53278);
    EXPECT_EQ(dbm_find_connection("c2"), nullptr);
    std::FILE *f = std::fopen(other.c_str(), "rb");
    EXPECT_EQ(f, nullptr) << "another database was opened";
    if (f) std::fclose(f);
  }
  // Without such a character the value goes as it is.
  EXPECT_EQ(run("DECLARE CONNECTION c3 WITH DATASOURCE=fwtest, PASSWORD='plain', CONN_STRING='Timeout=1'"), 0);
  EXPECT_EQ(run("CLOSE CONNECTION c3"), 0);
}

// A password in CONN_STRING is masked in every copy of the statement that
// leaves the manager, and in the option value the connection keeps.
TEST_F(OdbcSqlite, PasswordInAConnectionStringIsMasked) {
  EXPECT_EQ(run("DECLARE CONNECTION bad WITH DATASOURCE=nowhere, CONN_STRING='Port=1;PWD={se;cr}}et}'"), 53253);
  ASSERT_FALSE(shown().errors.empty());
  const std::string &box = shown().errors.back();
  EXPECT_EQ(box.find("se;cr"), std::string::npos) << box;
  EXPECT_NE(box.find("PWD=*"), std::string::npos) << box;
  ASSERT_EQ(run("DECLARE CONNECTION good WITH DATASOURCE=fwtest, CONN_STRING='PWD=hush'"), 0);
  const char *kept = dbm_conn_eng_option(dbm_find_connection("good"), "CONN_STRING");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(std::string(kept).find("hush"), std::string::npos) << kept;
}

// The transaction model leaves every event but the save mode to the
// common model; the cursor question is asked of the ODBC engine only.
TEST_F(OdbcSqlite, TransactionModelAndCursorPreservation) {
  EXPECT_EQ(dm_odb1(1032), -2);
  EXPECT_EQ(dm_odb1(1049), 0);
  odbc_conn_data *cd = conn_record("c1");
  ASSERT_NE(cd, nullptr);
  SQLUSMALLINT commit = 0, rollback = 0;
  ASSERT_EQ(SQLGetInfo(cd->hdbc, SQL_CURSOR_COMMIT_BEHAVIOR, &commit, sizeof commit, nullptr), SQL_SUCCESS);
  ASSERT_EQ(SQLGetInfo(cd->hdbc, SQL_CURSOR_ROLLBACK_BEHAVIOR, &rollback, sizeof rollback, nullptr), SQL_SUCCESS);
  const int preserves = commit == SQL_CB_PRESERVE && rollback == SQL_CB_PRESERVE;
  EXPECT_EQ(dm_odb_preserves_cursor(), cd->api_conformance ? preserves : 0);
  // Another engine's connection is no ODBC connection.
  ASSERT_EQ(dm_init("trn", reinterpret_cast<void *>(&trn_support), 0, nullptr), 0);
  ASSERT_EQ(run("WITH ENGINE trn DECLARE CONNECTION t1 WITH DATABASE='@SYSTEM'"), 0);
  ASSERT_EQ(run("WITH ENGINE trn"), 0);
  EXPECT_EQ(dm_odb_preserves_cursor(), 0);
  ASSERT_EQ(run("CLOSE CONNECTION t1"), 0);
  ASSERT_EQ(run("WITH ENGINE odbc"), 0);
}

// A prompt needs a window; without one the connect ends with 53309 at once.
TEST_F(OdbcSqlite, PromptWithoutAWindowIsRefused) {
  EXPECT_EQ(run("DECLARE CONNECTION p WITH DATASOURCE=fwtest, COMPLETION='PROMPT'"), 53309);
  EXPECT_EQ(run("DECLARE CONNECTION q WITH DATASOURCE=fwtest, COMPLETION='SOMETIMES'"), 53254);
  EXPECT_EQ(run("DECLARE CONNECTION r WITH DATASOURCE=fwtest, DISCONNECT_BEHAVIOR='MAYBE'"), 53254);
  // A completed string comes back into the connection's options.
  ASSERT_EQ(run("DECLARE CONNECTION s WITH DATASOURCE=fwtest, COMPLETION='COMPLETE'"), 0);
  dbm_connection *s = dbm_find_connection("s");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(dbm_conn_eng_option(s, "DATASOURCE"), "fwtest");
  ASSERT_NE(dbm_conn_eng_option(s, "CONN_STRING"), nullptr);
  EXPECT_NE(std::string(dbm_conn_eng_option(s, "CONN_STRING")).find("Database="), std::string::npos);
}

}  // namespace
}  // namespace fw::dbms::test

// The ODBC engine on PostgreSQL's ODBC driver, against the private server
// the test fixture of CTest starts (scripts/pg-test-server.sh): the shared
// DBMS scripts, each test in a schema of its own, and what only a server
// shows (passwords, RETURNING, notices).
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dbms/tests/odbc_fixture.h"
#include "foundation/util/digest.h"

namespace fw::dbms::test {
namespace {

std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

// A name no other test uses at the same time.
std::string unique_name(const char *prefix) {
  unsigned char bytes[6] = {};
  rt_random_bytes(bytes, sizeof bytes);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                bytes[5]);
  return prefix + std::string(hex);
}

class OdbcScripts : public OdbcTest {
 protected:
  OdbcSource source() override {
    const char *state_file = std::getenv("FW_PG_STATE");
    std::string server = state_file ? read_file(state_file) : "";
    if (server.empty()) {
      ADD_FAILURE() << "no PostgreSQL test server (FW_PG_STATE); run through ctest";
      return {};
    }
    std::string lines = "Servername=" + server + "\nPort=5432\nDatabase=postgres\n";
    return {system_driver("PostgreSQL ANSI"), lines, read_file(server + "/user"), read_file(server + "/password")};
  }
  void prepare_session() override {
    schema_ = unique_name("s");
    ASSERT_EQ(run("RUN CREATE SCHEMA " + schema_), 0);
    ASSERT_EQ(run("RUN SET search_path TO " + schema_), 0);
    ASSERT_EQ(run("COMMIT"), 0);
  }
  void finish_session() override {
    // Other connections may hold locks on the schema's tables.
    std::vector<std::string> others;
    for (dbm_connection *c = engine()->conn_list; c; c = c->next)
      if (std::strcmp(c->name, "c1") != 0) others.emplace_back(c->name);
    for (const std::string &name : others) run("CLOSE CONNECTION " + name);
    run("WITH CONNECTION c1 ROLLBACK");
    run("WITH CONNECTION c1 RUN DROP SCHEMA " + schema_ + " CASCADE");
    run("WITH CONNECTION c1 COMMIT");
  }
  std::string binary_type() override { return "BYTEA"; }
  std::string qualified(const std::string &table) override { return schema_ + "." + table; }
  std::string schema_;
};

#include "dbms/tests/odbc_scripts.inc"

using OdbcPostgres = OdbcScripts;

// A password holding ';' and '}' connects in both forms, and once connected
// no copy of it stays with the driver.
TEST_F(OdbcPostgres, PasswordWithSeparatorsConnectsInBothForms) {
  ASSERT_NE(source_.password.find_first_of(";}"), std::string::npos);
  odbc_conn_data *cd = conn_record("c1");  // the SQLConnect form
  ASSERT_NE(cd, nullptr);
  EXPECT_NE(cd->max_statements, 1);
  EXPECT_EQ(cd->conn_string, nullptr);
  EXPECT_EQ(cd->pwd, nullptr);
  ASSERT_EQ(run(connect("c2", ", CONN_STRING='Port=5432'")), 0) << dbm_var_text(DBM_VAR_ENGERRMSG, 1);
  dbm_connection *c2 = dbm_find_connection("c2");
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(static_cast<odbc_conn_data *>(c2->priv)->conn_string, nullptr);
  // The completed string came back without the password.
  EXPECT_STREQ(dbm_conn_option(c2, "USER"), source_.user.c_str());
  const char *extra = dbm_conn_eng_option(c2, "CONN_STRING");
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(std::string(extra).find(source_.password), std::string::npos) << extra;
  EXPECT_EQ(run("WITH CONNECTION c2 SQL SELECT 41 + 1 AS qty"), 53256);
  EXPECT_EQ(value("qty", 1), "42");
  ASSERT_EQ(run("CLOSE CONNECTION c2"), 0);
  EXPECT_EQ(dbm_find_connection("c2"), nullptr);
  // A password cut at its ';' would fail to log on.
  source_.password = source_.password.substr(0, source_.password.find(';'));
  EXPECT_EQ(run(connect("c3", ", CONN_STRING='Port=5432'")), 53253);
  EXPECT_STREQ(dbm_var_text(DBM_VAR_ERRSQLSTATE, 1), "08001");
}

// RUN of an INSERT that returns rows runs it once, on a cursor.
TEST_F(OdbcPostgres, RunOfInsertReturningInsertsOneRow) {
  ASSERT_EQ(run("RUN CREATE TABLE serials (qty SERIAL, name VARCHAR(12))"), 0);
  EXPECT_EQ(run("RUN INSERT INTO serials (name) VALUES ('one') RETURNING qty"), 53256);
  EXPECT_EQ(value("qty", 1), "1");
  EXPECT_EQ(run("SQL SELECT count(*) AS total FROM serials"), 0);
  EXPECT_EQ(value("total"), "1");
}

// Notices of a statement that succeeds are warnings, each in a slot of
// its own, and the statement succeeds.
TEST_F(OdbcPostgres, WarningsOnSuccess) {
  EXPECT_EQ(run("RUN DO $$BEGIN RAISE WARNING 'first care'; RAISE WARNING 'second care'; END$$"), 0);
  std::string warnings = std::string(dbm_var_text(DBM_VAR_ENGWARNMSG, 1)) + "|" + dbm_var_text(DBM_VAR_ENGWARNMSG, 2);
  EXPECT_NE(warnings.find("first care"), std::string::npos) << warnings;
  EXPECT_STRNE(dbm_var_text(DBM_VAR_WARNSQLSTATE, 1), "");
}

// "USER" as a catalog argument stands for the logged-on user: the user's
// own schema.
TEST_F(OdbcPostgres, CatalogArgumentUser) {
  const std::string table = unique_name("m").substr(0, 11);  // fits the name field
  ASSERT_EQ(run("RUN CREATE TABLE " + source_.user + "." + table + " (a INTEGER)"), 0);
  ASSERT_EQ(run("COMMIT"), 0);
  ASSERT_EQ(run("DECLARE CURSOR cat FOR CATALOG_FUNCTION SQLTABLES :a :b :c :d"), 0);
  ASSERT_EQ(run("WITH CURSOR cat ALIAS table_name name"), 0);
  EXPECT_EQ(run("WITH CURSOR cat EXECUTE USING '', 'nobody', '" + table + "', 'TABLE'"), 53256);
  EXPECT_EQ(value("name", 1), "");
  EXPECT_EQ(run("WITH CURSOR cat EXECUTE USING '', 'User', '" + table + "', 'TABLE'"), 53256);
  EXPECT_EQ(value("name", 1), table);
  run("RUN DROP TABLE " + source_.user + "." + table);
  run("COMMIT");
}

}  // namespace
}  // namespace fw::dbms::test

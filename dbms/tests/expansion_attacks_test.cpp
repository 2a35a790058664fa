// Field values that colon expansion puts into statements, script code, shell
// commands and connection strings stay values: each attack as a case of
// what the value becomes there, or its refusal.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbms/odbc_driver.h"
#include "dbms/tests/trn_fixture.h"
#include "executive/colon_expansion.h"
#include "executive/ctrl_strings.h"
#include "foundation/memory.h"

namespace fw::dbms::test {
namespace {

enum Kind { kSql, kScript, kShell, kSqliteConnect, kPostgresConnect };

struct Attack {
  const char *field, *value;
  Kind kind;
  const char *text;  // the statement, code or command (unused for a connection)
  const char *want;  // what it becomes; "<error N>" for a refusal
};

// The expansion of `text` for its kind, with the built-in engine current.
std::string expanded(const Attack &a) {
  if (a.kind == kSqliteConnect || a.kind == kPostgresConnect) {
    const char *driver = a.kind == kSqliteConnect ? "SQLite3 Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"
                                                  : "PostgreSQL Unicode Driver=/usr/lib/psqlodbcw.so";
    int rc = fw::dbms::odbc::check_conn_values(driver, {"fwtest", "bob", a.value, ""});
    return rc ? "<error " + std::to_string(rc) + ">" : fw::dbms::odbc::conn_string_value(a.value);
  }
  if (a.kind == kShell) {
    const fw::exe::ShellCommand c = fw::exe::expand_shell_command(a.text);
    if (c.error) return "<error " + std::to_string(c.error) + ">";
    if (c.text.find(fw::exe::shell_value_name(1)) != std::string::npos) {
      EXPECT_EQ(c.values, std::vector<std::string>{a.value});
    }
    return c.text;
  }
  char *out = nullptr;
  int rc = edit_colon_expand_mode(&out, a.text, 0, 0, -1, 0, nullptr,
                                  a.kind == kSql ? EDIT_COLON_SQL : EDIT_COLON_LITERAL);
  std::string got = rc ? "<error " + std::to_string(rc) + ">" : out ? std::string(out) : a.text;
  sm_ffree(out);
  return got;
}

TEST_F(TrnTest, ExpandedValuesNeverBecomeCode) {
  const Attack attacks[] = {
      // A quoted literal of a statement: its quote doubled, as the engine reads it.
      {"single", "nobody' OR 'a'='a", kSql, "DELETE FROM t WHERE name = ':single'",
       "DELETE FROM t WHERE name = 'nobody'' OR ''a''=''a'"},
      {"single", "x\"y", kSql, "SELECT \":single\" FROM t", "SELECT \"x\"\"y\" FROM t"},
      {"single", "it's", kSql, "WHERE a = 'b''c :single'", "WHERE a = 'b''c it''s'"},
      // A numeric field outside quotes: a number, or refused.
      {"total", "1 OR 1=1", kSql, "DELETE FROM t WHERE qty = :total", "<error 53277>"},
      {"total", "", kSql, "DELETE FROM t WHERE qty = :total", "<error 53277>"},
      {"total", "42", kSql, "DELETE FROM t WHERE qty = :total", "DELETE FROM t WHERE qty = 42"},
      {"total", " 12 ", kSql, "UPDATE t SET qty = :total", "UPDATE t SET qty = 12"},
      // Elsewhere plain expansion keeps its meaning: a column name on purpose.
      {"single", "qty", kSql, "SELECT :single FROM t", "SELECT qty FROM t"},
      // Script code: a single word is a string, not the variable of that name.
      {"single", "secret", kScript, "x = :single", "x = \"secret\""},
      {"single", "1; hit = 5", kScript, "x = :single", "x = \"1; hit = 5\""},
      {"total", "7", kScript, "x = :total + 1", "x = 7 + 1"},
      // A shell command: the value is never in its text; an environment
      // variable names it, also for a shell that reads the author's script.
      {"single", "$(touch x)", kShell, "sh -c \"echo :single\"", "sh -c \"echo \\\"\\${FW_SHELL_VALUE_1}\\\"\""},
      {"single", "a`id`\"b\\", kShell, "sh -c \"echo :single\"", "sh -c \"echo \\\"\\${FW_SHELL_VALUE_1}\\\"\""},
      {"single", "x'; id; '", kShell, "sh -c 'echo :single'", "sh -c 'echo \"${FW_SHELL_VALUE_1}\"'"},
      {"single", "a; rm -rf .", kShell, "echo :single", "echo \"${FW_SHELL_VALUE_1}\""},
      {"single", "a;b", kShell, "sh -c `echo :single`", "<error 33151>"},
      {"single", "ab", kShell, "sh -c `echo :single`", "sh -c `echo ab`"},
      // A connection value that would need braces goes only to a driver
      // that reads them.
      {"single", "p;Database=/tmp/other.db", kSqliteConnect, "", "<error 53278>"},
      {"single", "p}{", kSqliteConnect, "", "<error 53278>"},
      {"single", "plain", kSqliteConnect, "", "plain"},
      {"single", "p;Database=/tmp/other.db", kPostgresConnect, "", "{p;Database=/tmp/other.db}"},
  };
  ASSERT_EQ(run("WITH ENGINE trn"), 0);
  for (const Attack &a : attacks) {
    SCOPED_TRACE(std::string(a.value) + " in " + a.text);
    ASSERT_EQ(sm_n_putfield(a.field, a.value), 0);
    EXPECT_EQ(expanded(a), a.want);
  }
}

// The attack of the first case run for real: a DELETE whose literal holds
// the value deletes nothing, and one with the value as it stands still works.
TEST_F(TrnTest, AQuoteInAValueCannotWidenADelete) {
  ASSERT_EQ(run("RUN CREATE TABLE customers (name CHAR(20), qty INTEGER)"), 0);
  ASSERT_EQ(run("RUN INSERT INTO customers VALUES ('Ada', 1)"), 0);
  ASSERT_EQ(run("RUN INSERT INTO customers VALUES ('O''Brien', 2)"), 0);
  ASSERT_EQ(sm_n_putfield("single", "nobody' OR 'a'='a"), 0);
  EXPECT_EQ(dm_dbms("RUN DELETE FROM customers WHERE name = ':single'"), 0);
  EXPECT_EQ(dbm_var_int(DBM_VAR_ROWCOUNT, 1), 0);
  ASSERT_EQ(sm_n_putfield("single", "O'Brien"), 0);
  EXPECT_EQ(dm_dbms("RUN DELETE FROM customers WHERE name = ':single'"), 0);
  EXPECT_EQ(dbm_var_int(DBM_VAR_ROWCOUNT, 1), 1);
  ASSERT_EQ(sm_n_putfield("total", "1 OR 1=1"), 0);
  EXPECT_NE(dm_dbms("RUN DELETE FROM customers WHERE qty = :total"), 0);
  EXPECT_EQ(retcode(), 53277);
  EXPECT_EQ(run("SQL SELECT name FROM customers"), 53256);
  EXPECT_EQ(value("name", 1), "Ada");
}

#ifndef _WIN32
// The shell case run for real: a shell that reads the author's quotes again
// runs nothing of the value.
TEST_F(TrnTest, AShellReadingTheAuthorsQuotesRunsNothingOfAValue) {
  const std::string marker = temp_name("ran");
  ASSERT_EQ(sm_n_putfield("single", ("$(touch " + marker + ")`touch " + marker + "`; touch " + marker).c_str()), 0);
  const fw::exe::ShellCommand command = fw::exe::expand_shell_command("sh -c \"echo :single\" >/dev/null 2>&1");
  fw::exe::ShellValues values(command.values);
  ASSERT_NE(std::system(command.text.c_str()), -1) << command.text;
  std::FILE *f = std::fopen(marker.c_str(), "rb");
  EXPECT_EQ(f, nullptr) << "the value ran: " << command.text;
  if (f) std::fclose(f);
}
#endif

}  // namespace
}  // namespace fw::dbms::test

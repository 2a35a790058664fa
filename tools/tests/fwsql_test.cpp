// fwsql: statements from standard input against a database of the built-in
// engine, rows and errors on standard output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/tests/support/test_support.h"

namespace {

struct SqlRun {
  int status;
  std::string out;
};

class Fwsql : public ::testing::Test {
 protected:
  fw::test::TempDir tmp_{"fwsql"};
  std::string dir;
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir = tmp_.path();
  }

  SqlRun run(const std::string &args, const std::string &input) {
    std::string in = dir + "/input.sql";
    std::ofstream(in) << input;
    fw::test::RunOptions opt;
    opt.input = in;
    opt.with_stderr = false;
    fw::test::RunResult r =
        fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwsql"), fw::test::words(args), opt);
    return SqlRun{r.status, r.output};
  }
};

TEST_F(Fwsql, RunsStatementsPrintsRowsAndErrorsAndCommitsAtTheEnd) {
  std::string db = dir + "/a.db";
  SqlRun r = run("-c '" + db + "'",
              "CREATE TABLE t (a INT, b CHAR(10),\n  c DOUBLE)\n\n"
              "INSERT INTO t VALUES (1, 'one', 0.5)\n\n"
              "INSERT INTO t VALUES (2, NULL, NULL)\n"
              "COMMIT\n"
              "INSERT INTO t VALUES (3, 'gone', 1)\n"
              "ROLLBACK\n"
              "SELECT a, b, c, a / 2 FROM t ORDER BY a\n\n"
              "SELECT nothing FROM t\n\n"
              "INSERT INTO t VALUES (4, 'kept', 2)\n");
  EXPECT_EQ(r.status, 1);  // one statement failed
  EXPECT_EQ(r.out, "1\tone\t0.5\t0.5\n2\tNULL\tNULL\t1\nerror 8: Unknown column: nothing\n");
  // What was left uncommitted at the end of the input is committed.
  r = run("'" + db + "'", "SELECT COUNT(*), MAX(a) FROM t\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "3\t4\n");
}

// A ";" that ends a line ends the statement, outside quotes; inside a quoted
// text neither ";" nor a blank line ends it.
TEST_F(Fwsql, ASemicolonAtTheEndOfALineEndsTheStatement) {
  std::string db = dir + "/s.db";
  SqlRun r = run("-c '" + db + "'",
                 "CREATE TABLE t (a INT, b CHAR(20));\n"
                 "INSERT INTO t VALUES (1, 'x;\n\ny');  \n"
                 "INSERT INTO t\n  VALUES (2, 'it''s;');\n"
                 "COMMIT;\n"
                 "SELECT a, b FROM t ORDER BY a;\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "1\tx;\n\ny\n2\tit's;\n");
}

// Errors name their table or column, or where the text stopped making
// sense; -H and .headers put the column names first; .tables lists the
// tables; an unknown command is an error.
TEST_F(Fwsql, ErrorsSayWhereHeadersAndTheListOfTables) {
  std::string db = dir + "/h.db";
  ASSERT_EQ(run("-c '" + db + "'", "CREATE TABLE t (a INT, b CHAR(10));\nINSERT INTO t VALUES (1, 'one');\n").status, 0);
  SqlRun r = run("'" + db + "'",
                 "SELECT * FROM nope;\n"
                 "SELECT a\nFORM t;\n"
                 "SELECT a FROM t WHERE;\n"
                 ".tables\n"
                 ".headers on\n"
                 "SELECT a, b FROM t;\n"
                 ".headers off\n"
                 "SELECT a FROM t;\n"
                 ".bogus\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "error 24: No such table: nope\n"
            "error 10: Syntax error or unsupported statement at line 2, column 1 near \"FORM t\"\n"
            "error 10: Syntax error or unsupported statement at line 1, column 22 (the end)\n"
            "t\n"
            "a\tb\n1\tone\n"
            "1\n"
            "error: unknown command .bogus (.help lists them)\n");
  r = run("-H '" + db + "'", "SELECT b FROM t;\n.quit\nSELECT a FROM t;\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "b\none\n") << "headers with -H; nothing after .quit";
}

// A value longer than a host item holds is shown cut to 32,767 characters,
// never as its length modulo 65,536.
TEST_F(Fwsql, LongValuesAreCutToWhatAHostItemHolds) {
  const std::string db = dir + "/long.db";
  ASSERT_EQ(run("-c '" + db + "'", "CREATE TABLE t (a INT)\n\nINSERT INTO t VALUES (1)\n").status, 0);
  for (size_t n : {size_t(32766), size_t(32767), size_t(32768), size_t(65537), size_t(70000)}) {
    SCOPED_TRACE(n);
    const SqlRun r = run("'" + db + "'", "SELECT '" + std::string(n, 'x') + "' FROM t\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(std::min<size_t>(n, 32767), 'x') + "\n");
  }
}

// A database that cannot be had is named with the system's reason; -c on
// one that is there says how to use it instead.
TEST_F(Fwsql, DatabaseThatCannotBeOpenedExitsWithOne) {
  std::string db = dir + "/b.db";
  ASSERT_EQ(run("-c '" + db + "'", "").status, 0);
  struct Case {
    std::string args, path;
    const char *begins;
    const char *reason;
  } cases[] = {
      {"'" + dir + "/missing.db'", dir + "/missing.db", "error 20:", "No such file or directory"},
      {"'" + dir + "/no/such/dir/x.db'", dir + "/no/such/dir/x.db", "error 20:", "No such file or directory"},
      {"-c '" + dir + "/no/such/dir/x.db'", dir + "/no/such/dir/x.db", "error 20:", "No such file or directory"},
      {"-c '" + db + "'", db, "error 30:", "leave out -c"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args);
    SqlRun r = run(c.args, "SELECT a FROM t\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind(c.begins, 0), 0u) << r.out;
    EXPECT_NE(r.out.find(c.path), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
  }
}

}  // namespace

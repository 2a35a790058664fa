// fwdbms: DBMS statements from standard input, "rc=N rows=M" after each, a
// failure's error text on standard error, status 0 at the end of the input.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "foundation/tests/support/test_support.h"
#include "fw_test_paths.h"

namespace {

class Fwdbms : public ::testing::Test {
 protected:
  fw::test::TempDir tmp_{"fwdbms"};
  std::string dir;
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir = tmp_.path();
  }
  fw::test::RunResult run(const std::string &input, bool with_stderr) {
    std::string in = dir + "/input.txt";
    std::ofstream(in) << input;
    fw::test::RunOptions opt;
    opt.input = in;
    opt.with_stderr = with_stderr;
    opt.cwd = dir;
    return fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwdbms"), {}, opt);
  }
};

TEST_F(Fwdbms, RunsEachLineAndReportsCodeAndRows) {
  const std::string db = dir + "/a.db";
  // The ODBC engine comes first in the engine table: the built-in engine
  // is made current for the whole input.
  const std::string input =
      "WITH ENGINE trn\n"
      "WITH ENGINE trn DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'\n"
      "RUN CREATE DATABASE '" + db + "'\n"
      "CLOSE CONNECTION sys\n"
      "\n"
      "WITH ENGINE trn DECLARE CONNECTION c1 WITH DATABASE='" + db + "'\n"
      "RUN CREATE TABLE t (a INT)\r\n"
      "RUN INSERT INTO t VALUES (1)\n"
      "RUN INSERT INTO t VALUES (2)\n"
      "RUN SELECT nothing FROM t\n"
      "DECLARE TRANSACTION x\n"
      "RUN DELETE FROM t\n"
      "COMMIT\n";
  // Blank lines run nothing; a failure answers its code and the rest go on.
  const char *expect =
      "rc=0 rows=0\nrc=0 rows=0\nrc=0 rows=0\nrc=0 rows=0\nrc=0 rows=0\nrc=0 rows=0\n"
      "rc=0 rows=1\nrc=0 rows=1\nrc=53257 rows=0\nrc=53257 rows=0\nrc=0 rows=2\nrc=0 rows=0\n";
  fw::test::RunResult out = run(input, false);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.output, expect);
  // Standard error gets each failure's error text, not standard output.
  std::remove(db.c_str());
  fw::test::RunResult both = run(input, true);
  EXPECT_EQ(both.status, 0);
  EXPECT_NE(both.output.find("RUN SELECT nothing FROM t"), std::string::npos) << both.output;
  EXPECT_NE(both.output.find("Unknown column"), std::string::npos) << both.output;
  EXPECT_NE(both.output.find("DECLARE TRANSACTION x"), std::string::npos) << both.output;
  EXPECT_EQ(out.output.find("Unknown column"), std::string::npos);
}

TEST_F(Fwdbms, EmptyInputEndsWithZero) {
  fw::test::RunResult out = run("", true);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.output, "");
}

}  // namespace

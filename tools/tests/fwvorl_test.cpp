// fwvorl: each line of standard input evaluated as an expression, its value
// or its message number on standard output.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fw_test_paths.h"
#include "foundation/tests/support/test_support.h"

namespace {

TEST(Fwvorl, PrintsEachLinesValueOrItsMessageNumber) {
  fw::test::TempDir tmp("fwvorl");
  ASSERT_FALSE(tmp.path().empty());
  const std::string in = tmp.path() + "/input.txt";
  std::ofstream(in) << "1 + 2 * 3\n"
                       "2 ^ 3 ^ 2\n"
                       "7 / 0\n"
                       "'ab' ## \"cd\"\n"
                       "3 > 2\n"
                       "1 = 2\n"
                       "007\n"
                       "2.50\n"
                       "10 / 4\n"
                       "1 2\n"
                       "\n"
                       "@length('abc', 12)\n"
                       "(1 ]\n"
                       "'a' ## 'b' + 1\r\n";
  fw::test::RunOptions opt;
  opt.input = in;
  opt.with_stderr = false;
  fw::test::RunResult r = fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwvorl"), {}, opt);
  EXPECT_EQ(r.status, 1) << "a line did not evaluate";
  // Errors in words (the build's message file, found beside the program
  // without SMMSGS) with the column where evaluation stopped.
  EXPECT_EQ(r.output,
            "7\n512\nerror 32863: Division by zero (column 1)\nabcd\n1\n0\n7\n2.5\n2.5\n"
            "error 32872: Too many arguments (column 3)\nerror 32870: Missing arguments\n5\n"
            "error 32897: Syntax error (column 4)\nerror 32894: Type mismatch (column 1)\n");
}

// A name that is neither a function nor a procedure names no field here (no
// screen is open): the error says which name and what a line takes.
TEST(Fwvorl, AnUnknownNameIsNamedWithWhatTheLineTakes) {
  fw::test::TempDir tmp("fwvorl");
  ASSERT_FALSE(tmp.path().empty());
  const struct {
    const char *line, *name, *column;
  } cases[] = {
      {"x = 5", "x is not known", "(column 1)"},
      {"total_2 + 1", "total_2 is not known", "(column 1)"},
      {"1 + price", "price is not known", "(column 5)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    const std::string in = tmp.path() + "/input.txt";
    std::ofstream(in) << c.line << "\n";
    fw::test::RunOptions opt;
    opt.input = in;
    opt.with_stderr = false;
    const fw::test::RunResult r = fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwvorl"), {}, opt);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output.rfind("error 32776: ", 0), 0u) << r.output;
    for (const char *part : {c.name, c.column, "expression", "\"call\""})
      EXPECT_NE(r.output.find(part), std::string::npos) << part << ": " << r.output;
  }
}

TEST(Fwvorl, MakesModulesPublicForItsLines) {
  fw::test::TempDir tmp("fwvorl");
  ASSERT_FALSE(tmp.path().empty());
  const std::string module = tmp.path() + "/m.txt", in = tmp.path() + "/input.txt";
  std::ofstream(module) << "proc twice(n)\n  return n * 2\nstring proc hello\n  parms who\n"
                           "  return \"hello \" ## who\n";
  std::ofstream(in) << "twice(21) + 1\ncall hello world\ncall twice(4)\n";
  fw::test::RunOptions opt;
  opt.input = in;
  opt.with_stderr = false;
  const std::string fwvorl = fw::test::program_path(FW_BIN_DIR, "fwvorl");
  fw::test::RunResult r = fw::test::run_program(fwvorl, {"-m", module}, opt);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "43\nhello world\n8\n");
  // A module that cannot be made public ends the run; its message on standard error.
  opt.with_stderr = true;
  r = fw::test::run_program(fwvorl, {"-m", tmp.path() + "/none"}, opt);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("File not found"), std::string::npos) << r.output;
  EXPECT_EQ(fw::test::run_program(fwvorl, {"-x"}, opt).status, 2);
}

}  // namespace

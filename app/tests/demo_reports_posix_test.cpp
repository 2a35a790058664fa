// The sample's reports through fwreport: the invoices and the customer list
// of demo.lib, on a copy of the sample's database of the built-in engine and
// on a copy of its SQLite database through ODBC, print the same golden text.
// POSIX only: the SQLite side needs unixODBC and SQLite's ODBC driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tests/support/test_support.h"
#include "fw_test_paths.h"

namespace {

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string golden(const char *name) { return slurp(std::string(FW_SOURCE_DIR "/app/tests/golden/") + name); }

// The connection statements of an engine and the settings it runs with.
struct Engine {
  const char *name;
  std::vector<std::string> statements, env;
};

class DemoReports : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tmp_.path().empty()); }
  std::string path(const std::string &name) const { return tmp_.path() + "/" + name; }

  // The built-in engine on a copy of the sample's database.
  Engine trn() {
    std::filesystem::copy_file(std::string(FW_SHARE_DIR) + "/orders.db", path("orders.db"));
    return {"trn",
            {"WITH ENGINE trn", "WITH ENGINE trn DECLARE CONNECTION demo WITH DATABASE='" + path("orders.db") + "'"},
            {}};
  }
  // SQLite through ODBC on a copy of the sample's SQLite database, on a data
  // source of the test's own over the driver list the build writes; false
  // where the build found no SQLite ODBC driver.
  bool sqlite(Engine &e) {
    const std::string share = FW_SHARE_DIR;
    if (!std::filesystem::exists(share + "/odbcinst.ini") || !std::filesystem::exists(share + "/orders.sqlite"))
      return false;
    std::filesystem::copy_file(share + "/orders.sqlite", path("orders.sqlite"));
    std::ofstream(path("odbc.ini")) << "[fwdemo_reports]\nDriver=FwDemoSQLite\nDatabase=" << path("orders.sqlite")
                                    << "\n";
    e = {"sqlite",
         {"WITH ENGINE odbc", "WITH ENGINE odbc DECLARE CONNECTION demo WITH DATASOURCE=fwdemo_reports"},
         {"ODBCSYSINI=" + share, "ODBCINI=" + path("odbc.ini")}};
    return true;
  }

  // fwreport on demo.lib with the engine's connection and one invocation.
  fw::test::RunResult report(const Engine &e, const std::string &invocation) {
    std::vector<std::string> args;
    for (const std::string &s : e.statements) args.insert(args.end(), {"-d", s});
    args.push_back(invocation);
    fw::test::RunOptions opt;
    opt.clean_env = true;
    opt.cwd = tmp_.path();
    opt.env = {"TERM=xterm", "SMVARS=" FW_SHARE_DIR "/smvars.bin", "SMPATH=" FW_SHARE_DIR, "SMFLIBS=demo.lib"};
    opt.env.insert(opt.env.end(), e.env.begin(), e.env.end());
    return fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwreport"), args, opt);
  }

  // Every case on one engine: the text each invocation writes.
  void check(const Engine &e) {
    const struct {
      const char *invocation, *file, *golden;  // golden null: no rows at all
    } cases[] = {
        {"invoice!invoice", "all.txt", "demo_invoice_all.txt"},
        {"invoice!invoice(3005)", "3005.txt", "demo_invoice_3005.txt"},
        {"invoice!invoice(\"x' or '1'='1\")", "bound.txt", nullptr},
        {"invoice!invoice(9999)", "none.txt", nullptr},
        {"custlist!custlist", "customers.txt", "demo_custlist.txt"},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(e.name) + ": " + c.invocation);
      const std::string out = path(c.file);
      std::filesystem::remove(out);
      const fw::test::RunResult r = report(e, std::string(c.invocation) + " output=" + out);
      EXPECT_EQ(r.status, 0) << r.output;
      const std::string text = slurp(out);
      if (c.golden)
        EXPECT_EQ(text, golden(c.golden));
      else
        EXPECT_EQ(text.find_first_not_of(" \r\n\f"), std::string::npos) << text;
    }
  }

  fw::test::TempDir tmp_{"demoreports"};
};

TEST_F(DemoReports, PrintOnTheBuiltInEngine) { check(trn()); }

TEST_F(DemoReports, PrintTheSameOnSqliteThroughOdbc) {
  Engine e;
  if (!sqlite(e)) GTEST_SKIP() << "the build found no SQLite ODBC driver";
  check(e);
}

// What the golden invoices say, read as a user would: one order a page, the
// page number at its foot, and the sum the report adds up of each order's
// lines equal to the total the order stores.
TEST(DemoReportsGolden, EachInvoiceIsAPageWhoseLinesAddUpToItsTotal) {
  const std::string all = golden("demo_invoice_all.txt");
  std::vector<std::string> pages;
  for (size_t at = 0;;) {
    const size_t feed = all.find('\f', at);
    pages.push_back(all.substr(at, feed == std::string::npos ? std::string::npos : feed - at));
    if (feed == std::string::npos) break;
    at = feed + 1;
  }
  ASSERT_EQ(pages.size(), 10u) << "the sample has ten orders";
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    std::istringstream in(pages[i]);
    std::string line, sums;
    int invoices = 0, page = 0;
    double amounts = 0;
    while (std::getline(in, line)) {
      if (line.rfind("Invoice ", 0) == 0) ++invoices;
      if (line.rfind("Page ", 0) == 0) page = std::atoi(line.c_str() + 5);
      if (line.rfind("Sum of the lines", 0) == 0) sums = line;
      // A line of the order: its number first, its amount last.
      if (!line.empty() && line[0] >= '1' && line[0] <= '9' && line.find('$') != std::string::npos)
        amounts += std::atof(line.c_str() + line.rfind('$') + 1);
    }
    EXPECT_EQ(invoices, 1);
    EXPECT_EQ(page, static_cast<int>(i + 1));
    const size_t first = sums.find('$'), second = sums.rfind('$');
    ASSERT_NE(first, second) << sums;
    const double summed = std::atof(sums.c_str() + first + 1), stored = std::atof(sums.c_str() + second + 1);
    EXPECT_DOUBLE_EQ(summed, stored) << sums;
    EXPECT_NEAR(summed, amounts, 0.005) << sums;
  }
}

}  // namespace

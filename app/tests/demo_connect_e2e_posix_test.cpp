// End-to-end: the sample application's one connection, on either engine.
// On SQLite through ODBC it runs unchanged but for the engine its connection
// procedure picks (FWDEMO_ENGINE=sqlite), on the driver list the build
// writes (ODBCSYSINI) and a data source of the test's own (ODBCINI) over a
// copy of the SQLite database the build makes; the saved row is read back
// through ODBC with unixODBC's isql.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/tests/demo_run.h"
#include "fw_test_paths.h"

namespace {

namespace fs = std::filesystem;

class DemoConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string share = FW_SHARE_DIR;
    if (!fs::exists(share + "/odbcinst.ini") || !fs::exists(share + "/orders.sqlite")) return;
    std::string pattern = fs::temp_directory_path().string() + "/fwdemosqlXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::copy_file(share + "/orders.sqlite", dir_ + "/orders.sqlite");
    std::ofstream(dir_ + "/odbc.ini") << "[fwdemo_test]\nDriver=FwDemoSQLite\nDatabase=" << dir_ << "/orders.sqlite\n";
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::vector<std::string> environment() const {
    return {"ODBCSYSINI=" + std::string(FW_SHARE_DIR), "ODBCINI=" + dir_ + "/odbc.ini", "FWDEMO_ENGINE=sqlite",
            "FWDEMO_DSN=fwdemo_test"};
  }

  // The rows of a query through ODBC on the test's data source, "|" between
  // columns; "isql failed" when it could not run.
  std::string query(const std::string &sql) const {
    const std::string cmd = "printf '%s\\n' \"" + sql + "\" | ODBCSYSINI='" + FW_SHARE_DIR + "' ODBCINI='" + dir_ +
                            "/odbc.ini' isql -b -d'|' fwdemo_test 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return "isql failed";
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    return pclose(p) == 0 ? out : "isql failed: " + out;
  }

  // The build wrote no data source where SQLite's ODBC driver is missing.
  bool have_sqlite() const { return !dir_.empty(); }
  static constexpr const char *kNoSqlite = "the build wrote no SQLite data source (SQLite's ODBC driver is not installed)";

  std::string dir_;
};

// F5 opens the customers on SQLite: a name typed, F3 queries it and shows
// the customer and her orders; the name edited and saved (an UPDATE through
// ODBC) is in the database after the program has ended, the other rows as
// they were.
TEST_F(DemoConnection, QueriesEditsAndSavesACustomer) {
  if (!have_sqlite()) GTEST_SKIP() << kNoSqlite;
  fw::e2e::DemoPtyRun run(environment());
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  run.send("\033[15~");
  ASSERT_TRUE(run.wait_for("F8 orders")) << run.screen().text();
  run.send("\tGrace Hopper\033OR");  // TAB to the name, F3 queries it
  ASSERT_TRUE(run.wait_for("703-555-0103")) << run.screen().text();
  ASSERT_TRUE(run.wait_for("3004")) << run.screen().text();
  // TAB from the name to the city; the text typed goes in before it. F4 saves.
  run.send("\tNorth \033OS");
  ASSERT_TRUE(run.wait_for("North Arlington")) << run.screen().text();
  run.send("\033");  // ESC closes the window
  ASSERT_TRUE(run.wait_until([](const std::string &screen) { return screen.find("F8 orders") == std::string::npos; }))
      << run.screen().text();
  run.send("\033");
  EXPECT_EQ(run.wait_exit(), 0);
  run.expect_terminal_restored();

  EXPECT_EQ(query("SELECT cid, name, city FROM customers WHERE cid <= 3 ORDER BY cid"),
            "1|Ada Lovelace|London\n2|Alan Turing|Manchester\n3|Grace Hopper|North Arlington\n");
}

// The connection is made once: the customers window opens again on it,
// on either engine, and queries as the first time.
TEST_F(DemoConnection, OpensTheCustomersWindowAgainOnTheSameConnection) {
  for (bool sqlite : {false, true}) {
    SCOPED_TRACE(sqlite ? "sqlite" : "trn");
    if (sqlite && !have_sqlite()) GTEST_SKIP() << kNoSqlite;
    fw::e2e::DemoPtyRun run(sqlite ? environment() : std::vector<std::string>{});
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
    auto closed = [](const std::string &screen) { return screen.find("F8 orders") == std::string::npos; };
    run.send("\033[15~");
    ASSERT_TRUE(run.wait_for("F8 orders")) << run.screen().text();
    run.send("\033");
    ASSERT_TRUE(run.wait_until(closed)) << run.screen().text();
    run.send("\033[15~");
    ASSERT_TRUE(run.wait_for("F8 orders")) << run.screen().text();
    run.send("\tAlan Turing\033OR");
    ASSERT_TRUE(run.wait_for("061-555-0102")) << run.screen().text();
    run.send("\033");
    ASSERT_TRUE(run.wait_until(closed)) << run.screen().text();
    run.send("\033");
    EXPECT_EQ(run.wait_exit(), 0);
    run.expect_terminal_restored();
  }
}

}  // namespace

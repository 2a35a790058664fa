// End-to-end: `make demo DB=postgresql` as a user runs it. demo/run.sh starts
// a private PostgreSQL server for the run, the order-entry application works
// on it through PostgreSQL's ODBC driver, and the server is stopped and its
// folder removed when the program ends. POSIX only: a pseudo-terminal.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/tests/demo_run.h"
#include "fw_test_paths.h"

namespace {

namespace fs = std::filesystem;

bool postgresql_installed() {
  bool server = false;
  std::error_code ec;
  for (const auto &v : fs::directory_iterator("/usr/lib/postgresql", ec))
    if (fs::exists(v.path() / "bin" / "initdb")) server = true;
  bool driver = false;
  for (const char *d : {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so", "/usr/lib/aarch64-linux-gnu/odbc/psqlodbcw.so",
                        "/usr/lib/odbc/psqlodbcw.so"})
    driver = driver || fs::exists(d);
  return server && driver;
}

TEST(DemoOnPostgresql, RunsTheOrderEntryOnAPrivateServerStoppedAtTheEnd) {
  if (!postgresql_installed()) GTEST_SKIP() << "PostgreSQL or its ODBC driver is not installed";
  // The server's folder goes into a folder of the test's own, so that what
  // is left afterwards can be seen; the server's account must reach it.
  char pattern[] = "/tmp/fw_demo_pg_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string tmp = pattern;
  chmod(tmp.c_str(), 0755);
  {
    fw::e2e::DemoPtyRun s({"BUILD=" FW_BIN_DIR "/..", "FWDEMO_ENGINE=postgresql", "TMPDIR=" + tmp});
    s.use_command({"/bin/bash", FW_SOURCE_DIR "/demo/run.sh"});
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
    s.send("\033[15~");  // F5: the customers
    ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
    s.send("\tGrace Hopper\033OR");  // her name, F3
    ASSERT_TRUE(s.wait_for("703-555-0103")) << s.text();
    EXPECT_NE(s.row_with("3004").find("$3.50"), std::string::npos) << s.text();
    s.send("\033[19~");  // F8: her orders, the product's name read from the server
    ASSERT_TRUE(s.wait_for("Salt")) << s.text();
    s.send("\033");
    ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
    s.send("\033");
    ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
    s.send("\033");
    EXPECT_EQ(s.wait_exit(), 0);
  }
  // The server was stopped and its folder removed with run.sh's end.
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(tmp, ec)) ADD_FAILURE() << "left behind: " << e.path();
  fs::remove_all(tmp, ec);
}

}  // namespace

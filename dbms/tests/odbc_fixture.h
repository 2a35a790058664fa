// A test on the array screen with the ODBC engine registered and connected
// to a data source of unixODBC: its driver and data source lists are files
// of the test's own (ODBCSYSINI, ODBCINI). POSIX only.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "dbms/odbc_driver.h"
#include "dbms/tests/dbms_fixture.h"
#include "executive/form_stack.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "foundation/os/os.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace fw::dbms::test {

// One data source: the lines of its odbcinst.ini and odbc.ini entries.
struct OdbcSource {
  std::string driver_lib;   // the driver's library, as the system list names it
  std::string dsn_lines;    // the odbc.ini entry's lines after "Driver="
  std::string user, password;
};

class OdbcTest : public DbmsTest {
 protected:
  void SetUp() override {
    DbmsTest::SetUp();
    fw::dbms::odbc::driver_reset();
    dir_ = process_dir();
    ASSERT_FALSE(dir_.empty());
    std::remove((dir_ + "/test.db").c_str());
    lib6_register();
    lib8_register();
    lib_ = sm_l_open(FW_DBMS_SCREENS);
    ASSERT_GT(lib_, 0);
    ASSERT_EQ(sm_l_window(lib_, "dmarrays", 0, 0), 0);
    source_ = source();
    if (source_.driver_lib.empty()) GTEST_SKIP() << "data source not available";
    write_lists();
    ASSERT_EQ(dm_init("odbc", reinterpret_cast<void *>(&odbc_support), 0, nullptr), 0);
    ASSERT_EQ(run("WITH ENGINE odbc"), 0);
    ASSERT_EQ(run(connect("c1")), 0) << dbm_var_text(DBM_VAR_ENGERRMSG, 1);
    connected_ = true;
    prepare_session();
  }
  void TearDown() override {
    if (connected_) finish_session();
    while (exe_current_screen()) sm_close_window();
    sm_l_close_all();
    if (dbm_find_engine("odbc")) dm_reset("odbc");  // closes what is still connected
    DbmsTest::TearDown();
    fw::dbms::odbc::driver_reset();
    if (!dir_.empty()) std::remove((dir_ + "/test.db").c_str());
  }
  // The data source of the test (an empty driver skips it).
  virtual OdbcSource source() = 0;
  // What the first connection runs first and last (a schema of its own).
  virtual void prepare_session() {}
  virtual void finish_session() {}
  // The column type of binary values, and a table's name as another
  // connection reaches it.
  virtual std::string binary_type() = 0;
  virtual std::string qualified(const std::string &table) { return table; }

  std::string connect(const char *name, const std::string &extra = "") {
    std::string s = std::string("DECLARE CONNECTION ") + name + " WITH DATASOURCE=fwtest";
    if (!source_.user.empty()) s += ", USER=" + source_.user;
    if (!source_.password.empty()) s += ", PASSWORD='" + source_.password + "'";
    return s + extra;
  }
  // A statement without colon expansion: its @dmretcode.
  static int run(const std::string &statement) {
    dm_dbms_noexp(statement.c_str());
    return int(retcode());
  }
  static std::string column(const char *name, int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += (i > 1 ? "," : "") + value(name, i);
    return out;
  }
  static dbm_engine *engine() { return dbm_find_engine("odbc"); }
  static odbc_conn_data *conn_record(const char *name) {
    dbm_connection *c = dbm_find_connection(name);
    return c ? static_cast<odbc_conn_data *>(c->priv) : nullptr;
  }

  std::string dir_;
  OdbcSource source_;
  int lib_ = 0;
  bool connected_ = false;

 private:
  // The driver manager reads where its lists are once per process: one
  // folder for the process, removed when it ends.
  static const std::string &process_dir() {
    // Kept for the atexit removal, which runs after static destructors.
    static const std::string *dir = [] {
      std::string pattern = std::string(fw::os::temp_dir()) + "/fwodbcXXXXXX";
      char *made = mkdtemp(pattern.data());
      auto *kept = new std::string(made ? made : "");
      if (made) std::atexit([] {
        std::string cmd = "rm -rf '" + process_dir() + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", process_dir().c_str());
      });
      return kept;
    }();
    return *dir;
  }
  void write_lists() {
    std::ofstream(dir_ + "/odbcinst.ini") << "[FwDriver]\nDriver=" << source_.driver_lib << "\n";
    std::ofstream(dir_ + "/odbc.ini") << "[fwtest]\nDriver=FwDriver\n" << source_.dsn_lines;
    setenv("ODBCSYSINI", dir_.c_str(), 1);
    setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
  }
};

// The driver library a section of the system's driver list names, or "".
inline std::string system_driver(const char *section) {
  std::ifstream in("/etc/odbcinst.ini");
  std::string line, wanted = std::string("[") + section + "]";
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') inside = line == wanted;
    else if (inside && line.rfind("Driver=", 0) == 0) return line.substr(7);
  }
  return "";
}

}  // namespace fw::dbms::test

// A test on the array screen with the built-in engine "trn" registered and
// connected to a database file made for the test.
#pragma once

#include <cstdio>
#include <string>

#include "dbms/sqlengine/trn_internal.h"
#include "dbms/tests/dbms_fixture.h"
#include "dbms/trn_driver.h"
#include "executive/form_stack.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "foundation/os/os.h"

namespace fw::dbms::test {

class TrnTest : public DbmsTest {
 protected:
  void SetUp() override {
    DbmsTest::SetUp();
    trn_engine_reset();
    fw::dbms::trn::driver_reset();
    lib6_register();
    lib8_register();
    lib_ = sm_l_open(FW_DBMS_SCREENS);
    ASSERT_GT(lib_, 0);
    ASSERT_EQ(sm_l_window(lib_, "dmarrays", 0, 0), 0);
    ASSERT_EQ(dm_init("trn", reinterpret_cast<void *>(&trn_support), 0, nullptr), 0);
    path_ = temp_name("db");
    // Without colon expansion: a path may hold a drive letter's colon.
    ASSERT_EQ(run("WITH ENGINE trn DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'"), 0);
    ASSERT_EQ(run("RUN CREATE DATABASE '" + path_ + "'"), 0);
    ASSERT_EQ(run("CLOSE CONNECTION sys"), 0);
    ASSERT_EQ(run("WITH ENGINE trn DECLARE CONNECTION c1 WITH DATABASE='" + path_ + "'"), 0);
  }
  void TearDown() override {
    while (exe_current_screen()) sm_close_window();
    sm_l_close_all();
    DbmsTest::TearDown();
    trn_engine_reset();
    remove_database(path_);
    for (const std::string &f : files_) std::remove(f.c_str());
  }
  // A file name in the temporary folder no other test uses; removed at the end.
  std::string temp_name(const char *tag) {
    unsigned char bytes[6] = {};
    rt_random_bytes(bytes, sizeof bytes);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                  bytes[5]);
    std::string name = std::string(fw::os::temp_dir()) + "/dmt" + hex + "." + tag;
    std::remove(name.c_str());
    files_.push_back(name);
    return name;
  }
  static void remove_database(const std::string &path) {
    std::remove(path.c_str());
    size_t slash = path.rfind('/');
    for (const char *j : {"j0", "j1"})
      std::remove((path.substr(0, slash + 1) + j + path.substr(slash + 1)).c_str());
  }
  // A statement without colon expansion (":name" is a host variable): its
  // @dmretcode (53256 at the end of rows is no failure of the statement).
  static int run(const std::string &statement) {
    dm_dbms_noexp(statement.c_str());
    return int(retcode());
  }
  // The qty column of the array screen, occurrences 1-10, joined by ",".
  static std::string qtys() {
    std::string out;
    for (int i = 1; i <= 10; ++i) out += (i > 1 ? "," : "") + value("qty", i);
    return out;
  }
  std::string path_;
  std::vector<std::string> files_;
  int lib_ = 0;
};

}  // namespace fw::dbms::test

// The data sources the driver manager lists (unixODBC, reading the test's
// own driver and data source lists) written into an array, all of them or
// those of one driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/tests/exe_fixture.h"
#include "executive/window_stack.h"
#include "screen/create.h"

namespace fs = std::filesystem;
using namespace fwtest;

namespace {

class OdbcSourcesTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    std::random_device rd;
    do {
      dir_ = fs::temp_directory_path() / ("fwapp-odbc-" + std::to_string(rd()));
    } while (!fs::create_directory(dir_));
    std::ofstream(dir_ / "odbcinst.ini") << "[SQLite3]\nDriver=/nonexistent/libsqlite3odbc.so\n";
    std::ofstream(dir_ / "odbc.ini") << "";
    std::ofstream(dir_ / "user.ini") << "[sales]\nDriver=SQLite3\n\n"
                                        "[stock]\nDriver=PostgreSQL Unicode\n\n"
                                        "[a_data_source_name_of_35_characters]\nDriver=SQLite3\n";
    // The driver manager reads where its lists are once per process; each
    // test runs in a process of its own.
    setenv("ODBCSYSINI", dir_.c_str(), 1);
    setenv("ODBCINI", (dir_ / "user.ini").c_str(), 1);
    scr_record *s = new_screen(12, 40);
    fld_record *names = add_field(s, 1, 1, 30, 4, "names");
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    edit_name_index_build(s);
    ASSERT_NE(fld_make_scrolling(names, 10, 0, 0), nullptr);
  }
  void TearDown() override {
    while (exe_current_screen()) exe_close_top(1);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    ExecTest::TearDown();
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 1; i <= 10; ++i) {
      const char *t = sm_i_fptr("names", i);
      if (t && *t) out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir_;
};

TEST_F(OdbcSourcesTest, ListsAllSourcesOrThoseOfADriver) {
  struct Case {
    const char *prefix;
    std::vector<std::string> want;
  } cases[] = {
      {nullptr, {"a_data_source_name_of_35_char", "sales", "stock"}},  // names cut to 29
      {"", {"a_data_source_name_of_35_char", "sales", "stock"}},
      {"SQLite", {"a_data_source_name_of_35_char", "sales"}},
      {"PostgreSQL", {"stock"}},
      {"Oracle", {}},
  };
  for (const Case &c : cases) {
    sm_n_clear_array("names");
    EXPECT_EQ(getODBCDataSourceNames(c.prefix, "names"), 0) << (c.prefix ? c.prefix : "(none)");
    EXPECT_EQ(names(), c.want) << (c.prefix ? c.prefix : "(none)");
  }
}

}  // namespace

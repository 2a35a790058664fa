// A database test on a screen opened from the test screens' library (built
// from the text sources in dbms/tests/screens).
#pragma once

#include "dbms/tests/dbms_fixture.h"
#include "dbms/tests/test_results.h"
#include "executive/field_arrays.h"
#include "executive/form_stack.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/library/library.h"

namespace fw::dbms::test {

// Opens the dmarrays screen from the test library and connects the engine trn as c1, so that
// derived tests can fetch into real screen arrays and read them back with column().
class ScreenTest : public DbmsTest {
 protected:
  void SetUp() override {
    DbmsTest::SetUp();
    // The library kinds are registered before sm_l_open, which needs them to read the file.
    lib6_register();
    lib8_register();
    lib_ = sm_l_open(FW_DBMS_SCREENS);
    ASSERT_GT(lib_, 0);
    ASSERT_EQ(sm_l_window(lib_, "dmarrays", 0, 0), 0);
    ASSERT_EQ(eng.install(), 0);
    eng.connect("c1");
  }
  void TearDown() override {
    while (exe_current_screen()) sm_close_window();
    // Windows are closed first, while the library their screens came from is still open.
    sm_l_close_all();
    DbmsTest::TearDown();
  }
  // Occurrences count from 1, so the result's element 0 is occurrence 1.
  static std::vector<std::string> column(const char *name, int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(value(name, i));
    return out;
  }
  static void fill(const char *name, int n, const char *text) {
    for (int i = 1; i <= n; ++i) sm_i_putfield(name, i, text);
  }
  dbm_engine *rec() { return eng.record(); }
  TestEngine eng{"trn"};
  int lib_ = 0;
};

}  // namespace fw::dbms::test

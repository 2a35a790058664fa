// Shared fixture of the report writer's tests: a fresh report writer on the
// executive's test fixture, with every message it shows recorded together
// with the error prefix in force while it showed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "executive/tests/exe_fixture.h"
#include "executive/window_stack.h"
#include "foundation/library.h"
#include "report/report.h"
#include "report/report_state.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"

namespace fwreport {

struct Shown {
  std::string prefix;  // the error prefix while the message showed
  std::string text;
};

inline std::vector<Shown> &shown() {
  static std::vector<Shown> v;
  return v;
}

inline void record_shown(const char *text) {
  const char *prefix = mline_error_prefix_override();
  shown().push_back({prefix ? prefix : "(catalog)", text ? text : ""});
}

class ReportTest : public fwtest::ExecTest {
 protected:
  void SetUp() override {
    fwtest::ExecTest::SetUp();
    fw::props::registry_reset();
    fw::props::app_reset();
    ASSERT_EQ(register_core_props(), 0);
    fw::report::reset();
    shown().clear();
    fw::report::state().ui.show_error = record_shown;
  }
  void TearDown() override {
    fw::report::reset();
    fw::props::registry_reset();
    fw::props::app_reset();
    fwtest::ExecTest::TearDown();
  }
};

// A test on the report format screens of the fixtures' library, with the
// report writer's control callback in the hook. The test's SetUp calls
// open_screens() after its own registrations; its TearDown closes what it
// opened and then calls this one's.
class FormatScreensTest : public ReportTest {
 protected:
  void open_screens() {
    lib6_register();
    lib8_register();
    ASSERT_GT(sm_l_open(FW_REPORT_SCREENS), 0);
    saved_hook_ = rw_hook;
    rw_hook = rw_control_callback;
  }
  void TearDown() override {
    while (exe_current_screen()) exe_close_top(1);
    sm_l_close_all();
    rw_hook = saved_hook_;
    ReportTest::TearDown();
  }
  rw_hook_fn saved_hook_ = nullptr;
};

}  // namespace fwreport

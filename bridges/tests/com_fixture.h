// Shared fixture of the object API and COM tests: a clean script run time
// with the object API's functions installed, captured messages, and the
// bridges' slots filled as start-up fills them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridges/bridges.h"
#include "bridges/com/com_state.h"
#include "bridges/com/object_api.h"
#include "bridges/layer_hooks.h"
#include "executive/field_ref.h"
#include "executive/window_stack.h"
#include "foundation/registers.h"
#include "screen/object_ids.h"
#include "script/tests/vorl_fixture.h"

namespace fwtest {

// A control function whose call texts the tests read.
inline std::vector<std::string> &handler_calls() {
  static std::vector<std::string> calls;
  return calls;
}
inline int record_handler(const char *text) {
  handler_calls().push_back(text ? text : "");
  return 0;
}

class ComTest : public fw::script::testing::VorlTest {
 protected:
  // Makes a screen current once its fields are added, so that scripts and
  // arguments find them by name.
  static void make_current(scr_record *s) {
    edit_name_index_free(s);
    s->name_index_count = -1;
    edit_name_index_build(s);
    exe_set_current_screen(s);
  }
  void SetUp() override {
    VorlTest::SetUp();
    // Each test starts without COM; the Windows tests put it back.
    saved_backend_ = com_backend;
    com_backend = nullptr;
    fw::com::reset();
    fw::screen::ids_reset();
    bridges_fill_layer_hooks();
    ASSERT_EQ(obj_api_init(), 0);
    handler_calls().clear();
    install(CONTROL_FUNC, {fw::script::testing::row("record_handler", fw::script::reg_fn(&record_handler))});
    sm_msg_set(33153, "No current component system");
    sm_msg_set(33138, "Automation error 0x%x%%N%s");
  }
  void TearDown() override {
    rt_set_engine_state(0);
    sm_msg_set(33153, nullptr);
    sm_msg_set(33138, nullptr);
    fw::com::reset();
    fw::screen::ids_reset();
    com_backend = saved_backend_;
    VorlTest::TearDown();
  }
  com_backend_fn saved_backend_ = nullptr;
};

}  // namespace fwtest

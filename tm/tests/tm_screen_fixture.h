// A transaction-manager test on a current screen "main" of its own; the
// manager's records point into the screen's objects, so they go first.
#pragma once

#include "executive/window_stack.h"
#include "screen/object_ids.h"
#include "screen/tests/screen_fixture.h"
#include "tm/screen_hook.h"
#include "tm/tests/tm_fixture.h"

namespace fw::tm::test {

class TmScreenTest : public TmTest {
 protected:
  explicit TmScreenTest(int cols = 80) : cols_(cols) {}
  void SetUp() override {
    TmTest::SetUp();
    fw::screen::ids_reset();
    s_ = fwtest::new_screen("main", 24, cols_);
    exe_set_current_screen(s_);
  }
  void TearDown() override {
    // A test that started the manager installed its screen hooks: without
    // them taken out, every later test would report its changes to it.
    tm_install_hooks(0);
    fw::tm::reset();
    fwtest::free_screen(s_);
    exe_set_current_screen(nullptr);
    fw::screen::ids_reset();
    TmTest::TearDown();
  }
  scr_record *s_ = nullptr;

 private:
  int cols_;
};

}  // namespace fw::tm::test

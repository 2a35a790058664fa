// The window driver started in a test as the program starts it: an ini file
// of the test's own, the module's arguments, the driver's start-up and the
// application font the layer asks for.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/tests/support/test_support.h"
#include "executive/executive.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_globals.h"
#include "pi/pi_field.h"
#include "pi/pi_mouse.h"
#include "pi/pi_ops.h"
#include "pi/pi_queue.h"
#include "script/registry.h"

namespace mwtest {

// A screen test's layer must never wait for input: a blocking event step
// fails the test and ends the loop with the core's EXIT key. True when `op`
// was that step.
inline bool refuse_blocking(int op, int arg) {
  if (op != PI_OP_EVENT_STEP || arg != 1) return false;
  ADD_FAILURE() << "the layer blocked";
  pi_queue_push_key(259);
  return true;
}

// What a screen test's driver entry answers for widget sizes: character
// cells of 8 by 16 pixels. True when `op` was that request.
inline bool measure_in_cells(int op, void *data) {
  if (op != PI_OP_WIDGET_MEASURE) return false;
  auto *q = static_cast<pi_size_request *>(data);
  q->width_or_rows = static_cast<int16_t>(q->width_or_rows * 16);
  q->height_or_cols = static_cast<int16_t>(q->height_or_cols * 8);
  return true;
}

// *started turns true once the driver's start-up ran (mw_cleanup is then due,
// even when the font step fails).
inline ::testing::AssertionResult start_driver(const fw::test::TempDir &dir, const char *ini_name,
                                               const std::string &ini, bool *started) {
  mw_globals_reset();
  fw::mswin::state().windows_dir = dir.path();
  const std::string ini_path = dir / ini_name;
  std::ofstream(ini_path, std::ios::binary) << ini;
  fw::mswin::set_text(mw_globals_get()->ini_path, ini_path.c_str());
  sm_mw_save_main_args(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
  int argc = 1;
  char prog[] = "test.exe";
  char *args[] = {prog, nullptr};
  char **argv = args;
  pi_startup_rec rec{&argc, &argv};
  if (const int r = mw_driver_entry(PI_OP_INIT, 0, &rec); r != 0)
    return ::testing::AssertionFailure() << "the driver's start-up answered " << r;
  *started = true;
  if (const int r = mw_driver_entry(PI_OP_FONTS_INIT, 0, nullptr); r != 0)
    return ::testing::AssertionFailure() << "the font start-up answered " << r;
  return ::testing::AssertionSuccess();
}

// The core's mouse support started on the layer's driver, as start-up does:
// the core then reads each mouse packet whole. Without it the packet's words
// reach the core as keys (an occurrence word of 5 reads as Ctrl E, which is
// EXIT; a field number of 9 as TAB).
inline void start_core_mouse() {
  reg_func_entry row{"", fw::script::reg_fn(pi_mouse_driver), REG_IMPL_NATIVE, 0, 0, 0};
  int rows = 1;
  sm_install(MUSDRVR_FUNC, &row, &rows);
  ASSERT_EQ(sm_mouse_init(), 0);
}

// Whether the test runs in a Wine prefix of its own
// (mswin/tests/private_prefix_test.sh), where it may change what the prefix
// holds.
inline bool in_private_prefix() {
  const char *mine = std::getenv("FW_PRIVATE_PREFIX"), *prefix = std::getenv("WINEPREFIX");
  return mine && *mine && prefix && std::string(mine) == prefix;
}

}  // namespace mwtest

// The window driver started in a test as the program starts it: an ini file
// of the test's own, the module's arguments, the driver's start-up and the
// application font the layer asks for; and the fixture of the screen tests
// built on it.
#pragma once

// The engine's fixtures first: the core's key names clash with windows.h
// macros.
#include "pi/tests/pi_fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "executive/form_stack.h"
#include "executive/screen_open.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/library.h"
#include "foundation/tests/support/test_support.h"
#include "executive/executive.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_globals.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_mouse.h"
#include "pi/pi_ops.h"
#include "pi/pi_queue.h"
#include "pi/pi_registry.h"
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

// The driver entries a screen test puts under the presentation layer: with
// widgets measured in cells, with blocking event steps refused, or both. A
// test that lets the layer wait for input sends the keys it waits for.
inline int measuring_driver(int op, int arg, void *data) {
  if (measure_in_cells(op, data)) return 0;
  return mw_driver_entry(op, arg, data);
}
inline int refusing_driver(int op, int arg, void *data) {
  if (refuse_blocking(op, arg)) return 1;
  return mw_driver_entry(op, arg, data);
}
inline int refusing_measuring_driver(int op, int arg, void *data) {
  if (refuse_blocking(op, arg)) return 1;
  return measuring_driver(op, arg, data);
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

inline constexpr const char *kIni = "[Stelmaran Options]\n";

// The fixture of a screen test, in steps a test's set-up takes in its order:
// the driver started (`start`), the test screens' library opened
// (`open_library`), the base form shown (`open_base`) and the test's screen
// opened over it as a window (`open_screen`, then `screen_`). The tear-down
// closes that screen while it is on top, ends the driver and resets the
// driver's globals, the open libraries and the key queue; a fixture that
// checks what ending gave back calls `stop_driver` first.
class ScreenTest : public pitest::PiTest {
 protected:
  void TearDown() override {
    stop_driver();
    sm_l_close_all();
    mw_globals_reset();
    pi_queue_clear();
    PiTest::TearDown();
  }

  // The driver started on an ini file of `ini`, the frame shown unless not
  // `show`, and `entry` under the presentation layer.
  ::testing::AssertionResult start(pi_driver_entry entry, const std::string &ini = kIni, bool show = true) {
    if (auto r = start_driver(dir_, "test.ini", ini, &started_); !r) return r;
    if (show) ShowWindow(frame(), SW_SHOWNORMAL);
    pi_set_driver_entry(entry);
    return ::testing::AssertionSuccess();
  }
  static ::testing::AssertionResult open_library(const char *path) {
    lib6_register();
    lib8_register();
    if (const int r = sm_l_open(path); r <= 0)
      return ::testing::AssertionFailure() << "the library " << path << " answered " << r;
    return ::testing::AssertionSuccess();
  }
  // The form "base" (10 by 40 unless the test put its own in the library)
  // under the core's hooks, as set-up installs them; with `key_tables` the
  // layer reads its key tables before.
  ::testing::AssertionResult open_base(bool key_tables = false) {
    if (!fwtest::library().count("base")) fwtest::define_screen("base", {}, 10, 40);
    install_hooks();
    if (key_tables) pi_notify_hook(PI_N_KEY_TABLES, 0, nullptr);
    if (const int r = sm_jform("base"); r != 0)
      return ::testing::AssertionFailure() << "the base form answered " << r;
    pi_sync_flush();
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult open_screen(const char *name) {
    if (const int r = sm_r_window(name, 0, 0); r != 0)
      return ::testing::AssertionFailure() << "the window " << name << " answered " << r;
    pi_sync_flush();
    screen_ = pi_current_screen();
    if (!screen_) return ::testing::AssertionFailure() << "no screen is current after " << name;
    return ::testing::AssertionSuccess();
  }
  // The test's screen closed while it is on top, as a session closes it;
  // the tear-down leaves it alone from then on.
  void close_screen() {
    if (started_ && screen_ && pi_current_screen() == screen_) {
      EXPECT_EQ(sm_close_window(), 0);
      pi_sync_flush();
    }
    screen_ = nullptr;
  }
  void stop_driver() {
    close_screen();
    if (started_) mw_cleanup();
    started_ = false;
  }
  static HWND frame() { return static_cast<HWND>(mw_globals_get()->frame); }

  fw::test::TempDir dir_{"mwscreen"};
  bool started_ = false;  // mw_cleanup is due
  scr_record *screen_ = nullptr;
};

}  // namespace mwtest

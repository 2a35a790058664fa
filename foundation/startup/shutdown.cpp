// Shutdown of the screen manager, in its fixed order.
#include "bridges/bridges.h"
#include "display/display.h"
#include "executive/mouse.h"
#include "foundation/hooks/presentation.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/os/os.h"
#include "foundation/startup/services.h"
#include "foundation/startup/startup.h"
#include "script/registry.h"

using fw::startup::services;

extern "C" {

// Ends the report writer first, even when the screen manager never started, then picks one of two
// paths on rt_started. If it is zero, only PI_IO_END is sent, and only when an io handler is
// installed. Otherwise the subsystems and open windows go down first, then the terminal is
// restored, and the display buffers are freed near the end.
void rt_shutdown(void) {
  auto &s = services();
  if (s.rw_hook_installed()) s.rw_hook(RW_OP_END, 0, nullptr);
  if (!rt_started) {
    if (s.io_installed()) s.io(PI_IO_END, 0, nullptr);
    return;
  }
  // Cleared before any subsystem below is called, so a repeated or nested call takes the short
  // path above instead of running this sequence twice.
  rt_started = 0;
  rt_set_display_held(0);  // a command run from here on has the terminal to itself
  s.mail_term();
  s.java_stop();
  s.trc_close();
  while (s.screens_open() > 0) {
    if (s.exe_close_top(1) < 0) break;  // a window that refuses to close must not hang shutdown
  }
  s.sm_mnscript_unload(1, nullptr);
  if (s.db_hook_installed()) s.db_hook(RT_DB_OP_SHUTDOWN, 0, nullptr);
  if (s.com_backend_installed()) s.com_backend(COM_OP_SHUTDOWN, nullptr);
  s.rt_slib_unload_all();
  if (s.mouse_hook_installed()) s.mouse_hook(MS_STOP, nullptr);

  s.display_idle();
  s.set_nodisp(0);
  s.mline_show_status("", 0);
  s.disp_clear_screen();
  if (s.hook_filled(INSCRSR_FUNC)) s.hook_invoke(INSCRSR_FUNC, 0, nullptr);
  s.io(PI_IO_CONTROL, TC_CURSOR_ON, nullptr);
  s.disp_set_attribute(7);
  s.io(PI_IO_CONTROL, TC_END, nullptr);
  s.io(PI_IO_CLEAR_INPUT, 0, nullptr);
  // Must follow the cursor and TC_END requests, which go through the same io entry.
  s.io(PI_IO_END, 0, nullptr);
  if (s.hook_filled(URESET_FUNC)) s.hook_invoke(URESET_FUNC, 0, nullptr);
  s.io(PI_IO_AFTER_END, 0, nullptr);
  if (s.chart_hook_installed()) s.chart_hook(CHART_OP_STOP, 0, nullptr);
  if (s.notify_installed()) s.notify(PI_N_APP_EXIT, 0, nullptr);
  s.free_display_buffers();
  s.terminate_scroll_drivers();
}

}

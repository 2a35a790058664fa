// Shutdown of the screen manager, in its fixed order.
#include "foundation/startup/services.h"
#include "foundation/startup/startup.h"

using fw::startup::services;

extern "C" {

void rt_shutdown(void) {
  auto &s = services();
  if (s.rw_hook_installed()) s.rw_hook(20, 0, nullptr);
  if (!rt_started) {
    if (s.io_installed()) s.io(1, 0, nullptr);
    return;
  }
  rt_started = 0;
  s.mail_term();
  s.trace_close();
  while (s.screens_open() > 0) {
    if (s.exe_close_top(1) < 0) break;  // a window that refuses to close must not hang shutdown
  }
  s.sm_mnscript_unload(1, nullptr);
  if (s.db_hook_installed()) s.db_hook(DB_HOOK_SHUTDOWN, 0, nullptr);
  if (s.com_hook_installed()) s.com_hook(8, 0);
  s.rt_slib_unload_all();
  if (s.mouse_hook_installed()) s.mouse_hook(1, nullptr);

  s.display_idle();
  s.set_nodisp(0);
  s.mline_show_status("", 0);
  s.disp_clear_screen();
  if (s.hook_filled(6)) s.hook_invoke(6, 0, nullptr);
  s.io(7, 10, nullptr);
  s.disp_set_attribute(7);
  s.io(7, 1, nullptr);
  s.io(9, 0, nullptr);
  s.io(1, 0, nullptr);
  if (s.hook_filled(2)) s.hook_invoke(2, 0, nullptr);
  s.io(3, 0, nullptr);
  if (s.chart_hook_installed()) s.chart_hook(0, 0, nullptr);
  if (s.notify_installed()) s.notify(0x0200, 0, nullptr);
  s.free_display_buffers();
  s.terminate_scroll_drivers();
}

}

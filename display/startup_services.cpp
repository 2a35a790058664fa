// Display services that start-up and shutdown call before the character
// display is built.
#include "display/display.h"
#include "display/video.h"
#include "display/work_buffers.h"
#include "executive/scroll_store.h"
#include "foundation/memory.h"
#include "script/registry.h"

int disp_first_row = 0;
unsigned char disp_busy[2] = {0, 0};
int mline_status_attr = 7;
chart_hook_fn chart_hook = nullptr;
int disp_option_mask = 15;  // cleared when a notification hook is installed

extern "C" {
// PENDING: menu manager and character-mode menu display driver.
int sm_mncrinit6(void) { return 0; }
int sm_mnscript_load(int scope, const char *name) { return -3; }  // no menu manager yet
int sm_mnscript_unload(int scope, const char *name) { return 0; }
int mn_display_driver_installed(void) { return 0; }
int disp_free_work_buffers(void) {
  disp_release_buffers();
  return 0;
}
// Every scroll-store driver hears (null, -1) at shutdown: the default store
// drivers of both slots, the built-in store, then the installed list.
int disp_terminate_scroll_drivers(void) {
  auto stop = [](const reg_func_entry *row) {
    if (row && row->function) reinterpret_cast<edit_scroll_method>(row->function)(nullptr, -1);
  };
  stop(reg_hook(DFLT_SCROLL_FUNC));
  stop(reg_hook(DFLT_LDBSCRL_FUNC));
  sm_mbscroll(nullptr, -1);
  int count = -1;
  auto *rows = static_cast<reg_func_entry *>(sm_install(SCROLL_FUNC, nullptr, &count));
  for (int i = 0; rows && i < count; ++i) stop(&rows[i]);
  return 0;
}
// PENDING: chart engine (descriptor check and the library closed at exit).
int chart_desc_check(void) { return 0; }
void chart_atexit_register(void) {}
// Display geometry from the terminal description.
int disp_usable_lines(void) { return fw::display::term().status_row; }
int disp_physical_lines(void) { return fw::display::term().lines; }
int disp_columns(void) { return fw::display::term().columns; }
unsigned disp_extra_attr_word(void) { return 0; }
}

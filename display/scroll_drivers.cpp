// Shutdown of the scroll-store drivers.
#include "display/display.h"
#include "executive/scroll_store.h"
#include "script/registry.h"

extern "C" {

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

}  // extern "C"

// Form stack and executive loop.
#include <cstdio>

#include "executive/executive.h"
#include "foundation/os/os.h"

namespace {
exe_open_hook_fn g_open_hooks[2] = {nullptr, nullptr};
}

extern "C" {

exe_open_hook_fn exe_set_open_hook(exe_open_hook_fn fn, int slot) {
  if (slot != 0 && slot != 1) return nullptr;
  exe_open_hook_fn old = g_open_hooks[slot];
  g_open_hooks[slot] = fn;
  return old;
}

// PENDING: executive hook of the form stack (screen open and close events).
int exe_executive_hook(int op, void *screen) { return 0; }

// PENDING: form stack and executive loop (sm_jtop opens the initial screen and
// runs until the last form closes); until it lands no screen can open.
int sm_jtop(const char *screen) {
  char text[300];
  std::snprintf(text, sizeof text, "formwork: cannot open screen %s: the form executive is not available yet",
                screen ? screen : "(none)");
  sm_err_print(text, 1);
  return -1;
}

// PENDING: closing windows and forms (exe_close_top with exit processing).
int exe_close_top(int base_allowed) { return -1; }
int exe_screen_count(void) { return 0; }

}

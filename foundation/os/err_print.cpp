// Error printing with an optional replacement hook.
#include <cstdio>

#include "foundation/os/os.h"
#include "foundation/os/os_state.h"

namespace {
// The OS layer's state (os_state.h).
fw::os::State &os_state() { return fw::os::state(); }
}  // namespace

namespace {
}

extern "C" {

int sm_err_print(const char *text, int line_end) {
  if (os_state().err_print_hook) return os_state().err_print_hook(text, line_end);
  int r = 0;
  if (text && *text) r = std::fputs(text, stderr);
  if (line_end) r = std::fputs("\n", stderr);
  return r;
}

rt_err_print_hook rt_set_err_print_hook(rt_err_print_hook hook) {
  rt_err_print_hook old = os_state().err_print_hook;
  os_state().err_print_hook = hook;
  return old;
}

}

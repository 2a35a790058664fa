// Error printing with an optional replacement hook.
#include <cstdio>

#include "foundation/os/os.h"

namespace {
rt_err_print_hook g_err_hook = nullptr;
}

extern "C" {

int sm_err_print(const char *text, int line_end) {
  if (g_err_hook) return g_err_hook(text, line_end);
  int r = 0;
  if (text && *text) r = std::fputs(text, stderr);
  if (line_end) r = std::fputs("\n", stderr);
  return r;
}

rt_err_print_hook rt_set_err_print_hook(rt_err_print_hook hook) {
  rt_err_print_hook old = g_err_hook;
  g_err_hook = hook;
  return old;
}

}

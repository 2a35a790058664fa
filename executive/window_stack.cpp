// Window stack.
#include "executive/window_stack.h"

namespace {
scr_record *g_current = nullptr;  // the current screen
}

extern "C" {
// PENDING: the executive's window stack (exe_window_push and the form stack
// keep the current screen); until it lands the current screen is only what
// callers set.
scr_record *exe_current_screen(void) { return g_current; }
void exe_set_current_screen(scr_record *screen) { g_current = screen; }
}

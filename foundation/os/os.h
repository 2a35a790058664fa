// Operating-system services: the one layer between the engine and the system.
#pragma once

extern "C" {
// Prints text to standard error (or the installed error-print hook), then a
// line end when `line_end` is nonzero. Returns the last print's result.
int sm_err_print(const char *text, int line_end);
typedef int (*rt_err_print_hook)(const char *text, int line_end);
rt_err_print_hook rt_set_err_print_hook(rt_err_print_hook hook);
}

// Operating-system services: the one layer between the engine and the system.
#pragma once

extern "C" {
// Prints text to standard error (or the installed error-print hook), then a
// line end when `line_end` is nonzero. Returns the last print's result.
int sm_err_print(const char *text, int line_end);
typedef int (*rt_err_print_hook)(const char *text, int line_end);
rt_err_print_hook rt_set_err_print_hook(rt_err_print_hook hook);
}

extern "C" {
// Runs a command line through the system shell and waits for it; returns
// its exit status, or -1 when it could not be started.
int rt_os_run_command(const char *command);
// Sleeps for the given number of milliseconds.
void rt_os_sleep_ms(int ms);
}

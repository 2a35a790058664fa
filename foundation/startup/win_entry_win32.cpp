// The Windows entry: keeps the program's start arguments for the display
// driver, then runs the main routine on the C run time's argument vector.
#include <windows.h>

#include <cstdlib>

#include "foundation/startup/startup.h"
#include "mswin/mswin.h"

extern "C" int rt_win_entry(void *instance, void *previous, char *command_line, int show) {
  sm_mw_save_main_args(instance, previous, command_line, show);
  return rt_main(__argc, __argv);
}

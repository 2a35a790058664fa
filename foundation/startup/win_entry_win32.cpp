// The Windows entries: the window program keeps its start arguments for the
// display driver, then runs the main routine on the C run time's argument
// vector; the console program runs it without the driver.
#include <windows.h>

#include <cstdlib>

#include "foundation/setup_internal.h"
#include "foundation/startup/services.h"
#include "foundation/startup/startup.h"
#include "mswin/mswin.h"

extern "C" int rt_win_entry(void *instance, void *previous, char *command_line, int show) {
  sm_mw_save_main_args(instance, previous, command_line, show);
  // No terminal here: the window driver gives the keys and the video.
  fw::setup::use_term_variable(false);
  return rt_main(__argc, __argv);
}

extern "C" int rt_console_entry(int argc, char **argv) {
  fw::startup::services().sm_pi_mw_setup = [](const char *) { ole_setup(); };
  return rt_main(argc, argv);
}

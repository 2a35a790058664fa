// Set-up of the Windows display driver.
#include "mswin/mswin.h"
extern "C" {
#ifdef _WIN32
// PENDING: Windows display driver (points the presentation driver entry at
// the driver's dispatcher and installs its error-print hook).
#endif
// POSIX builds have no Windows driver: the character terminal driver stands in.
int sm_pi_mw_setup(void) { return 0; }
void sm_mw_save_main_args(void *instance, void *previous, char *command_line, int show) {}
}

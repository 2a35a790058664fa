// Set-up of the Windows display driver.
#include "mswin/mswin.h"
extern "C" {
#ifdef _WIN32
// PENDING: Windows display driver (points the presentation driver entry at
// the driver's dispatcher and installs its error-print hook); of it only the
// OLE set-up runs, so that the console program has COM.
void sm_pi_mw_setup(const char *name) { ole_setup(); }
#else
// POSIX builds have no Windows driver: the character terminal driver stands in.
void sm_pi_mw_setup(const char *name) {}
#endif
void sm_mw_save_main_args(void *instance, void *previous, char *command_line, int show) {}
}

// Set-up of the Windows display driver: binds it to the presentation layer.
#include "foundation/os/os.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "pi/pi.h"
#include "pi/pi_state.h"

extern "C" {

#ifdef _WIN32
void sm_pi_mw_setup(const char *name) {
  rt_set_err_print_hook(mw_print_hook);
  if (pi_get_driver_context()) return;
  mw_globals *g = mw_globals_get();
  pi_set_driver_context(g);
  g->presentation = &fw::pi::state();
  pi_set_driver_entry(mw_driver_entry);
  if (name && *name) mw_set_ini_names(name);
}
#else
// POSIX builds have no Windows driver: the character terminal driver stands in.
void sm_pi_mw_setup(const char *) {}
#endif

}  // extern "C"

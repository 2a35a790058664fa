// Report writer set-up.
#include "report/report.h"

#include "report/output/drivers.h"
extern "C" {
// PENDING: the report writer's GUI set-up (sm_rw_gui_init).
int sm_rw_gui_init(void) { return 0; }
// PENDING: the rest of the report writer's initialisation (rw_init opens
// its system library and installs rw_hook); the drivers are registered now.
int rw_init(void) {
  rwd_drivers_init();
  return 0;
}
}

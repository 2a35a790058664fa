// Report writer set-up.
#include "report/report.h"
extern "C" {
// PENDING: report writer initialisation (rw_init installs rw_hook).
int sm_rw_gui_init(void) { return 0; }
int rw_init(void) { return 0; }
}

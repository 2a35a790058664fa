// Without the Windows window driver there are no report services: every
// caller takes its own way.
#include "report/output/gui_services.h"

extern "C" int rwv_gui_services_install(void) { return 0; }

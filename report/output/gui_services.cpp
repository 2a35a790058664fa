// Asking the Windows services about a picture they hold.
#include "report/output/gui_services.h"

#include "report/report_state.h"

extern "C" int rw_ws_picture(int request, void *argument) {
  rw_windows_services_fn services = fw::report::state().drivers.windows_services;
  return services ? services(request, 0, argument) : -1;
}

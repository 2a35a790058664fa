// The Windows display driver's OLE set-up.
#include "mswin/activex/ax_container.h"
#include "mswin/mswin.h"

namespace {
int g_ole_available = 0;  // set by ole_setup
}  // namespace

extern "C" {

mw_com_init_fn mw_com_init = nullptr;

int ole_setup(void) {
  int rc = mw_com_init ? mw_com_init() : 2;
  g_ole_available = rc == 2 ? 0 : 1;
#ifdef _WIN32
  // While OLE is available the COM module reaches the controls.
  ax_container_install(g_ole_available);
#endif
  return rc;
}

int mw_ole_available(void) { return g_ole_available; }

}  // extern "C"

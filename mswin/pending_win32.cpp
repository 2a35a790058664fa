// Stand-ins for the driver routines not built yet.
#include "mswin/activex/ax_container.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_pending.h"
#include "mswin/widgets/mw_chart.h"
#include "mswin/mw_statusbar.h"
#include "mswin/widgets/mw_slider.h"
#include "mswin/mswin.h"

extern "C" {

// PENDING: Windows driver help hook test of the presentation layer (pi_help_hook_installed).
int mw_help_hook_installed(void) { return 0; }
// The slider, chart and ActiveX container classes.
int mw_register_other_classes(void *instance) {
  mw_statusbar_register_class(instance);
  ax_register_class(instance);
  mw_slider_register_class(nullptr, instance);
  wc_chart_register_class(instance);
  return 0;
}
}  // extern "C"


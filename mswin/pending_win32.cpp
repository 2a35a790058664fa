// Stand-ins for the driver routines not built yet.
#include "mswin/activex/ax_container.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_pending.h"
#include "mswin/widgets/mw_chart.h"
#include "mswin/mw_statusbar.h"
#include "mswin/widgets/mw_slider.h"
#include "mswin/mswin.h"


extern "C" {

// PENDING: Windows driver clipboard (clip_get_text).
int clip_get_text(void *, int) { return 0; }
// PENDING: Windows driver clipboard (clip_copy_selection).
int clip_copy_selection(void *, int) { return 0; }
// PENDING: Windows driver help hook test of the presentation layer (pi_help_hook_installed).
int mw_help_hook_installed(void) { return 0; }
// PENDING: Windows driver clipboard (mw_ole_init).
int mw_ole_init(void) { return mw_ole_available() ? 0 : -1; }
// The slider, chart and ActiveX container classes.
int mw_register_other_classes(void *instance) {
  mw_statusbar_register_class(instance);
  ax_register_class(instance);
  mw_slider_register_class(nullptr, instance);
  wc_chart_register_class(instance);
  return 0;
}

// The driver's entries in its support library's services table.

// The driver's script functions of later topics.
// PENDING: Windows driver script functions (sm_n_PiMwCopyToClipboard).
int sm_n_PiMwCopyToClipboard(void) { return 0; }
// PENDING: Windows driver script functions (sm_i_PiMwCopyToClipboard).
int sm_i_PiMwCopyToClipboard(void) { return 0; }
// PENDING: Windows driver script functions (sm_ii_PiMwCopyToClipboard).
int sm_ii_PiMwCopyToClipboard(void) { return 0; }
// PENDING: Windows driver script functions (sm_n_PiMwPasteFromClipboard).
int sm_n_PiMwPasteFromClipboard(void) { return 0; }
// PENDING: Windows driver script functions (sm_i_PiMwPasteFromClipboard).
int sm_i_PiMwPasteFromClipboard(void) { return 0; }
// PENDING: Windows driver script functions (sm_ii_PiMwPasteFromClipboard).
int sm_ii_PiMwPasteFromClipboard(void) { return 0; }
}  // extern "C"


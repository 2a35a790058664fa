// Stand-ins for the widget routines of later driver topics.
#include "mswin/widgets/kinds_pending.h"

extern "C" {

// PENDING: Windows driver ActiveX container (the ActiveX style function).
int ax_style(mw_field_binding *, void **, uint32_t *, int *) { return 0; }
// PENDING: Windows driver ActiveX container (the ActiveX init function).
int ax_init(mw_field_rec *, int) { return 0; }


// PENDING: Windows driver ActiveX container (the control's release).
void ax_release(mw_field_rec *) {}
// PENDING: Windows driver ActiveX container (the control repainted).
void ax_repaint(mw_field_rec *) {}

}  // extern "C"

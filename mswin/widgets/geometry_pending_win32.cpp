// Stand-ins for the widget geometry and button routines not built yet.
#include "mswin/mw_widgets.h"

extern "C" {

// PENDING: Windows driver widget geometry (mw_widget_measure).
int mw_widget_measure(void *, int) { return 0; }
// PENDING: Windows driver widget geometry (mw_units_to_pixels).
int mw_units_to_pixels(void *, int) { return 0; }
// PENDING: Windows driver widget geometry (mw_object_cells).
int mw_object_cells(void *, int) { return 0; }
// PENDING: Windows driver widget geometry (mw_text_size).
int mw_text_size(void *, int) { return 0; }
// PENDING: Windows driver buttons (mw_button_default).
int mw_button_default(void *, int) { return 0; }
// PENDING: Windows driver buttons (mw_widget_enable).
int mw_widget_enable(void *, int) { return 0; }
// PENDING: Windows driver buttons (wc_button_init): the label only.
int wc_button_init(mw_field_rec *field, int creating) {
  mw_widget_set_label(field, creating);
  return 0;
}
// PENDING: Windows driver buttons (wc_button_term).
void wc_button_term(mw_field_rec *) {}

}  // extern "C"

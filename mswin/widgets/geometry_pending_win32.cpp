// Stand-ins for the widget geometry and button routines not built yet.
#include "foundation/memory.h"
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
// PENDING: Windows driver buttons (wc_button_init): the owner-draw block
// stays only with BS_OWNERDRAW; then the label.
int wc_button_init(mw_field_rec *field, int creating) {
  HWND w = field ? static_cast<HWND>(field->window) : nullptr;
  if (creating && w && field->extra) {
    if ((GetWindowLongPtrA(w, GWL_STYLE) & BS_OWNERDRAW) == BS_OWNERDRAW) {
      static_cast<wc_button_extra *>(field->extra)->window = w;
    } else {
      sm_ffree(field->extra);
      field->extra = nullptr;
    }
  }
  mw_widget_set_label(field, creating);
  return 0;
}
// PENDING: Windows driver buttons (wc_button_load_images).
void wc_button_load_images(mw_field_rec *) {}
// PENDING: Windows driver buttons (wc_button_set_default).
int wc_button_set_default(int, pi_field_rec *) { return 0; }
// PENDING: Windows driver buttons (wc_button_term).
void wc_button_term(mw_field_rec *) {}

}  // extern "C"

// Stand-ins for the field window routines not built yet.
#include "mswin/mw_forms.h"
#include "mswin/mw_widgets.h"

extern "C" {

// PENDING: Windows driver field windows (mw_widget_create).
int mw_widget_create(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_destroy).
int mw_widget_destroy(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_field_attach).
int mw_field_attach(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_field_detach).
int mw_field_detach(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_array_attach).
int mw_array_attach(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_array_detach).
int mw_array_detach(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_lines).
int mw_widget_lines(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_get_size).
int mw_widget_get_size(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_get_pos).
int mw_widget_get_pos(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_top_line).
int mw_widget_top_line(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_line_height).
int mw_widget_line_height(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_set_pos).
int mw_widget_set_pos(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_set_text).
int mw_widget_set_text(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_set_state).
int mw_widget_set_state(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_list_redraw_hold).
int mw_list_redraw_hold(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_list_redraw_hold2).
int mw_list_redraw_hold2(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_scroll).
int mw_widget_scroll(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_set_caret).
int mw_widget_set_caret(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_set_attr).
int mw_widget_set_attr(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_place).
int mw_widget_place(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_refresh).
int mw_widget_refresh(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_refresh2).
int mw_widget_refresh2(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_show).
int mw_widget_show(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_visibility).
int mw_widget_visibility(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_label).
int mw_widget_label(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_restyle).
int mw_widget_restyle(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_set_top).
int mw_widget_set_top(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_area_origin).
int mw_area_origin(void *, int) { return 0; }
// PENDING: Windows driver field windows (mw_widget_kind_find).
const mw_widget_kind *mw_widget_kind_find(int) { return nullptr; }
// PENDING: Windows driver field windows (mw_field_of_window).
mw_field_rec *mw_field_of_window(void *window) { return static_cast<mw_field_rec *>(mw_get_window_prop(window, 0)); }
// PENDING: Windows driver field windows (mw_widget_set_label).
void mw_widget_set_label(mw_field_rec *, int) {}

}  // extern "C"

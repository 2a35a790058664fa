// Handlers of the presentation layer that later work fills in. Each is a
// stand-in with the least behaviour (answers 0, does nothing; the record
// lookups answer null), marked PENDING with the function that replaces it;
// the dispatcher and the input code call them where the finished layer will.
#pragma once

#include <string>
#include <vector>

namespace fw::pi {
// While recording is on (tests turn it on), the names of the stand-ins
// called, in order.
std::vector<std::string> &pending_calls();
bool &pending_recording();
void pending_note(const char *name);
}  // namespace fw::pi

#include "pi/pi_colors.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_registry.h"
#include "pi/pi_mouse.h"
#include "pi/pi_updates.h"

extern "C" {

// mouse driver: pi_mouse.h

// display-property units
int pi_units_option(const char *name);

// layout
int pi_screen_positions(void *form_record);
int pi_measure_form(void *form_record);
int pi_screen_cell_extent(void *request);
int pi_sort_elements(void *screen);

// window geometry
int pi_viewport_changed(void *viewport);
int pi_rescale_requested(void *request);
int pi_center_request(void *screen);
int pi_follow_record(void *viewport, int a, int b);
// Input moved the cursor: the window follows it.
void pi_geometry_touched(void);

// object bounds
int pi_object_bounds(void *object_request, int *x, int *y, int *width, int *height);
int pi_element_rect(int element_number, void *request);

// message dialog and status line
int pi_msgbox_record(void *request);
int pi_msgbox_close(void);
int pi_status_update(int forced);
int pi_status_position(void *request);

// menus
int pi_menu_prop_changed(int property, void *data);
int pi_menu_bar_request(int scope, void *data);
int pi_menu_bar_removed(void *menu);
int pi_menu_item_removed(int flags, void *data);
int pi_menu_item_prop_changed(int property, void *data);
int pi_menu_deleted(void *menu);
int pi_menu_item_inserted(int flags, void *data);
int pi_menu_popup(void);
int pi_menu_bar_forget(void *installation);
// Menu help mode starts or ends.
int pi_menu_help_key(int key);

// field widgets, field access, option menus and selection groups: pi_field.h
// The drawing area (frame) record of a field node, null without one.

// field updates, scrolling arrays, the caret: pi_updates.h

// text editing
int pi_edit_delete_selection(int field, int key);
int pi_edit_selection_length(int field, int *start);
int pi_edit_clear_selection(int field);
int pi_edit_key(int key, void *element);
int pi_edit_wrap_key(int key, void *element);
int pi_edit_cut(int field);
int pi_edit_copy(int field);
int pi_edit_paste(int field, int from_clipboard);
int pi_edit_select_all_goto(int field);
int pi_edit_blank_selection(int field);

// form sizing
int sm_adjust_area(void);
int sm_win_shrink(void);

}

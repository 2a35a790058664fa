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

extern "C" {

// mouse driver
// The "PI" mouse driver.
int pi_mouse_driver(int op, void *data);
int pi_mouse_note_field(void *mouse_record);
int pi_mouse_same_field(int arg, void *element);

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

// field updates
int pi_n_field_data(int occurrence, void *data);
// An update the driver itself asked for.
int pi_n_field_data_from_driver(void *screen, int field, int occurrence);
int pi_n_scroll_batch(int bit, int on);
int pi_n_occurrence_count(int count, void *element);
int pi_n_field_protect(int bit, void *data);
int pi_n_occurrences_moved(int count, void *reference);
int pi_n_field_caret(void *data);
int pi_n_field_top(void *data);
int pi_n_field_attr(int occurrence, void *data);
int pi_n_field_state(void *element);
int pi_n_field_label(void *element);
int pi_n_field_update15(void *element);
int pi_n_wrap_text(void *data);
int pi_n_field_length(void *field);
int pi_n_field_display_length(int value, void *field);
int pi_n_field_vscroll_bar(int on, void *field);
int pi_n_field_hscroll_bar(int on, void *field);
int pi_n_field_hidden(int old_state, void *field);
int pi_n_field_key_filter(int value, void *field);
int pi_n_grid_header(void *field);


// scrolling arrays
// The widgets show the field's first visible occurrence.
int pi_field_widgets_to_top(void *field);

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

// caret
int pi_cursor_visibility(int on);
int pi_insert_mode(int on);
int pi_caret_note(int reason, void *data);
int pi_active_form_reset(void);
int pi_wait_cursor(int setting);
// A pending busy cursor is turned off.
void pi_busy_cursor_off(void);
// Caret flag 0x10 cleared, the caret synchronised for an editing key.
void pi_caret_after_key(void);

// form sizing
int sm_adjust_area(void);
int sm_win_shrink(void);

}

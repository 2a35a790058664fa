// Stand-ins for the presentation layer's parts not built yet (pi_pending.h).
#include "pi/pi_pending.h"

#include <string>
#include <vector>

#include "executive/navigation.h"
#include "executive/window_stack.h"
#include "screen/objects.h"

namespace fw::pi {
std::vector<std::string> &pending_calls() {
  static std::vector<std::string> calls;
  return calls;
}
bool &pending_recording() {
  static bool on = false;
  return on;
}
void pending_note(const char *name) {
  if (pending_recording()) pending_calls().push_back(name);
}
}  // namespace fw::pi

extern "C" {

// PENDING: presentation interface (pi_mouse_driver)
int pi_mouse_driver(int op, void *data) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_mouse_note_field)
int pi_mouse_note_field(void *mouse_record) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_mouse_same_field)
int pi_mouse_same_field(int arg, void *element) {
  fw::pi::pending_note(__func__);
  return 0;
}

// PENDING: presentation interface (pi_units_option)
int pi_units_option(const char *name) {
  fw::pi::pending_note(__func__);
  return 0;
}

// PENDING: presentation interface (pi_screen_positions)
int pi_screen_positions(void *form_record) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_measure_form)
int pi_measure_form(void *form_record) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_screen_cell_extent)
int pi_screen_cell_extent(void *request) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_sort_elements)
int pi_sort_elements(void *screen) {
  fw::pi::pending_note(__func__);
  return 0;
}

// PENDING: presentation interface (pi_viewport_changed)
int pi_viewport_changed(void *viewport) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_rescale_requested)
int pi_rescale_requested(void *request) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_center_request)
int pi_center_request(void *screen) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_follow_record)
int pi_follow_record(void *viewport, int a, int b) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_geometry_touched)
void pi_geometry_touched(void) { fw::pi::pending_note(__func__); }

// PENDING: presentation interface (pi_object_bounds)
int pi_object_bounds(void *object_request, int *x, int *y, int *width, int *height) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_element_rect)
int pi_element_rect(int element_number, void *request) {
  fw::pi::pending_note(__func__);
  return 0;
}

// PENDING: presentation interface (pi_msgbox_record)
int pi_msgbox_record(void *request) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_msgbox_close)
int pi_msgbox_close(void) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_status_update)
int pi_status_update(int forced) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_status_position)
int pi_status_position(void *request) {
  fw::pi::pending_note(__func__);
  return 0;
}

// PENDING: presentation interface (pi_menu_prop_changed)
int pi_menu_prop_changed(int property, void *data) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_menu_bar_request)
int pi_menu_bar_request(int scope, void *data) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_menu_bar_removed)
int pi_menu_bar_removed(void *menu) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_menu_item_removed)
int pi_menu_item_removed(int flags, void *data) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_menu_item_prop_changed)
int pi_menu_item_prop_changed(int property, void *data) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_menu_deleted)
int pi_menu_deleted(void *menu) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_menu_item_inserted)
int pi_menu_item_inserted(int flags, void *data) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_menu_popup)
int pi_menu_popup(void) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_menu_bar_forget)
int pi_menu_bar_forget(void *installation) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_menu_help_key)
int pi_menu_help_key(int key) {
  fw::pi::pending_note(__func__);
  return 0;
}



// PENDING: presentation interface (pi_n_field_data)
int pi_n_field_data(int occurrence, void *data) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_field_data_from_driver)
int pi_n_field_data_from_driver(void *screen, int field, int occurrence) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_scroll_batch)
int pi_n_scroll_batch(int bit, int on) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_occurrence_count)
int pi_n_occurrence_count(int count, void *element) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_field_protect)
int pi_n_field_protect(int bit, void *data) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_occurrences_moved)
int pi_n_occurrences_moved(int count, void *reference) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_field_caret)
int pi_n_field_caret(void *data) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_field_top)
int pi_n_field_top(void *data) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_field_attr)
int pi_n_field_attr(int occurrence, void *data) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_field_state)
int pi_n_field_state(void *element) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_field_label)
int pi_n_field_label(void *element) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_field_update15)
int pi_n_field_update15(void *element) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_wrap_text)
int pi_n_wrap_text(void *data) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_field_length)
int pi_n_field_length(void *field) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_field_display_length)
int pi_n_field_display_length(int value, void *field) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_field_vscroll_bar)
int pi_n_field_vscroll_bar(int on, void *field) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_field_hscroll_bar)
int pi_n_field_hscroll_bar(int on, void *field) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_field_hidden)
int pi_n_field_hidden(int old_state, void *field) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_field_key_filter)
int pi_n_field_key_filter(int value, void *field) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_n_grid_header)
int pi_n_grid_header(void *field) {
  fw::pi::pending_note(__func__);
  return 0;
}


// PENDING: presentation interface (pi_field_widgets_to_top)
int pi_field_widgets_to_top(void *field) {
  fw::pi::pending_note(__func__);
  return 0;
}

// PENDING: presentation interface (pi_edit_delete_selection)
int pi_edit_delete_selection(int field, int key) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_edit_selection_length)
int pi_edit_selection_length(int field, int *start) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_edit_clear_selection)
int pi_edit_clear_selection(int field) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_edit_key)
int pi_edit_key(int key, void *element) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_edit_wrap_key)
int pi_edit_wrap_key(int key, void *element) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_edit_cut)
int pi_edit_cut(int field) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_edit_copy)
int pi_edit_copy(int field) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_edit_paste)
int pi_edit_paste(int field, int from_clipboard) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_edit_select_all_goto)
int pi_edit_select_all_goto(int field) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_edit_blank_selection)
int pi_edit_blank_selection(int field) {
  fw::pi::pending_note(__func__);
  return 0;
}

// PENDING: presentation interface (pi_cursor_visibility)
int pi_cursor_visibility(int on) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_insert_mode)
int pi_insert_mode(int on) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_caret_note)
int pi_caret_note(int reason, void *data) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_active_form_reset)
int pi_active_form_reset(void) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_wait_cursor)
int pi_wait_cursor(int setting) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (pi_busy_cursor_off)
void pi_busy_cursor_off(void) { fw::pi::pending_note(__func__); }
// PENDING: presentation interface (pi_caret_after_key)
void pi_caret_after_key(void) { fw::pi::pending_note(__func__); }


// PENDING: presentation interface (sm_adjust_area)
int sm_adjust_area(void) {
  fw::pi::pending_note(__func__);
  return 0;
}
// PENDING: presentation interface (sm_win_shrink)
int sm_win_shrink(void) {
  fw::pi::pending_note(__func__);
  return 0;
}

}

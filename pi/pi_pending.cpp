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

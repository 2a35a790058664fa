// The Windows user API: the program's start arguments, the frame and MDI
// client, and the windows of forms, widgets, labels and boxes, found through
// the presentation layer's records after its pending work has run.
#include "pi/access/window_stack.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_io.h"
#include "pi/pi_labels.h"
#include "pi/pi_records.h"

#include <windows.h>

#include <cstdint>

#include "executive/field_ref.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_labels.h"
#include "mswin/mw_user_api.h"
#include "mswin/mw_widgets.h"
#include "screen/object_ids.h"
#include "screen/objects.h"

namespace {

// Turns a stored handle whose window is already destroyed into null, so callers test one value
// instead of two conditions.
void *live(void *window) { return window && IsWindow(static_cast<HWND>(window)) ? window : nullptr; }

// Walks from the element through its presentation record to the driver's record. A break anywhere
// in that chain gives null, as does a window that no longer exists.
void *element_window(fld_element *e) {
  mw_field_rec *f = e ? mw_field_of(static_cast<pi_field_rec *>(pi_field_record(e))) : nullptr;
  return f ? live(f->window) : nullptr;
}

void *form_window(scr_record *screen) {
  pi_form_rec *form = screen ? pi_form_of(screen) : nullptr;
  return form ? mw_form_hwnd(form) : nullptr;
}

void *label_window(obj_display_text *text) {
  pi_label_rec *label = text ? pi_label_record(text) : nullptr;
  auto *r = label ? static_cast<mw_label_rec *>(pi_get_driver_data(label)) : nullptr;
  return r ? live(r->window) : nullptr;
}

// A grid's table control, a chart's or a tab deck's window; other boxes are
// drawn by their form window and have none.
void *box_window(obj_box *box) {
  // The node hangs off the box's presentation record as driver data; a box that has no node yet
  // yields null. The grid window is tried first, and the node's plain window is the fallback when
  // there is no live grid.
  pi_box_rec *record = box ? pi_graphic_record(box) : nullptr;
  auto *node = record ? static_cast<mw_draw_node *>(pi_graphic_driver_data(record)) : nullptr;
  if (!node) return nullptr;
  if (void *grid = live(node->grid_window)) return grid;
  return live(node->window);
}

// A field named as an object: the element the name refers to, on the
// field's own screen; an occurrence scrolled out of view has no widget.
void *field_window(const char *name, fld_record *field) {
  // The reference is initialised here and freed at the single exit below, so a new early return
  // between the two would skip the cleanup.
  edit_item_ref ref;
  edit_ref_init(&ref);
  void *window = nullptr;
  if (edit_ref_resolve_on(&ref, field->screen, name, 0, 0, 0, REF_STRUCTURE)) {
    const int kind = ref.kind & REF_KIND_MASK;
    // Other kinds of reference, or one without an object, leave window null. An accepted one is
    // turned into its element number and looked up like a numeric field.
    if ((kind == REF_ELEMENT || kind == REF_SHOWN_OCC) && ref.object) {
      auto *e = static_cast<fld_element *>(ref.object);
      window = mw_user_widget_of(field->screen, e->number);
    }
  }
  edit_ref_free(&ref, 0);
  return window;
}

// Narrows a handle to int for the script variants. Window handles carry 32 significant bits even
// in a 64-bit process, so sign-extending the int gives the handle back.
int handle_int(void *handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

}  // namespace

extern "C" {

// Tries the element's own window first. Failing that, it takes the window of the first element,
// but just for widgets that show all occurrences; for others null tells the caller that this
// occurrence has no window.
void *mw_user_widget_of(scr_record *screen, int field_number) {
  if (void *w = element_window(pi_screen_field_element(screen, field_number, 0))) return w;
  // A list, multi-line text or grid shows every element in the window of
  // the first.
  fld_element *first = pi_screen_field_element(screen, field_number, 1);
  auto *record = first ? static_cast<pi_field_rec *>(pi_field_record(first)) : nullptr;
  return record && pi_widget_shows_all_occurrences(record) ? element_window(first) : nullptr;
}

void *sm_mw_get_instance(void) { return mw_globals_get()->instance; }
void *sm_mw_get_prev_instance(void) { return mw_globals_get()->previous_instance; }
int sm_mw_get_cmd_show(void) { return mw_globals_get()->show_command; }
void *sm_mw_get_frame_wnd(void) { return mw_globals_get()->frame; }
void *sm_mw_get_client_wnd(void) { return mw_globals_get()->mdi_client; }

// Pending presentation work runs before the lookup, since a window still waiting to be created
// would otherwise be missed.
void *sm_mw_drawingarea(void) {
  pi_pump_events();
  return form_window(pi_current_screen());
}

void *sm_mw_widget(int field_number) {
  pi_pump_events();
  return mw_user_widget_of(pi_current_screen(), field_number);
}

void *sm_mwn_widget(const char *name) {
  pi_pump_events();
  return mw_user_object_window(name, nullptr, nullptr);
}

// Resolves an object name to its window, and reports kind and object through optional pointers.
// Both outputs are reset first, to -1 and null, and are filled once the name is found, even if the
// window then proves to be null. It does not pump events itself; its callers do that beforehand.
void *mw_user_object_window(const char *name, int *kind, void **object) {
  if (kind) *kind = -1;
  if (object) *object = nullptr;
  if (!name) return nullptr;
  const int id = sm_prop_id(name);
  // A negative id means the name is unknown, so the lookup is skipped.
  obj_id_record *r = id < 0 ? nullptr : obj_id_lookup(PROP_SPACE_API, id);
  if (!r) return nullptr;
  if (kind) *kind = r->kind;
  if (object) *object = r->object;
  switch (r->kind) {
    case OBJ_SCREEN: return form_window(static_cast<scr_record *>(r->object));
    case OBJ_FIELD: return r->object ? field_window(name, static_cast<fld_record *>(r->object)) : nullptr;
    case OBJ_TEXT: return label_window(static_cast<obj_display_text *>(r->object));
    case OBJ_BOX: return box_window(static_cast<obj_box *>(r->object));
    case OBJ_APPLICATION: return live(mw_globals_get()->frame);
    default: return nullptr;
  }
}

void *sm_mwe_widget(const char *name, int element) {
  pi_pump_events();
  if (!name) return nullptr;
  const int id = sm_prop_id(name);
  obj_id_record *r = id < 0 ? nullptr : obj_id_lookup(PROP_SPACE_API, id);
  if (!r || r->kind != OBJ_FIELD || !r->object) return nullptr;
  auto *field = static_cast<fld_record *>(r->object);
  // Elements count from 1 and 0 is taken as 1, so 0 and 1 both read elems[0] and 3 reads elems[2].
  // Numbers below 0 or above n_elems give null.
  if (element == 0) element = 1;
  if (element < 1 || element > field->n_elems) return nullptr;
  return mw_user_widget_of(field->screen, field->elems[element - 1].number);
}

// The script variants wrap the calls above and differ in returning the handle as an int, with 0
// for no window.
int mw_script_get_instance(void) { return handle_int(sm_mw_get_instance()); }
int mw_script_get_prev_instance(void) { return handle_int(sm_mw_get_prev_instance()); }
int mw_script_get_frame_wnd(void) { return handle_int(sm_mw_get_frame_wnd()); }
int mw_script_get_client_wnd(void) { return handle_int(sm_mw_get_client_wnd()); }
int mw_script_widget(int field_number) { return handle_int(sm_mw_widget(field_number)); }
int mw_script_n_widget(const char *name) { return handle_int(sm_mwn_widget(name)); }
int mw_script_e_widget(const char *name, int element) { return handle_int(sm_mwe_widget(name, element)); }

}  // extern "C"

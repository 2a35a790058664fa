// Form windows: opening and closing screens, the deferred window steps, the
// form's cell size, its pending work and its property changes.
#include "pi/pi_form_window.h"
#include "pi/pi_menus.h"
#include "foundation/hooks/splitter.h"

#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "executive/inquire_screen.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_labels.h"
#include "pi/pi_colors.h"
#include "pi/pi_display.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_io.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_pending.h"
#include "pi/pi_registry.h"
#include "pi/pi_state.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "screen/objects.h"
#include "screen/properties/property_registry.h"

namespace {

// Carries screens from opening to closing on the driver's side. Opening, closing and the schedule
// calls mostly set pending bits and register work, and the deferred steps later create, refresh,
// show, hide or destroy the window. The form record is the shared state: its state bits tell which
// steps apply, its pending bits what a refresh must do. The display record is a cache, parsed on
// demand and dropped after creation and after a full refresh. The driver services at the end turn
// window positions and sizes in driver units back into the screen's lines and columns.
constexpr int kTag31 = 31;
constexpr uint32_t kOptionDialogs = 0x4;  // driver option bit 2: stacked windows are dialogs
constexpr int kLaidOut = 3;
constexpr int kYes = 6;
constexpr int kYesNo = 36;
constexpr int kStartColumnProperty = 3087;
constexpr int kCaretActivate = 0x40;

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

pi_form_rec *form_of(void *screen) { return pi_form_of(static_cast<scr_record *>(screen)); }

// The bit is set at the end of a successful creation, so while the objects are being made this is
// still false.
bool has_window(const pi_form_rec *f) { return f && (f->state & PI_FS_WINDOW); }
bool live(const pi_form_rec *f) { return has_window(f) && !(f->state & PI_FS_CLOSED); }

int notify(int code, int arg, void *data) {
  pi_notify_fn hook = pi_get_notify_hook();
  // Without a hook the answer is 0, which callers that test the result take as "no".
  return hook ? hook(code, arg, data) : 0;
}

// The form's display record, parsed anew when it was freed.
pi_display_rec *display_of(pi_form_rec *f) {
  if (!f->display) {
    f->display = pi_display_new();
    // A closed form has no screen to parse from and gets an empty record. The result is null if
    // the allocation failed, so callers test it.
    if (f->display && f->screen) pi_display_parse(f->display, &f->screen->ext, f->screen);
  }
  return f->display;
}

// Needed after an attribute of the screen has changed, since display_of would return the cached
// values. Pointers into the old record are invalid afterwards.
void reload_display(pi_form_rec *f) {
  pi_display_free(f->display);
  f->display = nullptr;
  display_of(f);
}

int to_units(pi_form_rec *f, const pi_unit_value &v, int vertical) {
  int out = 0;
  // A failed conversion gives -1, so callers can tell "not set" from a real 0 by testing for a
  // negative value.
  return pi_units_to_driver(f, nullptr, nullptr, &v, vertical, &out) == 0 ? out : -1;
}

// Step 7 of creation: margins and the requested position; a position taken
// removes its attribute from the screen.
void take_margins_and_position(pi_form_rec *f) {
  pi_display_rec *d = display_of(f);
  if (!d) return;
  // One variable serves all six values. A value that does not convert leaves the form's field as
  // it was, for example the -1 that pi_form_new stored.
  int v = to_units(f, d->min_horiz_space, 0);
  if (v >= 0) f->min_horiz_space = static_cast<int16_t>(v);
  if ((v = to_units(f, d->min_vert_space, 1)) >= 0) f->min_vert_space = static_cast<int16_t>(v);
  if ((v = to_units(f, d->region_margin, 0)) >= 0) f->region_margin = static_cast<int16_t>(v);
  if ((v = to_units(f, d->vert_region_margin, 1)) >= 0) f->vert_region_margin = static_cast<int16_t>(v);
  if ((v = to_units(f, d->start_column, 0)) >= 0) {
    f->requested_x = static_cast<int16_t>(v);
    if (f->screen) ext_pi_set(&f->screen->ext, 15, 0, nullptr);
  }
  if ((v = to_units(f, d->start_row, 1)) >= 0) {
    f->requested_y = static_cast<int16_t>(v);
    if (f->screen) ext_pi_set(&f->screen->ext, 16, 0, nullptr);
  }
}

void carry_out_positions(pi_form_rec *f) {
  if (!(f->pending & PI_FP_POSITIONS)) return;
  // Cleared before the notification, so a request for positions raised while it runs is not lost.
  f->pending &= ~PI_FP_POSITIONS;
  notify(PI_N_SCREEN_POSITIONS, 0, f);
}

int font_walk(int kind, void *object, void *) {
  if (kind == OBJ_SCREEN || kind == OBJ_FIELD || kind == OBJ_TEXT || kind == OBJ_BOX)
    obj_font_update_pi(obj_ref{static_cast<int16_t>(kind), object});
  return 0;
}

void dialog_decision(pi_form_rec *f) {
  scr_record *s = f->screen;
  scr_record *below = pi_window_below(s);
  pi_form_rec *lower = pi_form_of(below);
  // A screen opened over a dialog must be a dialog too. Over an ordinary form it becomes one only
  // if the driver option asks for it, the form was not created hidden and the screen below is not
  // already tied below this one. Extension tag 31 on the screen exempts it from both.
  if (!pi_form_is_dialog(f) && lower && !ext_find(&s->ext, kTag31)) {
    const bool options = (fw::pi::state().driver_options->flags & kOptionDialogs) != 0;
    if (pi_form_is_dialog(lower) || (options && !(f->state & PI_FS_HIDDEN) && !pi_window_is_below(below, s)))
      pi_screen_set_dialog_flag(s, 1);
  }
  // Asked again, not taken from the test above, because the flag may just have been set.
  if (pi_form_is_dialog(f)) pi_screen_set_sibling(s, 1);
}

int schedule_show(pi_form_rec *f) {
  // A show cancels a hide that has not run yet, so quickly hiding and showing a form does not make
  // the window flicker. schedule_hide does the reverse.
  if (pi_registry_entry *e = pi_registry_find(f, PI_REG_HIDE)) {
    pi_registry_unlink(e, PI_REG_HIDE);
    pi_registry_free(e, PI_REG_HIDE);
  }
  return pi_update_registry(f, PI_REG_SHOW);
}

int schedule_hide(pi_form_rec *f) {
  if (pi_registry_entry *e = pi_registry_find(f, PI_REG_SHOW)) {
    pi_registry_unlink(e, PI_REG_SHOW);
    pi_registry_free(e, PI_REG_SHOW);
  }
  // Tested after the pending show was withdrawn: a no-hide form is not hidden, but the earlier
  // show request is still cancelled.
  if (f->state & PI_FS_NO_HIDE) return 0;
  return pi_update_registry(f, PI_REG_HIDE);
}

int schedule_positions(pi_form_rec *f) {
  f->pending |= PI_FP_POSITIONS;
  return pi_update_registry(f, PI_REG_REFRESH);
}

pi_pending_view &pending_view() {
  static pi_pending_view view{};
  pi_globals &g = fw::pi::state();
  // The static record is installed on first use and found through the globals afterwards, so
  // saving and applying a view meet in the same slot.
  if (!g.pending_view) g.pending_view = &view;
  return *static_cast<pi_pending_view *>(g.pending_view);
}

}  // namespace

extern "C" {

int pi_screen_open(void *data) {
  auto *screen = static_cast<scr_record *>(data);
  pi_form_rec *f = form_of(screen);
  if (!f) f = pi_form_new(screen);
  if (!f) return -1;
  // A form kept hidden by pi_screen_close still has its window and objects, so showing it is
  // enough. Any other form needs a create entry first, and if that cannot be registered no show is
  // scheduled.
  if (!(f->state & PI_FS_HELD_HIDDEN)) {
    // Not shown before: no first line.
    pi_viewport_record viewport{screen, -1, -1, -1, -1};
    pi_viewport_changed(&viewport);
    pi_caret_note(PI_N_SCREEN_OPEN, screen);
    if (int r = pi_update_registry(f, PI_REG_CREATE); r != 0) return r;
  }
  return schedule_show(f);
}

int pi_screen_close(int keep_hidden, void *data) {
  auto *screen = static_cast<scr_record *>(data);
  pi_form_rec *f = form_of(screen);
  if (!f) return -2;
  if (has_window(f)) {
    // If the driver agrees to keep the window, with answer 0, the record stays on the screen's
    // chain and the next opening reuses it. A refusal falls through to the normal close.
    if (keep_hidden && drv(PI_OP_FORM_KEEP_HIDDEN, 0, f) == 0) {
      pi_follow_forget(pi_window_id(screen));
      f->state |= PI_FS_HELD_HIDDEN;
      return schedule_hide(f);
    }
    // The objects go at once, while the screen's fields, texts and boxes still exist. The window
    // itself is only parked and is destroyed later by the deferred step.
    pi_form_destroy_objects(f);
    drv(PI_OP_FORM_PARK, 0, f);
  }
  const int r = pi_update_registry(f, PI_REG_DESTROY);
  // Once detached, the record can no longer be reached from the screen, so opening the same screen
  // again builds a new form even if the old one still waits to be destroyed.
  pi_form_detach(screen);
  f->screen = nullptr;
  f->state |= PI_FS_CLOSED;
  pi_caret_note(PI_N_SCREEN_CLOSE, screen);
  return r;
}

int pi_screen_has_window(void *screen) { return has_window(form_of(screen)) ? 1 : 0; }

int pi_screen_colors(void *screen) {
  pi_form_rec *f = form_of(screen);
  if (!f) return -2;
  if (!f->colors) return 0;
  int changed = 0;
  if (pi_form_colors_update(f, &changed) < 0) return -1;
  // Unchanged colours schedule nothing, which spares the driver a needless repaint.
  if (!changed) return 0;
  f->pending |= PI_FP_COLORS;
  return pi_update_registry(f, PI_REG_REFRESH);
}

int pi_schedule_show(void *screen) {
  pi_form_rec *f = form_of(screen);
  return f ? schedule_show(f) : -2;
}

int pi_schedule_hide(void *screen) {
  pi_form_rec *f = form_of(screen);
  return f ? schedule_hide(f) : -2;
}

int pi_schedule_refresh(void *screen) {
  pi_form_rec *f = form_of(screen);
  if (!f) return -2;
  f->pending |= PI_FP_TITLE;
  return pi_update_registry(f, PI_REG_REFRESH);
}

int pi_schedule_redraw(void *screen) {
  pi_form_rec *f = form_of(screen);
  if (!f) return -2;
  // Style work is replaced by repositioning in design mode, in line with pi_form_prop_changed,
  // which does not raise the style bit there either.
  if (pi_screen_design_mode(f->screen)) return schedule_positions(f);
  f->pending |= PI_FP_STYLE;
  return pi_update_registry(f, PI_REG_REFRESH);
}

int pi_schedule_repaint(void *screen) {
  pi_form_rec *f = form_of(screen);
  if (!f) return -2;
  f->pending |= PI_FP_3D;
  return pi_update_registry(f, PI_REG_REFRESH);
}

int pi_schedule_positions(void *screen) {
  pi_form_rec *f = form_of(screen);
  return f ? schedule_positions(f) : -2;
}

int pi_schedule_replace(void *screen) {
  pi_form_rec *f = form_of(screen);
  // A screen without a form counts as success here, unlike in the other schedule calls, which
  // return -2.
  if (!f) return 0;
  f->pending |= PI_FP_REFRESH;
  return schedule_positions(f);
}

// ---- deferred steps ----

void pi_form_destroy_objects(pi_form_rec *f) {
  // Leaves the form and its window in place. Fields go first, then labels, then boxes, the reverse
  // of the order in which pi_form_create_window makes them.
  if (!f) return;
  pi_form_destroy_field_widgets(f, 1);
  pi_labels_destroy(f, 1);
  pi_boxes_destroy(f, 1);
}

// Returns 1 when the form was freed, and the caller must then not touch the pointer again. A
// closed form is left to its destroy entry.
int pi_form_create_step(pi_form_rec *f) {
  if (!f || (f->state & PI_FS_CLOSED)) return 0;
  // The screen may have left the stack between scheduling and this step. The record is then taken
  // apart here, and f->screen stays set until the window id has been read from it.
  if (!pi_screen_on_stack(f->screen)) {
    pi_form_destroy_objects(f);
    pi_form_detach(f->screen);
    if (has_window(f)) drv(PI_OP_FORM_DESTROY, pi_window_id(f->screen), f);
    pi_form_free(f);
    return 1;
  }
  if (!has_window(f)) pi_form_create_window(f);
  return 0;
}

// Returns the driver's answer to the create call. On failure the window bit stays clear, so a
// later create step tries again. The order matters: fonts and display record feed the dialog
// decision and the cell size, and the cell size feeds the conversions that follow.
int pi_form_create_window(pi_form_rec *f) {
  scr_record *s = f->screen;
  // 1. the presentation fonts of every object, the core's error state kept
  const int saved_error = sm_prop_error();
  scr_walk(s, font_walk, nullptr);
  // The font updates may set the property error as a side effect, and the application should still
  // see the error it had before.
  prop_set_last_error(saved_error);
  // 2. the display record
  reload_display(f);
  if (pi_display_rec *d = f->display) {
    sm_ffree(f->title_override);
    // The string changes owner. Without clearing d->title, freeing the display record in step 9
    // would leave title_override dangling.
    f->title_override = d->title;
    d->title = nullptr;
    f->state &= ~(PI_FS_DISP0 | PI_FS_DISP1);
    if (d->flags & PI_DISP_FLAG_0) f->state |= PI_FS_DISP0;
    if (d->flags & PI_DISP_FLAG_1) f->state |= PI_FS_DISP1;
    f->stored_cell_width = d->stored_cell_width;
    f->stored_cell_height = d->stored_cell_height;
    f->horiz_shrinking = d->horiz_shrinking;
    f->vert_shrinking = d->vert_shrinking;
  }
  // 3. dialog or sibling
  dialog_decision(f);
  // 4, 5. the window and its cells
  const int created = drv(PI_OP_FORM_CREATE, 0, f);
  pi_form_measure_cells(f, -1, 0);
  // 6. the requested size of a laid-out screen, in its stored cells
  if (s->pi_layout_state == kLaidOut && f->display) {
    // The conversion reads the form's cell, so the stored cell is put in its place for these two
    // calls and the measured one restored right after. With a stored width of 0 and a stored
    // height of 16, only the height is exchanged.
    const uint16_t cw = f->cell_width, ch = f->cell_height;
    // A stored cell below 1 (none stored) leaves the measured cell in place.
    if (f->stored_cell_width >= 1) f->cell_width = static_cast<uint16_t>(f->stored_cell_width);
    if (f->stored_cell_height >= 1) f->cell_height = static_cast<uint16_t>(f->stored_cell_height);
    const int h = to_units(f, f->display->height, 1), w = to_units(f, f->display->width, 0);
    f->cell_width = cw;
    f->cell_height = ch;
    if (h >= 0) f->requested_height = static_cast<int16_t>(h);
    if (w >= 0) f->requested_width = static_cast<int16_t>(w);
  }
  // 7. margins and position
  take_margins_and_position(f);
  // 8. the objects
  if (created == 0) {
    // Redrawing is held while the objects are made and placed, so they appear together. It must be
    // released on the same path, as it is below.
    drv(PI_OP_REDRAW_HOLD, 1, f);
    pi_boxes_create(f);
    pi_boxes_create_windows(f);
    pi_labels_create(f);
    pi_form_create_field_widgets(f);
    if (splitter_hook) splitter_hook(SPLIT_OP_FORM_WINDOW, 0, f);
    // Raised and carried out at once, since the objects must be in place before redrawing is
    // released.
    f->pending |= PI_FP_RECREATED | PI_FP_POSITIONS;
    carry_out_positions(f);
    drv(PI_OP_REDRAW_HOLD, 0, f);
    drv(PI_OP_FORM_LAYOUT_TABS, 0, s);
    f->state |= PI_FS_WINDOW;
    pi_status_send(f);
    pi_menu_install_screen_bar(f);
  }
  // 9.
  pi_display_free(f->display);
  // Set to null so that display_of parses again on the next need and does not hand out the freed
  // record.
  f->display = nullptr;
  f->pending &= ~PI_FP_PICTURE;
  return created;
}

// The window id is a parameter because a closed form has lost its screen and can no longer look it
// up.
void pi_form_destroy(pi_form_rec *f, int32_t window_id) {
  if (!f) return;
  pi_follow_forget(window_id);
  if (has_window(f)) drv(PI_OP_FORM_DESTROY, window_id, f);
  pi_form_free(f);
}

void pi_form_hide(pi_form_rec *f) {
  if (live(f)) drv(PI_OP_FORM_HIDE, 0, f);
}

void pi_form_show(pi_form_rec *f) {
  if (!live(f)) return;
  drv(PI_OP_FORM_SHOW, 0, f);
  // The held-hidden bit ends here. While it is set, pi_screen_open skips creation and only
  // schedules a show.
  f->state &= ~PI_FS_HELD_HIDDEN;
}

// Sets the grid cell: the font's cell, replaced on each axis by a grid size if the screen has one.
// With a font cell of 8 by 16 and a grid width of 10 but no height, the cell is 10 by 16 and the
// form is marked rescaled. `attribute` names the changed property, -1 standing for creation or
// rebuild, and `ask` allows a question for reports. A driver failure returns its code before
// anything is changed.
int pi_form_measure_cells(pi_form_rec *f, int attribute, int ask) {
  if (!f || !f->screen) return -2;
  scr_record *s = f->screen;
  const bool report = rw_hook && rw_hook(RW_OP_IS_REPORT, 0, s) != 0;
  pi_geometry_request cell{f, 0, 0};
  if (int r = drv(PI_OP_FORM_CELL_SIZE, 0, &cell); r != 0) return r;
  const int font_w = cell.x, font_h = cell.y;
  f->cell_width = static_cast<uint16_t>(font_w);
  f->cell_height = static_cast<uint16_t>(font_h);
  pi_display_rec *d = display_of(f);
  int want_w = d ? to_units(f, d->grid_width, 0) : -1, want_h = d ? to_units(f, d->grid_height, 1) : -1;
  // From here 0 means "no grid size", and the font's value is kept on that axis.
  if (want_w < 0) want_w = 0;
  if (want_h < 0) want_h = 0;
  const bool same = want_w == font_w && want_h == font_h;
  bool keep_font = false;
  if (report && ask) {
    // The bit still tells about the previous measurement. If the grid matched the font then, a
    // report follows the new font silently. If it differed, the user decides, provided the grid
    // does not already fit.
    if (!(f->state & PI_FS_RESCALED)) keep_font = true;
    else if (!same && sm_message_box("Re-scale grid to match new font?", "", kYesNo, nullptr) == kYes) keep_font = true;
  }
  if (!keep_font) {
    if (want_w) f->cell_width = static_cast<uint16_t>(want_w);
    if (want_h) f->cell_height = static_cast<uint16_t>(want_h);
  }
  char text[32];
  if (report) {
    // For reports the chosen cell is written back as attributes 9 and 10, so the screen's grid
    // settings agree with what was decided above.
    std::snprintf(text, sizeof text, "%dp", f->cell_width);
    ext_pi_set(&s->ext, 9, 1, text);
    std::snprintf(text, sizeof text, "%dp", f->cell_height);
    ext_pi_set(&s->ext, 10, 1, text);
    if (rw_hook) rw_hook(RW_OP_TAKE_PI_ATTRS, 0, s);
  }
  // Compared before zeros are raised to 1 below, so that correction alone does not mark the form
  // as rescaled.
  if (f->cell_width != font_w || f->cell_height != font_h) f->state |= PI_FS_RESCALED;
  else f->state &= ~PI_FS_RESCALED;
  // Other code divides by the cell size, so it must not stay 0.
  if (!f->cell_width) f->cell_width = 1;
  if (!f->cell_height) f->cell_height = 1;
  std::snprintf(text, sizeof text, "%d", f->cell_width);
  ext_pi_set(&s->ext, 44, 1, text);
  std::snprintf(text, sizeof text, "%d", f->cell_height);
  ext_pi_set(&s->ext, 45, 1, text);
  if (s->pi_layout_state == kLaidOut && d) {
    const bool again = (f->state & PI_FS_SIZE_AGAIN) != 0;
    // Attribute 13 refreshes the height alone and 14 the width alone, while 0 and -1 take both. A
    // size that was never taken is tried again while PI_FS_SIZE_AGAIN is set. Results of 0 or less
    // leave the old size.
    if (attribute == 13 || attribute == 0 || attribute == -1 || (f->asked_height == 0 && again)) {
      const int h = to_units(f, d->height, 1);
      if (h > 0) f->asked_height = static_cast<int16_t>(h);
    }
    if (attribute == 14 || attribute == 0 || attribute == -1 || (f->asked_width == 0 && again)) {
      const int w = to_units(f, d->width, 0);
      if (w > 0) f->asked_width = static_cast<int16_t>(w);
    }
  }
  return 0;
}

void pi_form_reload_display(pi_form_rec *f) {
  if (f) reload_display(f);
}

// The full deferred refresh. Property work comes first, then new and changed objects, then a
// single repositioning, and last the new fields are shown, so they do not appear at a wrong place.
// Redrawing is held throughout.
void pi_form_refresh_all(pi_form_rec *f) {
  drv(PI_OP_REDRAW_HOLD, 1, f);
  f->state |= PI_FS_RESCALING;
  pi_form_flush_pending(f);
  int made = pi_boxes_create_added(f);
  pi_box_flush(f);
  pi_label_flush(f);
  pi_field_updates_flush(f);
  made += pi_labels_create_added(f);
  if (pi_form_create_added_fields(f) > 0) ++made;
  // Only whether something was made matters, not how many. New objects need the whole form laid
  // out again.
  if (made) f->pending |= PI_FP_REFRESH | PI_FP_POSITIONS;
  void *object = nullptr;
  // The new labels and boxes were handled above, so the cells are just discarded.
  while (pi_list_pop(&f->added_labels_boxes, &object) == 0) {
  }
  carry_out_positions(f);
  pi_form_show_added_fields(f);
  drv(PI_OP_REDRAW_HOLD, 0, f);
  f->state &= ~PI_FS_RESCALING;
  pi_display_free(f->display);
  f->display = nullptr;
}

void pi_form_flush_pending(pi_form_rec *f) {
  scr_record *s = f->screen;
  // 1. a full rebuild waits until the added boxes were made
  if ((f->pending & (PI_FP_FONT_REBUILD | PI_FP_REBUILD)) && s) {
    // Boxes still waiting to be made put off the whole flush: all pending bits stay set and
    // another refresh is registered. pi_form_refresh_all makes those boxes right after this
    // returns, so the rebuild can go ahead next time.
    if (f->box_lists[0]) {
      pi_update_registry(f, PI_REG_REFRESH);
      return;
    }
    f->pending |= PI_FP_RECREATED;
    for (uint32_t i = 0; i < s->n_elems; ++i) {
      fld_element *e = s->elem_table[i];
      // A field can own several entries of the element table. Matching its first element makes a
      // field with three entries give one notification, not three.
      if (e && e->field && e == &e->field->elems[0]) notify(PI_N_FIELD_REMOVED, 1, e->field);
    }
    for (obj_display_text *t = s->texts; t; t = t->next)
      if (pi_record_of(OBJ_TEXT, t)) notify(PI_N_LABEL_FREE, 1, t);
    for (obj_box *b = s->boxes; b; b = b->next)
      if (pi_record_of(OBJ_BOX, b)) notify(PI_N_BOX_FREE, 1, b);
    drv(PI_OP_FORM_FONT, 0, f);
    display_of(f);
    // Only a font change may lead to the question about the grid. A changed grid size is applied
    // without asking.
    pi_form_measure_cells(f, -1, (f->pending & PI_FP_FONT_REBUILD) ? 1 : 0);
    f->pending |= PI_FP_RECREATED | PI_FP_POSITIONS;
    f->state &= ~PI_FS_SIZE_AGAIN;
    f->pending &= ~(PI_FP_FONT_REBUILD | PI_FP_REBUILD);
    drv(PI_OP_FORM_COLORS_DONE, 0, s);
  }
  // 2. colours
  if (f->pending & PI_FP_COLORS) {
    drv(PI_OP_FORM_COLORS, 0, f);
    drv(PI_OP_FORM_COLORS_DONE, 0, s);
    f->pending &= ~PI_FP_COLORS;
  }
  // 3. the requested position
  if (f->pending & PI_FP_SIZE) {
    display_of(f);
    take_margins_and_position(f);
    pi_geometry_request at{f, 0, 0};
    // The present position is fetched first so that an axis without a request stays put: a window
    // at 100, 50 with only x requested as 200 moves to 200, 50.
    drv(PI_OP_FORM_GET_POS, 1, &at);
    if (f->requested_x != PI_NO_POSITION) at.x = f->requested_x;
    if (f->requested_y != PI_NO_POSITION) at.y = f->requested_y;
    // Reset so that the next move does not reuse this position.
    f->requested_x = f->requested_y = PI_NO_POSITION;
    drv(PI_OP_FORM_MOVE, 0, &at);
    f->pending &= ~PI_FP_SIZE;
  }
  // 4 to 9.
  static constexpr struct {
    uint32_t bit;
    int op;
  } kOps[] = {{PI_FP_STYLE, PI_OP_FORM_STYLE}, {PI_FP_PICTURE, PI_OP_FORM_PICTURE}, {PI_FP_3D, PI_OP_FORM_3D},
              {PI_FP_TITLE, PI_OP_FORM_TITLE}, {PI_FP_CURSOR, PI_OP_FORM_CURSOR},   {PI_FP_ICON, PI_OP_FORM_ICON}};
  // Each bit is paired with one driver call, made in table order and skipped when the bit is
  // clear. A further property of this simple kind needs just a new row.
  for (const auto &o : kOps) {
    if (!(f->pending & o.bit)) continue;
    drv(o.op, 0, f);
    f->pending &= ~o.bit;
  }
}

// Turns a changed attribute into pending work. The display record is parsed again first, because
// measuring the cells and the later flush would otherwise work with old values. Unlisted
// attributes still register a refresh but add no bit of their own.
int pi_form_prop_changed(pi_form_rec *f, int attribute) {
  if (!f) return -2;
  reload_display(f);
  pi_form_measure_cells(f, attribute, 0);
  const int r = pi_update_registry(f, PI_REG_REFRESH);
  const bool design = pi_screen_design_mode(f->screen) != 0;
  switch (attribute) {
    // Icon, pointer and style changes of these attributes are not passed on in design mode, where
    // the window belongs to the editing session. Attribute 66 sets the icon in both modes.
    case 3: if (!design) f->pending |= PI_FP_ICON; break;
    case 66: f->pending |= PI_FP_ICON; break;
    case 4: f->pending |= PI_FP_FONT_REBUILD | PI_FP_POSITIONS; break;
    case 13: case 14: case 48: case 49: case 50: case 51: case 52: case 53: case 145: case 146:
      f->pending |= PI_FP_POSITIONS;
      break;
    case 7: if (!design) f->pending |= PI_FP_CURSOR; break;
    // A new grid size changes the place and size of all objects, so they are rebuilt and not
    // merely moved.
    case 9: case 10: f->pending |= PI_FP_REBUILD | PI_FP_POSITIONS; break;
    case 15: case 16: f->pending |= PI_FP_SIZE; break;
    case 59: case 156: f->pending |= PI_FP_PICTURE; break;
    case 130: case 133: case 134: case 136: case 137: case 140: case 141: case 147:
      if (!design) f->pending |= PI_FP_STYLE;
      break;
    default: break;
  }
  return r;
}

// ---- views ----

int pi_view_save(void *data) {
  auto **view = static_cast<void **>(data);
  if (!view) return -12;
  pi_form_rec *f = form_of(view[0]);
  if (!has_window(f)) return -12;
  int r = 0;
  pi_geometry_request q{f, 0, 0};
  if (drv(PI_OP_FORM_GET_POS, 1, &q) != 0) q = {f, 0, 0}, r = -12;
  view[1] = reinterpret_cast<void *>(static_cast<intptr_t>(q.x));
  view[2] = reinterpret_cast<void *>(static_cast<intptr_t>(q.y));
  q = {f, 0, 0};
  if (drv(PI_OP_FORM_GET_CSIZE, 0, &q) != 0) q = {f, 1, 1}, r = -12;
  view[3] = reinterpret_cast<void *>(static_cast<intptr_t>(q.x));
  view[4] = reinterpret_cast<void *>(static_cast<intptr_t>(q.y));
  q = {f, 0, 0};
  if (drv(PI_OP_FORM_GET_SCROLL, 0, &q) != 0) q = {f, 0, 0}, r = -12;
  view[5] = reinterpret_cast<void *>(static_cast<intptr_t>(q.x));
  view[6] = reinterpret_cast<void *>(static_cast<intptr_t>(q.y));
  return r;
}

int pi_view_restore(void *data) {
  auto **view = static_cast<void **>(data);
  if (!view || !view[0]) return -2;
  auto *screen = static_cast<scr_record *>(view[0]);
  pi_form_rec *f = pi_form_of(screen);
  auto word = [&](int i) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(view[i])); };
  // The view is kept twice: in the form and in the shared slot, which holds one view and is
  // overwritten by the next restore. Without a form only the shared slot is filled.
  if (f) f->saved_view = {reinterpret_cast<intptr_t>(screen), word(1), word(2), word(3), word(4), word(5), word(6)};
  pi_pending_view &p = pending_view();
  p = {pi_window_id(screen), static_cast<int16_t>(word(1)), static_cast<int16_t>(word(2)),
       static_cast<int16_t>(word(3)), static_cast<int16_t>(word(4)), static_cast<int16_t>(word(5)),
       static_cast<int16_t>(word(6))};
  return 0;
}

// The core allocates and frees its view records.
int pi_view_free(void *) { return 0; }

// Returns 1 if a view was applied. Example: views for A and then B are restored before either is
// applied. The slot holds B, so applying A falls back on the copy in A's form and loads it into
// the slot. B can later do the same with its own copy.
int pi_view_apply(pi_form_rec *f) {
  if (!f || !f->screen) return 0;
  pi_pending_view &p = pending_view();
  const int32_t id = pi_window_id(f->screen);
  if (p.window_id != id && f->saved_view.screen) {
    const pi_saved_view &v = f->saved_view;
    p = {pi_window_id(reinterpret_cast<scr_record *>(v.screen)), static_cast<int16_t>(v.x), static_cast<int16_t>(v.y),
         static_cast<int16_t>(v.width), static_cast<int16_t>(v.height), static_cast<int16_t>(v.scroll_x),
         static_cast<int16_t>(v.scroll_y)};
    f->saved_view.screen = 0;
  }
  if (p.window_id != id) return 0;
  // Marks the slot as used before the driver is called, so a nested call does not apply the same
  // entry again.
  p.window_id = 0;
  pi_geometry_request q{f, p.x, p.y};
  drv(PI_OP_FORM_MOVE, 0, &q);
  // A width or height of 0 means no size was saved, and the window keeps its own.
  if (p.width && p.height) {
    pi_form_set_window_size(f, p.width, p.height);
  }
  // The driver reports and accepts scrolling with opposite signs, so a saved offset of 30 is sent
  // as -30.
  q = {f, static_cast<int16_t>(-p.scroll_x), static_cast<int16_t>(-p.scroll_y)};
  drv(PI_OP_FORM_SCROLL_TO, 0, &q);
  f->pending &= ~PI_FP_VIEW_CHANGED;
  return 1;
}

int pi_form_origin_text(int property, void *data) {
  auto *request = static_cast<pi_origin_request *>(data);
  if (!request || !request->buffer || request->size <= 0) return -9;
  pi_form_rec *f = pi_form_of(request->screen);
  if (!has_window(f)) {
    // The window may only be scheduled so far. Running the pending events once gives it a chance
    // to be created, and the form is looked up again because that may also have replaced or freed
    // it.
    pi_event_drain();
    f = pi_form_of(request->screen);
    if (!has_window(f)) return -9;
  }
  pi_geometry_request q{f, 0, 0};
  if (drv(PI_OP_FORM_GET_POS, 1, &q) != 0) return -9;
  // The position is given in grid cells with two decimals: x = 100 with a cell width of 8 becomes
  // "12.50". A property other than the start column yields the row.
  const double v = property == kStartColumnProperty ? static_cast<double>(q.x) / (f->cell_width ? f->cell_width : 1)
                                                    : static_cast<double>(q.y) / (f->cell_height ? f->cell_height : 1);
  std::snprintf(request->buffer, static_cast<size_t>(request->size), "%.2f", v);
  return 0;
}

// ---- driver services ----

int pi_form_rescale_to_window(pi_form_rec *f) {
  if (!f || !f->screen || (f->state & PI_FS_CLOSED)) return 0;
  scr_record *s = f->screen;
  pi_geometry_request client{f, 0, 0}, stored{f, 0, 0};
  drv(PI_OP_FORM_GET_CSIZE, 0, &client);
  drv(PI_OP_FORM_GET_SIZE, 0, &stored);
  const bool design = pi_screen_design_mode(s) != 0;
  bool replace = true;
  if (design && notify(0xC13, 0, s) != 0) {
    // The screen editor reports an inherited size: nothing to do while the
    // window still has it; otherwise the user may keep it.
    reload_display(f);
    const int w = f->display ? to_units(f, f->display->width, 0) : -1;
    const int h = f->display ? to_units(f, f->display->height, 1) : -1;
    if (w == client.x && h == client.y) return 0;
    if ((disp_flag_word() & DISP_FW_ASK_INHERITED) &&
        sm_message_box("Size is inherited. Remove inheritance?", "", kYesNo, nullptr) != kYes) {
      // The inherited size is kept: the area is not changed, and the objects are laid out again
      // for it.
      replace = false;
      schedule_positions(f);
      f->pending |= PI_FP_RECREATED;
    }
  }
  notify(0xC15, 1, s);
  if (replace) {
    f->asked_width = client.x;
    f->asked_height = client.y;
    pi_form_set_area_size(f, client.x, client.y);
  }
  schedule_positions(f);
  f->state |= PI_FS_RESCALING;
  const int ncol = cfg_screen_inquire(s, SC_NCOLM), nline = cfg_screen_inquire(s, SC_NLINE);
  // Scales by the ratio of new to stored size: 100 columns in a stored width of 800 become 640 *
  // 100 / 800 = 80 at a width of 640. Without a stored size the count is unchanged, and it never
  // falls below 1.
  int cols = stored.x > 0 ? client.x * ncol / stored.x : ncol;
  int lines = stored.y > 0 ? client.y * nline / stored.y : nline;
  if (cols < 1) cols = 1;
  if (lines < 1) lines = 1;
  pi_screen_resize(s, lines, cols);
  pi_form_sync_viewport(f);
  pi_follow_arm();
  // Set before the resize and cleared after it, so work that the resize itself causes is held back
  // in between.
  f->state &= ~PI_FS_RESCALING;
  f->pending |= PI_FP_VIEW_CHANGED;
  pi_update_registry(f, PI_REG_GEOMETRY);
  if (design && replace) notify(0xC12, 0, s);
  notify(0xC15, 0, s);
  return 0;
}

// Called with a visible range in driver units. With a cell width of 10, x = 85 and width = 400
// give first column 8 and last column 48. If column 3 was first before, the viewport moves by 5.
void pi_form_sync_columns(pi_form_rec *f, int x, int width) {
  if (!f || !f->screen) return;
  const int cw = f->cell_width ? f->cell_width : 1;
  const int first = x / cw, last = (x + width) / cw;
  // Read before the new columns are set, or the difference would come out as 0. A negative answer,
  // meaning no first column yet, counts as 0 below.
  const int old_first = pi_screen_inquire(f->screen, SC_VOCOLM);
  pi_screen_set_columns(f->screen, first, last);
  pi_screen_move_viewport(f->screen, 0, first - (old_first < 0 ? 0 : old_first));
}

void pi_form_sync_lines(pi_form_rec *f, int y, int height) {
  if (!f || !f->screen) return;
  const int ch = f->cell_height ? f->cell_height : 1;
  const int first = y / ch, last = (y + height) / ch;
  const int old_first = pi_screen_inquire(f->screen, SC_VOLINE);
  // Same steps as for columns, with the movement passed as the line argument.
  pi_screen_set_lines(f->screen, first, last);
  pi_screen_move_viewport(f->screen, first - (old_first < 0 ? 0 : old_first), 0);
}

namespace {

// The viewport offsets from a window position and a scroll offset (as op
// 0x030C answers it): the further of the two on each axis, from the form's
// origin, in cells.
void viewport_from(pi_form_rec *f, int window_x, int window_y, int scroll_x, int scroll_y) {
  scr_record *s = f->screen;
  int16_t origin[2] = {0, 0};
  drv(PI_OP_FORM_ORIGIN, 0, origin);
  const int x = scroll_x > window_x ? scroll_x : window_x, y = scroll_y > window_y ? scroll_y : window_y;
  // With SF_MARKS_DOWN set the driver is asked first, and an answer of 0 leaves the viewport
  // alone. Otherwise, with scroll 200, window 120, origin 40, cell width 8 and win_col 5, the
  // column offset is (200 - 40) / 8 - 5 = 15.
  if (!(s->sflags & SF_MARKS_DOWN) || drv(PI_OP_FORM_MISC, 0, f) != 0) {
    const int cw = f->cell_width ? f->cell_width : 1, ch = f->cell_height ? f->cell_height : 1;
    pi_screen_set_viewport(s, (y - origin[1]) / ch - s->win_row, (x - origin[0]) / cw - s->win_col);
  }
}

}  // namespace

void pi_form_sync_viewport(pi_form_rec *f) {
  if (!f || !f->screen) return;
  pi_geometry_request window{f, 0, 0}, scroll{f, 0, 0};
  drv(PI_OP_FORM_GET_POS, 1, &window);
  drv(PI_OP_FORM_GET_SCROLL, 0, &scroll);
  viewport_from(f, window.x, window.y, scroll.x, scroll.y);
}

void pi_form_moved(pi_form_rec *f, int x, int y, int scroll_x, int scroll_y) {
  if (!f) return;
  f->left_offset = static_cast<int16_t>(x);
  f->top_offset = static_cast<int16_t>(y);
  // The scroll values arrive with the sign opposite to what the driver's scroll query gives, so
  // they are turned round to suit viewport_from. The offsets above are kept even for a closed
  // form.
  if (f->screen && !(f->state & PI_FS_CLOSED)) viewport_from(f, x, y, -scroll_x, -scroll_y);
}

void pi_active_form_note(pi_form_rec *f) {
  fw::pi::state().caret_state->flags |= kCaretActivate;
  pi_pres_state &p = *fw::pi::state().pres_state;
  // If another form than the recorded one was activated, the record is dropped, so that the next
  // pi_active_form_update enables the right window again.
  if (!f || pi_window_id(f->screen) != p.active_window) p.active_window = 0;
}

// Brings the enabled window into line with the current screen, passing over screens that have no
// form or are not painted. Nothing is sent to the driver if that window is already the recorded
// one, except under a modal state with an activation noted, where a null form is sent and the
// record is reset.
void pi_active_form_update(void) {
  pi_globals &g = fw::pi::state();
  pi_caret_state &caret = *g.caret_state;
  pi_pres_state &p = *g.pres_state;
  scr_record *s = pi_current_screen();
  while (s && (pi_screen_no_form(s) || pi_screen_skip_paint(s))) s = pi_window_below(s);
  const bool modal = caret.modal_depth > 0;
  if (s && pi_window_id(s) != p.active_window) {
    fw::pi::state().pres_state->caret_sync.flags |= PI_CS_FORMS;
    pi_form_rec *f = pi_form_of(s);
    if (f) drv(PI_OP_FORM_ENABLE, 0, f);
    else if (modal && (caret.flags & kCaretActivate)) drv(PI_OP_FORM_ENABLE, 0, nullptr);
    // Recorded even if the screen has no form, so the same screen is not handled again at each
    // call.
    p.active_window = pi_window_id(s);
  } else if ((!s || modal) && (caret.flags & kCaretActivate)) {
    drv(PI_OP_FORM_ENABLE, 0, nullptr);
    p.active_window = 0;
  }
  caret.flags &= ~kCaretActivate;
}

// Has the widgets of the listed types made anew, while labels, boxes and other widget types stay.
// It sets pending bits but registers nothing, so the caller must see to it that a refresh runs.
void pi_form_replace_widgets(pi_form_rec *f) {
  if (!f || !f->screen) return;
  scr_record *s = f->screen;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (!e || !e->field || e != &e->field->elems[0]) continue;
    switch (e->field->widget_type) {
      case WT_TEXT: case WT_MULTILINE: case WT_RADIO: case WT_CHECK: case WT_OPTION: case WT_LIST: case WT_COMBO:
        notify(PI_N_FIELD_REMOVED, 1, e->field);
        break;
      default: break;
    }
  }
  f->pending |= PI_FP_RECREATED | PI_FP_POSITIONS;
  f->state &= ~PI_FS_SIZE_AGAIN;
}

int sm_translatecoords(int column, int line, int *x, int *y) {
  scr_record *s = pi_current_screen();
  pi_form_rec *f = pi_form_of(s);
  if (!f) return -1;
  // The upper bound is included, so the far edge can be asked for: column 80 of an 80-column
  // screen with 8-unit cells gives x = 640.
  if (column < 0 || column > cfg_screen_inquire(s, SC_NCOLM)) return -1;
  if (line < 0 || line > cfg_screen_inquire(s, SC_NLINE)) return -1;
  if (x) *x = column * f->cell_width;
  if (y) *y = line * f->cell_height;
  return 0;
}


// Splits a position into a cell and the rest within it, and changes x and y in place: x = 85 with
// a cell width of 10 gives column 8 and leaves 5. Division rounds towards zero, so -3 gives column
// 0 and leaves -3. Line and column may be null.
int pi_pixels_to_cell(pi_form_rec *form, int *x, int *y, int *line, int *column) {
  if (!form || !x || !y) return -1;
  const int cw = form->cell_width > 0 ? form->cell_width : 1, ch = form->cell_height > 0 ? form->cell_height : 1;
  if (column) *column = *x / cw;
  *x %= cw;
  if (line) *line = *y / ch;
  *y %= ch;
  return 0;
}
}

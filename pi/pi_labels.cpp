// Labels: records, geometry, creation and destruction through the driver,
// the core's notifications and the deferred label updates.
#include "pi/pi_labels.h"

#include <cstdio>

#include "display/tab_decks.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "pi/access/screens.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_colors.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_registry.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// Gives keyless display texts a label record, hung on the text's own extension chain, and keeps
// the driver's label in step with it. pi_label_new parses the presentation attributes, works out
// the geometry and sends the attach and create ops; pi_label_destroy undoes this. The notification
// handlers mostly just queue: new texts go to one list of the form and changed ones to another,
// each followed by a registry refresh. pi_labels_create_added and pi_label_flush empty those
// lists. The parsed display record exists only while a label is built, refreshed or flushed.
int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

int notify(int code, int arg, void *data) {
  pi_notify_fn hook = pi_get_notify_hook();
  return hook ? hook(code, arg, data) : 0;
}

// A nonzero hidden field keeps a text out of label creation and label updates alike.
bool keyed(const obj_display_text *t) { return t->hidden != 0; }

pi_form_rec *form_of_text(obj_display_text *t) { return t ? pi_form_of(t->screen) : nullptr; }

// Slot 0 holds texts that still need a record, slot 1 texts whose record has pending bits.
pi_list_cell **added_list(pi_form_rec *f) { return &f->label_lists[0]; }
pi_list_cell **pending_list(pi_form_rec *f) { return &f->label_lists[1]; }

// Replaces the display record. When the allocation fails, display stays null, and
// take_display_settings and pi_label_geometry both accept that.
void parse_display(pi_label_rec *l) {
  pi_display_free(l->display);
  l->display = pi_display_new();
  if (l->display && pi_text_edit(l->text, 62)) pi_display_parse(l->display, &l->text->ext, l->text);
}

void take_display_settings(pi_label_rec *l) {
  const pi_display_rec *d = l->display;
  if (!d) return;
  l->horiz_anchor = d->horiz_anchor;
  l->vert_anchor = d->vert_anchor;
  // Both bits are cleared first, so a flag dropped from the attributes also disappears from the
  // label.
  l->flags &= ~(PI_LF_DISP0 | PI_LF_DISP1);
  if (d->flags & PI_DISP_FLAG_0) l->flags |= PI_LF_DISP0;
  if (d->flags & PI_DISP_FLAG_1) l->flags |= PI_LF_DISP1;
}

// A value of the display record in driver units; `fallback` when not given.
int16_t units(pi_label_rec *l, const pi_unit_value &v, int vertical, int fallback) {
  int out = 0;
  // A nonzero answer of the conversion selects the fallback; the result is narrowed to 16 bits.
  return static_cast<int16_t>(pi_units_to_driver(l->form, nullptr, l, &v, vertical, &out) == 0 ? out : fallback);
}

// -1 means no stored attribute: with a computed 80, a stored 120 gives 120 and a stored -1 gives
// 80.
int16_t stored(int16_t attribute_value, int16_t value) { return attribute_value != -1 ? attribute_value : value; }

// A label was made on a tab card: the card's deck lays itself out again.
void relayout_deck_of(void *object) {
  tab_card *card = tab_card_of_widget(object);
  if (card && card->deck && card->deck->deck) pi_graphic_schedule_update(card->deck->deck, PI_BU_DECK);
}

// The list holds a text once however many changes arrive, while the bits add up in the record. The
// text is queued, not the record, so the flush has to look the record up again.
void queue_pending(pi_form_rec *f, obj_display_text *t, pi_label_rec *l, uint32_t bit) {
  if (!pi_list_find(*pending_list(f), t)) pi_list_push(pending_list(f), t);
  l->pending |= bit;
  pi_update_registry(f, PI_REG_REFRESH);
}

// The label of a text without key on a form with a record; null otherwise.
pi_label_rec *label_for_update(void *data, pi_form_rec **form, int *result) {
  auto *t = static_cast<obj_display_text *>(data);
  *form = form_of_text(t);
  *result = *form ? 0 : -2;
  // A null label with result 0 is no error: the text is keyed or has no record yet. Only a missing
  // form gives -2.
  if (!*form || keyed(t)) return nullptr;
  return pi_label_record(t);
}

void set_attribute(obj_display_text *t, int attribute, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  ext_pi_set(&t->ext, attribute, 1, text);
}

}  // namespace

extern "C" {

// The cast relies on the extension node standing at the very start of the record.
pi_label_rec *pi_label_record(obj_display_text *text) {
  return text ? reinterpret_cast<pi_label_rec *>(pi_text_ext_find(text, PI_RECORD_TAG)) : nullptr;
}

int pi_labels_create(pi_form_rec *f) {
  if (!f || !f->screen) return 0;
  int made = 0;
  for (obj_display_text *t = pi_screen_first_text(f->screen); t; t = pi_text_next(t))
    if (!keyed(t) && pi_label_new(f, t) == 0) ++made;
  return made;
}

// A popped text leaves the list even when its label fails, so it is not tried again from here.
int pi_labels_create_added(pi_form_rec *f) {
  if (!f || !(f->state & PI_FS_WINDOW)) return 0;
  int made = 0;
  void *object = nullptr;
  while (pi_list_pop(added_list(f), &object) == 0) {
    auto *t = static_cast<obj_display_text *>(object);
    if (!keyed(t) && !pi_label_record(t) && pi_label_new(f, t) == 0) ++made;
  }
  return made;
}

int pi_label_new(pi_form_rec *f, obj_display_text *t) {
  // 1, 2.
  auto *l = static_cast<pi_label_rec *>(sm_fmalloc(sizeof(pi_label_rec)));
  // Both allocations are made before either is checked, so one branch can free whichever
  // succeeded.
  pi_display_rec *d = pi_display_new();
  if (!l || !d) {
    sm_ffree(l);
    pi_display_free(d);
    return -1;
  }
  *l = pi_label_rec{};
  l->head.ext.tag = PI_RECORD_TAG;
  l->text = t;
  l->form = f;
  l->x = l->y = -1;
  l->flags = PI_LF_DISP0 | PI_LF_DISP1;
  l->display = d;
  // The record joins the chain before the driver ops, so pi_label_record already finds it while
  // they run.
  pi_text_ext_add(t, &l->head.ext);
  // 3, 4.
  if (pi_text_edit(t, 62)) pi_display_parse(d, &t->ext, t);
  take_display_settings(l);
  // 5.
  pi_label_request request{f, l};
  // After a refused attach the record stays on the text's chain without its display record;
  // pi_label_destroy frees it later.
  if (int r = drv(PI_OP_LABEL_ATTACH, 0, &request); r != 0) {
    pi_display_free(l->display);
    l->display = nullptr;
    return r;
  }
  // 6 to 8.
  pi_label_geometry(l);
  const int r = drv(PI_OP_LABEL_CREATE, 0, &request);
  // The display record has to last through the create op, because pi_label_display_string answers
  // null without it.
  pi_display_free(l->display);
  l->display = nullptr;
  // 9.
  relayout_deck_of(t);
  return r;
}

void pi_label_geometry(pi_label_rec *l) {
  if (!l || !l->text || !l->form) return;
  pi_display_rec none{};
  const pi_display_rec &d = l->display ? *l->display : none;
  // With no display record the stored values are set to -1, so each falls back to its computed
  // counterpart.
  if (!l->display) none.stored_width = none.stored_height = none.stored_x = none.stored_y = -1;
  int line = 0, column = 0;
  pi_text_position(l->text, &line, &column);
  l->width = units(l, d.width, 0, 0);
  l->stored_width = stored(d.stored_width, l->width);
  l->height = units(l, d.height, 1, 0);
  l->stored_height = stored(d.stored_height, l->height);
  // Without a usable start column the text's own place counts: column 5 with cells 8 wide gives x
  // = 40. The row works likewise with the cell height.
  l->x = units(l, d.start_column, 0, l->form->cell_width * column);
  l->stored_x = stored(d.stored_x, l->x);
  l->y = units(l, d.start_row, 1, l->form->cell_height * line);
  l->stored_y = stored(d.stored_y, l->y);
}

// Parses the attributes again, since the display record is dropped once a label is built, and
// drops the new one after copying from it.
void pi_label_refresh_geometry(pi_label_rec *l) {
  if (!l) return;
  parse_display(l);
  take_display_settings(l);
  pi_label_geometry(l);
  pi_display_free(l->display);
  l->display = nullptr;
}

// The driver ops come first, while the record is whole. It then leaves the chain before it is
// freed, so no later lookup can reach it.
int pi_label_destroy(pi_label_rec *l, int arg) {
  if (!l) return 0;
  drv(PI_OP_LABEL_DESTROY, arg, l);
  drv(PI_OP_LABEL_DETACH, arg, l);
  pi_text_ext_remove(l->text, PI_RECORD_TAG);
  pi_color_free(l->colors);
  pi_display_free(l->display);
  sm_ffree(l);
  return 0;
}

void pi_labels_destroy(pi_form_rec *f, int arg) {
  if (!f || !f->screen) return;
  for (obj_display_text *t = pi_screen_first_text(f->screen); t; t = pi_text_next(t))
    if (pi_label_rec *l = pi_label_record(t)) pi_label_destroy(l, arg);
}

void pi_label_lists_clear(pi_form_rec *f) {
  if (!f) return;
  void *object = nullptr;
  for (pi_list_cell *&list : f->label_lists)
    while (pi_list_pop(&list, &object) == 0) {
    }
}

void pi_label_flush(pi_form_rec *f) {
  if (!f) return;
  void *object = nullptr;
  while (pi_list_pop(pending_list(f), &object) == 0) {
    pi_label_rec *l = pi_label_record(static_cast<obj_display_text *>(object));
    // The record may have gone since the text was queued, or have nothing pending.
    if (!l || !l->pending) continue;
    parse_display(l);
    drv(PI_OP_LABEL_SET_TEXT, 0, l);
    pi_display_free(l->display);
    l->display = nullptr;
    // Cleared after the op, so the driver can still ask for the pending bits while it runs.
    l->pending = 0;
  }
}

int pi_label_size(pi_label_rec *l, int *width, int *height) {
  if (!l) return -2;
  int w = l->width, h = l->height;
  // Measures only when a dimension is 0 and the text sizes to its contents. The measured size goes
  // to the caller and is not kept in the record; if the op fails, the recorded values are
  // returned.
  if ((w == 0 || h == 0) && pi_text_size_to_contents(l->text)) {
    pi_text_size_request q{l, static_cast<int16_t>(w), static_cast<int16_t>(h)};
    if (drv(PI_OP_TEXT_SIZE, 8, &q) == 0) w = q.width, h = q.height;
  }
  if (width) *width = w;
  if (height) *height = h;
  return 0;
}

const char *pi_label_display_string(pi_label_rec *l, int item) {
  return l && l->display ? pi_display_string(l->display, item) : nullptr;
}

scr_record *pi_label_screen(pi_form_rec *f) { return f ? f->screen : nullptr; }
int pi_label_colour_pending(pi_label_rec *l) { return l && (l->pending & PI_LU_COLORS) ? 1 : 0; }
int pi_label_refresh_pending(pi_label_rec *l) { return l && (l->pending & PI_LU_REFRESH) ? 1 : 0; }

int pi_label_prop_changed(pi_label_rec *l, int attribute) {
  if (!l) return 0;
  obj_display_text *t = l->text;
  // Refreshed before the switch, so the cases below read sizes and positions from the changed
  // attribute.
  pi_label_refresh_geometry(l);
  switch (attribute) {
    case 13:
    case 14: {
      const bool height = attribute == 13;
      const int size = height ? l->height : l->width;
      const int stored_attribute = height ? 40 : 39;
      if (size) set_attribute(t, stored_attribute, size);
      else ext_pi_set(&t->ext, stored_attribute, 0, nullptr);
      // The stored attribute was just rewritten, so a second pass brings it into stored_width or
      // stored_height.
      pi_label_refresh_geometry(l);
      pi_schedule_positions(t->screen);
      // A label without a size measures itself: it is made anew.
      return size ? notify(PI_N_LABEL_RESIZE, 0, t) : notify(PI_N_LABEL_FREE, 1, t);
    }
    case 15:
    case 16:
      set_attribute(t, attribute == 15 ? 41 : 42, attribute == 15 ? l->x : l->y);
      pi_label_refresh_geometry(l);
      return pi_schedule_replace(t->screen);
    case 18: case 19: case 145: case 146: case 159:
      return pi_schedule_replace(t->screen);
    default:
      return notify(PI_N_LABEL_FREE, 1, t);
  }
}

// ---- notifications ----

int pi_n_label_new(void *data) {
  auto *t = static_cast<obj_display_text *>(data);
  pi_form_rec *f = form_of_text(t);
  if (!f) return -2;
  if (!(f->state & PI_FS_WINDOW)) return 0;
  if (!pi_list_find(*added_list(f), t)) pi_list_push(added_list(f), t);
  pi_update_registry(f, PI_REG_REFRESH);
  return 0;
}

int pi_n_label_free(void *data) {
  auto *t = static_cast<obj_display_text *>(data);
  pi_form_rec *f = form_of_text(t);
  if (!f) return -2;
  if (!(f->state & PI_FS_WINDOW)) return 0;
  pi_label_destroy(pi_label_record(t), 0);
  // The text leaves both lists as well, so a later flush or creation pass does not pop it.
  pi_list_remove(added_list(f), t);
  pi_list_remove(pending_list(f), t);
  return 0;
}

int pi_n_label_text(void *data) {
  pi_form_rec *f = nullptr;
  int r = 0;
  pi_label_rec *l = label_for_update(data, &f, &r);
  // A label without a colour record has nothing to compare and queues nothing.
  if (!l || !l->colors) return r;
  int changed = 0;
  if (int e = pi_object_colors_update(&l->colors, OBJ_TEXT, l->text, &changed); e != 0) return e;
  if (changed) queue_pending(f, l->text, l, PI_LU_COLORS);
  return 0;
}

int pi_n_label_refresh(void *data) {
  pi_form_rec *f = nullptr;
  int r = 0;
  if (pi_label_rec *l = label_for_update(data, &f, &r)) queue_pending(f, l->text, l, PI_LU_REFRESH);
  return r;
}

// Queues both kinds of update, so the pending bits gain 0x4 and 0x2, together 0x6, with the text
// listed once.
int pi_n_label_resize(void *data) {
  pi_n_label_refresh(data);
  pi_form_rec *f = nullptr;
  int r = 0;
  if (pi_label_rec *l = label_for_update(data, &f, &r)) queue_pending(f, l->text, l, PI_LU_SIZE);
  return r;
}

}

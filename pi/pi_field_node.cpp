// Field widget records: the node of a field shown in a form window and the
// records of its onscreen elements, made and destroyed through the driver.
#include <cstdio>
#include <cstring>

#include "display/chart_render.h"
#include "display/display.h"
#include "display/tab_decks.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/inquire_screen.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_colors.h"
#include "pi/pi_display.h"
#include "pi/pi_dispatch.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_ops.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_pending.h"
#include "pi/pi_registry.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

// Converts one display setting to driver units for this node. A failed conversion gives -1, so
// callers test for >= 0 and fall back to their own default; a negative converted value is treated
// the same way.
int to_units(pi_field_node *n, const pi_unit_value &v, int vertical) {
  int value = 0;
  const int r = pi_units_to_driver(n->form, n, nullptr, &v, vertical, &value);
  return r == 0 ? value : -1;
}

pi_form_rec *form_of_field(fld_record *f) { return f ? pi_form_of(f->screen) : nullptr; }

void free_area(pi_area_rec *a) {
  if (!a) return;
  sm_ffree(a->background);
  sm_ffree(a);
}

// Frees memory only. The driver must already have been told and the node taken off the field's
// chain, or both would keep pointers into freed memory. Copes with a half-built node, where any of
// the members may still be null.
void free_node(pi_field_node *n) {
  if (!n) return;
  free_area(n->area);
  sm_ffree(n->attr12_text);
  sm_ffree(n->active_picture);
  sm_ffree(n->armed_picture);
  sm_ffree(n->inactive_picture);
  pi_display_free(n->display);
  // The slot count comes from the field, so the field must still exist here. A node whose field is
  // not set yet has no colors to free.
  if (n->slots)
    for (int i = 0; n->field && i < n->field->n_elems; ++i) pi_color_free(n->slots[i].colors);
  sm_ffree(n->slots);
  sm_ffree(n);
}

void unhook(pi_field_node *n) {
  // Compares addresses, so that a record of the same tag that belongs to another node stays on the
  // chain.
  if (n && n->field && pi_field_ext_find(n->field, PI_RECORD_TAG) == &n->head.ext)
    pi_field_ext_remove(n->field, PI_RECORD_TAG);
}

// Moves ownership of a string to the caller and clears the source, so that freeing the display
// record later does not free the string again.
char *take(char *&from) {
  char *t = from;
  from = nullptr;
  return t;
}

// Step 4: the display settings.
void load_display(pi_field_node *n) {
  // Runs at creation and again on each geometry refresh, which is why the old strings are freed
  // before the new ones are taken over. Without a display record the node keeps what it had.
  pi_display_rec *d = n->display;
  fld_record *f = n->field;
  if (!d) return;
  sm_ffree(n->attr12_text);
  sm_ffree(n->active_picture);
  sm_ffree(n->armed_picture);
  sm_ffree(n->inactive_picture);
  n->attr12_text = take(d->title);
  n->active_picture = take(d->icon);
  n->armed_picture = take(d->armed_picture);
  n->inactive_picture = take(d->inactive_picture);
  n->horiz_anchor = d->horiz_anchor;
  n->vert_anchor = d->vert_anchor;
  // Replaces just the two display bits. The others, such as PI_NF_SHOWN, carry state that a
  // refresh must not lose.
  n->flags = (n->flags & ~(PI_NF_DISP0 | PI_NF_DISP1)) | static_cast<int32_t>(d->flags & (PI_DISP_FLAG_0 | PI_DISP_FLAG_1));
  n->attr_flag29 = static_cast<int16_t>(d->flag29);
  n->attr_flag30 = static_cast<int16_t>(d->flag30);
  if (d->flags & PI_DISP_FLAG_3) {
    // Text lines needed to show the display length at the field's length, rounded up: length 10
    // and display length 35 give (35 + 9) / 10 = 4. A length of 0 counts as 1 to avoid dividing by
    // zero, and a display length below the length still gives one line.
    const int len = f->length ? f->length : 1;
    const int shift = pi_field_display_length(f) > len ? pi_field_display_length(f) : len;
    n->lines = static_cast<uint32_t>((shift + len - 1) / len);
  }
  if (d->flags & PI_DISP_FLAG_2) {
    // An area that exists already is kept: the driver's record hangs on it.
    if (!n->area) {
      n->area = static_cast<pi_area_rec *>(sm_fmalloc(sizeof(pi_area_rec)));
      if (n->area) std::memset(n->area, 0, sizeof *n->area);
    }
    if (!n->area) {
      // Out of memory is not an error here: the node goes on without a frame, and the flag is
      // cleared so that the display record says the same.
      d->flags &= ~static_cast<uint32_t>(PI_DISP_FLAG_2);
    } else {
      n->area->node = n;
      n->area->style = static_cast<uint8_t>(d->border_style);
      sm_ffree(n->area->background);
      // The old background is freed first because a kept area may already own one.
      n->area->background = take(d->attr21_text);
    }
  }
}

// Step 7.
void node_size(pi_field_node *n) {
  pi_display_rec *d = n->display;
  int v;
  // Zero stands for a size that was not given or could not be converted.
  n->width = n->height = 0;
  if (d && (v = to_units(n, d->width, 0)) >= 0) n->width = static_cast<int16_t>(v);
  if (d && (v = to_units(n, d->height, 1)) >= 0) n->height = static_cast<int16_t>(v);
  // -1 in the display record means that no stored size was given; the size just computed then
  // serves as the stored one.
  n->stored_width = d && d->stored_width != -1 ? d->stored_width : n->width;
  n->stored_height = d && d->stored_height != -1 ? d->stored_height : n->height;
  // Defaults before the display settings are read: at least one character cell, and at most the
  // largest value an int16_t holds. Each limit is replaced only if its own setting converts.
  n->min_width = static_cast<int16_t>(n->form->cell_width);
  n->min_height = static_cast<int16_t>(n->form->cell_height);
  n->max_width = n->max_height = 0x7FFF;
  if (!d) return;
  if ((v = to_units(n, d->horiz_min_size, 0)) >= 0) n->min_width = static_cast<int16_t>(v);
  if ((v = to_units(n, d->vert_min_size, 1)) >= 0) n->min_height = static_cast<int16_t>(v);
  if ((v = to_units(n, d->horiz_max_size, 0)) >= 0) n->max_width = static_cast<int16_t>(v);
  if ((v = to_units(n, d->vert_max_size, 1)) >= 0) n->max_height = static_cast<int16_t>(v);
}

// Step 13.
void node_place(pi_field_node *n) {
  pi_display_rec *d = n->display;
  fld_record *f = n->field;
  int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  disp_widget_extent(f, &r0, &r1, &c0, &c1);
  const int cw = n->form->cell_width, ch = n->form->cell_height;
  int v;
  // A start position that converts wins; otherwise the position is the first cell of the widget's
  // extent times the cell size. Column 12 with cells 8 units wide gives x = 96.
  const bool given_x = d && (v = to_units(n, d->start_column, 0)) >= 0;
  n->x = static_cast<int16_t>(given_x ? v : cw * c0);
  const bool given_y = d && (v = to_units(n, d->start_row, 1)) >= 0;
  n->y = static_cast<int16_t>(given_y ? v : ch * r0);
  // Cleared first because the node may be placed many times. It is set again when, on either axis,
  // no stored position exists and the stored value was taken from a given start position.
  n->flags &= ~PI_NF_STORED_FROM_START;
  if (d && d->stored_x != -1) {
    n->stored_x = d->stored_x;
  } else {
    n->stored_x = n->x;
    if (given_x) n->flags |= PI_NF_STORED_FROM_START;
  }
  if (d && d->stored_y != -1) {
    n->stored_y = d->stored_y;
  } else {
    n->stored_y = n->y;
    if (given_y) n->flags |= PI_NF_STORED_FROM_START;
  }
  // Spacing is worked out only between elements; with a single element the value is left as it
  // was, which is 0 on a new node. The first two elements decide the direction: different rows
  // mean the array runs vertically.
  if (f->n_elems > 1) {
    const bool rows = f->elems[0].row != f->elems[1].row;
    if (d && (v = to_units(n, d->spacing, rows ? 1 : 0)) >= 0) {
      n->spacing = v;
    } else {
      // Blank cells between neighbours. Elements on rows 4 and 6 give 6 - 4 - 1 = 1 row; for a
      // horizontal array, an offset of 12 with a length of 10 gives 2 columns. A gap that converts
      // to a negative value becomes 0.
      const int cells = rows ? f->elems[1].row - f->elems[0].row - 1
                             : pi_field_inquire(f->screen, f->elems[0].number, FD_HOFF) - f->length;
      pi_unit_value u{static_cast<float>(cells), PI_UNIT_C};
      n->spacing = (v = to_units(n, u, rows ? 1 : 0)) >= 0 ? v : 0;
    }
  }
  n->stored_spacing = static_cast<int16_t>(d && d->stored_spacing != -1 ? d->stored_spacing : n->spacing);
  if (n->area && d) {
    // One setting yields two offsets, since each is converted once for the horizontal and once for
    // the vertical direction. What fails to convert becomes 0.
    n->area->offset_x = static_cast<int16_t>((v = to_units(n, d->attr22, 0)) >= 0 ? v : 0);
    n->area->offset_y = static_cast<int16_t>((v = to_units(n, d->attr22, 1)) >= 0 ? v : 0);
    n->area->offset_x2 = static_cast<int16_t>((v = to_units(n, d->attr23, 0)) >= 0 ? v : 0);
    n->area->offset_y2 = static_cast<int16_t>((v = to_units(n, d->attr23, 1)) >= 0 ? v : 0);
  }
}

pi_display_rec *fresh_display(fld_record *f) {
  // The caller owns the result and must free it. It may be null; the load, size and place steps
  // accept that.
  pi_display_rec *d = pi_display_new();
  if (d) pi_display_parse(d, &f->ext, f);
  return d;
}

// The box of the tab card a field lies on, null when none.
obj_box *card_box(fld_record *f) {
  auto *m = reinterpret_cast<tab_membership *>(pi_field_ext_find(f, EXT_TAB_MEMBER));
  if (!m || !m->card || !m->card->deck) return nullptr;
  return m->card->deck->deck;
}

// Adds at the head, so the list is walked newest first. False means either that the object was on
// the list already or that no memory was left; the list is unchanged in both cases.
bool list_push_unique(pi_list_cell **list, void *object) {
  for (pi_list_cell *c = *list; c; c = c->next)
    if (c->object == object) return false;
  auto *cell = static_cast<pi_list_cell *>(sm_fmalloc(sizeof(pi_list_cell)));
  if (!cell) return false;
  cell->object = object;
  cell->next = *list;
  *list = cell;
  return true;
}

void list_remove(pi_list_cell **list, void *object) {
  // Walks the links rather than the cells, so removing the first cell needs no special case. The
  // link is not advanced after a removal, because it already points to the next cell.
  for (pi_list_cell **p = list; *p;) {
    if ((*p)->object == object) {
      pi_list_cell *gone = *p;
      *p = gone->next;
      sm_ffree(gone);
    } else {
      p = &(*p)->next;
    }
  }
}

// Frees the cells only; the objects they point to belong to others.
void list_clear(pi_list_cell **list) {
  while (*list) {
    pi_list_cell *gone = *list;
    *list = gone->next;
    sm_ffree(gone);
  }
}

void release_slot(pi_field_rec *r) {
  // A null element marks a slot as not bound, so releasing it twice does nothing.
  if (!r || !r->element) return;
  // Pending updates go first, while the record they refer to is still complete. The driver is then
  // asked to detach only if it has put data of its own on the record, and the members are cleared
  // after that, since the driver call receives this record.
  pi_update_drop(r, -1);
  if (r->driver_data) drv(PI_OP_FIELD_DETACH, 0, r);
  r->element = nullptr;
  r->driver_data = nullptr;
  r->node = nullptr;
  r->widget_kind = 0;
  pi_color_free(r->colors);
  // The slot array outlives this call, and free_node frees the colors of every slot, so the
  // pointer must not stay behind.
  r->colors = nullptr;
}

bool occurrence_selected(fld_record *f, int occurrence) {
  // Any result other than 1 counts as not selected.
  return edit_bitop_in_screen(f, occurrence, 0, N_SELECTED) == 1;
}

}  // namespace

extern "C" {

// ---- record accessors ----

void *pi_node_of(int kind, void *object) {
  if (!object) return nullptr;
  if (kind == OBJ_FIELD) return pi_field_ext_find(object, PI_RECORD_TAG);
  if (kind == 4) return pi_record_of(OBJ_FIELD, object);
  return nullptr;
}
pi_field_rec *pi_node_field_records(pi_field_node *n) { return n ? n->slots : nullptr; }
fld_record *pi_node_field(pi_field_node *n) { return n ? n->field : nullptr; }
int pi_node_shown(pi_field_node *n) { return n && (n->flags & PI_NF_SHOWN) ? 1 : 0; }
void *pi_field_record(void *element) {
  auto *e = static_cast<fld_element *>(element);
  if (!e || !e->field) return nullptr;
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, e->field));
  if (!n || !n->slots) return nullptr;
  // The index is the element's distance from the start of its field's array. The slot it leads to
  // may still be unbound, so callers check its element before using it.
  const int i = static_cast<int>(e - e->field->elems);
  return i >= 0 && i < e->field->n_elems ? &n->slots[i] : nullptr;
}
pi_field_rec *pi_element_field_record(edit_item_ref *ref) {
  fld_element *e = pi_field_ref_element(ref);
  if (!e) return nullptr;
  // An element number of 1 or more in the reference picks that element of the field. Otherwise, or
  // when the field has no such element, the element the reference resolved to is used.
  const int k = cfg_field_inquire(ref, FD_ELT);
  fld_element *by = k >= 1 ? pi_field_element(e->field, k) : e;
  return static_cast<pi_field_rec *>(pi_field_record(by ? by : e));
}
fld_element *pi_rec_element(pi_field_rec *r) { return r ? r->element : nullptr; }
int pi_field_widget_kind(pi_field_rec *r) { return r ? r->widget_kind : 0; }
int pi_field_number(void *record) {
  auto *r = static_cast<pi_field_rec *>(record);
  return r && r->element ? r->element->number : 0;
}
void *pi_rec_screen(void *record) {
  auto *r = static_cast<pi_field_rec *>(record);
  return r && r->element && r->element->field ? r->element->field->screen : nullptr;
}
void *pi_field_driver_data(pi_driver_data_request *q) {
  if (!q) return nullptr;
  if (q->mode == 2) return q->object ? static_cast<pi_field_rec *>(q->object)->driver_data : nullptr;
  // Here the object is a form, and the record is reached through the screen's field number. A
  // number that leads to no element ends in null.
  if (q->mode == 3) {
    auto *f = static_cast<pi_form_rec *>(q->object);
    fld_element *e = f ? pi_screen_field_element(f->screen, q->field_number, 1) : nullptr;
    auto *r = static_cast<pi_field_rec *>(pi_field_record(e));
    return r ? r->driver_data : nullptr;
  }
  return nullptr;
}
pi_field_rec *pi_field_set_driver_data(pi_field_rec *r, void *driver_record) {
  if (r) r->driver_data = driver_record;
  return r;
}
int pi_widget_shows_all_occurrences(pi_field_rec *r) {
  if (!r) return 0;
  const int k = r->widget_kind;
  // For these kinds one widget stands for the whole array. Showing added fields therefore touches
  // only the first slot, and pi_field_fit_count asks for the line height instead of the widget's
  // size.
  return k == PI_WK_LIST_BOX || k == PI_WK_MULTI_TEXT || k == PI_WK_GRID_CELL ? 1 : 0;
}
int pi_field_is_scale(pi_field_rec *r) {
  return r && r->element && r->element->field && r->element->field->widget_type == WT_HSCALE ? 1 : 0;
}

// ---- lifecycle ----

int pi_form_create_field_widgets(pi_form_rec *form) {
  if (!form || !form->screen) return -1;
  scr_record *s = form->screen;
  for (uint32_t n = 1; n <= s->n_elems; ++n) {
    fld_element *e = s->elem_table[n - 1];
    // Field numbers count elements, from 1, so an array appears once per element. Only its first
    // element counts here, because creating the node covers the others too.
    if (!e || !e->field || e != &e->field->elems[0]) continue;
    // Stops at the first failure. Nodes made so far stay, and the driver's own code is reduced to
    // -1.
    if (pi_field_node_create(form, static_cast<int>(n), 1) != 0) return -1;
  }
  return 0;
}

void pi_form_destroy_field_widgets(pi_form_rec *form, int closing) {
  if (!form || !form->screen) return;
  scr_record *s = form->screen;
  for (uint32_t n = 0; n < s->n_elems; ++n) {
    fld_element *e = s->elem_table[n];
    if (!e || !e->field || e != &e->field->elems[0]) continue;
    auto *node = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, e->field));
    if (node && node->field == e->field) pi_field_node_destroy(e->field, closing);
  }
}

// Builds the node in the numbered steps below. Returns 0, -1 for a missing field or memory, or the
// driver's code when it refuses an attach. The PI_NF_SHOWN flag is set only for a shown value of
// 1; fields added to an open window pass 0 and are shown later.
int pi_field_node_create(pi_form_rec *form, int number, int shown) {
  // 1.
  if (!form || !form->screen) return -1;
  edit_item_ref *ref = pi_field_ref_new(form->screen, nullptr, number, 0, 0, REF_STRUCTURE);
  fld_record *f = pi_field_ref_field(ref);
  if (!f) {
    pi_field_ref_free(ref);
    return -1;
  }
  // A field has at most one node, so an old one is taken down with its widgets before the new one
  // is hooked on.
  if (pi_node_of(OBJ_FIELD, f)) pi_field_node_destroy(f, 0);
  // 2.
  auto *n = static_cast<pi_field_node *>(sm_fmalloc(sizeof(pi_field_node)));
  if (n) std::memset(n, 0, sizeof *n);
  if (n) {
    // At least one slot is allocated even for a field without elements, because other functions
    // read slots[0] without looking at the count.
    n->slots = static_cast<pi_field_rec *>(sm_fmalloc(sizeof(pi_field_rec) * (f->n_elems ? f->n_elems : 1)));
    if (n->slots) std::memset(n->slots, 0, sizeof(pi_field_rec) * (f->n_elems ? f->n_elems : 1));
    n->display = pi_display_new();
  }
  // Nothing is hooked or attached yet, so freeing the memory is enough.
  if (!n || !n->slots || !n->display) {
    free_node(n);
    pi_field_ref_free(ref);
    return -1;
  }
  n->head.ext.tag = PI_RECORD_TAG;
  n->field = f;
  n->form = form;
  n->x = n->y = -1;
  n->first_visible = 0;
  if (shown == 1) n->flags |= PI_NF_SHOWN;
  // Must come before the element widgets are made: pi_element_widget_create and pi_field_rec_bind
  // find the node through the field's chain.
  pi_field_ext_add(f, &n->head.ext);
  // 3.
  pi_display_parse(n->display, &f->ext, f);
  // 4.
  load_display(n);
  // 5.
  n->widget_kind = static_cast<uint32_t>(pi_widget_kind_of_field(f));
  // 6.
  if (n->widget_kind != PI_WK_NONE) {
    if (int r = drv(PI_OP_ARRAY_ATTACH, 0, n); r != 0) {
      // Unhook before freeing, or the field's chain would keep a pointer to the freed node.
      unhook(n);
      free_node(n);
      pi_field_ref_free(ref);
      return r;
    }
  }
  // 7.
  node_size(n);
  // 8.
  if (n->area && n->widget_kind != PI_WK_NONE) {
    if (int r = drv(PI_OP_AREA_ATTACH, 0, n->area); r != 0) {
      free_area(n->area);
      n->area = nullptr;
      pi_display_free(n->display);
      n->display = nullptr;
      pi_field_ref_free(ref);
      return r;
    }
    // Held while the elements of a framed field are created one by one, and released in step 11.
    drv(PI_OP_REDRAW_HOLD, 1, form);
  }
  // 9.
  for (int i = 1; i <= f->n_elems; ++i) {
    edit_item_ref *er = pi_field_ref_new(form->screen, nullptr, f->elems[i - 1].number, 0, 0, REF_STRUCTURE);
    // The result is not looked at: an element that fails leaves its own slot unbound, and the rest
    // of the field is still built.
    if (er) pi_element_widget_create(er);
    pi_field_ref_free(er);
  }
  // 10.
  if (n->widget_kind == PI_WK_GRID_CELL) n->flags |= PI_NF_GRID_COLUMN;
  // 11.
  if (n->area) drv(PI_OP_REDRAW_HOLD, 0, form);
  // 12.
  chart_field_changed(f, 0);
  // 13.
  node_place(n);
  // 14.
  pi_display_free(n->display);
  n->display = nullptr;
  pi_field_ref_free(ref);
  // 15.
  pi_caret_note(PI_N_FIELD_ADDED, f);
  // 16.
  if (obj_box *box = card_box(f)) pi_graphic_schedule_update(box, 0x4000);
  return 0;
}

// Ties a slot to the element of the reference and attaches it to the driver. A non-null result
// does not promise a widget: an element that needs none comes back bound with PI_WK_NONE. Null
// means that the slot, element or node is missing or that the driver refused.
pi_field_rec *pi_field_rec_bind(pi_field_rec *slot, edit_item_ref *ref) {
  fld_element *e = pi_field_ref_element(ref);
  auto *n = e ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, e->field)) : nullptr;
  if (!slot || !n) return nullptr;
  slot->element = e;
  slot->node = n;
  // Cleared before the attach, so that a value found here later was set for this binding;
  // release_slot detaches only when it is not null.
  slot->driver_data = nullptr;
  slot->update_queue = nullptr;
  slot->widget_kind = pi_element_widget_kind(slot, ref);
  if (!pi_element_needs_widget(slot, ref)) {
    slot->widget_kind = PI_WK_NONE;
    return slot;
  }
  if (drv(PI_OP_FIELD_ATTACH, 0, slot) != 0) {
    // Marks the slot as unbound again, so that a later call can try to bind it afresh.
    slot->element = nullptr;
    slot->node = nullptr;
    slot->widget_kind = 0;
    return nullptr;
  }
  return slot;
}

int pi_element_widget_create(edit_item_ref *ref) {
  fld_element *e = pi_field_ref_element(ref);
  if (!e) return -1;
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, e->field));
  if (!n) return -1;
  pi_field_rec *slot = &n->slots[e - e->field->elems];
  // 1.
  const bool bound_here = slot->element == nullptr;
  if (bound_here && !pi_field_rec_bind(slot, ref)) return -1;
  // 2.
  if (slot->widget_kind == PI_WK_NONE) return 0;
  // 3.
  if (drv(PI_OP_WIDGET_CREATE, slot->widget_kind, slot) != 0) {
    if (bound_here) release_slot(slot);
    return -1;
  }
  // 4.
  if (pi_widget_shows_all_occurrences(slot)) {
    fld_record *f = e->field;
    const int first = pi_field_inquire(f->screen, e->number, FD_FELT);
    // The driver takes a distance, not an occurrence number: a first visible occurrence of 4
    // scrolls by 3, and 1 needs no call.
    if (first > 1) drv(PI_OP_WIDGET_SCROLL, first - 1, slot);
    if (slot->widget_kind == PI_WK_LIST_BOX) {
      // Redraw is held so that setting the selected items one at a time does not repaint the list
      // for each.
      drv(PI_OP_LIST_REDRAW_HOLD, 1, slot);
      const int count = pi_element_onscreen_count(e);
      for (int o = 1; o <= count; ++o) {
        if (!occurrence_selected(f, o)) continue;
        pi_state_request q{slot, o, 1};
        drv(PI_OP_WIDGET_SET_STATE, 1, &q);
      }
      drv(PI_OP_LIST_REDRAW_HOLD, 0, slot);
    }
  }
  return 0;
}

void pi_element_widget_destroy(fld_element *e, int closing) {
  auto *slot = static_cast<pi_field_rec *>(pi_field_record(e));
  if (!slot || !slot->element) return;
  // The widget goes before the slot is released, because the release detaches the record and
  // clears the kind and driver data this call relies on. A slot without a widget skips the call
  // but is still released.
  if (slot->widget_kind != PI_WK_NONE) drv(PI_OP_WIDGET_DESTROY, closing, slot);
  release_slot(slot);
}

void pi_field_node_destroy(fld_record *f, int closing) {
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  if (!n) return;
  chart_field_changed(f, 0);
  // The node must still be hooked on here, since each element finds its slot through the field's
  // chain. The frame and the array record follow, and the memory goes last.
  for (int i = 0; i < f->n_elems; ++i) pi_element_widget_destroy(&f->elems[i], closing);
  if (n->area) {
    drv(PI_OP_AREA_DETACH, closing, n->area);
    free_area(n->area);
    // free_node frees the area as well, so the pointer must be cleared.
    n->area = nullptr;
  }
  if (n->widget_kind != PI_WK_NONE) drv(PI_OP_ARRAY_DETACH, 0, n);
  unhook(n);
  free_node(n);
}

// Only queues the field. pi_form_create_added_fields later builds the nodes and
// pi_form_show_added_fields makes them visible. Returns -2 when the field's screen has no form; a
// form without a window queues nothing and still returns 0.
int pi_field_added(void *field) {
  auto *f = static_cast<fld_record *>(field);
  pi_form_rec *form = form_of_field(f);
  if (!form) return -2;
  if ((form->state & PI_FS_WINDOW) && list_push_unique(&form->added_fields, f)) pi_update_registry(form, PI_REG_REFRESH);
  return 0;
}

int pi_field_removed(void *field) {
  auto *f = static_cast<fld_record *>(field);
  pi_form_rec *form = form_of_field(f);
  if (!form) return -2;
  // Taken off both lists first, so that the deferred steps do not come across a field that has
  // been removed.
  list_remove(&form->added_fields, f);
  list_remove(&form->added_labels_boxes, f);
  if (auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f))) {
    // Read before the node is destroyed, since its slots are freed with it. The layout is
    // scheduled only if the first element had been bound.
    const bool had_first = n->slots && n->slots[0].element;
    pi_field_node_destroy(f, 0);
    if (had_first) pi_schedule_positions(form->screen);
  }
  return 0;
}

// First half of handling added fields. The nodes are made without PI_NF_SHOWN and the list is left
// in place, because the show step walks it again. A field that fails is skipped. Grid cells are
// created but not counted in the result.
int pi_form_create_added_fields(pi_form_rec *form) {
  if (!form) return 0;
  int made = 0;
  for (pi_list_cell *c = form->added_fields; c; c = c->next) {
    auto *f = static_cast<fld_record *>(c->object);
    if (!f || !f->n_elems) continue;
    if (pi_field_node_create(form, f->elems[0].number, 0) != 0) continue;
    auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
    if (n && n->widget_kind != PI_WK_GRID_CELL) ++made;
  }
  return made;
}

void pi_form_show_added_fields(pi_form_rec *form) {
  if (!form) return;
  while (pi_list_cell *c = form->added_fields) {
    // The cell is unlinked and its object read before it is freed. The loop ends with an empty
    // list, so a second call does nothing.
    form->added_fields = c->next;
    auto *f = static_cast<fld_record *>(c->object);
    sm_ffree(c);
    auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
    if (!n) continue;
    n->flags |= PI_NF_SHOWN;
    // A kind that shows all occurrences has its widget on the first slot; for the others each
    // element has its own.
    const int count = pi_widget_shows_all_occurrences(&n->slots[0]) ? 1 : f->n_elems;
    for (int i = 0; i < count; ++i)
      if (n->slots[i].element) drv(PI_OP_WIDGET_VISIBILITY, 0, &n->slots[i]);
  }
}

void pi_form_drop_pending_labels(pi_form_rec *form) {
  if (form) list_clear(&form->added_labels_boxes);
}
void pi_form_drop_pending_objects(pi_form_rec *form) {
  if (!form) return;
  list_clear(&form->added_fields);
  list_clear(&form->added_labels_boxes);
}

void *pi_field_node_area(void *node) { return node ? static_cast<pi_field_node *>(node)->area : nullptr; }

// Reads the field's settings again and works out strings, size and position from them. It changes
// the node only; asking for a new layout or replacement is left to the caller.
void pi_field_node_refresh_geometry(pi_field_node *n) {
  if (!n || !n->field) return;
  pi_display_free(n->display);
  n->display = fresh_display(n->field);
  load_display(n);
  node_size(n);
  node_place(n);
  pi_display_free(n->display);
  n->display = nullptr;
}

void pi_field_node_prop_changed(pi_field_node *n, int attribute) {
  if (!n || !n->field) return;
  fld_record *f = n->field;
  scr_record *s = f->screen;
  char text[32];
  if (f->widget_type == WT_TAB_CARD) {
    // A tab card only gets a text update, and only if its first slot is bound; its geometry is not
    // worked out again.
    if (n->slots && n->slots[0].element) pi_update_get(&n->slots[0], PI_UPD_TEXT_RESET);
    return;
  }
  switch (attribute) {
    case 13:
    case 14:
      pi_n_field_length(f);
      pi_schedule_positions(s);
      pi_field_node_refresh_geometry(n);
      return;
    case 62: case 63: case 64: case 65: case 131: case 157: case 158:
      pi_field_node_refresh_geometry(n);
      return;
    case 15:
    case 16:
      // Needed before the write, because the text is taken from the position it computes: with no
      // start given, column 10 and 8-unit cells make x 80, and "80" is stored under 41. The
      // refresh after the write brings the new setting into the node.
      pi_field_node_refresh_geometry(n);
      std::snprintf(text, sizeof text, "%d", attribute == 15 ? n->x : n->y);
      ext_pi_set(&f->ext, attribute == 15 ? 41 : 42, 1, text);
      pi_field_node_refresh_geometry(n);
      pi_schedule_replace(s);
      return;
    case 17:
      // Same two passes as for the position: the first computes the spacing that is written under
      // 43, the second reads the settings with that value in them.
      pi_field_node_refresh_geometry(n);
      std::snprintf(text, sizeof text, "%d", n->spacing);
      ext_pi_set(&f->ext, 43, 1, text);
      pi_field_node_refresh_geometry(n);
      pi_schedule_positions(s);  // the layout places the field again
      pi_schedule_replace(s);
      return;
    case 18: case 19: case 145: case 146: case 159:
      pi_field_node_refresh_geometry(n);
      pi_schedule_replace(s);
      return;
    case 257:
      pi_field_node_refresh_geometry(n);
      // The kind is worked out again from the field, and the default branch then reports the field
      // as removed.
      n->widget_kind = static_cast<uint32_t>(pi_widget_kind_of_field(f));
      [[fallthrough]];
    default:
      pi_field_node_refresh_geometry(n);
      // Through the core, as any removal: its widgets go and come again.
      if (pi_notify_hook) pi_notify_hook(PI_N_FIELD_REMOVED, 1, f);
      // The removal notice can end in pi_field_removed, which frees this node, so nothing may read
      // n after it.
      return;
  }
}

// Tells how many of the array's lines fit in the height of the given number of character rows,
// never more than that number. When there is no node, no widget or no usable height, the input
// comes back unchanged.
int pi_field_fit_count(int rows, void *field) {
  auto *f = static_cast<fld_record *>(field);
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  if (!n) return rows;
  pi_field_rec *r = &n->slots[0];
  const int kind = r->widget_kind;
  // Reported as 0 whatever the number of rows.
  if (kind == PI_WK_OPTION_MENU || kind == PI_WK_COMBO_BOX) return 0;
  if (kind == PI_WK_NONE) return rows;
  int pitch;
  if (pi_widget_shows_all_occurrences(r)) {
    // Only the low 16 bits of the driver's answer are the height.
    pitch = drv(PI_OP_WIDGET_LINE_HEIGHT, kind, r) & 0xFFFF;
    if (pitch == 0) return rows;
  } else {
    pi_size_request q{r, 0, 0};
    if (drv(PI_OP_WIDGET_GET_SIZE, 0, &q) != 0) return rows;
    // One element per widget, so the distance between lines is the height plus any positive
    // spacing: 20 + 4 = 24.
    pitch = q.height_or_cols + (n->spacing > 0 ? n->spacing : 0);
    if (pitch <= 0) return rows;
  }
  // Integer division drops a partial line: 5 rows of 20 units with a pitch of 24 give 100 / 24 =
  // 4.
  const int fit = rows * n->form->cell_height / pitch;
  return fit < rows ? fit : rows;
}

int pi_field_fit_units(int size, void *field) {
  auto *f = static_cast<fld_record *>(field);
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  if (!n || n->slots[0].widget_kind == PI_WK_NONE) return size;
  pi_unit_value one{1.0f, PI_UNIT_C};
  // Width of one PI_UNIT_C unit as converted for this node, which may differ from the form's cell
  // width. Zero or a failed conversion leaves the size as it is, which also keeps the division
  // below valid.
  const int w1 = to_units(n, one, 0);
  if (w1 <= 0) return size;
  // Rescales from form cells to the node's units, rounding down: size 20 with 8-unit cells and a
  // width of 10 gives 160 / 10 = 16. Narrower units do not raise the result above the size passed
  // in.
  const int fit = size * n->form->cell_width / w1;
  return fit < size ? fit : size;
}
}

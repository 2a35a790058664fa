// Field-widget updates: the core's field notifications become pending
// updates on the element records, merged as they arrive, and the form's
// flush sends what is left as driver ops.
#include "pi/pi_updates.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "display/chart_render.h"
#include "display/display.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/scales.h"
#include "display/zoom.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "executive/scroll_store.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_colors.h"
#include "pi/pi_form.h"
#include "pi/pi_grid.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_pending.h"
#include "pi/pi_registry.h"
#include "pi/pi_state.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

// Handlers share one batch_bits word through this state: pi_n_scroll_batch sets it, and the
// handlers below read it to drop notices while a batch is running.
pi_pres_state &pres() { return *fw::pi::state().pres_state; }

pi_update_queue *queue_of(pi_field_rec *r) { return r ? static_cast<pi_update_queue *>(r->update_queue) : nullptr; }
pi_form_rec *form_of(pi_field_rec *r) { return r && r->node ? r->node->form : nullptr; }
// Where one widget shows all occurrences of a field, the record of slot 0 stands for it, so
// handlers queue on this record and tell lines apart by occurrence number. Null when the record
// has no node or the node no slots.
pi_field_rec *slot0(pi_field_rec *r) { return r && r->node && r->node->slots ? &r->node->slots[0] : nullptr; }
bool shows_all(pi_field_rec *r) { return pi_widget_shows_all_occurrences(r) != 0; }
bool grid_column(pi_field_rec *r) { return r && r->node && (r->node->flags & PI_NF_GRID_COLUMN); }
bool first_grid_column(pi_field_rec *r) { return grid_column(r) && pi_grid_first_column(r->node); }
bool is_lines(const pi_field_update *u) { return u && u->kind == PI_UPD_LINES; }
// The data of a lines update is a signed count: positive inserts that many lines at the
// occurrence, negative deletes them.
bool inserts(const pi_field_update *u) { return is_lines(u) && u->data > 0; }

// A text update owns the snapshot its data points to; for the other kinds data is a plain number
// and must not be freed.
void free_update(pi_field_update *u) {
  if (!u) return;
  if (u->kind == PI_UPD_TEXT && u->data) sm_ffree(reinterpret_cast<void *>(u->data));
  sm_ffree(u);
}

pi_field_update *new_update(int kind, int occurrence) {
  // The record comes back zeroed but for kind and occurrence, so a, b, c and next count as unset
  // until the caller fills them. Null when memory runs out.
  auto *u = static_cast<pi_field_update *>(sm_fmalloc(sizeof(pi_field_update)));
  if (!u) return nullptr;
  *u = pi_field_update{};
  u->kind = static_cast<uint32_t>(kind);
  u->occurrence = occurrence;
  return u;
}

// Unlinks a queue from its form's list and frees it.
void free_queue(pi_update_queue *q) {
  // Frees the queue record alone, not its updates: the caller must have removed them or taken over
  // the chain first. The list head is found through the owner's node, so the owner must still be
  // linked to its form.
  if (!q) return;
  pi_form_rec *f = form_of(q->owner);
  if (q->previous) q->previous->next = q->next;
  else if (f && f->update_queues == q) f->update_queues = q->next;
  if (q->next) q->next->previous = q->previous;
  if (q->owner) q->owner->update_queue = nullptr;
  sm_ffree(q);
}

// Removes p (after prev) from its queue and frees it.
void remove_update(pi_update_queue *q, pi_field_update *prev, pi_field_update *p) {
  // The caller must pass the direct predecessor, or null for the first update. An emptied queue
  // stays in place, and freeing it is left to the caller.
  if (prev) prev->next = p->next;
  else q->first = p->next;
  if (q->last == p) q->last = prev;
  free_update(p);
}

// Without a queue to follow, the new one becomes the head of the form's list and is flushed before
// those already there.
void link_queue(pi_form_rec *f, pi_update_queue *q, pi_update_queue *after) {
  if (after) {
    q->previous = after;
    q->next = after->next;
    if (after->next) after->next->previous = q;
    after->next = q;
    return;
  }
  auto *head = static_cast<pi_update_queue *>(f->update_queues);
  q->next = head;
  if (head) head->previous = q;
  f->update_queues = q;
}

// The queue a new one follows: an earlier grid column's, slot 0's, or none.
pi_update_queue *queue_to_follow(pi_field_rec *r) {
  // The search runs from the leftmost column and stops at the first one with a queue. With queues
  // on columns 0 and 1, a new one for column 2 goes right behind column 0's. The first column
  // itself falls through to null and so heads the list, which matters because flush_lines changes
  // the grid's rows on that column.
  if (grid_column(r) && !first_grid_column(r)) {
    pi_box_rec *grid = pi_grid_record_of_field(r->node);
    const int mine = pi_grid_column_index(r->node);
    for (int i = 0; grid && i < mine; ++i) {
      pi_field_node *n = pi_grid_column_node(grid, i);
      if (n && n->slots && n->slots[0].update_queue) return queue_of(&n->slots[0]);
    }
    return nullptr;
  }
  pi_field_rec *s0 = slot0(r);
  return s0 && s0 != r ? queue_of(s0) : nullptr;
}

fld_element *element_of(void *object) { return static_cast<fld_element *>(object); }

// A scrolling field is counted by its scroll store, since it can hold more occurrences than it has
// elements on the screen.
int current_count(fld_record *f) {
  if (f->scroll) return scrl_count_used_of(f->scroll);
  return f->n_elems;
}

// The element a notification names: its pointer, or its number on a
// screen of the window stack.
struct ElemNote {
  fld_element *element;
};

pi_field_rec *record_of(fld_element *e) { return static_cast<pi_field_rec *>(pi_field_record(e)); }

// Registers the form for the next flush.
void touch(pi_form_rec *f) {
  if (f) pi_update_registry(f, PI_REG_REFRESH);
}

// Ownership of u passes on here: pi_update_enqueue frees it when it fails or merges it away, so
// callers must not touch u afterwards.
int queue_new(pi_field_rec *r, pi_field_update *u) {
  if (!u) return -1;
  return pi_update_enqueue(form_of(r), r, u);
}

// Queues a per-widget update at occurrence 0 with the value replaced.
int replace_value(pi_field_rec *r, int kind, intptr_t value) {
  // The latest value wins: a second notice before the flush overwrites the pending one, and the
  // driver gets a single op.
  if (pi_field_update *u = pi_update_find(r, 0, kind)) {
    u->data = value;
    touch(form_of(r));
    return 0;
  }
  pi_field_update *u = new_update(kind, 0);
  if (!u) return -1;
  u->data = value;
  return queue_new(r, u);
}

// Slot 0 of a field's node, checked as the handlers check it.
int field_slot0(void *field, pi_field_rec **out) {
  auto *f = static_cast<fld_record *>(field);
  auto *n = f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr;
  // The two codes differ for the callers: -2 when the field has no node or element here, -17 when
  // the record exists but has no driver widget yet. The output pointer is set only on 0.
  if (!n || !n->slots || !n->slots[0].element) return -2;
  if (!n->slots[0].driver_data) return -17;
  *out = &n->slots[0];
  return 0;
}

// Bit 0 is the default-button flag and bit 1 the active flag; the button case of flush_one shifts
// by one to compare the second.
int button_bits(fld_element *e) {
  return (pi_field_is_default_button(e) ? 1 : 0) | (pi_field_widget_active(e) ? 2 : 0);
}

}  // namespace

extern "C" {

uint32_t pi_batch_bits(void) { return pres().batch_bits; }

// ---- helpers ----

const char *pi_field_text(fld_element *e, int occurrence) {
  // The result is exactly the display length, capped at 255 and padded with blanks: "AB" at length
  // 4 gives "AB" and two blanks. It lives in the shared scratch buffer, so a caller that needs it
  // past the next use of that buffer must copy it, as queue_field_data does for its snapshot.
  if (!e) return "";
  const int dl = std::min(pi_element_display_length(e), 255);
  uint32_t attribute = 0;
  const char *text = occurrence > 0 ? pi_occurrence_data(&attribute, PI_OD_ELEMENT_OCC, e, occurrence)
                                    : pi_occurrence_data(&attribute, PI_OD_ELEMENT, e, 0);
  // The accessor may answer in the same scratch buffer: take the text first.
  std::string taken = text ? std::string(text, strnlen(text, static_cast<size_t>(dl))) : std::string();
  taken.resize(static_cast<size_t>(dl), ' ');
  for (char &c : taken)
    if (c == 0) c = ' ';
  char *out = rt_scratch_buffer();
  std::memcpy(out, taken.data(), taken.size());
  out[dl] = 0;
  return out;
}

// Occurrence 0 stands for the one the element shows at present. The selected bit decides first; a
// list box also counts a line as selected when its attribute is reversed.
int pi_occurrence_state(fld_element *e, int occurrence, int kind) {
  if (!e || !e->field) return 0;
  fld_record *f = e->field;
  const int occ = occurrence > 0 ? occurrence : pi_element_occurrence(e);
  if (edit_bitop_in_screen(f, occ, 0, N_SELECTED) == 1) return 1;
  if (kind == PI_WK_LIST_BOX) {
    uint32_t attribute = 0;
    pi_occurrence_data(&attribute, PI_OD_ELEMENT_OCC, e, occ);
    // A zero attribute means the occurrence has none of its own, so the field's default is what
    // counts.
    if (!attribute) attribute = pi_field_default_attribute(e);
    return (attribute & DA_REVERSE) ? 1 : 0;
  }
  return 0;
}

int pi_field_widget_hidden(pi_field_rec *r) {
  fld_element *e = r ? r->element : nullptr;
  if (!e || !e->field) return 0;
  // In design mode a hidden field must still be shown, so this test has to come before the hidden
  // flag and the blank attribute.
  if (pi_screen_design_mode(e->field->screen)) return 0;
  if (pi_field_hidden(e->field)) return 1;
  const int wt = e->field->widget_type;
  if (wt == WT_CHECK || wt == WT_RADIO) {
    uint32_t attribute = 0;
    pi_occurrence_data(&attribute, PI_OD_ELEMENT, e, 0);
    if (!attribute) attribute = pi_field_default_attribute(e);
    if (attribute & DA_BLANK) return 1;
  }
  return 0;
}

namespace {

// The core keeps a scale's limits in units of its last decimal.
double as_number(fld_record *f, long units) {
  // With 2 decimals, 1250 units are divided by ten twice and give 12.5.
  double v = static_cast<double>(units);
  for (int i = scale_decimals(f); i > 0; --i) v /= 10;
  return v;
}

}  // namespace

double pi_scale_min(pi_field_rec *r) {
  fld_record *f = r && r->element ? r->element->field : nullptr;
  return f ? as_number(f, scale_minimum(f)) : 0;
}
double pi_scale_max(pi_field_rec *r) {
  fld_record *f = r && r->element ? r->element->field : nullptr;
  return f ? as_number(f, scale_maximum(f)) : 0;
}
int pi_scale_decimals(pi_field_rec *r) {
  return r && r->element && r->element->field ? scale_decimals(r->element->field) : 0;
}

// ---- the queue ----

pi_field_update *pi_update_find(pi_field_rec *r, int occurrence, int kind) {
  pi_update_queue *q = queue_of(r);
  // The early way out relies on the last update carrying the highest occurrence, the order
  // pi_update_enqueue sets up: if it is below the one asked for, the list need not be walked.
  if (!q || !q->last || q->last->occurrence < occurrence) return nullptr;
  for (pi_field_update *u = q->first; u; u = u->next)
    if (u->occurrence == occurrence && u->kind == static_cast<uint32_t>(kind)) return u;
  return nullptr;
}

// Finds the pending update or queues a blank one, and hands back a pointer that still belongs to
// the queue. It suits kinds that enqueue stores as they are, like the refresh and grid header
// asked for below; a kind that may be merged away is freed there and must not be fetched this way.
pi_field_update *pi_update_get(pi_field_rec *r, int kind) {
  if (pi_field_update *u = pi_update_find(r, 0, kind)) {
    touch(form_of(r));
    return u;
  }
  pi_field_update *u = new_update(kind, 0);
  if (!u) return nullptr;
  return pi_update_enqueue(form_of(r), r, u) == 0 ? u : nullptr;
}

// A negative kind drops the whole queue. When nothing is left the queue record is freed too, so a
// queue pointer taken before the call may be stale after it.
void pi_update_drop(pi_field_rec *r, int kind) {
  pi_update_queue *q = queue_of(r);
  if (!q) return;
  pi_field_update *prev = nullptr;
  for (pi_field_update *u = q->first; u;) {
    pi_field_update *next = u->next;
    if (kind < 0 || u->kind == static_cast<uint32_t>(kind)) remove_update(q, prev, u);
    else prev = u;
    u = next;
  }
  if (!q->first) free_queue(q);
}

// Takes ownership of u whatever the outcome. A return of 0 means the change is accounted for, not
// that u still exists: it may have been folded into a neighbour and freed. Callers that need the
// record look it up again.
int pi_update_enqueue(pi_form_rec *form, pi_field_rec *r, pi_field_update *u) {
  if (!u) return -1;
  if (!form || !r) {
    free_update(u);
    return -1;
  }
  const int o = u->occurrence;
  pi_update_queue *q = queue_of(r);
  if (!q) {
    q = static_cast<pi_update_queue *>(sm_fmalloc(sizeof(pi_update_queue)));
    if (!q) {
      free_update(u);
      return -1;
    }
    *q = pi_update_queue{};
    q->owner = r;
    q->first = q->last = u;
    u->next = nullptr;
    link_queue(form, q, queue_to_follow(r));
    r->update_queue = q;
    touch(form);
    return 0;
  }
  // Where u belongs: after `at` (null: first), `after` the update that follows.
  pi_field_update *at = nullptr;
  if (q->last && q->last->occurrence < o) {
    at = q->last;
  } else {
    for (pi_field_update *p = q->first; p; at = p, p = p->next) {
      if (o < p->occurrence) break;
      // A lines update goes in front of the others at its occurrence, because those describe the
      // line that is about to move. It passes a deletion already pending at the same place, so
      // that the two can be added up below.
      if (u->kind == PI_UPD_LINES) {
        if (p->occurrence == o && !(is_lines(p) && p->data <= 0)) break;
        // Stops at an insertion whose range reaches o, the line just behind its end included, so
        // that it becomes `after` and thus the candidate for merging.
        if (u->data > 0 && inserts(p) && p->occurrence <= o && o <= p->occurrence + p->data) break;
      }
      // Wrap edits share one occurrence and are ordered by position in a; a new one goes before
      // those at the same position or later.
      if (u->kind == PI_UPD_WRAP_EDIT && p->kind == PI_UPD_WRAP_EDIT && p->occurrence == o && p->a >= u->a) break;
    }
  }
  pi_field_update *after = at ? at->next : q->first;
  bool keep = true;
  pi_field_update *shift_from = nullptr, *shift_prev = nullptr;
  const intptr_t arrived = u->data;
  if (u->kind == PI_UPD_TEXT || u->kind == PI_UPD_STATE || u->kind == PI_UPD_ATTR) {
    // A line still waiting to be inserted is read from the core when flush_lines sends it, so a
    // separate update for it would be redundant. An insertion of 3 at 5 covers 5, 6 and 7: an
    // update for 6 is dropped, one for 8 stays.
    if (inserts(at) && at->occurrence <= o && o < at->occurrence + at->data) keep = false;
  } else if (u->kind == PI_UPD_LINES && u->data < 0) {
    intptr_t k = u->data;
    const int end = o - static_cast<int>(k);
    pi_field_update *prev = at, *p = after;
    while (p && p->occurrence < end) {
      pi_field_update *next = p->next;
      // An insertion that reaches past the deleted range keeps its remainder. Deleting 3 at 5 with
      // 4 pending at 6: two of the four are cancelled, k becomes -1, and 2 lines remain to be
      // inserted at 5.
      if (is_lines(p) && p->data >= 0 && p->occurrence + p->data > end) {
        k += end - p->occurrence;
        p->data = p->occurrence + p->data - end;
        p->occurrence = o;
        prev = p;
        p = next;
        break;
      }
      if (is_lines(p)) k += p->data;
      remove_update(q, prev, p);
      p = next;
    }
    shift_from = p;
    shift_prev = prev;
    // What is left of the deletion is set against the lines update before it. At the same
    // occurrence two deletions add up. An insertion of 4 at 3 covers 3 to 6, so deleting 3 at 5
    // takes 2 off it and leaves 1 line for the driver to delete at 5.
    if (k < 0 && is_lines(at)) {
      if (at->data <= 0 && at->occurrence == o) {
        at->data += k;
        k = 0;
      } else if (at->data > 0 && at->occurrence + at->data > o) {
        const intptr_t e = std::min<intptr_t>(-k, at->occurrence + at->data - o);
        at->data -= e;
        k += e;
      }
    }
    // Nothing is left for the driver when the whole deletion was cancelled or moved into the
    // earlier update.
    if (k >= 0) keep = false;
    else u->data = k;
  } else if (u->kind == PI_UPD_LINES && u->data > 0) {
    // Insertions that overlap or touch become one: 3 pending at 5 and 2 new at 8 make 5 at 5. The
    // merged update keeps its own place, so the shift below begins with the one after it.
    pi_field_update *candidate = after ? after : at;
    shift_from = after;
    if (inserts(candidate) && candidate->occurrence <= o && o <= candidate->occurrence + candidate->data) {
      candidate->data += u->data;
      keep = false;
      shift_from = candidate->next;
    }
  }
  (void)shift_prev;
  // Later updates are renumbered by the full count that arrived, not by what is left in k, because
  // their occurrences follow the core's numbering. Inserting 2 at 5 turns a text update for 7 into
  // one for 9.
  if (u->kind == PI_UPD_LINES)
    for (pi_field_update *p = shift_from; p; p = p->next) p->occurrence += static_cast<int32_t>(arrived);
  if (!keep) {
    // A merged deletion may have taken the last update with it, and an empty queue must not stay
    // on the form.
    free_update(u);
    if (!q->first) free_queue(q);
    touch(form);
    return 0;
  }
  // Removals above may have changed what u follows.
  if (at) {
    bool still = false;
    for (pi_field_update *p = q->first; p; p = p->next)
      if (p == at) still = true;
    if (!still) at = nullptr;
  }
  u->next = at ? at->next : q->first;
  if (at) at->next = u;
  else q->first = u;
  if (!u->next) q->last = u;
  touch(form);
  return 0;
}

// Discards pending updates without sending them. Updates are freed before their queue because
// free_queue leaves them alone. The owners must still be linked to this form, since free_queue
// moves the list head on through them and the loop depends on that.
void pi_form_free_updates(pi_form_rec *f) {
  if (!f) return;
  while (auto *q = static_cast<pi_update_queue *>(f->update_queues)) {
    for (pi_field_update *u = q->first; u;) {
      pi_field_update *next = u->next;
      free_update(u);
      u = next;
    }
    q->first = q->last = nullptr;
    free_queue(q);
  }
}

// ---- notification handlers ----

int pi_n_scroll_batch(int bit, int on) {
  // The bits are switched, not counted: one call with on = 0 ends the batch however often it was
  // started.
  const uint32_t mask = bit ? PI_BATCH_LINES : PI_BATCH_SCROLL;
  if (on) pres().batch_bits |= mask;
  else pres().batch_bits &= ~mask;
  return 0;
}

namespace {

// Lines inserted or deleted at or before an occurrence are still to be sent:
// the driver's line there will be another one then, so its text goes whole.
bool lines_moved_before(pi_field_rec *r, int occurrence) {
  pi_update_queue *q = queue_of(r);
  if (!q || occurrence < 1) return false;
  for (pi_field_update *u = q->first; u; u = u->next)
    if (is_lines(u) && u->data != 0 && u->occurrence <= occurrence) return true;
  return false;
}

// Queues or widens the text update of a changed occurrence. One the driver
// put into the field goes whole without comparison, so that the widget ends
// showing the core's text even where the core keeps its old one.
int queue_field_data(int occurrence, void *data, bool from_driver) {
  fld_element *e = element_of(data);
  pi_field_rec *er = record_of(e);
  if (!er || !er->node || pi_element_word_wrapped(e)) return -2;
  fld_record *f = e->field;
  chart_field_changed(f, 0);
  // A field of a zoom window: the form under it shows the change too, unless
  // one of the origin's own elements shows that occurrence.
  if (fld_element *origin = zoom_element_to_underlying(e); origin && origin->field && origin->field != f) {
    const int shown = occurrence > 0 ? occurrence : pi_element_occurrence(e);
    bool held = false;
    for (int i = 0; i < origin->field->n_elems; ++i)
      if (pi_element_occurrence(&origin->field->elems[i]) == shown) held = true;
    // The call goes in as an ordinary core change even when the driver supplied the text, for only
    // the zoom window's widget has seen that text. Passing the occurrence explicitly lets the
    // first element serve as the name of the field.
    if (!held) pi_n_field_data(shown, &origin->field->elems[0]);
  }
  // Kept because e may be replaced below by the element that shows the occurrence, while the caret
  // note at the end wants the one the notice named.
  fld_element *changed = e;
  pi_field_rec *w = slot0(er);
  if (!w->driver_data && f->widget_type != WT_TAB_CARD) return -17;
  int o = occurrence;
  // The core names an occurrence with any element of its field; the
  // element that shows it, if one does, takes the change.
  fld_element *shown_by = nullptr;
  for (int i = 0; o > 0 && i < f->n_elems; ++i)
    if (pi_element_occurrence(&f->elems[i]) == o) shown_by = &f->elems[i];
  pi_field_rec *target = nullptr;
  const uint32_t batch = pres().batch_bits;
  if (shows_all(w)) {
    // A notice that names an occurrence is dropped only during a scroll batch; one without a
    // number is dropped during a lines batch as well. Without a number, the occurrence the element
    // shows is meant.
    if (o > 0) {
      if (batch & PI_BATCH_SCROLL) return 0;
    } else {
      if (batch & (PI_BATCH_SCROLL | PI_BATCH_LINES)) return 0;
      o = pi_element_occurrence(e);
    }
    if (!pi_node_visible(w->node, o - 1)) return 0;
    target = w;
  } else {
    if (o > 0) {
      // No element shows this occurrence, so there is no widget to change and that is not an
      // error.
      if (!shown_by) return 0;
      e = shown_by;
      er = record_of(e);
      o = 0;
    }
    if (!er || (er->widget_kind == PI_WK_NONE && f->widget_type != WT_TAB_CARD)) return 0;
    // The element's own text (a scale names none with -1).
    o = 0;
    target = er;
  }
  const int dl = pi_element_display_length(e);
  // An update already pending keeps its first snapshot, since that is the text the widget still
  // shows; a newer one would hide the earlier changes from flush_text. Text from the driver voids
  // the snapshot and sets c, which makes the flush send without comparing.
  if (pi_field_update *u = pi_update_find(target, o, PI_UPD_TEXT)) {
    u->a = 0;
    u->b = dl - 1;
    if (from_driver) {
      if (u->data) sm_ffree(reinterpret_cast<void *>(u->data));
      u->data = 0;
      u->c = 1;
    }
    touch(form_of(target));
  } else {
    u = new_update(PI_UPD_TEXT, o);
    if (!u) return -1;
    u->a = 0;
    u->b = dl - 1;
    if (from_driver || zoom_underlying_to_element(e) || lines_moved_before(target, o)) {
      // A zoom window mirrors the field: its text may already be the new
      // one when the zoom writes it back, so all of it is sent.
      u->c = 1;
    } else {
      auto *snapshot = static_cast<char *>(sm_fmalloc(static_cast<size_t>(dl) + 1));
      if (!snapshot) {
        free_update(u);
        return -1;
      }
      // The snapshot is the text at the time of the notice, and the flush compares the text of
      // that moment with it. This works only if the notice arrives before the core stores the new
      // text.
      std::memcpy(snapshot, pi_field_text(e, o), static_cast<size_t>(dl) + 1);
      u->data = reinterpret_cast<intptr_t>(snapshot);
    }
    if (int r = pi_update_enqueue(form_of(target), target, u); r != 0) return r;
  }
  pi_caret_note(PI_N_FIELD_DATA, changed);
  return 0;
}

}  // namespace

int pi_n_field_data(int occurrence, void *data) { return queue_field_data(occurrence, data, false); }

// The occurrence goes where a field-data notice for it would go: the widget
// that shows all occurrences, or the element that shows this one.
int pi_n_field_data_from_driver(void *screen, int field, int occurrence) {
  fld_element *e = pi_screen_field_element(static_cast<scr_record *>(screen), field, 1);
  if (!record_of(e)) return -2;
  return queue_field_data(occurrence, e, true);
}

// The notice gives the new count while the core still has the old one, so the difference is the
// number of lines to add or remove at the end.
int pi_n_occurrence_count(int count, void *element) {
  fld_element *e = element_of(element);
  pi_field_rec *w = slot0(record_of(e));
  if (!w || !e->field) return -2;
  if (!w->driver_data) return w->widget_kind == PI_WK_NONE ? 0 : -17;
  if (!shows_all(w) || pi_element_word_wrapped(e)) return 0;
  const int c = current_count(e->field);
  // Growing from 7 to 10 inserts 3 at 8; shrinking from 10 to 7 deletes 3 at 8.
  pi_field_update *u = new_update(PI_UPD_LINES, count <= c ? count + 1 : c + 1);
  if (!u) return -1;
  u->data = count - c;
  if (u->data == 0) {
    free_update(u);
    return 0;
  }
  return queue_new(w, u);
}

// Lines move inside a field whose count stays the same, so each insertion or deletion is balanced
// by the opposite at the end. With 10 lines, inserting 2 at 4 also deletes 2 at 11, where the last
// two were pushed; deleting 2 at 4 also inserts 2 at 9.
int pi_n_occurrences_moved(int count, void *reference) {
  auto *ref = static_cast<edit_item_ref *>(reference);
  fld_element *e = ref ? pi_field_ref_element(ref) : nullptr;
  pi_field_rec *w = slot0(record_of(e));
  if (!w) return -2;
  if (!shows_all(w) || pi_element_word_wrapped(e) || count == 0) return 0;
  const int o = ref->occurrence;
  const int c = current_count(e->field);
  int k = count;
  // A deletion is cut off at the last line: with 10 lines, deleting 4 at 9 becomes 2, from 9 - 10
  // - 1 = -2.
  if (k < 0 && c < o - k - 1) k = o - c - 1;
  pi_field_update *u = new_update(PI_UPD_LINES, o);
  if (!u) return -1;
  u->data = k;
  if (k != 0 && queue_new(w, u) != 0) return -1;
  if (k == 0) free_update(u);
  // This position already counts the first change as done, so it has to be queued second.
  pi_field_update *v = new_update(PI_UPD_LINES, k >= 0 ? c + 1 : c + k + 1);
  if (!v) return -1;
  v->data = -k;
  if (k == 0) {
    free_update(v);
    return 0;
  }
  return queue_new(w, v);
}

int pi_n_field_state(void *element) {
  fld_element *e = element_of(element);
  pi_field_rec *r = record_of(e);
  if (!r) return -2;
  if (!r->driver_data) return -17;
  // The first notice records the state before the changes, and later ones must not overwrite it or
  // the flush would compare with an intermediate state.
  if (pi_update_find(r, 0, PI_UPD_BUTTON)) return 0;
  pi_field_update *u = new_update(PI_UPD_BUTTON, 0);
  if (!u) return -1;
  u->data = button_bits(e);
  return queue_new(r, u);
}

// Bits 21 and 24 lead to a button update and bit 25 to a state update; other bits are ignored. The
// data is read through the local struct, so its layout must match what the sender passes.
int pi_n_field_protect(int bit, void *data) {
  struct Note {
    fld_element *element;
    int32_t occurrence;
    int32_t old;
  };
  auto *n = static_cast<Note *>(data);
  if (!n) return 0;
  if (bit == 21 || bit == 24) return pi_n_field_state(n->element);
  if (bit != 25) return 0;
  fld_element *e = n->element;
  pi_field_rec *er = record_of(e);
  if (!er || !er->node) return -2;
  pi_field_rec *w = slot0(er);
  int o = n->occurrence;
  pi_field_rec *target = er;
  if (shows_all(w)) {
    if (pres().batch_bits) return 0;
    if (o == 0) o = pi_element_occurrence(e);
    if (!grid_column(w) && !pi_node_visible(w->node, o - 1)) return 0;
    target = w;
  } else {
    o = 0;
  }
  if (!target->driver_data) return -17;
  // The old value of the first notice stays. A state that goes from 0 to 1 and back to 0 before
  // the flush then compares equal and sends nothing.
  if (pi_update_find(target, o, PI_UPD_STATE)) return 0;
  pi_field_update *u = new_update(PI_UPD_STATE, o);
  if (!u) return -1;
  u->data = n->old;
  return queue_new(target, u);
}

int pi_n_field_caret(void *data) {
  auto *v = static_cast<pi_elem_value *>(data);
  pi_field_rec *w = v ? slot0(record_of(v->element)) : nullptr;
  if (!w) return -2;
  if (!w->driver_data) return -17;
  return replace_value(w, PI_UPD_CARET, v->value);
}

int pi_n_field_top(void *data) {
  auto *v = static_cast<pi_elem_value *>(data);
  pi_field_rec *w = v ? slot0(record_of(v->element)) : nullptr;
  if (!w) return -2;
  if (!w->driver_data) return -17;
  // The columns of a grid scroll together, so the first one carries the position for them. A
  // widget that shows a single occurrence has no top line to set.
  if (!shows_all(w) || (grid_column(w) && !first_grid_column(w))) return 0;
  const int r = replace_value(w, PI_UPD_TOP, v->value);
  pi_caret_note(PI_N_FIELD_TOP, w);
  return r;
}

int pi_n_field_attr(int occurrence, void *data) {
  struct Note {
    fld_element *element;
    uint32_t attr;
    int32_t whole;
  };
  auto *n = static_cast<Note *>(data);
  if (!n) return 0;
  fld_element *e = n->element;
  pi_field_rec *er = record_of(e);
  if (!er || !er->node) return -2;
  pi_field_rec *w = slot0(er);
  int o = occurrence;
  int t = 0;
  pi_field_rec *target = er;
  if (shows_all(w)) {
    if (pres().batch_bits) return 0;
    // The t value ends up in a. It is 1 when the notice is for the slot 0 element itself and not
    // marked whole, and the flush then treats the widget's lines together; 0 means the single
    // occurrence o.
    if (n->whole) t = 0;
    else if (er == w) t = 1;
    else if (grid_column(w)) t = 0;
    else return 0;
    if (o == 0) o = pi_element_occurrence(e);
    if (!pi_node_visible(w->node, o - 1)) return 0;
    target = w;
  } else {
    if (o > 0) {
      bool shown = false;
      for (int i = 0; i < e->field->n_elems; ++i)
        if (pi_element_occurrence(&e->field->elems[i]) == o) shown = true;
      if (!shown) return 0;
    }
    o = 0;
  }
  if (!target->driver_data) return er->widget_kind == PI_WK_NONE ? 0 : -17;
  // The a value is part of the match, so a widget-wide and a single-line update may both be
  // pending for one occurrence. For the same pair the first notice holds the old attribute and is
  // kept.
  for (pi_update_queue *q = queue_of(target); q; q = nullptr)
    for (pi_field_update *u = q->first; u; u = u->next)
      if (u->kind == PI_UPD_ATTR && u->occurrence == o && u->a == t) return 0;
  pi_field_update *u = new_update(PI_UPD_ATTR, o);
  if (!u) return -1;
  u->data = n->attr;
  u->a = t;
  // Remembers whether the element had an override, so that taking it away reaches a grid cell even
  // when the resulting attribute is equal.
  u->b = e->override_attr ? 1 : 0;
  return queue_new(target, u);
}

int pi_n_field_label(void *element) {
  fld_element *e = element_of(element);
  pi_field_rec *r = record_of(e);
  if (!r) return -2;
  if (!r->driver_data) return -17;
  return replace_value(r, PI_UPD_LABEL, fld_mnemonic_pos(e, pi_field_text(e, 0)));
}

int pi_n_field_update15(void *field) {
  auto *f = static_cast<fld_record *>(field);
  auto *n = f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr;
  if (!n || !n->slots || !n->slots[0].element) return -2;
  return pi_update_get(&n->slots[0], PI_UPD_REFRESH) ? 0 : -1;
}

int pi_n_field_length(void *field) {
  pi_field_rec *w = nullptr;
  if (int r = field_slot0(field, &w); r != 0) return r;
  auto *f = static_cast<fld_record *>(field);
  // The size of the first notice goes into a and b, 16 bits each. A width of -1 is held as 65535
  // and becomes -1 again through the int16_t cast in flush_size_one. Later notices change only the
  // length.
  const intptr_t packed = (static_cast<intptr_t>(static_cast<uint16_t>(w->node->width))) |
                          (static_cast<intptr_t>(static_cast<uint16_t>(w->node->height)) << 16);
  if (pi_field_update *u = pi_update_find(w, 0, PI_UPD_SIZE)) {
    u->data = f->length;
    return 0;
  }
  pi_field_update *u = new_update(PI_UPD_SIZE, 0);
  if (!u) return -1;
  u->data = f->length;
  u->a = static_cast<int32_t>(packed & 0xFFFF);
  u->b = static_cast<int32_t>((packed >> 16) & 0xFFFF);
  return queue_new(w, u);
}

int pi_n_field_display_length(int value, void *field) {
  auto *f = static_cast<fld_record *>(field);
  // For a scale the display length is handled as a change of size.
  if (f && (f->widget_type == WT_HSCALE || f->widget_type == WT_VSCALE)) return pi_n_field_length(field);
  pi_field_rec *w = nullptr;
  if (int r = field_slot0(field, &w); r != 0) return r;
  const int r = replace_value(w, PI_UPD_DISPLAY_LENGTH, value);
  // Pending snapshots were taken at another display length, and comparing them at the new one
  // could read past their end. Dropping them after the update above is queued keeps the queue from
  // being emptied and freed in between.
  pi_update_drop(w, PI_UPD_TEXT);
  return r;
}

namespace {
int scroll_bar(int kind, int on, void *field) {
  pi_field_rec *w = nullptr;
  if (int r = field_slot0(field, &w); r != 0) return r;
  if (pi_field_update *u = pi_update_find(w, 0, kind)) {
    u->data = on;
    return 0;
  }
  // Only removing a bar from a widget for which the driver query answers nonzero is queued as an
  // update. The other cases go to the notification hook with PI_N_FIELD_REMOVED.
  if (on == 0 && drv(PI_OP_SCROLL_BAR_QUERY, w->widget_kind, w) != 0) return replace_value(w, kind, on);
  if (pi_notify_hook) pi_notify_hook(PI_N_FIELD_REMOVED, 1, field);
  return 0;
}
}  // namespace

int pi_n_field_vscroll_bar(int on, void *field) { return scroll_bar(PI_UPD_VSCROLL, on, field); }
int pi_n_field_hscroll_bar(int on, void *field) { return scroll_bar(PI_UPD_HSCROLL, on, field); }

int pi_n_field_hidden(int old_state, void *field) {
  auto *f = static_cast<fld_record *>(field);
  auto *n = f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr;
  if (!n || !n->slots || !n->slots[0].element || !n->slots[0].driver_data) return -17;
  pi_field_rec *w = &n->slots[0];
  // As with the other state kinds, the first old value stays, and the flush does nothing if the
  // field ends up as it began.
  if (pi_update_find(w, 0, PI_UPD_HIDDEN)) return 0;
  pi_field_update *u = new_update(PI_UPD_HIDDEN, 0);
  if (!u) return -1;
  u->data = old_state ? 1 : 0;
  return queue_new(w, u);
}

int pi_n_field_key_filter(int value, void *field) {
  pi_field_rec *w = nullptr;
  if (int r = field_slot0(field, &w); r != 0) return r;
  return replace_value(w, PI_UPD_KEY_FILTER, value);
}

int pi_n_grid_header(void *field) {
  pi_field_rec *w = nullptr;
  if (int r = field_slot0(field, &w); r != 0) return r;
  return pi_update_get(w, PI_UPD_GRID_HEADER) ? 0 : -1;
}

int pi_force_state_update(pi_field_rec *r, int occurrence) {
  if (!r || !r->element) return -2;
  pi_field_update *u = pi_update_find(r, occurrence, PI_UPD_STATE);
  if (!u) {
    u = new_update(PI_UPD_STATE, occurrence);
    if (!u) return -1;
    if (queue_new(r, u) != 0) return -1;
    // Looked up again because enqueue may have folded the update into a pending insertion. In that
    // case the pointer is gone and the insertion itself brings the line's state.
    u = pi_update_find(r, occurrence, PI_UPD_STATE);
    if (!u) return 0;
  }
  // The remembered state is made the opposite of the present one and a is set, so the flush sends
  // the state whatever comparison it makes.
  u->data = !pi_occurrence_state(r->element, occurrence, r->widget_kind);
  u->a = 1;
  return 0;
}

// Makes the present state the one the flush compares with, so only a change after this call is
// sent. Forced updates, marked by a, and those at occurrence 0 are left as they are.
void pi_state_updates_shown(pi_field_rec *r) {
  pi_field_rec *w = slot0(r);
  pi_update_queue *q = queue_of(w);
  if (!q || !w->element) return;
  for (pi_field_update *u = q->first; u; u = u->next)
    if (u->kind == PI_UPD_STATE && !u->a && u->occurrence > 0)
      u->data = pi_occurrence_state(w->element, u->occurrence, w->widget_kind);
}

int pi_force_text_update(pi_field_rec *r, int occurrence) {
  if (!r || !r->element) return -2;
  const int dl = pi_element_display_length(r->element);
  pi_field_update *u = pi_update_find(r, occurrence, PI_UPD_TEXT);
  if (!u) {
    u = new_update(PI_UPD_TEXT, occurrence);
    if (!u) return -1;
    if (queue_new(r, u) != 0) return -1;
    u = pi_update_find(r, occurrence, PI_UPD_TEXT);
    if (!u) return 0;
  }
  // Without a snapshot and with c set, flush_text sends the whole range from 0 to the display
  // length less one.
  if (u->data) sm_ffree(reinterpret_cast<void *>(u->data));
  u->data = 0;
  u->a = 0;
  u->b = dl - 1;
  u->c = 1;
  return 0;
}

// ---- word-wrap edits ----

namespace {

// A word-wrap edit: b 1 inserts, 2 deletes, 0 spent; 3 stands for every
// edit of the queue at once (data: the characters gained), sent as the
// whole text.
enum { WRAP_SPENT = 0, WRAP_INSERT = 1, WRAP_DELETE = 2, WRAP_WHOLE = 3 };

// Spent edits are left in the list because flush_wrap marks them while the flush is walking it;
// code that reasons about positions has to skip them.
bool live_wrap_edit(const pi_field_update *p) { return p->kind == PI_UPD_WRAP_EDIT && p->b != WRAP_SPENT; }

// Gives up merging: every edit of the queue and x become one whole-text edit.
void wrap_edits_to_whole(pi_update_queue *q, pi_field_update *x) {
  // The first wrap edit found is turned into the whole-text edit and the others are removed. An
  // insertion of 5 and a deletion of 2 with x deleting 1 give a gain of 2. The queue must hold at
  // least one wrap edit, or x would be lost; x itself remains the caller's to free.
  intptr_t gained = 0;
  const auto net = [](const pi_field_update *u) {
    return u->b == WRAP_INSERT ? u->data : u->b == WRAP_DELETE ? -u->data : u->b == WRAP_WHOLE ? u->data : 0;
  };
  pi_field_update *whole = nullptr, *prev = nullptr;
  for (pi_field_update *p = q->first; p;) {
    pi_field_update *next = p->next;
    if (p->kind == PI_UPD_WRAP_EDIT) {
      gained += net(p);
      if (!whole) {
        whole = p;
        prev = p;
      } else {
        remove_update(q, prev, p);
      }
    } else {
      prev = p;
    }
    p = next;
  }
  if (whole) {
    whole->b = WRAP_WHOLE;
    whole->a = 0;
    whole->data = gained + net(x);
  }
}

// Merges edit x into the queue; true when merged (x is then not queued).
// Edits are kept in the order made, each at its position after the ones
// before it; x is moved in front of the edits it does not touch.
bool merge_wrap_edit(pi_update_queue *q, pi_field_update *x) {
  if (!q) return false;
  for (pi_field_update *p = q->first; p; p = p->next)
    if (p->kind == PI_UPD_WRAP_EDIT && p->b == WRAP_WHOLE) {
      // Once the text goes whole, positions no longer matter and only the net change in length is
      // kept, from which flush_wrap works out the old length.
      p->data += x->b == WRAP_INSERT ? x->data : -x->data;
      return true;
    }
  const bool x_inserts = x->b == WRAP_INSERT;
  const int X = x->a;
  // K is the part of x still to be placed. For a deletion it shrinks as pending insertions absorb
  // it, and what remains is written back to x for the caller to queue.
  int K = static_cast<int>(x->data);
  // Edits beyond x's reach move by all x inserted or deleted, whatever part
  // of a deletion went to eating earlier insertions.
  const int arrived = K;
  int d = 0;  // characters of earlier insertions the deletion took
  bool merged = false;
  pi_field_update *prev = nullptr, *p = q->first, *stop_at = nullptr;
  while (p) {
    pi_field_update *next = p->next;
    if (!live_wrap_edit(p)) {
      prev = p;
      p = next;
      continue;
    }
    // An edit beyond swallowed insertions stands where they were: its place
    // cannot be told from here, so the text goes whole.
    if (d > 0) {
      x->data = K;  // the swallowed insertions have left the queue
      wrap_edits_to_whole(q, x);
      return true;
    }
    const int P = p->a;
    int C = static_cast<int>(p->data);
    if (x_inserts) {
      // An insertion is not joined with a deletion: it goes in front of one at its own place or
      // beyond, which then moves up by the inserted count.
      if (p->b == WRAP_DELETE) {
        if (P < X) { prev = p; p = next; continue; }
        stop_at = p;
        break;
      }
      if (X < P) { stop_at = p; break; }
      if (P + C < X) { prev = p; p = next; continue; }
      // Insertions that overlap or touch are joined: 3 at 5 and 2 at 8 become 5 at 5. No text is
      // stored, because the flush reads it from the core.
      p->data = C + K;
      merged = true;
      stop_at = next;
      break;
    }
    // Queued positions still count the swallowed characters, so the remaining deletion is measured
    // from X plus d.
    const int F = X + d;
    if (p->b == WRAP_INSERT) {
      if (X >= P + C) { prev = p; p = next; continue; }
      if (P >= F + K) { stop_at = p; break; }
      if (F <= P && F + K >= P + C) {
        // The deletion swallows the insertion.
        K -= C;
        d += C;
        remove_update(q, prev, p);
        p = next;
        continue;
      }
      if (P <= F && F + K <= P + C) {
        // The insertion swallows the deletion.
        p->data = C - K;
        merged = true;
        stop_at = next;
        break;
      }
      if (F < P) {
        // The deletion's tail takes the insertion's head: what is left of
        // the insertion follows the deletion, so it moves with the rest.
        const int m = F + K - P;
        // Deleting 4 at 4 over an insertion of 4 at 6 gives m = 2: the deletion keeps 2, the
        // insertion keeps 2 and starts at 4. Since that place is already final, the shift begins
        // with the next edit.
        K -= m;
        p->data = C - m;
        p->a -= K;  // it now starts where the deletion does
        stop_at = next;
        break;
      }
      // The insertion's tail takes the deletion's head; what is left of the
      // deletion lies beyond the shrunk insertion, where a later edit's place
      // can no longer be told from here (as after a swallowed one).
      const int m = P + C - X - d;
      // Deleting 5 at 4 over an insertion of 4 at 2 gives m = 2: the insertion shrinks to 2 and a
      // deletion of 3 goes on at 4.
      K -= m;
      d += m;
      p->data = C - m;
      prev = p;
      p = next;
      continue;
    }
    if (P < X) { prev = p; p = next; continue; }
    // A deletion at, across or right after the earlier one's place joins it.
    if (P > F + K) { stop_at = p; break; }
    // Joined, the deletion must still end before the next edit's place.
    pi_field_update *n = next;
    while (n && !live_wrap_edit(n)) n = n->next;
    if (n && n->a < X + K) {
      x->data = K;
      wrap_edits_to_whole(q, x);
      return true;
    }
    // A pending deletion of 2 at 6 and a new one of 3 at 4 become one of 5 at 4, since the new
    // range runs across the place of the first.
    p->a = X;
    p->data = C + K;
    merged = true;
    stop_at = next;
    break;
  }
  x->data = K;
  // A deletion used up by pending insertions counts as merged, because queueing it with a count of
  // 0 would serve nothing.
  if (K == 0 && !x_inserts) merged = true;
  const int shift = x_inserts ? arrived : -arrived;
  for (pi_field_update *r = stop_at; r && shift; r = r->next)
    if (live_wrap_edit(r)) r->a += shift;
  return merged;
}

int queue_wrap_edit(pi_field_rec *w, int position, int count, int b) {
  // Wrap edits are filed under occurrence 1 and ordered by position, so they stay together in the
  // queue. On a merge x is freed here; otherwise its remainder goes to enqueue, which takes it
  // over.
  pi_field_update *x = new_update(PI_UPD_WRAP_EDIT, 1);
  if (!x) return -1;
  x->a = position;
  x->data = count;
  x->b = b;
  if (merge_wrap_edit(queue_of(w), x)) {
    free_update(x);
    touch(form_of(w));
    return 0;
  }
  return pi_update_enqueue(form_of(w), w, x);
}

}  // namespace

int pi_n_wrap_text(void *data) {
  struct Note {
    fld_element *element;
    int32_t start, end, count;
  };
  auto *n = static_cast<Note *>(data);
  if (!n) return 0;
  const int s = n->start, e = n->end, k = n->count;
  if (s == e && k == 0) return 0;
  pi_field_rec *w = slot0(record_of(n->element));
  if (!w || !shows_all(w)) return -2;
  if (!w->driver_data) return -17;
  int r = 0;
  // With start equal to end it is a pure insertion. Otherwise the old range is deleted first and
  // the new text inserted at the same place: start 3, end 7 and count 2 become a deletion of 4 and
  // an insertion of 2, both at 3. If the deletion cannot be queued, the insertion is left out.
  if (s == e) {
    r = queue_wrap_edit(w, s, k, 1);
  } else {
    r = queue_wrap_edit(w, s, e - s, 2);
    if (r == 0 && k > 0) r = queue_wrap_edit(w, s, k, 1);
  }
  if (r == 0 && n->element) chart_field_changed(n->element->field, 0);
  return r;
}

// ---- the flush ----

namespace {

// Both first and last are inclusive positions in the text, and occurrence 0 stands for the
// element's own text.
void send_text(pi_field_rec *r, const char *text, int first, int last, int occurrence) {
  pi_text_request q{r, text, first, last, occurrence};
  drv(PI_OP_WIDGET_SET_TEXT, r->widget_kind, &q);
}

void send_state(pi_field_rec *r, int occurrence, int state) {
  pi_state_request q{r, occurrence, state};
  drv(PI_OP_WIDGET_SET_STATE, state, &q);
}

void flush_text(pi_field_rec *r, pi_field_update *u) {
  fld_element *e = r->element;
  const int dl = pi_element_display_length(e);
  const char *now = pi_field_text(e, u->occurrence);
  int a = std::max(0, u->a), b = std::min(u->b, dl - 1);
  // Trims the equal characters at both ends and sends the span between: "ABCD" turned into "ABXD"
  // sends position 2 alone, and equal texts send nothing. With c set or no snapshot, the range in
  // a and b goes out unchecked.
  if (!u->c && u->data) {
    const char *old = reinterpret_cast<const char *>(u->data);
    while (a <= b && now[a] == old[a]) ++a;
    if (a > b) return;
    while (b > a && now[b] == old[b]) --b;
  }
  send_text(r, now, a, b, u->occurrence);
}

void flush_wrap(pi_field_rec *r, pi_field_update *u) {
  if (u->b == WRAP_WHOLE) {
    // Edits that could not be merged: the whole text, for what it was.
    int length = pi_field_value_length(r->element);
    if (length < 0) return;
    // The gain is taken off the present length to get the length the widget still has: 12
    // characters now with a gain of 2 replaces the range 0 to 10.
    const int was = std::max(0, length - static_cast<int>(u->data));
    const char *text = pi_field_read_text(r->element, 0, &length);
    if (!text) return;
    std::string copy(text, static_cast<size_t>(length));
    pi_replace_request q{r, copy.c_str(), 0, was, length};
    drv(PI_OP_TEXT_REPLACE, r->widget_kind, &q);
    return;
  }
  if (u->b != WRAP_INSERT) {
    if (u->b == WRAP_DELETE) {
      pi_replace_request q{r, "", u->a, u->a + static_cast<int32_t>(u->data), 0};
      drv(PI_OP_TEXT_REPLACE, r->widget_kind, &q);
    }
    return;
  }
  int inserted = static_cast<int>(u->data), deleted = 0;
  // Joins the edits that continue at the end of this insertion into one replacement. An insertion
  // of 2 at 3 followed by a deletion of 4 at 5 replaces 3 to 7 with the two new characters. The
  // chain stops at the first edit that stands elsewhere.
  for (pi_field_update *p = u->next; p; p = p->next) {
    if (p->kind != PI_UPD_WRAP_EDIT || p->occurrence != u->occurrence || p->b == 0) continue;
    if (p->a != u->a + inserted) break;
    if (p->b == WRAP_INSERT) inserted += static_cast<int>(p->data);
    else deleted += static_cast<int>(p->data);
    // Marked spent rather than freed, because the flush loop still holds the chain and will come
    // to this update itself.
    p->b = 0;
  }
  int length = inserted;
  char *text = pi_field_read_text(r->element, u->a, &length);
  // If the core has fewer characters than the edits call for, nothing is sent.
  if (!text || length < inserted) return;
  std::string copy(text, static_cast<size_t>(inserted));
  pi_replace_request q{r, copy.c_str(), u->a, u->a + deleted, inserted};
  drv(PI_OP_TEXT_REPLACE, r->widget_kind, &q);
}

void flush_top(pi_field_rec *r, pi_field_update *u) {
  // Occurrences count from 1 while the driver's top line counts from 0, hence the o - 1 in the
  // calls below.
  const int o = static_cast<int>(u->data);
  if (grid_column(r)) drv(PI_OP_GRID_SCROLL, o - 1, pi_grid_record_of_field(r->node));
  pi_top_request q{r, 0, 0};
  if (drv(PI_OP_WIDGET_TOP_LINE, r->widget_kind, &q) != 0) return;
  const int rows = r->element && r->element->field ? r->element->field->n_elems : 1;
  // No scroll is needed when the wanted lines are already in view. With a top of 4 and 8 lines
  // visible, o = 6 and 5 rows pass both tests, as 5 <= 6 and 11 <= 12.
  if (q.top + 1 <= o && o + rows <= q.top + q.visible) return;
  drv(PI_OP_WIDGET_SCROLL, o - 1, r);
}

void flush_attr(pi_field_rec *r, pi_field_update *u) {
  fld_element *e = r->element;
  const uint32_t old = static_cast<uint32_t>(u->data);
  const uint32_t def = pi_field_default_attribute(e);
  uint32_t now = 0;
  pi_occurrence_data(&now, u->occurrence > 0 ? PI_OD_ELEMENT_OCC : PI_OD_ELEMENT, e, u->occurrence);
  if (!now) now = def;
  if ((old & DA_BLANK) != (def & DA_BLANK)) {
    const int dl = pi_element_display_length(e);
    // With a set, the attribute belongs to the widget as a whole and the text of its occurrences
    // is sent line by line; otherwise just the one occurrence.
    if (u->a) {
      const int count = current_count(e->field);
      for (int i = 1; i <= count; ++i) send_text(r, pi_field_text(e, i), 0, dl - 1, i);
    } else {
      send_text(r, pi_field_text(e, u->occurrence), 0, dl - 1, u->occurrence);
    }
  }
  // In a list box the reverse attribute is shown as selection, the rule pi_occurrence_state
  // follows, so a change of that bit is sent as a state.
  if (r->widget_kind == PI_WK_LIST_BOX && ((old ^ now) & DA_REVERSE))
    send_state(r, u->occurrence, pi_occurrence_state(e, u->occurrence, r->widget_kind));
  if (grid_column(r) && u->a == 0) {
    if (now != old || (u->b && !e->override_attr)) drv(PI_OP_WIDGET_SET_ATTR, u->occurrence, r);
  } else if (r->colors) {
    // Only when the widget's colours come out different.
    int changed = 0;
    if (pi_object_colors_update(&r->colors, OBJ_FIELD, e, &changed) == 0 && changed)
      drv(PI_OP_WIDGET_SET_ATTR, 0, r);
  }
}

void for_each_record(pi_field_rec *w, void (*fn)(pi_field_rec *, pi_field_update *), pi_field_update *u) {
  // A widget that shows all occurrences gets one call. Otherwise each element has a widget of its
  // own, and those without an element or driver data are skipped. The slots run parallel to the
  // field's elements.
  pi_field_node *n = w->node;
  if (!n || !n->slots || shows_all(w)) {
    fn(w, u);
    return;
  }
  for (int i = 0; i < n->field->n_elems; ++i)
    if (n->slots[i].element && n->slots[i].driver_data) fn(&n->slots[i], u);
}

void flush_size_one(pi_field_rec *r, pi_field_update *u) {
  pi_size_request q{r, 0, 0};
  drv(PI_OP_WIDGET_GET_SIZE, r->widget_kind, &q);
  int width = 0, height = 0;
  pi_field_widget_size(r, &width, &height);
  // The driver is asked for its present size first, so a change that was undone before the flush
  // places nothing. For a grid column a different length is enough.
  const bool differs = q.width_or_rows != width || q.height_or_cols != height ||
                       (grid_column(r) && pi_element_length(r->element) != u->data);
  if (!differs) return;
  pi_place_request p{r, static_cast<int32_t>(u->data), static_cast<int16_t>(u->a), static_cast<int16_t>(u->b)};
  drv(PI_OP_WIDGET_PLACE, r->widget_kind, &p);
}

void flush_display_length_one(pi_field_rec *r, pi_field_update *) {
  drv(PI_OP_WIDGET_REFRESH, pi_element_display_length(r->element), r);
}

void flush_hidden_one(pi_field_rec *r, pi_field_update *u) {
  drv(PI_OP_WIDGET_SHOW, static_cast<int>(u->c), r);
  drv(PI_OP_WIDGET_ENABLE, pi_field_widget_active(r->element), r);
}

void flush_restyle_one(pi_field_rec *r, pi_field_update *u) { drv(PI_OP_WIDGET_RESTYLE, static_cast<int>(u->data), r); }

// The texts of a grid column's rows o .. o + n - 1 that are shown.
void refresh_grid_rows(pi_field_rec *r, int o, int n) {
  drv(PI_OP_LIST_REDRAW_HOLD, 1, r);
  pi_top_request q{r, 0, 0};
  int top = 0, count = 0;
  // The driver's top line and visible count set the window: a top of 4 with 6 visible means rows 5
  // to 10. If the driver does not answer with 0, the element's occurrence and the field's element
  // count stand in.
  if (drv(PI_OP_WIDGET_TOP_LINE, r->widget_kind, &q) == 0) {
    top = q.top + 1;
    count = q.visible;
  } else {
    top = pi_element_occurrence(r->element);
    count = r->element->field->n_elems;
  }
  const int dl = pi_element_display_length(r->element);
  for (int i = o; i < o + n; ++i) {
    if (i < top || i >= top + count) continue;
    const char *text = pi_field_text(r->element, i);
    bool blank = true;
    for (int c = 0; c < dl && blank; ++c) blank = text[c] == ' ';
    // Rows of blanks are not sent, which relies on freshly inserted rows being empty in the
    // driver.
    if (!blank) send_text(r, text, 0, dl - 1, i);
  }
  drv(PI_OP_LIST_REDRAW_HOLD, 0, r);
}

void flush_lines(pi_field_rec *r, pi_field_update *u) {
  const int n = static_cast<int>(u->data), o = u->occurrence;
  if (n == 0) return;
  if (grid_column(r)) {
    // Rows belong to the grid and not to a column, so only the first column syncs them; doing it
    // for the others would repeat the change. After an insertion the text of each column is then
    // filled in.
    if (!first_grid_column(r)) return;
    pi_box_rec *grid = pi_grid_record_of_field(r->node);
    pi_grid_rows_request q{grid, o};
    if (drv(PI_OP_GRID_SYNC_ROWS, n, &q) == 0 && n > 0 && grid) {
      for (int i = 0; pi_field_node *col = pi_grid_column_node(grid, i); ++i)
        if (col->slots && col->slots[0].element) refresh_grid_rows(&col->slots[0], o, n);
    }
    return;
  }
  // A deletion goes as one op with the negative count, an insertion as one op per line with its
  // text, in ascending order so that each line number is right when it is sent.
  if (n < 0) {
    pi_lines_request q{r, o, nullptr};
    drv(PI_OP_WIDGET_LINES, n, &q);
    return;
  }
  drv(PI_OP_LIST_REDRAW_HOLD2, 1, r);
  for (int i = o; i < o + n; ++i) {
    pi_lines_request q{r, i, pi_field_text(r->element, i)};
    drv(PI_OP_WIDGET_LINES, 1, &q);
  }
  drv(PI_OP_LIST_REDRAW_HOLD2, 0, r);
  // The line op carries text alone, so the selected lines of a list box follow separately.
  // Unselected ones are not sent, which relies on new lines starting out unselected.
  if (r->widget_kind == PI_WK_LIST_BOX) {
    drv(PI_OP_LIST_REDRAW_HOLD, 1, r);
    for (int i = o; i < o + n; ++i)
      if (pi_occurrence_state(r->element, i, r->widget_kind)) send_state(r, i, 1);
    drv(PI_OP_LIST_REDRAW_HOLD, 0, r);
  }
}

void flush_one(pi_field_rec *r, pi_field_update *u) {
  fld_element *e = r->element;
  switch (u->kind) {
    case PI_UPD_TEXT: flush_text(r, u); break;
    case PI_UPD_STATE: {
      // Most kinds read the core's present value here and use the stored one for comparison, which
      // is how several notices end in one op or none.
      const int state = pi_occurrence_state(e, u->occurrence, r->widget_kind);
      if (u->a || state != u->data) send_state(r, u->occurrence, state);
      break;
    }
    case PI_UPD_WRAP_EDIT: flush_wrap(r, u); break;
    case PI_UPD_CARET: pi_caret_note(PI_N_FIELD_CARET, slot0(r)); break;
    case PI_UPD_ATTR: flush_attr(r, u); break;
    case PI_UPD_SIZE: for_each_record(r, flush_size_one, u); break;
    case PI_UPD_DISPLAY_LENGTH:
      if (pi_element_display_length(e) != u->data) for_each_record(r, flush_display_length_one, u);
      break;
    case PI_UPD_BUTTON:
      drv(PI_OP_BUTTON_DEFAULT, pi_field_is_default_button(e), r);
      if (((u->data >> 1) & 1) != pi_field_widget_active(e)) drv(PI_OP_WIDGET_ENABLE, pi_field_widget_active(e), r);
      break;
    case PI_UPD_VSCROLL: drv(PI_OP_WIDGET_VSCROLL_BAR, u->data ? 1 : 0, r); break;
    case PI_UPD_HSCROLL: drv(PI_OP_WIDGET_HSCROLL_BAR, u->data ? 1 : 0, r); break;
    case PI_UPD_HIDDEN: {
      // The stored value is the state before the first notice. The new one is put into c for
      // flush_hidden_one, which runs once per widget.
      const int hidden = pi_field_widget_hidden(slot0(r));
      if (hidden != u->data) {
        u->c = hidden;
        for_each_record(r, flush_hidden_one, u);
      }
      break;
    }
    case PI_UPD_LABEL: drv(PI_OP_WIDGET_SET_LABEL, static_cast<int>(u->data), r); break;
    case PI_UPD_KEY_FILTER: for_each_record(r, flush_restyle_one, u); break;
    case PI_UPD_REFRESH: drv(PI_OP_WIDGET_REFRESH2, 1, r); break;
    case PI_UPD_GRID_HEADER: drv(PI_OP_GRID_CELL_REFRESH, 0, r); break;
    case PI_UPD_TEXT_RESET: drv(PI_OP_WIDGET_SET_TEXT, -1, r); break;
    case PI_UPD_LINES: flush_lines(r, u); break;
    default: break;
  }
}

}  // namespace

int pi_field_updates_flush(pi_form_rec *f) {
  // The flag keeps a nested call, made while a driver op is running, from flushing the same form;
  // updates queued meanwhile are picked up by the loop below.
  if (!f || (f->state & PI_FS_UPDATING)) return 0;
  f->state |= PI_FS_UPDATING;
  while (auto *q = static_cast<pi_update_queue *>(f->update_queues)) {
    pi_field_rec *r = q->owner;
    // Take the queue off the form first: sending may queue anew.
    pi_field_update *u = q->first;
    // The chain now belongs to this loop. Clearing the queue before it is freed leaves the owner
    // without one, so an update that arrives during sending starts a new queue instead of changing
    // the chain being walked.
    q->first = q->last = nullptr;
    free_queue(q);
    const bool all = shows_all(r);
    bool held = false;
    pi_field_update *top = nullptr;
    while (u) {
      pi_field_update *next = u->next;
      // Redraw is held over a run of text, state and attribute ops. It is released before a lines
      // update, since flush_lines sets holds of its own.
      if (all && !held && (u->kind == PI_UPD_TEXT || u->kind == PI_UPD_STATE || u->kind == PI_UPD_ATTR)) {
        drv(PI_OP_LIST_REDRAW_HOLD, 1, r);
        held = true;
      }
      if (held && u->kind == PI_UPD_LINES) {
        drv(PI_OP_LIST_REDRAW_HOLD, 0, r);
        held = false;
      }
      if (u->kind == PI_UPD_TOP) {
        // The top line waits until the queue's other updates are sent, because the line asked for
        // may exist only after an insertion. If there are several, the last one counts.
        if (top) free_update(top);
        top = u;
      } else {
        // A record without an element has nothing to draw; its updates are still freed.
        if (r->element) flush_one(r, u);
        free_update(u);
      }
      u = next;
    }
    if (held) drv(PI_OP_LIST_REDRAW_HOLD, 0, r);
    if (top) {
      if (r->element) flush_top(r, top);
      free_update(top);
    }
  }
  f->state &= ~PI_FS_UPDATING;
  return 0;
}

}

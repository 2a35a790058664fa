// Before images: the list of a table view's images, the capture of value
// cells, the change state of an image and the SAVE iterators over them.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "screen/objects.h"
#include "tm/bi_internal.h"

namespace {

using fw::tm::state;

const char *kSaveBi = "mkitso: save_bi";

// Both ends belong to a range. Without any ranges the answer is false, so tm_bi_state takes a
// changed occurrence for a new one.
bool in_ranges(const tm_tv_info *r, int o) {
  for (const tm_bi_range *g = r->ranges; g; g = g->next)
    if (o >= g->first && o <= g->last) return true;
  return false;
}

// Compares the select entries with their cells: true when one differs.
bool select_differs(tm_tv_info *r, tm_bi_node *image) {
  tm_bi_cell *cell = image->select_values;
  for (tm_col_entry *e = r->select_cols; e; e = e->next) {
    if (!(e->flags & TMC_BOUND)) continue;
    const char *old = cell ? cell->text : "";
    // The cell is passed before the entry's text is judged, because save_bi also makes a cell for
    // an entry that names no field. Skipping first would compare the later columns with the wrong
    // cells.
    if (cell) cell = cell->next;
    if (!fw::tm::names_field(e->text)) continue;
    std::string now;
    fld_record *f = fw::tm::field_named(e->text);
    // A field that is missing or cannot be read counts as a difference.
    if (!f || !fw::tm::occ_text(f, image->occurrence, &now) || now != old) return true;
  }
  return false;
}

// The state a key difference gives, or 1 when the key is unchanged.
int key_state(tm_tv_info *r, tm_bi_node *image) {
  tm_bi_cell *cell = image->key_values;
  for (tm_col_entry *e = r->key_cols; e; e = e->next) {
    if (e->flags & TMC_EXPRESSION) continue;  // a constant has no cell
    const char *old = cell ? cell->text : "";
    if (cell) cell = cell->next;
    if ((e->flags & TMC_FOREIGN) || !fw::tm::names_field(e->text)) continue;
    std::string now;
    fld_record *f = fw::tm::field_named(e->text);
    bool have = f && fw::tm::occ_text(f, image->occurrence, &now);
    if (have && now == old) continue;
    // The first differing key column decides and later ones are not looked at. With old value
    // "17", a present "18" gives TM_BI_KEY_CHANGED, while an empty or unreadable one gives
    // TM_BI_KEY_EMPTIED.
    return !have || fw::tm::value_is_empty(f, image->occurrence, now) ? TM_BI_KEY_EMPTIED : TM_BI_KEY_CHANGED;
  }
  return TM_BI_CHANGED;
}

tm_delta_iter *find_iter(const char *name) {
  for (tm_delta_iter *d = state().deltas; d; d = d->next)
    if (name && std::strcmp(d->name, name) == 0) return d;
  return nullptr;
}

// The direction is read at each move, so a change of save_backward also turns the iterators
// already open.
tm_bi_node *step(tm_bi_node *n) { return state().save_backward ? n->previous : n->next; }

}  // namespace

extern "C" {

void tm_bi_cells_free(tm_bi_cell *cells) {
  while (tm_bi_cell *c = cells) {
    cells = c->next;
    sm_ffree(c->text);
    sm_ffree(c);
  }
}

tm_bi_cell *save_bi(tm_col_entry *list, int occurrence, tm_tv_info *record, int empty, int *error) {
  *error = 0;
  fw::tm::State &s = state();
  const int tracking = s.tracking;
  // The previous value is put back at the end, not simply 1, so a call made while tracking is
  // already off leaves it off.
  s.tracking = 0;  // reading fields must not take images
  tm_bi_cell *head = nullptr, **tail = &head;
  for (tm_col_entry *e = list; e && !*error; e = e->next) {
    if (!(e->flags & TMC_BOUND)) continue;
    std::string text;
    if (empty) {
    } else if (!(e->flags & TMC_FOREIGN) || e->source_kind == TM_SRC_SAME_SERVER) {
      // An entry whose text names no field keeps an empty cell.
      if (fw::tm::names_field(e->text)) {
        // A foreign entry is looked up in its source table view, any other in the record given.
        // The field itself is read only when record_lookup does not find the value.
        tm_tv_info *context = (e->flags & TMC_FOREIGN) ? e->source_tv : record;
        bool found = false, same = false;
        if (context) text = fw::tm::record_lookup(context, e->text, occurrence, &found, &same);
        fld_record *f = fw::tm::field_named(e->text);
        if (!found && (!f || !fw::tm::occ_text(f, occurrence, &text))) {
          char tail_text[64];
          std::snprintf(tail_text, sizeof tail_text, ", which has only %d occurrence(s).",
                        fw::tm::max_occurrences(f));
          std::string m = "Cannot reference occurrence " + std::to_string(occurrence) + " of field " + e->text +
                          " in updatable tableview " + (record ? record->name : "") + tail_text;
          sm_tm_command_msgset(kSaveBi, DM_TM_ERR_BAD_MEMBER, TM_EMSG, m.c_str());
          *error = DM_TM_ERR_BAD_MEMBER;
          // Leaves the loop instead of returning, so that tracking is restored and the cells made
          // so far are freed below.
          break;
        }
      }
    } else if (e->value) {
      text = e->value;
    }
    auto *c = static_cast<tm_bi_cell *>(mem_zalloc(sizeof(tm_bi_cell)));
    // A cell joins the list only once it has its text, so on failure this one is freed here and
    // the earlier ones through head.
    if (!c || !fw::tm::dup_text(&c->text, text.c_str())) {
      sm_ffree(c);
      sm_tm_msg_emsg(kSaveBi, SM_MALLOC);
      *error = DM_TM_ERR_MALLOC;
      break;
    }
    *tail = c;
    tail = &c->next;
  }
  s.tracking = tracking;
  if (*error) {
    tm_bi_cells_free(head);
    return nullptr;
  }
  return head;
}

// The state must be tested with the number, because a deleted image keeps its own numbering in the
// same member: 2 finds the image of occurrence 2, -2 the second deleted image, and both may exist.
tm_bi_node *tm_bi_find(tm_tv_info *r, int o) {
  if (!r || o == 0) return nullptr;
  for (tm_bi_node *n = r->images_first; n; n = n->next) {
    if (o > 0 && n->state != TM_BI_DELETED && n->occurrence == o) return n;
    if (o < 0 && n->state == TM_BI_DELETED && n->occurrence == -o) return n;
  }
  return nullptr;
}

// Both links are overwritten, so the image must not already stand in a list.
void tm_bi_append(tm_tv_info *r, tm_bi_node *image) {
  image->next = nullptr;
  image->previous = r->images_last;
  if (r->images_last) r->images_last->next = image;
  else r->images_first = image;
  r->images_last = image;
}

// Iterators are moved before the image is unlinked, since step reads its links. The image and both
// cell lists are freed, but r->deleted_images is not changed here.
void tm_bi_free_image(tm_tv_info *r, tm_bi_node *image) {
  // Iterators standing on the image move on in their direction.
  for (tm_delta_iter *d = state().deltas; d; d = d->next)
    if (d->current == image) d->current = step(image);
  if (image->previous) image->previous->next = image->next;
  else r->images_first = image->next;
  if (image->next) image->next->previous = image->previous;
  else r->images_last = image->previous;
  tm_bi_cells_free(image->key_values);
  tm_bi_cells_free(image->select_values);
  sm_ffree(image);
}

void tm_bi_free_images(tm_tv_info *r) {
  while (r && r->images_first) tm_bi_free_image(r, r->images_first);
}

// A computed state is kept until something sets the image back to TM_BI_STALE. Keys are compared
// only when a select column differs and the occurrence was fetched. With the range 1 to 10, a
// changed occurrence 11 is TM_BI_NEW, and a changed occurrence 4 with its old key is
// TM_BI_CHANGED.
int tm_bi_state(tm_tv_info *r, tm_bi_node *image) {
  if (!image) return TM_BI_UNCHANGED;
  if (image->state != TM_BI_STALE) return image->state;
  int st = TM_BI_UNCHANGED;
  if (select_differs(r, image)) st = in_ranges(r, image->occurrence) ? key_state(r, image) : TM_BI_NEW;
  image->state = st;
  return st;
}

// An occurrence without an image gives 0, unchanged; -1 means there is no current table view.
int sm_bi_compare(void) {
  tm_tv_info *r = tm_current_tv();
  if (!r) return -1;
  return tm_bi_state(r, tm_bi_find(r, r->occ));
}

// The returned name lies inside the iterator, so it is valid only until tm_delta_close. A view
// without images still gets an iterator, whose first step returns 0.
const char *tm_delta_open(void) {
  tm_tv_info *r = tm_current_tv();
  if (!r) return nullptr;
  auto *d = static_cast<tm_delta_iter *>(mem_zalloc(sizeof(tm_delta_iter)));
  if (!d) return nullptr;
  fw::tm::State &s = state();
  d->current = s.save_backward ? r->images_last : r->images_first;
  // The number is padded to four digits: counter 7 gives "Delta0007".
  std::snprintf(d->name, sizeof d->name, "Delta%4.4d", static_cast<int>(s.delta_counter++));
  d->next = s.deltas;
  s.deltas = d;
  return d->name;
}

// Returns -1 for an unknown name and 0 at the end. Deleted images are skipped when the call is
// made, so one deleted since the last call is passed over too: images 3, a deleted one and 5 give
// 3, 5, 0.
int tm_delta_next(const char *name) {
  tm_delta_iter *d = find_iter(name);
  if (!d) return -1;
  while (d->current && d->current->state == TM_BI_DELETED) d->current = step(d->current);
  if (!d->current) return 0;
  int o = d->current->occurrence;
  // Moves on before returning, so the caller may free the image it was just given.
  d->current = step(d->current);
  return o;
}

// Walking the links themselves lets the first iterator be removed like any other. An unknown or
// null name changes nothing.
void tm_delta_close(const char *name) {
  for (tm_delta_iter **pp = &state().deltas; *pp; pp = &(*pp)->next)
    if (name && std::strcmp((*pp)->name, name) == 0) {
      tm_delta_iter *d = *pp;
      *pp = d->next;
      sm_ffree(d);
      return;
    }
}

int tm_bi_deleted_count(void) {
  tm_tv_info *r = tm_current_tv();
  return r ? r->deleted_images : -1;
}

}  // extern "C"

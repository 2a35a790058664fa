// Change tracking of fields and sorts: an image is taken just before the
// first change of an occurrence of a tracked table view, later changes only
// make its state stale; a sort renumbers the images and fetched ranges.
#include <algorithm>
#include <vector>

#include "executive/field_ref.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "screen/objects.h"
#include "tm/bi_internal.h"
#include "tm/change_tracking.h"

namespace {

using fw::tm::state;

// A missing property counts as a no, but empty text counts as a yes, since only a leading N or n
// refuses.
bool not_no(const char *text) { return text && text[0] != 'N' && text[0] != 'n'; }

fld_record *field_number(int n) {
  scr_record *s = exe_current_screen();
  if (!s || n < 1 || static_cast<uint32_t>(n) > s->n_elems || !s->elem_table[n - 1]) return nullptr;
  return s->elem_table[n - 1]->field;
}

// Builds an image of the occurrence as it is now, all or nothing. The image is not yet in the
// record's list: the caller must append it, and owns it until then.
tm_bi_node *capture(tm_tv_info *r, int o, int *error) {
  auto *image = static_cast<tm_bi_node *>(mem_zalloc(sizeof(tm_bi_node)));
  if (!image) {
    *error = DM_TM_ERR_MALLOC;
    return nullptr;
  }
  int err2 = 0;
  image->key_values = save_bi(r->key_cols, o, r, 0, error);
  if (!*error) image->select_values = save_bi(r->select_cols, o, r, 0, &err2);
  // The first failure is the one reported, and the half-built image is freed so that no row is
  // left with keys but no select values.
  if (*error || err2) {
    if (!*error) *error = err2;
    tm_bi_cells_free(image->key_values);
    tm_bi_cells_free(image->select_values);
    sm_ffree(image);
    return nullptr;
  }
  image->occurrence = o;
  // Stale means that the row's state still has to be worked out by comparing, not that the saved
  // values are outdated.
  image->state = TM_BI_STALE;
  return image;
}

}  // namespace

namespace fw::tm {
// Used by the deletion of occurrences (insdel.cpp).
tm_bi_node *capture_image(tm_tv_info *r, int o, int *error) { return capture(r, o, error); }
}  // namespace fw::tm

extern "C" {

int tm_change_tracking(void) { return state().tracking; }

int tm_set_change_tracking(int on) {
  int was = state().tracking;
  state().tracking = on ? 1 : 0;
  return was;
}

tm_tv_info *tm_tracking_tv(fld_record *f, int own) {
  obj_table_view *tv = f ? tm_member_tv(f) : nullptr;
  tm_tv_info *r = tv ? tm_tv_info_of_object(tv) : nullptr;
  // A field is tracked only if its view is updatable and keeps images, it has a column, a
  // transaction is in update or new mode, and it takes part in inserts or updates. Failing one of
  // these gives null.
  if (!r || !r->updatable || r->tracking != TM_TRACK_IMAGES) return nullptr;
  const char *column = tm_obj_prop(f, DM_COLUMN, 0);
  if (!column || !*column) return nullptr;
  tm_transaction *t = own ? r->transaction : state().current;
  if (!t || (t->mode != TM_UPDATE_MODE && t->mode != TM_NEW_MODE)) return nullptr;
  if (!not_no(tm_obj_prop(f, DM_ININSERT, 0)) && !not_no(tm_obj_prop(f, DM_INUPDATE, 0))) return nullptr;
  return r;
}

int dm_fld_changed(int field, int occurrence, int own) {
  fld_record *f = field_number(field);
  tm_tv_info *r = tm_tracking_tv(f, own);
  if (!r) return 1;
  fw::tm::State &s = state();
  tm_transaction *was = s.current;
  if (own) s.current = r->transaction;
  // A word-wrapped array is one row, so a change on any of its lines belongs to the image of
  // occurrence 1.
  if (fw::tm::is_wrapped(f)) occurrence = 1;
  int rc = 0;
  if (occurrence >= 1) {
    // An existing image keeps its cells, because they hold the values from before the first
    // change. Capturing again would replace them with text already edited.
    if (tm_bi_node *image = tm_bi_find(r, occurrence)) {
      image->state = TM_BI_STALE;
    } else {
      int error = 0;
      tm_bi_node *taken = capture(r, occurrence, &error);
      if (taken) tm_bi_append(r, taken);
      else rc = 1;
      if (error == DM_TM_ERR_MALLOC) sm_tm_msg_emsg("mkitso: dm_fld_changed", SM_MALLOC);
    }
  }
  // Both outcomes reach this line, so the caller's transaction is current again even after a
  // failed capture.
  s.current = was;
  return rc;
}

int tm_track_field_change(int field, int occurrence) {
  fw::tm::State &s = state();
  if (!s.tracking) return 0;
  // Tracking is off while the image is taken, so changes made meanwhile do not come back here. It
  // was on at entry, so setting it to 1 afterwards restores it.
  s.tracking = 0;
  int rc = dm_fld_changed(field, occurrence, 1);
  s.tracking = 1;
  return rc;
}

int tm_track_current_field(void) {
  if (!state().tracking) return 0;
  return dm_fld_changed(sm_getcurno(), sm_occur_no(), 0);
}

int tm_track_range(int field, int first, int count) {
  fw::tm::State &s = state();
  if (!s.tracking) return 0;
  if (field == 0 && first == 0 && count == 0) {
    s.suppress_range = !s.suppress_range;
    return 0;
  }
  if (s.suppress_range) return 0;
  // The first occurrence is given from zero: first 4 and count 3 report occurrences 5, 6 and 7.
  for (int i = 1; i <= count; ++i) dm_fld_changed(field, first + i, 0);
  return 0;
}

int tm_track_sort_begin(fld_record *array, void *const *order, const void *base, size_t size, int ascending,
                        int n) {
  // Tracking stays off after this function returns, so the sort's own writes take no images. The
  // returned flag must be handed to tm_track_sort_end, or tracking remains off.
  int was = tm_set_change_tracking(0);
  tm_bi_sort_remap(array, order, base, size, ascending, n);
  return was;
}

int tm_track_sort_end(int flag) {
  state().tracking = flag ? 1 : 0;
  return 0;
}

void tm_bi_sort_remap(fld_record *array, void *const *order, const void *base, size_t size, int ascending,
                      int n) {
  if (n <= 1 || !order || !base || size == 0) return;
  tm_tv_info *r = tm_tracking_tv(array, 1);
  if (!r) return;
  // Once per table view: for the array of its first select widget.
  tm_col_entry *e = r->select_cols;
  while (e && !(e->widget && *e->widget)) e = e->next;
  // Arrays sorted together share one set of images. Without this test each of them would renumber
  // the same images again.
  if (!e || fw::tm::field_named(e->widget) != array) return;
  std::vector<int> moved(static_cast<size_t>(n));
  // Maps old positions to new ones, starting with each row in its own place so that an element
  // missing from the order stays put.
  for (int i = 0; i < n; ++i) moved[size_t(i)] = i + 1;
  for (int j = 0; j < n; ++j) {
    const char *at = static_cast<const char *>(order[j]);
    const char *from = static_cast<const char *>(base);
    // An address below the base would turn into a huge index in the unsigned division.
    if (at < from) continue;
    size_t i = size_t(at - from) / size;
    // With n = 3 and order[0] pointing at the third element, i is 2 and old row 3 becomes row 1
    // when ascending, or row 3 when descending.
    if (i < size_t(n)) moved[i] = ascending ? j + 1 : n - j;
  }
  for (tm_bi_node *image = r->images_first; image; image = image->next)
    if (image->state != TM_BI_DELETED && image->occurrence >= 1 && image->occurrence <= n)
      image->occurrence = moved[size_t(image->occurrence - 1)];
  // A single range covering exactly the sorted rows is the same after any reordering, so there is
  // nothing to rebuild.
  if (!r->ranges || (r->ranges->first == 1 && r->ranges->last == n && !r->ranges->next)) return;
  // Fetched rows beyond n were not sorted and keep their numbers, so the flags must reach the
  // highest range end.
  int top = n;
  for (tm_bi_range *g = r->ranges; g; g = g->next) top = std::max(top, g->last);
  std::vector<char> fetched(size_t(top) + 2, 0);
  for (tm_bi_range *g = r->ranges; g; g = g->next)
    for (int o = std::max(g->first, 1); o <= g->last; ++o) fetched[size_t(o <= n ? moved[size_t(o - 1)] : o)] = 1;
  // Maximal runs of fetched rows, in the records there are.
  tm_bi_range **slot = &r->ranges;
  // If rows 1-2 were fetched and moved to 3 and 1, the flags at 1 and 3 yield two ranges, 1-1 and
  // 3-3. Existing nodes are refilled first and new ones allocated only when they run out.
  for (int o = 1; o <= top; ++o) {
    if (!fetched[size_t(o)]) continue;
    int last = o;
    while (last + 1 <= top && fetched[size_t(last + 1)]) ++last;
    if (!*slot) {
      *slot = static_cast<tm_bi_range *>(mem_zalloc(sizeof(tm_bi_range)));
      if (!*slot) {
        sm_tm_msg_emsg("mkitso: tm_bi_sort_remap", SM_MALLOC);
        return;
      }
    }
    (*slot)->first = o;
    (*slot)->last = last;
    slot = &(*slot)->next;
    o = last;
  }
  // Slot now points at the link after the last range written; the nodes still hanging there are
  // left over from the old list.
  while (tm_bi_range *left = *slot) {
    *slot = left->next;
    sm_ffree(left);
  }
}

int tm_widget_role(fld_record *w, int updatable) {
  const char *sync = tm_obj_prop(w, DM_SYNC, 0);
  // An explicit synchronisation setting wins over the column properties. Otherwise update outranks
  // insert, insert outranks select, and a view that is not updatable skips the first two.
  if (sync && sync[0] == 'N') return 4;
  if (sync && sync[0] == 'Y') return 5;
  auto capital_yes = [&](int number) {
    const char *t = tm_obj_prop(w, number, 0);
    // Only a capital Y counts here, so a lower-case y or a missing property means no.
    return t && t[0] == 'Y';
  };
  if (updatable) {
    if (capital_yes(DM_INUPDATE)) return 3;
    if (capital_yes(DM_ININSERT)) return 2;
  }
  return capital_yes(DM_INSELECT) ? 1 : 0;
}

}  // extern "C"

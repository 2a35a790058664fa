// Whole-array operations on field arrays: clearing an array with its
// synchronised partners, inserting and deleting occurrences, and the same
// array operations reached through object ids.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "executive/entry_exit.h"
#include "executive/event_hooks.h"
#include "executive/executive_state.h"
#include "executive/field_arrays.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "foundation/runtime_options.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_app.h"
#include "screen/screen_state.h"

namespace {

constexpr uint8_t kSelected = 0x10;   // flag byte 2: the occurrence is selected
constexpr uint8_t kWrap = 0x40;       // flag byte 1: a word-wrapped array
constexpr int kClearProtect = 4;      // CPROTECT

struct TempRef {
  edit_item_ref r{};
  TempRef() { edit_ref_init(&r); }
  ~TempRef() { edit_ref_free(&r, 0); }
  TempRef(const TempRef &) = delete;
  TempRef &operator=(const TempRef &) = delete;
};

// Empties every occurrence kept in a scrolling array's store; -1 when one
// cannot be written.
int clear_store(fld_record *f) {
  const int last = std::max<int>(scrl_count_used_of(f->scroll), f->n_elems);
  for (int occ = 1; occ <= last; ++occ) {
    TempRef t;
    if (!edit_ref_of_field_occ(&t.r, f, occ, REF_STORE_SIDE)) continue;
    if (edit_ref_store(&t.r, "") < 0) return -1;
  }
  return 0;
}

// Hides the sort arrow of a column the array was sorted by, keeping the
// property error a caller may be looking at.
void hide_sort_arrow(fld_record *f) {
  if (prop_compat_flags() & APP_KEEP_SORT_ARROW) return;
  const int id = obj_id_of(PROP_SPACE_API, f);
  if (id <= 0) return;
  const int saved = fw::screen::state().registry.last_error;
  sm_prop_set_int(id, PR_COLUMN_ARROW_HIDDEN, 1);
  fw::screen::state().registry.last_error = saved;
}

// Clears one array: its store, then its onscreen elements.
int clear_one(fld_record *f) {
  if (f->scroll && wrap_context_of(f)) {
    // A word-wrapped array's occurrences are lines of one text: it empties.
    wrap_reset_text(f->scroll);
    hide_sort_arrow(f);
    return 0;
  }
  if (f->scroll && clear_store(f) < 0) return -2;
  if (!(f->elems[0].eflags[1] & kWrap)) {
    for (int i = 0; i < f->n_elems; ++i) {
      fld_element *e = &f->elems[i];
      if (edit_elem_protection(e, fw::exe::state().scroll_store.clear_mask & kClearProtect)) continue;
      TempRef t;
      if (!edit_ref_of_element(&t.r, e, 0, REF_WRITE)) continue;
      if (t.r.elem_flags[2] & kSelected) edit_ref_bitop(&t.r, BIT_CLR, N_SELECTED);
      edit_ref_store(&t.r, "");
      edit_occ_set_attr(&t.r, 0, 0xffff);
      disp_mark_element(e);
    }
    edit_shift_ind_update(f);
  }
  hide_sort_arrow(f);
  return 0;
}

// Text and selection of the occurrences of a field that does not scroll.
struct Slot {
  std::string text;
  bool selected;
};

int put_slot(fld_record *f, int occ, const Slot *slot) {
  TempRef t;
  if (!edit_ref_of_field_occ(&t.r, f, occ, REF_WRITE)) return -1;
  if (edit_ref_store(&t.r, slot ? slot->text.c_str() : "") < 0) return -1;
  uint8_t &b2 = f->elems[occ - 1].eflags[2];
  b2 = static_cast<uint8_t>(slot && slot->selected ? (b2 | kSelected) : (b2 & ~kSelected));
  return 0;
}

// Moves the onscreen occurrences of a field without a store: n > 0 opens n
// blank occurrences at a, n < 0 closes -n there; -1 when a store fails.
int move_elements(fld_record *f, int a, int n, int used) {
  const int count = f->n_elems;
  std::vector<Slot> slots(size_t(count) + 1);
  for (int i = 1; i <= count; ++i) {
    TempRef t;
    if (!edit_ref_of_field_occ(&t.r, f, i, REF_READ)) continue;
    char buf[256];
    edit_ref_read(buf, &t.r);
    slots[size_t(i)] = {buf, (f->elems[i - 1].eflags[2] & kSelected) != 0};
  }
  if (n > 0) {
    for (int i = used; i >= a; --i)
      if (i + n <= count && put_slot(f, i + n, &slots[size_t(i)]) < 0) return -1;
    for (int i = a; i < a + n; ++i)
      if (put_slot(f, i, nullptr) < 0) return -1;
    return n;
  }
  const int k = -n;
  for (int i = a; i + k <= count; ++i)
    if (put_slot(f, i, &slots[size_t(i + k)]) < 0) return -1;
  for (int i = std::max(a, count - k + 1); i <= count; ++i)
    if (put_slot(f, i, nullptr) < 0) return -1;
  return k;
}

void tell_tm(int count, const uint8_t *flags, int occ, fld_element *e) {
  if (!tm_screen_event_hook) return;
  int word = 0;
  if (flags) std::memcpy(&word, flags, 4);
  tm_screen_event_hook(TM_OCC_MOVE, count, word, occ, reinterpret_cast<const char *>(e));
}

edit_item_ref *ref_of_id(TempRef &t, int space, int id, int occ, int mode) {
  void *object = obj_by_id(space, id);
  return object ? edit_ref_of_object(&t.r, object, occ, mode, 1) : nullptr;
}

}  // namespace

extern "C" {

int edit_clear_mask(int mask) {
  int &m = fw::exe::state().scroll_store.clear_mask;
  const int before = m;
  if (mask >= 0) m = mask;
  return before;
}

int edit_clear_field_array(fld_record *f, int flag) {
  if (!f) return -1;
  scr_record *s = f->screen ? f->screen : exe_current_screen();
  const int was_current = s ? s->cur_elem_no : 0;
  const int top = f->scroll ? f->scroll->top_occ : 1;
  int rc = clear_one(f);
  if (rc < 0) return rc;
  if (flag == 0 && f->scroll)
    for (fld_scroll_info *r = f->scroll->ring_next; r && r != f->scroll; r = r->ring_next)
      if (r->field && clear_one(r->field) < 0) return -2;
  if (f->scroll && top > 1) {
    // Every occurrence is empty now: back to the first one, partners alike.
    fld_scroll_info *r = f->scroll;
    do {
      r->top_occ = 1;
      if (r->field)
        for (int i = 0; i < r->field->n_elems; ++i) disp_mark_element(&r->field->elems[i]);
      r = r->ring_next;
    } while (r && r != f->scroll && flag == 0);
  }
  // The marks of more occurrences go with them, also when the view was at
  // the top already.
  if (f->scroll) edit_scroll_ind_mark(&f->elems[0]);
  if (s && s == exe_current_screen() && was_current > 0 && s->cur_elem_no != was_current)
    sm_gofield(was_current);
  return 0;
}

int edit_clear_field_store(fld_record *f, int ring) {
  if (!f || !f->scroll) return 0;
  int rc = clear_store(f);
  if (ring)
    for (fld_scroll_info *r = f->scroll->ring_next; r && r != f->scroll; r = r->ring_next)
      if (r->field && clear_store(r->field) < 0) rc = -1;
  return rc;
}

int edit_occ_insert_delete(edit_item_ref *ref, int n) {
  if (!ref) return -1;
  const int kind = ref->kind & REF_KIND_MASK;
  if (kind > REF_STORED_OCC || !ref->object) return -1;
  fld_element *e = static_cast<fld_element *>(ref->object);
  fld_record *f = e->field;
  const int a = ref->occurrence;
  const int m = edit_max_occurrences(ref);
  if (a < 1 || a > m) return -1;
  if (n > 0) n = m <= 1 ? 0 : std::min(n, m - a);
  else if (n < 0) n = -std::min(-n, m - a + 1);
  if (n == 0) return 0;
  int done;
  if (f->scroll) {
    // The store moves the ring's property values and group selections too.
    return n > 0 ? scrl_store_insert(f->scroll, a, n) : scrl_store_delete(f->scroll, a, -n);
  } else {
    const int used = edit_fld_num_occurrences(f);
    if (a > used) return 0;
    if (n > 0) n = std::min(n, f->n_elems - used);
    if (n == 0) return 0;
    edit_group_sel_range_shift(f, a, n);
    tell_tm(n, ref->elem_flags, a, e);
    done = move_elements(f, a, n, used);
    tell_tm(0, nullptr, 0, e);
    if (done < 0) return -1;
  }
  // Per-occurrence property values follow the occurrences they belong to.
  if (n > 0) prop_occ_insert_all(f, a, done);
  else prop_occ_delete_all(f, a, done);
  return done;
}

int edit_obj_clear_array(int space, int id, int flag) {
  TempRef t;
  edit_item_ref *r = ref_of_id(t, space, id, 0, REF_STRUCTURE);
  return r ? edit_clear_array(r, flag) : -1;
}
int edit_obj_max_occurrences(int space, int id) {
  TempRef t;
  edit_item_ref *r = ref_of_id(t, space, id, 0, REF_STRUCTURE);
  return r ? edit_max_occurrences(r) : 0;
}
int edit_obj_num_occurrences(int space, int id) {
  TempRef t;
  edit_item_ref *r = ref_of_id(t, space, id, 0, REF_STRUCTURE);
  return r ? edit_num_occurrences(r) : -1;
}
int edit_obj_insert_delete(int space, int id, int occurrence, int count) {
  TempRef t;
  if (occurrence < 1) return -1;
  edit_item_ref *r = ref_of_id(t, space, id, occurrence, REF_STRUCTURE);
  return r ? edit_occ_insert_delete(r, count) : -1;
}
int edit_obj_ioccur(int space, int id, int occurrence, int count) {
  return count < 0 ? -1 : edit_obj_insert_delete(space, id, occurrence, count);
}
int edit_obj_occurrence(int space, int id) {
  TempRef t;
  edit_item_ref *r = ref_of_id(t, space, id, 0, REF_STRUCTURE);
  return r ? r->occurrence : 0;
}

}  // extern "C"

// Occurrence stores of scrolling arrays: attaching a store, reading and
// writing single occurrences, inserting and deleting across a ring of
// synchronised arrays, holding and counting occurrences, and moving the shown
// occurrences between the elements and the store.
#include "executive/scroll_store.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "executive/event_hooks.h"
#include "executive/executive_state.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/scroll_arrays.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "foundation/datetime.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/occurrence_props.h"
#include "screen/objects.h"
#include "screen/sync_tview.h"
#include "script/registry.h"

using fw::exe::StoreSlot;
using fw::exe::StoreState;

namespace {
constexpr int kSelectedBit = 25;  // the edit bit of the selection mark
// The executive's state (executive_state.h).
fw::exe::State &exe_st() { return fw::exe::state(); }
}  // namespace

namespace {


// One attached store; the scroll record keeps its slot number (+1) in its
// first store word, since the record's words cannot hold pointers.

StoreState &store() {
  return exe_st().scroll_store;
}

StoreSlot *slot_of(fld_scroll_info *sc) {
  if (!sc) return nullptr;
  int n = sc->store[SCRL_W_SLOT];
  auto &slots = store().slots;
  if (n < 1 || n > static_cast<int>(slots.size())) return nullptr;
  StoreSlot *s = &slots[size_t(n - 1)];
  if (s->owner == sc) return s;
  for (fld_scroll_info *r : s->sharers)
    if (r == sc) return s;
  return nullptr;
}

// Takes a sharing copy off its slot; true when it was one.
bool unshare(fld_scroll_info *sc) {
  StoreSlot *s = slot_of(sc);
  if (!s || s->owner == sc) return false;
  s->sharers.erase(std::remove(s->sharers.begin(), s->sharers.end(), sc), s->sharers.end());
  for (int i = 0; i < 4; ++i) sc->store[i] = 0;
  return true;
}

int &held(fld_scroll_info *sc) { return sc->store[SCRL_W_HELD]; }
int &bound(fld_scroll_info *sc) { return sc->store[SCRL_W_USED]; }
bool exact(const fld_scroll_info *sc) { return sc->store[SCRL_W_FLAGS] & SCRL_EXACT; }
void set_exact(fld_scroll_info *sc, bool on) {
  if (on) sc->store[SCRL_W_FLAGS] |= SCRL_EXACT;
  else sc->store[SCRL_W_FLAGS] &= ~SCRL_EXACT;
}

// A shifting array keeps its whole shift length per occurrence, not only
// what its elements show.
int data_length(const fld_record *f) {
  const fld_shift_info *sh = edit_shift_rec(f);
  return sh && sh->max_length > f->length ? sh->max_length : f->length;
}
int top_of(const fld_scroll_info *sc) { return sc->top_occ > 0 ? sc->top_occ : 1; }

// Flag byte of a stored occurrence from the four element flag bytes: the
// validated and modified marks, the selection, and the protection nibble,
// which is the occurrence's own (byte 3) once it has one (byte 2's 0x80).
int flag_byte(const unsigned char *ef) {
  const int nibble = (ef[2] & 0x80) ? (ef[3] & 0x0F) : (ef[2] & 0x0F);
  return (ef[0] & 0x60) | (ef[2] & 0x10) | (ef[2] & 0x80) | nibble;
}
void apply_flag_byte(unsigned char *ef, int fb) {
  ef[0] = static_cast<unsigned char>((ef[0] & ~0x60) | (fb & 0x60));
  ef[2] = static_cast<unsigned char>((ef[2] & ~0x90) | (fb & 0x90));
  if (fb & 0x80) ef[3] = static_cast<unsigned char>((ef[3] & 0xF0) | (fb & 0x0F));
  else ef[2] = static_cast<unsigned char>((ef[2] & ~0x0F) | (fb & 0x0F));
}

void fill_request(edit_scroll_request *q, fld_scroll_info *sc, StoreSlot *slot) {
  std::memset(q, 0, sizeof *q);
  q->handle = slot ? slot->handle : nullptr;
  q->held = held(sc);
  q->max = sc->max_occurs;
  q->in_use = exact(sc) ? bound(sc) : held(sc);
  q->length = data_length(sc->field);
}

void fill_request_ref(edit_scroll_request *q, fld_scroll_info *sc, StoreSlot *slot, edit_item_ref *ref) {
  fill_request(q, sc, slot);
  q->occurrence = ref->occurrence;
  q->attr = static_cast<int32_t>(ref->override_attr & 0xFFFF);
  q->flags = flag_byte(ref->elem_flags);
  q->text = ref->data;
}

fld_scroll_info *scroll_of(const edit_item_ref *ref) {
  int kind = ref->kind & REF_KIND_MASK;
  if (kind > REF_STORED_OCC || !ref->object) return nullptr;
  return static_cast<fld_element *>(ref->object)->field->scroll;
}

edit_scroll_method method_for(fld_scroll_info *sc) {
  edit_scroll_method m = nullptr;
  int len = 0;
  const uint8_t *name = ext_edit_data(&sc->field->ext, ED_ALTSC_CPROG, &len);
  if (name && len > 0) {
    std::string n(reinterpret_cast<const char *>(name), size_t(len));
    n.resize(std::strlen(n.c_str()));
    reg_func_entry *row = reg_lookup(SCROLL_FUNC, n.c_str());
    if (row && row->function && row->name && std::strcmp(row->name, n.c_str()) == 0)
      m = reinterpret_cast<edit_scroll_method>(row->function);
  }
  if (!m)
    if (reg_func_entry *def = reg_hook(DFLT_SCROLL_FUNC); def && def->function)
      m = reinterpret_cast<edit_scroll_method>(def->function);
  return m ? m : sm_mbscroll;
}

// Tells the transaction manager of an insert (after it) or a delete (before
// it) of occurrences of the array, then that the move is over.
void tell_insdel(fld_scroll_info *sc, int count, int occ) {
  if (!tm_object_hook || count == 0) return;
  tm_object_hook(TM_OBJ_INSDEL, count, sc->field->elems[0].number, occ, sc->field);
  tm_object_hook(TM_OBJ_INSDEL, 0, 0, 0, sc->field);
}

// The arrays of a ring, starting with sc.
std::vector<fld_scroll_info *> ring_of(fld_scroll_info *sc) { return fw::exe::scroll_ring(sc); }

bool takes_part(fld_scroll_info *self, fld_scroll_info *r) {
  // While the current transaction updates, every array of the ring moves
  // with the others so the rows of a table view stay together.
  if (r == self) return true;
  if (tm_object_hook && tm_object_hook(TM_OBJ_UPDATING, 0, 0, 0, self->field)) return true;
  return !(r->elem_flags[2] & 0x04);
}

// Reads occurrence `occ` of an array as it stands: from its element when
// shown, else from the store. False when it cannot be read.
bool read_occurrence(fld_scroll_info *sc, int occ, char *out) {
  fld_record *f = sc->field;
  int idx = occ - top_of(sc);
  if (idx >= 0 && idx < f->n_elems) {
    std::memcpy(out, f->elems[idx].text, size_t(data_length(f)));
    return true;
  }
  edit_item_ref ref;
  edit_ref_init(&ref);
  ref.kind = REF_STORED_OCC;
  ref.object = &f->elems[0];
  ref.length = static_cast<unsigned char>(data_length(f));
  ref.occurrence = occ;
  ref.screen = f->screen;
  bool ok = scrl_store_get(&ref) == 0;
  if (ok) std::memcpy(out, ref.data, size_t(data_length(f)));
  edit_ref_free(&ref, 0);
  return ok;
}

// Empty against the field's null text and its first element's flag bytes.
bool text_is_empty(const fld_record *f, const char *text) {
  edit_null_text null{};
  const bool has_null = edit_field_null_text(f, &null) != 0;
  const uint8_t *bits = f->n_elems > 0 ? f->elems[0].eflags : nullptr;
  return edit_text_is_empty(has_null ? &null : nullptr, text, data_length(f), bits) != 0;
}

void notify(int code, int arg, void *data) {
  if (pi_notify_hook) pi_notify_hook(code, arg, data);
}

}  // namespace

extern "C" {

void scrl_store_request(edit_scroll_request *q, fld_scroll_info *sc, edit_item_ref *ref) {
  if (!q || !sc) return;
  StoreSlot *slot = slot_of(sc);
  if (!ref) {
    fill_request(q, sc, slot);
    return;
  }
  if (!ref->data && edit_ref_blank_buffer(ref) < 0) {
    fill_request(q, sc, slot);
    return;
  }
  fill_request_ref(q, sc, slot, ref);
}

int edit_ref_blank_buffer(edit_item_ref *ref) {
  if (!ref) return -1;
  if (!(ref->flags & REF_OWNS_DATA)) {
    ref->data = static_cast<char *>(sm_fmalloc(size_t(ref->length) + 1));
    if (!ref->data) return -1;
    ref->flags |= REF_OWNS_DATA;
  }
  std::memset(ref->data, ' ', ref->length);
  ref->data[ref->length] = '\0';
  return 0;
}

edit_item_ref *scrl_blank_ref(edit_item_ref *ref, fld_scroll_info *sc) {
  fld_record *f = sc->field;
  edit_ref_init(ref);
  ref->kind = REF_STORED_OCC;
  ref->object = &f->elems[0];
  ref->screen = f->screen;
  ref->length = static_cast<unsigned char>(data_length(f));
  std::memcpy(ref->elem_flags, sc->elem_flags, 4);
  if (edit_ref_blank_buffer(ref) < 0) return nullptr;
  const int len = ref->length;
  const bool right = sc->elem_flags[2] & 0x40;
  auto place = [&](const char *t, int n) {
    if (n > len) n = len;
    std::memcpy(ref->data + (right ? len - n : 0), t, size_t(n));
  };
  int dl = 0;
  if (const uint8_t *dt = ext_edit_data(&f->ext, ED_SDATETIME, &dl); dt && dl > 0) {
    std::string fmt(reinterpret_cast<const char *>(dt), size_t(dl));
    if (const char *now = sm_sdtime(fmt.c_str())) place(now, static_cast<int>(std::strlen(now)));
    return ref;
  }
  if (const uint8_t *nt = ext_edit_data(&f->ext, ED_NULLFLD, &dl); nt && dl > 1) {
    std::string t(reinterpret_cast<const char *>(nt + 1), size_t(dl - 1));
    t.resize(std::strlen(t.c_str()));
    place(t.c_str(), static_cast<int>(t.size()));
    return ref;
  }
  const int edit = sc->elem_flags[0] & 0x0F;
  if (edit == 1 || edit == 3 || edit == 5) {
    // The literals typed into occurrence 1 (shown or stored) reappear.
    std::vector<char> first(size_t(len) + 1, ' ');
    if (read_occurrence(sc, 1, first.data()))
      for (int i = 0; i < len; ++i)
        if (first[size_t(i)] != ' ' && std::ispunct(static_cast<unsigned char>(first[size_t(i)])))
          ref->data[i] = first[size_t(i)];
  }
  return ref;
}

// Frees every store a scroll record still owns: one freed without its
// store leaves a stale slot, and a record given a new store lets go of the
// old one.
static void drop_owned_stores(fld_scroll_info *sc) {
  for (StoreSlot &s : store().slots)
    if (s.owner == sc) {
      edit_scroll_request q;
      std::memset(&q, 0, sizeof q);
      q.handle = s.handle;
      if (s.method && s.handle) s.method(&q, SCRL_FREE);
      s = StoreSlot{};
    }
}

int edit_scroll_store_attach(fld_scroll_info *sc) {
  if (!sc || !sc->field) return -1;
  auto &slots = store().slots;
  drop_owned_stores(sc);
  if (sc->elem_flags[1] & 0x40) return wrap_open(sc);
  StoreSlot slot{sc, method_for(sc), nullptr, {}};
  edit_scroll_request q;
  fill_request(&q, sc, nullptr);
  q.held = 0;
  if (slot.method(&q, SCRL_CREATE) != 0) {
    sc->store[SCRL_W_SLOT] = 0;
    return -1;
  }
  slot.handle = q.handle;
  size_t at = 0;
  while (at < slots.size() && slots[at].owner) ++at;
  if (at == slots.size()) slots.push_back(slot);
  else slots[at] = slot;
  sc->store[SCRL_W_SLOT] = static_cast<int32_t>(at + 1);
  held(sc) = 0;
  bound(sc) = 0;
  sc->store[SCRL_W_FLAGS] = 0;
  return scrl_store_hold(sc, 1);
}

void edit_scroll_store_release(fld_scroll_info *sc) {
  // A copy sharing another array's store leaves the store to its owner.
  if (unshare(sc)) return;
  StoreSlot *s = slot_of(sc);
  if (s) {
    edit_scroll_request q;
    fill_request(&q, sc, s);
    if (s->method && s->handle) s->method(&q, SCRL_FREE);
    *s = StoreSlot{};
  }
  if (sc) {
    sc->store[SCRL_W_SLOT] = 0;
    held(sc) = 0;
    bound(sc) = 0;
    sc->store[SCRL_W_FLAGS] = 0;
  }
}

void edit_scroll_stores_release(scr_record *s) {
  if (!s) return;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    // A form whose reading failed part-way may leave elements unfilled.
    if (e && e->field && e == &e->field->elems[0] && e->field->scroll) edit_scroll_store_release(e->field->scroll);
  }
}

edit_scroll_method edit_scroll_method_of(fld_scroll_info *sc) {
  StoreSlot *s = slot_of(sc);
  return s ? s->method : nullptr;
}

void *edit_scroll_handle_of(fld_scroll_info *sc) {
  StoreSlot *s = slot_of(sc);
  return s ? s->handle : nullptr;
}

int edit_scroll_store_share(fld_scroll_info *sc, fld_scroll_info *from) {
  StoreSlot *s = slot_of(from);
  if (!sc || !s || sc == from) return -1;
  edit_scroll_store_release(sc);
  s->sharers.push_back(sc);
  for (int i = 0; i < 4; ++i) sc->store[i] = from->store[i];
  return 0;
}

int edit_scroll_store_use(fld_scroll_info *sc, edit_scroll_method method, void *handle) {
  if (!sc || !method) return -1;
  unshare(sc);  // a copy sharing another array's store leaves it to its owner
  drop_owned_stores(sc);
  auto &slots = store().slots;
  size_t at = 0;
  while (at < slots.size() && slots[at].owner) ++at;
  if (at == slots.size()) slots.push_back(StoreSlot{sc, method, handle, {}});
  else slots[at] = StoreSlot{sc, method, handle, {}};
  sc->store[SCRL_W_SLOT] = static_cast<int32_t>(at + 1);
  held(sc) = 0;
  bound(sc) = 0;
  sc->store[SCRL_W_FLAGS] = 0;
  return 0;
}

int edit_scroll_store_reset(fld_record *f) {
  if (!f || !f->scroll) return -1;
  edit_scroll_store_release(f->scroll);
  if (f->elems) std::memcpy(f->scroll->elem_flags, f->elems[0].eflags, 4);
  return edit_scroll_store_attach(f->scroll);
}

void edit_scroll_rec_free(fld_scroll_info *sc) {
  if (!sc) return;
  edit_scroll_store_release(sc);
  fld_record *f = sc->field;
  if (!f) return;
  grp_sync_detach(f);
  f->scroll = nullptr;
  fld_ext_remove(f, EXT_SCROLL, 1);
}

void edit_scroll_recs_free(scr_record *s) {
  if (!s) return;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (e == &e->field->elems[0] && e->field->scroll) edit_scroll_rec_free(e->field->scroll);
  }
}

int scrl_store_get(edit_item_ref *ref) {
  fld_scroll_info *sc = ref ? scroll_of(ref) : nullptr;
  if (!sc) return -1;
  std::memcpy(ref->elem_flags, sc->elem_flags, 4);
  StoreSlot *s = slot_of(sc);
  if (!s || ref->occurrence < 1 || ref->occurrence > held(sc)) return -1;
  bool fresh = false;
  if (!ref->data) {
    if (edit_ref_blank_buffer(ref) < 0) return -1;
    fresh = true;
  }
  edit_scroll_request q;
  fill_request_ref(&q, sc, s, ref);
  if (s->method(&q, SCRL_GET) != 0) {
    if (fresh) {
      sm_ffree(ref->data);
      ref->data = nullptr;
      ref->flags &= ~REF_OWNS_DATA;
    }
    return -1;
  }
  ref->override_attr = static_cast<uint32_t>(q.attr & 0xFFFF);
  apply_flag_byte(ref->elem_flags, q.flags);
  return 0;
}

int edit_scroll_fetch(edit_item_ref *ref) { return scrl_store_get(ref); }

int scrl_store_put(edit_item_ref *ref) {
  fld_scroll_info *sc = ref ? scroll_of(ref) : nullptr;
  if (!sc || !ref->data) return -1;
  StoreSlot *s = slot_of(sc);
  const int occ = ref->occurrence;
  if (!s || occ < 1 || occ > sc->max_occurs) return -1;
  if (occ > held(sc)) {
    // The whole ring grows with the array, or keeps one common count.
    scrl_ring_alloc(sc, occ);
    if (occ > held(sc)) return -1;
  }
  // The presentation layer hears of the occurrence (its element, with the
  // occurrence as the argument) as it does of shown ones.
  notify(PI_N_FIELD_DATA, occ, ref->object);
  edit_scroll_request q;
  fill_request_ref(&q, sc, s, ref);
  return s->method(&q, SCRL_PUT) == 0 ? 0 : -1;
}

int scrl_store_put_ref(edit_item_ref *ref) {
  if (!ref || (ref->kind & 0x80)) return 0;
  if (scrl_store_put(ref) < 0) return -1;
  fld_scroll_info *sc = scroll_of(ref);
  if (ref->occurrence >= bound(sc)) {
    bound(sc) = ref->occurrence;
    set_exact(sc, false);
  }
  return 0;
}

int edit_scroll_write_back(edit_item_ref *ref) { return scrl_store_put_ref(ref); }

int scrl_count_used_of(fld_scroll_info *sc) {
  if (!sc) return -1;
  if (exact(sc)) return bound(sc);
  fld_record *f = sc->field;
  int from = bound(sc) > 0 ? bound(sc) : held(sc);
  if (from > sc->max_occurs) from = sc->max_occurs;
  std::vector<char> text(size_t(data_length(f)) + 1, ' ');
  int used = 0;
  bool unread = false;
  for (int occ = from; occ >= 1; --occ) {
    if (!read_occurrence(sc, occ, text.data())) {
      // A held occurrence that cannot be read (memory ran out) counts as
      // used: counting it out would lose it to whoever trusts the count.
      if (occ <= held(sc)) {
        used = occ;
        unread = true;
        break;
      }
      continue;
    }
    if (!text_is_empty(f, text.data())) {
      used = occ;
      break;
    }
  }
  if (unread) return used;
  bound(sc) = used;
  set_exact(sc, true);
  return used;
}

int scrl_count_used(edit_item_ref *ref) { return ref ? scrl_count_used_of(scroll_of(ref)) : -1; }

int scrl_store_hold(fld_scroll_info *sc, int n) {
  StoreState &st = store();
  if (!sc || st.holding) return -1;
  st.holding = true;
  if (n > sc->max_occurs) n = sc->max_occurs;
  if (n < bound(sc)) {
    set_exact(sc, false);
    // The occurrences beyond n go: the transaction manager notes them.
    if (tm_object_hook)
      tm_object_hook(TM_OBJ_RANGE, bound(sc) - n, sc->field->elems[0].number, n, sc->field);
  }
  fld_record *f = sc->field;
  if (n < f->n_elems) n = f->n_elems;
  if (StoreSlot *s = slot_of(sc)) {
    edit_item_ref blank;
    if (scrl_blank_ref(&blank, sc)) {
      if (held(sc) > 0 && pi_notify_hook) notify(PI_N_OCC_COUNT, n, &f->elems[0]);
      edit_scroll_request q;
      fill_request_ref(&q, sc, s, &blank);
      q.count = n;
      int r = s->method(&q, SCRL_HOLD);
      if (r >= 0) held(sc) = r;
      edit_ref_free(&blank, 0);
    }
  }
  int last_top = held(sc) - f->n_elems + 1;
  if (last_top >= 1 && last_top < top_of(sc)) {
    // The view moves back within what is held (the whole ring with it).
    if (!f->screen || scrl_form_set_top(f->screen, f->elems[0].number, last_top, -1) != 0) sc->top_occ = last_top;
  }
  if (held(sc) < bound(sc)) {
    bound(sc) = held(sc);
    set_exact(sc, false);
  }
  st.holding = false;
  return held(sc) == n ? 0 : -1;
}

void scrl_store_elem_occ(fld_element *e) {
  fld_record *f = e->field;
  fld_scroll_info *sc = f->scroll;
  if (!sc || wrap_context_of(f)) return;  // typing went into the text already
  int occ = top_of(sc) + static_cast<int>(e - f->elems);
  if (occ > held(sc)) return;
  edit_item_ref ref;
  edit_ref_init(&ref);
  ref.kind = REF_STORED_OCC;
  ref.object = e;
  ref.screen = f->screen;
  ref.length = static_cast<unsigned char>(data_length(f));
  ref.occurrence = occ;
  ref.override_attr = e->override_attr;
  std::memcpy(ref.elem_flags, e->eflags, 4);
  if (edit_ref_blank_buffer(&ref) == 0) {
    std::memcpy(ref.data, e->text, ref.length);
    scrl_store_put_ref(&ref);
  }
  edit_ref_free(&ref, 0);
}

void scrl_load_elem_occ(fld_element *e) {
  fld_record *f = e->field;
  fld_scroll_info *sc = f->scroll;
  if (!sc) return;
  edit_item_ref ref;
  edit_ref_init(&ref);
  ref.kind = REF_STORED_OCC;
  ref.object = e;
  ref.screen = f->screen;
  ref.length = static_cast<unsigned char>(data_length(f));
  ref.occurrence = top_of(sc) + static_cast<int>(e - f->elems);
  if (scrl_store_get(&ref) != 0) {
    // Beyond what the store holds: the element shows the blank occurrence.
    edit_ref_free(&ref, 0);
    if (!scrl_blank_ref(&ref, sc)) return;
  }
  if (pi_notify_hook) {
    // The driver hears of the attribute, text, selection and state the
    // element takes over from the occurrence.
    if (ref.override_attr != e->override_attr) {
      struct { fld_element *element; uint32_t attr; int override_flag; } rec{
          e, e->override_attr ? e->override_attr : disp_element_attribute(e), 1};
      notify(PI_N_FIELD_ATTR, 0, &rec);
    }
    notify(PI_N_FIELD_DATA, ref.occurrence, e);
    struct { fld_element *element; int32_t zero; int32_t bit; } sel{e, 0, (ref.elem_flags[2] & EF2_SELECTED) ? 1 : 0};
    notify(PI_N_FIELD_PROTECT, kSelectedBit, &sel);
    const int wt = f->widget_type;
    if (wt == WT_LABEL || (wt >= WT_PUSH && wt <= WT_CHECK)) notify(PI_N_FIELD_STATE, 0, e);
  }
  e->override_attr = ref.override_attr;
  // The store keeps a masked field's display form (what its element
  // showed), so the text goes back to the element as it is.
  std::memcpy(e->text, ref.data, ref.length);
  apply_flag_byte(e->eflags, flag_byte(ref.elem_flags));
  edit_group_mark_redraw(e);
  disp_mark_element(e);
  edit_ref_free(&ref, 0);
}

void scrl_store_visible(fld_scroll_info *sc) {
  if (!sc) return;
  fld_record *f = sc->field;
  if (wrap_context_of(f)) return wrap_marks_from_element(&f->elems[0]);
  for (int i = 0; i < f->n_elems; ++i)
    if (top_of(sc) + i <= held(sc)) scrl_store_elem_occ(&f->elems[i]);
}

void scrl_load_visible(fld_scroll_info *sc) {
  if (!sc) return;
  fld_record *f = sc->field;
  if (wrap_context_of(f)) return wrap_marks_to_element(&f->elems[0]);
  for (int i = 0; i < f->n_elems; ++i) scrl_load_elem_occ(&f->elems[i]);
  if (f->screen) f->screen->sflags |= SF_REDISPLAY;
}

int scrl_store_insert(fld_scroll_info *sc, int occ, int k) {
  if (!sc || !slot_of(sc) || occ < 1) return -1;
  std::vector<fld_scroll_info *> ring;
  for (fld_scroll_info *r : ring_of(sc))
    if (takes_part(sc, r)) ring.push_back(r);
  int need = 0;
  for (fld_scroll_info *r : ring) {
    scrl_store_visible(r);
    int used = scrl_count_used_of(r);
    int base = held(r) <= r->field->n_elems ? used : held(r);
    int want = std::min(std::max(base + k, held(r)), r->max_occurs);
    k = std::min(k, want - base);
    need = std::max(need, want);
  }
  if (k <= 0) return 0;
  if (held(sc) < need) scrl_ring_alloc(sc, need);
  int done = k;
  for (fld_scroll_info *r : ring) {
    StoreSlot *s = slot_of(r);
    edit_item_ref blank;
    if (!s || !scrl_blank_ref(&blank, r)) return -1;
    blank.occurrence = occ;
    edit_scroll_request q;
    fill_request_ref(&q, r, s, &blank);
    q.in_use = scrl_count_used_of(r);
    q.count = k;
    int got = s->method(&q, SCRL_INSERT);
    if (got > 0) notify(PI_N_OCC_INSERT_DELETE, got, &blank);
    edit_ref_free(&blank, 0);
    if (got < 0) return -1;
    if (got > 0) {
      // Per-occurrence property values and group selections follow.
      prop_occ_insert_all(r->field, occ, got);
      edit_group_sel_range_shift(r->field, occ, got);
    }
    if (bound(r) >= occ) bound(r) += got;
    if (r == sc) done = got;
    scrl_load_visible(r);
  }
  tell_insdel(sc, done, occ);
  return done;
}

int scrl_store_delete(fld_scroll_info *sc, int occ, int k) {
  if (!sc || !slot_of(sc) || occ < 1) return -1;
  if (k > held(sc) - occ + 1) k = held(sc) - occ + 1;
  if (k <= 0) return 0;
  for (fld_scroll_info *r : ring_of(sc)) {
    scrl_store_visible(r);
    int used = scrl_count_used_of(r);
    if (!(takes_part(sc, r) || used < occ)) continue;
    StoreSlot *s = slot_of(r);
    edit_item_ref blank;
    if (!s || !scrl_blank_ref(&blank, r)) return -1;
    blank.occurrence = occ;
    if (r == sc) tell_insdel(sc, -k, occ);
    edit_scroll_request q;
    fill_request_ref(&q, r, s, &blank);
    q.in_use = used;
    q.count = k;
    int got = s->method(&q, SCRL_DELETE);
    if (got > 0) notify(PI_N_OCC_INSERT_DELETE, -got, &blank);
    edit_ref_free(&blank, 0);
    if (got < 0) return -1;
    if (got > 0) {
      prop_occ_delete_all(r->field, occ, got);
      edit_group_sel_range_shift(r->field, occ, -got);
    }
    if (bound(r) >= occ + got) {
      bound(r) -= got;
    } else if (bound(r) >= occ) {
      bound(r) = occ - 1;
      set_exact(r, false);
    }
  }
  // The largest count left decides: the elements show the moved data, the
  // view comes back within it and the ring lets go of what it no longer needs.
  int need = sc->field->n_elems;
  for (fld_scroll_info *r : ring_of(sc)) need = std::max(need, bound(r));
  for (fld_scroll_info *r : ring_of(sc)) scrl_load_visible(r);
  const int last_top = std::max(1, need - sc->field->n_elems + 1);
  if (top_of(sc) > last_top && sc->field->screen)
    scrl_form_set_top(sc->field->screen, sc->field->elems[0].number, last_top, -1);
  if (need < held(sc)) {
    // Letting go of the moved-out occurrences changes no row.
    if (tm_object_hook) tm_object_hook(TM_OBJ_RANGE, 0, 0, 0, sc->field);
    scrl_ring_alloc(sc, need);
    if (tm_object_hook) tm_object_hook(TM_OBJ_RANGE, 0, 0, 0, sc->field);
  }
  return k;
}

}  // extern "C"

namespace fw::exe {
void reset_scroll_stores() {
  for (StoreSlot &s : store().slots) {
    if (s.owner && s.method && s.handle) {
      edit_scroll_request q;
      std::memset(&q, 0, sizeof q);
      q.handle = s.handle;
      s.method(&q, SCRL_FREE);
    }
  }
  store().slots.clear();
  store().holding = false;
}
}  // namespace fw::exe

namespace fw::exe {
std::vector<fld_scroll_info *> scroll_ring(fld_scroll_info *sc) {
  std::vector<fld_scroll_info *> out{sc};
  for (fld_scroll_info *r = sc->ring_next; r && r != sc && out.size() < 4096; r = r->ring_next) out.push_back(r);
  return out;
}
}  // namespace fw::exe

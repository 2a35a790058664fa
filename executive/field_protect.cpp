// Protection and display attributes of elements and occurrences, and the
// protection tests the editor and the scrolling code ask.
#include <cstring>

#include "display/display.h"
#include "display/tab_decks.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/runtime_options.h"
#include "screen/colours.h"
#include "screen/objects.h"

namespace {

constexpr int kTprotectBit = 21, kEntextOption = 37;

// Field numbers start at 1 and the table at 0. Number 0, which the name lookups return for an
// unknown name, gives null here, and so the protection calls return -1 for it.
fld_element *element_no(int field) {
  scr_record *s = exe_current_screen();
  if (!s || field < 1 || field > static_cast<int>(s->n_elems)) return nullptr;
  return s->elem_table[field - 1];
}

// The word-wrap bit is read from the first element, which speaks for the whole array.
bool wrapped(const fld_record *f) { return f->elems[0].eflags[1] & 0x40; }
bool hidden(const fld_record *f) { return f->tag_bits & FLD_HIDDEN_MASK; }

// Calls pi_notify_hook without testing it, so callers check it first. They pass state 1 when
// protection is being set and 0 when it is being cleared. The record lives on this stack frame and
// is gone after the call.
void protect_notice(fld_element *e, int state) {
  struct { fld_element *element; int occurrence; int old; } data{e, 0, state};
  pi_notify_hook(PI_N_FIELD_PROTECT, kTprotectBit, &data);
}

// Sets (or clears) the mask's bits on one element.
int protect_one(int field, int mask, bool set) {
  fld_element *e = element_no(field);
  if (!e) return -1;
  // Trimming to the four protection bits keeps the high half of eflags[2] untouched, including the
  // 0x80 bit by which edit_protection chooses its byte.
  mask &= EDIT_PROTECT_ALL;
  const int had = e->eflags[2] & mask;
  // The notice goes out before the flags change, so a hook that looks at the element here still
  // finds the old bits.
  if (pi_notify_hook && (mask & EDIT_TPROTECT) && (set ? had == 0 : had != 0)) protect_notice(e, set ? 1 : 0);
  if (set)
    e->eflags[2] |= static_cast<uint8_t>(mask);
  else
    e->eflags[2] &= static_cast<uint8_t>(~mask);
  return 0;
}

int protect_array(int field, int mask, bool set) {
  fld_element *e = element_no(field);
  if (!e) return -1;
  // Starts from the field's first element, so the number of any element of an array changes the
  // whole array.
  edit_fld_protect_bits(&e->field->elems[0], mask, set ? 1 : 0);
  return 0;
}

// Runs an attribute change with the ENTEXT option on, as display code
// that repaints during it expects.
template <typename Fn>
int with_entext(Fn fn) {
  // sm_option hands back the former setting, which is put back after fn. Failures inside fn are
  // return values, so they pass through the restore too.
  const int was = sm_option(kEntextOption, 1);
  const int r = fn();
  sm_option(kEntextOption, was);
  return r;
}

int mod_attr(const char *name, int field, int element, int occurrence, int attr, int mask) {
  return with_entext([&] {
    edit_item_ref ref;
    // REF_STRUCTURE is enough, since edit_elem_set_attr works on the element and not on its value.
    // An occurrence scrolled out of view resolves to REF_STORED_OCC, which that function refuses
    // with -1.
    if (!edit_ref_resolve(&ref, name, name ? 0 : field, element, occurrence, REF_STRUCTURE)) return -1;
    const int r = edit_elem_set_attr(&ref, attr, mask);
    edit_ref_free(&ref, 0);
    return r;
  });
}

int occ_attr(const char *name, int field, int element, int occurrence, int attr, int mask) {
  return with_entext([&] {
    edit_item_ref ref;
    // REF_READ brings an occurrence outside the view together with its record from the scroll
    // store. REF_STRUCTURE would skip that fetch, and edit_occ_set_attr needs the record to change
    // and commit it.
    if (!edit_ref_resolve(&ref, name, name ? 0 : field, element, occurrence, REF_READ)) return -1;
    const int r = edit_occ_set_attr(&ref, attr, mask);
    edit_ref_free(&ref, 0);
    return r;
  });
}

// The element of array `field` (any of its elements) at index element - 1.
int element_of_array(int field, int element) {
  fld_element *e = element_no(field);
  if (!e || element < 1 || element > e->field->n_elems) return 0;
  // The element's screen-wide field number. The 0 returned above is no valid number, so it serves
  // as the failure mark.
  return e->field->elems[element - 1].number;
}

}  // namespace

extern "C" {

int sm_1protect(int field, int mask) { return protect_one(field, mask, true); }
// A name leads to the field number of the first element, so this changes one element of an array.
// sm_n_aprotect is the call for all of them.
int sm_n_1protect(const char *name, int mask) { return sm_1protect(sm_n_fldno(name), mask); }
int sm_e_1protect(const char *name, int element, int mask) { return sm_1protect(sm_e_fldno(name, element), mask); }
int sm_1unprotect(int field, int mask) { return protect_one(field, mask, false); }
int sm_n_1unprotect(const char *name, int mask) { return sm_1unprotect(sm_n_fldno(name), mask); }
int sm_e_1unprotect(const char *name, int element, int mask) {
  return sm_1unprotect(sm_e_fldno(name, element), mask);
}
int sm_protect(int field) { return sm_1protect(field, EDIT_PROTECT_ALL); }
int sm_n_protect(const char *name) { return sm_n_1protect(name, EDIT_PROTECT_ALL); }
int sm_e_protect(const char *name, int element) { return sm_e_1protect(name, element, EDIT_PROTECT_ALL); }
int sm_unprotect(int field) { return sm_1unprotect(field, EDIT_PROTECT_ALL); }
int sm_n_unprotect(const char *name) { return sm_n_1unprotect(name, EDIT_PROTECT_ALL); }
int sm_e_unprotect(const char *name, int element) { return sm_e_1unprotect(name, element, EDIT_PROTECT_ALL); }
int sm_aprotect(int field, int mask) { return protect_array(field, mask, true); }
int sm_n_aprotect(const char *name, int mask) { return sm_aprotect(sm_n_fldno(name), mask); }
int sm_aunprotect(int field, int mask) { return protect_array(field, mask, false); }
int sm_n_aunprotect(const char *name, int mask) { return sm_aunprotect(sm_n_fldno(name), mask); }

void edit_fld_protect_bits(fld_element *first, int mask, int set) {
  if (!first) return;
  fld_record *f = first->field;
  // As in protect_one, the bits above the protection nibble must survive.
  mask &= EDIT_PROTECT_ALL;
  auto apply = [&](uint8_t &b) {
    if (set)
      b |= static_cast<uint8_t>(mask);
    else
      b &= static_cast<uint8_t>(~mask);
  };
  // Occurrences outside the view take their starting flags from the scroll record in
  // fill_element_plain. Without this line, a change to a scrolling array would reach just the
  // elements on the screen.
  if (f->scroll) apply(f->scroll->elem_flags[2]);
  for (int i = 0; i < f->n_elems; ++i) {
    fld_element *e = &f->elems[i];
    const bool had = e->eflags[2] & mask;
    apply(e->eflags[2]);
    if (!(mask & EDIT_TPROTECT)) continue;
    const bool has = e->eflags[2] & mask;
    // With a presentation hook the driver is told of each element whose state changed, after the
    // bits are in place. Without one the element is marked for redisplay, changed or not.
    if (pi_notify_hook) {
      if (had != has) protect_notice(e, has ? 1 : 0);
    } else {
      disp_mark_element(e);
    }
  }
}

int edit_elem_set_attr(edit_item_ref *ref, int attr, int mask) {
  if (!ref || !ref->object) return -1;
  const int kind = ref->kind & REF_KIND_MASK & ~REF_ON_LDB;
  if (kind != REF_ELEMENT && kind != REF_SHOWN_OCC) return -1;
  auto *e = static_cast<fld_element *>(ref->object);
  const uint32_t old = fld_elem_attr(e);
  // Bits inside the mask are dropped from the old value and attr is merged in. With old 0x0107,
  // mask 0x00ff and attr 0x0002 the result is 0x0102. Bits of attr outside the mask are merged as
  // well.
  const uint32_t now = static_cast<uint32_t>(attr) | (old & ~static_cast<uint32_t>(mask));
  // An unchanged attribute ends here, so neither the driver nor the display is bothered.
  if (now == old) return 0;
  fld_elem_set_attr(e, now);  // tells the presentation driver (1800)
  disp_mark_element(e);
  return 0;
}

// Changes the override attribute, not the element's own one. A shown occurrence of a scrolling
// array has it in two places, the element on the screen and the record in the scroll store, and
// both are updated.
int edit_occ_set_attr(edit_item_ref *ref, int attr, int mask) {
  if (!ref || !ref->object) return -1;
  int kind = ref->kind & REF_KIND_MASK & ~REF_ON_LDB;
  auto *e = static_cast<fld_element *>(ref->object);
  if (kind == REF_ELEMENT || kind == REF_SHOWN_OCC) {
    // An override of 0 means there is none, and the element's own attribute is then the base for
    // the merge.
    const uint32_t cur = e->override_attr ? e->override_attr : fld_elem_attr(e);
    const uint32_t now = static_cast<uint32_t>(attr) | (cur & ~static_cast<uint32_t>(mask));
    if (now != e->override_attr) {
      fld_elem_set_override_attr(e, now);  // tells the presentation driver (1800)
      if (e->field->screen) scr_colors_refresh(e->field->screen);
      disp_mark_element(e);
    }
    // A field without scrolling has no store record, so the element was all there was to change.
    if (kind == REF_ELEMENT) return 0;
    // Refills the reference from the scroll store at the same occurrence. This turns REF_SHOWN_OCC
    // into REF_STORED_OCC, which is why kind is computed again before the test below.
    if (!edit_ref_occur(ref, ref->occurrence, REF_STORE_SIDE)) return 0;
    kind = ref->kind & REF_KIND_MASK & ~REF_ON_LDB;
  }
  if (kind != REF_STORED_OCC) return 0;
  // The merge is repeated against the override of the stored record, which may differ from the one
  // on the element.
  const uint32_t cur = ref->override_attr ? ref->override_attr : fld_elem_attr(e);
  const uint32_t now = static_cast<uint32_t>(attr) | (cur & ~static_cast<uint32_t>(mask));
  if (now != ref->override_attr) {
    if (pi_notify_hook) {
      // The record the object layer sends for elements, with the occurrence.
      struct { fld_element *element; uint32_t attr; int override_flag; } rec{e, cur, 1};
      pi_notify_hook(PI_N_FIELD_ATTR, ref->occurrence, &rec);
    }
    ref->override_attr = now;
    // The reference holds a copy of the occurrence's record, so the new override must be written
    // back to last.
    edit_ref_commit(ref, 0);
  }
  return 0;
}

// The mod and chg calls change the element's own attribute, while the achg calls further down
// change the override of an element or occurrence.
int sm_mod_attr(int field, int attr, int mask) { return mod_attr(nullptr, field, 0, 0, attr, mask); }
int sm_n_mod_attr(const char *name, int attr, int mask) { return mod_attr(name, 0, 0, 0, attr, mask); }
int sm_e_mod_attr(const char *name, int element, int attr, int mask) {
  return mod_attr(name, 0, element, 0, attr, mask);
}
int sm_i_mod_attr(const char *name, int occurrence, int attr, int mask) {
  return mod_attr(name, 0, 0, occurrence, attr, mask);
}
// The element form: element `element` of the array that holds `field`.
int sm_o_mod_attr(int field, int element, int attr, int mask) {
  const int n = element_of_array(field, element);
  return n ? mod_attr(nullptr, n, 0, 0, attr, mask) : -1;
}
// The mask 0xffff replaces the low 16 bits and keeps those above them.
int sm_chg_attr(int field, int attr) { return sm_mod_attr(field, attr, 0xffff); }
int sm_n_chg_attr(const char *name, int attr) { return sm_n_mod_attr(name, attr, 0xffff); }
int sm_e_chg_attr(const char *name, int element, int attr) { return sm_e_mod_attr(name, element, attr, 0xffff); }
int sm_i_chg_attr(const char *name, int occurrence, int attr) {
  return sm_i_mod_attr(name, occurrence, attr, 0xffff);
}
int sm_o_chg_attr(int field, int element, int attr) { return sm_o_mod_attr(field, element, attr, 0xffff); }

int edit_achg_mask(int field, int attr, int mask) { return occ_attr(nullptr, field, 0, 0, attr, mask); }
int sm_achg(int field, int attr) { return edit_achg_mask(field, attr, 0xffff); }
int sm_n_achg(const char *name, int attr) { return occ_attr(name, 0, 0, 0, attr, 0xffff); }
int sm_e_achg(const char *name, int element, int attr) { return occ_attr(name, 0, element, 0, attr, 0xffff); }
int sm_i_achg(const char *name, int occurrence, int attr) { return occ_attr(name, 0, 0, occurrence, attr, 0xffff); }
int sm_o_achg(int field, int occurrence, int attr) { return occ_attr(nullptr, field, 0, occurrence, attr, 0xffff); }

int edit_elem_protection(const fld_element *e, int mask) {
  if (!e) return 0;
  const fld_record *f = e->field;
  // All lines of a wrapped text share the first element's flags.
  if (wrapped(f)) e = &f->elems[0];
  int bits = edit_protection(e->eflags);
  // A hidden field counts as EDIT_TPROTECT whatever its flags say.
  if (hidden(f)) bits |= EDIT_TPROTECT;
  return bits & mask;
}

int edit_occ_protection(scr_record *s, int field, int occurrence, int mask) {
  if (!s || field < 1 || field > static_cast<int>(s->n_elems) || occurrence < 0) return 0;
  fld_element *e = s->elem_table[field - 1];
  fld_record *f = e->field;
  // Occurrence 0 asks about the element itself. A wrapped array needs no search, as its lines
  // share one set of flags.
  if (occurrence == 0 || wrapped(f)) return edit_elem_protection(e, mask);
  // A positive result is the one-based element that shows the occurrence, whose flags then decide.
  // Zero leads on to the scroll store, and a negative result means no protection bits.
  const int pos = edit_occ_to_elem(occurrence, e);
  if (pos < 0) return 0;
  if (pos > 0) return edit_elem_protection(&f->elems[pos - 1], mask);
  if (!f->scroll) return 0;
  edit_item_ref ref;
  if (!edit_ref_of_field_occ(&ref, f, occurrence, REF_STORE_SIDE)) return 0;
  int bits = edit_protection(ref.elem_flags);
  edit_ref_free(&ref, 0);
  if (hidden(f) || tab_widget_hidden(f) > 0) bits |= EDIT_TPROTECT;
  return bits & mask;
}

int edit_occ_protection_cur(int field, int occurrence, int mask) {
  return edit_occ_protection(exe_current_screen(), field, occurrence, mask);
}

int edit_last_cprotected_occ(fld_scroll_info *sc) {
  if (!sc || !sc->field) return 0;
  fld_record *f = sc->field;
  const int count = scrl_count_used_of(sc);
  // Wrapped lines are protected all together or not at all: with 5 occurrences in use the answer
  // is 5 or 0.
  if (wrapped(f)) return (edit_protection(f->elems[0].eflags) & EDIT_CPROTECT) ? count : 0;
  // Counts down, so the first protected occurrence met is the last one in the array. Occurrences
  // that give no reference are passed over.
  for (int occ = count; occ >= 1; --occ) {
    edit_item_ref ref;
    if (!edit_ref_of_field_occ(&ref, f, occ, REF_STORE_SIDE)) continue;
    const int bits = edit_protection(ref.elem_flags);
    edit_ref_free(&ref, 0);
    if (bits & EDIT_CPROTECT) return occ;
  }
  return 0;
}

}  // extern "C"

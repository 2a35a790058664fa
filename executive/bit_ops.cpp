// Edit bits: the four flag bytes of every element and stored occurrence,
// tested and changed by bit number through one table of bit descriptors, in
// every addressing variant and over whole arrays.
#include <cstdint>
#include <cstring>

#include "display/display.h"
#include "executive/exe_internal.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/runtime_options.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/props_app.h"

namespace {

// Tests and changes one numbered edit bit on an element, a stored occurrence or a group. The
// exported functions differ in how they name the item; most build a reference through with_ref()
// and hand it to one_bit(), which checks the bit against kRows and the item kind, reads the old
// state with test(), applies change() and stores the result with commit(). A result of 0 or 1 is
// the state before the operation, and a negative one is a refusal. whole_array() repeats one_bit()
// over the occurrences of a field. References are built against the current screen, so that screen
// must be the right one beforehand.
constexpr int kEdCcmask = 43;         // edit needed by the FCMASK character edit
constexpr uint8_t kOprotect = 0x80;   // flag byte 2: the occurrence has its own protection
// The same masks as rows 9 and 10 of kRows, which is why test() and change() can apply a row's
// mask straight to a group's gflags.
constexpr uint8_t kGroupValided = 0x20, kGroupMdt = 0x40;

// Where a bit lives and how it is tested and changed.
enum Where { CHAR_EDIT, BYTE0, BYTE1, BYTE2, PROTECTION, EDIT_LIST };
// How mask is read depends on where: for CHAR_EDIT it is the value of the whole low nibble of byte
// 0, for the byte and protection rows it is a set of bits, and for EDIT_LIST it is unused.
struct BitRow {
  uint8_t mask;
  Where where;
  // False for bits 18 and 19, which can be tested but never altered.
  bool changeable;
};
// Indexed by the bit number (N_ALL .. N_EDMASK).
constexpr BitRow kRows[29] = {
    {0, CHAR_EDIT, true},    {1, CHAR_EDIT, true},    {2, CHAR_EDIT, true},     {3, CHAR_EDIT, true},
    {4, CHAR_EDIT, true},    {5, CHAR_EDIT, true},    {6, CHAR_EDIT, true},     {0x40, BYTE2, true},
    {0x10, BYTE0, true},     {0x20, BYTE0, true},     {0x40, BYTE0, true},      {0x80, BYTE0, true},
    {0x01, BYTE1, true},     {0x02, BYTE1, true},     {0x04, BYTE1, true},      {0x08, BYTE1, true},
    {0x10, BYTE1, true},     {0x20, BYTE1, true},     {0x40, BYTE1, false},     {0, EDIT_LIST, false},
    {1, PROTECTION, true},   {2, PROTECTION, true},   {4, PROTECTION, true},    {8, PROTECTION, true},
    {15, PROTECTION, true},  {0x10, BYTE2, true},     {0x80, BYTE2, true},      {0x20, BYTE2, true},
    {7, CHAR_EDIT, true},
};
// These are positions in kRows, so a row moved in the table must be moved here too.
enum { B_VALIDED = 9, B_MDT = 10, B_UPPER = 13, B_LOWER = 14, B_EPROTECT = 20, B_ALLPROTECT = 24,
       B_SELECTED = 25, B_OPROTECT = 26, B_FCMASK = 6, B_EDMASK = 28 };

// One operation's target: kind is the reference's kind with its other bits masked off, and
// occ_level sends protection changes to the occurrence's own nibble instead of the element's.
struct Op {
  edit_item_ref *ref;
  int kind;
  bool occ_level;
};

fld_element *element_of(const Op &o) { return static_cast<fld_element *>(o.ref->object); }
// Null for groups and for kinds past REF_STORED_OCC, so callers must check it before using the
// field.
fld_record *field_of(const Op &o) {
  return o.kind <= REF_STORED_OCC && o.ref->object ? element_of(o)->field : nullptr;
}
grp_record *group_of(const Op &o) {
  return o.kind == REF_GROUP ? static_cast<grp_record *>(o.ref->object) : nullptr;
}

// Bits 20 to 23 are the single protections and 24 is all four together.
bool protection_bit(int bit) { return bit >= B_EPROTECT && bit <= B_ALLPROTECT; }

// The protection nibble that applies: the occurrence's own when it has one.
uint8_t protection(const uint8_t *ef) { return (ef[2] & kOprotect) ? (ef[3] & 0x0F) : (ef[2] & 0x0F); }

// Stored occurrences accept only bits 9, 10 and 20 to 26, and groups only 9 and 10. whole_array()
// relies on this list when it picks its starting occurrence.
bool allowed(int kind, int bit) {
  switch (kind) {
    case REF_ELEMENT: case REF_SHOWN_OCC: return true;
    case REF_STORED_OCC: return bit == B_VALIDED || bit == B_MDT || (bit >= B_EPROTECT && bit <= B_OPROTECT);
    case REF_GROUP: return bit == B_VALIDED || bit == B_MDT;
    default: return false;
  }
}

// The bit must already be in 0 to 28 and accepted by allowed(), because it indexes kRows
// unchecked.
int test(const Op &o, int bit) {
  const BitRow &row = kRows[bit];
  const uint8_t *ef = o.ref->elem_flags;
  if (grp_record *g = group_of(o)) return (g->gflags & row.mask) ? 1 : 0;
  switch (row.where) {
    // The nibble holds a number, not flags, so exactly one value matches: with 3 stored, bit 3
    // tests 1 while bits 1 and 2 test 0.
    case CHAR_EDIT: return (ef[0] & 0x0F) == row.mask ? 1 : 0;
    case BYTE0: return (ef[0] & row.mask) ? 1 : 0;
    case BYTE1: return (ef[1] & row.mask) ? 1 : 0;
    case BYTE2:
      if (bit == B_SELECTED) {
        const int state = (ef[2] & row.mask) ? 1 : 0;
        // Testing the selection also passes the state found to the group's range note, so this
        // test is not a pure read.
        if (fld_record *f = field_of(o)) edit_group_sel_range_note(f, o.ref->occurrence, state);
        return state;
      }
      return (ef[2] & row.mask) ? 1 : 0;
    // Every bit of the mask must be set. With a nibble of 0x05, bit 20 (mask 1) gives 1 but bit 24
    // (mask 15) gives 0.
    case PROTECTION: return (protection(ef) & row.mask) == row.mask ? 1 : 0;
    case EDIT_LIST: {
      fld_record *f = field_of(o);
      return f && ext_find(&f->ext, EXT_EDITS) ? 1 : 0;
    }
  }
  return 0;
}

bool selectable(const fld_record *f) {
  switch (f->widget_type) {
    case WT_DATA: case WT_TOGGLE: case WT_RADIO: case WT_CHECK: case WT_LIST: return true;
    default: return false;
  }
}

// Selection: set or clear, then the item and its group count as modified
// (except while the screen is being opened).
int change_selection(const Op &o, bool on) {
  fld_record *f = field_of(o);
  // The widget type matters only for switching on; a selection can be cleared on any field.
  if (!f || (on && !selectable(f))) return -1;
  uint8_t *ef = o.ref->elem_flags;
  ef[2] = static_cast<uint8_t>(on ? (ef[2] | 0x10) : (ef[2] & ~0x10));
  edit_group_sel_range_note(f, o.ref->occurrence, on ? 1 : 0);
  scr_record *s = f->screen ? f->screen : exe_current_screen();
  if (s && (s->sflags & SF_OPENING)) return 0;
  // Sets the modified mark (0x40) and drops the validated mark (0x20) in one step; the linked
  // group's gflags get the same treatment below.
  ef[0] = static_cast<uint8_t>((ef[0] | 0x40) & ~0x20);
  if (auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK)); link && link->group)
    link->group->gflags = static_cast<uint8_t>((link->group->gflags | kGroupMdt) & ~kGroupValided);
  return 0;
}

// The first occurrence-level change copies the element's nibble before altering it, so the other
// protections carry over. Setting mask 4 with byte 2 at 0x03 turns byte 2 into 0x83 and the low
// nibble of byte 3 into 3, then 7. The high nibble of byte 3 is left alone.
int change_protection(const Op &o, uint8_t mask, bool on) {
  uint8_t *ef = o.ref->elem_flags;
  if (o.occ_level && (o.kind == REF_SHOWN_OCC || o.kind == REF_STORED_OCC)) {
    if (!(ef[2] & kOprotect)) {
      ef[2] |= kOprotect;
      ef[3] = static_cast<uint8_t>((ef[3] & 0xF0) | (ef[2] & 0x0F));
    }
    ef[3] = static_cast<uint8_t>(on ? (ef[3] | mask) : (ef[3] & ~mask));
    return 0;
  }
  ef[2] = static_cast<uint8_t>(on ? (ef[2] | mask) : (ef[2] & ~mask));
  return 0;
}

// Alters only the flag bytes held by the reference, or gflags for a group; except for groups the
// caller must follow with commit(). A nonzero result means the bit was refused.
int change(const Op &o, int bit, bool on) {
  const BitRow &row = kRows[bit];
  uint8_t *ef = o.ref->elem_flags;
  if (grp_record *g = group_of(o)) {
    g->gflags = static_cast<uint8_t>(on ? (g->gflags | row.mask) : (g->gflags & ~row.mask));
    return 0;
  }
  switch (row.where) {
    case CHAR_EDIT: {
      fld_record *f = field_of(o);
      // The two mask edits can be switched on only when the field carries the edit data they work
      // from.
      if (on && bit == B_FCMASK && !(f && ext_edit_data(&f->ext, kEdCcmask, nullptr))) return -1;
      if (on && bit == B_EDMASK && !(f && ext_edit_data(&f->ext, ED_EDITMASK, nullptr))) return -1;
      // Clearing writes 0 over the nibble, so clearing bit 3 leaves an item for which bit 0 tests
      // 1.
      ef[0] = static_cast<uint8_t>((ef[0] & 0xF0) | (on ? row.mask : 0));
      return 0;
    }
    case BYTE0: ef[0] = static_cast<uint8_t>(on ? (ef[0] | row.mask) : (ef[0] & ~row.mask)); return 0;
    case BYTE1:
      // Upper and lower case exclude each other, so both bits go before the wanted one is set.
      if (on && (bit == B_UPPER || bit == B_LOWER)) ef[1] &= static_cast<uint8_t>(~0x06);
      ef[1] = static_cast<uint8_t>(on ? (ef[1] | row.mask) : (ef[1] & ~row.mask));
      return 0;
    case BYTE2:
      if (bit == B_SELECTED) return change_selection(o, on);
      // Clearing bit 26 removes the 0x80 mark, after which protection() reads the nibble in byte 2
      // again.
      ef[2] = static_cast<uint8_t>(on ? (ef[2] | row.mask) : (ef[2] & ~row.mask));
      return 0;
    case PROTECTION: return change_protection(o, row.mask, on);
    case EDIT_LIST: return -1;
  }
  return -1;
}

// Stores the changed bytes back into the element or the stored occurrence.
int commit(const Op &o) {
  // change() has already written to the group record itself, so nothing is left to store.
  if (o.kind == REF_GROUP) return 0;
  // A stored occurrence without data needs a buffer before its flags can be written back.
  if (o.kind == REF_STORED_OCC && !o.ref->data && edit_ref_blank_buffer(o.ref) < 0) return -1;
  if (o.kind == REF_STORED_OCC && edit_scroll_write_back(o.ref) < 0) return -1;
  if (o.kind != REF_STORED_OCC) edit_ref_commit(o.ref, 0);
  return 0;
}

// One bit operation on a reference.
int one_bit(edit_item_ref *ref, int op, int bit, bool occ_level) {
  if (!ref) return -1;
  Op o{ref, ref->kind & REF_KIND_MASK, occ_level};
  // Bit value 4 of op is dropped before the action is compared, so an op with or without it acts
  // alike here.
  const int action = op & ~4;
  const bool writes = action == BIT_SET || action == BIT_TOGL;
  // An occurrence with no data behind it can be reached only by a set or toggle at occurrence
  // level, for which commit() makes the buffer.
  if ((ref->flags & REF_NO_DATA) && o.kind == REF_STORED_OCC && !(occ_level && writes)) return -1;
  if (bit < 0 || bit > 28) return -2;
  if (o.kind > REF_STORED_OCC && o.kind != REF_GROUP) return -1;
  if (!allowed(o.kind, bit)) return -3;
  const int old = test(o, bit);
  // Any action outside the range from BIT_CLR to BIT_TOGL is a plain test and ends here.
  if (action < BIT_CLR || action > BIT_TOGL) return old;
  const bool on = action == BIT_SET || (action == BIT_TOGL && !old);
  // A fixed bit answers normally when it already has the wanted state. A toggle always wants the
  // other state and so gets -3.
  if (!kRows[bit].changeable) return (on ? 1 : 0) == old ? old : -3;
  if ((on ? 1 : 0) == old) {
    // Clearing every protection bit goes on while not all are set (any that
    // are set are cleared, and the driver hears of it); an occurrence
    // that gets its own protection for the first time goes on too.
    const bool clear_some = bit == B_ALLPROTECT && !on &&
                            !(prop_compat_flags() & APP_CLEAR_PROTECTION_WHEN_ALL_SET);
    // Without this, setting a protection the element already has would return early and the
    // occurrence would never get its own nibble.
    const bool own_copy = occ_level && protection_bit(bit) &&
                          (o.kind == REF_SHOWN_OCC || o.kind == REF_STORED_OCC) &&
                          !(ref->elem_flags[2] & kOprotect);
    if (!clear_some && !own_copy) return old;
  }
  // The hook is called before any byte changes and receives the old state; requests that would
  // change nothing have already returned.
  if (pi_notify_hook && o.kind <= REF_STORED_OCC) {
    struct {
      void *element;
      int occurrence;
      int old;
    } data{ref->object, ref->occurrence, old};
    pi_notify_hook(PI_N_FIELD_PROTECT, bit, &data);
  }
  uint8_t saved[4];
  // Keeps the four bytes so that a refused change can put them back before returning.
  std::memcpy(saved, ref->elem_flags, 4);
  if (change(o, bit, on) != 0) {
    std::memcpy(ref->elem_flags, saved, 4);
    // change() can refuse only a selection, whose mask is 0x10, or a mask edit, whose value is 6
    // or 7. The first gives -1 and the others -3.
    return kRows[bit].mask == 0x10 ? -1 : -3;
  }
  if (commit(o) != 0) return -1;
  // The element is marked for redrawing here only when no presentation hook is installed, and only
  // for the three bits listed.
  if (!pi_notify_hook && (o.kind == REF_ELEMENT || o.kind == REF_SHOWN_OCC) &&
      (bit == 21 || bit == B_ALLPROTECT || bit == B_SELECTED))
    disp_mark_element(element_of(o));
  return old;
}

// Builds the reference with the current screen's local-data-block pending
// flag off, so that it names the screen's own field, not a block's namesake.
template <typename Build>
edit_item_ref *own_ref(Build build, edit_item_ref *r) {
  // The pending flag is raised again only if it was up before, so a screen without it is left as
  // found.
  scr_record *s = exe_current_screen();
  const uint32_t pending = s ? (s->sflags & SF_ENTRY_PENDING) : 0;
  if (pending) s->sflags &= ~static_cast<uint32_t>(SF_ENTRY_PENDING);
  edit_item_ref *ref = build(r);
  if (pending) s->sflags |= pending;
  return ref;
}

// Builds the reference in a local, runs one_bit() and frees it. A build that yields null gives -1
// and leaves nothing to free.
template <typename Build>
int with_ref(Build build, int op, int bit, bool occ_level) {
  edit_item_ref r;
  edit_ref_init(&r);
  edit_item_ref *ref = own_ref(build, &r);
  int rc = one_bit(ref, op, bit, occ_level);
  if (ref) edit_ref_free(ref, 0);
  return rc;
}

// Whole array: every occurrence in turn from the first that carries the bit.
int whole_array(edit_item_ref *ref, int op, int bit) {
  // Returns 0 when any occurrence visited had the bit clear, and 1 when all had it set. A failure
  // on the first occurrence is -1 whatever its cause, while a later one just ends the walk.
  if (!ref) return -1;
  const int kind = ref->kind & REF_KIND_MASK;
  if (kind > REF_STORED_OCC) return -1;
  fld_record *f = static_cast<fld_element *>(ref->object)->field;
  int occ = 1;
  if (fld_scroll_info *sc = f->scroll) {
    const int action = op & ~4;
    // The scroll record keeps flag bytes of its own, and a protection change is applied to them as
    // well as to each occurrence visited.
    if (protection_bit(bit) && action >= BIT_CLR && action <= BIT_TOGL) {
      const uint8_t mask = kRows[bit].mask;
      uint8_t &t = sc->elem_flags[2];
      if (action == BIT_SET) t |= mask;
      else if (action == BIT_CLR) t = static_cast<uint8_t>(t & ~mask);
      else t ^= mask;
    }
    // Occurrences scrolled off the screen accept only these bits, so for any other bit the walk
    // begins at the top occurrence shown. With top_occ at 5 it starts there, since occurrence 1
    // would be refused and end the call with -1.
    const bool stored_bit = bit == B_VALIDED || bit == B_MDT || (bit >= B_EPROTECT && bit <= B_OPROTECT);
    if (!stored_bit) occ = sc->top_occ > 0 ? sc->top_occ : 1;
  }
  if (occ != ref->occurrence && !edit_ref_occur(ref, occ, REF_READ)) return -1;
  int result = one_bit(ref, op, bit, false);
  if (result < 0) return -1;
  bool zero_seen = result == 0;
  while (edit_ref_occur(ref, ++occ, REF_READ)) {
    int r = one_bit(ref, op, bit, false);
    if (r < 0) break;
    // The first 0 sticks: old states 1, 0, 1 give 0.
    if (!zero_seen) result = r;
    if (r == 0) zero_seen = true;
  }
  return result;
}

}  // namespace

extern "C" {

// Works on a reference the caller owns and doesn't free it; protection changes apply at occurrence
// level.
int edit_ref_bitop(edit_item_ref *ref, int op, int bit) { return one_bit(ref, op, bit, true); }

int sm_bitop(int n, int op, int bit) {
  return with_ref([&](edit_item_ref *r) { return edit_ref_resolve(r, nullptr, n, 0, 0, REF_READ); }, op, bit, false);
}
int sm_n_bitop(const char *name, int op, int bit) {
  return with_ref([&](edit_item_ref *r) { return edit_ref_resolve(r, name, 0, 0, 0, REF_READ); }, op, bit, false);
}
int sm_e_bitop(const char *name, int element, int op, int bit) {
  return with_ref([&](edit_item_ref *r) { return edit_ref_resolve(r, name, 0, element, 0, REF_READ); }, op, bit,
                  false);
}
// Unlike the forms without an occurrence number, this one and sm_o_bitop() change the occurrence's
// own protection.
int sm_i_bitop(const char *name, int occ, int op, int bit) {
  return with_ref([&](edit_item_ref *r) { return edit_ref_resolve(r, name, 0, 0, occ, REF_READ); }, op, bit, true);
}
int sm_o_bitop(int n, int occ, int op, int bit) {
  return with_ref([&](edit_item_ref *r) { return edit_ref_resolve(r, nullptr, n, 0, occ, REF_READ); }, op, bit,
                  true);
}

// Makes the field's screen current while the reference is built and used, then restores the
// previous one. A field without a screen gives -1.
int edit_bitop_in_screen(fld_record *field, int occ, int op, int bit) {
  if (!field || !field->screen) return -1;
  scr_record *was = exe_current_screen();
  exe_set_current_screen(field->screen);
  int rc = with_ref([&](edit_item_ref *r) { return edit_ref_of_field_occ(r, field, occ, REF_READ); }, op, bit,
                    true);
  exe_set_current_screen(was);
  return rc;
}

int sm_t_bitop(int n, int op, int bit) {
  // Checked here because whole_array() would turn the -2 from one_bit() into -1.
  if (bit < 0 || bit > 28) return -2;
  edit_item_ref r;
  edit_ref_init(&r);
  edit_item_ref *ref =
      own_ref([&](edit_item_ref *x) { return edit_ref_resolve(x, nullptr, n, 0, 1, REF_READ); }, &r);
  int rc = whole_array(ref, op, bit);
  if (ref) edit_ref_free(ref, 0);
  return rc;
}

int sm_a_bitop(const char *name, int op, int bit) {
  if (bit < 0 || bit > 28) return -2;
  edit_item_ref r;
  edit_ref_init(&r);
  edit_item_ref *ref =
      own_ref([&](edit_item_ref *x) { return edit_ref_resolve(x, name, 0, 0, 1, REF_READ); }, &r);
  int rc = whole_array(ref, op, bit);
  if (ref) edit_ref_free(ref, 0);
  return rc;
}

}  // extern "C"

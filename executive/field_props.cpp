// Field property calls: data type, lengths, null, yes and no tests and
// amount stripping, in every addressing form.
#include "executive/field_props.h"

#include <cstring>

#include "executive/amounts.h"
#include "executive/field_ref.h"
#include "executive/field_types.h"
#include "executive/field_values.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "screen/object_ids.h"
#include "screen/objects.h"

namespace {

// Builds the reference of an address, runs fn on it, frees it; `none` when
// the address does not resolve.
template <typename R, typename Fn>
R with_ref(const char *name, int field, int element, int occurrence, int mode, R none, Fn fn) {
  edit_item_ref ref;
  // A non-null name wins and the field number is passed as 0. Zero for element or occurrence means
  // not given, which is how one helper serves all the address forms below.
  if (!edit_ref_resolve(&ref, name, name ? 0 : field, element, occurrence, mode)) return none;
  // fn runs while the reference is alive. Its result must not point into ref.data, because the
  // next step releases a buffer the reference owns.
  R r = fn(&ref);
  edit_ref_free(&ref, 0);
  return r;
}

// The counterpart for an object id in an id space. It passes follow_link 0, so it reads the
// object's own value rather than that of a linked block namesake. Occurrence 0 is taken as 1, and
// an object that is neither field nor group gives `none`.
template <typename R, typename Fn>
R with_id(int space, int id, int occurrence, int mode, R none, Fn fn) {
  edit_item_ref ref;
  edit_ref_init(&ref);
  void *obj = obj_by_id(space, id);
  if (!obj || !edit_ref_of_object(&ref, obj, occurrence, mode, 0)) return none;
  R r = fn(&ref);
  edit_ref_free(&ref, 0);
  return r;
}

// Kinds up to REF_STORED_OCC keep an fld_element in ref->object, so the cast holds for them alone.
// Groups and properties store something else there and get null.
const fld_record *field_of(const edit_item_ref *ref) {
  if (!ref || !ref->object || (ref->kind & REF_KIND_MASK & ~REF_ON_LDB) > REF_STORED_OCC) return nullptr;
  return static_cast<const fld_element *>(ref->object)->field;
}

int type_of(const edit_item_ref *ref, int *precision) { return edit_ref_ftype(ref, precision, nullptr); }

// Items without a field record use the length set when the reference was filled: a group with 12
// occurrences has length 2, the digits of 12, and a property has 255.
int length_of(const edit_item_ref *ref) {
  const fld_record *f = field_of(ref);
  return f ? edit_fld_data_length(f) : ref->length;
}

// The text is thrown away and the return value of edit_ref_read is the answer. Lengths are stored
// through an unsigned char, at most 255, so 260 bytes hold the text and its terminator.
int dlength_of(const edit_item_ref *ref) {
  char buf[260];
  return edit_ref_read(buf, ref);
}

int null_of(const edit_item_ref *ref) { return edit_ref_is_null(ref); }
int yes_of(const edit_item_ref *ref) { return edit_ref_is_yes(ref, 0); }
int no_of(const edit_item_ref *ref) { return edit_ref_is_yes(ref, 1); }

// Strips the item's amount format off text, or off the item's own text in a
// fresh scratch buffer.
char *strip_of(edit_item_ref *ref, char *text) {
  // The callers resolve with REF_STRUCTURE, which may leave the value unfetched. It is fetched
  // here by refilling the same occurrence with REF_READ, and only when the caller gave no text.
  if (!text) {
    if (!edit_ref_occur(ref, ref->occurrence, REF_READ)) return nullptr;
    // The scratch buffer does not belong to the reference, so the returned pointer outlives the
    // edit_ref_free in with_ref.
    text = rt_scratch_buffer();
    if (edit_ref_read(text, ref) < 0) text[0] = '\0';
  }
  return edit_strip_amount(text, edit_amount_of(ref));
}

}  // namespace

extern "C" {

// Example: with bits[2] = 0x03 the result is 3. With bits[2] = 0x83 the top bit is set, so bits[3]
// decides, and 0x04 there gives 4.
int edit_protection(const uint8_t *bits) {
  if (!bits) return 0;
  return (bits[2] & 0x80) ? bits[3] & 0x0F : bits[2] & 0x0F;
}

int edit_fld_data_length(const fld_record *f) {
  if (!f) return 0;
  int n = f->length;
  if (f->tag_bits & 0x0001)
    if (auto *sh = reinterpret_cast<const fld_shift_info *>(ext_find(const_cast<ext_node **>(&f->ext), EXT_SHIFT)))
      n = sh->max_length;
  // A check box of length 10 holds 6 characters. One of length 3 would come to -1, which the
  // return below raises to 0.
  if (f->widget_type == WT_RADIO || f->widget_type == WT_CHECK) n -= 4;
  return n < 0 ? 0 : n;
}

int sm_ftype(int field, int *precision) {
  // Cleared before resolving, so a caller that passes precision reads 0 there when the address
  // does not resolve.
  if (precision) *precision = 0;
  return with_ref(nullptr, field, 0, 0, REF_STRUCTURE, 0, [&](edit_item_ref *r) { return type_of(r, precision); });
}
int sm_n_ftype(const char *name, int *precision) {
  if (precision) *precision = 0;
  return with_ref(name, 0, 0, 0, REF_STRUCTURE, 0, [&](edit_item_ref *r) { return type_of(r, precision); });
}

int sm_length(int field) { return with_ref(nullptr, field, 0, 0, REF_STRUCTURE, 0, length_of); }
int sm_n_length(const char *name) { return with_ref(name, 0, 0, 0, REF_STRUCTURE, 0, length_of); }

// An address that does not resolve gives -1 here, which keeps it apart from a length of 0.
// REF_READ is needed because the length is that of the current value, not of the field.
int sm_dlength(int field) { return with_ref(nullptr, field, 0, 0, REF_READ, -1, dlength_of); }
int sm_n_dlength(const char *name) { return with_ref(name, 0, 0, 0, REF_READ, -1, dlength_of); }
int sm_e_dlength(const char *name, int element) { return with_ref(name, 0, element, 0, REF_READ, -1, dlength_of); }
int sm_i_dlength(const char *name, int occurrence) {
  return with_ref(name, 0, 0, occurrence, REF_READ, -1, dlength_of);
}
int sm_o_dlength(int field, int occurrence) {
  return with_ref(nullptr, field, 0, occurrence, REF_READ, -1, dlength_of);
}

// Compares the first character of the value with the first two message letters. A value that
// matches neither pair is neither yes nor no, so a 0 from one test does not imply a 1 from the
// other.
int edit_ref_is_yes(const edit_item_ref *ref, int no) {
  if (!ref || !ref->data) return 0;
  const char *letters = no ? msg_no_letters() : msg_yes_letters();
  const char c = ref->data[0];
  if (!c || !letters) return 0;
  return (c == letters[0] || c == letters[1]) ? 1 : 0;
}

// The null tests give -1 for an address that does not resolve, while the yes and no tests below
// give 0 for it.
int sm_null(int field) { return with_ref(nullptr, field, 0, 0, REF_READ, -1, null_of); }
int sm_n_null(const char *name) { return with_ref(name, 0, 0, 0, REF_READ, -1, null_of); }
int sm_e_null(const char *name, int element) { return with_ref(name, 0, element, 0, REF_READ, -1, null_of); }
int sm_i_null(const char *name, int occurrence) { return with_ref(name, 0, 0, occurrence, REF_READ, -1, null_of); }
int sm_o_null(int field, int occurrence) { return with_ref(nullptr, field, 0, occurrence, REF_READ, -1, null_of); }
int edit_null_by_id(int id, int occurrence) { return with_id(0, id, occurrence, REF_READ, -1, null_of); }

int sm_is_yes(int field) { return with_ref(nullptr, field, 0, 0, REF_READ, 0, yes_of); }
int sm_n_is_yes(const char *name) { return with_ref(name, 0, 0, 0, REF_READ, 0, yes_of); }
int sm_e_is_yes(const char *name, int element) { return with_ref(name, 0, element, 0, REF_READ, 0, yes_of); }
int sm_i_is_yes(const char *name, int occurrence) { return with_ref(name, 0, 0, occurrence, REF_READ, 0, yes_of); }
int sm_o_is_yes(int field, int occurrence) { return with_ref(nullptr, field, 0, occurrence, REF_READ, 0, yes_of); }
int edit_is_yes_by_id(int id, int occurrence) { return with_id(0, id, occurrence, REF_READ, 0, yes_of); }

int sm_is_no(int field) { return with_ref(nullptr, field, 0, 0, REF_READ, 0, no_of); }
int sm_n_is_no(const char *name) { return with_ref(name, 0, 0, 0, REF_READ, 0, no_of); }
int sm_e_is_no(const char *name, int element) { return with_ref(name, 0, element, 0, REF_READ, 0, no_of); }
int sm_i_is_no(const char *name, int occurrence) { return with_ref(name, 0, 0, occurrence, REF_READ, 0, no_of); }
int sm_o_is_no(int field, int occurrence) { return with_ref(nullptr, field, 0, occurrence, REF_READ, 0, no_of); }
int edit_is_no_by_id(int id, int occurrence) { return with_id(0, id, occurrence, REF_READ, 0, no_of); }

int edit_obj_is_yes(int space, int id, int occurrence) { return with_id(space, id, occurrence, REF_READ, 0, yes_of); }
int edit_obj_is_no(int space, int id, int occurrence) { return with_id(space, id, occurrence, REF_READ, 0, no_of); }
int edit_obj_is_null(int space, int id, int occurrence) {
  // The comparison folds the -1 of a missing object into 0, so callers get a plain truth value.
  return with_id(space, id, occurrence, REF_READ, -1, null_of) > 0 ? 1 : 0;
}

char *sm_strip_amt_ptr(int field, char *text) {
  // The item is resolved even when text is given, since the amount format comes from it. R is
  // named explicitly because a bare nullptr for `none` would otherwise deduce std::nullptr_t
  // instead of char *.
  return with_ref<char *>(nullptr, field, 0, 0, REF_STRUCTURE, nullptr,
                          [&](edit_item_ref *r) { return strip_of(r, text); });
}
char *sm_n_strip_amt_ptr(const char *name, char *text) {
  return with_ref<char *>(name, 0, 0, 0, REF_STRUCTURE, nullptr, [&](edit_item_ref *r) { return strip_of(r, text); });
}
char *sm_e_strip_amt_ptr(const char *name, int element, char *text) {
  return with_ref<char *>(name, 0, element, 0, REF_STRUCTURE, nullptr,
                          [&](edit_item_ref *r) { return strip_of(r, text); });
}
char *sm_i_strip_amt_ptr(const char *name, int occurrence, char *text) {
  return with_ref<char *>(name, 0, 0, occurrence, REF_STRUCTURE, nullptr,
                          [&](edit_item_ref *r) { return strip_of(r, text); });
}
char *sm_o_strip_amt_ptr(int field, int occurrence, char *text) {
  return with_ref<char *>(nullptr, field, 0, occurrence, REF_STRUCTURE, nullptr,
                          [&](edit_item_ref *r) { return strip_of(r, text); });
}

}  // extern "C"

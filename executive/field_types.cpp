// The data type of an item for the database side, and the null, empty and
// amount tests that go with it.
#include "executive/field_types.h"

#include <cstring>

#include "executive/amounts.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/number_fields.h"
#include "executive/scroll_store.h"
#include "foundation/runtime_options.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/props_core.h"

namespace {

// These codes share the low five bits under EDIT_FT_MASK, so the flag bits from 0x20 up can be
// added without touching them. kOmit is the exception: edit_ref_ftype turns it into EDIT_FT_OMIT
// and never returns it as a type.
constexpr int kOmit = 1, kText = 2, kUnsigned = 4, kDouble = 8, kAmount = 17, kDate = 18, kYesNo = 19;

const fld_record *field_of(const edit_item_ref *ref) {
  // Only the kinds up to REF_STORED_OCC keep an element in `object`, so the kind has to be tested
  // before the cast; a property reference, for one, keeps a number there.
  if (!ref || !ref->object || (ref->kind & REF_KIND_MASK) > REF_STORED_OCC) return nullptr;
  return static_cast<const fld_element *>(ref->object)->field;
}

// The type the character edit gives: digits make unsigned integers, numeric
// text doubles with the run-time decimal places (257: no fixed precision),
// yes/no its own type, anything else text.
int from_character_edit(const edit_item_ref *ref, int *precision) {
  // The character edit is the low half of the first flag byte; the upper bits carry other marks
  // such as 0x10 for required, so they are masked off first.
  switch (ref->elem_flags[0] & 0x0F) {
    case N_DIGIT: return kUnsigned;
    case N_YES_NO: return kYesNo;
    case N_NUMERIC:
      *precision = sm_option(DECIMAL_PLACES, RT_OPTION_QUERY);
      return kDouble;
    default: return kText;
  }
}

// The occurrence's bytes padded with blanks to the item's length.
int padded_text(const edit_item_ref *ref, char *buffer) {
  // The buffer needs length + 1 bytes. Data "AB" in an item of length 5 becomes "AB" and three
  // blanks, and the result is 5, not 2.
  int n = ref->length;
  std::memset(buffer, ' ', size_t(n));
  if (ref->data) {
    int k = 0;
    while (k < n && ref->data[k]) ++k;
    std::memcpy(buffer, ref->data, size_t(k));
  }
  buffer[n] = '\0';
  return n;
}

}  // namespace

extern "C" {

int edit_ref_ftype(const edit_item_ref *ref, int *decimals, const ext_edit_record **edit) {
  // Both outputs are reset before the first return, so a caller that gets 0 or the plain text type
  // never reads a stale precision or edit.
  if (decimals) *decimals = 0;
  if (edit) *edit = nullptr;
  if (!ref) return 0;
  const int kind = ref->kind & REF_KIND_MASK;
  if (kind == REF_VARIABLE || kind == REF_CONSTANT || kind == REF_PROPERTY) return kText;
  const fld_record *f = field_of(ref);
  if (!f) return 0;
  ext_node **list = const_cast<ext_node **>(&f->ext);
  int type = 0, flags = 0, precision = 0;
  const ext_edit_record *by = nullptr;
  int len = 0;
  // An explicit data type wins over all other edits. Its first byte holds the type in the low half
  // and the precision in the high half: 0x28 gives type 8 (double) with precision 2.
  if (const uint8_t *ct = ext_edit_data(list, ED_CTYPE, &len); ct && len >= 1) {
    const int code = ct[0] & 0x0F;
    // An omit code names no type, so `type` stays 0 and the search below still finds one; the flag
    // is added to whatever that gives.
    if (code == kOmit) {
      flags |= EDIT_FT_OMIT;
    } else {
      type = code;
      precision = ct[0] >> 4;
      by = ext_edit_find(list, ED_CTYPE);
    }
  }
  if (!type) {
    // Each test assigns `by`, so when date/time and amount edits are both absent it ends up null,
    // which tells the caller that the character edit decided.
    if ((by = ext_edit_find(list, ED_SDATETIME)) || (by = ext_edit_find(list, ED_UDATETIME))) {
      type = kDate;
    } else if ((by = ext_edit_find(list, ED_AMOUNT))) {
      type = kAmount;
      if (const edit_amount_format *a = edit_amount_of(ref)) precision = a->min_decimals;
    } else {
      type = from_character_edit(ref, &precision);
    }
  }
  if (decimals) *decimals = precision;
  if (edit) *edit = by;
  if (ext_edit_find(list, ED_NULLFLD)) flags |= EDIT_FT_NULLABLE;
  if (ref->elem_flags[0] & 0x10) flags |= EDIT_FT_REQUIRED;
  if (ref->elem_flags[1] & 0x40) flags |= EDIT_FT_WRAPPED;
  // A required, nullable double comes out as 8 | 0x20 | 0x40 = 0x68; callers mask with
  // EDIT_FT_MASK to get the 8 back.
  return type | flags;
}

int edit_ref_date_format(const edit_item_ref *ref, char *buffer, int size) {
  const fld_record *f = field_of(ref);
  if (!f || !buffer || size <= 0) return 0;
  ext_node **list = const_cast<ext_node **>(&f->ext);
  int len = 0;
  const uint8_t *d = ext_edit_data(list, ED_SDATETIME, &len);
  if (!d) d = ext_edit_data(list, ED_UDATETIME, &len);
  if (!d || len <= 0) {
    buffer[0] = '\0';
    return 0;
  }
  // The copy stops at the edit's length, at a zero byte or at size - 1, so there is room for the
  // terminator. With size 4, a six-character format gives its first three characters and the
  // result 3.
  int n = 0;
  while (n < len && n < size - 1 && d[n]) ++n;
  std::memcpy(buffer, d, size_t(n));
  buffer[n] = '\0';
  return n;
}

int edit_ref_is_null(const edit_item_ref *ref) {
  if (!ref) return -1;
  const fld_record *f = field_of(ref);
  // In a word-wrapped array only the first line can hold the null value,
  // and only while the text fits on it.
  const bool wrapped = ref->elem_flags[1] & 0x40;
  if (wrapped && ref->occurrence > 1) return 0;
  edit_null_text null{};
  if (!f || !edit_field_null_text(f, &null)) return 0;
  if (wrapped && scrl_count_used(const_cast<edit_item_ref *>(ref)) >= 2) return 0;
  char text[256];
  // The padding makes n the full item length, so a null text laid out over the whole item is
  // compared with its trailing blanks included.
  int n = padded_text(ref, text);
  return edit_text_matches_null(text, &null, n, ref->elem_flags) ? 1 : 0;
}

int edit_ref_text_is_empty(const edit_item_ref *ref, const char *text, int length) {
  const fld_record *f = field_of(ref);
  edit_null_text null{};
  // A null reference is allowed here: field_of then gives null, and the text is judged without a
  // null value or a keystroke filter.
  const bool has_null = f && edit_field_null_text(f, &null);
  return edit_text_is_empty(has_null ? &null : nullptr, text, length, ref ? ref->elem_flags : nullptr);
}

char *edit_ref_strip_amount(const edit_item_ref *ref, char *text, const edit_amount_format *format) {
  if (!text) return nullptr;
  if (!format) format = edit_amount_of(ref);
  if (!format) return nullptr;
  return edit_strip_amount(text, format);
}

}  // extern "C"

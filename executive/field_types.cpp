// The data type of an item for the database side, and the null, empty and
// amount tests that go with it.
#include "executive/field_types.h"

#include <cstring>

#include "executive/amounts.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/props_core.h"

namespace {

constexpr int kText = 2, kInt = 3, kDouble = 8, kAmount = 17, kDate = 18;

const fld_record *field_of(const edit_item_ref *ref) {
  if (!ref || !ref->object || (ref->kind & REF_KIND_MASK) > REF_STORED_OCC) return nullptr;
  return static_cast<const fld_element *>(ref->object)->field;
}

// The type the character edit gives: digits make integers, numeric text
// makes doubles, anything else is text.
int from_character_edit(const edit_item_ref *ref) {
  switch (ref->elem_flags[0] & 0x0F) {
    case N_DIGIT: return kInt;
    case N_NUMERIC: return kDouble;
    default: return kText;
  }
}

// The occurrence's bytes padded with blanks to the item's length.
int padded_text(const edit_item_ref *ref, char *buffer) {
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
  if (decimals) *decimals = -1;
  if (edit) *edit = nullptr;
  const fld_record *f = field_of(ref);
  if (!f) return 0;
  ext_node **list = const_cast<ext_node **>(&f->ext);
  int type = 0;
  const ext_edit_record *by = nullptr;
  int len = 0;
  if (const uint8_t *ct = ext_edit_data(list, ED_CTYPE, &len); ct && len >= 1) {
    int code = ct[0] & 0x0F;
    if (code >= PV_CHAR_STRING) {
      type = code;
      by = ext_edit_find(list, ED_CTYPE);
      if (decimals && code >= PV_FLOAT && code != PV_HEX_DEC) *decimals = ct[0] >> 4;
    }
  }
  if (!type) {
    if ((by = ext_edit_find(list, ED_SDATETIME)) || (by = ext_edit_find(list, ED_UDATETIME)))
      type = kDate;
    else if ((by = ext_edit_find(list, ED_AMOUNT)))
      type = kAmount;
    else
      type = from_character_edit(ref);
  }
  if (edit) *edit = by;
  if (ext_edit_find(list, ED_NULLFLD)) type |= EDIT_FT_NULLABLE;
  if (ref->elem_flags[0] & 0x10) type |= EDIT_FT_REQUIRED;
  if (ref->elem_flags[1] & 0x40) type |= EDIT_FT_WRAPPED;
  return type;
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
  int n = 0;
  while (n < len && n < size - 1 && d[n]) ++n;
  std::memcpy(buffer, d, size_t(n));
  buffer[n] = '\0';
  return n;
}

int edit_ref_is_null(const edit_item_ref *ref) {
  const fld_record *f = field_of(ref);
  edit_null_text null{};
  if (!f || !edit_field_null_text(f, &null)) return 0;
  char text[256];
  int n = padded_text(ref, text);
  return edit_text_matches_null(text, &null, n, ref->elem_flags) ? 1 : 0;
}

int edit_ref_text_is_empty(const edit_item_ref *ref, const char *text, int length) {
  const fld_record *f = field_of(ref);
  edit_null_text null{};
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

// Numeric field values: the sm_dtofield, sm_dblval and sm_lngval families.
#include "executive/number_fields.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/amounts.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "foundation/runtime_options.h"
#include "screen/edits.h"
#include "screen/object_ids.h"

namespace {

constexpr int kTypeEdit = 16;   // data type: low nibble the C type, high nibble the precision
constexpr int kScaleEdit = 14;  // scale settings: byte 8 the implied decimals

// The decimals a write uses: the data type's precision, else a scale's
// implied decimals, else run-time option 78.
int item_decimals(const edit_item_ref *ref, int *from_type) {
  *from_type = 0;
  // This stays the answer when neither edit supplies a count. It can be EDIT_DECIMALS_FREE, which
  // the formatter takes as no fixed number of places.
  int decimals = sm_option(DECIMAL_PLACES, RT_OPTION_QUERY);
  // The len field counts two bytes more than the data, so len > 2 means data byte 0 exists. For
  // 0x23 the low nibble 3 passes the test and the high nibble gives 2 decimals; a low nibble of 2
  // or less falls through to the scale edit.
  if (const ext_edit_record *t = fld_ref_edit(ref, kTypeEdit); t && t->len > 2 && (t->data[0] & 0x0F) > 2) {
    *from_type = 1;
    return t->data[0] >> 4;
  }
  if (const ext_edit_record *sc = fld_ref_edit(ref, kScaleEdit); sc && sc->len > 2 + 8) {
    // Data of 9 or 10 bytes holds the count in byte 8. With 12 bytes the count is the two
    // characters in bytes 10 and 11.
    const int data_len = sc->len - 2;
    if (data_len <= 10) return sc->data[8];
    // The older form writes the decimals as text from data byte 10 on.
    std::string digits(reinterpret_cast<const char *>(sc->data + 10), static_cast<size_t>(data_len - 10));
    return std::atoi(digits.c_str());
  }
  return decimals;
}

// Resolves the item, runs fn on it and releases the reference afterwards, also when nothing was
// resolved. fn must therefore accept null, and its result must not point into the reference.
template <typename Fn>
auto with_ref(const char *name, int field, int element, int occurrence, Fn fn) {
  edit_item_ref ref;
  edit_item_ref *r = edit_ref_resolve(&ref, name, field, element, occurrence, REF_READ);
  auto result = fn(r);
  edit_ref_free(&ref, 0);
  return result;
}

template <typename Fn>
auto with_object(int space, int object_id, int occurrence, Fn fn) {
  void *object = obj_by_id(space, object_id);
  edit_item_ref ref;
  // Initialised before the lookup result is tested, because edit_ref_free runs below even when the
  // object is unknown and the reference was never filled.
  edit_ref_init(&ref);
  edit_item_ref *r = object ? edit_ref_of_object(&ref, object, occurrence, REF_READ, 1) : nullptr;
  auto result = fn(r);
  edit_ref_free(&ref, 0);
  return result;
}

// The digit rule: all digits in order, negative when a "-" occurs anywhere.
long digit_value(const char *text) {
  if (!text) return 0;
  unsigned long value = 0;
  bool negative = false;
  for (const char *p = text; *p; ++p) {
    if (*p == '-') negative = true;
    // Points, commas and blanks are passed over, so "12.50-" gives -1250. The sum is unsigned so
    // that too many digits wrap around instead of overflowing a signed long.
    if (*p >= '0' && *p <= '9') value = value * 10 + static_cast<unsigned long>(*p - '0');
  }
  return negative ? -static_cast<long>(value) : static_cast<long>(value);
}

}  // namespace

extern "C" {

int edit_put_double(edit_item_ref *ref, double value, const char *format) {
  if (!ref) return -1;
  int from_type = 0;
  const int decimals = item_decimals(ref, &from_type);
  const edit_amount_format *amount = edit_amount_of(ref);
  const char *formatted = edit_format_double(value, format, decimals, from_type, amount);
  // A result that does not fit the formatter is refused rather than cut.
  if (!formatted) return -1;
  // Copied at once, since the formatter's shared buffer is overwritten by its next call.
  std::string text(formatted);
  int failed = 0;
  // Looking at two characters lets "-5" through to the amount format while "inf" and "-inf" are
  // stored as they are.
  if (amount && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                 (!text.empty() && std::isdigit(static_cast<unsigned char>(text[1]))))) {
    std::string buf = text;
    // The amount format is applied in place, so the buffer is widened to the item's length, or
    // kept at the text's if that is longer, plus a terminator.
    buf.resize(std::max<size_t>(buf.size(), ref->length) + 1, '\0');
    if (edit_amt_format_text(buf.data(), amount, ref))
      text = buf.c_str();
    else
      failed = 1;
  }
  // The store happens even after a failed amount format; -2 then replaces the store's own result,
  // so a caller cannot tell from it whether the store worked.
  int rc = edit_ref_store(ref, text.c_str());
  return failed ? -2 : rc;
}

int sm_o_dtofield(int field, int occurrence, double value, const char *format) {
  return with_ref(nullptr, field, 0, occurrence, [&](edit_item_ref *r) { return edit_put_double(r, value, format); });
}
int sm_dtofield(int field, double value, const char *format) { return sm_o_dtofield(field, 0, value, format); }
int sm_e_dtofield(const char *name, int element, double value, const char *format) {
  return with_ref(name, 0, element, 0, [&](edit_item_ref *r) { return edit_put_double(r, value, format); });
}
int sm_i_dtofield(const char *name, int occurrence, double value, const char *format) {
  return with_ref(name, 0, 0, occurrence, [&](edit_item_ref *r) { return edit_put_double(r, value, format); });
}
int sm_n_dtofield(const char *name, double value, const char *format) {
  return sm_i_dtofield(name, 0, value, format);
}
int edit_obj_put_double(int space, int object_id, int occurrence, double value, const char *format) {
  return with_object(space, object_id, occurrence,
                     [&](edit_item_ref *r) { return edit_put_double(r, value, format); });
}

// Strips the amount formatting from a copy, so the field itself is unchanged. Only the first 255
// characters count, and text that does not start with a number reads as 0.0.
double edit_ref_dblval(const edit_item_ref *ref) {
  if (!ref) return 0.0;
  char text[257];
  std::string buf(static_cast<size_t>(ref->length) + 1, '\0');
  edit_ref_read(buf.data(), ref);
  std::strncpy(text, buf.c_str(), 255);
  text[255] = '\0';
  edit_strip_amount(text, edit_amount_of(ref));
  return std::atof(text);
}

double sm_o_dblval(int field, int occurrence) {
  return with_ref(nullptr, field, 0, occurrence, [](edit_item_ref *r) { return edit_ref_dblval(r); });
}
double sm_dblval(int field) { return sm_o_dblval(field, 0); }
double sm_e_dblval(const char *name, int element) {
  return with_ref(name, 0, element, 0, [](edit_item_ref *r) { return edit_ref_dblval(r); });
}
double sm_i_dblval(const char *name, int occurrence) {
  return with_ref(name, 0, 0, occurrence, [](edit_item_ref *r) { return edit_ref_dblval(r); });
}
double sm_n_dblval(const char *name) { return sm_i_dblval(name, 0); }
double edit_obj_dblval(int space, int object_id, int occurrence) {
  return with_object(space, object_id, occurrence, [](edit_item_ref *r) { return edit_ref_dblval(r); });
}

// The long readers work on the field's text directly, without edit_strip_amount, so a fraction's
// digits join the number: 12.50 reads as 1250 here. A null text pointer gives 0.
long sm_lngval(int field) { return digit_value(sm_fptr(field)); }
long sm_o_lngval(int field, int occurrence) { return digit_value(sm_o_fptr(field, occurrence)); }
long sm_n_lngval(const char *name) { return digit_value(sm_n_fptr(name)); }
long sm_e_lngval(const char *name, int element) { return digit_value(sm_e_fptr(name, element)); }
long sm_i_lngval(const char *name, int occurrence) { return digit_value(sm_i_fptr(name, occurrence)); }

}  // extern "C"

// Column values into screen values: numbers, texts, dates, amounts and
// binary data, each formatted the way its target wants it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "executive/amounts.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_types.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/number_fields.h"
#include "foundation/datetime.h"
#include "foundation/memory.h"
#include "foundation/util/text_scan.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "script/value.h"

using namespace fw::dbms;

namespace {

// A number with ten decimals, its trailing zeros (and a bare decimal
// point) cut.
std::string trimmed_fixed(double v) {
  char text[400];
  // 12.5 prints as 12.5000000000 and ends as "12.5"; 100 ends as "100", since the cut stops at the
  // decimal point and spares the zeros before it. The largest double needs about 320 characters,
  // which fit the buffer.
  std::snprintf(text, sizeof text, "%40.10f", v);
  char *p = text;
  while (*p == ' ') ++p;
  size_t n = std::strlen(p);
  while (n > 0 && p[n - 1] == '0') --n;
  // The decimal point is asked for because printf writes the one of the C locale, which need not
  // be a full stop.
  if (n > 0 && p[n - 1] == char(txt_clib_decimal_point())) --n;
  return std::string(p, n);
}

// Database properties of widgets read in the after-store step.
enum { DM_SETVALID = 145, DM_SELVALIDATE = 195 };

// after_store casts the object to a field element, so this test has to come before that cast.
bool field_kind(const edit_item_ref *ref) { return (ref->kind & REF_KIND_MASK) <= REF_STORED_OCC && ref->object; }

int target_type(const edit_item_ref *ref) { return edit_ref_ftype(ref, nullptr, nullptr) & EDIT_FT_MASK; }

// A null text, as a property reader may return, counts as no.
bool yes(const char *text) { return text && (text[0] == 'y' || text[0] == 'Y'); }

// Validation marks a widget's table-view properties ask for, once the
// transaction manager lends its property reader.
void after_store(const edit_item_ref *ref) {
  dbm_tm_prop_reader_fn reader = state().tm_prop_reader;
  if (!reader || !field_kind(ref)) return;
  fld_record *f = static_cast<fld_element *>(ref->object)->field;
  int number = f->elems[0].number;
  // The two properties are independent: the first just sets the validated bit, the second runs the
  // field's validation on the occurrence.
  if (yes(reader(f, DM_SETVALID, ref->occurrence))) sm_o_bitop(number, ref->occurrence, BIT_SET, N_VALIDED);
  if (yes(reader(f, DM_SELVALIDATE, ref->occurrence))) sm_o_fval(number, ref->occurrence);
}

// A word-wrapped target takes the whole text; its null text stays out of
// the way while the first occurrence is written.
void store_wrapped(edit_item_ref *ref, const char *text) {
  ext_node **edits = edit_ref_ext_head(ref);
  std::vector<uint8_t> null_edit;
  bool lifted = false;
  if (edits && ref->occurrence <= 1) {
    int len = 0;
    if (const uint8_t *d = ext_edit_data(edits, ED_NULLFLD, &len)) {
      // Copied out before the edit is removed, since d points at the edit's own bytes.
      null_edit.assign(d, d + len);
      // lifted is set only if the removal worked, so the edit is put back below exactly when it
      // was taken away.
      lifted = ext_edit_replace_type(edits, ED_NULLFLD, nullptr) == 0;
    }
  }
  // A wrapped text spans several occurrences; without the clearing, lines of a longer old text
  // would remain below a shorter new one. A blank text leaves just the cleared array.
  edit_clear_array(ref, 1);
  int n = int(std::strlen(text));
  while (n > 0 && text[n - 1] == ' ') --n;
  if (n > 0) edit_ww_ref_write(ref, text, n, -1);
  if (lifted) ext_edit_set(edits, ED_NULLFLD, null_edit.data(), int(null_edit.size()));
}

// An empty text is stored as one blank, which keeps it apart from a database null, for which
// convert_one stores "".
void store_text(edit_item_ref *ref, const char *text) { edit_ref_store(ref, *text ? text : " "); }

// The amount formatter works in place on a buffer of the item's length.
void amount_store(edit_item_ref *ref, const std::string &text) {
  // At most 255 characters are taken and the rest is filled with zero bytes up to 256, so the
  // formatter finds a terminated text with room to grow.
  std::string buffer = text.substr(0, 255);
  buffer.resize(std::max<size_t>(buffer.size(), 256), '\0');
  edit_ref_amt_format(ref, buffer.data());
}

int number_step(dbm_column *col, edit_item_ref *ref, double v) {
  char format[84] = "";
  if (col->format && col->format[0] == '%') {
    // The column's format lacks its conversion letter: "%8.2" becomes "%8.2f". 80 characters, the
    // letter and the terminator fit the 84 bytes.
    std::snprintf(format, sizeof format, "%.80sf", col->format);
  }
  int type = target_type(ref);
  // A column format, or a target that is an amount or floating type, hands the double over
  // unconverted. Integer targets get rounded text, 2.7 as "3", and other targets the shortened
  // decimal text.
  if (type == DBM_T_AMOUNT || type == DBM_T_FLOAT || type == DBM_T_DOUBLE || format[0] || edit_amount_of(ref)) {
    edit_put_double(ref, v, format[0] ? format : nullptr);
  } else if (type >= DBM_T_INT && type <= DBM_T_LONG) {
    char text[400];
    std::snprintf(text, sizeof text, "%-.0f", v);
    edit_ref_store(ref, text);
  } else {
    edit_ref_store(ref, trimmed_fixed(v).c_str());
  }
  after_store(ref);
  return 0;
}

bool right_justified(const edit_item_ref *ref) { return (ref->elem_flags[2] & 0x40) != 0; }
bool wrapped(const edit_item_ref *ref) { return (ref->elem_flags[1] & 0x40) != 0; }

int text_step(dbm_column *col, edit_item_ref *ref, std::string text) {
  // A numeric text meant for an amount field takes the number path, so it looks the same as a
  // value from a numeric column. Text that is no number falls through to the text paths.
  if (edit_amount_of(ref)) {
    int kind = calc_number_kind(text.c_str(), nullptr);
    if (kind == VV_INT || kind == VV_DOUBLE) return number_step(col, ref, std::strtod(text.c_str(), nullptr));
  }
  // In a right-justified field trailing blanks would push the text away from the right edge.
  if (right_justified(ref))
    while (!text.empty() && text.back() == ' ') text.pop_back();
  // Wrapping is tested before the type, so a wrapped target gets the whole text whatever its type.
  if (wrapped(ref)) store_wrapped(ref, text.c_str());
  else if (target_type(ref) == DBM_T_AMOUNT) amount_store(ref, text);
  else store_text(ref, text.c_str());
  after_store(ref);
  return 0;
}

bool unset(const date_work &d) {
  // One part filled in by the engine is enough to make the value a date.
  return d.sec == DATE_UNSET && d.min == DATE_UNSET && d.hour == DATE_UNSET && d.mday == DATE_UNSET &&
         d.mon == DATE_UNSET && d.year == DATE_UNSET_YEAR && d.wday == DATE_UNSET && d.yday == DATE_UNSET;
}

// An engine date value as the target's date text; empty when the engine
// found no part of a date in it.
std::string date_step(dbm_engine *e, const edit_item_ref *ref, const std::string &value) {
  // Each part starts at its unset mark, so that unset() can tell whether the engine filled in
  // anything.
  date_work d{DATE_UNSET, DATE_UNSET, DATE_UNSET, DATE_UNSET, DATE_UNSET, DATE_UNSET_YEAR,
              DATE_UNSET, DATE_UNSET, 0};
  // The engine gets a writable, terminated copy, so the fetched row stays as it was.
  std::string copy = value;
  int warn = e->warn_code;
  e->io_arg = &d;
  e->io_text = copy.data();
  dbm_call_support(DBM_OP_DATE_FETCHED);
  e->io_arg = nullptr;
  e->io_text = nullptr;
  // The warning code is put back so that converting a date does not replace the warning of the
  // statement itself.
  e->warn_code = warn;
  if (unset(d)) return "";
  date_work *w = rt_date_work();
  *w = d;
  // Going to a day number and back works out the calendar parts afresh in the shared work area. A
  // day number carries no time, so the time parts are restored from d; with a negative result the
  // engine's parts stay as they are.
  int days = rt_date_to_days(&d);
  if (days >= 0) {
    rt_days_to_date(days);
    w->sec = d.sec;
    w->min = d.min;
    w->hour = d.hour;
  }
  char format[260];
  // Without a field, or with a field that has no date format, a default is used; the doubled
  // percent sign leaves a single one in the buffer.
  if (!ref || edit_ref_date_format(ref, format, sizeof format) <= 0) std::snprintf(format, sizeof format, "y%%0f");
  const char *text = rt_date_format(format);
  return text ? text : "";
}

// The values are copied with memcpy because a row's bytes need not be aligned for their type.
// DBM_T_LONG is read as 4 bytes like DBM_T_INT, and the default case reads one unsigned byte, 0 to
// 255.
double read_number(int type, const char *p) {
  switch (type) {
    case DBM_T_INT: case DBM_T_LONG: { int32_t v; std::memcpy(&v, p, 4); return v; }
    case DBM_T_UINT: { uint32_t v; std::memcpy(&v, p, 4); return v; }
    case DBM_T_SHORT: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case DBM_T_FLOAT: { float v; std::memcpy(&v, p, 4); return v; }
    case DBM_T_DOUBLE: { double v; std::memcpy(&v, p, 8); return v; }
    default: return static_cast<unsigned char>(*p);
  }
}

int binary_length(dbm_engine *e, dbm_column *col, int row, char *value) {
  e->io_arg = value;
  // The row's own length is preferred to the column's common one. The engine may change io_len
  // during the call, so callers read the length from there afterwards.
  e->io_len = col->lengths ? col->lengths[row] : col->value_len;
  int rc = dbm_call_support(DBM_OP_BIN_FETCH_LENGTH);
  e->io_arg = nullptr;
  return rc;
}

int to_binary_variable(dbm_engine *e, dbm_column *col, int row, int a, char *value, bool null) {
  auto *bin = static_cast<dbm_bin_var *>(col->target.object);
  // A null empties the occurrence and is no error; it is handled first because value may be a null
  // pointer then.
  if (null) {
    dbm_bin_free_occ(bin, a);
    return 0;
  }
  int rc = binary_length(e, col, row, value);
  if (rc) return rc;
  int length = e->io_len;
  char *buffer = dbm_bin_occ_buffer(bin, a, 1);
  if (!buffer) return SM_MALLOC;
  // A value longer than the variable is cut: 300 bytes into a variable of 256 keep the first 256.
  // A negative length counts as 0.
  int n = length < dbm_bin_size(bin) ? length : dbm_bin_size(bin);
  if (n < 0) n = 0;
  dbm_bin_set_occ_length(bin, a, n);
  std::memcpy(buffer, value + e->bin_offset, size_t(n));
  return 0;
}

// Steps 4 to 8 for one value at the target's current occurrence.
int convert_one(dbm_engine *e, dbm_column *col, edit_item_ref *ref, int row, char *value, bool null) {
  // Has to stay first, as value may be a null pointer for a null. It also leaves prev_value alone,
  // so for A, null, A the second A still counts as a repeat.
  if (null) {
    edit_ref_store(ref, "");
    after_store(ref);
    return 0;
  }
  const int type = col->fetch_type & DBM_T_MASK;
  if (col->col_flags & DBM_COL_NO_REPEATS) {
    // Character values are compared with their terminator, so "AB" does not match "ABC" and
    // leftover bytes behind it do not count. Other types compare value_len bytes.
    size_t size = type == DBM_T_CHAR ? strnlen(value, size_t(col->elem_size)) + 1 : size_t(col->value_len);
    if (col->prev_value && std::memcmp(col->prev_value, value, size) == 0) {
      // For the rows A, A, B the field shows A, an empty text and B. A repeat returns without
      // after_store.
      edit_ref_store(ref, "");
      return 0;
    }
    if (!col->prev_value) col->prev_value = mem_zalloc(size_t(col->elem_size) + 1);
    if (!col->prev_value) return SM_MALLOC;
    std::memcpy(col->prev_value, value, size);
  }
  switch (type) {
    case DBM_T_INT: case DBM_T_UINT: case DBM_T_SHORT: case DBM_T_LONG: case DBM_T_FLOAT:
    case DBM_T_DOUBLE: case DBM_T_BYTE:
      return number_step(col, ref, read_number(type, value));
    case DBM_T_FIXCHAR: case DBM_T_BINARY: {
      if (target_type(ref) == DBM_T_HEX) {
        int rc = binary_length(e, col, row, value);
        if (rc) return rc;
        int length = e->io_len < 0 ? 0 : e->io_len;
        // Two digits per byte and one place for a terminator: 3 bytes take 7 characters, cut back
        // to 6 after the conversion.
        std::string hex(size_t(length) * 2 + 1, '\0');
        dbm_bytes_to_hex(hex.data(), int(hex.size()), reinterpret_cast<unsigned char *>(value + e->bin_offset), length);
        hex.resize(size_t(length) * 2);
        return text_step(col, ref, hex);
      }
      return text_step(col, ref, std::string(value, size_t(col->value_len > 0 ? col->value_len : 0)));
    }
    case DBM_T_AMOUNT: {
      e->io_arg = value;
      e->io_text = value;
      e->io_len = 0;
      dbm_call_support(DBM_OP_CONVERT);
      char *text = e->io_text;
      // A nonzero io_len after the call means the text was allocated for the caller, so it is
      // copied and then freed here. That is why io_len is set to 0 beforehand.
      bool owned = e->io_len != 0;
      e->io_arg = nullptr;
      e->io_text = nullptr;
      std::string copy = text ? text : "";
      if (owned) sm_ffree(text);
      amount_store(ref, copy);
      after_store(ref);
      return 0;
    }
    case DBM_T_DATE: {
      // Engines hand dates as text or as a record of their own: the whole
      // value goes to op 8 either way.
      std::string text = date_step(e, ref, std::string(value, size_t(col->value_len > 0 ? col->value_len : 0)));
      edit_ref_store(ref, text.c_str());
      after_store(ref);
      return 0;
    }
    // No value is stored for this type here; just the validation marks are handled.
    case DBM_T_BLOB:
      after_store(ref);
      return 0;
    default:
      // strnlen stops at the element size, so a value that fills its element without a terminator
      // is still read within bounds.
      return text_step(col, ref, std::string(value, strnlen(value, size_t(col->elem_size))));
  }
}

// A number as plain text: by the column's FORMAT, else without decimals for
// the integer types and with trailing zeros cut for the others.
std::string number_text(const dbm_column *col, int type, double v) {
  char text[400];
  // A column format wins over the type, so an integer column with "%8.2" shows two decimals.
  if (col->format && col->format[0] == '%') {
    char format[84];
    std::snprintf(format, sizeof format, "%.80sf", col->format);
    std::snprintf(text, sizeof text, format, v);
    return text;
  }
  if (type != DBM_T_FLOAT && type != DBM_T_DOUBLE) {
    std::snprintf(text, sizeof text, "%-.0f", v);
    return text;
  }
  return trimmed_fixed(v);
}

// A value as plain text, for a line slot without a field to format it.
std::string plain_text(dbm_engine *e, dbm_column *col, int row, char *value) {
  const int type = col->fetch_type & DBM_T_MASK;
  switch (type) {
    case DBM_T_INT: case DBM_T_UINT: case DBM_T_SHORT: case DBM_T_LONG: case DBM_T_FLOAT:
    case DBM_T_DOUBLE: case DBM_T_BYTE:
      return number_text(col, type, read_number(type, value));
    case DBM_T_FIXCHAR: return std::string(value, size_t(col->value_len > 0 ? col->value_len : 0));
    case DBM_T_BINARY: case DBM_T_HEX: {
      int rc = binary_length(e, col, row, value);
      // A failed length call gives an empty text, since the result has no room for an error code.
      int length = rc || e->io_len < 0 ? 0 : e->io_len;
      std::string hex(size_t(length) * 2 + 1, '\0');
      dbm_bytes_to_hex(hex.data(), int(hex.size()), reinterpret_cast<unsigned char *>(value + e->bin_offset), length);
      hex.resize(size_t(length) * 2);
      return hex;
    }
    case DBM_T_DATE: return date_step(e, nullptr, std::string(value, size_t(col->value_len > 0 ? col->value_len : 0)));
    case DBM_T_BLOB: return "";
    default: return std::string(value, strnlen(value, size_t(col->elem_size)));
  }
}

}  // namespace

namespace fw::dbms {

std::string dbm_column_text(dbm_column *col, int row) {
  dbm_engine *e = state().current;
  if (!e || !col || !col->data || col->elem_size <= 0) return "";
  char *value = static_cast<char *>(col->data) + size_t(row) * size_t(col->elem_size);
  // A negative indicator marks a null; it shows as an empty slot and does not touch prev_value.
  if (col->indicators && col->indicators[row] < 0) return "";
  // Wrapped fields are kept out because their text spans occurrences, while the field path below
  // has one buffer for a single occurrence.
  const bool field = col->target.kind != DBM_TARGET_NONE && col->target.kind != DBM_TARGET_BINARY &&
                     col->target.kind != DBM_TARGET_BLOB && (col->target.kind & REF_KIND_MASK) <= REF_STORED_OCC &&
                     !wrapped(&col->target);
  if (!field) {
    // Repeats are blanked here as well because this path does not go through convert_one. If the
    // allocation fails, the value is shown and just the blanking is lost.
    if (col->col_flags & DBM_COL_NO_REPEATS) {
      const int type = col->fetch_type & DBM_T_MASK;
      size_t size = type == DBM_T_CHAR ? strnlen(value, size_t(col->elem_size)) + 1 : size_t(col->value_len);
      if (col->prev_value && std::memcmp(col->prev_value, value, size) == 0) return "";
      if (!col->prev_value) col->prev_value = mem_zalloc(size_t(col->elem_size) + 1);
      if (col->prev_value) std::memcpy(col->prev_value, value, size);
    }
    return plain_text(e, col, row, value);
  }
  // Formatted as the field would show it: a detached copy of the target
  // takes the value into a buffer of the field's length.
  char buffer[256];
  edit_item_ref ref = col->target;
  ref.kind |= REF_DETACHED;
  // With REF_OWNS_DATA cleared, the copy makes no claim to own the local buffer it is about to
  // point at.
  ref.flags &= ~(REF_OWNS_DATA | REF_ALL_SCREENS | REF_NO_DATA);
  ref.occurrence = 1;
  // Filled with blanks so that the part the value leaves unused is trimmed off at the end.
  std::memset(buffer, ' ', sizeof buffer);
  ref.data = buffer;
  std::string text;
  if (convert_one(e, col, &ref, row, value, false) == 0) text.assign(buffer, ref.length);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace fw::dbms

extern "C" {

// Row i goes to occurrence + i: with occurrence 5 and n 3, rows 0 to 2 land in occurrences 5 to 7.
// Running past the end of the target stops the loop and still returns 0, while a conversion error
// returns at once and leaves the earlier rows stored.
int dbm_column_to_field(dbm_column *col, int occurrence, int n) {
  dbm_engine *e = state().current;
  if (!e || !col) return 0;
  char *data = static_cast<char *>(col->data);
  for (int i = 0; i < n; ++i) {
    int a = occurrence + i;
    char *value = data ? data + size_t(i) * size_t(col->elem_size) : nullptr;
    bool null = col->indicators && col->indicators[i] < 0;
    if (col->target.kind == DBM_TARGET_BINARY) {
      if (a < 1 || a > dbm_bin_count(static_cast<dbm_bin_var *>(col->target.object))) break;
      if (!value && !null) continue;
      int rc = to_binary_variable(e, col, i, a, value, null);
      if (rc) return rc;
      continue;
    }
    if (col->target.kind == DBM_TARGET_BLOB || col->target.kind == DBM_TARGET_NONE) continue;
    edit_item_ref ref = col->target;
    // The copy must not claim the column's data. If edit_ref_occur gives it data of its own, the
    // flag comes back and the copy is freed after use.
    ref.flags &= ~REF_OWNS_DATA;
    if (!edit_ref_occur(&ref, a, REF_WRITE)) break;
    int rc = value || null ? convert_one(e, col, &ref, i, value, null) : 0;
    if (ref.flags & REF_OWNS_DATA) edit_ref_free(&ref, 0);
    if (rc) return rc;
  }
  return 0;
}

}  // extern "C"

// Null switches the marks off again, since after_store tests the reader on each call.
extern "C" void dbm_set_tm_prop_reader(dbm_tm_prop_reader_fn reader) { state().tm_prop_reader = reader; }

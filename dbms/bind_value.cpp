// Conversion of one USING value for the engine: the text read from its
// source, typed by the field it comes from, sized by the engine (op 43) and
// turned into the engine's form (hexadecimal bytes, dates by op 7, binary
// lengths by op 53, BLOBs by op 75).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/binding.h"
#include "dbms/blob_vars.h"
#include "dbms/binding_internal.h"
#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/literals.h"
#include "executive/field_arrays.h"
#include "executive/field_types.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace {

constexpr int kOutputCall = 0x2000;  // cursor flag: OUTPUT variables receive values

// Tells a field reference from other items; only fields are asked for a type, null state or date
// format here.
bool is_field(const edit_item_ref &r) { return r.object && (r.kind & REF_KIND_MASK) <= REF_STORED_OCC; }

// Relies on the order of the type codes from DBM_T_INT to DBM_T_PACKED; DBM_T_BYTE is tested on
// its own.
bool numeric(int type) { return (type >= DBM_T_INT && type <= DBM_T_PACKED) || type == DBM_T_BYTE; }

// Types whose text loses its amount formatting before it is bound.
bool stripped(int type) {
  switch (type) {
    case DBM_T_CHAR: case DBM_T_TEXT: case DBM_T_HEX: case DBM_T_BINARY: case DBM_T_DATE: case DBM_T_BLOB:
      return false;
    default: return true;
  }
}

// 1-based place in the cursor's bind list, counted as for op 26; 0 when there is no cursor or v is
// not in its list.
int position_of(const dbm_bind_var *v) {
  dbm_engine *e = state().current;
  int i = 1;
  for (dbm_bind_var *p = e && e->cur_cursor ? e->cur_cursor->bind_vars : nullptr; p; p = p->next, ++i)
    if (p == v) return i;
  return 0;
}

// The text of the occurrence the reference stands on.
std::string occurrence_text(const edit_item_ref &ref) {
  char buf[300];
  int n = edit_ref_read(buf, &ref);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Walks occurrences 1..n of the array behind a reference.
template <typename Fn>
void each_occurrence(const edit_item_ref &ref, int n, Fn fn) {
  edit_item_ref r = ref;
  // The copy gives up ownership and its data pointer, so the free at the end releases only what
  // the walk itself acquired and not data of the caller's reference.
  r.flags &= static_cast<uint16_t>(~REF_OWNS_DATA);
  r.data = nullptr;
  for (int o = 1; o <= n; ++o) {
    // An occurrence that cannot be reached ends the walk, so fn may run fewer than n times and
    // parts may be shorter than the occurrence count.
    if (!edit_ref_occur(&r, o, REF_READ)) break;
    fn(o, r);
  }
  edit_ref_free(&r, 0);
}

// What a field, array or variable source gives.
struct ItemValue {
  int type = DBM_T_CHAR;
  bool wrapped = false;
  bool null = false;
  int length = 0;       // characters of one occurrence
  int occurrences = 1;
  std::string text;     // one occurrence, or the whole array joined
  std::vector<std::string> parts;  // each occurrence of a whole array
};

void read_item(const dbm_bind_var *v, bool output_call, ItemValue &out) {
  edit_item_ref ref = v->source;
  const bool field = is_field(ref);
  const int ftype = field ? edit_ref_ftype(&ref, nullptr, nullptr) : DBM_T_CHAR;
  // A type code of 0 counts as character.
  out.type = (ftype & DBM_T_MASK) ? ftype & DBM_T_MASK : DBM_T_CHAR;
  out.wrapped = ftype & EDIT_FT_WRAPPED;
  out.length = ref.length;
  const bool whole = !(v->ref_parse.sub_flags & (CALC_SUB_GIVEN | CALC_SUB_ELEMENT));
  if (!whole) {
    out.null = field && (ftype & EDIT_FT_NULLABLE) && edit_ref_is_null(&ref) == 1;
    out.text = out.null ? std::string() : occurrence_text(ref);
    out.parts.push_back(out.text);
    return;
  }
  // An output call may fill occurrences not in use yet, so it takes the maximum; other calls take
  // the number in use.
  int n = output_call ? edit_max_occurrences(&ref) : edit_num_occurrences(&ref);
  out.occurrences = n < 1 ? 1 : n;
  if (out.wrapped) {
    int len = edit_ww_ref_length(&ref);
    if (len > 0) {
      // One byte more than the text for the terminator; the string is then cut to what was really
      // read.
      std::string t(size_t(len) + 1, '\0');
      int got = edit_ww_ref_read(&ref, t.data(), len + 1, -1);
      t.resize(got > 0 ? size_t(got) : 0);
      out.text = t;
    }
    out.parts.push_back(out.text);
    return;
  }
  // A whole array is null only if every occurrence read is null; one occurrence with a value is
  // enough to bind it as text.
  bool all_null = field && (ftype & EDIT_FT_NULLABLE);
  each_occurrence(ref, out.occurrences, [&](int o, edit_item_ref &r) {
    if (all_null && edit_ref_is_null(&r) != 1) all_null = false;
    std::string t = occurrence_text(r);
    // A single blank separates the occurrences: "ab" and "c" join to "ab c".
    if (o > 1) out.text += ' ';
    out.text += t;
    out.parts.push_back(t);
  });
  out.null = all_null;
  // Drops what the null occurrences and the blanks between them left in the text.
  if (out.null) out.text.clear();
}

// Takes a text as the variable's value (owned, terminated).
int set_text(dbm_bind_var *v, const std::string &text, size_t size) {
  // The size is a minimum, raised to fit the text and its NUL. The rest of the buffer is zero, and
  // the old value is freed only once the new buffer exists.
  if (size < text.size() + 1) size = text.size() + 1;
  auto *buf = static_cast<char *>(mem_zalloc(size + 1));
  if (!buf) return SM_MALLOC;
  std::memcpy(buf, text.data(), text.size());
  if (v->owned) sm_ffree(v->value);
  v->value = buf;
  v->owned = 1;
  return 0;
}

int set_null(dbm_bind_var *v, int type) {
  // Hexadecimal fields reach the engine as binary, so their nulls must carry that type as well.
  if (type == DBM_T_HEX) type = DBM_T_BINARY;
  v->bind_type = (v->bind_type & DBM_BIND_OUTPUT) | type | DBM_BIND_NULL;
  int rc = set_text(v, std::string(), 1);
  // The value is an empty string, and the length of 1 counts its terminator.
  v->value_len = 1;
  return rc;
}

// Op 43: the engine may change the length (and ask for an array of elements).
int ask_length(dbm_engine *e, dbm_bind_var *v) {
  // The variable itself is the argument, so the engine's answer comes back in value_len and
  // bind_type. io_arg is cleared afterwards so that no pointer to the variable stays in the engine
  // record.
  e->io_arg = v;
  int rc = dbm_call_support(DBM_OP_BIND_STEP);
  e->io_arg = nullptr;
  return rc;
}

int pass_binary_length(dbm_engine *e, dbm_bind_var *v) {
  e->io_arg = v->value;
  // io_len goes both ways: it carries the length out, and the engine's answer replaces value_len,
  // a negative one becoming 0.
  e->io_len = static_cast<int>(v->value_len);
  int rc = dbm_call_support(DBM_OP_BIN_BIND_LENGTH);
  e->io_arg = nullptr;
  if (rc == 0) v->value_len = e->io_len < 0 ? 0 : uint32_t(e->io_len);
  return rc;
}

// A hexadecimal field binds as its bytes behind the engine's header.
int decode_hex(dbm_engine *e, dbm_bind_var *v, const std::string &text) {
  if (!dbm_is_hex(text.c_str())) return DM_BIND_VAR;
  // Two digits make a byte: "0A1F" gives count 2.
  const size_t count = text.size() / 2;
  // Room for the engine's header is kept in front of the bytes; value_len counts the bytes alone.
  const size_t offset = e->bin_offset > 0 ? size_t(e->bin_offset) : 0;
  auto *buf = static_cast<unsigned char *>(mem_zalloc(offset + count + 1));
  if (!buf) return SM_MALLOC;
  dbm_hex_to_bytes(buf + offset, static_cast<int>(count), text.c_str());
  if (v->owned) sm_ffree(v->value);
  v->value = buf;
  v->owned = 1;
  v->value_len = uint32_t(count);
  v->bind_type = (v->bind_type & ~DBM_T_MASK) | DBM_T_BINARY;
  return 0;
}

int bind_date(dbm_bind_var *v, const std::string &text) {
  char format[256];
  edit_ref_date_format(&v->source, format, sizeof format);
  char *value = nullptr;
  int length = 0, owned = 0;
  int rc = dbm_date_value(format, text.c_str(), &value, &length, &owned, DBM_OP_DATE_BIND);
  if (rc) return rc;
  if (v->owned) sm_ffree(v->value);
  v->value = value;
  // The conversion reports whether its result must be freed; the flag is kept so that
  // bind_clear_value does the right thing.
  v->owned = owned;
  v->value_len = uint32_t(length);
  return 0;
}

// The type step once the value's text is in place.
int convert_by_type(dbm_engine *e, dbm_bind_var *v, int type, const std::string &text) {
  // Character and text values are bound as they stand; the other types replace the value, adjust
  // its length or leave the work to the engine.
  switch (type) {
    case DBM_T_CHAR:
    case DBM_T_TEXT: return 0;
    case DBM_T_HEX: {
      int rc = decode_hex(e, v, text);
      return rc ? rc : pass_binary_length(e, v);
    }
    case DBM_T_BINARY: return pass_binary_length(e, v);
    case DBM_T_DATE: return bind_date(v, text);
    case DBM_T_BLOB: {
      e->io_arg = v;
      int rc = dbm_call_support(DBM_OP_BIND_STEP2);
      e->io_arg = nullptr;
      return rc;
    }
    default: {
      std::string t = text;
      // A literal has no field whose formatting could be stripped. Stripping works in place, and
      // the reassignment cuts the string at its new NUL.
      if (v->src_kind != DBM_SRC_LITERAL && edit_ref_strip_amount(&v->source, t.data(), nullptr))
        t = t.c_str();
      if (t.empty() && state().convert_empty && numeric(type)) t = "0";
      int rc = set_text(v, t, t.size() + 1);
      // From here the length leaves out the terminator, unlike the size given to op 43.
      v->value_len = uint32_t(t.size());
      return rc;
    }
  }
}

// The buffer an OUTPUT variable of an output call hands the engine, filled
// with the current values so the engine starts from them.
int output_buffer(dbm_bind_var *v, const ItemValue &item) {
  // A length of 0 after op 43 means no buffer is made.
  if (v->value_len == 0) return 0;
  if (v->bind_type & DBM_BIND_ARRAY) {
    // value_len stays the size of one element and elem_count gives their number. With 11 bytes and
    // 3 occurrences the buffer has 34 bytes, the elements start at 0, 11 and 22, and each takes at
    // most 10 characters so that its last byte stays NUL.
    const size_t elem = v->value_len;
    v->elem_count = item.occurrences;
    auto *buf = static_cast<char *>(mem_zalloc(elem * size_t(item.occurrences) + 1));
    if (!buf) return SM_MALLOC;
    for (size_t k = 0; k < item.parts.size() && k < size_t(item.occurrences); ++k)
      std::memcpy(buf + k * elem, item.parts[k].data(), std::min(item.parts[k].size(), elem - 1));
    v->value = buf;
    v->owned = 1;
    return 0;
  }
  // Replaces the length from op 43: a wrapped array of 4 lines of 20 gets 80, any other item the
  // 20 of one occurrence. Longer current text is cut to that.
  v->value_len = uint32_t(item.wrapped ? item.occurrences * item.length : item.length);
  std::string t = item.text.substr(0, v->value_len);
  return set_text(v, t, v->value_len + 1);
}

int bind_item(dbm_engine *e, dbm_cursor *c, dbm_bind_var *v, bool final) {
  const bool output_call = final && (v->bind_type & DBM_BIND_OUTPUT) && c && (c->flags & kOutputCall);
  ItemValue item;
  read_item(v, output_call, item);
  int rc = 0;
  // A part of a "##" value: join_parts needs only its text, so the engine is not asked and
  // value_len leaves out the terminator.
  if (!final) {
    std::string t = item.text;
    if (stripped(item.type) && edit_ref_strip_amount(&v->source, t.data(), nullptr)) t = t.c_str();
    rc = set_text(v, t, t.size() + 1);
    v->value_len = uint32_t(t.size());
    return rc;
  }
  // An output call goes on even when the item is null, because the engine needs a buffer to write
  // the result into.
  if (item.null && !output_call) return set_null(v, item.type);
  // Each occurrence needs its length plus one byte for the blank or the final NUL: 3 occurrences
  // of 10 take 33. A wrapped array is sized by its actual text.
  size_t size = item.wrapped ? item.text.size() + 1 : size_t(item.occurrences) * size_t(item.length + 1);
  // Sets the type afresh but keeps the OUTPUT bit, which belongs to the variable and not to this
  // value.
  v->bind_type = (v->bind_type & DBM_BIND_OUTPUT) | item.type | (item.null ? DBM_BIND_NULL : 0);
  v->value_len = uint32_t(size);
  rc = ask_length(e, v);
  if (rc) return rc;
  if (output_call) {
    rc = output_buffer(v, item);
    if (rc == 0 && item.type == DBM_T_BLOB) rc = convert_by_type(e, v, item.type, item.text);
    return rc;
  }
  // The buffer takes the larger of the engine's length and the computed size, so a length the
  // engine shortened does not shrink the allocation.
  rc = set_text(v, item.text, std::max<size_t>(v->value_len, size));
  return rc ? rc : convert_by_type(e, v, item.type, item.text);
}

int bind_before(dbm_engine *e, dbm_bind_var *v, bool final) {
  const bool field = is_field(v->source);
  // Occurrence 0 has no before image, so for a field it is refused, in a joined value too.
  if (v->src_occ == 0 && field) return DM_NOTSUPPORTED;
  const std::string text(v->lit_text ? v->lit_text : "", size_t(v->lit_len));
  const int ftype = field ? edit_ref_ftype(&v->source, nullptr, nullptr) : DBM_T_CHAR;
  const int type = (ftype & DBM_T_MASK) ? ftype & DBM_T_MASK : DBM_T_CHAR;
  // Null is judged from the image text and not from what the field holds now.
  const bool null = field && edit_ref_text_is_empty(&v->source, text.c_str(), int(text.size()));
  if (!final) {
    std::string t = null ? std::string() : text;
    if (stripped(type) && edit_ref_strip_amount(&v->source, t.data(), nullptr)) t = t.c_str();
    int rc = set_text(v, t, t.size() + 1);
    v->value_len = uint32_t(t.size());
    return rc;
  }
  if (null) return set_null(v, type);
  // At least the field's length and a NUL, more when the image is longer: length 10 with a
  // 4-character image gives 11. Without a field the image alone decides.
  size_t size = size_t(field ? v->source.length : 0) + 1;
  if (size < text.size() + 1) size = text.size() + 1;
  v->bind_type = (v->bind_type & DBM_BIND_OUTPUT) | type;
  v->value_len = uint32_t(size);
  int rc = ask_length(e, v);
  if (rc) return rc;
  rc = set_text(v, text, std::max<size_t>(v->value_len, size));
  return rc ? rc : convert_by_type(e, v, type, text);
}

int bind_literal(dbm_engine *e, dbm_bind_var *v, bool final) {
  const std::string text(v->lit_text ? v->lit_text : "", size_t(v->lit_len));
  if (!final) {
    int rc = set_text(v, text, text.size() + 1);
    v->value_len = uint32_t(text.size());
    return rc;
  }
  int type = DBM_T_CHAR;
  // A decimal point decides the type: "-12" binds as an integer, "1.5" as a double. Quoted and
  // joined text stays character.
  if (v->lit_number) type = text.find('.') != std::string::npos ? DBM_T_DOUBLE : DBM_T_INT;
  v->bind_type = (v->bind_type & DBM_BIND_OUTPUT) | type;
  v->value_len = uint32_t(text.size() + 1);
  int rc = ask_length(e, v);
  if (rc) return rc;
  rc = set_text(v, text, std::max<size_t>(v->value_len, text.size() + 1));
  return rc ? rc : convert_by_type(e, v, type, text);
}

// A binary variable: its data behind the engine's header, the length as the
// engine asks (op 43) and passes on (op 53).
int bind_binary(dbm_engine *e, dbm_bind_var *v) {
  const char *name = v->lit_text ? v->lit_text : "";
  // An occurrence of 0 means no subscript was written and stands for the first; bind_blob follows
  // the same rule.
  const int occ = v->src_occ > 0 ? v->src_occ : 1;
  const char *data = dm_bin_get_occur(name, occ);
  // Only an occurrence that was never created or was deleted binds as null; one with data length 0
  // binds as empty binary data.
  if (!data) return set_null(v, DBM_T_BINARY);
  int length = dm_bin_get_dlength(name, occ);
  const int max = dm_bin_length(name);
  if (length > max) length = max;
  if (length < 0) length = 0;
  v->bind_type = (v->bind_type & DBM_BIND_OUTPUT) | DBM_T_BINARY;
  v->value_len = uint32_t(length);
  int rc = ask_length(e, v);
  if (rc) return rc;
  const size_t offset = e->bin_offset > 0 ? size_t(e->bin_offset) : 0;
  // A larger length from the engine is padded with zeros; a smaller one still leaves room for the
  // full copy below.
  const size_t room = std::max<size_t>(v->value_len, size_t(length));
  auto *buf = static_cast<char *>(mem_zalloc(offset + room + 1));
  if (!buf) return SM_MALLOC;
  std::memcpy(buf + offset, data, size_t(length));
  if (v->owned) sm_ffree(v->value);
  v->value = buf;
  v->owned = 1;
  return pass_binary_length(e, v);
}

// A BLOB variable: made current with its element opened and selected; the
// engine takes it in op 75.
int bind_blob(dbm_engine *e, dbm_bind_var *v) {
  const int occ = v->src_occ > 0 ? v->src_occ : 1;
  v->bind_type = (v->bind_type & DBM_BIND_OUTPUT) | DBM_T_BLOB;
  // The order matters: the variable is made current by name, then its element is opened, then
  // selected. The first step that fails stops the rest.
  if (!v->lit_text || dbm_blob_name(2, v->lit_text) < 0 || dbm_blob_open_element(occ) != 0 ||
      dbm_blob_element_number(2, occ) != occ)
    return DM_BIND_VAR;
  e->io_arg = v;
  int rc = dbm_call_support(DBM_OP_BIND_STEP2);
  e->io_arg = nullptr;
  return rc;
}

}  // namespace

extern "C" {

int dbm_bind_value(dbm_bind_var *v, int final) {
  dbm_engine *e = state().current;
  if (!e || !v) return DM_NODATABASE;
  dbm_cursor *c = e->cur_cursor;
  // Only a final call concerns a variable of the cursor's list; the parts join_parts converts are
  // temporary and have no position.
  if (final) e->io_index = position_of(v);
  try {
    switch (v->src_kind) {
      case DBM_SRC_ITEM: return bind_item(e, c, v, final != 0);
      case DBM_SRC_BEFORE: return bind_before(e, v, final != 0);
      case DBM_SRC_LITERAL: return bind_literal(e, v, final != 0);
      // Binary and BLOB values have no text form to join, so a non-final call refuses them.
      case DBM_SRC_BINARY: return final ? bind_binary(e, v) : SM_MISMATCH;
      case DBM_SRC_BLOB: return final ? bind_blob(e, v) : SM_MISMATCH;
      default: return DM_BIND_VAR;
    }
  } catch (...) {
    // The strings and vectors used above can throw when memory runs out; the exception becomes a
    // status here and does not leave the C interface.
    return SM_MALLOC;
  }
}

}  // extern "C"

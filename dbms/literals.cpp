// SQL literals of screen values: quoted strings, numbers, amounts, dates and
// the null literal of the current engine, for colon expansion (:+ and :=)
// and dm_expand.
//
// A value must never change the statement it is written into: a string
// literal escapes its quote and the engine's escape character, so it cannot
// end early, and a number or amount is written only when it reads as one.
#include <cstring>
#include <string>

#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/literals.h"
#include "executive/amounts.h"
#include "executive/field_arrays.h"
#include "executive/field_types.h"
#include "executive/scroll_store.h"
#include "foundation/memory.h"
#include "foundation/util/text_scan.h"
#include "screen/objects.h"

using namespace fw::dbms;

namespace {

constexpr int kWorkLiteralMax = 1023;  // longer literals get a buffer of their own

// A literal being made: its text and whether it is the caller's to free.
struct Literal {
  const char *text = nullptr;
  int length = 0;
  bool owned = false;
  bool null_compare = false;  // already the engine's is_null_text
  void release() {
    if (owned) sm_ffree(const_cast<char *>(text));
    *this = Literal{};
  }
};

const char *or_default(const char *text, const char *fallback) { return text ? text : fallback; }

// Puts a text into the work buffer when it fits, else into a new block.
int place(const std::string &text, Literal &out) {
  char *to = nullptr;
  bool owned = false;
  if (text.size() <= size_t(kWorkLiteralMax)) {
    to = work_buffer();
  } else {
    to = static_cast<char *>(sm_fmalloc(text.size() + 1));
    if (!to) return SM_MALLOC;
    owned = true;
  }
  std::memcpy(to, text.data(), text.size());
  to[text.size()] = '\0';
  out = Literal{to, static_cast<int>(text.size()), owned};
  return 0;
}

void null_literal(dbm_engine *e, int compare, Literal &out) {
  const char *t = compare ? or_default(e->is_null_text, " is NULL ") : or_default(e->null_text, "NULL");
  out = Literal{t, static_cast<int>(std::strlen(t)), false, compare != 0};
}

// A quoted string. The escape character goes before every quote in the
// value and before every escape character that is not the quote itself, so
// that nothing in the value can close the literal.
int quote_text(dbm_engine *e, const char *text, int length, Literal &out) {
  if (length == 0) {
    dbm_connection *conn = e->cur_conn;
    if (conn && (conn->flags & DBM_CONN_BLANK_EMPTY)) return out = Literal{"' '", 3, false}, 0;
    if (e->empty_literal)
      return out = Literal{e->empty_literal, static_cast<int>(std::strlen(e->empty_literal)), false}, 0;
  }
  const char *quotes = e->quote_chars;
  if (!quotes || !*quotes) return DM_BAD_ARGS;
  const char esc = e->quote_char;
  char quote = quotes[0];
  if (!esc) {
    // Without an escape character only a quote the value lacks will do.
    const std::string value(text, size_t(length));
    const char *q = quotes;
    while (*q && value.find(*q) != std::string::npos) ++q;
    if (!*q) return DM_BAD_ARGS;
    quote = *q;
  }
  std::string lit;
  lit.reserve(size_t(length) + 2);
  lit += quote;
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    if (esc && (c == quote || c == esc)) lit += esc;
    lit += c;
  }
  lit += quote;
  return place(lit, out);
}

// True when the text reads as a number: sign, digits, one decimal point
// and an exponent, nothing else.
bool reads_as_number(const std::string &t) {
  const char point = static_cast<char>(txt_clib_decimal_point());
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == point) {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    size_t exp = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == t.size();
}

// The text without its amount formatting (the field's amount edit, or the
// given format when there is no field); as it stands when neither applies.
// Blanks around it do not count.
std::string stripped_number(const edit_item_ref *item, const char *text, int length, const char *format) {
  std::string t(text, size_t(length));
  const auto *amount = item ? nullptr : reinterpret_cast<const edit_amount_format *>(format);
  if (item || amount) {
    std::string work = t;
    if (edit_ref_strip_amount(item, work.data(), amount)) t = work.c_str();
  }
  size_t a = t.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  size_t b = t.find_last_not_of(" \t");
  return t.substr(a, b - a + 1);
}

int make_number(dbm_engine *e, const edit_item_ref *item, const char *text, int length,
                const char *format, Literal &out) {
  std::string t = stripped_number(item, text, length, format);
  if (t.empty()) return null_literal(e, 0, out), 0;
  if (!reads_as_number(t)) return DM_BAD_ARGS;
  return place(t, out);
}

int make_amount(dbm_engine *e, const edit_item_ref *item, const char *text, int length,
                const char *format, Literal &out) {
  if (!e->literal_char) return make_number(e, item, text, length, format, out);
  std::string t = stripped_number(item, text, length, format);
  if (t.empty()) return null_literal(e, 0, out), 0;
  if (!reads_as_number(t)) return DM_BAD_ARGS;
  return place(std::string(1, e->literal_char) + t, out);
}

int make_date(const char *format, const char *text, int length, Literal &out) {
  std::string t(text, size_t(length));
  char *lit = nullptr;
  int n = 0, owned = 0;
  int rc = dbm_date_value(format, t.c_str(), &lit, &n, &owned, DBM_OP_DATE_LITERAL);
  if (rc) return rc;
  out = Literal{lit, n, owned != 0};
  return 0;
}

const edit_item_ref *field_item(const edit_colon_conversion *rec) {
  const edit_item_ref *item = rec->ref_ctx ? rec->ref_ctx->item : nullptr;
  if (!item || !item->object || (item->kind & REF_KIND_MASK) > REF_STORED_OCC) return nullptr;
  return item;
}

// Null when the occurrence named holds the field's null text; for a whole
// array, when every occurrence does (up to the occurrences in use of its
// synchronised ring, else the array's maximum).
bool field_is_null(const edit_colon_conversion *rec, const edit_item_ref *item) {
  const calc_ref *ctx = rec->ref_ctx;
  const bool whole = !(ctx->sub_flags & (CALC_SUB_GIVEN | CALC_SUB_ELEMENT));
  if (!whole) return edit_ref_is_null(item) == 1;
  edit_item_ref r = *item;
  r.flags &= static_cast<uint16_t>(~REF_OWNS_DATA);
  r.data = nullptr;
  const fld_record *f = static_cast<const fld_element *>(item->object)->field;
  const bool synced = f && f->scroll && f->scroll->ring_next != f->scroll;
  int last = synced ? edit_sync_num_occurrences(f->scroll) : edit_max_occurrences(&r);
  bool null = last >= 1;
  for (int o = 1; o <= last && null; ++o)
    null = edit_ref_occur(&r, o, REF_READ) && edit_ref_is_null(&r) == 1;
  edit_ref_free(&r, 0);
  return null;
}

// The literal by type: 2 and 19 quoted, 17 amount, 18 date, others numbers.
int by_type(dbm_engine *e, const edit_item_ref *item, int type, const char *format,
            const edit_colon_conversion *rec, Literal &out) {
  const char *text = rec->lit_text ? rec->lit_text : "";
  const int length = rec->lit_text ? rec->lit_len : 0;
  switch (type & DBM_T_MASK) {
    case DBM_T_CHAR:
    case DBM_T_TEXT: return quote_text(e, text, length, out);
    case DBM_T_AMOUNT: return make_amount(e, item, text, length, format, out);
    case DBM_T_DATE: return make_date(format, text, length, out);
    default: return make_number(e, item, text, length, format, out);
  }
}

}  // namespace

extern "C" {

}  // extern "C"

namespace {

int value_to_literal(edit_colon_conversion *rec, int type, const char *format) {
  dbm_engine *e = state().current;
  if (!e) return DM_NODATABASE;
  if (!rec) return DM_BAD_ARGS;
  const edit_item_ref *item = type ? nullptr : field_item(rec);
  Literal lit;
  int rc = 0;
  char date_format[256];
  if (!item) {
    // A value of unknown type (no field, no type) goes as a quoted string.
    if (type & DBM_T_NULLABLE) null_literal(e, rec->compare, lit);
    else rc = by_type(e, nullptr, type ? type : DBM_T_CHAR, format, rec, lit);
  } else if (field_is_null(rec, item)) {
    null_literal(e, rec->compare, lit);
  } else {
    int ftype = edit_ref_ftype(item, nullptr, nullptr);
    const char *fmt = nullptr;
    if ((ftype & DBM_T_MASK) == DBM_T_DATE && edit_ref_date_format(item, date_format, sizeof date_format))
      fmt = date_format;
    rc = by_type(e, item, ftype, fmt, rec, lit);
  }
  if (rc) return rc;
  if (rec->compare && !lit.null_compare) {
    const char *null_text = or_default(e->null_text, "NULL");
    if (lit.length == int(std::strlen(null_text)) && std::memcmp(lit.text, null_text, size_t(lit.length)) == 0) {
      lit.release();
      null_literal(e, 1, lit);
    } else {
      const char *eq = or_default(e->eq_text, " = ");
      const size_t n = std::strlen(eq);
      auto *both = static_cast<char *>(sm_fmalloc(n + size_t(lit.length) + 1));
      if (!both) {
        lit.release();
        return SM_MALLOC;
      }
      std::memcpy(both, eq, n);
      std::memcpy(both + n, lit.text, size_t(lit.length));
      both[n + size_t(lit.length)] = '\0';
      const int total = static_cast<int>(n) + lit.length;
      lit.release();
      lit = Literal{both, total, true};
    }
  }
  rec->lit_text = const_cast<char *>(lit.text);
  rec->lit_len = lit.length;
  rec->lit_owned = lit.owned ? 1 : 0;
  return 0;
}

}  // namespace

extern "C" {

int dbm_value_to_literal(edit_colon_conversion *rec, int type, const char *format) {
  try {
    return value_to_literal(rec, type, format);
  } catch (...) {
    return SM_MALLOC;
  }
}

int dm_expand(const char *engine, const char *text, int type, char *buffer, int *length,
              const char *format) {
  if (!dbm_find_engine(engine)) return -1;
  if (!buffer || !length || *length <= 0) return -2;
  const bool date = type == DBM_T_DATE && format && *format;
  if (!((type >= DBM_T_CHAR && type <= DBM_T_DOUBLE) || type == DBM_T_AMOUNT || type == DBM_T_TEXT || date))
    return -2;
  edit_colon_conversion rec{};
  rec.lit_text = const_cast<char *>(text ? text : "");
  rec.lit_len = static_cast<int>(std::strlen(rec.lit_text));
  rec.src_text = rec.lit_text;
  rec.src_len = rec.lit_len;
  if (dbm_value_to_literal(&rec, type, format) != 0) return -3;
  const int size = *length;
  const int n = rec.lit_len < size - 1 ? rec.lit_len : size - 1;
  std::memcpy(buffer, rec.lit_text, size_t(n));
  buffer[n] = '\0';
  *length = rec.lit_len;
  if (rec.lit_owned) sm_ffree(rec.lit_text);
  return 0;
}

}  // extern "C"

namespace fw::dbms {

int render_colon_literal(void *data) {
  return dbm_value_to_literal(static_cast<edit_colon_conversion *>(data), 0, nullptr);
}

namespace {

int place_value(int quote, edit_colon_conversion *rec) {
  const std::string value(rec->lit_text ? rec->lit_text : "", rec->lit_text ? size_t(rec->lit_len) : 0);
  std::string placed;
  if (quote) {
    // The engine's escape goes before its own quotes (both built-in drivers
    // double them); any other quote (an identifier's) is doubled.
    const dbm_engine *e = state().current;
    const bool engine_quote = e && e->quote_chars && std::strchr(e->quote_chars, quote);
    const char esc = engine_quote ? e->quote_char : static_cast<char>(quote);
    if (value.find(char(quote)) == std::string::npos && (!esc || value.find(esc) == std::string::npos)) return 0;
    if (!esc) return DM_BAD_ARGS;
    for (char c : value) {
      if (c == quote || c == esc) placed += esc;
      placed += c;
    }
  } else {
    const edit_item_ref *item = field_item(rec);
    if (!item) return 0;
    switch (edit_ref_ftype(item, nullptr, nullptr) & DBM_T_MASK) {
      case DBM_T_INT: case DBM_T_UINT: case DBM_T_SHORT: case DBM_T_LONG: case DBM_T_FLOAT:
      case DBM_T_DOUBLE: case DBM_T_BYTE: case DBM_T_AMOUNT: break;
      default: return 0;  // text, dates, hexadecimal ...: as they are
    }
    placed = stripped_number(item, value.c_str(), int(value.size()), nullptr);
    if (!reads_as_number(placed)) return DM_NOT_A_NUMBER;
    if (placed == value) return 0;
  }
  char *copy = static_cast<char *>(sm_fmalloc(placed.size() + 1));
  if (!copy) return SM_MALLOC;
  std::memcpy(copy, placed.c_str(), placed.size() + 1);
  rec->lit_text = copy;
  rec->lit_len = static_cast<int>(placed.size());
  rec->lit_owned = 1;
  return 0;
}

}  // namespace

int place_colon_value(int quote, void *data) {
  if (!data) return DM_BAD_ARGS;
  try {
    return place_value(quote, static_cast<edit_colon_conversion *>(data));
  } catch (...) {
    return SM_MALLOC;
  }
}

}  // namespace fw::dbms

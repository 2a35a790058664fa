// The ODBC driver's types: which SQL type a host value is bound as, what a
// data source that cannot convert text gets instead, how described columns
// map to the manager's type codes, dates in both escape forms, and the
// outer-join records.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbms/bind_var.h"
#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/odbc_driver.h"
#include "dbms/outer_joins.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace fw::dbms::odbc {

namespace {

// The SQL types type_subst holds, with their fallbacks in order.
struct Fallback {
  // ODBC type code that build_type_subst looks for first in the data source's own type list.
  int type;
  // Tried from left to right; unused slots are 0 and are skipped.
  int list[5];
};
// The table is read by position into type_subst, so it needs exactly ODBC_TYPE_SUBST_COUNT rows. A
// row with an empty list falls straight to SQL_CHAR when the data source lacks the type.
const Fallback kFallbacks[ODBC_TYPE_SUBST_COUNT] = {
    {SQL_BIT, {}},
    {SQL_TINYINT, {SQL_INTEGER, SQL_FLOAT, SQL_DOUBLE, SQL_DECIMAL, SQL_NUMERIC}},
    {SQL_BIGINT, {}},
    {SQL_LONGVARBINARY, {}},
    {SQL_VARBINARY, {}},
    {SQL_BINARY, {SQL_VARBINARY}},
    {SQL_LONGVARCHAR, {}},
    {SQL_CHAR, {}},
    {SQL_NUMERIC, {SQL_FLOAT, SQL_DOUBLE}},
    {SQL_DECIMAL, {SQL_FLOAT, SQL_DOUBLE}},
    {SQL_INTEGER, {SQL_FLOAT, SQL_DOUBLE, SQL_DECIMAL, SQL_NUMERIC}},
    {SQL_SMALLINT, {SQL_INTEGER, SQL_FLOAT, SQL_DOUBLE, SQL_DECIMAL, SQL_NUMERIC}},
    {SQL_FLOAT, {SQL_DOUBLE, SQL_DECIMAL, SQL_NUMERIC}},
    {SQL_REAL, {}},
    {SQL_DOUBLE, {SQL_FLOAT, SQL_DECIMAL, SQL_NUMERIC}},
    {SQL_DATE, {SQL_TIMESTAMP}},
    {SQL_TIME, {SQL_TIMESTAMP}},
    {SQL_TIMESTAMP, {}},
    {SQL_SS_TIME2, {SQL_TIMESTAMP}},
    {SQL_VARCHAR, {}},
};

// An entry counts only when its value is non-zero, so unfilled slots cannot match.
bool in_type_list(const odbc_conn_data *cd, int type) {
  for (const odbc_type_pair &p : cd->type_list)
    if (p.value && p.type == type) return true;
  return false;
}

// The date record the manager hands ops 6 to 8 (its first six ints).
struct DateRecord {
  int sec, min, hour, mday, mon, year;  // mon 0-11, year since 1900
};
// Marks for a missing half: kNoTime stands in hour, kNoDate in year. The writers below test these
// two fields only and ignore the rest of that half.
constexpr int kNoTime = -2, kNoDate = -2000;

// The escape forms: before, after, outer-join opening, outer-join closing.
const char *const kEscapes[2][4] = {
    {"{", "}", "{oj ", "}"},
    {"--(*vendor(Microsoft), product(ODBC) ", " *)--", "--(*vendor(Microsoft), product(ODBC) oj", " *)--"},
};

// Shared and mutable: apply_escape_form replaces the opening and closing texts of all three rows,
// while the join words and the comparison stay fixed.
dbm_oj_template g_templates[3] = {
    {"{oj ", "left outer join", "on ", "}", " = ", "", "", nullptr},
    {"{oj ", "right outer join", "on ", "}", " = ", "", "", nullptr},
    {"{oj ", "full outer join", "on ", "}", " = ", "", "", nullptr},
};

// atoi stops at the first character that is not a digit, so "2024-03-05" read at 0, 5 and 8 gives
// 2024, 3 and 5. A position past the end yields 0 instead of reading beyond the text.
int digits_at(const char *text, size_t length, size_t at) { return at < length ? std::atoi(text + at) : 0; }

}  // namespace

// The type itself wins, then the first listed fallback, then SQL_CHAR. With only SQL_DECIMAL and
// SQL_DOUBLE on offer, SQL_INTEGER becomes SQL_DOUBLE, because that comes earlier in its row. The
// type list must be filled before this runs.
void build_type_subst(odbc_conn_data *cd) {
  for (int k = 0; k < ODBC_TYPE_SUBST_COUNT; ++k) {
    const Fallback &f = kFallbacks[k];
    int16_t chosen = SQL_CHAR;
    if (in_type_list(cd, f.type)) {
      chosen = int16_t(f.type);
    } else {
      for (int t : f.list)
        if (t && in_type_list(cd, t)) {
          chosen = int16_t(t);
          break;
        }
    }
    cd->type_subst[k] = {int16_t(f.type), chosen};
  }
}

// Without a connection, or for a type that has no row, the type comes back unchanged. The result
// is not looked up again, so substitutions do not chain.
int subst_type(const odbc_conn_data *cd, int sql_type) {
  if (!cd) return sql_type;
  for (const odbc_type_pair &p : cd->type_subst)
    if (p.type == sql_type) return p.value;
  return sql_type;
}

// The type follows from the masked bind type and, for text and binary, from the length: 254
// characters still bind as SQL_CHAR and 255 as SQL_LONGVARCHAR, while binary values switch above
// 255 bytes. The choice then goes through the connection's substitutions.
int odbc_sql_type_for_value(int bind_type, int length) {
  int t = bind_type & DBM_T_MASK;
  int sql;
  if (t >= 3 && t <= 6) sql = SQL_INTEGER;
  else if (t == 7 || t == 8) sql = SQL_DOUBLE;
  else if (t == DBM_T_DATE) {
    sql = SQL_TIMESTAMP;
    // Lengths 8 and 10 are those of "14:05:09" and "2024-03-05", the two short forms op_date_bind
    // writes.
    if (env().old_date_binding) sql = length == 8 ? SQL_TIME : length == 10 ? SQL_DATE : SQL_TIMESTAMP;
  } else if (t == DBM_T_BINARY) sql = length <= 255 ? SQL_BINARY : SQL_LONGVARBINARY;
  else sql = length <= 254 ? SQL_CHAR : SQL_LONGVARCHAR;
  return subst_type(conn_data(), sql);
}

// Maps a SQL type to its SQL_CVT_ bit, for testing against the connection's convert_char mask. A
// result of 0 can never match the mask, so odbc_convert_param treats that type as one the data
// source cannot convert.
uint32_t cvt_bit(int sql_type) {
  switch (sql_type) {
    case SQL_CHAR: return 0x1;
    case SQL_NUMERIC: return 0x2;
    case SQL_DECIMAL: return 0x4;
    case SQL_INTEGER: return 0x8;
    case SQL_SMALLINT: return 0x10;
    case SQL_FLOAT: return 0x20;
    case SQL_REAL: return 0x40;
    case SQL_DOUBLE: return 0x80;
    case SQL_VARCHAR: return 0x100;
    case SQL_LONGVARCHAR: return 0x200;
    case SQL_BINARY: return 0x400;
    case SQL_VARBINARY: return 0x800;
    case SQL_BIT: return 0x1000;
    case SQL_TINYINT: return 0x2000;
    case SQL_BIGINT: return 0x4000;
    case SQL_DATE: return 0x8000;
    case SQL_TIME: return 0x10000;
    case SQL_TIMESTAMP: return 0x20000;
    case SQL_LONGVARBINARY: return 0x40000;
    default: return 0;  // the SQL Server TIME type has no bit: converted
  }
}

// Replaces the variable's text with a native C value when the data source cannot convert character
// data to sql_type, or when force is set. If the text stays, *c_type is left alone, so the caller
// must have set it beforehand. Allocation failure returns SM_MALLOC with the variable untouched.
int odbc_convert_param(dbm_bind_var *v, int sql_type, int *c_type, bool force) {
  if (sql_type == SQL_BINARY || sql_type == SQL_VARBINARY || sql_type == SQL_LONGVARBINARY) {
    *c_type = SQL_C_BINARY;
    return 0;
  }
  const odbc_conn_data *cd = conn_data();
  // With no connection the mask is 0, so each type handled below is converted.
  uint32_t converts = cd ? cd->convert_char : 0;
  if (!force && (converts & cvt_bit(sql_type))) return 0;
  const char *text = v->value ? static_cast<const char *>(v->value) : "";
  size_t length = std::strlen(text);
  void *native = nullptr;
  uint32_t size = 0;
  switch (sql_type) {
    case SQL_NUMERIC: case SQL_DECIMAL: case SQL_FLOAT: case SQL_REAL: case SQL_DOUBLE: {
      auto *d = static_cast<double *>(mem_zalloc(sizeof(double)));
      if (!d) return SM_MALLOC;
      *d = std::strtod(text, nullptr);
      native = d;
      size = 8;
      *c_type = SQL_C_DOUBLE;
      break;
    }
    case SQL_INTEGER: case SQL_SMALLINT: {
      auto *l = static_cast<SQLINTEGER *>(mem_zalloc(sizeof(SQLINTEGER)));
      if (!l) return SM_MALLOC;
      *l = SQLINTEGER(std::strtol(text, nullptr, 10));
      native = l;
      size = 4;
      *c_type = SQL_C_LONG;
      break;
    }
    case SQL_DATE: case SQL_TIME: case SQL_TIMESTAMP: case SQL_SS_TIME2: {
      // The text's length picks the structure, not sql_type: a 10-character value becomes a
      // DATE_STRUCT even when it is bound as SQL_TIMESTAMP.
      if (length == 10) {
        auto *d = static_cast<DATE_STRUCT *>(mem_zalloc(sizeof(DATE_STRUCT)));
        if (!d) return SM_MALLOC;
        d->year = SQLSMALLINT(digits_at(text, length, 0));
        d->month = SQLUSMALLINT(digits_at(text, length, 5));
        d->day = SQLUSMALLINT(digits_at(text, length, 8));
        native = d;
        size = 6;
        *c_type = SQL_C_DATE;
      } else if (length == 8 || length == 16) {
        // Sixteen characters fit a time with seven fraction digits, such as "14:05:09.1234567".
        // Reading the seconds stops at the point, so the fraction is dropped.
        auto *t = static_cast<TIME_STRUCT *>(mem_zalloc(sizeof(TIME_STRUCT)));
        if (!t) return SM_MALLOC;
        t->hour = SQLUSMALLINT(digits_at(text, length, 0));
        t->minute = SQLUSMALLINT(digits_at(text, length, 3));
        t->second = SQLUSMALLINT(digits_at(text, length, 6));
        native = t;
        size = 6;
        *c_type = SQL_C_TIME;
      } else {
        // Offsets follow "2024-03-05 14:05:09". Digits after the seconds are not carried into the
        // structure.
        auto *ts = static_cast<TIMESTAMP_STRUCT *>(mem_zalloc(sizeof(TIMESTAMP_STRUCT)));
        if (!ts) return SM_MALLOC;
        ts->year = SQLSMALLINT(digits_at(text, length, 0));
        ts->month = SQLUSMALLINT(digits_at(text, length, 5));
        ts->day = SQLUSMALLINT(digits_at(text, length, 8));
        ts->hour = SQLUSMALLINT(digits_at(text, length, 11));
        ts->minute = SQLUSMALLINT(digits_at(text, length, 14));
        ts->second = SQLUSMALLINT(digits_at(text, length, 17));
        native = ts;
        size = 16;
        *c_type = SQL_C_TIMESTAMP;
      }
      break;
    }
    // Character types and types not listed above keep their text and the caller's C type.
    default: return 0;
  }
  // The converted value belongs to the manager from here on, as the text did.
  if (v->owned) sm_ffree(v->value);
  // The old text could be freed only after the conversion, which read from it.
  v->value = native;
  v->owned = 1;
  v->value_len = size;
  return 0;
}

// Gives the manager's type code, the column length in *index and the display width in *index2.
// Integer types keep the DBM_T_CHAR code and get one extra position; a SQL_DECIMAL of size 10 is
// shown in 12.
void describe_type(int sql_type, SQLULEN size, int digits, int nullable, SQLULEN display, int *code, int *index,
                   int *index2) {
  int c = DBM_T_CHAR;
  long long len = (long long)size;
  long long shown = len;
  switch (sql_type) {
    case SQL_DATE: case SQL_TIME: case SQL_TIMESTAMP: case SQL_SS_TIME2:
      c = DBM_T_DATE;
      // Twenty covers "yyyy-mm-dd hh:mm:ss" and a decimal point; the fraction digits come on top,
      // so 3 digits need at least 23.
      shown = (long long)display > digits + 20 ? (long long)display : digits + 20;
      break;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: c = DBM_T_BINARY; break;
    case SQL_LONGVARCHAR:
      c = DBM_T_LIMIT_LEN;
      // Capped before the narrowing to int below, since drivers may report huge sizes for long
      // text.
      if (len > 1000000) len = 1000000;
      shown = len;
      break;
    case SQL_NUMERIC: case SQL_DECIMAL: c = DBM_T_DOUBLE; shown = len + 2; break;
    case SQL_FLOAT: case SQL_DOUBLE: c = DBM_T_DOUBLE; shown = 22; break;
    case SQL_REAL: c = DBM_T_DOUBLE; shown = 13; break;
    case SQL_BIT: case SQL_TINYINT: case SQL_BIGINT: case SQL_INTEGER: case SQL_SMALLINT: shown = len + 1; break;
    default: break;
  }
  if (nullable) c |= DBM_T_NULLABLE;
  *code = c;
  *index = int(len);
  *index2 = int(shown);
}

// Writes the record as an ODBC escape literal: year 124, mon 2, mday 5 without a time gives {d
// '2024-03-05'} in the short form. The caller's buffer must hold 128 bytes.
int op_date_literal() {
  dbm_engine *e = driver().engine;
  const auto *src = static_cast<const DateRecord *>(e->io_arg);
  if (!src || !e->io_text) return -1;
  // Works on a copy, so the filling in below does not reach the caller's record.
  DateRecord d = *src;
  const odbc_conn_data *cd = e->cur_conn ? conn_data() : nullptr;
  // Informix gets the full timestamp form: once the missing half is zeroed, neither test below
  // matches, and a lone date is written as {ts '2024-03-05 00:00:00'}.
  if (cd && cd->informix) {
    if (d.hour == kNoTime) d.hour = d.min = d.sec = 0;
    if (d.year == kNoDate) d.year = d.mon = d.mday = 0;
  }
  const char *const *x = kEscapes[driver().long_escape];
  if (d.year == kNoDate)
    std::snprintf(e->io_text, 128, "%st '%02d:%02d:%02d'%s", x[0], d.hour, d.min, d.sec, x[1]);
  else if (d.hour == kNoTime)
    std::snprintf(e->io_text, 128, "%sd '%04d-%02d-%02d'%s", x[0], d.year + 1900, d.mon + 1, d.mday, x[1]);
  else
    std::snprintf(e->io_text, 128, "%sts '%04d-%02d-%02d %02d:%02d:%02d'%s", x[0], d.year + 1900, d.mon + 1, d.mday,
                  d.hour, d.min, d.sec, x[1]);
  return 0;
}

// Same choice of form as op_date_literal but without the escape wrapping, as this text travels as
// a bound value.
int op_date_bind() {
  dbm_engine *e = driver().engine;
  const auto *d = static_cast<const DateRecord *>(e->io_arg);
  if (!d || !e->io_text) return -1;
  if (d->year == kNoDate)
    std::snprintf(e->io_text, 128, "%02d:%02d:%02d", d->hour, d->min, d->sec);
  else if (d->hour == kNoTime)
    std::snprintf(e->io_text, 128, "%04d-%02d-%02d", d->year + 1900, d->mon + 1, d->mday);
  else
    std::snprintf(e->io_text, 128, "%04d-%02d-%02d %02d:%02d:%02d", d->year + 1900, d->mon + 1, d->mday, d->hour,
                  d->min, d->sec);
  e->io_len = int(std::strlen(e->io_text));
  return 0;
}

// Turns fetched text back into the record, undoing the offsets of the writers: "2024-03-05" gives
// year 124, mon 2, mday 5. A lone date or time sets only its own half, and the other fields keep
// what the caller put there.
int op_date_fetched() {
  dbm_engine *e = driver().engine;
  auto *d = static_cast<DateRecord *>(e->io_arg);
  if (!d || !e->io_text) return -1;
  const char *t = e->io_text;
  size_t n = std::strlen(t);
  auto at = [&](size_t k) { return digits_at(t, n, k); };
  if (n == 8 || n == 16) {
    d->hour = at(0);
    d->min = at(3);
    d->sec = at(6);
  } else if (n == 10) {
    d->year = at(0) - 1900;
    d->mon = at(5) - 1;
    d->mday = at(8);
  } else {
    d->year = at(0) - 1900;
    d->mon = at(5) - 1;
    d->mday = at(8);
    d->hour = at(11);
    d->min = at(14);
    d->sec = at(17);
  }
  return 0;
}

// Has to run again whenever long_escape changes, because the templates hold pointers into the
// chosen row. The strings are static, so nothing is freed.
void apply_escape_form() {
  const char *const *x = kEscapes[driver().long_escape];
  for (dbm_oj_template &t : g_templates) {
    t.prefix = x[2];
    t.suffix = x[3];
  }
}

// kind is a zero-based index, 0 left, 1 right, 2 full. The pointer leads to the shared template,
// so a later apply_escape_form shows through it.
void *outer_join_record(int kind) { return &g_templates[kind]; }

}  // namespace fw::dbms::odbc

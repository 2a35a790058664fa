// The ODBC driver's catalog functions, run on a cursor as if they were
// statements ("CATALOG_FUNCTION name" prepared, host values as arguments),
// so their result sets reach fields as any SELECT does.
#include <cstdlib>
#include <cstring>

#include "dbms/bind_var.h"
#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/odbc_driver.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace fw::dbms::odbc {

namespace {

struct CatalogFunction {
  const char *name;
  int count;  // host variables the statement must carry
};
// In the order of odbc_conn_data::catalog_funcs.
const CatalogFunction kCatalog[ODBC_CATALOG_COUNT] = {
    {"SQLCOLUMNPRIVILEGES", 4}, {"SQLCOLUMNS", 4}, {"SQLFOREIGNKEYS", 6}, {"SQLGETTYPEINFO", 1},
    {"SQLPRIMARYKEYS", 3}, {"SQLPROCEDURECOLUMNS", 4}, {"SQLPROCEDURES", 3}, {"SQLSPECIALCOLUMNS", 6},
    {"SQLSTATISTICS", 5}, {"SQLTABLEPRIVILEGES", 3}, {"SQLTABLES", 4},
};

// Only the first argument is folded, and only its ASCII letters, so the second must already be
// upper case. Both must end together: SQLTABLE does not match SQLTABLES.
bool same_word(const char *a, const char *upper) {
  for (; *a && *upper; ++a, ++upper) {
    char ch = *a >= 'a' && *a <= 'z' ? char(*a - 32) : *a;
    if (ch != *upper) return false;
  }
  return !*a && !*upper;
}

SQLCHAR *text_arg(odbc_cursor_data *r, int k) { return reinterpret_cast<SQLCHAR *>(r->catalog_args[k]); }
// An argument left empty goes out as a null pointer with length 0, which tells the driver it was
// not given; an empty string would be a value to match.
SQLSMALLINT text_len(odbc_cursor_data *r, int k) { return r->catalog_args[k] ? SQL_NTS : 0; }
// Text that is no number, or no text at all, gives 0, so SQLGETTYPEINFO with an empty argument
// asks for SQL_ALL_TYPES.
long number_arg(odbc_cursor_data *r, int k) { return r->catalog_args[k] ? std::strtol(r->catalog_args[k], nullptr, 10) : 0; }

// The case numbers are indexes into kCatalog, so the table, this switch and kCatalogIds must
// change together. T(k) expands to two arguments, the text and its length.
SQLRETURN run_function(odbc_cursor_data *r) {
  SQLHSTMT h = r->hstmt;
#define T(k) text_arg(r, k), text_len(r, k)
  switch (r->catalog_func) {
    case 0: return SQLColumnPrivileges(h, T(0), T(1), T(2), T(3));
    case 1: return SQLColumns(h, T(0), T(1), T(2), T(3));
    case 2: return SQLForeignKeys(h, T(0), T(1), T(2), T(3), T(4), T(5));
    case 3: return SQLGetTypeInfo(h, SQLSMALLINT(number_arg(r, 0)));
    case 4: return SQLPrimaryKeys(h, T(0), T(1), T(2));
    case 5: return SQLProcedureColumns(h, T(0), T(1), T(2), T(3));
    case 6: return SQLProcedures(h, T(0), T(1), T(2));
    case 7:
      return SQLSpecialColumns(h, SQLUSMALLINT(number_arg(r, 0)), T(1), T(2), T(3), SQLUSMALLINT(number_arg(r, 4)),
                               SQLUSMALLINT(number_arg(r, 5)));
    case 8: return SQLStatistics(h, T(0), T(1), T(2), SQLUSMALLINT(number_arg(r, 3)), SQLUSMALLINT(number_arg(r, 4)));
    case 9: return SQLTablePrivileges(h, T(0), T(1), T(2));
    case 10: return SQLTables(h, T(0), T(1), T(2), T(3));
    default: return SQL_ERROR;
  }
#undef T
}

}  // namespace

int catalog_lookup(const char *name) {
  while (*name == ' ' || *name == '\t') ++name;
  size_t n = 0;
  while (name[n] && name[n] != ' ' && name[n] != '\t') ++n;
  char word[32];
  // A word of 32 characters or more would not fit with its NUL, and it cannot match anyway: no
  // name in the table is longer than 19.
  if (n == 0 || n >= sizeof word) return -1;
  std::memcpy(word, name, n);
  word[n] = '\0';
  for (int k = 0; k < ODBC_CATALOG_COUNT; ++k)
    if (same_word(word, kCatalog[k].name)) return k;
  return -1;
}

int catalog_bind() {
  dbm_engine *e = driver().engine;
  odbc_cursor_data *r = cursor_data();
  odbc_conn_data *cd = conn_data();
  auto *v = static_cast<dbm_bind_var *>(e->io_arg);
  int n = e->io_index;
  // The null flag stays in the compared value, so a null date or binary variable passes the next
  // test and counts as an empty argument.
  int type = v->bind_type & (int(DBM_T_MASK) | int(DBM_BIND_NULL));
  if (type == DBM_T_DATE || type == DBM_T_BINARY) return DM_BIND_VAR;
  if (n < 1 || n > kCatalog[r->catalog_func].count) return DM_BIND_COUNT;
  char *&slot = r->catalog_args[n - 1];
  // Binding again replaces the earlier text. The slot is nulled at once, so the early return for
  // an empty value leaves no freed pointer behind.
  sm_ffree(slot);
  slot = nullptr;
  const char *text = (v->bind_type & DBM_BIND_NULL) || !v->value ? "" : static_cast<const char *>(v->value);
  if (!*text) return 0;
  // "USER" stands for the user the data source logged on.
  if (same_word(text, "USER") && cd && cd->user_name) text = cd->user_name;
  slot = sm_strdup(text);
  return slot ? 0 : SM_MALLOC;
}

int catalog_execute() {
  dbm_engine *e = driver().engine;
  dbm_cursor *c = e->cur_cursor;
  odbc_cursor_data *r = cursor_data();
  odbc_conn_data *cd = conn_data();
  // A repeated execute must close the old result set and drop its column bindings before the
  // handle can run the function again.
  if (r->flags & ODBC_CUR_EXECUTED) {
    r->flags &= ~ODBC_CUR_EXECUTED;
    if (!ok(note(SQLFreeStmt(r->hstmt, SQL_CLOSE))) || !ok(note(SQLFreeStmt(r->hstmt, SQL_UNBIND)))) {
      int result = odbc_check(r->hstmt);
      if (result) return result;
    }
  }
  c->flags &= ~DBM_CUR_SELECT;
  // A function the driver lacks succeeds without a result set: the select flag is already off here
  // and goes back on only below.
  if (cd && cd->catalog_funcs && !cd->catalog_funcs[r->catalog_func]) return 0;
  // catalog_bind refuses a variable too many; this catches one too few.
  if (c->bind_count != kCatalog[r->catalog_func].count) return DM_BIND_COUNT;
  c->flags |= DBM_CUR_SELECT;
  note(run_function(r));
  r->flags |= ODBC_CUR_EXECUTED;
  return odbc_check(r->hstmt);
}

}  // namespace fw::dbms::odbc

// The ODBC driver's result columns: count, describe, bind (a leading run of
// columns, in blocks where the driver fetches blocks), fetch, and the
// values of columns that could not be bound.
#include <cstring>

#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/odbc_driver.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace fw::dbms::odbc {

namespace {

enum { CATALOG_SQLCOLUMNS = 1 };

// The C type a column is fetched as, by the type bits.
SQLSMALLINT c_type_of(int type) {
  int t = type & DBM_T_MASK;
  if (t < 7) return SQL_C_CHAR;
  if (t == 7 || t == 8) return SQL_C_DOUBLE;
  if (t == DBM_T_BINARY) return SQL_C_BINARY;
  return SQL_C_CHAR;
}

int rows_per_call(const dbm_cursor *c) {
  const odbc_conn_data *cd = conn_data();
  int rows = cd && cd->extended_fetch && c->rows_per_fetch > 0 ? c->rows_per_fetch : 1;
  return rows;
}

// A fetched length as the manager keeps it: 0 for null, at most the buffer
// (a longer value was cut to it).
uint16_t clamp_length(SQLLEN length, int elem_size) {
  if (length < 0) return 0;
  if (length > elem_size) length = elem_size;
  return uint16_t(length > 0xFFFF ? 0xFFFF : length);
}

int column_count(const dbm_cursor *c) {
  int n = 0;
  for (const dbm_column *col = c->columns; col; col = col->next) ++n;
  return n;
}

// The cursor, statement and column (numbered from 1) a column op is about.
struct ColumnCall {
  dbm_cursor *c;
  odbc_cursor_data *r;
  dbm_column *col;
  int n;
};
bool column_call(ColumnCall &k) {
  dbm_engine *e = driver().engine;
  k = {e->cur_cursor, cursor_data(), static_cast<dbm_column *>(e->io_arg), e->io_index};
  return k.c && k.r && k.r->hstmt && k.col && k.n >= 1;
}

}  // namespace

int op_describe_count() {
  dbm_engine *e = driver().engine;
  odbc_cursor_data *r = cursor_data();
  e->io_index = 0;
  if (!r || !r->hstmt) return -1;
  SQLSMALLINT columns = 0;
  note(SQLNumResultCols(r->hstmt, &columns));
  int result = odbc_check(r->hstmt);
  sm_ffree(r->lengths);
  r->lengths = nullptr;
  sm_ffree(r->bound);
  r->bound = nullptr;
  r->columns = 0;
  r->getdata = 0;
  if (columns > 0) {
    r->bound = static_cast<int *>(mem_zalloc(sizeof(int) * size_t(columns)));
    if (!r->bound) return SM_MALLOC;
    r->columns = columns;
  }
  e->io_index = columns;
  return result;
}

int op_describe_column() {
  dbm_engine *e = driver().engine;
  odbc_cursor_data *r = cursor_data();
  int n = e->io_index;
  if (!r || !r->hstmt || !e->io_text || n < 1) return -1;
  SQLSMALLINT name_len = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  char *name = e->io_text;
  name[0] = '\0';
  note(SQLDescribeCol(r->hstmt, SQLUSMALLINT(n), (SQLCHAR *)name, 255, &name_len, &type, &size, &digits, &nullable));
  if (!ok(env().last_rc)) return odbc_check(r->hstmt) ? -1 : -1;
  int result = odbc_check(r->hstmt);
  name[254] = '\0';
  int length = int(std::strlen(name));
  e->io_len = length ? length : 1;
  if (size == 0x7FFFFFFF && type != SQL_LONGVARCHAR && type != SQL_LONGVARBINARY) size = 0;
  else if (size > 0x7FFFFFFF) size = 0x7FFFFFFE;
  if (r->catalog_func >= 0)
    for (char *p = name; *p; ++p)
      if (*p >= 'A' && *p <= 'Z') *p = char(*p + 32);
  SQLLEN display = 0;
  if (type == SQL_DATE || type == SQL_TIME || type == SQL_TIMESTAMP || type == SQL_SS_TIME2)
    SQLColAttributes(r->hstmt, SQLUSMALLINT(n), SQL_COLUMN_DISPLAY_SIZE, nullptr, 0, nullptr, &display);
  int code = 0, index = 0, index2 = 0;
  describe_type(type, size, digits, nullable != SQL_NO_NULLS, SQLULEN(display > 0 ? display : 0), &code, &index,
                &index2);
  e->io_index = index;
  e->io_index2 = index2;
  e->io_handled = code;
  return result;
}

int op_storage_length() {
  auto *col = static_cast<dbm_column *>(driver().engine->io_arg);
  if (!col) return -1;
  if (col->desc_type & DBM_T_LIMIT_LEN) return 0;
  int t = col->desc_type & DBM_T_MASK;
  if (t == 7 || t == 8) col->elem_size = 8;
  else if (t == DBM_T_BINARY) col->elem_size = col->target_width;
  else col->elem_size = (col->disp_width > 0 ? col->disp_width : col->target_width) + 1;
  return 0;
}

int op_bind_column() {
  ColumnCall k;
  if (!column_call(k)) return -1;
  auto [c, r, col, n] = k;
  const int rows = rows_per_call(c);
  if (!r->bound || n > r->columns) return 0;
  r->bound[n - 1] = 0;
  // Only a leading run of columns is bound: the rest are read after each
  // fetch with SQLGetData, which most drivers allow only past the last
  // bound column.
  if (col->elem_size <= 0) return 0;
  if (n > 1 && !r->bound[n - 2]) {
    r->getdata = 1;
    return 0;
  }
  if (!r->lengths) {
    int columns = column_count(c);
    if (columns <= 0) return -1;
    r->lengths = static_cast<SQLLEN *>(mem_zalloc(sizeof(SQLLEN) * size_t(columns) * size_t(rows)));
    if (!r->lengths) return SM_MALLOC;
    r->rows = rows;
  }
  SQLRETURN rc = note(SQLBindCol(r->hstmt, SQLUSMALLINT(n), c_type_of(col->desc_type), col->data, col->elem_size,
                                 r->lengths + size_t(n - 1) * size_t(r->rows)));
  if (ok(rc)) r->bound[n - 1] = 1;
  return odbc_check(r->hstmt);
}

int op_fetch() {
  dbm_engine *e = driver().engine;
  dbm_cursor *c = e->cur_cursor;
  odbc_cursor_data *r = cursor_data();
  odbc_conn_data *cd = conn_data();
  e->row_count = 0;
  if (!c || !r || !r->hstmt) return -1;
  int rows = e->io_index > 0 ? e->io_index : 1;
  if (r->catalog_func == CATALOG_SQLCOLUMNS) rows = 1;
  if (r->rows > 0 && rows > r->rows) rows = r->rows;
  // SQLGetData reads the current row only: a column read that way is
  // fetched a row at a time, or the later rows of a block would be lost.
  if (r->getdata) rows = 1;
  SQLRETURN rc;
  SQLULEN fetched = 0;
  if (cd && cd->extended_fetch) {
    if (!ok(note(SQLSetStmtOption(r->hstmt, SQL_ROWSET_SIZE, SQLULEN(rows))))) {
      if (odbc_check(r->hstmt)) return -1;
    }
    auto *status = static_cast<SQLUSMALLINT *>(mem_zalloc(sizeof(SQLUSMALLINT) * size_t(rows)));
    if (!status) return SM_MALLOC;
    rc = note(SQLExtendedFetch(r->hstmt, SQL_FETCH_NEXT, 0, &fetched, status));
    sm_ffree(status);
  } else {
    rc = note(SQLFetch(r->hstmt));
    fetched = 1;
  }
  int result = odbc_check(r->hstmt);
  if (rc < 0) return result ? result : -1;
  if (rc == SQL_NO_DATA_FOUND) {
    if (c->flags & DBM_CUR_MORE) c->flags |= DBM_CUR_END;
    return DM_NO_MORE_ROWS;
  }
  e->row_count = int(fetched);
  return result;
}

int op_column_value() {
  ColumnCall k;
  if (!column_call(k)) return -1;
  auto [c, r, col, n] = k;
  bool bound = r->bound && n <= r->columns && r->bound[n - 1];
  if (col->elem_size > 0 && !bound) {
    SQLLEN length = 0;
    note(SQLGetData(r->hstmt, SQLUSMALLINT(n), c_type_of(col->fetch_type), col->data, col->elem_size, &length));
    if (col->indicators) col->indicators[0] = int16_t(length == SQL_NULL_DATA ? -1 : 0);
    if (col->lengths) col->lengths[0] = clamp_length(length, col->elem_size);
    return odbc_check(r->hstmt);
  }
  if (!r->lengths) return 0;
  const SQLLEN *slice = r->lengths + size_t(n - 1) * size_t(r->rows);
  for (int row = 0; row < r->rows; ++row) {
    SQLLEN length = slice[row];
    if (col->lengths) col->lengths[row] = clamp_length(length, col->elem_size);
    if (col->indicators) col->indicators[row] = int16_t(length == SQL_NULL_DATA ? -1 : 0);
  }
  return 0;
}

}  // namespace fw::dbms::odbc

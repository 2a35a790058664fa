// The ODBC driver's statements: immediate execution, prepare, parameters,
// execute (with further result sets), close and free.
#include <cstring>

#include "dbms/bind_var.h"
#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/odbc_driver.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace fw::dbms::odbc {

namespace {

// The manager's answer for a statement left to prepare and execute.
constexpr int kNotDoneHere = 11;
// The text is folded to upper case for the comparison, so this has to stay in upper case. The
// trailing blank is part of the match.
constexpr char kCatalogPrefix[] = "CATALOG_FUNCTION ";

bool is_catalog_text(const char *text) {
  if (!text) return false;
  // The terminating null of the prefix is left out of the count. A text shorter than the prefix
  // stops the loop at its own null, which matches no prefix character.
  for (size_t k = 0; k < sizeof kCatalogPrefix - 1; ++k) {
    char ch = text[k];
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
    if (ch != kCatalogPrefix[k]) return false;
  }
  return true;
}

// A parameter's length/indicator slot (n from 1), grown on demand.
SQLLEN *param_slot(odbc_cursor_data *r, int n) {
  if (n > r->param_count) {
    auto *grown = static_cast<SQLLEN *>(mem_zalloc(sizeof(SQLLEN) * size_t(n)));
    if (!grown) return nullptr;
    if (r->param_lens) std::memcpy(grown, r->param_lens, sizeof(SQLLEN) * size_t(r->param_count));
    sm_ffree(r->param_lens);
    r->param_lens = grown;
    r->param_count = n;
  }
  return &r->param_lens[n - 1];
}

// Digits after the first non-digit (a leading minus skipped): 123.45 gives 2.
int decimal_digits(const char *text) {
  const char *p = text;
  if (*p == '-') ++p;
  while (*p >= '0' && *p <= '9') ++p;
  // Text such as "500" ends here with 0; without this test p + 1 would lie past the terminator.
  if (!*p) return 0;
  return int(std::strlen(p + 1));
}

}  // namespace

// Runs a statement on the connection's one shared handle, or returns kNotDoneHere so that it goes
// through op_prepare and op_execute on a cursor instead. The handle is closed after use but stays
// allocated for the next call.
int op_exec_immediate() {
  dbm_engine *e = driver().engine;
  odbc_conn_data *cd = conn_data();
  const char *text = static_cast<const char *>(e->io_arg);
  if (!cd || !text) return -1;
  // With one active statement per connection the shared handle could get in the way of a cursor,
  // and catalog text is not SQL: only op_prepare knows how to take it apart.
  if (cd->max_statements == 1 || is_catalog_text(text)) return kNotDoneHere;
  if (!cd->hstmt_direct && !ok(alloc_stmt(cd->hdbc, &cd->hstmt_direct))) {
    // Left null so that the next call tries the allocation again.
    cd->hstmt_direct = nullptr;
    return odbc_check(nullptr);
  }
  SQLHSTMT h = cd->hstmt_direct;
  e->row_count = 0;
  // A statement that returns columns is left to a cursor before it runs, so
  // that it runs once.
  if (!ok(note(SQLPrepare(h, (SQLCHAR *)text, SQL_NTS)))) return odbc_check(h) ? -1 : -1;
  SQLSMALLINT columns = 0;
  if (!ok(note(SQLNumResultCols(h, &columns)))) return odbc_check(h) ? -1 : -1;
  if (columns > 0) {
    // The statement was prepared but not executed, so handing it over has no side effects.
    SQLFreeStmt(h, SQL_CLOSE);
    return kNotDoneHere;
  }
  SQLRETURN rc = note(SQLExecute(h));
  // SQL_NO_DATA_FOUND is not treated as a failure: an update or delete that touches no row may
  // return it.
  if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) {
    int result = odbc_check(h);
    SQLFreeStmt(h, SQL_CLOSE);
    // When no diagnostic record yields an error, the failure is still reported as -1.
    return result ? result : -1;
  }
  // Diagnostics are read before SQLRowCount, because a further call on the handle discards them.
  int result = odbc_check(h);
  SQLLEN rows = 0;
  if (ok(SQLRowCount(h, &rows))) e->row_count = int(rows);
  SQLFreeStmt(h, SQL_CLOSE);
  return result;
}

// Releases a cursor record in dependency order: the statement first, then the cursor's own
// connection if it has one, then the memory. A null record is accepted, and handles not yet
// allocated are skipped, so op_prepare can use it on a half-built record.
void cursor_data_free(dbm_cursor *c, odbc_cursor_data *r) {
  if (!r) return;
  DriverState &d = driver();
  odbc_conn_data *cd = conn_data();
  if (r->hstmt) {
    // The driver holds addresses inside lengths from SQLBindCol, so the columns are unbound before
    // the array is freed.
    if (r->lengths) SQLFreeStmt(r->hstmt, SQL_UNBIND);
    SQLFreeStmt(r->hstmt, SQL_DROP);
  }
  sm_ffree(r->lengths);
  if (r->own_hdbc && r->hdbc) {
    SQLRETURN rc = SQL_SUCCESS;
    int behavior = cd ? cd->disconnect_behavior : 0;
    // SQLDisconnect refuses a connection with an open transaction, so the work is ended first.
    // Behaviour 1 rolls back, 999 skips this step, and other values commit, as does a missing
    // connection record.
    if (behavior != 999)
      rc = note(SQLTransact(d.henv, r->hdbc, SQLUSMALLINT(behavior == 1 ? SQL_ROLLBACK : SQL_COMMIT)));
    if (ok(rc)) rc = note(SQLDisconnect(r->hdbc));
    if (ok(rc)) SQLFreeConnect(r->hdbc);
    odbc_check(nullptr);
  }
  for (char *&arg : r->catalog_args) sm_ffree(arg);
  sm_ffree(r->bound);
  sm_ffree(r->param_lens);
  sm_ffree(r);
  if (c) c->priv = nullptr;
  if (env().cur_cursor_data == r) env().cur_cursor_data = nullptr;
}

// Creates the cursor's record on the first prepare and reuses it later. Any nonzero result after
// that frees the whole record, so the following prepare starts from nothing.
int op_prepare() {
  dbm_engine *e = driver().engine;
  dbm_cursor *c = e->cur_cursor;
  const char *text = static_cast<const char *>(e->io_arg);
  if (!c || !conn_data() || !text) return -1;
  odbc_cursor_data *r = cursor_data();
  if (!r) {
    r = static_cast<odbc_cursor_data *>(mem_zalloc(sizeof(odbc_cursor_data)));
    if (!r) return SM_MALLOC;
    // Zeroed memory would read as catalog function 0, since the other ops test for catalog_func >=
    // 0.
    r->catalog_func = -1;
    c->priv = r;
    env().cur_cursor_data = r;
    int rc = cursor_connection(r);
    if (rc) {
      cursor_data_free(c, r);
      return rc;
    }
  }
  int result = 0;
  if (r->hstmt) {
    // A result set still open on a reused handle would make SQLPrepare fail, so it is closed
    // first.
    note(SQLFreeStmt(r->hstmt, SQL_CLOSE));
    if (!ok(env().last_rc)) result = odbc_check(r->hstmt);
  } else if (!ok(alloc_stmt(r->hdbc, &r->hstmt))) {
    r->hstmt = nullptr;
    result = odbc_check(nullptr);
  }
  // The name is set once per handle. ODBC_CUR_NAMED remembers this across prepares, and op_close
  // clears it when it replaces the handle.
  if (result == 0 && c->name[0] && !(r->flags & ODBC_CUR_NAMED) && conn_data()->cursor_names) {
    if (ok(note(SQLSetCursorName(r->hstmt, (SQLCHAR *)c->name, SQL_NTS)))) r->flags |= ODBC_CUR_NAMED;
    else result = odbc_check(r->hstmt);
  }
  r->catalog_func = -1;
  // The result sets of the statement this one replaces are gone: the next
  // execute runs this statement, it does not ask for a further result.
  c->flags &= ~DBM_CUR_MORE;
  if (result == 0) {
    if (is_catalog_text(text)) {
      // The lookup gets what follows the prefix: for "catalog_function SQLColumns" that is
      // "SQLColumns". Arguments left from an earlier catalog call are dropped.
      r->catalog_func = catalog_lookup(text + sizeof kCatalogPrefix - 1);
      if (r->catalog_func < 0) result = DM_NOTSUPPORTED;
      for (char *&arg : r->catalog_args) {
        sm_ffree(arg);
        arg = nullptr;
      }
    } else if (!ok(note(SQLPrepare(r->hstmt, (SQLCHAR *)text, SQL_NTS)))) {
      result = odbc_check(r->hstmt);
      if (result == 0) result = -1;
    } else {
      result = odbc_check(r->hstmt);
    }
  }
  if (result) cursor_data_free(c, r);
  return result;
}

// Binds one parameter by address: the driver reads v->value when the statement executes, so the
// buffer has to stay in place until then. The SQL type comes from the driver if it can describe
// the parameter, and the C type from odbc_convert_param.
int op_bind() {
  dbm_engine *e = driver().engine;
  odbc_cursor_data *r = cursor_data();
  odbc_conn_data *cd = conn_data();
  auto *v = static_cast<dbm_bind_var *>(e->io_arg);
  int n = e->io_index;
  if (!r || !v || n < 1) return -1;
  if (r->catalog_func >= 0) return catalog_bind();
  const int type_code = v->bind_type & DBM_T_MASK;
  SQLSMALLINT sql_type = 0, described_digits = 0, nullable = 0;
  SQLULEN described_size = 0;
  // The return code is not noted, because a driver unable to describe parameters is no error. The
  // type is then derived from the host type and the text length.
  SQLRETURN dr = SQLDescribeParam(r->hstmt, SQLUSMALLINT(n), &sql_type, &described_size, &described_digits, &nullable);
  if (!ok(dr)) {
    const char *text = v->value ? static_cast<const char *>(v->value) : "";
    sql_type = SQLSMALLINT(odbc_sql_type_for_value(v->bind_type, int(std::strlen(text))));
  }
  SQLSMALLINT digits = 0;
  SQLSMALLINT c_type = SQL_C_CHAR;
  SQLLEN *slot = param_slot(r, n);
  if (!slot) return SM_MALLOC;
  SQLLEN *indicator = nullptr;
  if (v->bind_type & DBM_BIND_NULL) {
    *slot = SQL_NULL_DATA;
    indicator = slot;
    // The length becomes the column size below; 19 is the width of a timestamp written to whole
    // seconds.
    if (sql_type == SQL_TIMESTAMP) v->value_len = 19;
  } else {
    // Without an indicator, ODBC takes input text as null-terminated and not null. This option
    // passes the explicit length for text as well.
    if (cd && cd->no_null_bind_parameter) indicator = slot;
    bool force = false;
    if (type_code == DBM_T_CHAR) {
      const char *text = v->value ? static_cast<const char *>(v->value) : "";
      size_t length = std::strlen(text);
      // The length only ever shrinks: "abc" in a 20-byte value becomes 3, while 30 characters with
      // a length of 20 stay at 20. Empty text leaves it unchanged.
      if (length > 0 && length < v->value_len) v->value_len = uint32_t(length);
      if (length == 0 && cd && cd->force_char_binding && (sql_type == SQL_VARCHAR || sql_type == SQL_CHAR)) {
        char *blank = sm_strdup(" ");
        if (!blank) return SM_MALLOC;
        if (v->owned) sm_ffree(v->value);
        v->value = blank;
        // The blank is the driver's to keep until the value changes again.
        v->owned = 1;
      }
    } else if (type_code == DBM_T_DATE && sql_type == SQL_VARCHAR &&
               ((cd && cd->force_date_convert) || env().force_date_convert)) {
      // A date headed for a VARCHAR is bound as a timestamp when the connection or the engine asks
      // for it; force passes that choice on to the conversion.
      sql_type = SQL_TIMESTAMP;
      force = true;
    }
    int converted = SQL_C_CHAR;
    if (int rc = odbc_convert_param(v, sql_type, &converted, force)) return rc;
    c_type = SQLSMALLINT(converted);
    if (c_type == SQL_C_CHAR) {
      if (cd && cd->force_char_binding && sql_type == SQL_VARCHAR) sql_type = SQL_CHAR;
      // For type codes 7 to 10 sent as text, the scale is counted from the value, so "-7.125" is
      // bound with 3 digits. Otherwise it stays 0.
      if (cd && cd->count_decimal_digits && type_code >= 7 && type_code <= 10 && v->value)
        digits = SQLSMALLINT(decimal_digits(static_cast<const char *>(v->value)));
    } else {
      // Data that is not text has no terminator to end it, so the length is passed.
      indicator = slot;
      if (cd && cd->bind_set_scale && c_type == SQL_C_DOUBLE) digits = described_digits;
    }
    *slot = SQLLEN(v->value_len);
  }
  SQLULEN column_size = v->value_len;
  // A 10-character date bound as text is declared 19 wide under long_date_bind; longer values keep
  // their own size.
  if (sql_type == SQL_TIMESTAMP && c_type == SQL_C_CHAR && cd && cd->long_date_bind && column_size < 19)
    column_size = 19;
  SQLRETURN rc = note(SQLBindParameter(r->hstmt, SQLUSMALLINT(n), SQL_PARAM_INPUT, c_type, sql_type, column_size,
                                       digits, v->value, 0, indicator));
  // Anything but plain success, SQL_SUCCESS_WITH_INFO included, is retried with the older call.
  // Its return code replaces the first one, so odbc_check judges the retry alone.
  if (rc != SQL_SUCCESS)
    rc = note(SQLSetParam(r->hstmt, SQLUSMALLINT(n), c_type, sql_type, column_size, 0, v->value, indicator));
  return odbc_check(r->hstmt);
}

int op_bind_step() {
  auto *v = static_cast<dbm_bind_var *>(driver().engine->io_arg);
  if (!v) return -1;
  switch (v->bind_type & DBM_T_MASK) {
    case DBM_T_CHAR:
      // A length of 11 becomes 10, while 1 stays 1 rather than dropping to 0.
      if (v->value_len != 1) --v->value_len;
      break;
    case DBM_T_BINARY: break;
    default:
      // Read as signed, so lengths above 0x7FFFFFFF become 1 just as zero does.
      if (int32_t(v->value_len) <= 0) v->value_len = 1;
  }
  return 0;
}

// The first call runs the statement; while DBM_CUR_MORE stays set, each further call moves to the
// next result set instead of running it again. DM_END_OF_PROC tells the caller there are no more,
// and the call after that executes afresh.
int op_execute() {
  dbm_engine *e = driver().engine;
  dbm_cursor *c = e->cur_cursor;
  odbc_cursor_data *r = cursor_data();
  if (!c || !r || !r->hstmt) return -1;
  if (r->catalog_func >= 0) return catalog_execute();
  if (c->flags & DBM_CUR_MORE) {
    if (!ok(note(SQLMoreResults(r->hstmt)))) {
      // Running out of result sets is the normal end, so diagnostics are fetched only for a real
      // error.
      if (env().last_rc == SQL_ERROR) odbc_check(r->hstmt);
      c->flags &= ~DBM_CUR_MORE;
      return DM_END_OF_PROC;
    }
    // op_fetch set this flag at the end of the previous result set; the new one has rows yet to be
    // read.
    c->flags &= ~DBM_CUR_END;
    SQLSMALLINT columns = 0;
    if (ok(SQLNumResultCols(r->hstmt, &columns)) && columns > 0) c->flags |= DBM_CUR_SELECT;
    return 0;
  }
  // A second run needs the old result set closed and its columns unbound. Parameter bindings are
  // kept, so values bound since the last run still apply.
  if (r->flags & ODBC_CUR_EXECUTED) {
    r->flags &= ~ODBC_CUR_EXECUTED;
    if (!ok(note(SQLFreeStmt(r->hstmt, SQL_CLOSE))) || !ok(note(SQLFreeStmt(r->hstmt, SQL_UNBIND)))) {
      int result = odbc_check(r->hstmt);
      return result ? result : -1;
    }
  }
  c->flags |= DBM_CUR_MORE;
  e->row_count = 0;
  SQLRETURN rc = note(SQLExecute(r->hstmt));
  r->flags |= ODBC_CUR_EXECUTED;
  if (!ok(rc) && rc != SQL_NO_DATA_FOUND) {
    // Cleared on failure, or the next call would ask for further results of a statement that did
    // not run.
    c->flags &= ~DBM_CUR_MORE;
    int result = odbc_check(r->hstmt);
    return result ? result : -1;
  }
  int result = odbc_check(r->hstmt);
  SQLSMALLINT columns = 0;
  SQLNumResultCols(r->hstmt, &columns);
  // op_close also relies on this flag, to decide whether the handle may have fetched blocks. The
  // row count is asked for only when there are no columns, as drivers need not know it for a
  // query.
  if (columns > 0) {
    c->flags |= DBM_CUR_SELECT;
  } else {
    c->flags &= ~DBM_CUR_SELECT;
    SQLLEN rows = 0;
    if (ok(SQLRowCount(r->hstmt, &rows))) e->row_count = int(rows);
  }
  return result;
}

// Ends the statement but keeps the cursor's record, connection and length slots for another
// prepare; op_free is what gives them up.
int op_close() {
  dbm_engine *e = driver().engine;
  dbm_cursor *c = e->cur_cursor;
  odbc_cursor_data *r = cursor_data();
  odbc_conn_data *cd = conn_data();
  if (!c || !r || !r->hstmt) return 0;
  SQLRETURN rc = SQLFreeStmt(r->hstmt, SQL_UNBIND);
  sm_ffree(r->lengths);
  r->lengths = nullptr;
  if (!ok(rc)) return rc;
  if (cd && cd->extended_fetch && (c->flags & DBM_CUR_SELECT)) {
    // A handle that fetched blocks is replaced: some drivers keep the rowset.
    rc = SQLFreeStmt(r->hstmt, SQL_DROP);
    if (!ok(rc)) return rc;
    r->hstmt = nullptr;
    // The new handle has no cursor name, so op_prepare has to set it again.
    r->flags &= ~ODBC_CUR_NAMED;
    rc = alloc_stmt(r->hdbc, &r->hstmt);
    if (!ok(rc)) {
      // With a null handle, op_prepare allocates a new one.
      r->hstmt = nullptr;
      return rc;
    }
  } else {
    if (!ok(rc = SQLFreeStmt(r->hstmt, SQL_CLOSE))) return rc;
    if (!ok(rc = SQLFreeStmt(r->hstmt, SQL_UNBIND))) return rc;
    // The kept handle would otherwise carry this statement's parameters into the next one.
    if (!ok(rc = SQLFreeStmt(r->hstmt, SQL_RESET_PARAMS))) return rc;
  }
  r->flags &= ~ODBC_CUR_EXECUTED;
  sm_ffree(r->bound);
  r->bound = nullptr;
  r->columns = 0;
  r->catalog_func = -1;
  return 0;
}

int op_free() {
  dbm_engine *e = driver().engine;
  dbm_cursor *c = e->cur_cursor;
  odbc_cursor_data *r = cursor_data();
  odbc_conn_data *cd = conn_data();
  if (r) {
    if (r->hstmt) {
      if (r->lengths) SQLFreeStmt(r->hstmt, SQL_UNBIND);
      if (!ok(note(SQLFreeStmt(r->hstmt, SQL_DROP)))) {
        // The record stays attached to the cursor in this case, handle included.
        if (odbc_check(r->hstmt)) return -1;
      }
      // Cleared so that cursor_data_free does not drop the handle a second time.
      r->hstmt = nullptr;
    }
    cursor_data_free(c, r);
  }
  // The connection's shared handle goes together with its default cursor. op_exec_immediate
  // allocates another when it is next needed.
  if (c && cd && c->conn && c == c->conn->default_cursor && cd->hstmt_direct) {
    SQLHSTMT h = cd->hstmt_direct;
    // Forgotten before the drop, so even a failed drop leaves no handle for later calls to pick
    // up.
    cd->hstmt_direct = nullptr;
    if (!ok(note(SQLFreeStmt(h, SQL_DROP)))) return odbc_check(h);
  }
  return 0;
}

}  // namespace fw::dbms::odbc

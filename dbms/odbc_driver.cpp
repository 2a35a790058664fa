// The ODBC driver's support entry: start and end of the engine, the native
// handles, the ops it refuses, and error retrieval after every ODBC call.
#include "dbms/odbc_driver.h"

#include <cstring>
#include <iterator>

#include "dbms/dbm_state.h"
#include "script/registry.h"

using namespace fw::dbms;
using namespace fw::dbms::odbc;

namespace {

// The one state all engines on this driver share; odbc_support points it at the current engine at
// the start of each op.
DriverState g_driver;
// Stands in for the engine's priv while op 0 runs (the manager allocates
// priv only after op 0 has set priv_size).
odbc_env_data g_static_env;

reg_func_entry g_functions[] = {
    {"dm_odb_preserves_cursor()", fw::script::reg_fn(&dm_odb_preserves_cursor), REG_IMPL_NATIVE, REG_F_EXPR, 0,
     0},
};

// The ops no driver of ours can do are refused. Every other op the driver
// lacks has nothing to do and succeeds (a declared transaction name can
// still be closed).
bool refused(int op) { return dbm_op_beyond_drivers(op) != 0; }

// The engine CONNECT options, sorted by name.
const dbm_keyword kConnOptions[] = {
    {"COMPLETION", 0}, {"CONN_STRING", 1}, {"DATASOURCE", 2}, {"DISCONNECT_BEHAVIOR", 3}, {"LOGIN_TIMEOUT", 4},
};
// The connect dialogs offer DATASOURCE, then CONN_STRING.
const int kConnOptionOrder[] = {2, 1, -1, -1, -1};

int op_start() {
  DriverState &d = g_driver;
  dbm_engine *e = d.engine;
  e->model_name = "odb";
  e->conn_opt_mask = (1u << DBM_COPT_DATABASE) | (1u << DBM_COPT_PASSWORD) | (1u << DBM_COPT_USER);
  e->case_mode = DBM_CASE_DEFAULT;
  e->conn_opts = kConnOptions;
  e->conn_opt_count = int(std::size(kConnOptions));
  e->conn_opt_order = kConnOptionOrder;
  e->caps = 0xF103;
  e->caps2 = 1;
  e->max_cursors = 32767;
  e->quote_char = '\'';
  e->quote_chars = "'";
  e->marker_char = '?';
  e->bind_style = 0;
  e->err_slots = e->msg_slots = e->err_state_slots = e->warn_state_slots = 20;
  for (int k = 0; k < 3; ++k) e->outer_join_templates[k] = outer_join_record(k);

  // Clearing the record also clears last_rc, so the check below passes when henv already exists
  // and nothing is allocated.
  g_static_env = odbc_env_data{};
  d.env_data = &g_static_env;
  if (!d.henv) note(SQLAllocEnv(&d.henv));
  int rc = odbc_check(nullptr);
  if (rc) return rc;
  int count = int(std::size(g_functions));
  sm_install(PROTO_FUNC, g_functions, &count);
  apply_escape_form();
  e->priv_size = int(sizeof(odbc_env_data));
  // Remembers which engine started the environment, because op_end frees it only for that one.
  d.owner = e;
  return 0;
}

int op_end() {
  DriverState &d = g_driver;
  // Another engine that ends leaves the environment alone, since the owner's connections hang on
  // it.
  if (d.engine == d.owner && d.henv) {
    note(SQLFreeEnv(d.henv));
    d.henv = nullptr;
    d.owner = nullptr;
  }
  odbc_check(nullptr);
  return 0;
}

int op_conn_handle() {
  dbm_engine *e = g_driver.engine;
  odbc_conn_data *cd = conn_data();
  if (!e->cur_conn || !cd) return 0;
  // Hands out the address of the stored handle and its size, not a copy, so it is valid only while
  // the connection record lives. Without a connection the op succeeds and leaves io_arg as it was.
  e->io_arg = &cd->hdbc;
  e->io_index = int(sizeof cd->hdbc);
  return 0;
}

int op_stmt_handle() {
  dbm_engine *e = g_driver.engine;
  odbc_cursor_data *r = cursor_data();
  if (!e->cur_conn || !r) return 0;
  e->io_arg = &r->hstmt;
  e->io_index = int(sizeof r->hstmt);
  return 0;
}

// Outer-join pieces: the manager's own texts serve.
int op_outer_join_text() {
  // Static because the engine keeps the pointer after this call returns.
  static char empty[1] = "";
  g_driver.engine->io_text = empty;
  return 0;
}

int dispatch(int op) {
  switch (op) {
    case DBM_OP_INIT: return op_start();
    case DBM_OP_TERMINATE: return op_end();
    case DBM_OP_CONNECT: return op_connect();
    case DBM_OP_DISCONNECT: return op_disconnect();
    case DBM_OP_DATE_LITERAL: return op_date_literal();
    case DBM_OP_DATE_BIND: return op_date_bind();
    case DBM_OP_DATE_FETCHED: return op_date_fetched();
    case DBM_OP_EXEC_IMMEDIATE: return op_exec_immediate();
    case DBM_OP_COMMIT: case DBM_OP_ROLLBACK: return op_commit_rollback(op);
    case DBM_OP_BEGIN: return op_begin();
    case DBM_OP_AUTOCOMMIT_ON: return op_autocommit(1);
    case DBM_OP_AUTOCOMMIT_OFF: return op_autocommit(0);
    case DBM_OP_PREPARE: return op_prepare();
    case DBM_OP_BIND: return op_bind();
    case DBM_OP_EXECUTE: return op_execute();
    case DBM_OP_CLOSE_STMT: return op_close();
    case DBM_OP_FREE_STMT: return op_free();
    case DBM_OP_DESC_COUNT: return op_describe_count();
    case DBM_OP_DESC_COLUMN: return op_describe_column();
    case DBM_OP_BIND_COLUMN: return op_storage_length();
    case DBM_OP_COLUMN_BOUND: return op_bind_column();
    case DBM_OP_FETCH: return op_fetch();
    case DBM_OP_BIND_STEP: return op_bind_step();
    case DBM_OP_COLUMN_VALUE: return op_column_value();
    case DBM_OP_SET_DRIVER_OPTION: return op_set_driver_option();
    case DBM_OP_GET_DRIVER_OPTION: return op_get_driver_option();
    case DBM_OP_CONN_HANDLE: return op_conn_handle();
    case DBM_OP_STMT_HANDLE: return op_stmt_handle();
    case DBM_OP_SET_CONN_OPTION: return op_set_conn_option();
    case DBM_OP_GET_CONN_OPTION: return op_get_conn_option();
    default:
      // The outer-join ops are a range and are tested first; of the rest, only the refused ones
      // give -1.
      if (op >= DBM_OP_OJ_LEFT && op <= DBM_OP_OJ_EXTRA) return op_outer_join_text();
      return refused(op) ? -1 : 0;
  }
}

}  // namespace

namespace fw::dbms::odbc {

DriverState &driver() { return g_driver; }

// Falls back to the static record, so callers get a valid reference even before the first op has
// run.
odbc_env_data &env() { return g_driver.env_data ? *g_driver.env_data : g_static_env; }

// Frees the environment whoever owns it and puts both static records back to their initial state.
// Connections must be gone by then, as ODBC does not free an environment that still has some.
void driver_reset() {
  if (g_driver.henv) SQLFreeEnv(g_driver.henv);
  g_driver = DriverState{};
  g_static_env = odbc_env_data{};
}

}  // namespace fw::dbms::odbc

extern "C" {

int odbc_support(int op) {
  DriverState &d = g_driver;
  if (op == DBM_OP_INIT) {
    d.engine = state().current;
    d.env_data = &g_static_env;
  } else {
    d.engine = state().current;
    if (!d.engine) return -1;
    // priv may still be null right after op 0, and then the static record goes on serving.
    d.env_data = d.engine->priv ? static_cast<odbc_env_data *>(d.engine->priv) : &g_static_env;
  }
  dbm_engine *e = d.engine;
  if (!e) return -1;
  odbc_env_data &v = env();
  v.drv_failed = 0;
  // Cleared for each op, so an odbc_check with no ODBC call before it sees success, not the code
  // of an earlier op.
  v.last_rc = 0;
  // Taken afresh each time because the current connection and cursor may change between ops.
  // Either may be null, and the ops test for that.
  v.cur_conn_data = e->cur_conn ? static_cast<odbc_conn_data *>(e->cur_conn->priv) : nullptr;
  v.cur_cursor_data = e->cur_cursor ? static_cast<odbc_cursor_data *>(e->cur_cursor->priv) : nullptr;
  // No C++ exception may leave through the C interface. Those expected are failed allocations in
  // strings and vectors, so all are reported as SM_MALLOC.
  try {
    return dispatch(op);
  } catch (...) {
    return SM_MALLOC;
  }
}

// Turns last_rc into 0 or -1 and passes the pending diagnostics to the engine. Success returns at
// once; warnings and end of data also give 0, but their records are read first.
int odbc_check(SQLHSTMT hstmt) {
  DriverState &d = g_driver;
  odbc_env_data &v = env();
  int rc = v.last_rc;
  if (rc == SQL_SUCCESS) return 0;
  v.diag_text[0] = '\0';
  SQLHDBC hdbc = nullptr;
  // A cursor may run on its own connection, so its handle goes first. ODBC keeps diagnostics per
  // handle, and the wrong one would yield none.
  if (v.cur_cursor_data) hdbc = v.cur_cursor_data->hdbc;
  else if (v.cur_conn_data) hdbc = v.cur_conn_data->hdbc;
  dbm_engine *e = d.engine;
  for (;;) {
    SQLCHAR sqlstate[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // SQLError removes each record it returns, so the loop ends when none is left. The length of
    // 511 leaves index 511 for the NUL.
    SQLRETURN got = SQLError(d.henv, hdbc, hstmt, sqlstate, &native, reinterpret_cast<SQLCHAR *>(v.diag_text),
                             511, &length);
    if (!ok(got)) break;
    v.diag_text[511] = '\0';
    const char *state_text = reinterpret_cast<const char *>(sqlstate);
    // These states mean the driver lacks the function or could not show its dialog; connect_call
    // turns the flag into DM_NATIVE_NO_SUPPORT.
    if (!std::strcmp(state_text, "IM001") || !std::strcmp(state_text, "IM007") ||
        !std::strcmp(state_text, "IM008"))
      v.drv_failed = 1;
    // Without an engine the records are still read off, so they do not turn up at a later check.
    if (!e) continue;
    // rc can change inside the loop: once an error is downgraded below, the records after it count
    // as warnings and the result becomes 0.
    if (rc == SQL_SUCCESS_WITH_INFO) {
      std::memcpy(e->warn_state, sqlstate, 5);
      e->warn_state[5] = '\0';
      e->warn_code = native;
      e->warn_text = v.diag_text;
      dbm_record_error(1);
    } else if (!std::strcmp(state_text, "01S02") &&
               !std::strncmp(v.diag_text, "[Transoft][TSODBC][usqlsd]SQLSetC", 33)) {
      // That driver reports a changed option as an error: taken as a warning.
      rc = SQL_SUCCESS_WITH_INFO;
    } else {
      std::memcpy(e->err_state, sqlstate, 5);
      e->err_state[5] = '\0';
      e->err_code = native;
      // Points into the buffer the next SQLError overwrites, so each error is recorded before the
      // loop goes on.
      e->err_text = v.diag_text;
      dbm_record_error(4);
    }
  }
  return rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA_FOUND ? 0 : -1;
}

}  // extern "C"

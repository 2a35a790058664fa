// The built-in engine's driver: its support entry, start, connections,
// dates, immediate execution, commit and roll back, and the error check
// that turns engine codes into the manager's status fields.
#include "dbms/trn_driver.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "executive/screen_open.h"
#include "foundation/memory.h"

using namespace fw::dbms;
using namespace fw::dbms::trn;

namespace {

DriverState g_driver;

// Ops the engine cannot do are refused: those no driver of ours can do,
// and the driver, outer-join and connection options. Every other op it
// lacks has nothing to do here and succeeds: a transaction is always open,
// a declared name may still be closed, positions and native handles are not
// kept.
bool refused(int op) {
  if (dbm_op_beyond_drivers(op)) return true;
  return op == DBM_OP_SET_CONN_OPTION || op == DBM_OP_GET_CONN_OPTION ||
         (op >= DBM_OP_SET_DRIVER_OPTION && op <= DBM_OP_OJ_EXTRA);
}

// The connect dialog offers DATABASE (code 1) with an empty hint.
const char *const kConnHints[] = {nullptr, ""};

int op_start() {
  dbm_engine *e = g_driver.engine;
  e->model_name = "trn";
  e->conn_opt_mask = 1u << DBM_COPT_DATABASE;
  e->conn_opt_hints = kConnHints;
  e->case_mode = DBM_CASE_LOWER;
  e->caps = DBM_CAP_EXEC_IMMEDIATE | DBM_CAP_CONCURRENT_CONNECT | DBM_CAP_MULTI_CONNECTION;
  e->caps2 = 0;
  e->max_cursors = 32767;
  e->quote_char = '\'';
  e->quote_chars = "'";
  e->bind_style = 1;
  e->bind_name_max = 31;
  e->reserved576 = 31;
  return 0;
}

// The database name as the engine gets it: "@" names as they are, others
// looked up along the search path (not found: the empty name).
std::string database_name(const dbm_connection *c) {
  std::string name = c && c->database ? c->database : "";
  if (name.empty() || name[0] == '@') return name;
  const char *found = sm_fi_path(name.c_str());
  return found ? found : "";
}

int op_connect() {
  dbm_engine *e = g_driver.engine;
  dbm_connection *c = e->cur_conn;
  if (!c) return -1;
  char *copy = sm_strdup(database_name(c).c_str());
  if (!copy) return SM_MALLOC;
  trn_database *db = nullptr;
  g_driver.code = trn_open(&db, copy);
  sm_ffree(copy);
  if (g_driver.code) return trn_check();
  auto *rec = static_cast<ConnRecord *>(mem_zalloc(sizeof(ConnRecord)));
  if (!rec) {
    trn_close(db);
    return SM_MALLOC;
  }
  rec->db = db;
  c->priv = rec;
  return trn_check();
}

int op_disconnect() {
  dbm_connection *c = g_driver.engine->cur_conn;
  ConnRecord *rec = g_driver.conn;
  if (!c || !rec) return 0;
  g_driver.code = trn_close(rec->db);
  sm_ffree(rec);
  c->priv = nullptr;
  g_driver.conn = nullptr;
  return trn_check();
}

// The date record the manager hands ops 6 to 8: seconds, minutes, hours,
// day, month 0-11, years since 1900 (nine ints, the engine's own layout).
int op_date_literal() {
  dbm_engine *e = g_driver.engine;
  const auto *d = static_cast<const trn_calendar *>(e->io_arg);
  if (!d || !e->io_text) return -1;
  std::snprintf(e->io_text, 64, "'%04d/%02d/%02d %02d:%02d:%02d'", d->year + 1900, d->mon + 1, d->mday,
                d->hour, d->min, d->sec);
  return 0;
}

int op_date_bind() {
  dbm_engine *e = g_driver.engine;
  if (!e->io_arg || !e->io_text) return -1;
  std::memcpy(e->io_text, e->io_arg, sizeof(trn_calendar));
  e->io_len = int(sizeof(trn_calendar));
  return 0;
}

int op_date_fetched() {
  dbm_engine *e = g_driver.engine;
  if (!e->io_arg || !e->io_text) return -1;
  std::memcpy(e->io_arg, e->io_text, 6 * sizeof(int32_t));
  return 0;
}

int op_exec_immediate() {
  dbm_engine *e = g_driver.engine;
  if (!g_driver.conn) return -1;
  e->row_count = 0;
  trn_statement *st = nullptr;
  int &code = g_driver.code;
  code = trn_stmt_new(g_driver.conn->db, &st, "_dm_immediate");
  if (!code) code = trn_prepare(st, static_cast<const char *>(e->io_arg));
  if (!code) {
    code = trn_execute(st, nullptr);
    e->row_count = trn_rows_affected();
  }
  if (st) {
    int freed = trn_stmt_free(st);
    if (!code) code = freed;
  }
  return trn_check();
}

int op_commit() {
  if (!g_driver.conn) return -1;
  g_driver.code = trn_commit(g_driver.conn->db);
  return trn_check();
}

int op_rollback() {
  if (!g_driver.conn) return -1;
  g_driver.code = trn_rollback(g_driver.conn->db);
  return trn_check();
}

// A negative length of a host value becomes 0.
int op_bind_step() {
  auto *v = static_cast<dbm_bind_var *>(g_driver.engine->io_arg);
  if (v && static_cast<int32_t>(v->value_len) < 0) v->value_len = 0;
  return 0;
}

}  // namespace

namespace fw::dbms::trn {

DriverState &driver() { return g_driver; }

void driver_reset() { g_driver = DriverState{}; }

}  // namespace fw::dbms::trn

extern "C" {

int trn_support(int op) {
  DriverState &d = g_driver;
  if (op == DBM_OP_INIT) d.engine = state().current;
  dbm_engine *e = d.engine;
  if (!e) return -1;
  d.conn = e->cur_conn ? static_cast<ConnRecord *>(e->cur_conn->priv) : nullptr;
  d.cursor = e->cur_cursor ? static_cast<CursorRecord *>(e->cur_cursor->priv) : nullptr;
  d.code = 0;
  switch (op) {
    case DBM_OP_INIT: return op_start();
    case DBM_OP_CONNECT: return op_connect();
    case DBM_OP_DISCONNECT: return op_disconnect();
    case DBM_OP_DATE_LITERAL: return op_date_literal();
    case DBM_OP_DATE_BIND: return op_date_bind();
    case DBM_OP_DATE_FETCHED: return op_date_fetched();
    case DBM_OP_EXEC_IMMEDIATE: return op_exec_immediate();
    // A commit after each statement under AUTOCOMMIT commits as COMMIT does.
    case DBM_OP_COMMIT: case DBM_OP_AUTOCOMMIT_COMMIT: return op_commit();
    case DBM_OP_ROLLBACK: return op_rollback();
    case DBM_OP_PREPARE: return op_prepare();
    case DBM_OP_BIND: return op_bind();
    case DBM_OP_EXECUTE: return op_execute();
    case DBM_OP_CLOSE_STMT: return op_close();
    case DBM_OP_FREE_STMT: return op_free();
    case DBM_OP_DESC_COUNT: return op_describe_count();
    case DBM_OP_DESC_COLUMN: return op_describe_column();
    case DBM_OP_BIND_COLUMN: return op_bind_column();
    case DBM_OP_COLUMN_BOUND: return op_column_bound();
    case DBM_OP_FETCH: return op_fetch();
    case DBM_OP_BIND_STEP: return op_bind_step();
    default: return refused(op) ? -1 : 0;
  }
}

int trn_check(void) {
  DriverState &d = g_driver;
  dbm_engine *e = d.engine;
  if (!e) return d.code && d.code != TRN_E_NOMORE ? -1 : 0;
  char *message = work_buffer() + kWorkHalf;
  const int code = d.code;
  if (code != 0) {
    e->warn_code = 0;
    e->warn_text = nullptr;
    dbm_record_error(1);
    e->serial = 0;
    e->err_code = code;
    message[0] = '\0';
    if (code != TRN_E_NOMORE) trn_error_text(code, message, kWorkHalf);
    e->err_text = message;
    dbm_record_error(4);
  }
  if (int warning = trn_warning()) {
    trn_error_text(warning, message, kWorkHalf);
    e->warn_text = message;
    e->warn_code = warning;
    dbm_record_error(1);
  }
  return code != 0 && code != TRN_E_NOMORE ? -1 : 0;
}

}  // extern "C"

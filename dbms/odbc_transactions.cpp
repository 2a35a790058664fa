// The ODBC driver's transactions: commit, roll back, BEGIN, native
// autocommit on every handle of a connection, and the engine's transaction
// model.
#include "dbms/dbm_state.h"
#include "dbms/engine_libraries.h"
#include "dbms/odbc_driver.h"

using namespace fw::dbms;

namespace fw::dbms::odbc {

namespace {

// The handle transaction calls address: the current cursor's connection,
// else the connection's own.
SQLHDBC tran_handle() {
  odbc_cursor_data *r = cursor_data();
  if (r && r->hdbc) return r->hdbc;
  odbc_conn_data *cd = conn_data();
  return cd ? cd->hdbc : nullptr;
}

}  // namespace

int odbc_set_autocommit(int on) {
  odbc_conn_data *cd = conn_data();
  dbm_connection *c = driver().engine->cur_conn;
  if (!cd || !cd->autocommit_ok) return 0;
  SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
  note(SQLSetConnectOption(cd->hdbc, SQL_AUTOCOMMIT, value));
  if (odbc_check(nullptr)) return -1;
  auto own = [&](dbm_cursor *k) {
    auto *r = k ? static_cast<odbc_cursor_data *>(k->priv) : nullptr;
    if (!r || !r->own_hdbc || !r->hdbc) return 0;
    note(SQLSetConnectOption(r->hdbc, SQL_AUTOCOMMIT, value));
    return odbc_check(nullptr);
  };
  if (!c) return 0;
  if (own(c->default_cursor)) return -1;
  for (dbm_cursor *k = c->cursors; k; k = k->next)
    if (own(k)) return -1;
  return 0;
}

int op_commit_rollback(int op) {
  odbc_conn_data *cd = conn_data();
  if (!cd) return -1;
  note(SQLTransact(driver().henv, tran_handle(), SQLUSMALLINT(op == DBM_OP_COMMIT ? SQL_COMMIT : SQL_ROLLBACK)));
  int result = odbc_check(nullptr);
  if (cd->autocommit) odbc_set_autocommit(1);
  cd->tran_begun = 0;
  return result;
}

int op_begin() {
  odbc_conn_data *cd = conn_data();
  if (!cd) return -1;
  if (cd->autocommit) odbc_set_autocommit(0);
  cd->tran_begun = 1;
  return 0;
}

int op_autocommit(int on) {
  odbc_conn_data *cd = conn_data();
  if (!cd) return -1;
  if (on == cd->autocommit) return 0;
  if (!cd->tran_begun) odbc_set_autocommit(on);
  cd->autocommit = on;
  return 0;
}

}  // namespace fw::dbms::odbc

namespace {

// Return codes of a model, the event and the keys it reads.
enum { TM_OK = 0, TM_PROCEED = -2 };
enum { TM_SAVE_SET_MODE = 1049 };
enum { TM_VALUE = 7, TM_FULL = 33, TM_INITIAL_MODE = 0 };

// The transaction manager's keys through its service table; before it
// starts no command is running: keys read 0 and stores are dropped.
int tm_inquire(int key) {
  auto f = reinterpret_cast<int (*)(int)>(dbm_tm_service(43));
  return f ? f(key) : 0;
}
int tm_iset(int key, int value) {
  auto f = reinterpret_cast<int (*)(int, int)>(dbm_tm_service(44));
  return f ? f(key, value) : 0;
}

}  // namespace

extern "C" {

int dm_odb1(int event) {
  if (event != TM_SAVE_SET_MODE) return TM_PROCEED;
  // After a full save the screen goes back to its initial mode when the
  // data source closes its cursors at commit or rollback.
  if (tm_inquire(TM_FULL) && dm_odb_preserves_cursor() == 0) tm_iset(TM_VALUE, TM_INITIAL_MODE);
  return TM_OK;
}

int dm_odb_preserves_cursor(void) {
  dbm_engine *e = dbm_current_engine();
  // Only the ODBC engine's connections carry its record.
  if (!e || e->support != &odbc_support || !e->cur_conn) return 0;
  auto *cd = static_cast<odbc_conn_data *>(e->cur_conn->priv);
  if (!cd || !cd->api_conformance) return 0;
  SQLUSMALLINT commit = 0, rollback = 0;
  if (SQLGetInfo(cd->hdbc, SQL_CURSOR_COMMIT_BEHAVIOR, &commit, sizeof commit, nullptr) != SQL_SUCCESS) return 0;
  if (SQLGetInfo(cd->hdbc, SQL_CURSOR_ROLLBACK_BEHAVIOR, &rollback, sizeof rollback, nullptr) != SQL_SUCCESS) return 0;
  return commit == SQL_CB_PRESERVE && rollback == SQL_CB_PRESERVE ? 1 : 0;
}

}  // extern "C"

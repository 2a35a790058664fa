// SQL, QUERY and RUN: a statement text run on the current connection's
// default cursor, immediately (op 9) where the engine allows it.
#include <cstring>

#include "dbms/dbm_state.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace {

enum { MODE_SQL = 0, MODE_QUERY = 1, MODE_RUN = 2 };
// The ODBC driver's answer to op 9 for a statement it leaves to prepare
// and execute.
constexpr int kNotDoneHere = 11;

bool begins_with_select(const char *text) {
  const char *p = text;
  int n = 0;
  const char *word = dbm_read_word(&p, &n);
  return n == 6 && std::strcmp(word, "SELECT") == 0;
}

// Op 9 on a copy of the text, kept as the default cursor's statement text
// while it runs; op 14 follows under the manager's autocommit.
int run_immediately(dbm_engine *e, dbm_connection *conn, const char *text) {
  char *copy = sm_strdup(text);
  if (!copy) return SM_MALLOC;
  dbm_cursor *dc = conn->default_cursor;
  if (dc) {
    sm_ffree(dc->stmt_text);
    dc->stmt_text = copy;
  }
  e->io_arg = copy;
  int rc = dbm_call_support(DBM_OP_EXEC_IMMEDIATE);
  e->io_arg = nullptr;
  if (rc == 0 && e->autocommit == 1) rc = dbm_call_support(DBM_OP_AUTOCOMMIT_COMMIT);
  if (!dc) sm_ffree(copy);
  return rc;
}

}  // namespace

namespace fw::dbms {

int run_sql(const char *text, const char *verb, int mode) {
  State &s = state();
  s.verb_name = verb;
  onentry_handling();
  if (s.prefix_flags & PREFIX_CURSOR) return DM_KEYWORD;
  dbm_engine *e = s.current;
  if (!e) return DM_NODATABASE;
  dbm_connection *conn = e->cur_conn;
  if (!conn) return DM_NOCONNECTION;
  if (!(conn->flags & DBM_CONN_CONNECTED)) return DM_NOTLOGGEDON;
  if (!text) text = "";
  const bool immediate = mode == MODE_RUN || (mode == MODE_SQL && !begins_with_select(text));
  int rc = kNotDoneHere;
  if (immediate && (e->caps & DBM_CAP_EXEC_IMMEDIATE)) rc = run_immediately(e, conn, text);
  if (rc == kNotDoneHere) {
    dbm_cursor *dc = nullptr;
    rc = dbm_default_cursor(conn, &dc);
    if (rc == 0) rc = dbm_prepare_on(dc, text);
    if (rc == 0) rc = dbm_execute(nullptr);
  }
  if (dbm_cursor *dc = conn->default_cursor) {
    sm_ffree(dc->stmt_text);
    dc->stmt_text = nullptr;
  }
  return rc == DM_END_OF_PROC ? 0 : rc;
}

}  // namespace fw::dbms

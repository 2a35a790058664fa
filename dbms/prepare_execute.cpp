// Statements on cursors: prepare (op 24) and execute (op 27).
#include <cstdio>
#include <cstring>

#include "dbms/dbm_state.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace {

enum { EXEC_SINGLE_STEP = 2 };

// Removes the first word of `text` (and the blanks after it) in place.
void drop_first_word(char *text, const char *after) {
  std::memmove(text, after, std::strlen(after) + 1);
}

// The engine's statement-prefix table: a first word found there is removed
// and its bits go to the cursor's flags.
void apply_statement_prefix(dbm_engine *e, dbm_cursor *c, char *stmt) {
  if (!e->stmt_prefixes || e->stmt_prefix_count <= 0) return;
  const char *p = stmt;
  int bits = dbm_lookup_keyword(&p, e->stmt_prefixes, e->stmt_prefix_count);
  if (bits < 0) return;
  c->flags |= bits;
  drop_first_word(stmt, p);
}

void classify(dbm_cursor *c, char *stmt) {
  c->flags &= ~DBM_CUR_SELECT;
  const char *p = stmt;
  int n = 0;
  const char *word = dbm_read_word(&p, &n);
  if (n == 3 && std::strcmp(word, "RPC") == 0) {
    drop_first_word(stmt, p);
    c->flags |= DBM_CUR_RPC;
  } else if (n == 6 && std::strcmp(word, "SELECT") == 0) {
    c->flags |= DBM_CUR_SELECT;
  }
}

// The row buffer size of the connection, given to the engine once per cursor.
int apply_row_buffer(dbm_engine *e, dbm_cursor *c) {
  dbm_connection *conn = c->conn;
  if (!conn || conn->buffer_default <= 0 || (c->buffer_flag & 1)) return 0;
  char text[16];
  std::snprintf(text, sizeof text, "%d", conn->buffer_default);
  e->io_arg = text;
  int rc = dbm_call_support(DBM_OP_ROW_BUFFER);
  e->io_arg = nullptr;
  if (rc == 0) {
    c->buffer_rows = conn->buffer_default;
    c->buffer_flag |= 1;
  }
  return rc;
}

// Closes the engine statement of a cursor about to be prepared again.
int close_statement(dbm_cursor *c) {
  int rc = 0;
  if (c->flags & DBM_CUR_STMT) {
    rc = dbm_call_support(DBM_OP_CLOSE_STMT);
    c->flags &= ~DBM_CUR_STMT;
  }
  // PENDING: fetch state (bind variables and columns freed, fetch counters
  // cleared); until it lands a cursor holds neither.
  c->start_occ = c->page_rows = c->rows_per_fetch = c->rows_fetched = 0;
  dbm_store_empty(c);
  return rc;
}

}  // namespace

extern "C" {

int dbm_prepare(const char *cursor_name, const char *statement) {
  State &s = state();
  dbm_engine *e = s.current;
  if (!e) return DM_NODATABASE;
  dbm_connection *conn = e->cur_conn;
  const char *name = cursor_name ? cursor_name : "";
  dbm_cursor *c = nullptr;
  int rc = 0;
  if (*name && std::strcmp(name, "default_cursor") != 0) {
    c = dbm_find_cursor(name);
    if (c) {
      if (c->conn != conn || !conn || conn->engine != e) return DM_BAD_ARGS;
      e->cur_cursor = c;
      rc = close_statement(c);
    } else {
      rc = dbm_named_cursor_new(name, &c);
    }
  } else {
    rc = dbm_default_cursor(conn, &c);
  }
  if (rc != 0) return rc;
  if (!statement || !*statement) return 0;
  return dbm_prepare_on(c, statement);
}

int dbm_prepare_on(dbm_cursor *c, const char *statement) {
  dbm_engine *e = state().current;
  if (!e || !c) return DM_NO_CURSOR;
  e->cur_cursor = c;
  int closed = close_statement(c);
  if (closed != 0) return closed;
  char *copy = sm_strdup(statement ? statement : "");
  if (!copy) return SM_MALLOC;
  sm_ffree(c->stmt_text);
  c->stmt_text = copy;
  // PENDING: outer-join markers (dbm_rewrite_outer_joins) and the host
  // variables of the statement (the bind list); until they land the text
  // goes to the engine as written and binds nothing.
  apply_statement_prefix(e, c, copy);
  classify(c, copy);
  c->mode_flags &= ~DBM_MODE_BLOB_READ;
  e->io_index = c->number;
  e->io_arg = copy;
  int rc = dbm_call_support(DBM_OP_PREPARE);
  e->io_arg = nullptr;
  if (rc != 0) return rc;
  c->flags = (c->flags & ~DBM_CUR_CONTINUABLE) | DBM_CUR_STMT;
  return apply_row_buffer(e, c);
}

int dbm_execute(const char *using_text) {
  dbm_engine *e = state().current;
  dbm_cursor *c = e ? e->cur_cursor : nullptr;
  if (!c) return DM_NO_CURSOR;
  c->start_occ = c->page_rows = c->rows_per_fetch = c->rows_fetched = 0;
  c->flags &= ~DBM_CUR_END;
  dbm_store_empty(c);
  // PENDING: binding of host variables (the USING values bound to the
  // statement's variables and handed over with op 26); until it lands the
  // values are not passed.
  (void)using_text;
  int rc = 0;
  bool commit = false;
  do {
    rc = dbm_call_support(DBM_OP_EXECUTE);
    if (rc != 0) {
      if (rc != DM_END_OF_PROC) return rc;
      if (c->flags & DBM_CUR_END) return DM_NO_MORE_ROWS;
      break;
    }
    // PENDING: fetch loop (describe the result columns of a SELECT and fetch
    // rows into fields, return values into fields); until it lands a
    // statement yields no rows here.
    commit = e->autocommit == 1;
    if (c->exec_mode == EXEC_SINGLE_STEP) return rc;
    c->start_occ = c->page_rows = c->rows_per_fetch = c->rows_fetched = 0;
  } while (c->flags & DBM_CUR_MORE);
  if (rc == 0 && commit) rc = dbm_call_support(DBM_OP_AUTOCOMMIT_COMMIT);
  return rc;
}

}  // extern "C"

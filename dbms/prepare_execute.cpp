// Statements on cursors: prepare (op 24), execute (op 27) with its loop over
// the results of one statement, and the SET verb.
#include <cstdio>
#include <cstring>

#include "dbms/binding.h"
#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/result_output.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace {

// Execution modes of SET.
enum { STOP_AT_FETCH = 0, EXECUTE_ALL = 1, SINGLE_STEP = 2, KEEP_WITH_LOCKS = 3, KEEP_WITH_NOLOCKS = 4 };
const dbm_keyword kModes[] = {{"EXECUTE_ALL", EXECUTE_ALL},
                              {"KEEP_WITH_LOCKS", KEEP_WITH_LOCKS},
                              {"KEEP_WITH_NOLOCKS", KEEP_WITH_NOLOCKS},
                              {"SINGLE_STEP", SINGLE_STEP},
                              {"STOP_AT_FETCH", STOP_AT_FETCH}};

// Removes the start of `text` up to `after` in place.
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
  // The RPC mark of a statement prepared before on the cursor goes too.
  c->flags &= ~(DBM_CUR_SELECT | DBM_CUR_RPC);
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
  if (!conn || conn->buffer_default <= 0 || (c->buffer_flag & DBM_BUF_APPLIED)) return 0;
  char text[16];
  std::snprintf(text, sizeof text, "%d", conn->buffer_default);
  e->io_arg = text;
  int rc = dbm_call_support(DBM_OP_ROW_BUFFER);
  e->io_arg = nullptr;
  if (rc == 0) {
    c->buffer_rows = conn->buffer_default;
    c->buffer_flag |= DBM_BUF_APPLIED;
  }
  return rc;
}

// Step 2 of prepare: the cursor of that name, found or declared, made current.
int choose_cursor(const char *name, dbm_cursor **out) {
  State &s = state();
  dbm_engine *engine = s.current;
  dbm_connection *conn = engine ? engine->cur_conn : nullptr;
  bool proper = *name && std::strcmp(name, "default_cursor") != 0;
  if (!proper) return dbm_default_cursor(conn, out);
  dbm_cursor *c = dbm_find_cursor(name);
  if (!c) return dbm_named_cursor_new(name, out);
  // Finding it makes its engine, connection and cursor current.
  dbm_engine *owner = c->conn->engine;
  s.current = owner;
  owner->cur_conn = c->conn;
  owner->cur_cursor = c;
  if (owner != engine || c->conn != conn) return DM_BAD_ARGS;
  *out = c;
  return dbm_cursor_close_statement(c);
}

void clear_fetch_counters(dbm_cursor *c) { c->start_occ = c->page_rows = c->rows_per_fetch = c->rows_fetched = 0; }

// Step 3 of execute on the result the engine has ready: its columns
// described and its rows fetched. `stop` tells execute to end with `rc`.
// Columns are kept only for the first result of an EXECUTE, and only when
// they describe the first result: a further result of the statement (the
// loop, NEXT) has columns of its own.
int run_result(dbm_engine *e, dbm_cursor *c, bool first_result, bool &stop) {
  stop = false;
  if (!(c->flags & DBM_CUR_SELECT)) return 0;
  bool keep = first_result && c->columns && (c->buffer_flag & DBM_BUF_FIRST_COLUMNS) &&
              !(e->caps & DBM_CAP_DESCRIBE_EACH_EXECUTE);
  int rc = dbm_describe_results(c, keep ? 1 : 0);
  if (first_result) c->buffer_flag |= DBM_BUF_FIRST_COLUMNS;
  else c->buffer_flag &= ~DBM_BUF_FIRST_COLUMNS;
  if (rc) {
    stop = true;
    return rc;
  }
  if (!c->columns) return 0;
  dbm_put_column_names(c);
  rc = dbm_fetch_into_fields(c);
  c->flags |= DBM_CUR_CONTINUABLE;
  if (c->exec_mode != EXECUTE_ALL && rc != DM_NO_MORE_ROWS) {
    dbm_place_return_values();
    stop = true;
  }
  return rc;
}

}  // namespace

extern "C" {

int dbm_prepare(const char *cursor_name, const char *statement) {
  State &s = state();
  if (!s.current) return DM_NODATABASE;
  dbm_cursor *c = nullptr;
  int rc = choose_cursor(cursor_name ? cursor_name : "", &c);
  if (rc != 0) return rc;
  if (!statement || !*statement) return 0;
  return dbm_prepare_on(c, statement);
}

int dbm_prepare_on(dbm_cursor *c, const char *statement) {
  dbm_engine *e = state().current;
  if (!e || !c) return DM_NO_CURSOR;
  e->cur_cursor = c;
  if (c->flags & DBM_CUR_STMT) {
    int closed = dbm_cursor_close_statement(c);
    if (closed != 0) return closed;
  }
  char *copy = sm_strdup(statement ? statement : "");
  if (!copy) return SM_MALLOC;
  int rc = dbm_rewrite_outer_joins(&copy);
  // The cursor keeps the text whether or not the rewrite succeeded.
  sm_ffree(c->stmt_text);
  c->stmt_text = copy;
  if (rc != 0) return rc;
  if ((rc = dbm_scan_host_variables(copy)) != 0) return rc;
  apply_statement_prefix(e, c, copy);
  classify(c, copy);
  c->mode_flags &= ~DBM_MODE_BLOB_READ;
  e->io_index = c->number;
  e->io_arg = copy;
  rc = dbm_call_support(DBM_OP_PREPARE);
  e->io_arg = nullptr;
  if (rc != 0) return rc;
  c->flags = (c->flags & ~DBM_CUR_CONTINUABLE) | DBM_CUR_STMT;
  return apply_row_buffer(e, c);
}

int dbm_execute(const char *using_text) {
  dbm_engine *e = state().current;
  dbm_cursor *c = e ? e->cur_cursor : nullptr;
  if (!c) return DM_NO_CURSOR;
  dbm_bind_release(c->bind_vars);
  clear_fetch_counters(c);
  c->flags &= ~DBM_CUR_END;
  dbm_store_empty(c);
  int rc = dbm_bind_using(using_text);
  if (rc != 0) return rc;
  bool commit = false;
  bool first_result = !(c->flags & DBM_CUR_MORE);
  for (;;) {
    rc = dbm_call_support(DBM_OP_EXECUTE);
    if (rc != 0) {
      if (rc != DM_END_OF_PROC) return rc;
      if (c->flags & DBM_CUR_END) return DM_NO_MORE_ROWS;
      dbm_place_return_values();
      break;
    }
    // A new result is ready: the end of the previous one's rows is not its.
    c->flags &= ~(DBM_CUR_END | DBM_CUR_ALL_FETCHED);
    commit = false;
    bool stop = false;
    rc = run_result(e, c, first_result, stop);
    first_result = false;
    if (stop) return rc;
    dbm_place_return_values();
    commit = e->autocommit == 1;
    if (c->exec_mode == SINGLE_STEP) return rc;
    clear_fetch_counters(c);
    if (!(c->flags & DBM_CUR_MORE)) break;
  }
  if (rc == 0 && commit) rc = dbm_call_support(DBM_OP_AUTOCOMMIT_COMMIT);
  return rc;
}

int dbm_verb_set(const char *text) {
  dbm_engine *e = state().current;
  dbm_cursor *c = e ? e->cur_cursor : nullptr;
  if (!c) return DM_NO_CURSOR;
  const char *p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) {
    c->exec_mode = STOP_AT_FETCH;
    return 0;
  }
  const char *q = p;
  int mode = dbm_lookup_keyword(&q, kModes, 5);
  if (mode >= 0) {
    c->exec_mode = mode;
    return 0;
  }
  e->io_arg = const_cast<char *>(p);
  e->io_len = DM_BAD_CMD;
  int rc = dbm_call_support(DBM_OP_SET_KEYWORD);
  e->io_arg = nullptr;
  return rc ? rc : e->io_len;
}

}  // extern "C"

// Connection and cursor records: creation, lookup by name, numbering, freeing.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dbms/binding.h"
#include "dbms/connect_options.h"
#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/result_output.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace {

// A max_cursors of this value skips the "plus one" rule in cursor_limit_reached, and the count
// itself then stops here.
constexpr int kNoCursorLimit = 0x7fff;

// The lowest free cursor number from `start`; when the range is full, 0 if
// it is free, else the number past the range (not marked).
int take_cursor_number(dbm_engine *e, int start) {
  // Each number is one bit of cursor_ids, so number 10 is bit 2 of byte 1. The search never goes
  // past 256, however high the engine's own limit is.
  int last = std::min(e->max_cursors, 256);
  for (int n = start; n <= last; ++n) {
    uint8_t &byte = e->cursor_ids[n / 8];
    if (!(byte & (1 << (n % 8)))) {
      byte = static_cast<uint8_t>(byte | (1 << (n % 8)));
      return n;
    }
  }
  // Named cursors search from 1 and come here only when the rest is taken, which keeps 0 for a
  // default cursor as long as possible.
  if (!(e->cursor_ids[0] & 1)) {
    e->cursor_ids[0] |= 1;
    return 0;
  }
  return last + 1;
}

void release_cursor_number(dbm_engine *e, int n) {
  // A number past the range was never marked, so clearing its bit changes nothing.
  if (n >= 0 && n < 2048) e->cursor_ids[n / 8] = static_cast<uint8_t>(e->cursor_ids[n / 8] & ~(1 << (n % 8)));
}

bool cursor_limit_reached(const dbm_engine *e) {
  if (e->max_cursors == kNoCursorLimit) return e->cursor_count >= kNoCursorLimit;
  // Number 0 comes on top of the limit: with max_cursors 5 the numbers 0 to 5 may be in use, six
  // cursors in all.
  return e->cursor_count >= e->max_cursors + 1;
}

// Everything that can fail comes before the number is taken and the count raised, so a failure
// leaves the engine's records as they were. The new cursor is not linked to its connection here;
// the caller does that.
int cursor_new(dbm_connection *conn, int start, dbm_cursor **out) {
  *out = nullptr;
  dbm_engine *e = conn->engine;
  if (cursor_limit_reached(e)) return DM_MANY_CURSORS;
  auto *c = static_cast<dbm_cursor *>(mem_zalloc(sizeof(dbm_cursor)));
  if (!c) return SM_MALLOC;
  if (e->cursor_priv_size > 0) {
    c->priv = mem_zalloc(size_t(e->cursor_priv_size));
    if (!c->priv) {
      sm_ffree(c);
      return SM_MALLOC;
    }
  }
  c->conn = conn;
  c->number = take_cursor_number(e, start);
  c->start_row = 1;
  c->first_occ = 1;
  // The largest 32-bit int, which in practice means no row limit until one is set.
  c->max_rows = 2147483647;
  edit_ref_init(&c->target);
  c->target.kind = DBM_TARGET_NONE;
  e->cursor_count++;
  e->cur_cursor = c;
  *out = c;
  return 0;
}

bool is_default_name(const char *name) { return !*name || std::strcmp(name, "default_cursor") == 0; }

// Runs an op with a cursor, its connection and engine current, then puts
// them back.
int op_with_cursor(dbm_cursor *c, int op) {
  State &s = state();
  dbm_engine *e = c->conn->engine;
  dbm_engine *prev_engine = s.current;
  dbm_connection *prev_conn = e->cur_conn;
  dbm_cursor *prev_cursor = e->cur_cursor;
  s.current = e;
  e->cur_conn = c->conn;
  e->cur_cursor = c;
  int rc = dbm_call_support(op);
  s.current = prev_engine;
  e->cur_conn = prev_conn;
  e->cur_cursor = prev_cursor;
  return rc;
}

}  // namespace

namespace fw::dbms {

// The connection must still point to its engine, because the length of eng_opt_values is known
// only from the engine's conn_opt_count. The pointers are set to null, so a second call does no
// harm.
void free_connection_options(dbm_connection *c) {
  const dbm_engine *e = c->engine;
  // Values are wiped: one of them may be a password not yet connected with.
  if (c->opt_values)
    for (int k = 0; k < DBM_COPT_COUNT; ++k) wipe_free(c->opt_values[k]);
  if (c->eng_opt_values && e)
    for (int k = 0; k < e->conn_opt_count; ++k) wipe_free(c->eng_opt_values[k]);
  sm_ffree(c->opt_values);
  sm_ffree(c->eng_opt_values);
  c->opt_values = nullptr;
  c->eng_opt_values = nullptr;
}

}  // namespace fw::dbms

extern "C" {

// Works on the current engine and returns null without one or when memory runs out. The record
// goes to the head of the list, so the last entry is the oldest. It becomes the engine's current
// connection, but its default only if there was none.
dbm_connection *dbm_connection_new(const char *name) {
  dbm_engine *e = state().current;
  if (!e) return nullptr;
  auto *c = static_cast<dbm_connection *>(mem_zalloc(sizeof(dbm_connection)));
  if (!c) return nullptr;
  c->name = sm_strdup(name && *name ? name : "default_conn");
  c->eng_opt_values = e->conn_opt_count > 0
                          ? static_cast<char **>(mem_zalloc(sizeof(char *) * size_t(e->conn_opt_count)))
                          : nullptr;
  c->priv = e->conn_priv_size > 0 ? mem_zalloc(size_t(e->conn_priv_size)) : nullptr;
  // A null array is normal for an engine without options or private data, so it counts as a
  // failure only when a size was asked for.
  if (!c->name || (e->conn_opt_count > 0 && !c->eng_opt_values) || (e->conn_priv_size > 0 && !c->priv)) {
    sm_ffree(c->name);
    sm_ffree(c->eng_opt_values);
    sm_ffree(c->priv);
    sm_ffree(c);
    return nullptr;
  }
  c->engine = e;
  c->timeout = -1;
  c->case_mode = e->case_mode;
  c->next = e->conn_list;
  e->conn_list = c;
  e->conn_count++;
  e->cur_conn = c;
  if (!e->default_conn) e->default_conn = c;
  return c;
}

// Returns the connection's default cursor, making it on first use. It hangs on default_cursor
// alone and is not in the cursors list, so searching and freeing have to handle it separately.
int dbm_default_cursor(dbm_connection *conn, dbm_cursor **out) {
  if (!conn) return DM_NOCONNECTION;
  if (conn->default_cursor) {
    conn->engine->cur_cursor = conn->default_cursor;
    *out = conn->default_cursor;
    return 0;
  }
  dbm_cursor *c = nullptr;
  int rc = cursor_new(conn, 0, &c);
  if (rc) return rc;
  // The name stays empty when the number is 0. If 0 was taken and the cursor got 3, it is called
  // "default_cursor3".
  if (c->number != 0) std::snprintf(c->name, sizeof c->name, "default_cursor%d", c->number);
  conn->default_cursor = c;
  *out = c;
  return 0;
}

// The name is cut to 30 characters and not checked for duplicates. The cursor goes to the head of
// its connection's list, so dbm_find_cursor meets it before an older one of the same name there.
int dbm_named_cursor_new(const char *name, dbm_cursor **out) {
  dbm_engine *e = state().current;
  if (!e || !e->cur_conn) return DM_NOCONNECTION;
  dbm_cursor *c = nullptr;
  int rc = cursor_new(e->cur_conn, 1, &c);
  if (rc) return rc;
  std::snprintf(c->name, sizeof c->name, "%.30s", name);
  c->next = e->cur_conn->cursors;
  e->cur_conn->cursors = c;
  *out = c;
  return 0;
}

// Drops what belongs to one statement but keeps the cursor's name, number, target and private
// data, so it can run another. The pointers are nulled because dbm_cursor_free comes through here
// too, perhaps after an earlier reset.
void dbm_cursor_reset(dbm_cursor *c) {
  dbm_bind_free(c->bind_vars);
  c->bind_vars = nullptr;
  c->bind_count = 0;
  dbm_columns_free(c->columns);
  c->columns = nullptr;
  c->start_occ = c->page_rows = c->rows_per_fetch = c->rows_fetched = 0;
  dbm_store_empty(c);
}

int dbm_cursor_close_statement(dbm_cursor *c) {
  int rc = 0;
  if (c->flags & DBM_CUR_STMT) {
    rc = op_with_cursor(c, DBM_OP_CLOSE_STMT);
    // The flag goes even if the engine reported an error, so the statement is not handed to the
    // engine again when the cursor is freed. The error is still returned.
    c->flags &= ~DBM_CUR_STMT;
  }
  dbm_cursor_reset(c);
  return rc;
}

void dbm_cursor_free(dbm_cursor *c) {
  if (!c) return;
  dbm_connection *conn = c->conn;
  dbm_engine *e = conn ? conn->engine : nullptr;
  // The engine is told first, while the cursor's private data and its links to connection and
  // engine are still whole.
  if (e && (c->flags & DBM_CUR_STMT)) op_with_cursor(c, DBM_OP_FREE_STMT);
  if (conn) {
    if (conn->default_cursor == c) conn->default_cursor = nullptr;
    // Unlinking here is what lets the loop in dbm_connection_free end, since that loop frees the
    // head of the list until the list is empty.
    for (dbm_cursor **at = &conn->cursors; *at; at = &(*at)->next) {
      if (*at == c) {
        *at = c->next;
        break;
      }
    }
  }
  if (e) {
    if (e->cur_cursor == c) e->cur_cursor = nullptr;
    e->cursor_count--;
    release_cursor_number(e, c->number);
  }
  dbm_cursor_reset(c);
  dbm_columns_free(c->ret_values);
  dbm_describe_free(c);
  dbm_free_output_settings(c);
  dbm_store_close(c);
  edit_ref_free(&c->target, 0);
  sm_ffree(c->read_buf);
  sm_ffree(c->ind_array);
  sm_ffree(c->store_name);
  sm_ffree(c->separator);
  sm_ffree(c->target_text);
  sm_ffree(c->stmt_text);
  sm_ffree(c->priv);
  sm_ffree(c);
}

// No disconnect is sent from here, so the caller must do that first for an open connection, as
// disconnect_pooled does.
void dbm_connection_free(dbm_connection *c) {
  if (!c) return;
  dbm_engine *e = c->engine;
  // Cursors go before anything else, because freeing an open statement calls the engine with this
  // connection current.
  dbm_cursor_free(c->default_cursor);
  while (c->cursors) dbm_cursor_free(c->cursors);
  if (e) {
    for (dbm_connection **at = &e->conn_list; *at; at = &(*at)->next) {
      if (*at == c) {
        *at = c->next;
        e->conn_count--;
        break;
      }
    }
    if (e->cur_conn == c) e->cur_conn = nullptr;
    if (e->default_conn == c) e->default_conn = nullptr;
    if (c->flags & DBM_CONN_CONNECTED) e->open_count--;
    // pool_trim relies on this count going down with each connection it frees.
    if (c->flags & DBM_CONN_POOLED) state().pooled--;
  }
  free_connection_options(c);
  sm_ffree(c->server);
  sm_ffree(c->database);
  sm_ffree(c->interfaces);
  sm_ffree(c->dictionary);
  sm_ffree(c->priv);
  sm_ffree(c->name);
  sm_ffree(c);
}

// A match also becomes the current connection of its engine, though the current engine does not
// change. Callers that only want to look must put the old one back, as KeepCurrent does.
dbm_connection *dbm_find_connection(const char *name) {
  State &s = state();
  if (!name || !*name) return s.current ? s.current->cur_conn : nullptr;
  for (dbm_engine *e = s.engines; e; e = e->next) {
    for (dbm_connection *c = e->conn_list; c; c = c->next) {
      // A pooled connection is closed as far as names go.
      if (!(c->flags & DBM_CONN_POOLED) && c->name && std::strcmp(c->name, name) == 0) {
        e->cur_conn = c;
        return c;
      }
    }
  }
  return nullptr;
}

// Unlike dbm_find_connection this changes nothing. A default name looks only at the current
// connection, while any other name is searched for across all engines.
dbm_cursor *dbm_find_cursor(const char *name) {
  State &s = state();
  if (!name || is_default_name(name)) {
    dbm_connection *c = s.current ? s.current->cur_conn : nullptr;
    return c ? c->default_cursor : nullptr;
  }
  for (dbm_engine *e = s.engines; e; e = e->next)
    for (dbm_connection *c = e->conn_list; c; c = c->next)
      for (dbm_cursor *k = c->cursors; k; k = k->next)
        if (std::strcmp(k->name, name) == 0) return k;
  return nullptr;
}

dbm_cursor *dbm_select_cursor(const char *name) {
  State &s = state();
  if (!name) name = "";
  bool proper = !is_default_name(name);
  // A statement may not choose its cursor twice. A proper name clashes with any prefix in
  // PREFIX_ANY, "default_cursor" only with a cursor prefix, and an empty name with neither.
  if ((proper && (s.prefix_flags & PREFIX_ANY)) ||
      (std::strcmp(name, "default_cursor") == 0 && (s.prefix_flags & PREFIX_CURSOR)))
    return nullptr;
  dbm_cursor *k = dbm_find_cursor(name);
  // Nothing is switched before this test, so a failed selection leaves the current engine,
  // connection and cursor alone.
  if (!k || !k->conn || !(k->conn->flags & DBM_CONN_CONNECTED)) return nullptr;
  dbm_engine *e = k->conn->engine;
  s.current = e;
  e->cur_conn = k->conn;
  e->cur_cursor = k;
  return k;
}

}  // extern "C"

// Questions about connections and cursors, and the engines' own handles.
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbms/connect_options.h"
#include "dbms/dbm_state.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace {

// The engine, its connection and cursor current before a call, put back
// when it ends.
struct KeepCurrent {
  State &s = state();
  dbm_engine *engine = s.current;
  // The lookups and handle requests below can change the current connection of any engine, so the
  // whole engine list is saved, not just the current engine's entry.
  std::vector<std::pair<dbm_engine *, dbm_connection *>> conns;
  dbm_cursor *cursor = engine ? engine->cur_cursor : nullptr;
  KeepCurrent() {
    for (dbm_engine *e = s.engines; e; e = e->next) conns.emplace_back(e, e->cur_conn);
  }
  ~KeepCurrent() {
    for (auto &[e, c] : conns) e->cur_conn = c;
    s.current = engine;
    if (engine) engine->cur_cursor = cursor;
  }
};

// A null text gives an empty string, and anything past 255 characters is cut.
char *scratch_copy(const char *text) {
  char *out = rt_scratch_buffer();
  std::snprintf(out, 256, "%s", text ? text : "");
  return out;
}

// Copies the handle the engine left in io_arg (io_index bytes).
int copy_handle(dbm_engine *e, int op, void *buffer, int size) {
  // The io fields are cleared first, so that an engine that sets nothing is reported as having no
  // handle (-3) and a value left by an earlier call is not taken for one.
  e->io_arg = nullptr;
  e->io_index = 0;
  e->io_flag = 0;
  int rc = dbm_call_support(op);
  void *handle = e->io_arg;
  int length = e->io_index;
  e->io_arg = nullptr;
  if (rc != 0 || !handle) return -3;
  // The sizes must match exactly: a caller offering 4 bytes for an 8-byte handle gets -4 and its
  // buffer stays untouched.
  if (length != size) return -4;
  std::memcpy(buffer, handle, size_t(size));
  return 0;
}

}  // namespace

extern "C" {

int dm_is_cursor(const char *name) { return dbm_find_cursor(name ? name : "") ? 1 : 0; }

// An empty name asks for the current engine's default connection, not for the connection of the
// default cursor. An unknown cursor gives an empty string.
char *dm_cursor_connection(const char *name) {
  if (!name || !*name) {
    dbm_engine *e = state().current;
    return scratch_copy(e && e->default_conn ? e->default_conn->name : "");
  }
  dbm_cursor *c = dbm_find_cursor(name);
  return scratch_copy(c && c->conn ? c->conn->name : "");
}

char *dm_cursor_engine(const char *name) {
  if (!name || !*name) {
    dbm_engine *e = state().current;
    return scratch_copy(e ? e->name : "");
  }
  dbm_cursor *c = dbm_find_cursor(name);
  return scratch_copy(c && c->conn && c->conn->engine ? c->conn->engine->name : "");
}

// The test is against the default connection of the current engine, so a cursor on another engine
// gives 0 even when its connection is the default there.
int dm_cursor_consistent(const char *name) {
  dbm_cursor *c = dbm_find_cursor(name ? name : "");
  dbm_engine *e = state().current;
  return c && e && e->default_conn && c->conn == e->default_conn ? 1 : 0;
}

// Returns 0 when the handle was copied, -1 without a buffer and -2 for an unknown connection; -3
// and -4 come from copy_handle.
int dm_get_db_conn_handle(const char *connection, void *buffer, int size) {
  if (!buffer) return -1;
  // This must stand before the lookup, because dbm_find_connection already makes a match the
  // current connection of its engine.
  KeepCurrent keep;
  dbm_connection *c = dbm_find_connection(connection ? connection : "");
  if (!c || !c->engine) return -2;
  state().current = c->engine;
  c->engine->cur_conn = c;
  return copy_handle(c->engine, DBM_OP_CONN_HANDLE, buffer, size);
}

int dm_get_db_handle(const char *connection, void *buffer, int size) {
  return dm_get_db_conn_handle(connection, buffer, size);
}

int dm_get_db_cursor_handle(const char *cursor, void *buffer, int size) {
  if (!buffer) return -1;
  KeepCurrent keep;
  dbm_cursor *c = dbm_find_cursor(cursor ? cursor : "");
  if (!c || !c->conn || !c->conn->engine) return -2;
  dbm_engine *e = c->conn->engine;
  state().current = e;
  e->cur_conn = c->conn;
  e->cur_cursor = c;
  return copy_handle(e, DBM_OP_STMT_HANDLE, buffer, size);
}

const char *dbm_conn_option(dbm_connection *conn, const char *word) {
  if (!conn || !conn->opt_values || !word) return nullptr;
  const char *p = word;
  int row = -1;
  int code = conn_option_code(&p, nullptr, &row);
  // The password is refused like an unknown word, so a caller cannot read it through this
  // function.
  if (code < 0 || code >= DBM_COPT_COUNT || code == DBM_COPT_PASSWORD) return nullptr;
  return conn->opt_values[code];
}

const char *dbm_conn_eng_option(dbm_connection *conn, const char *word) {
  if (!conn || !conn->engine || !conn->eng_opt_values || !word) return nullptr;
  const dbm_engine *e = conn->engine;
  if (!e->conn_opts || e->conn_opt_count <= 0) return nullptr;
  const char *p = word;
  // The lookup gives the keyword's code, while the values are stored by table row; the loop below
  // turns the code back into its row.
  int code = dbm_lookup_keyword(&p, e->conn_opts, e->conn_opt_count);
  if (code < 0) return nullptr;
  for (int k = 0; k < e->conn_opt_count; ++k)
    if (e->conn_opts[k].code == code) return conn->eng_opt_values[k];
  return nullptr;
}

}  // extern "C"

// Engine registry: registration and removal of engines, lookups, the verb map.
#include <cstring>

#include "dbms/blob_vars.h"
#include "dbms/dbm_state.h"
#include "foundation/memory.h"

using fw::dbms::state;

namespace {

constexpr int kArgWords = 20;  // words of the init text handed to op 0

// A record with the defaults every engine starts from; null (with nothing
// left behind) when any part cannot be allocated.
dbm_engine *engine_new(const char *name, dbm_support_fn support) {
  auto *e = static_cast<dbm_engine *>(mem_zalloc(sizeof(dbm_engine)));
  if (!e) return nullptr;
  e->name = sm_strdup(name);
  e->arg_vec = static_cast<char **>(mem_zalloc(sizeof(char *) * (kArgWords + 1)));
  e->lib_handle = static_cast<void **>(mem_zalloc(sizeof(void *)));
  e->model_lib_handle = static_cast<void **>(mem_zalloc(sizeof(void *)));
  if (!e->name || !e->arg_vec || !e->lib_handle || !e->model_lib_handle) {
    sm_ffree(e->name);
    sm_ffree(e->arg_vec);
    sm_ffree(e->lib_handle);
    sm_ffree(e->model_lib_handle);
    sm_ffree(e);
    return nullptr;
  }
  std::memset(e->verb_map, 0xFF, sizeof e->verb_map);
  e->support = support;
  e->err_slots = 10;
  e->msg_slots = 10;
  e->err_code2 = -1;
  e->warn_code2 = -1;
  e->quote_char = '\'';
  e->quote_chars = "'\"";
  e->null_text = "NULL";
  e->is_null_text = " is NULL ";
  e->empty_text = "";
  e->eq_text = " = ";
  e->marker_char = ':';
  e->bind_style = 1;
  e->case_mode = DBM_CASE_PRESERVE;
  e->err_state_slots = 1;
  e->warn_state_slots = 1;
  std::memcpy(e->err_state, "00000", 6);
  std::memcpy(e->warn_state, "00000", 6);
  return e;
}

// Connection and transaction records an engine still holds when it goes
// (records never connected, or kept by a refused close) are freed with it.
void engine_free(dbm_engine *e) {
  while (dbm_connection *c = e->conn_list) dbm_connection_free(c);
  while (dbm_transaction *t = e->tran_list) {
    e->tran_list = t->next;
    if (t->opt_values)
      for (int k = 0; k < e->tran_opt_count; ++k) sm_ffree(t->opt_values[k]);
    sm_ffree(t->opt_values);
    sm_ffree(t);
  }
  sm_ffree(e->priv);
  sm_ffree(e->lib_handle);
  sm_ffree(e->model_lib_handle);
  sm_ffree(e->arg_vec);
  sm_ffree(e->name);
  sm_ffree(e);
}

void unlink_engine(dbm_engine *e) {
  for (dbm_engine **at = &state().engines; *at; at = &(*at)->next) {
    if (*at == e) {
      *at = e->next;
      return;
    }
  }
}

bool separator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Splits the init text into at most 20 words in the first half of the work
// buffer; quotes around a word are dropped.
void split_args(dbm_engine *e, const char *args) {
  char *work = fw::dbms::work_buffer();
  int used = 0;
  e->arg_count = 0;
  for (int k = 0; k <= kArgWords; ++k) e->arg_vec[k] = nullptr;
  const char *p = args ? args : "";
  while (e->arg_count < kArgWords) {
    while (*p && separator(*p)) ++p;
    if (!*p) break;
    const char *start = p;
    const char *end;
    if (*p == '\'' || *p == '"' || *p == '`') {
      char q = *p++;
      start = p;
      while (*p && *p != q) ++p;
      end = p;
      if (*p) ++p;
    } else {
      while (*p && !separator(*p)) ++p;
      end = p;
    }
    int n = static_cast<int>(end - start);
    if (used + n + 1 > fw::dbms::kWorkHalf) break;
    std::memcpy(work + used, start, size_t(n));
    work[used + n] = '\0';
    e->arg_vec[e->arg_count++] = work + used;
    used += n + 1;
  }
}

bool bad_name(const char *name) { return !*name || std::strpbrk(name, " \t") != nullptr; }

int verb_bit(int code, int &byte) {
  if (code < 1 || code > 128) return 0;
  byte = (code - 1) / 8;
  return 0x80 >> ((code - 1) % 8);
}

}  // namespace

namespace fw::dbms {
char *work_buffer() {
  State &s = state();
  // Zero-filled: a part no statement wrote holds nothing from an earlier use
  // of its memory.
  if (!s.work) s.work = static_cast<char *>(std::memset(mem_xmalloc(kWorkSize), 0, kWorkSize));
  return s.work;
}
}  // namespace fw::dbms

extern "C" {

dbm_engine *dbm_current_engine(void) { return state().current; }
void dbm_set_current_engine(dbm_engine *engine) { state().current = engine; }
dbm_engine *dbm_engine_list(void) { return state().engines; }

dbm_engine *dbm_find_engine(const char *name) {
  if (!name || !*name) return state().current;
  for (dbm_engine *e = state().engines; e; e = e->next)
    if (std::strcmp(e->name, name) == 0) return e;
  return nullptr;
}

int dm_is_engine(const char *name) { return dbm_find_engine(name) ? 1 : 0; }

const char *dbm_model_name(const char *name) {
  dbm_engine *e = dbm_find_engine(name);
  return e && e->model_name ? e->model_name : "";
}

const char *dbm_model_func_name(const char *name) {
  const char *model = dbm_model_name(name);
  std::string &out = state().model_func;
  out = *model ? std::string("dm_") + model + "1" : std::string();
  return out.c_str();
}

int dbm_verb_supported(int code) {
  dbm_engine *e = state().current;
  if (!e) return 1;
  int byte = 0;
  int bit = verb_bit(code, byte);
  return bit ? (e->verb_map[byte] & bit) != 0 : 0;
}

void dbm_verb_enable(int code, int on) {
  dbm_engine *e = state().current;
  int byte = 0;
  int bit = verb_bit(code, byte);
  if (!e || !bit) return;
  if (on) e->verb_map[byte] = static_cast<uint8_t>(e->verb_map[byte] | bit);
  else e->verb_map[byte] = static_cast<uint8_t>(e->verb_map[byte] & ~bit);
}

int dm_init(const char *name, void *support, int flags, const char *args) {
  using namespace fw::dbms;
  if (!support || !name) return DM_BAD_ARGS;
  if ((flags & 15) > 3 || bad_name(name)) return DM_BAD_ARGS;
  auto entry = reinterpret_cast<dbm_support_fn>(support);
  State &s = state();
  for (dbm_engine *e = s.engines; e; e = e->next)
    if (std::strcmp(e->name, name) == 0 || e->support == entry) return DM_ALREADY_INIT;
  dbm_engine *e = engine_new(name, entry);
  if (!e) return -1;
  e->next = s.engines;
  s.engines = e;

  dbm_engine *prev = s.current;
  s.current = e;
  if (flags & 0xf0) e->init_flags = flags;
  split_args(e, args);
  e->io_arg = nullptr;
  int rc = dbm_call_support(DBM_OP_INIT);
  s.current = prev;
  if (rc == 0 && e->priv_size > 0) {
    e->priv = mem_zalloc(size_t(e->priv_size));
    if (!e->priv) rc = SM_MALLOC;
  }
  if (rc != 0) {
    unlink_engine(e);
    engine_free(e);
    return rc;
  }
  if (flags & 15) e->case_mode = flags & 15;
  if (!s.current) s.current = e;
  grow_status_vars(e);
  return 0;
}

int dm_reset(const char *name) {
  using namespace fw::dbms;
  State &s = state();
  bool all = !name || !*name;
  if (!all && !dbm_find_engine(name)) return -1;
  dbm_engine *e = s.engines;
  while (e) {
    dbm_engine *next = e->next;
    if (all || std::strcmp(e->name, name) == 0) {
      dbm_engine *prev = s.current;
      s.current = e;
      dbm_blob_free_all(e);
      for (dbm_connection *c = e->conn_list; c; c = c->next) {
        if (c->flags & DBM_CONN_CONNECTED) {
          dbm_close_all_connections();  // refused while named transactions exist: goes on
          break;
        }
      }
      // What the refused close kept is disconnected all the same: freeing a
      // connected record would lose the driver's handles and its data.
      for (;;) {
        dbm_connection *c = e->conn_list;
        while (c && (!(c->flags & DBM_CONN_CONNECTED) || (c->flags & DBM_CONN_POOLED))) c = c->next;
        if (!c) break;
        fw::dbms::close_connection(c, false);
      }
      // Nothing of a removed engine stays pooled.
      fw::dbms::pool_release_engine(e);
      dbm_call_support(DBM_OP_TERMINATE);
      s.current = prev == e ? nullptr : prev;
      unlink_engine(e);
      engine_free(e);
      if (!s.current) s.current = s.engines;
    }
    e = next;
  }
  return 0;
}

int dm_set_driver_option(const char *engine, const char *name, int value) {
  dbm_engine *e = dbm_find_engine(engine);
  if (!e) return DM_NODATABASE;
  fw::dbms::State &s = state();
  dbm_engine *prev = s.current;
  s.current = e;
  e->io_arg = const_cast<char *>(name);
  e->io_len = value;
  int rc = dbm_call_support(DBM_OP_SET_DRIVER_OPTION);
  s.current = prev;
  return rc;
}

int dm_get_driver_option(const char *engine, const char *name) {
  dbm_engine *e = dbm_find_engine(engine);
  if (!e) return DM_NODATABASE;
  fw::dbms::State &s = state();
  dbm_engine *prev = s.current;
  s.current = e;
  e->io_arg = const_cast<char *>(name);
  int rc = dbm_call_support(DBM_OP_GET_DRIVER_OPTION);
  s.current = prev;
  return rc == DM_ABORTED ? DM_ABORTED : e->io_len;
}

int dm_set_connection_option(const char *connection, const char *name, int value) {
  fw::dbms::State &s = state();
  dbm_engine *prev = s.current;
  dbm_connection *c = dbm_find_connection(connection ? connection : "");
  if (!c || !c->engine) return -1;
  s.current = c->engine;
  c->engine->io_arg = const_cast<char *>(name);
  c->engine->io_len = value;
  int rc = dbm_call_support(DBM_OP_SET_CONN_OPTION);
  s.current = prev;
  return rc;
}

int dm_get_connection_option(const char *connection, const char *name) {
  fw::dbms::State &s = state();
  dbm_engine *prev = s.current;
  dbm_connection *c = dbm_find_connection(connection ? connection : "");
  if (!c || !c->engine) return -1;
  s.current = c->engine;
  c->engine->io_arg = const_cast<char *>(name);
  int rc = dbm_call_support(DBM_OP_GET_CONN_OPTION);
  s.current = prev;
  // An engine that does not answer the option returns -1 (the call point's DM_ABORTED).
  return rc == DM_ABORTED || rc == -1 ? -1 : c->engine->io_len;
}

}  // extern "C"

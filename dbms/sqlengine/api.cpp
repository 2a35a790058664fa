// The engine's call interface: databases, statements, prepare, execute,
// describe and fetch. Every call clears the engine error code on entry and
// returns it.
#include <cstdint>
#include <cstring>

#include "dbms/sqlengine/eval.h"
#include "dbms/sqlengine/execute.h"
#include "dbms/sqlengine/parse_tree.h"
#include "dbms/sqlengine/storage.h"
#include "dbms/sqlengine/temp_files.h"

namespace {

// The pseudo-database "@SYSTEM": good only for CREATE and DROP DATABASE.
trn_database g_system_db{};

bool is_system(const trn_database *db) { return db == &g_system_db; }

// Empties a statement after a failed prepare (or before a new one).
void clear_statement(trn_statement *st) {
  trn_pool_free(&st->pool);
  st->hostvars.clear();
  st->tables.clear();
  st->blocks.clear();
  st->current_block = nullptr;
  st->body = nullptr;
}

// The SQL text of a statement needs a database: the system handle serves
// only CREATE and DROP DATABASE.
int check_database(const trn_statement *st) {
  int kind = st->body->kind;
  if (!st->db) return trn_set_error(TRN_E_NODB);
  if (is_system(st->db) && kind != SK_CREATE_DB && kind != SK_DROP_DB)
    return trn_set_error(TRN_E_NODB);
  return 0;
}

// Host variables lose their values (date and text copies are freed).
void reset_host_values(trn_statement *st) {
  for (trn_host_var *h = st->hostvars.first; h; h = h->next) {
    if (h->value.type == TRN_DATE || h->value.type == TRN_CHAR) trn_mem_free(h->value.u.p);
    h->value = trn_value{};
    h->value.type = TRN_UNSET;
  }
}

bool writes(int kind) {
  return kind == SK_CREATE_TABLE || kind == SK_DROP_TABLE || kind == SK_DELETE || kind == SK_INSERT ||
         kind == SK_UPDATE;
}

int needs_resolution(int kind) {
  return kind == SK_CREATE_TABLE || kind == SK_DELETE || kind == SK_INSERT ||
         kind == SK_SELECT || kind == SK_UPDATE;
}

}  // namespace

extern "C" {

int trn_open(trn_database **db, const char *name) {
  trn_set_error(0);
  trn_state().warning = 0;
  if (!db || !name) return trn_set_error(TRN_E_NOSTREAM);
  if (trn_stricmp(name, "@SYSTEM") == 0) {
    *db = &g_system_db;
    return 0;
  }
  trn_database *d = trn_db_open(name, "");
  if (!d) return trn_error() ? trn_error() : trn_set_error(TRN_E_FILE);
  if (trn_journal_begin(d) != 0) {
    int err = trn_error();
    trn_db_close(d);
    return trn_set_error(err);
  }
  // A read-only open is a success with warning 39.
  trn_set_error(0);
  *db = d;
  return 0;
}

int trn_close(trn_database *db) {
  trn_set_error(0);
  trn_state().warning = 0;
  if (!db || is_system(db)) return 0;
  trn_close_statement_cursors(db);
  // The close commits: the pages reach the disk, then the "C" record.
  int rc = trn_journal_close(db);
  int err = trn_error();
  if (trn_db_close(db) != 0 && !rc) err = trn_error();
  return trn_set_error(err);
}

int trn_stmt_new(trn_database *db, trn_statement **out, const char *name) {
  trn_engine &e = trn_state();
  trn_set_error(0);
  e.warning = 0;
  if (!out) return trn_set_error(TRN_E_NOSTREAM);
  *out = nullptr;
  if (!name) name = "";
  if (*name)
    for (trn_statement *s = e.stmts; s; s = s->next)
      if (trn_stricmp(s->name, name) == 0) return trn_set_error(TRN_E_STMTNAME);
  auto *st = static_cast<trn_statement *>(trn_eng_alloc(sizeof(trn_statement)));
  if (!st) return trn_set_error(TRN_E_NOMEM);
  std::memset(st, 0, sizeof *st);
  trn_name_copy(st->name, name);
  st->db = db;
  st->next = e.stmts;
  if (e.stmts) e.stmts->prev = st;
  e.stmts = st;
  ++e.nstmts;
  *out = st;
  return 0;
}

int trn_prepare(trn_statement *st, const char *sql) {
  trn_engine &e = trn_state();
  trn_set_error(0);
  e.error_subject[0] = '\0';
  e.error_pos = -1;
  if (!st) {
    trn_set_internal(9);
    return trn_error();
  }
  clear_statement(st);
  e.current = st;
  trn_pool_push(&st->pool);
  int failed = trn_parse(sql ? sql : "");
  // The end of the text, not the line end the lexer adds after it.
  if (e.error_pos > static_cast<int32_t>(std::strlen(sql ? sql : ""))) e.error_pos = int32_t(std::strlen(sql));
  if (failed && !trn_error()) trn_set_error(TRN_E_SYNTAX);
  if (!trn_error() && !st->body) trn_set_error(TRN_E_SYNTAX);
  if (!trn_error()) check_database(st);
  // A writer's place in the queue of waiters, once served, waits for its
  // execute.
  const bool writer = !trn_error() && writes(st->body->kind) && !is_system(st->db) && !st->db->read_only;
  if (writer) trn_db_keep_ticket(st->db, 1);
  if (!trn_error() && needs_resolution(st->body->kind)) trn_resolve_names(st);
  if (writer) trn_db_keep_ticket(st->db, 0);
  int rc = trn_error();
  if (rc && writer) trn_db_drop_ticket(st->db);
  trn_pool_pop();
  e.current = nullptr;
  if (rc) clear_statement(st);
  trn_db_release(st->db);
  return rc;
}

int trn_execute(trn_statement *st, trn_host_list *input) {
  trn_engine &e = trn_state();
  trn_set_error(0);
  e.rows = 0;
  if (!st || !st->body) return trn_set_error(TRN_E_SYNTAX);
  e.current = st;
  trn_pool_push(&st->pool);
  int given = (input && input->items) ? input->count : 0;
  reset_host_values(st);
  if (given != st->hostvars.count) {
    trn_set_error(TRN_E_HOSTCOUNT);
  } else if (writes(st->body->kind) && st->db && !is_system(st->db) && !st->db->read_only &&
             trn_db_begin_writing(st->db)) {
    // A writer takes the exclusive lock before it reads anything: two
    // writers that both read first would each wait for the other.
  } else {
    int i = 0;
    for (trn_host_var *h = st->hostvars.first; h && !trn_error(); h = h->next, ++i)
      trn_bind_host_value(&h->value, &input->items[i]);
  }
  if (!trn_error() && trn_type_results(st)) {
    // Nothing runs: the values just bound go again.
    int err = trn_error();
    reset_host_values(st);
    trn_set_error(err);
  }
  trn_close_cursors_of(st);
  if (!trn_error()) check_database(st);
  if (!trn_error()) trn_execute_body(st);
  trn_pool_pop();
  e.current = nullptr;
  int rc = trn_error();
  // A place kept by the prepare is used up, even by an execute that took
  // no lock.
  if (st->db && !is_system(st->db)) trn_db_drop_ticket(st->db);
  trn_db_release(st->db);
  return trn_set_error(rc);
}

int trn_describe(trn_statement *st, trn_host_list *list) {
  trn_set_error(0);
  if (!list) return 0;
  if (!st || !st->body || st->body->kind != SK_SELECT) {
    list->count = 0;
    return 0;
  }
  const trn_stmt_body *b = st->body;
  list->count = int16_t(b->described.count);
  if (!list->items) return 0;
  for (int i = 0; i < b->described.count && i < list->capacity; ++i) {
    const trn_column_item &d = b->described.items[i];
    trn_host_item &h = list->items[i];
    trn_strncpy(h.name, d.name, sizeof h.name);
    int type = d.type, length = d.length;
    if ((type == 0 || type == TRN_NULL || type == TRN_UNSET || type == -1) && i < b->result.count)
      type = b->result.items[i].type;
    if (length == 0 && i < b->result.count && b->result.items[i].length > 0)
      length = b->result.items[i].length;
    h.type = int16_t(type);
    // A host item says at most 32,767: a longer value is described so (and
    // fetched cut to it), never as its length modulo 65,536.
    h.length = int16_t(length > INT16_MAX ? INT16_MAX : length < 0 ? 0 : length);
  }
  return 0;
}

int trn_fetch(trn_statement *st, trn_host_list *output) {
  trn_engine &e = trn_state();
  trn_set_error(0);
  if (!st || !st->body || st->body->kind != SK_SELECT) return trn_set_error(TRN_E_SYNTAX);
  trn_stmt_body *b = st->body;
  if (b->query->kind != QK_SPEC) return trn_set_error(TRN_E_NOMORE);
  e.current = st;
  trn_pool_push(&st->pool);
  int rc = trn_query_next(st, b->query->spec, b->sorted);
  if (rc == 0 && output && output->items) {
    for (int i = 0; i < output->count && i < output->capacity && i < b->result.count; ++i) {
      trn_value v{};
      trn_item_value(&b->result.items[i], &v);
      trn_fill_host_item(&output->items[i], &v);
    }
    // A value the host item's type cannot hold is an error, not a zero.
    rc = trn_error();
  }
  trn_pool_pop();
  e.current = nullptr;
  trn_db_release(st->db);
  return trn_set_error(rc);
}

int trn_commit(trn_database *db) {
  trn_set_error(0);
  if (!db || is_system(db)) return 0;
  trn_journal_commit(db);
  return trn_error();
}

int trn_rollback(trn_database *db) {
  trn_set_error(0);
  if (!db || is_system(db)) return 0;
  trn_journal_undo(db);
  return trn_error();
}

int trn_stmt_free(trn_statement *st) {
  trn_engine &e = trn_state();
  trn_set_error(0);
  if (!st) return 0;
  trn_close_cursors_of(st);
  if (st->db && !is_system(st->db)) trn_db_drop_ticket(st->db);
  trn_pool_free(&st->pool);
  if (st->prev) st->prev->next = st->next;
  else if (e.stmts == st) e.stmts = st->next;
  if (st->next) st->next->prev = st->prev;
  --e.nstmts;
  if (e.current == st) e.current = nullptr;
  trn_eng_free(st);
  return 0;
}

int trn_host_names(trn_statement *st, trn_host_list *list) {
  trn_set_error(0);
  if (!st || !list) return 0;
  int i = 0;
  for (trn_host_var *h = st->hostvars.first; h && i < list->capacity; h = h->next, ++i) {
    trn_host_item &it = list->items[i];
    trn_strncpy(it.name, h->name, sizeof it.name);
    it.type = TRN_CHAR;
    it.length = 0;
    it.value = nullptr;
    it.indicator = nullptr;
  }
  list->count = int16_t(i);
  return 0;
}

char *trn_temp_name(char *buffer) { return trn_tmp_name(buffer); }

}  // extern "C"

bool trn_is_system_db(const trn_database *db) { return is_system(db); }

void trn_set_error_subject(const char *name) {
  trn_engine &e = trn_state();
  trn_name_copy(e.error_subject, name ? name : "");
}

int trn_error_detail(char *subject, int size, int *position) {
  trn_engine &e = trn_state();
  if (subject && size > 0) {
    std::strncpy(subject, e.error_subject, size_t(size) - 1);
    subject[size - 1] = '\0';
  }
  if (position) *position = e.error_pos;
  return 0;
}

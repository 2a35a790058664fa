// DECLARE CONNECTION, CLOSE CONNECTION, CLOSE_ALL_CONNECTIONS and USE.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/connect_options.h"
#include "dbms/dbm_state.h"
#include "executive/field_values.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/util/digest.h"

using namespace fw::dbms;

namespace {

// The code is what tells the two forms apart later: form == 1 selects the comma-separated WITH
// syntax in read_conn_options.
const dbm_keyword kForms[] = {{"FOR", 0}, {"WITH", 1}};

// Pooled connections stay on their engine's conn_list, so every walk that means open connections
// has to filter with this.
bool live(const dbm_connection *c) { return !(c->flags & DBM_CONN_POOLED); }

// Looks through all engines, since a connection name is unique across them. A pooled record keeps
// its old name, but that name may be declared again.
bool name_taken(const char *name) {
  for (dbm_engine *e = state().engines; e; e = e->next)
    for (dbm_connection *c = e->conn_list; c; c = c->next)
      if (live(c) && c->name && std::strcmp(c->name, name) == 0) return true;
  return false;
}

// Pooled connections are closed as far as the engine's limits go.
bool has_live_record(const dbm_engine *e, const dbm_connection *except) {
  for (dbm_connection *c = e->conn_list; c; c = c->next)
    if (c != except && live(c)) return true;
  return false;
}

// Narrower than has_live_record: a record counts only once its connect op has succeeded.
bool has_connected(const dbm_engine *e, const dbm_connection *except) {
  for (dbm_connection *c = e->conn_list; c; c = c->next)
    if (c != except && live(c) && (c->flags & DBM_CONN_CONNECTED)) return true;
  return false;
}

void tell_tm(int op) {
  if (edit_change_hook) edit_change_hook(op, 0, 0, 0, nullptr);
}

// Copies a value into a connection field; no value clears it.
int set_field(char *&field, const std::string *value) {
  char *copy = nullptr;
  // The copy is made before the old text is freed, so running out of memory leaves the field as it
  // was.
  if (value && !(copy = sm_strdup(value->c_str()))) return SM_MALLOC;
  sm_ffree(field);
  field = copy;
  return 0;
}

// Only the first character decides. An empty value matches no letters, so SECURE = '' is refused
// as neither yes nor no.
bool starts_with_letter(const std::string &v, const char *letters) {
  return !v.empty() && (v[0] == letters[0] || v[0] == letters[1]);
}

// What one DECLARE CONNECTION statement carries beside the record.
struct Declaring {
  dbm_connection *conn = nullptr;
  // user_given and password_given decide which arguments ConnectArgs builds; secure_seen catches a
  // repeated SECURE.
  bool user_given = false, password_given = false, secure_seen = false;
};

// Keeps a copy of the value in the option tables, which pool_match compares and ConnectArgs reads,
// then sets the record's own field or flag. Giving an option with a value again replaces the
// earlier copy.
int apply_option(Declaring &d, const ConnOption &o, std::string &value) {
  dbm_connection *c = d.conn;
  dbm_engine *e = c->engine;
  if (o.code == DBM_COPT_ENGINE) {
    if (o.has_value && o.row >= 0 && o.row < e->conn_opt_count) {
      char *copy = sm_strdup(value.c_str());
      if (!copy) return SM_MALLOC;
      wipe_free(c->eng_opt_values[o.row]);
      c->eng_opt_values[o.row] = copy;
    }
    return 0;
  }
  if (o.has_value) {
    char *copy = sm_strdup(value.c_str());
    if (!copy) return SM_MALLOC;
    // Wiped rather than just freed, because the old entry may be a password in plain text.
    wipe_free(c->opt_values[o.code]);
    c->opt_values[o.code] = copy;
  }
  const std::string *v = o.has_value ? &value : nullptr;
  switch (o.code) {
    case DBM_COPT_CURSORS: {
      // A missing value counts as 0 and is refused like any other number except 1 and 2.
      int n = v ? std::atoi(v->c_str()) : 0;
      if (n == 2) c->flags |= DBM_CONN_CURSORS2;
      else if (n != 1) return DM_BAD_ARGS;
      return 0;
    }
    case DBM_COPT_DATABASE: return set_field(c->database, v);
    case DBM_COPT_DICTIONARY: return set_field(c->dictionary, v);
    case DBM_COPT_INTERFACES: return set_field(c->interfaces, v);
    case DBM_COPT_SERVER: return set_field(c->server, v);
    // -1 marks a timeout given without a value; text that does not start with a number gives 0.
    case DBM_COPT_TIMEOUT: c->timeout = v ? std::atoi(v->c_str()) : -1; return 0;
    case DBM_COPT_USER: d.user_given = true; return 0;
    case DBM_COPT_PASSWORD: d.password_given = true; return 0;
    case DBM_COPT_SECURE:
      if (d.secure_seen) return DM_BAD_ARGS;
      d.secure_seen = true;
      // SECURE without a value means yes.
      if (!v || starts_with_letter(*v, msg_yes_letters())) c->flags |= DBM_CONN_SECURE;
      else if (!starts_with_letter(*v, msg_no_letters())) return DM_BAD_ARGS;
      return 0;
  }
  return DM_BAD_ARGS;
}

// Steps of reading the options: every option is looked up, its value read,
// stored and applied; the password's place in the statement is noted.
int read_options(Declaring &d, const char *text, const char *p, bool with_form) {
  State &s = state();
  dbm_connection *c = d.conn;
  dbm_engine *e = c->engine;
  // Offsets count from the statement text when the verb reads it.
  bool in_statement = s.stmt_base && text >= s.stmt_base && text <= s.stmt_base + std::strlen(s.stmt_base);
  // read_conn_options counts value offsets from base, and conn_option_value must get the same base
  // to find the characters again. With the statement text as base, the offsets also fit
  // dbm_note_password.
  const char *base = in_statement ? s.stmt_base : text;
  std::vector<ConnOption> options;
  int rc = read_conn_options(base, p, with_form, e, options);
  // Done before rc is looked at: a password read ahead of a syntax error still stands in the
  // statement text.
  for (const ConnOption &o : options)
    if (o.code == DBM_COPT_PASSWORD && o.has_value && in_statement) dbm_note_password(o.value_at, o.value_len);
  if (rc) return rc;
  for (const ConnOption &o : options) {
    // An option with code k needs bit k in the engine's mask. The engine's own options skip the
    // test, as they were found in its own table.
    if (o.code != DBM_COPT_ENGINE && !(e->conn_opt_mask & (1u << o.code))) return DM_BAD_ARGS;
    std::string value;
    if (!conn_option_value(base, o, value)) return DM_BAD_ARGS;
    rc = apply_option(d, o, value);
    // Wiped before rc is tested, so the value is cleared on the failing path too.
    rt_secure_zero(value.data(), value.size());
    if (rc) return rc;
  }
  return 0;
}

// Two nulls are equal, but null and an empty text are not: an option left out differs from one
// given as ''.
bool same_text(const char *a, const char *b) { return (!a && !b) || (a && b && std::strcmp(a, b) == 0); }

// An idle pooled connection of the engine with the same option values (the
// password compared by its digest).
dbm_connection *pool_match(dbm_engine *e, dbm_connection *n) {
  std::string digest;
  const char *password = n->opt_values ? n->opt_values[DBM_COPT_PASSWORD] : nullptr;
  // The new record still holds its password in plain text, while a pooled one went through
  // forget_password and holds a digest. The salt stays the same within the process, so equal
  // passwords give equal digests.
  if (password) digest = password_digest(password);
  dbm_connection *found = nullptr;
  for (dbm_connection *c = e->conn_list; c && !found; c = c->next) {
    if (c == n || live(c)) continue;
    bool equal = true;
    for (int k = 0; k < DBM_COPT_COUNT && equal; ++k) {
      const char *mine = n->opt_values ? n->opt_values[k] : nullptr;
      const char *theirs = c->opt_values ? c->opt_values[k] : nullptr;
      // An empty digest must not match, or a failed salt would let a new password pass for a
      // pooled entry that is null. When the new record has no password, the pooled one must have
      // none either.
      if (k == DBM_COPT_PASSWORD && mine) equal = !digest.empty() && same_text(digest.c_str(), theirs);
      else equal = same_text(mine, theirs);
    }
    for (int k = 0; k < e->conn_opt_count && equal; ++k)
      equal = same_text(n->eng_opt_values ? n->eng_opt_values[k] : nullptr,
                        c->eng_opt_values ? c->eng_opt_values[k] : nullptr);
    if (equal) found = c;
  }
  rt_secure_zero(digest.data(), digest.size());
  return found;
}

void move_to_head(dbm_engine *e, dbm_connection *c) {
  // Walks the links rather than the records, so unlinking the head needs no special case.
  for (dbm_connection **at = &e->conn_list; *at; at = &(*at)->next) {
    if (*at == c) {
      *at = c->next;
      break;
    }
  }
  c->next = e->conn_list;
  e->conn_list = c;
}

// Takes a pooled connection for the new record, which goes without an
// engine call.
int take_pooled(dbm_engine *e, dbm_connection *n, dbm_connection *pooled) {
  // Copied first: n is freed below, and a failed copy leaves the pooled record untouched.
  char *name = sm_strdup(n->name);
  if (!name) return SM_MALLOC;
  sm_ffree(pooled->name);
  pooled->name = name;
  // The flag and the pooled count must change together.
  pooled->flags &= ~DBM_CONN_POOLED;
  state().pooled--;
  // Asked while n still exists; after dbm_connection_free the engine's default can no longer be
  // compared with it.
  bool was_default = e->default_conn == n;
  dbm_connection_free(n);
  move_to_head(e, pooled);
  e->cur_conn = pooled;
  if (was_default || !e->default_conn) e->default_conn = pooled;
  dbm_cursor *dc = nullptr;
  // close_connection freed the cursors before pooling, so the connection needs a default cursor
  // again.
  return dbm_default_cursor(pooled, &dc);
}

// The engine's argument vector for op 2: user and password in the work
// buffer; wiped again as soon as the op has run.
struct ConnectArgs {
  dbm_engine *e;
  char *work;
  // Bytes of work filled so far, terminators included; the destructor wipes exactly this stretch.
  size_t used = 0;
  ConnectArgs(dbm_engine *engine, const Declaring &d) : e(engine), work(work_buffer()) {
    e->arg_count = 0;
    if (!d.user_given && !d.password_given) return;
    char **values = d.conn->opt_values;
    // The user always takes the first place, empty if not given, so the password is always the
    // second argument. With only PASSWORD x the vector is "" and "x", and used ends at 3.
    add(values && values[DBM_COPT_USER] && d.user_given ? values[DBM_COPT_USER] : "");
    if (d.password_given) add(values && values[DBM_COPT_PASSWORD] ? values[DBM_COPT_PASSWORD] : "");
  }
  void add(const char *text) {
    size_t n = std::strlen(text);
    if (used + n + 1 > size_t(kWorkHalf)) n = size_t(kWorkHalf) - used - 1;
    std::memcpy(work + used, text, n);
    work[used + n] = '\0';
    e->arg_vec[e->arg_count++] = work + used;
    used += n + 1;
  }
  ~ConnectArgs() {
    rt_secure_zero(work, used);
    // The entries point into the shared work buffer, so none may outlive the op.
    for (int k = 0; k < e->arg_count; ++k) e->arg_vec[k] = nullptr;
    e->arg_count = 0;
  }
};

// After op 2 the password stays only as its digest (for the pool).
void forget_password(dbm_connection *c) {
  if (!c->opt_values || !c->opt_values[DBM_COPT_PASSWORD]) return;
  std::string digest = password_digest(c->opt_values[DBM_COPT_PASSWORD]);
  wipe_free(c->opt_values[DBM_COPT_PASSWORD]);
  // Without a digest (no random source) the entry stays empty; a new
  // password never matches an empty entry.
  c->opt_values[DBM_COPT_PASSWORD] = digest.empty() ? nullptr : sm_strdup(digest.c_str());
  rt_secure_zero(digest.data(), digest.size());
}

// The support call takes only the op number; the value travels in io_arg, which is set just for
// the call. It is null when the option was not given.
int select_op(dbm_engine *e, int op, char *value) {
  e->io_arg = value;
  int rc = dbm_call_support(op);
  e->io_arg = nullptr;
  return rc;
}

// The flags are set step by step, so after a failure they tell how far the connection got. Once
// CONNECTED is set, close_connection runs the disconnect op for it.
int connect(Declaring &d) {
  dbm_connection *c = d.conn;
  dbm_engine *e = c->engine;
  // An engine without concurrent connects may have one connected record at a time; pooled ones do
  // not count.
  if ((!(e->caps & DBM_CAP_CONCURRENT_CONNECT) && has_connected(e, c)) || (c->flags & DBM_CONN_CONNECTED))
    return DM_ALREADY_ON;
  dbm_cursor *dc = nullptr;
  int rc = dbm_default_cursor(c, &dc);
  if (rc) return rc;
  {
    // The inner block ends the life of args right after the op, which wipes the work buffer before
    // anything else runs.
    ConnectArgs args(e, d);
    rc = dbm_call_support(DBM_OP_CONNECT);
  }
  // Comes before the rc test so that a failed connect does not keep the plain password either.
  forget_password(c);
  if (rc) return rc;
  e->open_count++;
  c->flags |= DBM_CONN_CONNECTED;
  if ((rc = select_op(e, DBM_OP_SELECT_SERVER, c->server)) != 0) return rc;
  c->flags |= DBM_CONN_SERVER;
  if ((rc = select_op(e, DBM_OP_SELECT_DATABASE, c->database)) != 0) return rc;
  c->flags |= DBM_CONN_DATABASE;
  tell_tm(EDIT_CHANGE_CONNECT);
  return 0;
}

}  // namespace

namespace fw::dbms {

// Closes a connection: its cursors freed, then pooled (when allowed and the
// pool has room) or disconnected and freed.
int close_connection(dbm_connection *c, bool may_pool) {
  State &s = state();
  dbm_engine *e = c->engine;
  // The connection may belong to another engine than the current one, so its engine is made
  // current for the work here and the old one put back at the end.
  dbm_engine *prev = s.current;
  s.current = e;
  // The loop after this relies on dbm_cursor_free taking each cursor off c->cursors.
  dbm_cursor_free(c->default_cursor);
  while (c->cursors) dbm_cursor_free(c->cursors);
  int rc = 0;
  bool connected = (c->flags & DBM_CONN_CONNECTED) != 0;
  // A record that never connected is not pooled, and pool_trim runs only when pooling is possible
  // at all. With a pool size of 0, a trimmed count of 0 is not below it, so the connection is
  // disconnected.
  if (connected && may_pool && pool_trim(s.pool_size) < s.pool_size) {
    pool_enter(c);
  } else {
    if (connected) {
      dbm_connection *prev_conn = e->cur_conn;
      // The disconnect op gets no connection argument, so c is made the engine's current one for
      // the call.
      e->cur_conn = c;
      rc = dbm_call_support(DBM_OP_DISCONNECT);
      e->cur_conn = prev_conn;
    }
    // The record is freed even when the disconnect op failed; the caller gets the error but must
    // not use c again.
    dbm_connection_free(c);
  }
  s.current = prev;
  tell_tm(EDIT_CHANGE_DISCONNECT);
  return rc;
}

int verb_declare_connection(const char *text) {
  State &s = state();
  dbm_engine *e = s.current;
  const char *p = text;
  // Empty text is a declaration without options and leaves form at -1; other text must start with
  // FOR or WITH.
  int form = *p ? dbm_lookup_keyword(&p, kForms, 2) : -1;
  if (*p && form < 0) return DM_KEYWORD;
  if (!(e->caps & DBM_CAP_MULTI_CONNECTION) && has_live_record(e, nullptr)) return DM_ALREADY_ON;
  if (name_taken(s.object_name)) return DM_ALREADY_ON;
  // Saved before the new record exists, so that a failure can put both back.
  dbm_connection *prev_cur = e->cur_conn, *prev_default = e->default_conn;
  Declaring d;
  d.conn = dbm_connection_new(s.object_name);
  if (!d.conn) return SM_MALLOC;
  int rc = 0;
  if (form >= 0) {
    // Zeroed because a null entry means the option was not given, which pool_match compares as
    // such.
    d.conn->opt_values = static_cast<char **>(mem_zalloc(sizeof(char *) * DBM_COPT_COUNT));
    // With an option list, the SECURE option alone decides this flag.
    d.conn->flags &= ~DBM_CONN_SECURE;
    rc = d.conn->opt_values ? read_options(d, text, p, form == 1) : SM_MALLOC;
  }
  if (rc == 0) {
    // Tried only once all options have been read and applied; a match replaces the new record and
    // no connect op runs.
    if (dbm_connection *pooled = pool_match(e, d.conn)) return take_pooled(e, d.conn, pooled);
    rc = connect(d);
  }
  if (rc == 0) return 0;
  // A failed connect leaves nothing behind; it is never pooled.
  s.closing_failed_connect = 1;
  close_connection(d.conn, false);
  s.closing_failed_connect = 0;
  // Restored after the close, which still works on the failed record.
  e->cur_conn = prev_cur;
  e->default_conn = prev_default;
  return rc;
}

int verb_close_connection(const char *text) {
  State &s = state();
  if (s.current->tran_list) return DM_TRAN_PEND;
  char name[32];
  const char *p = text;
  dbm_read_name(&p, name);
  dbm_connection *c = dbm_find_connection(name);
  if (!c) return DM_BAD_ARGS;
  return close_connection(c, true);
}

int verb_use(const char *text) {
  State &s = state();
  dbm_engine *e = s.current;
  const char *p = text;
  char database[32], cursor_name[32];
  if (dbm_read_name(&p, database) == 0) return DM_BAD_ARGS;
  // The optional second name is a cursor. Selecting it can change the current engine, so e is read
  // again; a statement that already has a prefix may not name one here.
  if (dbm_read_name(&p, cursor_name) > 0) {
    if (s.prefix_flags & PREFIX_ANY) return DM_BAD_ARGS;
    if (!dbm_select_cursor(cursor_name)) return DM_BAD_ARGS;
    e = s.current;
  }
  dbm_connection *c = e->cur_conn;
  std::string name = database;
  int rc = set_field(c->database, &name);
  if (rc) return rc;
  if (!e->cur_cursor) {
    dbm_cursor *dc = nullptr;
    if (dbm_default_cursor(c, &dc) != 0) return DM_NO_CURSOR;
  }
  // Without engine data on the cursor the server is selected first, in the same order as in
  // connect.
  if (!e->cur_cursor->priv && (rc = select_op(e, DBM_OP_SELECT_SERVER, c->server)) != 0) return rc;
  return select_op(e, DBM_OP_SELECT_DATABASE, c->database);
}

}  // namespace fw::dbms

extern "C" {

// Each pass starts again from the list head, because close_connection either frees the record or
// leaves it pooled, and a saved next pointer might not hold. Pooled records are skipped, so the
// loop ends when no live one is left. One failure does not stop the rest; the last error is
// returned.
int dbm_close_all_connections(void) {
  dbm_engine *e = state().current;
  if (!e) return DM_NODATABASE;
  if (e->tran_list) return DM_TRAN_PEND;
  int last = 0;
  for (;;) {
    dbm_connection *c = e->conn_list;
    while (c && !live(c)) c = c->next;
    if (!c) break;
    int rc = close_connection(c, true);
    if (rc) last = rc;
  }
  return last;
}

// A null name is looked up as an empty one.
int dm_is_connection(const char *name) { return dbm_find_connection(name ? name : "") ? 1 : 0; }

}  // extern "C"

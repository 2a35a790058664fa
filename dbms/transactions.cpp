// Named transactions, the transaction verbs and AUTOCOMMIT.
#include <cstdio>
#include <cstring>
#include <string>

#include "dbms/dbm_state.h"
#include "foundation/memory.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

using namespace fw::dbms;

namespace {

const dbm_keyword kFor[] = {{"FOR", 1}};
const dbm_keyword kOnOff[] = {{"OFF", 0}, {"ON", 1}};

// The value array has one slot for each row of the engine's option table, and stays null for an
// engine without options. The caller must unlink the record first.
void free_transaction(dbm_engine *e, dbm_transaction *t) {
  if (t->opt_values)
    for (int k = 0; k < e->tran_opt_count; ++k) sm_ffree(t->opt_values[k]);
  sm_ffree(t->opt_values);
  sm_ffree(t);
}

// Searches the lists of all engines with an exact, case-sensitive comparison.
// verb_declare_transaction refuses a name found here, whichever engine owns it.
dbm_transaction *find_anywhere(const char *name) {
  for (dbm_engine *e = state().engines; e; e = e->next)
    for (dbm_transaction *t = e->tran_list; t; t = t->next)
      if (std::strcmp(t->name, name) == 0) return t;
  return nullptr;
}

// Finding by name makes the transaction's engine current and the
// transaction its current and last one; none found clears cur_tran.
dbm_transaction *find_transaction(const char *name) {
  State &s = state();
  dbm_transaction *t = find_anywhere(name);
  if (!t) {
    if (s.current) s.current->cur_tran = nullptr;
    return nullptr;
  }
  s.current = t->engine;
  t->engine->cur_tran = t;
  t->engine->last_tran = t;
  return t;
}

// "option [value]" pairs of the engine's transaction table.
int read_tran_options(dbm_engine *e, dbm_transaction *t, const char *&p) {
  for (;;) {
    p = skip_blanks(p);
    if (!*p) return 0;
    int code = dbm_lookup_keyword(&p, e->tran_opts, e->tran_opt_count);
    if (code < 0) return DM_BAD_ARGS;
    // Values are stored by table position, not by option code, so the code is turned into its row.
    int row = 0;
    while (row < e->tran_opt_count && e->tran_opts[row].code != code) ++row;
    p = skip_blanks(p);
    // The probe advances a copy of p, so a following option name is recognised without being
    // consumed and the next pass reads it. An option with no value keeps whatever its slot held.
    const char *probe = p;
    if (!*p || dbm_lookup_keyword(&probe, e->tran_opts, e->tran_opt_count) >= 0) continue;
    const char *start = p, *end;
    // Quotes let a value contain blanks. An unclosed quote takes the rest of the text.
    if (*p == '\'' || *p == '"') {
      char q = *p++;
      start = p;
      while (*p && *p != q) ++p;
      end = p;
      if (*p) ++p;
    } else {
      while (*p && *p != ' ' && *p != '\t') ++p;
      end = p;
    }
    // Longer values are cut: one of 300 characters keeps its first 262 and takes 263 bytes with
    // the terminator.
    size_t n = size_t(end - start) < 262 ? size_t(end - start) : 262;
    char *value = static_cast<char *>(sm_fmalloc(n + 1));
    if (!value) return SM_MALLOC;
    std::memcpy(value, start, n);
    value[n] = '\0';
    // A repeated option replaces its earlier value. The old one is freed only after the new
    // allocation succeeded.
    sm_ffree(t->opt_values[row]);
    t->opt_values[row] = value;
  }
}

// Makes the transaction and its engine current for the support call, then restores the previous
// engine whatever the result. When the op fails, the record stays linked and remains the engine's
// cur_tran.
int close_transaction(dbm_transaction *t) {
  State &s = state();
  dbm_engine *e = t->engine;
  dbm_engine *prev = s.current;
  s.current = e;
  e->cur_tran = t;
  int rc = dbm_call_support(DBM_OP_CLOSE_TRAN);
  if (rc == 0) {
    // The loop holds the address of the link, so removing the first record needs no special case.
    for (dbm_transaction **at = &e->tran_list; *at; at = &(*at)->next) {
      if (*at == t) {
        *at = t->next;
        break;
      }
    }
    // The engine may point at this record from three fields; each must be cleared before the
    // record is freed.
    if (e->default_tran == t) e->default_tran = nullptr;
    if (e->cur_tran == t) e->cur_tran = nullptr;
    if (e->last_tran == t) e->last_tran = nullptr;
    free_transaction(e, t);
  }
  s.current = prev;
  return rc;
}

// Pairs a verb with the op used when its text names a known transaction and the op used otherwise.
struct VerbOps {
  int verb, named, unnamed;
};
const VerbOps kVerbOps[] = {
    {DBM_V_BEGIN, DBM_OP_BEGIN_TRAN, DBM_OP_BEGIN},
    {DBM_V_COMMIT, DBM_OP_COMMIT_TRAN, DBM_OP_COMMIT},
    {DBM_V_SAVE, DBM_OP_SAVEPOINT_TRAN, DBM_OP_SAVEPOINT},
    {DBM_V_ROLLBACK, DBM_OP_ROLLBACK_TRAN, DBM_OP_ROLLBACK},
    {DBM_V_PREPARE_COMMIT, DBM_OP_PREPARE_COMMIT_TRAN, DBM_OP_PREPARE_COMMIT},
};

}  // namespace

namespace fw::dbms {

int verb_declare_transaction(const char *text) {
  State &s = state();
  dbm_engine *e = s.current;
  const char *p = text;
  // Empty text is accepted; anything else must begin with FOR.
  if (*p && dbm_lookup_keyword(&p, kFor, 1) < 0) return DM_KEYWORD;
  if (find_anywhere(s.object_name)) return DM_BAD_ARGS;
  auto *t = static_cast<dbm_transaction *>(mem_zalloc(sizeof(dbm_transaction)));
  if (!t) return SM_MALLOC;
  if (e->tran_opt_count > 0) {
    t->opt_values = static_cast<char **>(mem_zalloc(sizeof(char *) * size_t(e->tran_opt_count)));
    if (!t->opt_values) {
      sm_ffree(t);
      return SM_MALLOC;
    }
  }
  std::snprintf(t->name, sizeof t->name, "%.30s", s.object_name);
  t->engine = e;
  t->next = e->tran_list;
  e->tran_list = t;
  e->cur_tran = t;
  e->last_tran = t;
  // The record stays when the options or op 19 fail.
  if (e->tran_opts && e->tran_opt_count > 0) {
    int rc = read_tran_options(e, t, p);
    if (rc) return rc;
  }
  // With an option table, p has reached the end of the text by now, so the op sees an empty
  // string; without one it sees what follows FOR. The pointer borrows the caller's text and is
  // withdrawn after the call.
  e->io_text = const_cast<char *>(skip_blanks(p));
  int rc = dbm_call_support(DBM_OP_DECLARE_TRAN);
  e->io_text = nullptr;
  return rc;
}

int verb_close_transaction(const char *text) {
  char name[32];
  const char *p = text;
  dbm_read_name(&p, name);
  // The lookup already makes the transaction's engine current, and close_transaction restores to
  // that one. The engine current before the verb does not come back.
  dbm_transaction *t = find_transaction(name);
  if (!t) return DM_NO_TRANSACTION;
  return close_transaction(t);
}

int verb_close_all_transactions(const char *) {
  dbm_engine *e = state().current;
  int last = 0;
  dbm_transaction *t = e->tran_list;
  while (t) {
    // A successful close frees t, so its successor is read first. A failed close does not stop the
    // loop: results 0, 5, 0 return 5.
    dbm_transaction *next = t->next;
    int rc = close_transaction(t);
    if (rc) last = rc;
    t = next;
  }
  return last;
}

int verb_transaction_name(const char *text) {
  char name[32];
  const char *p = text;
  dbm_read_name(&p, name);
  dbm_transaction *t = find_transaction(name);
  if (!t) return DM_NO_TRANSACTION;
  t->engine->default_tran = t;
  return 0;
}

int verb_transaction(int verb, const char *text) {
  State &s = state();
  const VerbOps *ops = nullptr;
  for (const VerbOps &v : kVerbOps)
    if (v.verb == verb) ops = &v;
  if (!ops) return DM_BAD_CMD;
  // The whole rest may name a transaction.
  std::string rest = skip_blanks(text);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
  // A text too long for the name field cannot match, so the lookup is skipped. A lookup that finds
  // nothing clears the current engine's cur_tran before the unnamed op runs.
  if (dbm_transaction *t = rest.size() < sizeof t->name ? find_transaction(rest.c_str()) : nullptr) {
    dbm_engine *e = t->engine;
    // BEGIN makes the named transaction the default, and COMMIT drops it only if it is still the
    // default. Both happen before the op runs and do not depend on its result.
    if (verb == DBM_V_BEGIN) e->default_tran = t;
    if (verb == DBM_V_COMMIT && e->default_tran == t) e->default_tran = nullptr;
    return dbm_call_support(ops->named);
  }
  dbm_engine *e = s.current;
  if (verb == DBM_V_BEGIN) e->default_tran = nullptr;
  char name[32], cursor[32];
  const char *p = text;
  dbm_read_name(&p, name);
  // A second word names a cursor and may not be combined with a prefix. Selecting it can change
  // the current engine, so e is read again.
  if (dbm_read_name(&p, cursor) > 0) {
    if (s.prefix_flags & PREFIX_ANY) return DM_KEYWORD;
    if (!dbm_select_cursor(cursor)) return DM_NO_CURSOR;
    e = s.current;
  }
  // The argument points at a local buffer, so it must be reset before returning.
  e->io_arg = name;
  int rc = dbm_call_support(ops->unnamed);
  e->io_arg = nullptr;
  return rc;
}

int verb_autocommit(const char *text) {
  State &s = state();
  dbm_engine *e = s.current;
  const char *p = text;
  // AUTOCOMMIT without a word means ON; text after ON or OFF is refused.
  int on = 1;
  if (*skip_blanks(p)) {
    on = dbm_lookup_keyword(&p, kOnOff, 2);
    if (on < 0 || *skip_blanks(p)) return DM_BAD_ARGS;
  }
  // Unless the application property allows it, one SELECT cursor on any of the engine's
  // connections blocks the change. The default cursor is tested apart from the connection's cursor
  // list.
  if (sm_prop_get_int(prop_id_of_app(), PR_ALWAYS_ALLOW_AUTOCOMMIT) == 0) {
    for (dbm_connection *c = e->conn_list; c; c = c->next) {
      if (c->default_cursor && (c->default_cursor->flags & DBM_CUR_SELECT)) return DM_BAD_CMD;
      for (dbm_cursor *k = c->cursors; k; k = k->next)
        if (k->flags & DBM_CUR_SELECT) return DM_BAD_CMD;
    }
  }
  // Without native support only the flag is set here. A native engine is told through a support
  // op, and its autocommit field stays as it was.
  if (!(e->caps & DBM_CAP_NATIVE_AUTOCOMMIT)) e->autocommit = on;
  else dbm_call_support(on ? DBM_OP_AUTOCOMMIT_ON : DBM_OP_AUTOCOMMIT_OFF);
  return 0;
}

}  // namespace fw::dbms

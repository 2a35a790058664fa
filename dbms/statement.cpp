// The DBMS statement pipeline: colon expansion, the engine, connection or
// cursor prefix, the verb, the result handling; and the statement context.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "dbms/connect_options.h"
#include "dbms/dbm_state.h"
#include "dbms/literals.h"
#include "executive/colon_expansion.h"
#include "foundation/hooks/events.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/registers.h"
#include "foundation/util/digest.h"

using namespace fw::dbms;

namespace {

// Runs DBMS and SQL statements from their text to the code the caller receives. The text may be
// colon-expanded, an optional prefix then chooses an engine, connection or cursor, and the rest
// goes to the verb dispatcher or the SQL runner before dbm_handle_result turns the outcome into
// the return value. The database hook does the same work in two calls, the first keeping the
// prefix and the second running the text behind it. Both routes share one state record with the
// statement copy, the prefix length and the engine to put back. Passwords located in the text are
// starred in traces and overwritten before the copy is freed.
const dbm_keyword kPrefixes[] = {
    {"CONNECTION", PREFIX_KW_CONNECTION}, {"CURSOR", PREFIX_KW_CURSOR}, {"ENGINE", PREFIX_KW_ENGINE}};

// Moves p past the word only when it matches, so the caller can try something else from the same
// place.
bool word_is(const char *&p, const char *what) {
  const char *q = p;
  int n = 0;
  const char *w = dbm_read_word(&q, &n);
  if (n == 0 || std::strcmp(w, what) != 0) return false;
  p = q;
  return true;
}

// The connection's default cursor becomes current when it is usable.
void select_default_cursor(dbm_engine *e) {
  dbm_connection *c = e->cur_conn;
  if (c && c->default_cursor && (c->flags & DBM_CONN_CONNECTED)) e->cur_cursor = c->default_cursor;
}

// The connection must be set first, because select_default_cursor reads cur_conn.
void defaults_of(dbm_engine *e) {
  e->cur_conn = e->default_conn;
  e->cur_tran = e->default_tran;
  select_default_cursor(e);
}

// The returned value is what dbm_handle_result makes of the code, which need not be the code
// itself.
int report_failure(int code) {
  trace_event(DM_DBG_ERROR, sm_msg_get(code));
  int value = dbm_handle_result(code);
  trace_event(DM_DBG_EXIT, nullptr);
  return value;
}

// Steps 4 to 11 of the pipeline on an expanded text.
int run_expanded(const char *text, bool sql, dbm_engine *start_engine) {
  State &s = state();
  set_statement(text);
  trace_event(DM_DBG_ENTER, masked_statement().c_str());
  int rc = parse_prefix(text);
  // After a first expansion pass the current engine may already be the prefix's choice, and
  // parse_prefix would record that one as the engine to restore. The caller's start engine
  // replaces it.
  if (start_engine) s.stmt_engine = start_engine;
  // Checked after the prefix, since an ENGINE or CONNECTION prefix can supply the engine when none
  // was current.
  if (rc == 0 && !s.current) rc = DM_NODATABASE;
  if (rc != 0) {
    int value = report_failure(rc);
    s.current = s.stmt_engine;
    clear_statement();
    return value;
  }
  dbm_clear_status();
  const char *rest = text + s.prefix_len;
  // The statement-modify step (engine name, cursor name, text) changes nothing.
  s.stmt_base = text;
  rc = sql ? run_sql(rest, "SQL", 0) : dispatch_verb(rest);
  // The base points into the caller's text, so it is dropped as soon as the verb returns.
  s.stmt_base = nullptr;
  // The earlier engine is back in place before the result is handled.
  s.current = s.stmt_engine;
  s.prefix_len = 0;
  if (rc != 0) trace_event(rc == DM_NO_MORE_ROWS ? DM_DBG_WARNING : DM_DBG_ERROR, sm_msg_get(rc));
  int value = dbm_handle_result(rc);
  trace_event(DM_DBG_EXIT, nullptr);
  // Cleared last, so dm_getdbitext still finds the statement while its result is being handled.
  clear_statement();
  return value;
}

// Shared body of the four dm_ entry points: sql picks the SQL runner over the verb dispatcher, and
// expand turns colon expansion on.
int run_pipeline(const char *text, bool sql, bool expand) {
  State &s = state();
  if (!s.installed) return SM_DBI_NOT_INST;
  if (!text) text = "";
  if (!expand) return run_expanded(text, sql, nullptr);
  char *first = nullptr;
  int rc = edit_colon_expand_mode(&first, text, 0, 0, -1, 0, nullptr, EDIT_COLON_SQL);
  if (rc != 0) {
    set_statement(text);
    int value = dbm_handle_result(rc);
    clear_statement();
    return value;
  }
  // No text from the first pass means the original is run as it stands.
  if (!first) return run_expanded(text, sql, nullptr);
  // Values expanded in a second pass see the engine the prefix chooses; the
  // engine current before the statement is the one put back at its end.
  dbm_engine *start = s.current;
  // Parsed only for its effect on the current engine, connection and cursor. A bad prefix is not
  // reported here, because run_expanded parses again and reports it. With engine a current and a
  // prefix naming b, the second pass expands under b and a is restored at the end.
  parse_prefix(first);
  wipe_free(first);
  char *second = nullptr;
  rc = edit_colon_expand_mode(&second, text, 0, 0, -1, 0, nullptr, EDIT_COLON_SQL);
  if (rc != 0) {
    // The first pass may have switched engines, so a failed second pass must undo that itself.
    s.current = start;
    set_statement(text);
    int value = dbm_handle_result(rc);
    clear_statement();
    return value;
  }
  // The expanded copies may hold a password a field gave: wiped when done.
  std::string expanded = second ? second : text;
  wipe_free(second);
  int value = run_expanded(expanded.c_str(), sql, start);
  rt_secure_zero(expanded.data(), expanded.size());
  return value;
}

// Types 0 and 1 of the database hook: the text after the kept prefix.
int hook_run(const char *text, bool sql) {
  State &s = state();
  set_statement(text);
  if (!s.current) {
    int value = dbm_handle_result(DM_NODATABASE);
    clear_statement();
    return value;
  }
  dbm_clear_status();
  int rc;
  bool pending = s.has_pending;
  // The prefix call already failed and had its result handled. That stored value is returned as it
  // is, so the failure is not handled twice.
  if (pending) {
    rc = s.pending;
    s.has_pending = false;
  } else {
    if (s.prefix_flags) dbm_clear_status();
    trace_event(DM_DBG_ENTER, masked_statement().c_str());
    // The kept prefix length came from the earlier call's text, so it is limited to the length of
    // this one.
    const char *rest = text + std::min<size_t>(size_t(s.prefix_len), std::strlen(text));
    s.stmt_base = text;
    rc = sql ? run_sql(rest, "SQL", 0) : dispatch_verb(rest);
    s.stmt_base = nullptr;
  }
  if (rc != 0) trace_event(rc == DM_NO_MORE_ROWS ? DM_DBG_WARNING : DM_DBG_ERROR, sm_msg_get(rc));
  int value = pending ? rc : dbm_handle_result(rc);
  // Puts back the engine that parse_prefix recorded during the prefix call.
  s.current = s.stmt_engine;
  s.prefix_len = 0;
  trace_event(DM_DBG_EXIT, nullptr);
  clear_statement();
  return value;
}

// Type 4: the prefix is parsed and kept for the type-0 or type-1 call.
int hook_prefix(const char *text) {
  State &s = state();
  set_statement(text);
  if (!s.current) return dbm_handle_result(DM_NODATABASE);
  dbm_engine *before = s.current;
  int rc = parse_prefix(text);
  // 0 tells the caller that the prefix switched engines, -3 that the same engine stays current.
  if (rc == 0) return s.current != before ? 0 : -3;
  trace_event(DM_DBG_ENTER, masked_statement().c_str());
  int value = report_failure(rc);
  s.has_pending = true;
  s.pending = value;
  // A handled value of -1 becomes -2, another nonzero value becomes 1, and 0 stays 0.
  return value == -1 ? -2 : value != 0 ? 1 : 0;
}

}  // namespace

namespace fw::dbms {

void set_statement(const char *text) {
  State &s = state();
  // Passing the stored statement itself keeps it and only resets the password data. Otherwise the
  // copy is made before the old text is freed, as the argument may point into it.
  if (text != s.stmt) {
    char *copy = sm_strdup(text ? text : "");
    sm_ffree(s.stmt);
    s.stmt = copy;
  }
  s.pw_offset = -1;
  s.pw_length = 0;
  s.start_ms = 0;  // the ONENTRY handling of this statement sets it
  find_password_values(s.stmt ? s.stmt : "", s.pw_found);
}

void clear_statement() {
  State &s = state();
  // The manager's copy keeps no password once the statement is over.
  if (s.stmt) {
    size_t n = std::strlen(s.stmt);
    auto wipe = [&](int at, int len) {
      // The range is cut at the end of the text: offset 8 and length 5 in a 10-character statement
      // overwrite 2 characters.
      if (at >= 0 && len > 0 && size_t(at) < n) std::memset(s.stmt + at, '*', std::min(size_t(len), n - size_t(at)));
    };
    for (auto [at, len] : s.pw_found) wipe(at, len);
    wipe(s.pw_offset, s.pw_length);
  }
  sm_ffree(s.stmt);
  s.stmt = nullptr;
  s.pw_found.clear();
  s.pw_offset = -1;
}

// Returns a copy with each known password range starred out. One star replaces one character, so
// the length and the other offsets stay valid.
std::string masked_statement() {
  State &s = state();
  std::string out = s.stmt ? s.stmt : "";
  auto mask = [&out](int at, int n) {
    if (at < 0 || n <= 0 || size_t(at) >= out.size()) return;
    out.replace(size_t(at), std::min(size_t(n), out.size() - size_t(at)),
                std::min(size_t(n), out.size() - size_t(at)), '*');
  };
  for (auto [at, n] : s.pw_found) mask(at, n);
  mask(s.pw_offset, s.pw_length);
  return out;
}

void trace_event(int kind, const char *text) {
  if (exe_event_hook) exe_event_hook(EXE_EV_DBI, kind, const_cast<char *>(text), 0);
}

// Reads an optional "WITH" and then ENGINE, CONNECTION or CURSOR with a name. Success stores the
// offset just past the name in prefix_len; a failure leaves it 0.
int parse_prefix(const char *text) {
  State &s = state();
  s.prefix_flags = 0;
  s.prefix_len = 0;
  s.prefix_keyword = 0;
  // Recorded before a prefix can change the engine, so the caller can restore it.
  s.stmt_engine = s.current;
  const char *p = text;
  bool with = word_is(p, "WITH");
  int kw = dbm_lookup_keyword(&p, kPrefixes, 3);
  if (kw < 0) {
    // "WITH" must be followed by one of the three keywords. Without either, the text has no prefix
    // and the current engine returns to its defaults.
    if (with) return DM_KEYWORD;
    if (s.current) defaults_of(s.current);
    return 0;
  }
  char name[32];
  dbm_read_name(&p, name);
  switch (kw) {
    case PREFIX_KW_ENGINE: {
      dbm_engine *e = name[0] ? dbm_find_engine(name) : nullptr;
      if (!e) return DM_NODATABASE;
      s.current = e;
      defaults_of(e);
      s.prefix_flags = PREFIX_ANY | PREFIX_ENGINE_OR_CONNECTION;
      break;
    }
    case PREFIX_KW_CONNECTION: {
      dbm_connection *c = name[0] ? dbm_find_connection(name) : nullptr;
      if (!c || !c->engine) return DM_BAD_ARGS;
      s.current = c->engine;
      // defaults_of is not used here, because it would replace the named connection with the
      // default one.
      c->engine->cur_conn = c;
      select_default_cursor(c->engine);
      s.prefix_flags = PREFIX_ANY | PREFIX_ENGINE_OR_CONNECTION;
      break;
    }
    default:
      if (!name[0] || !dbm_select_cursor(name)) return DM_NO_CURSOR;
      s.prefix_flags = PREFIX_CURSOR | PREFIX_ANY;
      break;
  }
  s.prefix_keyword = kw;
  s.prefix_len = static_cast<int>(p - text);
  return 0;
}

}  // namespace fw::dbms

extern "C" {

int dm_dbms(const char *text) { return run_pipeline(text, false, true); }
int dm_dbms_noexp(const char *text) { return run_pipeline(text, false, false); }
int dm_sql(const char *text) { return run_pipeline(text, true, true); }
int dm_sql_noexp(const char *text) { return run_pipeline(text, true, false); }

const char *dm_getdbitext(void) {
  State &s = state();
  if (!s.stmt) return nullptr;
  // The masked text is kept in the state, so the returned pointer holds until the next call that
  // rebuilds it.
  s.masked = masked_statement();
  return s.masked.c_str();
}

// Returns the previous setting, so a caller can put it back later.
int dm_convert_empty(int flag) {
  State &s = state();
  int old = s.convert_empty;
  s.convert_empty = flag;
  return old;
}

// Entry point of the database hook. Null text is treated as empty for the prefix and run types, an
// unknown type gives -2, and the property types give -1 when no property hook is set.
int dbm_dbi_hook(int type, int arg, void *data) {
  State &s = state();
  const char *text = static_cast<const char *>(data);
  switch (type) {
    case RT_DB_OP_PREFIX: return hook_prefix(text ? text : "");
    case RT_DB_OP_RUN_DBMS: return hook_run(text ? text : "", false);
    case RT_DB_OP_RUN_SQL: return hook_run(text ? text : "", true);
    case RT_DB_OP_LITERAL:
      if (!s.current) return dbm_handle_result(DM_NODATABASE);
      return render_colon_literal(data);
    case RT_DB_OP_PLACE: return place_colon_value(arg, data);
    case RT_DB_OP_SHUTDOWN:
      dm_set_conn_pool_size(0);
      dm_reset(nullptr);
      return 0;
    case 7: case 8: case 9: case 10: case 11: case 12: case 18: case 19: case 24:
      return 0;  // reserved
    case RT_DB_OP_PROP_MAX:
    case RT_DB_OP_PROP_USED: return s.prop_hook ? s.prop_hook(type, arg, data) : -1;
    case RT_DB_OP_JAVA_NATIVES: return jvm_register_dm_natives(static_cast<const jvm_host_record *>(data));
    default: return -2;
  }
}

}  // extern "C"

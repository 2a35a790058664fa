// Verbs that work on a cursor: EXECUTE, NEXT, CANCEL, FLUSH, EXEC, BROWSE,
// UPDATE, the BLOB_ verbs, DECLARE CURSOR; and BUFFER_DEFAULT.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dbms/dbm_state.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace {

const dbm_keyword kUsing[] = {{"USING", 1}};
const dbm_keyword kFor[] = {{"FOR", 1}};

// EXECUTE and NEXT: a cursor prefix names the cursor; otherwise the name
// follows the verb. `name_required` is EXECUTE's rule (no name without a
// prefix is an error); NEXT takes the current cursor after any prefix.
int choose_cursor(const char *&p, bool name_required) {
  State &s = state();
  char name[32];
  if (s.prefix_flags & PREFIX_ANY) {
    // After a prefix, EXECUTE insists that it was a cursor prefix, and NEXT insists that no text
    // follows. "NEXT c1" behind a prefix is therefore DM_KEYWORD.
    if (name_required ? !(s.prefix_flags & PREFIX_CURSOR) : *p != '\0') return DM_KEYWORD;
  } else {
    if (dbm_read_name(&p, name) == 0 || !dbm_select_cursor(name)) return DM_NO_CURSOR;
  }
  // The prefix branch has not looked for a cursor, so it is tested here. Callers rely on this and
  // use current_cursor() unchecked after a 0.
  return current_cursor() ? 0 : DM_NO_CURSOR;
}

// For verbs that run a whole statement, reaching the end is success. verb_next returns
// DM_END_OF_PROC unchanged, because its caller has to learn that nothing is left.
int success_at_end(int rc) { return rc == DM_END_OF_PROC ? 0 : rc; }

}  // namespace

namespace fw::dbms {

int verb_execute(const char *text) {
  const char *p = text;
  int rc = choose_cursor(p, true);
  if (rc) return rc;
  const char *using_text = nullptr;
  // Only USING may follow the cursor. using_text stays null without it and otherwise points just
  // behind the keyword.
  if (*p) {
    if (dbm_lookup_keyword(&p, kUsing, 1) < 0) return DM_KEYWORD;
    using_text = p;
  }
  // Drops the mark of an earlier run, so that a mark found by a later NEXT can only come from this
  // one.
  current_cursor()->flags &= ~DBM_CUR_MORE;
  return success_at_end(dbm_execute(using_text));
}

int verb_next(const char *text) {
  const char *p = text;
  int rc = choose_cursor(p, false);
  if (rc) return rc;
  // Without the mark nothing is executed, so repeating NEXT at the end is harmless and gives
  // DM_END_OF_PROC each time.
  if (!(current_cursor()->flags & DBM_CUR_MORE)) return DM_END_OF_PROC;
  return dbm_execute(nullptr);
}

int verb_cancel_flush(int verb, const char *text) {
  State &s = state();
  const char *p = text;
  dbm_cursor *c = nullptr;
  if (s.prefix_flags & PREFIX_ANY) {
    c = current_cursor();
  } else {
    char name[32];
    dbm_read_name(&p, name);
    c = dbm_select_cursor(name);
  }
  if (!c) return DM_NO_CURSOR;
  dbm_engine *e = s.current;
  // The text is only lent to the support call; the pointer is cleared right after it, so none to
  // the statement text stays in the engine.
  e->io_arg = const_cast<char *>(skip_blanks(p));
  int rc = dbm_call_support(verb == DBM_V_CANCEL ? DBM_OP_CANCEL : DBM_OP_FLUSH);
  e->io_arg = nullptr;
  // CANCEL also gives up the results still to come, so the next NEXT reports the end. FLUSH leaves
  // the mark alone. Both clear the select state even when the support call failed.
  if (verb == DBM_V_CANCEL) c->flags &= ~DBM_CUR_MORE;
  dbm_store_empty(c);
  c->flags &= ~DBM_CUR_SELECT;
  return rc;
}

int verb_exec(const char *text) {
  State &s = state();
  s.prefix_flags &= ~PREFIX_ANY;
  dbm_cursor *c = current_cursor();
  // The statement goes onto the current cursor if there is one; otherwise dbm_prepare is called
  // without a cursor name.
  int rc = c ? dbm_prepare_on(c, text) : dbm_prepare("", text);
  if (rc) return rc;
  return success_at_end(dbm_execute(nullptr));
}

int verb_browse_update(int verb, const char *text) {
  State &s = state();
  dbm_engine *e = s.current;
  dbm_connection *conn = e->cur_conn;
  const bool cursors2 = conn && (conn->flags & DBM_CONN_CURSORS2);
  // On these connections BROWSE marks the default cursor, and UPDATE is refused with DM_BAD_ARGS
  // until that mark is there.
  if (cursors2) {
    dbm_cursor *dc = conn->default_cursor;
    if (verb == DBM_V_BROWSE) {
      if (dc) dc->mode_flags |= DBM_MODE_BROWSE;
    } else if (!dc || !(dc->mode_flags & DBM_MODE_BROWSE)) {
      return DM_BAD_ARGS;
    }
  }
  // UPDATE runs with the current cursor's select state cleared and puts
  // its flags and row-position counters back afterwards.
  dbm_cursor *c = e->cur_cursor;
  // Holds just the six fields copied below; other changes made to the cursor during UPDATE stay.
  dbm_cursor saved{};
  const bool keep = verb == DBM_V_UPDATE && c;
  if (keep) {
    saved.flags = c->flags;
    saved.pos = c->pos;
    saved.end_pos = c->end_pos;
    saved.row_index = c->row_index;
    saved.row_total = c->row_total;
    saved.max_row_data = c->max_row_data;
    c->flags &= ~DBM_CUR_SELECT;
  }
  e->io_arg = const_cast<char *>(text);
  // Cleared first, so that text found here after the call must come from that call.
  e->io_text = nullptr;
  e->io_len = 0;
  int rc = dbm_call_support(verb == DBM_V_BROWSE ? DBM_OP_BROWSE : DBM_OP_UPDATE);
  e->io_arg = nullptr;
  // The support call may hand back a statement to run, with io_len 1 meaning that it must be freed
  // here. It is taken out of the engine before run_sql and freed only after it, since run_sql
  // still reads it.
  if (cursors2 && rc == 0 && e->io_text) {
    char *generated = e->io_text;
    const bool owned = e->io_len == 1;
    e->io_text = nullptr;
    rc = success_at_end(run_sql(generated, "SQL", 0));
    if (owned) sm_ffree(generated);
  }
  // Done whatever rc is, so a failed UPDATE also leaves the select state as it was.
  if (keep) {
    c->flags = saved.flags;
    c->pos = saved.pos;
    c->end_pos = saved.end_pos;
    c->row_index = saved.row_index;
    c->row_total = saved.row_total;
    c->max_row_data = saved.max_row_data;
  }
  return rc;
}

int verb_blob_info_write(int verb, const char *text) {
  dbm_engine *e = state().current;
  if (verb == DBM_V_BLOB_WRITE && !e->cur_cursor) return DM_NO_CURSOR;
  e->io_arg = const_cast<char *>(text);
  int rc = dbm_call_support(verb == DBM_V_BLOB_INFO ? DBM_OP_BLOB_INFO : DBM_OP_BLOB_WRITE);
  e->io_arg = nullptr;
  return rc;
}

int verb_blob_read(const char *text) {
  dbm_cursor *c = current_cursor();
  if (!c) return DM_NO_CURSOR;
  // Reading a blob needs a cursor that holds a select.
  if (!(c->flags & DBM_CUR_SELECT)) return DM_BAD_CMD;
  c->mode_flags |= DBM_MODE_BLOB_READ;
  c->flags &= ~DBM_CUR_MORE;
  return success_at_end(dbm_execute(*text ? text : nullptr));
}

// With no word the size becomes 0. "20" stores 20, while "20x" and "-1" give DM_BAD_ARGS and leave
// the old value.
int verb_buffer_default(const char *text) {
  char word[32];
  const char *p = text;
  long n = 0;
  if (dbm_read_name(&p, word) > 0) {
    char *end = nullptr;
    errno = 0;
    n = std::strtol(word, &end, 10);
    // The upper limit is the largest value an int holds. Where long is 32 bits wide only errno
    // shows an overflow, which is why it is zeroed before the call.
    if (*end || errno || n < 0 || n > 2147483647L) return DM_BAD_ARGS;
  }
  // Needs no null tests: dispatch_verb lets this verb through only with an engine and a
  // connection.
  dbm_connection *conn = state().current->cur_conn;
  conn->buffer_default = static_cast<int>(n);
  return 0;
}

int verb_declare_cursor(const char *text) {
  State &s = state();
  const char *p = text;
  if (*p && dbm_lookup_keyword(&p, kFor, 1) < 0) return DM_KEYWORD;
  // Any prefix other than a cursor prefix is dropped before dbm_prepare runs.
  if (!(s.prefix_flags & PREFIX_CURSOR)) s.prefix_flags &= ~PREFIX_ANY;
  dbm_engine *e = s.current;
  dbm_connection *conn = e ? e->cur_conn : nullptr;
  int rc = dbm_prepare(s.object_name, p);
  if (rc == 0) return 0;
  // A cursor of that name on another connection is not this statement's
  // to close.
  dbm_cursor *c = dbm_find_cursor(s.object_name);
  // After a failure this also frees a cursor of that name declared earlier on the same connection.
  if (c && c->conn == conn) dbm_cursor_free(c);
  return rc;
}

int verb_close_cursor(const char *text) {
  State &s = state();
  const char *p = text;
  char name[32];
  dbm_read_name(&p, name);
  dbm_cursor *c = nullptr;
  if (s.prefix_flags & PREFIX_ANY) {
    // A prefix already says which cursor is meant, so a name as well is an error.
    if (name[0]) return DM_BAD_ARGS;
    c = current_cursor();
  } else {
    c = dbm_find_cursor(name);
  }
  if (!c) return DM_NO_CURSOR;
  dbm_cursor_free(c);
  return 0;
}

}  // namespace fw::dbms

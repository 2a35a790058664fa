// STORE, SET_BUFFER and the CONTINUE verbs: paging a cursor's result
// forwards and backwards, through its row store or the engine's own
// scrolling.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/result_output.h"
#include "dbms/row_store.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"

using namespace fw::dbms;

namespace {

constexpr int SM_NOFILE = 32850;

const dbm_keyword kFile[] = {{"FILE", 1}};

// The next word: a quoted text without its quotes, else up to a blank.
std::string read_word(const char *&p) {
  p = skip_blanks(p);
  std::string word;
  if (*p == '\'' || *p == '"' || *p == '`') {
    char q = *p++;
    while (*p && *p != q) word += *p++;
    if (*p) ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') word += *p++;
  }
  return word;
}

// A number written as decimal digits with an optional sign; false otherwise.
bool read_number(const std::string &word, long &out) {
  if (word.empty()) return false;
  char *end = nullptr;
  errno = 0;
  out = std::strtol(word.c_str(), &end, 10);
  return *end == '\0' && errno == 0 && out >= INT_MIN && out <= INT_MAX;
}

// Step 1 of the CONTINUE verbs: the cursor, named or current.
int choose_cursor(const char *text, dbm_cursor **out) {
  State &s = state();
  const char *p = skip_blanks(text);
  if (s.prefix_flags & PREFIX_CURSOR) {
    if (*p) return DM_BAD_ARGS;
  } else if (*p) {
    if (s.prefix_flags & PREFIX_ENGINE_OR_CONNECTION) return DM_KEYWORD;
    char name[32];
    dbm_read_name(&p, name);
    if (*skip_blanks(p)) return DM_BAD_ARGS;
    if (!dbm_select_cursor(name)) return DM_NO_CURSOR;
  }
  *out = current_cursor();
  return *out ? 0 : DM_NO_CURSOR;
}

bool continuable(const dbm_cursor *c) {
  if (!(c->flags & DBM_CUR_SELECT) || !(c->flags & DBM_CUR_CONTINUABLE)) return false;
  return !c->out_file || (c->flags2 & DBM_OUT_TEE);
}

int fetch_page(dbm_cursor *c) {
  int rc = dbm_clear_page(c);
  return rc ? rc : dbm_fetch_into_fields(c);
}

// The engine's scrolling: the first row it can still reach (op 63), no
// earlier than the cursor's START row.
int first_reachable(dbm_engine *e, dbm_cursor *c) {
  e->row_pos = 1;
  int rc = dbm_call_support(DBM_OP_ROW_POSITION);
  if (rc) return rc;
  if (e->row_pos < c->start_row) e->row_pos = c->start_row;
  return 0;
}

// Positions the engine at row_pos (op 62); the next page starts there.
int position_engine(dbm_engine *e, dbm_cursor *c) {
  int rc = dbm_call_support(DBM_OP_POSITION);
  if (rc) return rc;
  c->pos = e->row_pos;
  c->flags = (c->flags & ~DBM_CUR_END) | DBM_CUR_POSITIONED;
  return fetch_page(c);
}

bool engine_scrolls(const dbm_engine *e, const dbm_cursor *c, int cap) {
  return (e->caps & cap) && c->buffer_rows != 0;
}

int continue_up(dbm_engine *e, dbm_cursor *c) {
  if (c->store_file) {
    if (c->shown_rows >= c->row_index) return DM_NO_MORE_ROWS;
    int rc = dbm_store_position(c, STORE_BACK, c->shown_rows + c->page_rows);
    return rc ? rc : fetch_page(c);
  }
  if (!engine_scrolls(e, c, DBM_CAP_SCROLL_BACK)) return DM_BAD_CMD;
  int rc = first_reachable(e, c);
  if (rc) return rc;
  int d = c->pos - e->row_pos;
  if (d < c->shown_rows) return DM_NO_MORE_ROWS;
  int back = c->shown_rows + c->page_rows - 1;
  if (d >= back) e->row_pos = c->pos - back;
  return position_engine(e, c);
}

int continue_top(dbm_engine *e, dbm_cursor *c) {
  if (c->store_file) {
    int rc = dbm_store_position(c, STORE_TO_TOP, 0);
    return rc ? rc : fetch_page(c);
  }
  if (!engine_scrolls(e, c, DBM_CAP_SCROLL_TOP)) return DM_BAD_CMD;
  int rc = first_reachable(e, c);
  return rc ? rc : position_engine(e, c);
}

// Single rows until the engine has none left; the end is then known.
int fetch_to_end(dbm_engine *e, dbm_cursor *c) {
  for (;;) {
    e->io_index = 1;
    int rc = dbm_call_support(DBM_OP_FETCH);
    int rows = e->row_count;
    if (e->caps & DBM_CAP_RUNNING_ROW_COUNT) {
      rows = e->row_count - c->rows_fetched;
      c->rows_fetched = e->row_count;
    } else {
      c->rows_fetched += rows > 0 ? rows : 0;
    }
    if (rc == 0 && rows <= 0) rc = DM_NO_MORE_ROWS;
    if (rc == DM_NO_MORE_ROWS) break;
    if (rc) return rc;
    c->pos += rows;
    if (c->pos > c->end_pos) c->end_pos = c->pos;
  }
  c->flags |= DBM_CUR_ALL_FETCHED;
  return 0;
}

int continue_bottom(dbm_engine *e, dbm_cursor *c) {
  if (c->store_file) {
    bool fetched = false;
    while (!(c->flags & DBM_CUR_ALL_FETCHED)) {
      int rc = fetch_page(c);
      fetched = true;
      if (rc && rc != DM_NO_MORE_ROWS) return rc;
      if (rc == DM_NO_MORE_ROWS) break;
    }
    int rc = fetched ? dbm_store_position(c, STORE_BACK, c->page_rows)
                     : dbm_store_position(c, STORE_TO_END, c->page_rows);
    return rc ? rc : fetch_page(c);
  }
  if (!engine_scrolls(e, c, DBM_CAP_SCROLL_BOTTOM)) return DM_BAD_CMD;
  int rc = fetch_to_end(e, c);
  if (rc) return rc;
  if ((rc = first_reachable(e, c)) != 0) return rc;
  int last_page = c->end_pos - c->page_rows + 1;
  if (e->row_pos < last_page) e->row_pos = last_page;
  return position_engine(e, c);
}

}  // namespace

namespace fw::dbms {

int verb_store(const char *text) {
  dbm_cursor *c = current_cursor();
  if (!c) return DM_NO_CURSOR;
  dbm_store_close(c);
  const char *p = skip_blanks(text);
  if (dbm_lookup_keyword(&p, kFile, 1) < 0) return 0;
  std::string name = read_word(p);
  if (name.empty()) {
    const char *temp = sm_tmpnam();
    if (!temp || !*temp) return SM_NOFILE;
    name = temp;
  }
  // A name from the statement text never truncates or later removes a file
  // that was there: the store is a new file of the user's own.
  FILE *f = rt_fopen_new_private(name.c_str());
  if (!f) return SM_NOFILE;
  char *copy = sm_strdup(name.c_str());
  if (!copy) {
    rt_fclose(f);
    sm_file_remove(name.c_str());
    return SM_MALLOC;
  }
  c->store_file = f;
  c->store_name = copy;
  return 0;
}

int verb_set_buffer(const char *text) {
  State &s = state();
  const char *p = text;
  std::string word = read_word(p);
  if (word.empty()) word = "0";
  long n = 0;
  if (!read_number(word, n) || n < 0) return DM_BAD_ARGS;
  std::string second = read_word(p);
  if (!second.empty() && !(s.prefix_flags & PREFIX_CURSOR)) {
    if (s.prefix_flags & PREFIX_ENGINE_OR_CONNECTION) return DM_BAD_ARGS;
    if (!dbm_select_cursor(second.c_str())) return DM_BAD_ARGS;
  }
  dbm_cursor *c = current_cursor();
  if (!c) return DM_NO_CURSOR;
  char value[16];
  std::snprintf(value, sizeof value, "%ld", n);
  dbm_engine *e = s.current;
  e->io_arg = value;
  int rc = dbm_call_support(DBM_OP_ROW_BUFFER);
  e->io_arg = nullptr;
  if (rc == 0) c->buffer_rows = int(n);
  return rc;
}

int verb_continue(int verb, const char *text) {
  dbm_cursor *c = nullptr;
  int rc = choose_cursor(text, &c);
  if (rc) return rc;
  if (!continuable(c)) return DM_BAD_CMD;
  rc = dbm_describe_results(c, 1);
  if (rc || !c->columns) return rc;
  dbm_engine *e = state().current;
  switch (verb) {
    case DBM_V_CONTINUE_UP: return continue_up(e, c);
    case DBM_V_CONTINUE_TOP: return continue_top(e, c);
    case DBM_V_CONTINUE_BOTTOM: case DBM_V_CONTINUE_BOT: return continue_bottom(e, c);
    default: {
      // The page shown stays when the rows have run out (the last page
      // was full, so the end was not known yet).
      rc = (c->flags & DBM_CUR_END) ? DM_NO_MORE_ROWS : dbm_fetch_ahead(c);
      return rc ? rc : fetch_page(c);
    }
  }
}

}  // namespace fw::dbms

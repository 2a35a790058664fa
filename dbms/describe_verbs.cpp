// DESCRIBE, OCCUR and START: how the next fetch on a cursor behaves.
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbms/dbm_state.h"
#include "foundation/memory.h"

using namespace fw::dbms;

// One DESCRIBE entry.
struct dbm_describe_entry_rec {
  dbm_describe_entry_rec *next;
  char *col_name;
  char *col_type;   // null when not given
  int col_length;   // 0 not given, -1, or at least 1
};

namespace {

constexpr int kWordMax = 255;

// The list hanging from a cursor, and the entry handed out last.
struct DescribeList {
  dbm_describe_entry_rec *first = nullptr;
  // Position of the walk made by dbm_describe_entry; null before the first entry is asked for and
  // after the end.
  dbm_describe_entry_rec *walk = nullptr;
};

DescribeList *list_of(dbm_cursor *c) { return static_cast<DescribeList *>(c->describe_list); }

bool blank(char c) { return c == ' ' || c == '\t'; }

// A word up to a blank, a comma or the end; false when it is too long.
bool take_word(const char *&p, std::string &out) {
  out.clear();
  while (blank(*p)) ++p;
  while (*p && !blank(*p) && *p != ',') out += *p++;
  while (blank(*p)) ++p;
  // The whole word has been consumed even when it is too long: 255 characters pass, 256 fail. An
  // empty word counts as success, so callers test for it themselves.
  return out.size() <= size_t(kWordMax);
}

// Reads entries of a name, an optional type and an optional length. "id INT name CHAR 20" gives id
// with type INT and length 0, then name with type CHAR and length 20. A comma between words is
// refused. On failure the entries built so far stay in the list, and verb_describe frees them.
int parse_describe(DescribeList &list, const char *text) {
  dbm_describe_entry_rec **tail = &list.first;
  const char *p = text;
  while (blank(*p)) ++p;
  while (*p) {
    std::string name, type, length;
    if (!take_word(p, name) || name.empty() || *p == ',') return DM_BAD_ARGS;
    // A word after the type that starts with a digit or '-' is its length;
    // any other word begins the next entry.
    if (*p && !take_word(p, type)) return DM_BAD_ARGS;
    if (*p == ',') return DM_BAD_ARGS;
    int col_length = 0;
    if (!type.empty()) {
      // Looks ahead on a copy of the position, so a word that is no length stays unread and
      // becomes the next entry's name.
      const char *q = p;
      std::string word;
      if (*q && take_word(q, word) && !word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-')) {
        col_length = std::atoi(word.c_str());
        // 0 and -5 are refused; -1 is the one negative length let through, and dbm_describe_entry
        // passes over such entries.
        if (col_length < 1 && col_length != -1) return DM_BAD_ARGS;
        p = q;
      }
    }
    auto *entry = static_cast<dbm_describe_entry_rec *>(mem_zalloc(sizeof(dbm_describe_entry_rec)));
    if (!entry) return SM_MALLOC;
    *tail = entry;
    tail = &entry->next;
    // The entry is already linked in, so if copying a string fails, dbm_describe_free still finds
    // it.
    entry->col_name = sm_strdup(name.c_str());
    entry->col_type = type.empty() ? nullptr : sm_strdup(type.c_str());
    entry->col_length = col_length;
    if (!entry->col_name || (!type.empty() && !entry->col_type)) return SM_MALLOC;
  }
  return 0;
}

}  // namespace

namespace fw::dbms {

// The old list goes before the new text is read. A bare DESCRIBE therefore just removes the
// settings, and a faulty one leaves the cursor with no list rather than the old one.
int verb_describe(const char *text) {
  dbm_cursor *c = current_cursor();
  if (!c) return DM_NO_CURSOR;
  dbm_describe_free(c);
  const char *p = text;
  while (blank(*p)) ++p;
  if (!*p) return 0;
  auto *list = new (std::nothrow) DescribeList;
  if (!list) return SM_MALLOC;
  c->describe_list = list;
  int rc = parse_describe(*list, p);
  if (rc) dbm_describe_free(c);
  return rc;
}

// Accepts an optional sign, then a number or CURRENT, then an optional MAX with a limit. "5 MAX
// 10" stores 5 and 10, "MAX 10" stores -1 and 10, and empty text stores 1 with the largest int as
// limit.
int verb_occur(const char *text) {
  dbm_cursor *c = current_cursor();
  if (!c) return DM_NO_CURSOR;
  const char *p = text;
  while (blank(*p)) ++p;
  int sign = 1;
  if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
  int occurrence = sign;
  bool limit_follows = false;
  const char *before = p;
  int n = 0;
  const char *word = dbm_read_word(&p, &n);
  if (n > 0) {
    if (std::strcmp(word, "CURRENT") == 0) {
      occurrence = -1;
    } else if (std::strcmp(word, "MAX") == 0) {
      occurrence = -1;
      limit_follows = true;
    } else {
      // Rereads the number from the saved position and sets p just behind it. A word that is no
      // number leaves p on itself, so the MAX check below rejects it with DM_KEYWORD.
      const char *q = before;
      while (blank(*q)) ++q;
      occurrence = std::atoi(q) * sign;
      // A decimal separator and the digits after it go with the number.
      while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
      // The separator comes from the current locale. Where it is a point, "3.7 MAX 5" gives
      // occurrence 3 and the ".7" is skipped.
      const char *point = std::localeconv()->decimal_point;
      if (point && *point && *q == *point) {
        ++q;
        while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
      }
      p = q;
      while (blank(*p)) ++p;
    }
  }
  if (*p && !limit_follows) {
    int m = 0;
    word = dbm_read_word(&p, &m);
    if (m == 0 || std::strcmp(word, "MAX") != 0 || !*p) return DM_KEYWORD;
    limit_follows = true;
  }
  int limit = 2147483647;
  if (limit_follows) {
    if (!*p) return DM_KEYWORD;
    limit = std::atoi(p);
    if (limit <= 0) return DM_BAD_ARGS;
  }
  // Both fields are written only after every check has passed, so a rejected OCCUR leaves the
  // cursor's earlier settings alone.
  c->first_occ = occurrence;
  c->max_rows = limit;
  return 0;
}

int verb_start(const char *text) {
  dbm_cursor *c = current_cursor();
  if (!c) return DM_NO_CURSOR;
  const char *p = text;
  while (blank(*p)) ++p;
  c->start_row = *p ? std::atoi(p) : 1;
  return 0;
}

}  // namespace fw::dbms

extern "C" {

void dbm_describe_free(dbm_cursor *c) {
  if (!c || !c->describe_list) return;
  DescribeList *list = list_of(c);
  while (dbm_describe_entry_rec *e = list->first) {
    list->first = e->next;
    sm_ffree(e->col_name);
    sm_ffree(e->col_type);
    sm_ffree(e);
  }
  delete list;
  c->describe_list = nullptr;
}

// The return value only says whether there is a list; the count itself goes to the engine's
// io_index.
int dbm_describe_count(void) {
  dbm_engine *e = state().current;
  dbm_cursor *c = current_cursor();
  if (!c || !c->describe_list) return -1;
  int n = 0;
  for (dbm_describe_entry_rec *d = list_of(c)->first; d; d = d->next) ++n;
  e->io_index = n;
  return 0;
}

// io_index is the entry's position on the way in and its column length on the way to the engine,
// so the caller has to set it again before each call.
int dbm_describe_entry(void) {
  dbm_engine *e = state().current;
  dbm_cursor *c = current_cursor();
  if (!c || !c->describe_list) return -1;
  DescribeList *list = list_of(c);
  // An index of 1 or less restarts the walk; a higher one moves a single step on, whatever its
  // value. Entries must therefore be asked for in the order 1, 2, 3.
  list->walk = e->io_index <= 1 ? list->first : list->walk ? list->walk->next : nullptr;
  dbm_describe_entry_rec *d = list->walk;
  // The walk has already moved, so after a -1 for a '?' type or a length of -1 the next call goes
  // on with the following entry.
  if (!d || (d->col_type && d->col_type[0] == '?') || d->col_length == -1) return -1;
  int length = int(std::strlen(d->col_name));
  e->io_len = length;
  e->io_index = d->col_length;
  // Copies the terminating null too; with names of up to 255 characters the buffer needs 256
  // bytes.
  if (e->io_text) std::memcpy(e->io_text, d->col_name, size_t(length) + 1);
  e->io_arg = d->col_type;
  // Cleared first so that only an engine that sets it during this call has its result returned;
  // otherwise the answer is -1.
  e->io_handled = 0;
  int rc = dbm_call_support(DBM_OP_DESCRIBE);
  return e->io_handled ? rc : -1;
}

}  // extern "C"

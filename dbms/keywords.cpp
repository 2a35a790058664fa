// Words and keyword lookup: how every verb, option and keyword is read.
#include <cctype>
#include <cstring>

#include "dbms/dbm_state.h"

namespace {

// Reads words, keywords and names from statement text, moving the caller's cursor past the item
// and the blanks after it. Words land upper-cased in one buffer of the shared state, so the next
// read overwrites them; names go to the caller's array with their case kept.
bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

const char *skip_white(const char *p) {
  while (*p && blank(*p)) ++p;
  return p;
}

}  // namespace

extern "C" {

char *dbm_read_word(const char **cursor, int *length) {
  char *word = fw::dbms::state().word;
  int n = 0;
  const char *p = cursor && *cursor ? skip_white(*cursor) : "";
  // Characters past the 31st are dropped but still consumed: a 40-letter word leaves the cursor
  // after all 40.
  for (; word_char(*p); ++p)
    if (n < 31) word[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  word[n] = '\0';
  p = skip_white(p);
  if (cursor && *cursor) *cursor = p;
  if (length) *length = n;
  return word;
}

int dbm_lookup_keyword(const char **cursor, const dbm_keyword *table, int rows) {
  if (!cursor || !*cursor || !table || rows <= 0) return -1;
  // Saved before blanks are skipped, so a failed lookup restores the exact position.
  const char *start = *cursor;
  int n = 0;
  const char *word = dbm_read_word(cursor, &n);
  if (n > 0) {
    // Binary search: names must be upper case and in strcmp order.
    int lo = 0, hi = rows - 1;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      int c = std::strcmp(word, table[mid].name);
      if (c == 0) return table[mid].code;
      if (c < 0) hi = mid - 1;
      else lo = mid + 1;
    }
  }
  *cursor = start;
  return -1;
}

int dbm_read_name(const char **cursor, char out[32]) {
  int n = 0;
  const char *p = skip_white(*cursor);
  for (; *p && !blank(*p); ++p)
    if (n < fw::dbms::kNameMax) out[n++] = *p;
  out[n] = '\0';
  *cursor = skip_white(p);
  return n;
}

}  // extern "C"

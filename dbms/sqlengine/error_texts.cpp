// Engine error texts and trn_error_text.
#include <cstdio>
#include <cstring>

#include "dbms/sqlengine/trn_internal.h"
#include "foundation/messages.h"

namespace {
// The message file carries these texts as 53505-53553; the catalog's text
// wins, and this table serves while no message file is loaded.
const char *const kTexts[] = {
    /* 1 */ "Out of memory",
    /* 2 */ "Correlation name used twice in one FROM clause",
    /* 3 */ "Statement name already in use",
    /* 4 */ "No database for the statement",
    /* 5 */ "Number of host values differs from the number of host variables",
    /* 6 */ "No more rows",
    /* 7 */ "Ambiguous column reference",
    /* 8 */ "Unknown column",
    /* 9 */ "Target table used in a subquery of the same statement",
    /* 10 */ "Syntax error or unsupported statement",
    /* 11 */ "Column named twice in the column list",
    /* 12 */ "Engine error 12",
    /* 13 */ "Engine error 13",
    /* 14 */ "Not supported",
    /* 15 */ "Aggregate not allowed here or value not available",
    /* 16 */ "Operand types do not match",
    /* 17 */ "No current row",
    /* 18 */ "Bad database header or damaged catalog",
    /* 19 */ "Engine error 19",
    /* 20 */ "Cannot open or create file",
    /* 21 */ "No database, cursor or stream",
    /* 22 */ "Table already exists",
    /* 23 */ "Name of a catalog table",
    /* 24 */ "No such table",
    /* 25 */ "Invalid date",
    /* 26 */ "Bad column type",
    /* 27 */ "Table in use by a cursor",
    /* 28 */ "Bad sort item",
    /* 29 */ "Value out of range",
    /* 30 */ "Database already exists",
    /* 31 */ "Database is open",
    /* 32 */ "Column repeated in a key or column list",
    /* 33 */ "Cannot set up the scratch database",
    /* 34 */ "Number of values differs from the number of columns",
    /* 35 */ "Column counts differ",
    /* 36 */ "Row too long",
    /* 37 */ "End of group",
    /* 38 */ "Subquery returns more than one row",
    /* 39 */ "Database is read-only",
    /* 40 */ "Cannot open the journal",
    /* 41 */ "Internal error",
    /* 42 */ "Key column not declared NOT NULL",
    /* 43 */ "More than one PRIMARY KEY",
    /* 44 */ "Two keys over the same columns",
    /* 45 */ "NULL into a NOT NULL column",
    /* 46 */ "The database is locked by another user",
    /* 47 */ "The journal of the database is damaged",
    /* 48 */ "The database holds an unfinished transaction and is open read-only",
    /* 49 */ "Statement nested too deeply",
};
// Code n is found at kTexts[n - 1], so the entries must stay in code order without gaps. The count
// follows the table, and a text added at the end is picked up by itself.
constexpr int kCount = int(sizeof kTexts / sizeof kTexts[0]);
}  // namespace

const char *trn_message_text(int number) {
  // An empty catalog text counts as missing, so the built-in one is used. Code 29 then gives
  // kTexts[28], "Value out of range"; a code outside the table gives null.
  if (const char *t = sm_msgfind(number); t && *t) return t;
  int code = number - TRN_MSG_BASE;
  if (code >= 1 && code <= kCount) return kTexts[code - 1];
  return nullptr;
}

// The result is 0 in each case, so it says nothing about whether a text was found. A null buffer
// or a size below 1 is left alone.
extern "C" int trn_error_text(int code, char *buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int number = TRN_MSG_BASE + code;
  const char *text = trn_message_text(number);
  char fallback[32];
  if (!text) {
    // A number without a text is shown as its upper part and its low twelve bits: 53554 becomes
    // <13-306>, since 13 * 4096 + 306 is 53554.
    std::snprintf(fallback, sizeof fallback, "<%d-%d>", number >> 12, number & 0xfff);
    text = fallback;
  }
  trn_strncpy(buffer, text, size);
  int32_t detail = trn_state().detail;
  // The detail set by trn_set_internal is added only when more than six bytes are left. "Internal
  // error" has 14 characters, so the buffer needs at least 21 bytes; a detail of 5 then gives
  // "Internal error 5", and a longer number is cut to fit.
  if (code == TRN_E_INTERNAL && detail != 0 && int(std::strlen(buffer)) < size - 6) {
    size_t len = std::strlen(buffer);
    std::snprintf(buffer + len, size_t(size) - len, " %d", int(detail));
  }
  return 0;
}

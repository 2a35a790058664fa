// The options of DECLARE CONNECTION: how they are read, and the digest that
// stands for a password once the connection is made.
#pragma once

#include <string>
#include <vector>

#include "dbms/records.h"

namespace fw::dbms {

constexpr int kOptionValueMax = 262;  // characters kept of an option value

// One option as it stands in the statement text.
struct ConnOption {
  int code = -1;         // DBM_COPT_*; DBM_COPT_ENGINE for one of the engine's own
  int row = -1;          // row of the engine's table for DBM_COPT_ENGINE
  bool has_value = false;
  bool quoted = false;   // the value is a quoted string
  bool conn_string = false;  // an engine's CONN_STRING: attributes, one may be PWD
  int value_at = -1;     // offset of the value's characters in the text read
  int value_len = 0;
};

// The option word at the cursor: its code (moving past it), the engine row
// of an engine option in *row, or -1 with the cursor unchanged. A null
// engine takes the options of every engine (the scan before a statement
// runs does not know its engine yet).
int conn_option_code(const char **cursor, const dbm_engine *engine, int *row);

// Reads the options after FOR (with_form false) or WITH in `text` from
// `from`, positions relative to `text`. Stops at the first error: 0 or
// DM_BAD_ARGS; `out` holds the options read so far.
int read_conn_options(const char *text, const char *from, bool with_form, const dbm_engine *engine,
                      std::vector<ConnOption> &out);

// The value of an option: a quoted string through the value reader, a
// number as its word, a field reference as the field's text, else the word
// as written. At most kOptionValueMax characters; false when a quoted value
// does not read.
bool conn_option_value(const char *text, const ConnOption &option, std::string &out);

// Where a DECLARE CONNECTION statement holds PASSWORD values (after any
// WITH prefix): offset and length of each, found before the statement runs.
void find_password_values(const char *statement, std::vector<std::pair<int, int>> &out);

// The text that stands for a password in a connection's option values once
// the connection is made: a salted SHA-256 digest, the salt drawn once per
// process. Empty when no salt could be drawn.
std::string password_digest(const char *password);

// Where a connection string holds PWD values: offset (from the string's
// start) and length of each value.
void conn_string_passwords(const char *value, int length, std::vector<std::pair<int, int>> &out);

// Overwrites a heap text and frees it.
void wipe_free(char *text);

}  // namespace fw::dbms

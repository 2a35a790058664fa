// Outer joins written in the engine-neutral marker form
//   :{outerjoin left [alias] LEFT|RIGHT|FULL OUTER JOIN right [alias] ON a = b [AND c = d ...]}
// and rewritten at prepare into the engine's syntax or into ANSI joins.
#pragma once

#include <string>

#include "dbms/records.h"

#define DM_OUTER_JOIN_SYNTAX 53328   // a marker that does not parse, or ":{" without "}"
#define DM_TM_OJ_UNSUPPORTED 53425   // the connection takes the join kind neither way round

extern "C" {

enum { DBM_OJ_LEFT = 1, DBM_OJ_RIGHT = 2, DBM_OJ_FULL = 3 };

// An engine's outer-join template, one per kind (dbm_engine::
// outer_join_templates: LEFT, RIGHT, FULL); null texts are left out.
struct dbm_oj_template {
  const char *prefix;         // before the left table
  const char *join_words;     // "left outer join" ...
  const char *after_right;    // after the right table ("on ")
  const char *suffix;         // after the conditions
  const char *on_compare;     // between the columns of an ON condition
  const char *where_compare;  // between the columns of a WHERE condition; empty: none
  const char *where_extra;    // extra WHERE text per condition
  const char *unused;
};

// One parsed marker; engines read it in the piece ops (87-91, 93, 94).
struct dbm_outer_join {
  dbm_outer_join *next;
  char *left_table;
  char *right_table;
  char *left_alias;    // or null
  char *right_alias;   // or null
  char *left_col;      // the columns of the condition being parsed
  char *right_col;
  char *join_text;     // the marker's replacement (engine mode) or its ON conditions (ANSI)
  char *where_text;    // conditions for the WHERE clause (engine mode)
  int join_kind;       // DBM_OJ_*
};
}

namespace fw::dbms {

// Parses the marker whose text (after ":{outerjoin" and one character, up
// to its "}") starts at `text`, asking the pieces of the engine or the
// template; ansi leaves join_text the ON conditions. 0 or a message number.
int parse_outer_join(const char *text, size_t length, bool ansi, dbm_outer_join &out);
void free_outer_join(dbm_outer_join &oj);

}  // namespace fw::dbms

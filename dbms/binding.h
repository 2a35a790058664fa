// Host variables, USING values and outer-join markers: what prepare and
// execute call on a cursor's statement.
#pragma once

#include "dbms/records.h"

extern "C" {

// Prepare time: finds the host variables of the current cursor's statement
// copy, rewrites their markers in place and builds the cursor's bind list
// (bind_vars, bind_count). 0, DM_BAD_ARGS or 32769.
int dbm_scan_host_variables(char *statement);
// Execute time: binds the USING values (null: none) to the current cursor's
// host variables and hands them to the engine. 0 or a message number.
int dbm_bind_using(const char *using_text);
// Frees the values bound at the last execute and clears `bound`.
void dbm_bind_release(dbm_bind_var *list);
// Frees a bind list.
void dbm_bind_free(dbm_bind_var *list);
// The filter every statement passes before its verb runs: may hand back
// another text in *out (*owned 1 when allocated); 0 or a message number.
int dbm_statement_filter(const char *engine, const char *cursor, const char *text, char **out,
                         int *owned);

// Rewrites the outer-join markers of a heap statement (sm_fmalloc); *text
// may be replaced by a new block, the old one freed. 0 or a message number.
int dbm_rewrite_outer_joins(char **text);
// Parses a field descriptor at the cursor into an item reference: 0 with the
// cursor past it and its blanks, 32878 or 32776.
int dbm_parse_field_descriptor(const char **cursor, edit_item_ref *out);
}

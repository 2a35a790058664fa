// Stand-ins for the binding of host variables and the outer-join rewriting.
//
// PENDING: database manager binding and outer joins (dbm_scan_host_variables,
// dbm_bind_using, dbm_bind_release, dbm_bind_free, dbm_statement_filter,
// dbm_rewrite_outer_joins, dbm_parse_field_descriptor); until they land a
// statement goes to the engine as written, binds nothing and no descriptor
// resolves.
#include "dbms/binding.h"
#include "dbms/dbm_state.h"

extern "C" {

int dbm_scan_host_variables(char *) {
  dbm_engine *e = fw::dbms::state().current;
  if (e && e->cur_cursor) e->cur_cursor->bind_count = 0;
  return 0;
}

int dbm_bind_using(const char *) { return 0; }

void dbm_bind_release(dbm_bind_var *) {}

void dbm_bind_free(dbm_bind_var *) {}

int dbm_statement_filter(const char *, const char *, const char *text, char **out, int *owned) {
  if (out) *out = const_cast<char *>(text);
  if (owned) *owned = 0;
  return 0;
}

int dbm_rewrite_outer_joins(char **) { return 0; }

int dbm_parse_field_descriptor(const char **, edit_item_ref *) { return 32878; }
}

// Stand-ins for the row store, the column-mapping verbs, CATQUERY and
// REDIRECT, and BLOB variables, as the fetch calls them.
//
// PENDING: database manager row store (dbm_store_append, dbm_store_read,
// dbm_store_release_row, dbm_store_fit_read_buffer, dbm_store_seek_end,
// dbm_store_close); until it lands no cursor has a store file, so none of
// them is reached with one.
// PENDING: database manager column mapping, CATQUERY and REDIRECT
// (dbm_alias_of, dbm_column_unique, dbm_text_widths, dbm_write_heading,
// dbm_caption_line, dbm_write_row_lines, dbm_row_line,
// dbm_put_column_names, dbm_free_output_settings); until they land a column
// goes to the field of its own name, no value is suppressed and no cursor
// has an output file or target field.
// PENDING: database manager BLOB variables (dbm_blob_find,
// dbm_blob_occurrences); until they land no name is a BLOB variable.
#include "dbms/dbm_state.h"
#include "dbms/result_output.h"

namespace fw::dbms {

int dbm_store_append(dbm_cursor *, int) { return 0; }
int dbm_store_read(dbm_cursor *) { return DM_NO_MORE_ROWS; }
void dbm_store_release_row(dbm_cursor *) {}
int dbm_store_fit_read_buffer(dbm_cursor *) { return 0; }
void dbm_store_seek_end(dbm_cursor *) {}
void dbm_store_close(dbm_cursor *cursor) { dbm_store_empty(cursor); }

const char *dbm_alias_of(dbm_cursor *, int, const char *name) { return name; }
bool dbm_column_unique(dbm_cursor *, int, const char *) { return false; }
int dbm_text_widths(dbm_cursor *cursor) {
  for (dbm_column *col = cursor->columns; col; col = col->next) col->target_width = col->disp_width;
  return 0;
}
int dbm_write_heading(dbm_cursor *) { return 0; }
int dbm_caption_line(dbm_cursor *, char *buffer, int size) {
  if (buffer && size > 0) buffer[0] = '\0';
  return 0;
}
int dbm_write_row_lines(dbm_cursor *, int) { return 0; }
int dbm_row_line(dbm_cursor *, int, char *buffer, int size) {
  if (buffer && size > 0) buffer[0] = '\0';
  return 0;
}
int dbm_put_column_names(dbm_cursor *) { return 0; }
void dbm_free_output_settings(dbm_cursor *) {}

dbm_blob_var *dbm_blob_find(const char *) { return nullptr; }
int dbm_blob_occurrences(dbm_blob_var *) { return 0; }

}  // namespace fw::dbms

// What the fetch asks of the row store, the column-mapping verbs and BLOB
// variables: their settings on a cursor and the rows they write.
#pragma once

#include <string>

#include "dbms/fetch.h"

struct dbm_blob_var;

namespace fw::dbms {

// ---- the row store ----

// Appends row `row` of the fetched block to the cursor's row store.
int dbm_store_append(dbm_cursor *cursor, int row);
// Reads the next stored row into the column buffers (the columns point at
// the read data until dbm_store_release_row); 0 or DM_NO_MORE_ROWS.
int dbm_store_read(dbm_cursor *cursor);
void dbm_store_release_row(dbm_cursor *cursor);
// Makes the read buffer as large as the longest stored row: 0 or 32769.
int dbm_store_fit_read_buffer(dbm_cursor *cursor);
// Moves the store to its end for appending.
void dbm_store_seek_end(dbm_cursor *cursor);
// Closes the row store, deleting its file.
void dbm_store_close(dbm_cursor *cursor);

// ---- the column-mapping verbs and CATQUERY/REDIRECT ----

// The ALIAS name of column n (from 1) named `name`: `name` when none.
const char *dbm_alias_of(dbm_cursor *cursor, int n, const char *name);
// Whether UNIQUE or SUPREPS names column n.
bool dbm_column_unique(dbm_cursor *cursor, int n, const char *name);
// Text widths of the columns for a file or a CATQUERY field.
int dbm_text_widths(dbm_cursor *cursor);
// The caption and dash lines into the output file.
int dbm_write_heading(dbm_cursor *cursor);
// The caption line as text.
int dbm_caption_line(dbm_cursor *cursor, char *buffer, int size);
// Rows 0 .. n-1 of the fetched block as lines into the output file.
int dbm_write_row_lines(dbm_cursor *cursor, int n);
// Row `row` of the block as one text line.
int dbm_row_line(dbm_cursor *cursor, int row, char *buffer, int size);
// The column names into the fields COLUMN_NAMES names.
int dbm_put_column_names(dbm_cursor *cursor);
// Frees the mapping, output and TYPE settings of a cursor.
void dbm_free_output_settings(dbm_cursor *cursor);

// The value of row `row` of a column as the text of a line: formatted as
// its target field when it has one, else as plain text ("" for null).
std::string dbm_column_text(dbm_column *column, int row);

// ---- BLOB variables ----

dbm_blob_var *dbm_blob_find(const char *name);
int dbm_blob_occurrences(dbm_blob_var *var);

}  // namespace fw::dbms

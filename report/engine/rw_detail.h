// Detail instances (handle type 4): a Detail with data runs its actions
// once per row of a data source. A source is one function answering three
// operations: open with the statement and fetch the first row, fetch the
// next, close. Rows arrive in the format screen's fields through the
// database manager's, the transaction manager's or the bundle manager's own
// binding; the report writer only learns whether a row is ready.
//
// Group breaks: the Groups of the running Detail watch their break fields;
// the outermost one whose value changed prints footers (innermost first,
// with the previous row's values) and headers (outermost first).
#pragma once

#include "report/engine/components.h"
#include "report/engine/handles.h"

extern "C" {

// Operations and answers of a data source.
enum { RW_SRC_OPEN = 1, RW_SRC_CLOSE = 2, RW_SRC_NEXT = 4 };
enum {
  RW_SRC_ROW = 0, RW_SRC_SKIP = 2, RW_SRC_END = 3, RW_SRC_END_REPORT = 4, RW_SRC_END_RUN = 5,
  RW_SRC_ERROR = -1
};


// source(op, statement, state slot): the slot holds an owned text (or null)
// that the source may replace.
typedef int (*rw_data_source)(int op, const char *text, char **state);

// The block of a type-4 handle.
struct rw_detail_instance {
  rw_handle report;       // the running report instance
  rw_component *detail;   // the Detail component
  int rows;               // rows that printed something
  char *statement;        // owned
  char *state;            // owned; the source's state
  rw_data_source source;
};

// The handle, or 0 when the Detail yields no rows (error, no rows, empty
// statement of an SQL or Cursor Detail).
rw_handle rw_detail_open(rw_handle report, rw_component *detail);
// Processes the row in the fields and fetches the next: 0 go on, 1 stop.
int rw_detail_next(rw_handle detail);
// Closes the source, hands the row count back; 1 when the close failed.
int rw_detail_close(rw_handle detail);
int rw_detail_rows(rw_handle detail);
void rw_detail_count_row(rw_handle detail);

// The sources.
int rw_source_sql(int op, const char *text, char **state);
int rw_source_sql_default(int op, const char *text, char **state);
int rw_source_cursor(int op, const char *text, char **state);
int rw_source_tm(int op, const char *text, char **state);
int rw_source_receive(int op, const char *text, char **state);
int rw_source_function(int op, const char *text, char **state);
// When a report format closes with a TM scope open, the innermost scope is
// made current again.
void rw_tm_scope_reselect(void);

// Group breaks (report instance).
int rw_groups_start(rw_handle report);
int rw_groups_break(rw_handle report);
int rw_groups_finish(rw_handle report);
void rw_groups_running_headers(rw_handle report);
// The output flags a field about to print gets from repeat suppression.
int rw_group_repeat_bits(rw_handle report, int field);
void rw_group_contexts_refresh(rw_handle report);

}  // extern "C"

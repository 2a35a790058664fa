// Database manager: the entries the rest of the engine and scripts call.
//
// Every database command is a DBMS statement text run by dm_dbms (or dm_sql
// for plain SQL); engines are reached only through dbm_call_support.
// Functions return 0 or a message number (set 13, DM_*), never throw.
#pragma once

// Message numbers of the database manager (set 13) and the two of the
// screen manager it reports.
enum {
  DM_ERROR = 53248,  // error prefix of the error box (also DM_MSG_OF)
  DM_NODATABASE = 53249,
  DM_NOTLOGGEDON = 53250,
  DM_ALREADY_ON = 53251,
  DM_ARGS_NEEDED = 53252,
  DM_LOGON_DENIED = 53253,
  DM_BAD_ARGS = 53254,
  DM_BAD_CMD = 53255,
  DM_NO_MORE_ROWS = 53256,  // an outcome, not an error
  DM_ABORTED = 53257,       // engine op not implemented
  DM_NO_CURSOR = 53258,
  DM_MANY_CURSORS = 53259,
  DM_KEYWORD = 53260,
  DM_INVALID_DATE = 53261,
  DM_COMMIT = 53262,
  DM_ROLLBACK = 53263,
  DM_PARSE_ERROR = 53264,
  DM_BIND_COUNT = 53265,
  DM_BIND_VAR = 53266,
  DM_DESC_COL = 53267,
  DM_FETCH = 53268,
  DM_NO_NAME = 53269,
  DM_END_OF_PROC = 53270,   // an outcome, not an error
  DM_NOCONNECTION = 53271,
  DM_NOTSUPPORTED = 53272,
  DM_TRAN_PEND = 53273,
  DM_NO_TRANSACTION = 53274,
  DM_ALREADY_INIT = 53275,
  DM_INIT_ERROR = 53276,
  DM_NOT_A_NUMBER = 53277,   // a numeric field's value expanded into a statement is no number
  DM_CONN_VALUE = 53278,     // a connection value holds ";", "{" or "}" the driver does not read
  DM_NATIVE_NO_SUPPORT = 53309,
  DM_NATIVE_CANCEL = 53310,
  DM_MSG_OF = DM_ERROR,
};
#define SM_DBI_NOT_INST 32912



extern "C" {
// Start-up: work buffer, status variables, the function list, the hook.
int dm_dbi_init(void);
// After the application's function lists: status variables, engine libraries.
int dm_dbi_init_2(void);
// Registers an engine: 0, DM_BAD_ARGS, DM_ALREADY_INIT, -1 (record not
// built), 32769, or the engine's op-0 result. `support` is a dbm_support_fn.
int dm_init(const char *name, void *support, int flags, const char *args);
// Removes the named engine, or all of them for null or "": 0, -1 unknown.
int dm_reset(const char *name);
int dm_is_engine(const char *name);

// DBMS statements and SQL: 0, or the value of the result handling (-1
// unless a handler decided otherwise); SM_DBI_NOT_INST before dm_dbi_init.
int dm_dbms(const char *text);
int dm_dbms_noexp(const char *text);
int dm_sql(const char *text);
int dm_sql_noexp(const char *text);
// The current statement text with any password masked; null between statements.
const char *dm_getdbitext(void);
// Switch of the binding: empty numeric values bind as "0". Returns the old value.
int dm_convert_empty(int flag);
// The database hook (installed by dm_dbi_init).
int dbm_dbi_hook(int type, int arg, void *text);

// Driver and connection options (ops 85, 86, 99, 100).
int dm_set_driver_option(const char *engine, const char *name, int value);
int dm_get_driver_option(const char *engine, const char *name);
int dm_set_connection_option(const char *connection, const char *name, int value);
int dm_get_connection_option(const char *connection, const char *name);
int dm_is_connection(const char *name);
int dm_set_conn_pool_size(int n);
// Cursors and connections by name; the text answers live in a rotating
// scratch buffer.
int dm_is_cursor(const char *name);
char *dm_cursor_connection(const char *name);
char *dm_cursor_engine(const char *name);
int dm_cursor_consistent(const char *name);
// The engine's own handle of a connection or cursor copied into the buffer:
// 0, -1 null buffer, -2 no such connection or cursor, -3 no handle, -4 the
// engine's handle is not `size` bytes.
int dm_get_db_conn_handle(const char *connection, void *buffer, int size);
int dm_get_db_handle(const char *connection, void *buffer, int size);
int dm_get_db_cursor_handle(const char *cursor, void *buffer, int size);

// Where the text of the error box goes instead of a box, for programs
// without a screen (null: the box again); the previous one.
typedef void (*dm_error_display_fn)(const char *text);
dm_error_display_fn dm_set_error_display(dm_error_display_fn display);

// The event hook: an installed prototyped function called after each statement.
int dm_set_onevent(const char *name);
int dm_get_trace_import(void);
int dm_set_trace_import(int flag);
// Fetch limits.
int dm_set_max_fetches(int n);
int dm_set_max_rows_per_fetch(int n);
int dm_blob_set_mlt(const char *field, const char *blob);
int dm_blob_mlt_filter(int event);

// Binary variables.
char *dm_bin_get_occur(const char *name, int occurrence);
char *dm_bin_create_occur(const char *name, int occurrence);
int dm_bin_delete_occur(const char *name, int occurrence);
int dm_bin_get_dlength(const char *name, int occurrence);
void dm_bin_set_dlength(const char *name, int occurrence, int length);
int dm_bin_length(const char *name);
int dm_bin_max_occur(const char *name);
}

// Database manager internals: the functions its files, its drivers and the
// transaction manager share (engine libraries reach most of them through the
// service vector).
#pragma once

#include "dbms/dbms.h"
#include "dbms/records.h"

extern "C" {

// ---- engines and the driver-call point (engine_registry.cpp, driver_call.cpp) ----

dbm_engine *dbm_current_engine(void);
// Makes an engine current (null: none).
void dbm_set_current_engine(dbm_engine *engine);
// The head of the engine list (newest first).
dbm_engine *dbm_engine_list(void);
// Exact, case-sensitive name; null or "" gives the current engine.
dbm_engine *dbm_find_engine(const char *name);
const char *dbm_model_name(const char *name);
const char *dbm_model_func_name(const char *name);
int dbm_verb_supported(int code);
void dbm_verb_enable(int code, int on);
// Calls the current engine's support entry; an op the engine does not
// implement (-1) comes back as a message number.
int dbm_call_support(int op);
// io_arg = arg, then the call; *text = io_text on success, null otherwise.
int dbm_call_support_text(int op, void *arg, char **text);
// Clears the engine's status fields, the slot indexes, the status variables
// and the named status fields (before every statement and ops 6 and 7).
void dbm_clear_status(void);
// 1 for the ops no driver of ours can do (named transactions, savepoints,
// prepared commits, TYPE, the BLOB verbs): a driver refuses them (-1), so the
// manager reports that the engine lacks them instead of a success that did
// nothing.
int dbm_op_beyond_drivers(int op);

// ---- words and keywords (keywords.cpp) ----

// Reads a word of letters, digits and underscores (31 kept, upper case),
// skipping blanks around it; the shared 32-byte word buffer.
char *dbm_read_word(const char **cursor, int *length);
// The code of the word at the cursor in a sorted table (moving past it), or
// -1 with the cursor unchanged. Codes may be 0.
int dbm_lookup_keyword(const char **cursor, const dbm_keyword *table, int rows);
// Reads a name (up to white space; 30 characters kept) and the blanks after it.
int dbm_read_name(const char **cursor, char out[32]);

// ---- status variables, errors and handlers (status_vars.cpp, ...) ----

enum dbm_status_index {
  DBM_VAR_TMP = 0, DBM_VAR_ENGERRCODE, DBM_VAR_ENGERRDESC, DBM_VAR_ENGERRMSG, DBM_VAR_ENGRETURN,
  DBM_VAR_ENGWARNCODE, DBM_VAR_ENGWARNMSG, DBM_VAR_RETCODE, DBM_VAR_RETMSG, DBM_VAR_ROWCOUNT,
  DBM_VAR_SERIAL, DBM_VAR_WARNCODE, DBM_VAR_WARNMSG, DBM_VAR_ERRSQLSTATE, DBM_VAR_WARNSQLSTATE,
  DBM_VAR_TM_INITIALIZED, DBM_VAR_TM_OCC, DBM_VAR_TM_OCC_TYPE, DBM_VAR_TM_POCC,
  DBM_VAR_TM_SAVE_CURSOR, DBM_VAR_TM_SEL_CURSOR, DBM_VAR_COUNT
};
int dbm_var_set_int(int index, int occurrence, long value);
int dbm_var_set_str(int index, int occurrence, const char *text);
long dbm_var_int(int index, int occurrence);
const char *dbm_var_text(int index, int occurrence);
// Engines record an error (kind 4) or a warning (other kinds) during a call.
void dbm_record_error(int kind);
// The result handling at the end of every statement.
int dbm_handle_result(int code);
void dbm_reset_handler_state(void);
// Context (0 ONENTRY, 1 ONEXIT, 2 ONERROR) of the handler that ran last, -1 none.
int dbm_last_handler_result(int *out);
void dbm_set_tran_trace(int on);
// The database items of the system menu after start-up (event 0), a new
// connection (9) or closed connections (10).
int dbm_update_db_menus(int event);
int dbm_count_connections(void);
// The development environment's hook (null when the run-time works alone):
// code 29 asks whether a repository is open (non-zero yes). With it the menu
// update also follows the screen editor's database items.
void dbm_set_dev_hook(int (*hook)(int code));
// The transaction trace switch with its menu items, and its handler.
int sm_tm_trace(int on);
int dm_trace(const char *text, const char *unused, int unused2);
// Script file helpers: ten slots of open files.
int dm_vorl_fopen(const char *name, const char *mode);
int dm_vorl_fclose(int slot);
int dm_vorl_fputs(int slot, const char *text);
char *dm_vorl_fgetline(int slot);
int dm_editor(const char *field);
// Remembers where the current statement text holds a password value, so
// that every copy of the text that leaves the manager shows asterisks there.
void dbm_note_password(int offset, int length);
// While the database dialogs run their own statements: no box for 53309, 53310.
void dbm_set_dialogs_running(int on);

// ---- connections and cursors (connections.cpp) ----

dbm_connection *dbm_find_connection(const char *name);
dbm_cursor *dbm_find_cursor(const char *name);
dbm_cursor *dbm_select_cursor(const char *name);
// A connection record on the current engine, made current (the first one
// also default); null when memory runs out.
dbm_connection *dbm_connection_new(const char *name);
// The connection's default cursor, created when missing: 0, DM_MANY_CURSORS
// or 32769.
int dbm_default_cursor(dbm_connection *conn, dbm_cursor **out);
// A named cursor on the current connection, made current.
int dbm_named_cursor_new(const char *name, dbm_cursor **out);
void dbm_cursor_free(dbm_cursor *cursor);
void dbm_connection_free(dbm_connection *conn);
// CLOSE CONNECTION for every connection of the current engine: 0, the last
// failure, or DM_TRAN_PEND while named transactions exist.
int dbm_close_all_connections(void);
// A connection's value of a standard CONNECT option named by the word
// (never PASSWORD), or of one of its engine's own; null when none.
const char *dbm_conn_option(dbm_connection *conn, const char *word);
const char *dbm_conn_eng_option(dbm_connection *conn, const char *word);
// Closes a cursor's engine statement before it is prepared again (op 29)
// and resets its fetch state; the op's failure, else 0.
int dbm_cursor_close_statement(dbm_cursor *cursor);
// Frees the bind variables and result columns and clears the fetch counters.
void dbm_cursor_reset(dbm_cursor *cursor);
// Empties the cursor's row store and resets its position counters.
void dbm_store_empty(dbm_cursor *cursor);

// ---- statements on cursors (prepare_execute.cpp) ----

int dbm_prepare(const char *cursor_name, const char *statement);
// Prepares on a given cursor of the current connection.
int dbm_prepare_on(dbm_cursor *cursor, const char *statement);
int dbm_execute(const char *using_text);
// The SET verb.
int dbm_verb_set(const char *text);

// ---- DESCRIBE lists (describe_verbs.cpp) ----

// 0 with io_index = the entries of the current cursor's DESCRIBE list, -1 none.
int dbm_describe_count(void);
// Op 82 for the next entry (io_index = the column number), or -1 when the
// engine describes the column itself.
int dbm_describe_entry(void);
void dbm_describe_free(dbm_cursor *cursor);

// ---- the transaction manager's hooks ----

// Reads a TM property (number) of an object's occurrence as text, null none.
typedef const char *(*dbm_tm_prop_reader_fn)(void *object, int property, int occurrence);
void dbm_set_tm_prop_reader(dbm_tm_prop_reader_fn reader);

// ---- binary variables (binary_vars.cpp) ----

struct dbm_bin_var;
dbm_bin_var *dbm_bin_find(const char *name);
int dbm_bin_occ_missing(dbm_bin_var *var, int occurrence);
int dbm_bin_free_occ(dbm_bin_var *var, int occurrence);
int dbm_bin_count(dbm_bin_var *var);  // occurrences
int dbm_bin_size(dbm_bin_var *var);   // largest value of an occurrence
// The value bytes of an occurrence, allocated when `create` and missing;
// null beyond the occurrences or when memory runs out.
char *dbm_bin_occ_buffer(dbm_bin_var *var, int occurrence, int create);
void dbm_bin_set_occ_length(dbm_bin_var *var, int occurrence, int length);
}

// Database manager state: the one process-wide record of the manager.
//
// The system is single-threaded and keeps one statement context: a handler
// that runs another statement overwrites it (the pipeline clears the
// statement text at its end).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dbms/bind_var.h"
#include "dbms/db_props.h"
#include "dbms/java_natives.h"
#include "dbms/manager.h"
#include "script/registry.h"

struct dbm_bin_var;

namespace fw::dbms {

constexpr int kWorkSize = 2048;   // work buffer; its second half holds error numbers
constexpr int kWorkHalf = 1024;
constexpr int kNameMax = 30;      // characters kept of a name read from a statement
constexpr int kHandlerMax = 255;  // handler texts and the statement in a handler call
constexpr int kMaxOccurrences = 20;  // occurrences a status variable stores
constexpr int kYearUnknown = -30000;  // default year not asked yet

// Prefix flags of a statement.
enum { PREFIX_CURSOR = 1, PREFIX_ANY = 2, PREFIX_ENGINE_OR_CONNECTION = 4 };
enum { PREFIX_KW_CONNECTION = 1, PREFIX_KW_CURSOR = 2, PREFIX_KW_ENGINE = 3 };
// Handler contexts and actions.
enum { CTX_ONENTRY = 0, CTX_ONEXIT = 1, CTX_ONERROR = 2 };
enum { ACT_STOP = 0, ACT_CONTINUE = 1, ACT_CALL = 2, ACT_VORL = 3 };

// One occurrence of a status variable.
struct StatusEntry {
  int kind = 0;         // 0 empty, 2 string, 6 integer
  long value = 0;
  char *text = nullptr; // heap copy for strings
  char number[13] = {}; // an integer as text, for dbm_var_text
};
struct StatusVar {
  int highest = 0;                 // highest occurrence set
  StatusEntry entries[kMaxOccurrences];
  int registered = 0;              // occurrences registered with the "@" registry, 0 not yet
};

// A DBMS event handler slot (ONENTRY, ONEXIT, ONERROR).
struct Handler {
  int action = ACT_STOP;
  std::string text;          // CALL and VORL: the handler text (255 at most)
  bool has_row = false;      // CALL: the control function was looked up
  reg_func_entry row{};      // its row; the name points into `text`
};

// What the manager shows and prints; tests put recording doubles here.
struct Ui {
  void (*show_error)(const char *text);  // an error message (the error box)
  int (*message_box)(const char *text, const char *title, int style);
  int (*print_file)(const char *file);   // the local print command
};

// The database-properties hook (types 25 and 26 of the database hook).
typedef int (*prop_hook_fn)(int type, int arg, void *data);

struct State {
  // Engines.
  dbm_engine *engines = nullptr;    // newest first
  dbm_engine *current = nullptr;    // the current engine, null when none
  // Start-up.
  bool installed = false;           // dm_dbi_init registered the database hook
  char *work = nullptr;             // the 2048-byte work buffer (engine init words)
  std::string model_func;           // dbm_model_func_name's answer
  // Statement context.
  char *stmt = nullptr;             // current statement text (heap), null between statements
  int prefix_flags = 0;             // PREFIX_* of the running statement
  int prefix_keyword = 0;           // PREFIX_KW_* the prefix began with, 0 none
  int prefix_len = 0;               // characters taken by the prefix and its blanks
  dbm_engine *stmt_engine = nullptr;  // engine current when the statement began
  const char *verb_name = "";       // verb being run, for the event hook
  char object_name[32] = {};        // name after DECLARE CURSOR/CONNECTION/TRANSACTION
  bool has_pending = false;         // a bad prefix of a type-4 hook call left a value
  int pending = 0;
  const char *stmt_base = nullptr;  // the text the running verb reads; noted offsets count from it
  int pw_offset = -1;               // password stretch the connection verb noted, -1 none
  int pw_length = 0;
  std::vector<std::pair<int, int>> pw_found;  // password stretches found before the run
  std::string masked;               // the masked copy dm_getdbitext hands out
  int convert_empty = 0;            // dm_convert_empty
  int closing_failed_connect = 0;   // service slot 3
  void *model_vector = nullptr;     // the model libraries' service vector (heap), null until loading
  const void *tm_services = nullptr;  // the transaction manager's service table, null until it starts
  int mlt_pos = 0;                  // the multiline-text filter's transfer position
  int mlt_total = 0;                // and the total length of a transfer out
  // Status variables, slots and named status fields.
  StatusVar vars[DBM_VAR_COUNT];
  int err_slot = 0;                 // last error slot used in this support call
  int warn_slot = 0;                // last warning slot used in this support call
  char error_code_field[32] = {};   // ERROR f1 [f2]
  char error_msg_field[32] = {};
  char warn_code_field[32] = {};    // WARN f1 [f2]
  char warn_msg_field[32] = {};
  char count_field[32] = {};        // COUNT f
  char serial_field[32] = {};       // SERIAL f
  char return_field[32] = {};       // RETURN f
  char retvar_code_field[32] = {};  // RETVAR f1 [f2]
  char retvar_msg_field[32] = {};
  // Handlers and traces.
  Handler handlers[3];              // by context
  int last_context = -1;            // handler that ran last, -1 none
  int last_result = 0;              // its return value
  bool tran_trace = false;          // the "Transaction Trace" box before each statement
  int trace_import = 0;             // DMTRACEIMPORT (read by others)
  bool has_event_hook = false;      // dm_set_onevent
  std::string event_name;
  reg_func_entry event_row{};
  uint32_t start_ms = 0;            // tick count when the statement's ONENTRY ran
  bool dialogs_running = false;     // the database dialogs run their own statements
  // Binary variables, newest first.
  dbm_bin_var *bins = nullptr;
  // The word reader's buffer.
  char word[32] = {};
  // Connection pool.
  int pool_size = 0;                // 0: no pooling
  int pooled = 0;                   // connections idle in the pool
  int pool_seq = 0;                 // next pool sequence number
  unsigned char pw_salt[16] = {};   // salt of the password digests pooled connections keep
  bool pw_salted = false;           // drawn once per process
  // Fetch limits.
  int max_fetches = 1000;
  int max_rows_per_fetch = 1000;
  // Binding and literals.
  int default_year = kYearUnknown;  // engine's default year (since 1900), kept once known
  dbm_bi_lookups bi{};              // the transaction manager's before-image lookups
  // Neighbours.
  Ui ui{};
  prop_hook_fn prop_hook = nullptr;
  int (*dev_hook)(int code) = nullptr;              // the development environment's, when it runs us
  dbm_tm_prop_reader_fn tm_prop_reader = nullptr;  // the transaction manager's, once it starts
  jvm_host_record java_host{};  // the Java host our natives were registered with
  // Database properties: settings and the structure walks' cache.
  DbProps props;
};

State &state();
// The work buffer, allocated on first use (the program ends without memory).
char *work_buffer();
// Frees every engine, variable and text and puts the defaults back (tests).
void reset();
Ui default_ui();

// ---- shared between the manager's files ----

// The statement pipeline's pieces (statement.cpp).
void set_statement(const char *text);
void clear_statement();
int parse_prefix(const char *text);
// Statement text with the password stretch masked (and, before the stretch
// is known, password options masked) for every copy that leaves.
std::string masked_statement();
void trace_event(int kind, const char *text);
void call_event_hook();
// The verb dispatcher on the text after the prefix (verb_dispatch.cpp).
int dispatch_verb(const char *text);
// The ONENTRY handling: timing, the transaction trace box, the ONENTRY handler.
void onentry_handling();
// Runs a handler (handlers.cpp); its result.
int run_handler(int context);
// Builds the handler call text (exposed for tests).
std::string handler_call_text(int context);
// The handlers of this level's verbs (verbs_*.cpp); text after the verb.
int verb_status_fields(int verb, const char *text);
int verb_handler(int verb, const char *text);
int verb_binary(const char *text);
int run_sql(const char *text, const char *verb, int immediate_mode);
int verb_execute(const char *text);
int verb_next(const char *text);
int verb_cancel_flush(int verb, const char *text);
int verb_exec(const char *text);
int verb_browse_update(int verb, const char *text);
int verb_blob_info_write(int verb, const char *text);
int verb_blob_read(const char *text);
int verb_buffer_default(const char *text);
int verb_declare_cursor(const char *text);
int verb_close_cursor(const char *text);
int verb_transaction(int verb, const char *text);
// Connections (connect_verbs.cpp, connection_pool.cpp).
int verb_declare_connection(const char *text);
int verb_close_connection(const char *text);
int verb_use(const char *text);
int close_connection(dbm_connection *conn, bool may_pool);
// Disconnects the oldest pooled connections while `limit` or more are
// pooled; the number left.
int pool_trim(int limit);
void pool_enter(dbm_connection *conn);
// Disconnects and frees the pooled connections of an engine.
void pool_release_engine(dbm_engine *engine);
// Named transactions and AUTOCOMMIT (transactions.cpp).
int verb_declare_transaction(const char *text);
int verb_close_transaction(const char *text);
int verb_close_all_transactions(const char *text);
int verb_transaction_name(const char *text);
int verb_autocommit(const char *text);
// A result column of that name with no target yet; null when memory runs
// out (fetch_columns.cpp).
dbm_column *column_new(const char *name, int length);
// The target of result column n (field, binary or BLOB variable, or none)
// and its capacity in occurrences (fetch_columns.cpp).
long resolve_column_target(dbm_engine *engine, dbm_cursor *cursor, dbm_column *column, int n);
// DESCRIBE, OCCUR, START (describe_verbs.cpp).
int verb_describe(const char *text);
int verb_occur(const char *text);
int verb_start(const char *text);
// ALIAS, SELECT_ALIASES, FORMAT, COLUMN_NAMES, UNIQUE, SUPREPS
// (column_maps.cpp); CATQUERY and REDIRECT (catquery.cpp).
int verb_alias(const char *text);
int verb_format(const char *text);
int verb_column_names(const char *text);
int verb_unique(const char *text);
void free_column_settings(dbm_cursor *cursor);
int verb_catquery(const char *text);
int verb_redirect(const char *text);
// STORE, SET_BUFFER and the CONTINUE family (continue_verbs.cpp).
int verb_store(const char *text);
int verb_set_buffer(const char *text);
int verb_continue(int verb, const char *text);
// BLOB and TYPE (blob_verbs.cpp).
int verb_blob(const char *text);
int verb_type(const char *text);
void free_type_list(dbm_cursor *cursor);
// Status variable set-up (status_vars.cpp).
void empty_status_vars();
int register_status_vars();
void grow_status_vars(const dbm_engine *engine);
void registration_reset();
void statement_status_reset(const dbm_engine *engine);
// Occurrences of the item a status field names (at least 1); 0 when it
// names nothing.
int field_occurrences(const char *name);
// Stores a text into occurrence `occ` of a named status field (skipped
// silently when the name is empty or names nothing).
void put_status_field(const char *name, int occ, const char *text);
void put_status_field_int(const char *name, int occ, long value);
// The error box text; false when it cannot be built.
bool error_box_text(int code, const std::string &statement, std::string &out);
// Frees every binary variable.
void free_all_bins();

// Statement text past spaces and tabs.
inline const char *skip_blanks(const char *p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}
// The current engine's current cursor, or null.
inline dbm_cursor *current_cursor() {
  dbm_engine *e = state().current;
  return e ? e->cur_cursor : nullptr;
}

}  // namespace fw::dbms

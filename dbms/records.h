// Database manager records: engines, connections, cursors, named transactions.
//
// An engine is reached only through its `support` entry, called with an op
// number by dbm_call_support; every argument and result of a call travels in
// the engine record's io_ fields. Engine libraries read these records through
// the service vector, so the fields keep their documented order (sizes are
// those of a 32-bit build; pointers are wider here).
#pragma once

#include <cstdint>

#include "executive/field_ref.h"

struct dbm_engine;
struct dbm_connection;
struct dbm_cursor;
struct dbm_transaction;
struct dbm_column;     // one result column of a cursor (fetch)
struct dbm_bind_var;   // one host variable of a statement (binding)
struct dbm_blob_var;   // a BLOB variable

extern "C" {

// The one entry of an engine: int support(int op).
typedef int (*dbm_support_fn)(int op);

// A row of a keyword table: upper-case name and code, tables sorted by name
// in byte order (searched with dbm_lookup_keyword).
struct dbm_keyword {
  const char *name;
  int code;
};

// Support ops, the driver-call point's one vocabulary.
enum dbm_support_op {
  DBM_OP_INIT = 0,              // fill the engine record (arg_vec, arg_count)
  DBM_OP_TERMINATE = 1,
  DBM_OP_CONNECT = 2,           // arg_vec: user, password
  DBM_OP_DISCONNECT = 3,
  DBM_OP_DATE_LITERAL = 6,      // io_arg date record -> io_text literal
  DBM_OP_DATE_BIND = 7,         // io_arg date record -> io_text value, io_len
  DBM_OP_DATE_FETCHED = 8,      // io_text fetched value -> io_arg date record
  DBM_OP_EXEC_IMMEDIATE = 9,    // io_arg statement -> row_count
  DBM_OP_COMMIT = 10,           // io_arg name buffer
  DBM_OP_COMMIT_TRAN = 11,      // cur_tran
  DBM_OP_PREPARE_COMMIT = 12,
  DBM_OP_SAVEPOINT = 13,
  DBM_OP_AUTOCOMMIT_COMMIT = 14,  // commit after a statement under autocommit
  DBM_OP_ROLLBACK = 15,
  DBM_OP_ROLLBACK_TRAN = 16,
  DBM_OP_BEGIN = 17,
  DBM_OP_BEGIN_TRAN = 18,
  DBM_OP_DECLARE_TRAN = 19,     // last_tran, io_text options
  DBM_OP_CLOSE_TRAN = 20,
  DBM_OP_AUTOCOMMIT_ON = 22,
  DBM_OP_AUTOCOMMIT_OFF = 23,
  DBM_OP_PREPARE = 24,          // io_arg statement, io_index cursor number
  DBM_OP_BIND = 26,
  DBM_OP_EXECUTE = 27,
  DBM_OP_COLUMN_TYPE = 28,
  DBM_OP_CLOSE_STMT = 29,
  DBM_OP_FREE_STMT = 30,
  DBM_OP_DESC_COUNT = 31,
  DBM_OP_DESC_COLUMN = 32,
  DBM_OP_BIND_COLUMN = 33,
  DBM_OP_COLUMN_BOUND = 34,
  DBM_OP_FETCH = 35,            // io_index rows wanted -> row_count
  DBM_OP_BROWSE = 40,           // io_arg text -> io_text statement to run
  DBM_OP_UPDATE = 41,           // io_arg text -> io_text statement to run
  DBM_OP_BIND_STEP = 43,
  DBM_OP_SELECT_SERVER = 44,
  DBM_OP_SELECT_DATABASE = 45,
  DBM_OP_COLUMN_VALUE = 46,
  DBM_OP_CANCEL = 47,           // io_arg text after the cursor name
  DBM_OP_COLUMN_NAME = 48,
  DBM_OP_COLUMN_COUNT = 49,
  DBM_OP_CONVERT = 51,
  DBM_OP_ENGINE_RETURN = 52,    // io_arg cursor private data -> io_len 1, eng_return
  DBM_OP_BIN_BIND_LENGTH = 53,
  DBM_OP_BIN_FETCH_LENGTH = 54,
  DBM_OP_ROW_BUFFER = 59,       // io_arg decimal text
  DBM_OP_PREPARE_COMMIT_TRAN = 60,
  DBM_OP_SAVEPOINT_TRAN = 61,
  DBM_OP_POSITION = 62,         // row_pos
  DBM_OP_ROW_POSITION = 63,     // row_pos
  DBM_OP_FLUSH = 64,            // io_arg text after the cursor name
  DBM_OP_NO_ROWS_CODE = 71,     // io_arg "100" -> io_arg native code text
  DBM_OP_NO_ROWS_MESSAGE = 72,  // io_arg message -> io_arg native text
  DBM_OP_SET_KEYWORD = 73,      // io_arg text, io_len 53255 -> io_len
  DBM_OP_DATE_LITERAL2 = 74,
  DBM_OP_BIND_STEP2 = 75,
  DBM_OP_BLOB_FIRST = 76,       // 76-79: BLOB variable and element operations
  DBM_OP_BLOB_LAST = 79,
  DBM_OP_BLOB_INFO = 80,        // io_arg rest of the statement
  DBM_OP_BLOB_WRITE = 81,       // io_arg rest of the statement
  DBM_OP_DESCRIBE = 82,
  DBM_OP_SET_DRIVER_OPTION = 85,  // io_arg name, io_len value
  DBM_OP_GET_DRIVER_OPTION = 86,  // io_arg name -> io_len
  DBM_OP_OJ_LEFT = 87,
  DBM_OP_OJ_WORDS = 88,
  DBM_OP_OJ_RIGHT = 89,
  DBM_OP_OJ_ON = 90,
  DBM_OP_OJ_SUFFIX = 91,
  DBM_OP_OJ_WHERE = 93,
  DBM_OP_OJ_EXTRA = 94,
  DBM_OP_CONN_HANDLE = 95,
  DBM_OP_STMT_HANDLE = 96,
  DBM_OP_SET_CONN_OPTION = 99,    // io_arg name, io_len value
  DBM_OP_GET_CONN_OPTION = 100,   // io_arg name -> io_len, -1 failure
  DBM_OP_POOL_ENTER = 102,
};

// Verb codes of the DBMS statement (the bit numbers of dbm_engine::verb_map).
// 48-53 are the two-word forms of DECLARE and CLOSE; 6 is unused.
enum dbm_verb {
  DBM_V_LOGOFF = 1, DBM_V_LOGON = 2, DBM_V_ONERROR = 3, DBM_V_RETVAR = 4, DBM_V_RETURN = 5,
  DBM_V_ERROR = 7, DBM_V_ERROR_CONTINUE = 8, DBM_V_WARN = 9, DBM_V_AUTOCOMMIT = 10,
  DBM_V_BEGIN = 11, DBM_V_COMMIT = 12, DBM_V_SAVE = 13, DBM_V_ROLLBACK = 14,
  DBM_V_PREPARE_COMMIT = 15, DBM_V_COLUMN_NAMES = 16, DBM_V_ALIAS = 17, DBM_V_SELECT_ALIASES = 18,
  DBM_V_FORMAT = 19, DBM_V_COUNT = 20, DBM_V_START = 21, DBM_V_SUPREPS = 22, DBM_V_UNIQUE = 23,
  DBM_V_OCCUR = 24, DBM_V_CATQUERY = 25, DBM_V_REDIRECT = 26, DBM_V_PRINT = 27, DBM_V_DECLARE = 28,
  DBM_V_EXECUTE = 29, DBM_V_CLOSE = 30, DBM_V_CONTINUE = 31, DBM_V_BINARY = 32, DBM_V_NEXT = 33,
  DBM_V_CANCEL = 34, DBM_V_SET = 35, DBM_V_SET_BUFFER = 36, DBM_V_TYPE = 37, DBM_V_CONNECT = 38,
  DBM_V_PROC = 39, DBM_V_USE = 40, DBM_V_EXEC = 41, DBM_V_BROWSE = 42, DBM_V_UPDATE = 43,
  DBM_V_CREATE_PROC = 44, DBM_V_CREATE_TRIGGER = 45, DBM_V_DROP_PROC = 46, DBM_V_DROP_TRIGGER = 47,
  DBM_V_DECLARE_CONNECTION = 48, DBM_V_DECLARE_CURSOR = 49, DBM_V_DECLARE_TRANSACTION = 50,
  DBM_V_CLOSE_CONNECTION = 51, DBM_V_CLOSE_CURSOR = 52, DBM_V_CLOSE_TRANSACTION = 53,
  DBM_V_CONTINUE_UP = 54, DBM_V_CONTINUE_DOWN = 55, DBM_V_CONTINUE_TOP = 56,
  DBM_V_CONTINUE_BOTTOM = 57, DBM_V_STORE = 58, DBM_V_TRANSACTION = 59,
  DBM_V_CLOSE_ALL_CONNECTIONS = 60, DBM_V_FLUSH = 61, DBM_V_SERIAL = 62, DBM_V_CONTINUE_BOT = 63,
  DBM_V_ONENTRY = 64, DBM_V_ONEXIT = 65, DBM_V_CHECKPT_INTERVAL = 66, DBM_V_DISCONNECT = 67,
  DBM_V_LOCKLEVEL = 68, DBM_V_LOCKTIMEOUT = 69, DBM_V_SAVEPOINT = 70,
  DBM_V_CLOSE_ALL_TRANSACTIONS = 71, DBM_V_BLOB = 72, DBM_V_BLOB_INFO = 73, DBM_V_BLOB_READ = 74,
  DBM_V_BLOB_WRITE = 75, DBM_V_SET_NULL = 76, DBM_V_DESCRIBE = 77, DBM_V_SQL = 78,
  DBM_V_BUFFER_DEFAULT = 79, DBM_V_QUERY = 80, DBM_V_RUN = 81,
  DBM_V_MAX = 81,
};

// Capability bits of dbm_engine::caps, set by the engine in op 0.
enum {
  DBM_CAP_NATIVE_AUTOCOMMIT = 0x0001,  // AUTOCOMMIT ON/OFF become ops 22/23
  DBM_CAP_MULTI_ROW_FETCH = 0x0002,
  DBM_CAP_SCROLL_BACK = 0x0008,
  DBM_CAP_ABSOLUTE_POSITION = 0x0010,
  DBM_CAP_SCROLL_BOTTOM = 0x0020,
  DBM_CAP_SCROLL_TOP = 0x0040,
  DBM_CAP_DESCRIBE_EACH_EXECUTE = 0x0100,
  DBM_CAP_WARNING_BITS = 0x0400,       // warn_code holds bits 0-7
  DBM_CAP_RUNNING_ROW_COUNT = 0x0800,
  DBM_CAP_EXEC_IMMEDIATE = 0x1000,     // non-SELECT statements may use op 9
  DBM_CAP_CONCURRENT_CONNECT = 0x2000,
  DBM_CAP_MULTI_CONNECTION = 0x4000,
};

// Case modes of result names (dbm_engine::case_mode, dm_init flags & 15).
enum { DBM_CASE_DEFAULT = 0, DBM_CASE_PRESERVE = 1, DBM_CASE_LOWER = 2, DBM_CASE_UPPER = 3 };

// An engine. Zero-filled at allocation; the defaults of dbm_engine_new are
// noted where they are not zero.
struct dbm_engine {
  dbm_engine *next;              // next engine, newest first
  char *name;                    // heap copy
  dbm_connection *cur_conn;      // current connection
  dbm_connection *default_conn;  // first connection made, or made default by a prefix
  dbm_connection *conn_list;     // newest first
  dbm_transaction *tran_list;    // named transactions, newest first
  int32_t conn_count;            // connection records on the list
  uint8_t verb_map[16];          // supported verbs, most significant bit first; all set
  dbm_support_fn support;        // the engine's entry
  int32_t reserved48;
  int32_t arg_count;             // words in arg_vec
  char **arg_vec;                // 21 pointers (into the work buffer), null after the last
  int32_t io_len;                // integer argument and result
  char *io_text;                 // text buffer argument and result
  int32_t io_index;              // index or count argument and result
  int32_t io_index2;             // second index
  void *io_arg;                  // main pointer argument and pointer result
  int32_t io_handled;            // column type out of ops 32, 48; DESCRIBE taken (op 82)
  int32_t row_pos;               // absolute row position, ops 62 and 63
  int32_t err_slots;             // error slots (sizes @dmengerrcode, @dmengerrdesc); 10
  int32_t msg_slots;             // message and warning slots; 10
  int32_t err_code;              // engine error code of the last failure, 0 none
  int32_t err_code2;             // second error number, -1 none
  const char *err_text;          // engine error message, null none
  int32_t warn_code;             // warning code, or bits when caps has DBM_CAP_WARNING_BITS
  int32_t warn_code2;            // -1 none
  const char *warn_text;
  int32_t row_count;             // rows affected or fetched by the last statement
  int32_t serial;                // serial value of the last statement
  int32_t reserved128;
  int32_t warn_msgno;            // DM warning message of the last statement, 0 none
  int32_t caps;                  // DBM_CAP_* bits
  int32_t caps2;                 // read by the literal builder of colon expansion
  int32_t reserved144;
  char quote_char;               // written before a quote inside a literal; '\''
  char pad149[3];
  const char *quote_chars;       // the first one opens and closes literals; "'\""
  const char *null_text;         // "NULL"
  const char *is_null_text;      // replaces " = " before a null value; " is NULL "
  const char *empty_text;        // ""
  const char *eq_text;           // " = "
  char marker_char;              // bind-variable marker; ':'
  char pad173[3];
  int32_t bind_style;            // 1 bound by name, 0 positional; 1
  char literal_char;             // read by the literal builder
  char pad181[3];
  int32_t max_cursors;           // named cursors allowed; 0x7fff no limit of its own
  int32_t cursor_count;          // cursors that exist
  dbm_cursor *cur_cursor;        // current cursor
  dbm_transaction *cur_tran;     // named transaction of the running statement
  dbm_transaction *last_tran;    // named transaction last found or declared
  dbm_transaction *default_tran; // BEGIN and TRANSACTION verbs
  int32_t open_count;            // connections that are connected
  int32_t autocommit;            // 1: op 14 after each statement
  int32_t bin_offset;            // value data offset inside binary buffers
  int32_t case_mode;             // DBM_CASE_*; 1
  int32_t init_flags;            // flag bits 0xf0 given to dm_init
  int32_t conn_opt_count;        // rows of conn_opts
  const dbm_keyword *conn_opts;  // engine-specific CONNECT options, sorted
  int32_t tran_opt_count;
  const dbm_keyword *tran_opts;  // engine-specific transaction options
  int32_t bin_size;              // engine buffer bytes per BLOB element; 0 no BLOBs
  dbm_blob_var *bin_vars;        // BLOB variables of the BLOB verb
  const char *empty_literal;     // literal of an empty character value, when set
  uint32_t conn_opt_mask;        // bit c: standard CONNECT option c accepted
  const char *model_name;        // transaction model, "" or null none
  const int *conn_opt_order;     // dialog order of conn_opts rows, -1 hides
  int32_t cursor_priv_size;      // engine bytes allocated with each cursor
  int32_t conn_priv_size;        // engine bytes allocated with each connection
  const dbm_keyword *stmt_prefixes;  // statement prefixes treated at prepare
  int32_t stmt_prefix_count;
  int32_t io_flag;               // cleared before ops 48 and 96
  int32_t priv_size;             // engine-private area size, set in op 0
  void *priv;                    // engine-private area, allocated after op 0
  void **lib_handle;             // heap slot for the engine library's handle
  void **model_lib_handle;       // heap slot for the model library's handle
  const char *const *conn_opt_hints;  // browse hints by standard option code
  const char *const *eng_opt_hints;   // browse hints of conn_opts rows
  uint8_t cursor_ids[256];       // cursor numbers in use, least significant bit first
  int32_t eng_return;            // engine return value of the last statement
  int32_t bind_name_max;         // default bind-name limit
  int32_t reserved576;
  int32_t err_state_slots;       // SQLSTATE slots for errors; 1
  int32_t warn_state_slots;      // SQLSTATE slots for warnings; 1
  char err_state[6];             // SQLSTATE of the last error; "00000"
  char warn_state[6];            // "00000"
  void *outer_join_templates[3]; // LEFT, RIGHT, FULL outer-join records
  dbm_blob_var *cur_bin_var;     // current BLOB variable
};

// Connection flags.
enum {
  DBM_CONN_CONNECTED = 0x01,
  DBM_CONN_SERVER = 0x02,        // op 44 succeeded
  DBM_CONN_DATABASE = 0x04,      // op 45 succeeded
  DBM_CONN_CURSORS2 = 0x08,      // browse and update through the default cursor
  DBM_CONN_BLANK_EMPTY = 0x10,   // empty strings written as a blank literal
  DBM_CONN_POOLED = 0x20,        // idle in the pool
  DBM_CONN_OJ_LEFT = 0x1000,
  DBM_CONN_OJ_RIGHT = 0x2000,
  DBM_CONN_OJ_FULL = 0x4000,
  DBM_CONN_SECURE = 0x8000,
};

// Standard CONNECT options: codes index opt_values.
enum {
  DBM_COPT_CURSORS = 0, DBM_COPT_DATABASE = 1, DBM_COPT_DICTIONARY = 2, DBM_COPT_INTERFACES = 3,
  DBM_COPT_PASSWORD = 4, DBM_COPT_SERVER = 5, DBM_COPT_TIMEOUT = 6, DBM_COPT_USER = 7,
  DBM_COPT_SECURE = 8, DBM_COPT_ENGINE = 9, DBM_COPT_COUNT = 9
};

struct dbm_connection {
  dbm_connection *next;          // next connection of the engine
  dbm_engine *engine;            // owner
  dbm_cursor *cursors;           // named cursors, newest first
  char *name;                    // heap copy; "default_conn" when made without a name
  char *server;                  // SERVER option value
  char *database;                // DATABASE option value (also USE)
  char *interfaces;              // INTERFACES option value
  char *dictionary;              // DICTIONARY option value
  int32_t timeout;               // TIMEOUT option value, -1 not given
  int32_t reserved36;
  void *priv;                    // engine-private area of conn_priv_size bytes
  int32_t reserved44;
  char **opt_values;             // DBM_COPT_COUNT values by option code, or null
  dbm_cursor *default_cursor;
  int32_t flags;                 // DBM_CONN_*
  char **eng_opt_values;         // conn_opt_count values of the engine's options
  int32_t case_mode;             // engine's case_mode when connected
  int32_t buffer_default;        // default row buffer size (BUFFER_DEFAULT)
  int32_t bind_limit;            // overrides the engine's bind_name_max when nonzero
  int32_t max_name_len;          // longest table name of the data source
  int32_t pool_seq;              // sequence number given when pooled
};

// Cursor flags (the bits later parts add are listed with them).
enum {
  DBM_CUR_SELECT = 0x01,         // the prepared statement returns rows
  DBM_CUR_END = 0x04,            // end of data reached
  DBM_CUR_STMT = 0x08,           // the engine holds a statement (ops 29, 30 release it)
  DBM_CUR_MORE = 0x10,           // more result sets pending
  DBM_CUR_ALL_FETCHED = 0x20,    // the end of the result is known
  DBM_CUR_STORE_READ = 0x40,     // reading from the row store
  DBM_CUR_STORE_APPEND = 0x80,   // appending fetched rows to the row store
  DBM_CUR_POSITIONED = 0x100,    // the engine was positioned for the next fetch
  DBM_CUR_RPC = 0x200,           // the statement began with RPC
  DBM_CUR_CONTINUABLE = 0x800,
  DBM_CUR_OUTPUT_CALL = 0x2000,  // columns go to fields of their own names (prefix table)
};
// Cursor mode flags.
enum { DBM_MODE_BROWSE = 0x1, DBM_MODE_BLOB_READ = 0x4, DBM_MODE_ONE_ROW = 0x10 };
// Cursor buffer_flag bits.
enum {
  DBM_BUF_APPLIED = 0x1,         // the row buffer size was given to the engine
  DBM_BUF_FIRST_COLUMNS = 0x2,   // the columns describe the first result of the statement
};
// Cursor flags2: what CATQUERY and REDIRECT set.
enum { DBM_OUT_HEADING = 0x1, DBM_OUT_TEE = 0x2 };

struct dbm_cursor {
  dbm_cursor *next;              // next named cursor of the connection
  char name[32];                 // "default_cursor%d" or "" for a default cursor
  dbm_connection *conn;          // owner
  int32_t number;                // cursor number (engine's cursor_ids)
  void *priv;                    // engine-private area of cursor_priv_size bytes
  int32_t reserved48;
  int32_t flags2;                // 0x2: results may page into a redirect file
  int32_t flags;                 // DBM_CUR_*
  int32_t mode_flags;            // DBM_MODE_*
  int32_t bind_count;            // bind variables
  dbm_bind_var *bind_vars;
  dbm_column *columns;           // result columns
  dbm_column *ret_values;        // return values
  void *describe_list;           // DESCRIBE entries
  int32_t start_occ;             // first occurrence of the current page
  int32_t page_rows;             // rows per page
  int32_t rows_per_fetch;        // rows asked of the engine per fetch
  int32_t rows_fetched;          // rows fetched so far
  void *alias_map;               // ALIAS mapping
  void *unique_cols;             // UNIQUE columns
  void *out_file;                // REDIRECT output file
  edit_item_ref target;          // item reference of the current target
  void *format_map;              // FORMAT mapping
  char *separator;               // column separator
  int32_t start_row;             // START; 1
  int32_t first_occ;             // OCCUR first occurrence; 1
  int32_t max_rows;              // OCCUR ... MAX; 2147483647
  int32_t exec_mode;             // SET execution mode
  void *type_list;               // TYPE overrides
  int32_t buffer_rows;           // SET_BUFFER row buffer size
  void *store_file;              // row store file
  char reserved192[32];
  int32_t pos;                   // row store offset of the next row / last row number
  int32_t end_pos;               // end of stored rows / highest row seen
  int32_t row_index;             // stored rows before pos
  int32_t row_total;             // rows stored
  int32_t shown_rows;            // rows shown by the last page
  char *read_buf;                // one row read from the row store
  int16_t *ind_array;            // indicators of that row
  int32_t max_row_data;          // largest data size of a stored row
  char *store_name;              // row store file name
  void *name_fields;             // COLUMN_NAMES targets
  int32_t buffer_flag;           // DBM_BUF_*
  char *target_text;             // target text
  int32_t ret_counts;            // return-value counts
  char *stmt_text;               // the prepared statement text (owned)
};

struct dbm_transaction {
  dbm_transaction *next;         // newest first
  char name[32];
  dbm_engine *engine;            // owner
  int32_t reserved[6];
  char **opt_values;             // tran_opt_count values
};

}  // extern "C"

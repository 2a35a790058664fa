// The ODBC driver: the engine "odbc", the only caller of the ODBC driver
// manager. Its records hang beside the manager's engine, connection and
// cursor records (their priv pointers); the manager frees nothing in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbms/odbc_api.h"
#include "dbms/records.h"

extern "C" {

// The engine-private area (dbm_engine::priv, priv_size bytes).
struct odbc_env_data {
  int drv_failed;                    // a record said IM001/IM007/IM008; cleared per call
  int16_t last_rc;                   // return code of the ODBC call just made
  struct odbc_conn_data *cur_conn_data;      // the current connection's record, or null
  struct odbc_cursor_data *cur_cursor_data;  // the current cursor's record, or null
  char diag_text[516];               // text of the diagnostic record being reported
  int old_date_binding;              // driver option new_date_binding, inverted
  int force_date_convert;            // engine-wide form of the connection option
  int enable_mars;                   // driver option enable_mars
};

// One SQL type of the driver's type list, or a substitution.
struct odbc_type_pair {
  int16_t type;
  int16_t value;  // present (type list) or the substitute type
};

enum { ODBC_TYPE_LIST_MAX = 24, ODBC_TYPE_SUBST_COUNT = 20, ODBC_CATALOG_COUNT = 11 };

// One per connected connection (dbm_connection::priv).
struct odbc_conn_data {
  SQLHDBC hdbc;                      // the connection handle
  SQLHSTMT hstmt_direct;             // immediate execution, allocated on first use
  int16_t api_conformance;           // SQL_ODBC_API_CONFORMANCE, 0 unknown
  int16_t sql_conformance;           // SQL_ODBC_SQL_CONFORMANCE, 0 unknown
  odbc_type_pair type_list[ODBC_TYPE_LIST_MAX];     // types SQLGetTypeInfo reported
  odbc_type_pair type_subst[ODBC_TYPE_SUBST_COUNT]; // what each SQL type is bound as
  int16_t *catalog_funcs;            // ODBC_CATALOG_COUNT flags from SQLGetFunctions
  int extended_fetch;                // SQLExtendedFetch usable (and driver option)
  char *user_name;                   // SQL_USER_NAME when printable, else null
  uint32_t convert_char;             // SQL_CONVERT_CHAR bits
  int16_t max_statements;            // SQL_ACTIVE_STATEMENTS; 1: a connection per cursor
  int disconnect_behavior;           // 0 commit, 1 roll back, 999 nothing
  // What further connection handles are opened with. Held only while
  // per-cursor connections need it (it may hold the password), wiped after.
  char *conn_string;                 // for SQLDriverConnect
  char *dsn, *uid, *pwd;             // the SQLConnect form's three values, or null
  int autocommit;                    // native autocommit asked for (AUTOCOMMIT ON/OFF)
  int autocommit_ok;                 // the driver takes SQL_AUTOCOMMIT
  int tran_begun;                    // between BEGIN and COMMIT/ROLLBACK
  // Connection options.
  int force_date_convert, long_date_bind, informix, force_char_binding, count_decimal_digits,
      no_null_bind_parameter, bind_set_scale;
  int concurrency;                   // 0..4, 0 leaves the driver's default
  int cursor_names;                  // the driver has SQLSetCursorName
};

// One per prepared cursor (dbm_cursor::priv).
struct odbc_cursor_data {
  SQLHDBC hdbc;                      // the connection handle the statement runs on
  SQLHSTMT hstmt;
  int *bound;                        // per result column: 1 when SQLBindCol bound it
  SQLLEN *lengths;                   // length/indicator per column and row of bound columns
  int catalog_func;                  // -1, or the catalog function number
  int flags;                         // ODBC_CUR_*
  char *catalog_args[6];             // catalog function arguments (host values), or null
  int own_hdbc;                      // hdbc is this cursor's own connection
  int columns;                       // result columns counted by op 31
  int rows;                          // rows per fetch call the columns were bound for
  int getdata;                       // a column with a buffer is read by SQLGetData
  SQLLEN *param_lens;                // length/indicator of each bound parameter
  int param_count;                   // entries of param_lens
};
enum { ODBC_CUR_EXECUTED = 0x1, ODBC_CUR_NAMED = 0x2 };

// The support entry of the engine "odbc".
int odbc_support(int op);
// Error retrieval for last_rc: every diagnostic record into the manager's
// error and warning slots; -1 for an error, else 0.
int odbc_check(SQLHSTMT hstmt);
// The transaction model of the engine (installed as "dm_odb1(i)").
int dm_odb1(int event);
// 1 when the current connection's data source keeps cursors across both
// commit and rollback, else 0.
int dm_odb_preserves_cursor(void);
}

namespace fw::dbms::odbc {

// The driver's state beside the engine record.
struct DriverState {
  dbm_engine *engine = nullptr;      // the engine of the running call
  odbc_env_data *env_data = nullptr; // its priv (or the static stand-in during op 0)
  SQLHENV henv = nullptr;            // one environment for the program
  dbm_engine *owner = nullptr;       // the engine record that owns henv
  int long_escape = 0;               // escape form: 0 short, 1 long
};
DriverState &driver();
odbc_env_data &env();
// The current connection's and cursor's records (may be null).
inline odbc_conn_data *conn_data() { return env().cur_conn_data; }
inline odbc_cursor_data *cursor_data() { return env().cur_cursor_data; }
// Records a return code for odbc_check.
inline SQLRETURN note(SQLRETURN rc) {
  env().last_rc = int16_t(rc);
  return rc;
}
inline bool ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Connections (odbc_connect.cpp).
int op_connect();
int op_disconnect();
// Gives a new cursor record its connection handle.
int cursor_connection(odbc_cursor_data *cd);
// A value as one attribute of a connection string: in braces, with '}'
// doubled, when it holds a character that would end it or open a brace.
std::string conn_string_value(const std::string &value);
// Whether a driver, named by its description and library (as the driver
// lists give them), reads a braced value ({a;b}) as one value: only those
// known to do so; others (SQLite's) would read on after a ";" in it.
bool driver_reads_braces(const std::string &driver);
// The description and the attributes (its library among them) of the
// driver a data source or a connection string's DRIVER names, "" when unknown.
std::string connection_driver(const std::string &dsn, const std::string &extra);
// DM_CONN_VALUE when one of the values would have to be braced and the
// driver does not read braces, else 0.
int check_conn_values(const std::string &driver, const std::vector<std::string> &values);
// The connection string of the DriverConnect form.
std::string driver_connect_string(const std::string &dsn, const std::string &uid, const std::string &pwd,
                                  const std::string &db, const std::string &extra);
// Writes a completed connection string back into the connection's options
// (never the password): 0, 53254 or 32769.
int write_back(dbm_connection *c, const char *completed, int reported_length);
// Frees a connection record, wiping what may hold the password.
void conn_data_free(odbc_conn_data *cd);
// A statement handle on hdbc with the connection's concurrency.
SQLRETURN alloc_stmt(SQLHDBC hdbc, SQLHSTMT *out);
// Driver and connection options (odbc_options.cpp).
int op_set_driver_option();
int op_get_driver_option();
int op_set_conn_option();
int op_get_conn_option();

// Types and dates (odbc_types.cpp).
void build_type_subst(odbc_conn_data *cd);
int odbc_sql_type_for_value(int bind_type, int length);
int subst_type(const odbc_conn_data *cd, int sql_type);
uint32_t cvt_bit(int sql_type);
// Converts a host value for the SQL type where the data source cannot take
// text: sets *c_type; 0 or 32769.
int odbc_convert_param(dbm_bind_var *v, int sql_type, int *c_type, bool force);
// The type code and display length of a described column.
void describe_type(int sql_type, SQLULEN size, int digits, int nullable, SQLULEN display, int *code,
                   int *index, int *index2);
int op_date_literal();
int op_date_bind();
int op_date_fetched();
// The outer-join records of the current escape form.
void apply_escape_form();
void *outer_join_record(int kind);

// Statements (odbc_statement.cpp) and result columns (odbc_fetch.cpp).
int op_exec_immediate();
int op_prepare();
int op_bind();
int op_execute();
int op_close();
int op_free();
int op_bind_step();
int op_describe_count();
int op_describe_column();
int op_storage_length();
int op_bind_column();
int op_fetch();
int op_column_value();
void cursor_data_free(dbm_cursor *c, odbc_cursor_data *cd);

// Catalog functions and transactions (odbc_catalog.cpp, odbc_transactions.cpp).
int catalog_lookup(const char *name);
int catalog_bind();
int catalog_execute();
int op_commit_rollback(int op);
int op_begin();
int op_autocommit(int on);
int odbc_set_autocommit(int on);

// Forgets the driver's state (tests start clean; the environment is freed).
void driver_reset();

}  // namespace fw::dbms::odbc

// Built-in SQL engine: the call interface used by the engine driver.
//
// Every call returns the engine error code (0 = success). The message number
// of engine error c is TRN_MSG_BASE + c.
#pragma once

#include <cstdint>

#define TRN_MSG_BASE 53504

// Value type codes: host items, column types and evaluator values.
enum trn_type_code {
  TRN_SMALLINT = 101,
  TRN_INTEGER = 102,
  TRN_REAL = 103,
  TRN_FLOAT = 104,
  TRN_DATE = 105,
  TRN_CHAR = 106,
  TRN_NULL = 107,   // evaluator only
  TRN_UNSET = 108,  // evaluator only: no value computed yet
};

// Engine error codes (the pending warning uses 16 and 39 as well).
enum trn_error_code {
  TRN_OK = 0,
  TRN_E_NOMEM = 1,
  TRN_E_CORRNAME = 2,
  TRN_E_STMTNAME = 3,
  TRN_E_NODB = 4,
  TRN_E_HOSTCOUNT = 5,
  TRN_E_NOMORE = 6,
  TRN_E_AMBIGUOUS = 7,
  TRN_E_NOCOLUMN = 8,
  TRN_E_TARGETUSED = 9,
  TRN_E_SYNTAX = 10,
  TRN_E_DUPTARGET = 11,
  TRN_E_UNSUPPORTED = 14,
  TRN_E_NOVALUE = 15,
  TRN_E_TYPES = 16,
  TRN_E_NOROW = 17,
  TRN_E_BADDB = 18,
  TRN_E_FILE = 20,
  TRN_E_NOSTREAM = 21,
  TRN_E_TABLEEXISTS = 22,
  TRN_E_CATALOGNAME = 23,
  TRN_E_NOTABLE = 24,
  TRN_E_DATE = 25,
  TRN_E_COLTYPE = 26,
  TRN_E_INUSE = 27,
  TRN_E_SORTITEM = 28,
  TRN_E_RANGE = 29,
  TRN_E_DBEXISTS = 30,
  TRN_E_DBOPEN = 31,
  TRN_E_DUPCOLUMN = 32,
  TRN_E_SCRATCH = 33,
  TRN_E_VALUECOUNT = 34,
  TRN_E_COLCOUNT = 35,
  TRN_E_ROWLEN = 36,
  TRN_E_ENDGROUP = 37,
  TRN_E_MANYROWS = 38,
  TRN_E_READONLY = 39,
  TRN_E_JOURNAL = 40,
  TRN_E_INTERNAL = 41,
  TRN_E_KEYNULL = 42,
  TRN_E_TWOPRIMARY = 43,
  TRN_E_SAMEKEY = 44,
  TRN_E_NOTNULL = 45,
  TRN_E_LOCKED = 46,      // another process holds the database past the lock wait
  TRN_E_BADJOURNAL = 47,  // the journal's records do not check out; nothing was changed
  TRN_E_UNRECOVERED = 48, // an unfinished transaction, and the database is read-only
  TRN_E_NESTING = 49,     // a statement nested deeper than the engine takes
};

extern "C" {

typedef struct trn_database trn_database;
typedef struct trn_statement trn_statement;

// A date in memory: a calendar time record of nine 32-bit fields.
typedef struct trn_calendar {
  int32_t sec, min, hour;
  int32_t mday;   // 1-31
  int32_t mon;    // 0-11
  int32_t year;   // years since 1900
  int32_t wday, yday, isdst;
} trn_calendar;

// One host value passed in (execute) or out (describe, fetch).
typedef struct trn_host_item {
  int16_t type;        // 101-106
  int16_t length;      // buffer length; a char buffer holds length + 1 bytes
  void *value;
  int16_t *indicator;  // -1 = NULL
  char name[33];
} trn_host_item;

typedef struct trn_host_list {
  int16_t capacity;
  int16_t count;
  trn_host_item *items;
} trn_host_list;

int trn_open(trn_database **db, const char *name);
int trn_close(trn_database *db);
int trn_stmt_new(trn_database *db, trn_statement **stmt, const char *name);
int trn_prepare(trn_statement *stmt, const char *sql);
int trn_execute(trn_statement *stmt, trn_host_list *input);
int trn_describe(trn_statement *stmt, trn_host_list *list);
int trn_fetch(trn_statement *stmt, trn_host_list *output);
int trn_commit(trn_database *db);
int trn_rollback(trn_database *db);
int trn_stmt_free(trn_statement *stmt);
int trn_error_text(int code, char *buffer, int size);
// What the last error of trn_prepare or trn_execute is about: the table or
// column it names (empty when none) and the offset in the statement text
// where the parse stopped (-1 when none). 0.
int trn_error_detail(char *subject, int size, int *position);

// Warning left by the last call (16 text read as 0, 39 read-only open).
int trn_warning(void);
// Rows counted by the last execute of DELETE, UPDATE or INSERT.
int32_t trn_rows_affected(void);

// Entries kept for completeness; the driver does not call them.
int trn_clear_error(void);
int trn_clear_error_and_count(void);
int trn_clear_error2(void *a, void *b);
int trn_host_names(trn_statement *stmt, trn_host_list *list);
char *trn_temp_name(char *buffer);

}  // extern "C"

// BLOB variables: where the data of a BLOB column or parameter lives on the
// client side (one file, a file per element, a binary variable, or a filter
// function), and the services through which engines and filters move it.
// Engine libraries read these records, so the fields keep their order.
#pragma once

#include <cstdint>

#include "dbms/records.h"

struct dbm_bin_var;

extern "C" {

// Kinds of a BLOB variable.
enum { DBM_BLOB_SINGLEFILE = 1, DBM_BLOB_FILES = 2, DBM_BLOB_BINARY = 3, DBM_BLOB_FUNCTION = 4 };

// Filter events (the manager raises 10 to 13, engines the others).
enum {
  DBM_BLOB_EV_IN_START = 1, DBM_BLOB_EV_IN_PIECE = 2, DBM_BLOB_EV_CLEAR = 4, DBM_BLOB_EV_OUT_START = 5,
  DBM_BLOB_EV_OUT_PIECE = 6, DBM_BLOB_EV_OUT_DONE = 7, DBM_BLOB_EV_HAS_DATA = 8, DBM_BLOB_EV_CLEAR2 = 9,
  DBM_BLOB_EV_CREATED = 10, DBM_BLOB_EV_ELEM_OPENED = 11, DBM_BLOB_EV_FREEING = 12,
  DBM_BLOB_EV_ELEM_FREEING = 13, DBM_BLOB_EV_TOTAL = 14,
};

// Ops of the engine for BLOB variables.
enum { DBM_OP_BLOB_TAKE = 76, DBM_OP_BLOB_ELEMENT = 77, DBM_OP_BLOB_FREE = 78, DBM_OP_BLOB_ELEMENT_FREE = 79 };

typedef int (*dbm_blob_filter_fn)(int event);

// One element, made when it is opened.
struct dbm_blob_elem {
  void *data;        // the element's data (a file name for FILES, a field name ...)
  int32_t second;    // a word for the engine
  void *engine_buf;  // bin_size bytes for the engine
};

struct dbm_blob_var {
  dbm_blob_var *next;
  char *name;                 // heap copy
  int32_t blob_kind;          // DBM_BLOB_*
  char *blob_source;          // the declared value, heap copy or null
  dbm_blob_filter_fn filter;  // set by the engine in op 76, or found by name (FUNCTION)
  dbm_bin_var *bin_var;       // BINARY
  char **file_names;          // FILES: count names
  void *whole_data;           // data of the variable as a whole (kinds other than FILES)
  int32_t reserved;
  int32_t count;              // elements, at least 1
  int32_t cur_elem;           // current element from 1, 0 none
  void *io_buf;               // the current transfer's buffer
  int32_t io_len_b;           // its length
  int32_t io_user;            // a word for the filter's own use
  char *src_cache;            // a cached copy of the source text
  int32_t flags_b;            // 0x8: element notifications off
  dbm_blob_elem *elems[1];    // count element pointers
};

// The services of the engine vector (slots 48 to 55), on the current
// engine's current BLOB variable.
int dbm_blob_call_filter(int event);
int dbm_blob_open_element(int n);
void *dbm_blob_buffer(int op, void *buffer);
int dbm_blob_length(int op, int length);
dbm_blob_var *dbm_blob_current(void);
dbm_blob_elem *dbm_blob_current_element(void);
int dbm_blob_name(int op, char *name);
int dbm_blob_element_number(int op, int n);

// Element data by number: n from 1, -1 whole_data, -2 the current element,
// -3 the current element for FILES and whole_data otherwise. op 1 gets, op 2
// sets (to `data`); the data, or null.
void *dbm_blob_element_data(int op, int n, void *data);
// The kind of the current BLOB variable, -1 when none.
int dbm_blob_kind(void);
// Creates a BLOB variable on the current engine: 0 or a message number
// (the answer of its filter to event 10 when it was made).
int dbm_blob_create(const char *name, int count, int kind, const char *value);
// Frees one variable of the current engine, or all of its variables.
void dbm_blob_free(dbm_blob_var *var);
void dbm_blob_free_all(dbm_engine *engine);
}

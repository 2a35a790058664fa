// Engines added as dynamic libraries named in the ini file, each with an
// optional library holding its transaction model, and the service vectors
// through which those libraries reach the program.
#pragma once

#include <cstdint>

#include "dbms/records.h"

extern "C" {

// Messages of library loading.
enum {
  SM_DLL_LOAD_ERR = 33068,     // a library cannot be loaded (%s: path)
  SM_DLL_UNRESOLVED = 33069,   // an entry is missing (%s: entry, %s: path)
  SM_DLL_VERSION_ERR = 33070,  // a library refused its service vector (%s: file)
  SM_DLL_OPTION_ERR = 33071,   // a bad ini value (%s: section, %s: key)
};

// Slot counts of the two vectors; the version words of their header.
enum { DBM_ENGINE_SLOTS = 66, DBM_MODEL_SLOTS = 64, DBM_VECTOR_V1 = 7, DBM_VECTOR_V2 = 84 };

// A service vector: its size in bytes, the version words, the slots.
typedef struct dbm_service_vector {
  int32_t size;
  int32_t version1;  // DBM_VECTOR_V1
  int32_t version2;  // DBM_VECTOR_V2
  void *slots[DBM_ENGINE_SLOTS];
} dbm_service_vector;

typedef struct dbm_model_vector {
  int32_t size;
  int32_t version1;
  int32_t version2;
  void *slots[DBM_MODEL_SLOTS];
} dbm_model_vector;

// Entry points a library exports.
typedef int (*dbm_set_globals_fn)(void *vector);

// Loads the engines the ini file installs and makes its default engine
// current: that engine, or null (none named, or loading ended early).
dbm_engine *dbm_load_engines(void);
// One engine, and the model of an engine: 0 or -1 (a message was shown
// unless the Part's silent cases apply).
int dbm_load_engine(const char *name);
int dbm_load_model(const char *name);
// A library by path: *handle set and returned, or null after a message.
void **dbm_load_library(const char *path, void **handle);
// An entry of a loaded library by its name with a leading underscore (looked
// up without it): the entry, or null after a message naming `path`.
void *dbm_get_proc(void **handle, const char *name, const char *path);
// Frees the library when the handle is set.
void dbm_free_library(void **handle);
// Copies the transaction manager's table into the model vector (nothing
// when it was not made).
void dbm_copy_tm_services(const void *table);
// Slot n of the transaction manager's table, null before it starts.
void *dbm_tm_service(int n);
// The two vectors.
const dbm_service_vector *dbm_engine_vector(void);
// The transaction manager's entries of the engine vector: the
// transaction-processing notification (slot 43) and whether a global
// transaction is open (slot 56).
void dbm_set_tp_services(int (*notify)(const char *text), int (*in_tran)(void));
dbm_model_vector *dbm_model_vector_of(void);
}

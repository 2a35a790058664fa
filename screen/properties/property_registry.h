// Property registry: modules, name tables, handler tables and dispatch.
//
// Every object exposes named, typed properties. Modules register a sorted name
// table and a list of per-kind handler tables; all table rows are merged into
// one dispatch array sorted by (property, kind, order) so that a get or set
// finds its handler rows by binary search. Rows of extension modules (order 0)
// come before the core module's rows (order 1) for the same property and kind,
// so an extension can take a property over and hand the rest back with -6.
#pragma once

#include <cstddef>
#include <cstdint>

// Value types of an access.
enum {
  PROP_T_INT = 0,
  PROP_T_STR = 1,
  PROP_T_DBL = 2,
  PROP_T_BOOL = 3,
  PROP_T_OBJID = 4
};

// Access flags beyond the id space (bits 0-1) and the element form (0x40,
// object_ids.h).
enum {
  PROP_F_SPACE_BITS = 0x3,
  PROP_F_INTERACTIVE = 0x100,  // interactive editing: limits are reported to the user
  PROP_F_SET = 0x200           // the getter runs as the first half of a set
};

#include "screen/properties/property_errors.h"

// Message numbers of the property layer.
#ifndef SM_MUSTBE
#define SM_MUSTBE 33077
#define SM_BETWEEN 33079
#define SM_ATLEAST 33080
#define SM_ATMOST 33081
#define SM_PR_ERROR 33082
#define SM_PR_OBJID 33083
#define SM_PR_OBJECT 33084
#define SM_PR_ITEM 33085
#define SM_PR_PROP 33086
#define SM_PR_PROP_ITEM 33087
#define SM_PR_PROP_VAL 33088
#define SM_PR_CONVERT 33089
#define SM_PR_OBJ_TYPE 33090
#define SM_PR_RANGE 33091
#define SM_PR_NO_SET 33092
#define SM_PR_BYND_SCRN 33093
#define SM_PR_WW_SCROLL 33094
#define SM_PR_NO_SYNC 33095
#define SM_PR_TOO_BIG 33096
#define SM_PR_BAD_MASK 33097
#define SM_PR_NO_KEYSTRUCT 33100
#define SM_PR_NO_SORT_FUNC 33149
#define SM_PR_DATA_FORMAT 33150
#endif

// Ids at and above this one belong to ActiveX controls and bypass the registry.
enum { PR_AX_FIRST = 10240 };

// The registry's fixed number of module slots; the core always takes the last.
enum { PROP_MODULE_SLOTS = 20, PROP_CORE_SLOT = 19 };

extern "C" {

struct prop_access;
typedef int (*prop_handler)(prop_access *access);

// {name, id}; the table ends with a null name and is kept in strcmp order.
struct prop_name_entry {
  const char *name;
  int id;
};

// Handler table rows. The first word is the property id; a row with id 0 ends
// the table. The descriptor's row size says which shape its rows have.
struct prop_table_entry {
  int32_t id;
};
struct prop_row_param {  // handlers switch on a parameter (edit type, bit, slot ...)
  int32_t id;
  int32_t param;
};
struct prop_row_mask {  // one getter with a widget-type (or box-type) mask test
  int32_t id;
  int32_t param;
  uint32_t mask;
};
struct prop_row_fn {  // rows with handlers of their own
  int32_t id;
  int32_t param;
  prop_handler get;
  prop_handler set;
};
struct prop_row_mask_fn {  // rows with handlers of their own and a mask
  int32_t id;
  int32_t param;
  uint32_t mask;
  prop_handler get;
  prop_handler set;
};
enum {
  PROP_ROW_ID = sizeof(prop_table_entry),
  PROP_ROW_PARAM = sizeof(prop_row_param),
  PROP_ROW_MASK = sizeof(prop_row_mask),
  PROP_ROW_FN = sizeof(prop_row_fn),
  PROP_ROW_MASK_FN = sizeof(prop_row_mask_fn)
};

// One handler table of a module for one object kind; a list of these ends
// with a null table.
struct prop_kind_desc {
  int kind;
  const void *table;
  int row_size;
  prop_handler get;
  prop_handler set;  // null for read-only tables
};

// One registered module; a slot is free while `descs` is null.
struct prop_module_slot {
  int id_base;  // recorded; only its being 0 (core) matters
  int name_count;
  const prop_name_entry *names;
  const prop_kind_desc *descs;
};

// One row of the merged dispatch array.
struct prop_dispatch_entry {
  int id;
  int kind;
  int order;  // 0 extension modules, 1 the core; -1 in a search key matches any
  const prop_kind_desc *desc;
  const void *row;
};

// The record that carries one get or set through the handlers.
struct prop_access {
  int flags;
  int16_t kind;
  void *object;
  int item;   // 1-based occurrence or element; 0 = the whole object
  int obj_id;
  int property;
  int index;  // 1-based value index of a multi-valued property; 0 = none
  const prop_kind_desc *desc;
  const void *row;
  int type;
  int ival;          // also booleans and object ids
  const char *sval;  // never null once dispatch returns
  double dval;
};

// Registration and names.
int prop_register_module(int id_base, const prop_name_entry *names, const prop_kind_desc *descs);
// Merges handler tables into the dispatch array without taking a slot: the
// handler families of one module may be registered in several lists.
int prop_merge_tables(int id_base, const prop_kind_desc *descs);
int prop_lookup_name(const char *name);
int sm_prop_name_to_id(const char *name);
int sm_prop_error(void);
int prop_error_msgno(int code);

// Dispatch. `prop_dispatch` looks the object id up in the space of the flags;
// `prop_dispatch_object` runs the same search for an object already found.
int prop_dispatch(int flags, int obj_id, int item, int property, int index, prop_access *access);
int prop_dispatch_object(int flags, int kind, void *object, int obj_id, int item, int property,
                         int index, prop_access *access);
int prop_row_get(prop_access *access);
int prop_row_set(prop_access *access);
int prop_apply_set(int force, prop_access *current, prop_access *value);
int prop_convert(int type, prop_access *access);
int prop_check_range(prop_access *access, int low, int high);
void prop_set_last_error(int code);

// Row fields of the running access.
int prop_row_parameter(const prop_access *access);
uint32_t prop_row_mask_of(const prop_access *access);

// Results written by handlers.
int prop_result_int(prop_access *access, int value);
int prop_result_bool(prop_access *access, int value);
int prop_result_str(prop_access *access, const char *value);
int prop_result_dbl(prop_access *access, double value);

// Engine-internal reads and writes with the full address.
int prop_fetch_int(int flags, int obj_id, int item, int property, int index);
const char *prop_fetch_str(int flags, int obj_id, int item, int property, int index);
double prop_fetch_dbl(int flags, int obj_id, int item, int property, int index);
int prop_store_int(int flags, int obj_id, int item, int property, int index, int value);
int prop_store_str(int flags, int obj_id, int item, int property, int index, const char *value);
int prop_store_dbl(int flags, int obj_id, int item, int property, int index, double value);

// Neighbour hooks the registry asks. Each is null until its module installs it.
// ActiveX: a descriptor for an ActiveX property of a kind, and the id of an
// "ax_" name (-1 when unknown).
typedef const prop_kind_desc *(*prop_ax_desc_fn)(int property, int kind);
typedef int (*prop_ax_name_fn)(const char *name);
extern prop_ax_desc_fn prop_ax_desc_hook;
extern prop_ax_name_fn prop_ax_name_hook;
// 1 when an id from PR_AX_FIRST on names a known ActiveX property, else -1.
typedef int (*prop_ax_valid_fn)(int property);
extern prop_ax_valid_fn prop_ax_valid_hook;
// Database and web-deployment property callbacks, by op; negative when not
// answered.
enum {
  PROP_COUNT_POSSIBLE = 25,    // values a property can hold
  PROP_COUNT_DB_IN_USE = 26,   // values in use, asked of the database hook
  PROP_COUNT_WEB_IN_USE = 31,  // values in use, asked of the web hook
};
struct prop_count_request {
  int obj_id;
  int item;
  int property;
  int flags;
};
typedef int (*prop_count_fn)(int op, prop_count_request *request);
extern prop_count_fn prop_db_count_hook;
extern prop_count_fn prop_web_count_hook;

}  // extern "C"

namespace fw::props {
// Forgets every module and the dispatch array (tests).
void registry_reset();
// The module in a slot (tests and the registration check).
const prop_module_slot *module_slot(int slot);
// Whether the module of that name table is registered.
bool module_registered(const prop_name_entry *names);
// Rows of the dispatch array (sorted on demand).
size_t dispatch_rows();
}  // namespace fw::props

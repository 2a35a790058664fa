// Host variables of a prepared statement: the record engines read and change
// in the binding ops (26, 43, 53 and 75), and the before-image lookups the
// transaction manager lends the binding.
#pragma once

#include <cstdint>

#include "dbms/records.h"
#include "executive/field_ref.h"
#include "script/calc.h"

struct dbm_bin_var;

extern "C" {

// Bits of dbm_bind_var::bind_type above the dbm_type code.
enum {
  DBM_BIND_NULL = 0x20,     // the value is null (an empty text of length 1)
  DBM_BIND_OUTPUT = 0x1000, // OUT or OUTPUT followed the designator
  DBM_BIND_ARRAY = 0x2000,  // set by the engine in op 43: bind every occurrence
  DBM_BIND_MADE = 2,        // the type a variable starts with
};

// Where a bound value comes from.
enum dbm_bind_source {
  DBM_SRC_NONE = 0,
  DBM_SRC_ITEM = 1,     // a field, array or variable (`source`)
  DBM_SRC_LITERAL = 2,  // lit_text: a quoted string, a number or a "##" join
  DBM_SRC_BINARY = 3,   // a binary variable of the BINARY verb
  DBM_SRC_BLOB = 4,     // a BLOB variable
  DBM_SRC_BEFORE = 5,   // lit_text: a before image of the field in `source`
};

// One host variable, on the cursor's bind_vars list in statement order.
struct dbm_bind_var {
  dbm_bind_var *next;
  void *value;              // the value handed to the engine
  uint32_t value_len;       // its length in bytes
  int32_t elem_count;       // elements of an output array
  int32_t stmt_offset;      // offset of the marker in the prepared text
  int32_t bind_type;        // dbm_type with the DBM_BIND_* bits
  int32_t owned;            // 1 when `value` is the manager's allocation
  int32_t bound;            // 1 once this execute gave it a value
  calc_ref ref_parse;       // the parsed reference of the USING value
  edit_item_ref source;     // the item the value comes from (DBM_SRC_ITEM, _BEFORE)
  int32_t src_kind;         // dbm_bind_source
  int32_t src_occ;          // occurrence of a binary or BLOB variable, 0 none given
  char *lit_text;           // literal or before-image text (heap)
  int32_t lit_len;
  int32_t lit_number;       // 1 number, 0 quoted string
  dbm_bin_var *bin;         // DBM_SRC_BINARY
  dbm_blob_var *blob;       // DBM_SRC_BLOB
  char *host_text;          // the designator as written (heap)
  char bind_name[1];        // the name the engine knows, allocated as long as needed
};

// The before-image lookups of the transaction manager: the text of an
// occurrence's before image (the deleted image numbered `occurrence` for
// the deleted forms), or null when there is none. Unset slots give none.
struct dbm_bi_lookups {
  const char *(*by_name)(const char *name, int occurrence);
  const char *(*by_number)(int field, int occurrence);
  const char *(*deleted_by_name)(const char *name, int occurrence);
  const char *(*deleted_by_number)(int field, int occurrence);
};
// Installs the lookups (null removes them); the transaction manager calls it
// when it starts.
void dbm_set_bi_lookups(const dbm_bi_lookups *lookups);
}

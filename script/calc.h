// Expression evaluator: the entries the rest of the engine calls.
#pragma once

#include <cstdint>

#include "script/value.h"

extern "C" {

enum {
  SM_SYNTAX = 32897,      // the text is not an expression
  SM_NOARGS = 32870,      // nothing to evaluate
};

// Evaluates the expression at *cursor and advances the cursor past it. The
// target's kind on entry names the wanted kind (VV_INT, VV_STRING ...; 0 any).
// Returns 1 for a non-zero integer or boolean, 0 for another success, or a
// message number.
int calc_eval(vorl_value *target, int field, int occurrence, const char **cursor,
              int flags, const char **error_location);

}  // extern "C"

extern "C" {

// A reference text as the parser records it; the field-reference layer turns
// it into an item reference.
struct calc_ref_record {
  int by_number;          // 1: a field number was given, 0: a name
  char name[261];         // the item name (without scope)
  int field_number;       // #n, or the context number plus or minus n
  int obj_id;             // literal object id (s!name), 0 none
  int sub_flags;          // 1 subscript given, 2 element subscript, 4 every occurrence
  int subscript;          // occurrence or element
  int range_end;          // name[n..m]
  int sub_start;          // substring start, 1-based; 0 none
  int sub_length;         // substring length; -1 start without length; 0 none
  int scope;              // 0 current, 2 window by name, 4 every window, 8 window by number,
                          // 18 block by name, 20 every block
  char scope_name[261];
  int scope_number;
  int prop_id;            // property id, 0 none
  int prop_index;
  void *noted;            // where the resulting reference is noted
};

// Parses an item or object reference at *cursor and advances the cursor;
// 0 with the record filled, or a message number (SM_NOARGS for an empty
// text) with *error_pos set. Mode 2 checks the syntax only.
int calc_parse_ref(calc_ref_record *record, const char **cursor, int field, int occurrence,
                   int mode, const char **error_pos);
}

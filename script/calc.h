// Expression evaluator: the entries the rest of the engine calls.
//
// Scripts keep their expressions as text; every statement, calculation edit,
// "^" argument list, case label and property reference is parsed and
// evaluated in one pass each time it runs (operator precedence, two stacks,
// a table of 55 token rows). Names stay references (calc_ref) until an
// operator or the caller reads them, so one operand serves as a value, an
// assignment target or an object. A syntax-check mode runs the same pass
// without reading or writing any item.
#pragma once

#include <cstdint>

#include "script/value.h"

struct edit_item_ref;

// Message numbers of the evaluator (texts in the message file).
#define SM_MALLOC 32769
#define SM_OUTRANGE 32799
#define SM_FNUM 32776
#define SM_ORAND 32861       // operand expected
#define SM_ORATOR 32862      // operator expected
#define SM_DZERO 32863       // division by zero
#define SM_EXPONENT 32864    // bad base or exponent of "^"
#define SM_ILL_RIGHT 32865   // ")" without a call before it
#define SM_INVDATE 32885     // a date that does not read
#define SM_NOARGS 32870      // nothing to evaluate
#define SM_EXCESS 32872      // text left after a reference
#define SM_BADPROP 32876     // unknown property name
#define SM_CALC_DATE 32886   // date format of @date(...) literals and strings
#define SM_MISSPARENS 32890
#define SM_MISMATCH 32894    // the operands' kinds do not fit the operator
#define SM_QUOTE 32896       // a string literal without its closing quote
#define SM_SYNTAX 32897

extern "C" {

// Naming flags of calc_ref.
enum { CALC_NAMED = 2, CALC_BY_NUMBER = 8 };
// Subscript flags of calc_ref.
enum { CALC_SUB_ELEMENT = 1, CALC_SUB_EMPTY = 2, CALC_SUB_GIVEN = 8 };
// Qualifier kinds of calc_ref.
enum {
  CALC_QUAL_NONE = 0, CALC_QUAL_SCREEN = 2, CALC_QUAL_ALL_SCREENS = 4, CALC_QUAL_SCREEN_NO = 8,
  CALC_QUAL_LDB = 18, CALC_QUAL_ALL_LDBS = 20
};
enum { CALC_NAME_MAX = 31, CALC_RANGE_OPEN = 2147483647 };

// What a name becomes: one record per reference value (pooled).
struct calc_ref {
  uint8_t naming;          // CALC_NAMED, CALC_BY_NUMBER; cleared once an object id is found
  char name[35];           // as written, at most 31 characters; an "@" name keeps its "@"
  int32_t field_number;    // "#" references
  int32_t obj_id;          // id space 1 (65 for an element) once resolved; 0 while not
  uint8_t sub_flags;       // CALC_SUB_*
  int32_t occurrence;      // occurrence or element number of the subscript
  int32_t sub_start;       // 1-based substring start, 0 none
  int32_t sub_length;      // substring length, -1 for the rest of the item
  uint8_t qual_kind;       // CALC_QUAL_*
  char qual_name[263];     // screen or block name of the qualifier
  int32_t screen_number;   // window number of a "#" screen qualifier
  int32_t prop_id;         // property named by "->" or @property, 0 none
  int32_t prop_item;       // item of a multi-valued property, -1 every item, 0 none
  edit_item_ref *item;     // while the record is being read or written
  int32_t range_end;       // last occurrence of a range subscript; CALC_RANGE_OPEN: no end
};

// Entry flags of the entry points.
enum {
  CALC_F_BLANK_ENDS = 1,   // a blank ends the expression when no operator waits
  CALC_F_JUXT_CONCAT = 16, // two operands side by side concatenate
  CALC_F_RANGES = 64,      // "a..b" ranges allowed
  CALC_F_KEEP_TEXT = 128,  // a text result stays text (an assignment decides what it is)
};

// Evaluates the expression at *cursor and advances the cursor past it. The
// target's kind on entry names the wanted kind (its kind without VV_TEXT; any
// plain kind when that leaves nothing); a text result becomes an integer,
// double or string as it reads. A target buffer large enough keeps a string
// result; otherwise the target's storage is released and the result moves
// in. The target may be null (the value is dropped). Returns 1 when the
// result is a non-zero integer or boolean, 0 for any other success, or a
// message number (the position of the fault in *error_location when given;
// null for an empty text).
int calc_eval(vorl_value *target, int field, int occurrence, const char **cursor, int flags,
              const char **error_location);

// Parses a reference at *cursor into *out and advances the cursor; 0 or a
// message number (SM_FNUM when the text is not a reference). A substring that
// runs to the end of the item is handed out with length 0.
int calc_parse_ref(calc_ref *out, const char **cursor, int field, int occurrence, int flags,
                    const char **error_location);
// Syntax-checks a reference and advances the cursor; SM_FNUM when the text is
// not one. calc_eval_whole also gives SM_EXCESS when characters remain.
int calc_check_ref(const char **cursor, int field, int flags, const char **error_location);
int calc_eval_whole(const char **cursor, int field, int flags, const char **error_location);

// Syntax-checks an expression without reading or writing any item (the
// script compiler's check): operands are scanned and operators applied to
// kinds only. Advances the cursor; 0 or a message number.
int calc_check_expr(const char **cursor, int field, int flags, const char **error_location);

// Builds the token index, checks the token table and registers the built-in
// "@" rows. A damaged table ends the process with status 2. Called at
// start-up; the entries call it themselves when it was not.
int calc_init(void);

}  // extern "C"

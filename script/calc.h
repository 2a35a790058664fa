// Expression evaluator: the entries the rest of the engine calls.
#pragma once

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

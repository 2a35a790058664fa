// Script calls: how native code hands a call to a script procedure.
#pragma once

#include "script/registry.h"

extern "C" {

// Runs the script procedure that a registry row names, with the standard
// arguments of the installed-function kind. Kind 17: data is the call text.
// Returns the procedure's int value, -1 on error.
int vorl_call_kind(int kind, reg_func_entry *row, int arg, void *data);

// Runs a call text (a name and its arguments): the script procedure or
// installed function it names. Its integer result, -1 on error.
int sm_vorlcall(const char *text);

// On the current frame: nonzero marks it inside the script layer, 0 outside.
// Returns 1 when it was inside before, 0 when outside or when no frame runs.
int sm_set_invorl(int state);

// Field number and occurrence of the current script frame; 0 when no
// script is running (then both stay untouched).
int vorl_frame_context(int *field, int *occurrence);

// Calls the script procedure `name` with argument values (strings) and puts
// its return value into `result` (kind text until the procedure sets one).
// 0, or a message number when the call fails.
int vorl_call_with_values(const char *name, vorl_value *args, int count, vorl_value *result);

// Scopes of vorl_var_find.
enum { VORL_SCOPE_FRAME = 1, VORL_SCOPE_GLOBAL = 2 };
// The script variable `name` visible in the scope (the current frame's local
// and module variables, or the global ones), or null.
void *vorl_var_find(const char *name, int scope);

}  // extern "C"

namespace fw::script {
// Until script procedures can run, tests see the calls handed to the script
// layer through this function (null: the call fails with -1).
using script_call_fn = int (*)(int kind, reg_func_entry *row, int arg, void *data);
script_call_fn set_pending_script_call(script_call_fn fn);
// The same for procedures called from expressions with values.
using value_call_fn = int (*)(const char *name, vorl_value *args, int count, vorl_value *result);
value_call_fn set_pending_value_call(value_call_fn fn);
}  // namespace fw::script

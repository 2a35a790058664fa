// Script calls: how native code, control strings, hooks and expressions call
// script procedures.
//
// A call text is the procedure's name followed by its arguments: words, or
// expressions when the procedure begins with "deref". Each call runs in a
// frame of its own on the script call stack.
#pragma once

#include <cstdint>

#include "script/registry.h"
#include "script/value.h"

extern "C" {

// The kind a result value asks for on entry, plus its mark that the call
// text must not be colon-expanded again (one-shot, cleared by the call).
enum { VORL_NO_EXPANSION = 0x4000 };
// vorl_call_text flags: bit 0 keeps a missing module quiet.
enum { VORL_CALL_QUIET = 1 };

// The exported entries: the procedure's int value (0 when it returned
// something else; -1 on any error), its string (null on error or when it
// returned no string; valid until the next call) or its double (-1.0 on
// error).
int sm_vorlcall(const char *call);
const char *sm_svorlcall(const char *call);
double sm_dvorlcall(const char *call);

// The worker of text calls. Field 0 takes the field, occurrence and context
// flags of the current frame. With `found` set the caller has already looked
// the procedure up (vorl_find_proc). 0, or -1 with the message number as the
// integer result.
int vorl_call_text(const char *call, vorl_value *result, int flags, int field, int occurrence,
                   int context_flags, int found);
int vorl_call_value(const char *call, vorl_value *result);
int vorl_call_into(const char *call, vorl_value *result, int flags);

// Runs the script procedure that a registry row names, with the standard
// arguments of the installed-function kind. Kind 17: data is the call text.
// Returns the procedure's int value, -1 on error.
int vorl_call_kind(int kind, reg_func_entry *row, int arg, void *data);

// A control function, prototyped function or script procedure called by
// name; its result goes into the value. 0 or -1.
int vorl_call_named(const char *call, vorl_value *result);

// Runs the module attached to a field (its edit list: source lines and
// compiled form) with the field-function arguments (field number, text,
// occurrence, flags); the procedure's int value, -1 on error.
int vorl_call_hook_func(const uint8_t *edits, int field, const char *text, int occurrence, int flags);
// The grid and group form: field number, occurrence and flags as arguments;
// `object` is the field the event is about (for the trace).
int vorl_call_hook_func3(const uint8_t *edits, void *object, int field, int occurrence, int flags);

// Calls a procedure with arguments the expression evaluator computed (each
// turned into its text); the values are released. The procedure's return
// value goes into result (a text until the procedure sets a kind). 0, or -1
// with the message number in result (an int) when the call could not be made;
// flags bit 0: a module that cannot be found is not reported.
int vorl_call_with_values(const char *name, vorl_value *values, int count, vorl_value *result, int flags);

// With edits: compiles the current screen's module and starts its top-level
// code; with null: drops the current screen's module.
void vorl_screen_module(const uint8_t *edits);

// On the current frame: nonzero marks it inside the script layer, 0 outside.
// Returns 1 when it was inside before, 0 when outside or when no frame runs.
int sm_set_invorl(int state);

// Field number and occurrence of the current script frame; 0 when no
// script is running (then both stay untouched).
int vorl_frame_context(int *field, int *occurrence);

// The field number, occurrence and flags of the field-module hook call
// running (sm_inquire's SC_AFLDNO, SC_AFLDOCC and SC_AFLDMDT); 0 when none.
int vorl_hook_call(int *field, int *occurrence, int *flags);

// The application-exit state (initially -1; positive when a script asked
// the application to exit); a nonzero value sets it. Returns the state
// before.
int vorl_exit_state(int value);

}  // extern "C"

// Installed-function registry: function lists by kind, hook slots, one dispatcher.
//
// Native functions that the engine, its modules and the application make
// callable by name sit in 16 lists (kinds 15 to 30); single hook functions sit
// in the 21 slots of the hook table (kinds 1 to 14 and 100 to 106). Everything
// is installed through sm_install and called through reg_invoke.
#pragma once

#include <cstdint>

#include "foundation/hooks/installed_functions.h"
#include "script/value.h"

extern "C" {

// Flag bits of reg_func_entry.
enum {
  REG_F_CONTROL = 0x01,   // built-in control function; keeps the row when pruned
  REG_F_NOXFORM = 0x02,   // not called in I_INXFORM mode (except by kind 13)
  REG_F_STRING = 0x04,    // returns a text pointer
  REG_F_EXPR = 0x08,      // arguments in parentheses are expressions
  REG_F_DOUBLE = 0x10,    // returns a double
  REG_F_DISCARD = 0x20,   // result thrown away: 0, "" or 0.0
  REG_F_NOCOLON = 0x40,   // one-shot: next call skips colon expansion
  REG_F_LEFTRIGHT = 0x80, // left-to-right, callee-pops convention (see registry_ffi.cpp)
};

// Argument masks beyond the computed ones.
enum {
  REG_MASK_WHOLE_TEXT = 254,  // prototyped row without prototype: gets the call text
  REG_MASK_INVALID = 255,     // prototype that cannot be parsed: never called
};

// Hook kinds (slots of the hook table).
enum {
  UINIT_FUNC = 1, URESET_FUNC = 2, VPROC_FUNC = 3, CKDIGIT_FUNC = 4,
  KEYCHG_FUNC = 5, INSCRSR_FUNC = 6, PLAY_FUNC = 7, RECORD_FUNC = 8,
  AVAIL_FUNC = 9, ERROR_FUNC = 12, ASYNC_FUNC = 13, STAT_FUNC = 14,
  DFLT_FIELD_FUNC = 100, DFLT_SCREEN_FUNC = 101, DFLT_SCROLL_FUNC = 102,
  DFLT_GROUP_FUNC = 103, DFLT_LDBSCRL_FUNC = 104, EXTERNAL_HELP_FUNC = 105,
  DFLT_WRAP_FUNC = 106,
};

// List kinds.
enum {
  FIELD_FUNC = 15, SCREEN_FUNC = 16, CONTROL_FUNC = 17, SCROLL_FUNC = 18,
  GROUP_FUNC = 19, PROTO_FUNC = 20, TIMEOUT_FUNC = 21, ADDIN_FUNC = 22,
  TIMER_FUNC = 23, MUSDRVR_FUNC = 24, MONITOR_FUNC = 25, CFGMGT_FUNC = 26,
  TP_INITDATA_FUNC = 27, TP_INITPOST_FUNC = 28, GRID_FUNC = 29, CARD_FUNC = 30,
};

enum {
  SM_INSTDEFSCRL = 32831,  // default store driver refused its test call (%s: row name)
  SM_INSTSCROLL = 32832,   // store driver refused its test call (%s: row name)
  SM_NOFUNC = 32906,       // installed function missing
};

// ---- installing (registry.cpp) ----

// Installs hooks (kinds 1..14, 100..106) and list rows (kinds 15..30).
// Hooks: returns a copy of the row that was in the slot before (valid until
// the next hook installation) or null; *count (when given): -1 queries; 0,
// null rows or a row without name and function removes; on return 1 when a
// row was there, 0 when not, -1 when the copy could not be allocated.
// Lists: *count rows are appended (-1 queries, 0 prunes the rows whose flag
// byte is 0); returns the array and stores the new count. When the new array
// cannot be allocated the list stays as it was, null is returned and the
// count receives -1.
void *sm_install(int kind, reg_func_entry *rows, int *count);

// Takes a list (kinds 15..30) out of the registry, leaving it empty: its
// array and count go to *rows and *count (the caller owns them until it
// gives them back). 0, or -1 for another kind.
int reg_list_take(int kind, reg_func_entry **rows, int *count);
// Puts a list taken before back in place of the list there now, which is
// freed. 0, or -1 for another kind.
int reg_list_put(int kind, reg_func_entry *rows, int count);

// Installs a hook row with no name; 0 when the slot was empty, -1 when replaced.
int reg_install_single(int kind, reg_func fn);

// Installs the built-in list as list 20; does nothing after its first call.
void reg_install_builtins(void);

// Makes a procedure of a loaded shared library callable as a prototyped
// function. convention 0 left-to-right, 1 cdecl; result 0 int, 1 text,
// 2 double, 3 none. 0 done; -2 bad arguments or no memory; -1 no loaded
// library has the procedure; -3 installation failed.
int sm_slib_install(const char *prototype, int convention, int result_kind);

// The native int function of list 20 that takes exactly one int, or null.
reg_func reg_find_int_proc(const char *name);

// The row in the hook slot of a kind, or null.
reg_func_entry *reg_hook(int kind);

// The argument mask of a name with prototype: 0 without "(", 255 invalid.
uint8_t reg_arg_mask(const char *name);

// ---- looking up and calling (registry_lookup.cpp, registry_invoke.cpp) ----

// Row for a name in a list kind (15..30); a miss gives the row that sends the
// call to the script layer. Null for another kind or an empty name. The row is
// static and overwritten by the next lookup.
reg_func_entry *reg_lookup(int kind, const char *name);

// Calls a row with the shape of its kind. `data` depends on the kind: a text
// for kinds 1, 16, 17, 19 and 26; for kinds 4, 12, 15, 22, 29 and 30 an array
// of intptr_t words (ints or text pointers: d[0], d[1], ...). Text and double
// results go to result slots read by the two variants below (0 is returned).
int reg_invoke(int kind, reg_func_entry *row, int arg, void *data);
// The text result of the call ("" for a discarding row); may be null.
const char *reg_invoke_string(int kind, reg_func_entry *row, int arg, void *data);
// The double result of the call (0.0 for a discarding row).
double reg_invoke_double(int kind, reg_func_entry *row, int arg, void *data);

// Calls a prototyped row with arguments the expression evaluator computed;
// the result goes into `result`. 0, or -1 when the text result could not be kept.
int reg_call_values(reg_func_entry *row, vorl_value *result, vorl_value *args, int count);

// Copies one argument word of a call text into buf (length characters at
// most) and ends it; a quoted word is unquoted instead.
void reg_arg_copy(char *buf, const char *text, int length);

}  // extern "C"

namespace fw::script {
// Frees every list and hook and forgets the built-ins; used by tests.
void registry_reset();

// Casts any function to the untyped row function.
template <typename F>
reg_func reg_fn(F *f) {
  return reinterpret_cast<reg_func>(f);
}
}  // namespace fw::script

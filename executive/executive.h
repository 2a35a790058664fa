// Form executive: the services start-up and the rest of the engine call.
#pragma once

#include "foundation/hooks/events.h"
#include "foundation/runtime_options.h"

extern "C" {
typedef int (*exe_open_hook_fn)(int op, void *screen);
// Slots of exe_set_open_hook.
enum { EXE_HOOK_SCREEN_OPEN = 0, EXE_HOOK_EXECUTIVE = 1 };
// Ops of the executive hook (exe_executive_hook in EXE_HOOK_EXECUTIVE).
enum {
  EXE_OP_SCREEN_CTRLS = 0,  // (ctrl record context) load a screen's control strings; null frees the current one's
  EXE_OP_OPENED = 1,        // a screen was opened: fill its kov_name field
  EXE_OP_CTRL_KEY = 2,      // (int *key) run the control string bound to the key
  EXE_OP_CTRL_STRING = 3,   // (text) run a control string in a nested loop
  EXE_OP_OPEN_SPEC = 4,     // (text) open the screen a specification names
  EXE_OP_FREE_CTRLS = 5,    // (screen) free a screen's control strings
  EXE_OP_JCTL = 6,          // (text) queue a control string for the JCTL key
};
// Installs the screen-open hook (slot 0) or the executive hook (slot 1) and
// returns the previous one; other slots change nothing and give 0.
exe_open_hook_fn exe_set_open_hook(exe_open_hook_fn fn, int slot);
// The function in an open-hook slot, or null.
exe_open_hook_fn exe_open_hook(int slot);
int exe_executive_hook(int op, void *screen);
int exe_init_ctrls(void);          // application-wide control strings from SMINICTRL
int exe_install_ctrl_funcs(void);  // the ten built-in control functions, kind 20
int sm_jtop(const char *screen);   // runs the executive loop with the initial screen; -1 when it cannot be opened
int exe_close_top(int base_allowed);
int exe_screen_count(void);        // screens on the window stack
int sm_ldb_init(void);
int sm_mouse_init(void);
typedef int (*exe_mouse_hook_fn)(int op, void *data);
extern exe_mouse_hook_fn exe_mouse_hook;
// The key reader's record hook: a recording tool hears of what the display
// writes (EXE_REC_* events); the output filter hears of each flush of the
// terminal output (op EXE_OUT_FLUSH). The engine fills neither slot.
enum { EXE_REC_CLEAR = 7, EXE_REC_SPAN = 8, EXE_REC_ROW = 16 };
enum { EXE_OUT_FLUSH = 3 };
typedef int (*exe_record_hook_fn)(int event, int arg, void *data);
extern exe_record_hook_fn exe_record_hook;
typedef int (*exe_output_filter_fn)(int op, void *data);
extern exe_output_filter_fn exe_output_filter;
int key_toggle_insert(void);
int key_toggle_add_mode(void);
int sm_create_bundle(const char *name);
int sm_append_bundle_item(const char *name);
int sm_append_bundle_data(const char *name, int item, const char *data);
// Builds the key option tables (character routing and translation) from the
// video strings; -6 when out of memory.
int key_tables_init(void);
}

extern "C" {
// Number of windows above the base form; -1 without a screen.
int sm_wcount(void);
// Moves the cursor to an occurrence of a field on the current screen
// (occurrence 0: the field itself); -1 for a bad field or occurrence.
int sm_o_gofield(int field, int occurrence);
// Stores text into an occurrence of a field; 0, or -1 no such item or refused.
int sm_o_putfield(int field, int occurrence, const char *text);
}

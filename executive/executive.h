// Form executive: the services start-up and the rest of the core call.
#pragma once

extern "C" {
typedef int (*exe_open_hook_fn)(int op, void *screen);
// Installs the screen-open hook (slot 0) or the executive hook (slot 1) and
// returns the previous one; other slots change nothing and give 0.
exe_open_hook_fn exe_set_open_hook(exe_open_hook_fn fn, int slot);
int exe_executive_hook(int op, void *screen);
int exe_init_ctrls(void);          // application-wide control strings from SMINICTRL
int exe_install_ctrl_funcs(void);  // the ten built-in control functions, kind 20
int sm_jtop(const char *screen);   // runs the executive loop with the initial screen
int exe_close_top(int base_allowed);
int exe_screen_count(void);        // screens on the form stack
int sm_ldb_init(void);
int sm_mouse_init(void);
typedef int (*exe_mouse_hook_fn)(int op, void *data);
extern exe_mouse_hook_fn exe_mouse_hook;
int key_toggle_insert(void);
int key_toggle_add_mode(void);
int sm_create_bundle(const char *name);
int sm_append_bundle_item(const char *name);
int sm_append_bundle_data(const char *name, int item, const char *data);
// Run-time options 0-91: returns the old value and stores `value` (0xFFFF
// only asks); -1 for an option out of range.
int sm_option(int option, int value);
// Builds the key option tables (character routing and translation) from the
// video strings; -6 when out of memory.
int key_tables_init(void);
}

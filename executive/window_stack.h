// Window stack: the chain of open screens from the base form to the top
// window, the window-open options and viewports.
#pragma once

#include <cstdint>

struct scr_record;

extern "C" {
// The current screen (normally the top window), or null.
scr_record *exe_current_screen(void);
// Makes a screen current without pushing it; used while an operation works
// on another screen than the top one.
void exe_set_current_screen(scr_record *screen);
// Where the current screen is kept, for the window driver's support library,
// which reads it through its services table.
scr_record **exe_current_screen_slot(void);
scr_record *exe_base_screen(void);
scr_record *exe_top_screen(void);

// Puts a screen record on the window stack above the current screen: copies
// size and flags from the template (unless reuse), gives it the next serial
// and the form group being opened, chooses its viewport and makes it current.
// 0, or -1 when memory runs out.
int exe_window_push(scr_record *tmpl, scr_record *screen, int row, int col, int reuse);
// Takes the top window off the stack (the one below becomes current) and
// returns it; null when the stack is empty.
scr_record *exe_window_pop(void);
// Puts a window that was taken off the stack back on top and makes it
// current (the menu bar and the windows kept above it); -1 for null.
int exe_window_relink(scr_record *window);
// 1 when a window with that serial is on the stack.
int exe_window_alive(int32_t serial);
// Number of windows above the base form; -1 without a screen.
int sm_wcount(void);
// Window n counted from the base form (0); n, or -1. *out gets the screen.
int exe_window_by_number(int n, scr_record **out);
// The number of the (nth, when nth > 0) topmost window of that name; -1 none.
int exe_find_window(const char *name, int nth, scr_record **out);
// The number of a window counted from the base form, -1 when not open.
int exe_window_number(const scr_record *screen);

// The engine's system-window flag: while it is set, a window opened is one of
// the engine's own (no entry or exit processing). Returns the old setting.
int exe_system_window(int on);
// Nonzero while the flag is set (the screen manager opens its own windows).
int exe_quiet_open(void);

// The open-submenu count and the submenu flag, which a menu run saves, sets
// and puts back.
void exe_submenu_state_get(int *count, int *flag);
void exe_submenu_state_set(int count, int flag);

void sm_sibling(int flag);
void sm_setsibling(void);

// Window-open options: requests left for the next window pushed.
void exe_opts_sibling_clear(void);
int exe_opts_sibling_get(void);
void exe_opts_webpost_set(void);
void exe_opts_webpost_clear(void);
int exe_opts_webpost_get(void);
void exe_open_opts_viewport(int row, int col, int rows, int cols, int first_line, int first_col);
void exe_opts_viewport_clear(void);
// 1 while a pending viewport waits for the next window pushed.
int exe_opts_viewport_pending(void);
void exe_open_opts_defer_start(void);
void exe_opts_defer_clear(void);
int exe_opts_defer_get(void);
void *exe_opts_save(void);
int exe_opts_restore(void *copy);

// Viewports.
void exe_viewport_set(scr_record *screen, int row, int col, int rows, int cols, int first_line,
                      int first_col);
void sm_viewport(int row, int col, int rows, int cols, int first_line, int first_col);
// Display size the viewports are clamped to (254 x 254 under a presentation driver).
int exe_display_lines(void);
int exe_display_cols(void);
}

// Opening screens as forms and windows, starting them, and closing them.
#pragma once

#include <cstdio>

struct scr_record;
struct cfile;

extern "C" {

// What the screen-file reader hands the executive hook (op 0) for a
// control-string record.
struct exe_ctrl_record_context {
  cfile *stream;
  int count;  // entries in the record
};

int sm_r_window(const char *name, int row, int col);
int sm_d_window(const void *image, int row, int col);
int sm_r_form(const char *name);
int sm_d_form(const void *image);
int sm_r_at_cur(const char *name);
int sm_d_at_cur(const void *image);
// The keyboard open: the input loop in its mode 2.
int exe_open_keyboard(void);
int exe_screen_read_with(cfile *stream, int row, int col, const char *name);
// A member of the open library `number` as a window at (line, column), at the
// cursor, or as the new form; -2 no such library or member, -6 unreadable.
int sm_l_window(int number, const char *member, int line, int column);
int sm_l_at_cur(int number, const char *member);
int sm_l_form(int number, const char *member);
// Opens the screen named by a text with an optional position list; flag 2
// opens it as the new base form. The cursor is advanced past the position.
int exe_open_at_spec(const char **text, int flags);
void exe_cursor_rowcol(int *row, int *col);
int exe_screen_read(int row, int col, cfile *stream);
void exe_screen_start(int flag);
void exe_screen_func(int flags);
int exe_open_error(int code);
// The title of a window (at most 255 characters) into a 256-byte buffer: its
// title edit; in design mode its name and where the editor has it from.
void exe_window_title(scr_record *screen, char *out);
// Fills the "kov_name" field of the screen just opened (executive hook op 1).
void exe_fill_kov_name(void);

// The full path of a file found through the search path (a buffer kept for
// the run, overwritten by the next call), or null.
const char *sm_fi_path(const char *name);
// That file opened for reading in untranslated mode; null on failure.
FILE *sm_fi_open(const char *name);
// Takes the directory off a path (in place) when it is the current one: 1
// stripped, 0 not, -1 on failure.
int exe_fi_strip_cwd(char *path);

int sm_close_window(void);
int sm_close_screen(void);
int sm_submenu_close(void);
int exe_close_top(int allow_base);
int exe_close_loop(int allow_base, int exit_kind);
// Closes the top window with its exit processing (exit kind 0: K_EXIT +
// K_OTHER); 0, or -1 when that processing replaced the window.
int exe_close_window_now(int exit_kind);
int exe_screen_count(void);
// Prints the display image through the local print command (the LP key):
// 0, or -1 when the temporary file cannot be written.
int inp_local_print(void);
// Hands a file to the local print command (option string SO_LPRINT, its
// "%s" standing for the file); without one, shows message SM_LPRINT.
int inp_local_print_file(const char *file);
}

namespace fw::exe {
// Until compiled screens can be read, a screen can be supplied by name
// through this function: it returns a screen record built in memory (the
// executive pushes it as it stands), or null for no such screen.
using screen_source_fn = scr_record *(*)(const char *name);
screen_source_fn set_screen_source(screen_source_fn fn);
}  // namespace fw::exe

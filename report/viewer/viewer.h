// The report viewer: a report-output metafile shown page by page on the
// screen "rwview" of the report writer's system library, its menu script
// "rwviewmn", and the page display behind it (a character one placing the
// page's objects on whole cells, a graphical one placing them at pixels
// through the presentation layer).
#pragma once

struct rwd_metafile;
struct rw_invocation;

extern "C" {

// Ops of the page display.
enum {
  RWV_DISPLAY_START = 0,
  RWV_DISPLAY_PAGE = 1,
  RWV_DISPLAY_END = 2,
  RWV_DISPLAY_ACTUAL = 4,
  RWV_DISPLAY_FIT = 5,
  RWV_DISPLAY_IS_FIT = 6
};

// Viewer command codes (sm_rw_view_menu) and display modes.
enum {
  RWV_CMD_EXIT = 0, RWV_CMD_OPEN, RWV_CMD_SAVE, RWV_CMD_SAVE_PDF, RWV_CMD_FIRST, RWV_CMD_PREV,
  RWV_CMD_NEXT, RWV_CMD_LAST, RWV_CMD_PAGE, RWV_CMD_SCROLL_DOWN, RWV_CMD_SCROLL_UP,
  RWV_CMD_ZOOM_IN, RWV_CMD_ZOOM_OUT, RWV_CMD_ACTUAL, RWV_CMD_FULL, RWV_CMD_FIT, RWV_CMD_COPY
};

// The silent report error that stops a run whose viewer was closed.
enum : unsigned { RWV_VIEWER_CLOSED = 0x04010000u };

typedef int (*rwv_display_fn)(int op, rwd_metafile *reader, void **slot);

// The page display in force (the graphical one, or the character one that
// the viewer's start-up installs when no presentation hook is present).
rwv_display_fn rwv_display_get(void);
void rwv_display_set(rwv_display_fn display);
int rwv_display(int op, rwd_metafile *reader, void **slot);
int rwv_text_display(int op, rwd_metafile *reader, void **slot);
int rwv_gui_display(int op, rwd_metafile *reader, void **slot);
// PR_HIDDEN set to `flag` on every open window but "rwview".
void rwv_hide_other_windows(int flag);

// The pixel position of a column and line of the current screen (0, else
// -1): the presentation layer's, filled in by start-up before the report
// writer's GUI start. The graphical display reads its cell size through it;
// empty, the cell size stays as it was.
typedef int (*rwv_translate_coords_fn)(int column, int line, int *x, int *y);
void rwv_set_translate_coords(rwv_translate_coords_fn translate);
rwv_translate_coords_fn rwv_translate_coords(void);

int rwv_viewer_init(void);
int rwv_viewer_menu_unload(void);
int rwv_view_metafile(rw_invocation *invocation, int mode);
int rwv_view_file(const char *name, int mode);
int rwv_run_progress(int stage);
rwd_metafile *rwv_current_reader(void);

// Installed functions.
int sm_rw_view_menu(const char *command);
int sm_rw_view_update(void);
int sm_rw_view_resize_func(int old_rows, int old_cols, int rows, int cols);
int sm_rw_view_screen_func(char *name, int flags);
int toolbar_config(void);

}  // extern "C"

#include <string>

namespace fw::report {
// The invocation that plays `file` onto the PDF driver into `output`, a
// backslash put before every quote and backslash of either name so that no
// name adds options.
std::string viewer_pdf_invocation(const char *file, const char *output);
}  // namespace fw::report

// The Windows display driver's global state: one static record reached
// through one pointer, which the driver's set-up hands to the presentation
// layer as its driver context. Handles are kept as plain pointers so that the
// record reads the same in the code that needs no Win32.
#pragma once

#include <cstdint>

extern "C" {

struct pi_globals;

// The metrics block: widget margins and the check-box size.
struct mw_metrics {
  int widget_margin_x;
  int widget_margin_y;
  int check_box_size;
};

// The timer block: the running thread timer's id, 0 when none.
struct mw_timer_block {
  uintptr_t id;
};

// Flags word of mw_globals.
enum {
  MW_F_ENDING = 0x1,
  MW_F_HELP_MODE = 0x2,
  MW_F_WAIT_CURSOR = 0x4,
  MW_F_FRAME_DISABLED = 0x10,
  MW_F_LAYOUT = 0x20,
  MW_F_RESIZING = 0x40,
  MW_F_MOUSE_PENDING = 0x80,
  MW_F_3D_FORMS = 0x100,
  MW_F_3D_CONTROLS = 0x200,
  MW_F_WALLPAPER_CENTRED = 0x400,
  MW_F_KEEP_IN_MDI = 0x800,
  MW_F_ENABLING = 0x1000,
  MW_F_DESTROYING = 0x2000,
  MW_F_OLE = 0x4000,
  MW_F_MULTI_MONITOR = 0x8000,
};

struct mw_globals {
  int length;
  mw_timer_block *timer;
  void *output_window;
  mw_metrics *metrics;
  void *palette;
  void *menus;
  pi_globals *presentation;
  char *app_name;
  char *frame_title;
  char *ini_path;
  char *help_file;
  char *editor_help_path;
  int show_command;
  void *wallpaper;
  void *frame;
  void *mdi_client;
  void *status_bar;
  void *intro_window;
  void *intro_image;
  void *file_box[3];
  void *window_menu;
  void *shared_popup;
  void *accelerators;
  unsigned flags;
  void *app_font;
  void *app_icon;
  void *arrow_cursor;
  void *wait_cursor;
  void *help_cursor;
  void *file_dialog[2];
  int move_threshold;
  void *mdi_client_proc;
  intptr_t (*menu_hook)(int code, void *menu, void *data);
  // Text drag and drop: where a drag of this program started and from which
  // window, whether the pointer has since left the threshold square, and the
  // dropped text (global memory) while the paste reads it.
  int drag_press_x, drag_press_y;
  void *drag_source;
  int drag_moved_away;
  void *drop_text;
  void *instance;
  void *previous_instance;
  void *msg_filter_hook;
  void *info_dc;
  void *resource_instance;
  uint16_t atoms[3];
  void *dde_data;
  void *dde_aliases;
  void *dde_ole[6];
  void *tooltip;
  void *window_under_mouse;  // recorded at WM_NCHITTEST by the widget windows
};

// The one record, and the other driver globals that belong with it.
mw_globals *mw_globals_get(void);
// Back to the start-up state (tests): every field and the other globals.
void mw_globals_reset(void);

}

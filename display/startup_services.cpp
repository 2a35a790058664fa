// Display services that start-up and shutdown call before the character
// display is built.
#include "display/display.h"
#include "display/video.h"
#include "foundation/memory.h"

int disp_first_row = 0;
unsigned char disp_busy[2] = {0, 0};
int mline_status_attr = 7;
chart_hook_fn chart_hook = nullptr;
int disp_option_mask = 15;  // cleared when a notification hook is installed

extern "C" {
// PENDING: menu manager and character-mode menu display driver.
int sm_mncrinit6(void) { return 0; }
int sm_mnscript_load(int scope, const char *name) { return -3; }  // no menu manager yet
int sm_mnscript_unload(int scope, const char *name) { return 0; }
int mn_display_driver_installed(void) { return 0; }
int disp_free_work_buffers(void) {
  disp_release_buffers();
  return 0;
}
// PENDING: scroll-store drivers (slots 102 and 104, sm_mbscroll, the list).
int disp_terminate_scroll_drivers(void) { return 0; }
// PENDING: chart engine (descriptor check and the library closed at exit).
int chart_desc_check(void) { return 0; }
void chart_atexit_register(void) {}
// Display geometry from the terminal description.
int disp_usable_lines(void) { return fw::display::term().status_row; }
int disp_physical_lines(void) { return fw::display::term().lines; }
int disp_columns(void) { return fw::display::term().columns; }
unsigned disp_extra_attr_word(void) { return 0; }
}

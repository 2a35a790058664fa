// Display services that start-up and shutdown call before the character
// display is built.
#include "display/display.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"

int disp_first_row = 0;
unsigned char disp_busy[2] = {0, 0};
int mline_status_attr = 7;
int disp_option_mask = 15;
chart_hook_fn chart_hook = nullptr;

extern "C" {
// PENDING: menu manager and character-mode menu display driver.
int sm_mncrinit6(void) { return 0; }
int sm_mnscript_load(int scope, const char *name) { return -3; }  // no menu manager yet
int sm_mnscript_unload(int scope, const char *name) { return 0; }
int mn_display_driver_installed(void) { return 0; }
// PENDING: status bar, status line and busy cursor of the character display.
int sbar_init(void) { return 0; }
int mline_show_status(const char *text, int attribute) { return 0; }
int sm_delay_cursor(int mode) { return 0; }
// PENDING: character display (buffer reset, terminal clear, attributes).
int disp_reset_buffers(void) { return 0; }
int disp_clear_screen(void) { return 0; }
int disp_set_attribute(int attribute) { return 0; }
int disp_free_work_buffers(void) {
  disp_release_buffers();
  return 0;
}
// PENDING: scroll-store drivers (slots 102 and 104, sm_mbscroll, the list).
int disp_terminate_scroll_drivers(void) { return 0; }
// PENDING: chart engine (descriptor check and the library closed at exit).
int chart_desc_check(void) { return 0; }
void chart_atexit_register(void) {}
// PENDING: character display (graphics characters and the values of video
// string 69 derived from the video strings).
int disp_video_settings(void) { return 0; }
// Display geometry from the video file; before one is loaded a 24-line,
// 80-column terminal is assumed.
int disp_usable_lines(void) {
  int n = sm_inquire(I_NLINES);
  return n > 0 ? n : 24;
}
int disp_physical_lines(void) {
  int n = sm_inquire(I_MXLINES);
  return n > 0 ? n : 25;
}
int disp_columns(void) {
  int n = sm_inquire(I_NCOLMS);
  return n > 0 ? n : 80;
}
unsigned disp_extra_attr_word(void) { return inq_display_state()->extra_attr; }
}

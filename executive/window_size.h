// Window move, resize and offset from the keyboard or the mouse, and the
// display size changing under the windows.
#pragma once

#include <string>

struct scr_record;

extern "C" {
// Interactive window mode in move mode from the keyboard: 0, or -1 refused.
int sm_winsize(void);
// mode: 0 move, 1 resize, 2 offset, 3 horizontal bar, 4 vertical bar; drag 1
// when a press on a border started it; keys (may be null): keys[0] = count,
// used from the last before the keyboard is read. 0 done, -1 refused/failed.
int exe_winsize_mode(int mode, int drag, const int *keys);
// Activates the next window and ends.
int exe_winsize_next(void);
// Applies one direction key to the working state, repeat times.
void exe_winsize_step(int key, int mode, int repeat);
void exe_winsize_enter(int flag);
// New display size: 0, -1 under a presentation driver or outside 1..254.
int sm_resize(int rows, int cols);
// sm_resize without the repaint.
int exe_display_resize(int rows, int cols);
}

namespace fw::exe {
// One axis of the working state: display positions of the window's first and
// last visible cell and of the screen's cell 0, and the largest display and
// screen positions.
struct WinsizeAxis {
  int first = 0, last = 0, origin = 0, dmin = 0, dmax = 0, smax = 0;
};
struct WinsizeState {
  WinsizeAxis axis[2];  // rows, then columns
  int mode = 0;
  int row_step = 2, col_step = 2;
  bool resized = false;
  bool active = false;
  bool menu_installed = false;  // the size menu was installed by the mode
  int saved_emphasis = 0;
  bool had_message = false;  // the status line's message while the mode runs
  std::string saved_message;
  int saved_attr = 0;
};
WinsizeState &winsize_state();
// Loads the state from a screen's viewport / applies it back.
void winsize_load(scr_record *s);
void winsize_apply(scr_record *s);
}  // namespace fw::exe

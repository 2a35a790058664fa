// Form executive: state and helpers shared by the executive's own files.
#pragma once

#include <cstdint>

#include "executive/keys.h"
#include "screen/objects.h"


// Screen flags used by the executive beyond those the object model names.
enum : uint32_t {
  SF_ENTERED = 0x200,
  SF_ENTRY_PENDING = 0x1000000,  // reload local data blocks; also held while a screen function runs
  SF_OPENING = 0x2000000,
  SF_QUIET = 0x8000000,  // quiet or system window: no entry or exit processing
  SF_HAS_ZOOMS = 0x20
};

// Screen-function flags.
enum { K_ENTRY = 0x80, K_EXIT = 0x10, K_EXPOSE = 0x100, K_OTHER = 5, K_WEBPOST = 0x800 };

// Integer settings read and set through sm_inquire and sm_iset.
enum { EXE_I_TOUCH = 7, EXE_I_INXFORM = 8, EXE_I_NOWSEL = 9, EXE_I_NLINES = 16384, EXE_I_NCOLMS = 16385 };

// Message numbers of the executive (those of reading screens are in
// screen/form_format.h).
enum { KM_NOJWIN = 33221, KM_QTERMINATE = 33218, SM_FRMDATA = 32781, SM_NOFORM = 32782, SM_FRMERR = 32783 };

// Viewport of a screen: first and last visible line and column live in the
// screen's window_state bytes (255 while unset), the display origin in
// win_row and win_col.
inline uint8_t &vp_first_line(scr_record *s) { return s->window_state[0]; }
inline uint8_t &vp_first_col(scr_record *s) { return s->window_state[1]; }
inline uint8_t &vp_last_line(scr_record *s) { return s->window_state[2]; }
inline uint8_t &vp_last_col(scr_record *s) { return s->window_state[3]; }

namespace fw::exe {

// The executive loop's globals.
struct ExitState {
  int exit_level = -1;          // the loop returns when the current serial is below it
  int pending_key = 0;          // taken instead of reading input; 32766 ends the loop
  int opening_group = -1;       // form group of the windows opened now
  int last_noted_serial = -1;   // last form the loop noted on the form stack
};
ExitState &exit_state();

// The window stack's run-wide pointers.
struct WindowStack {
  scr_record *base = nullptr;     // bottom (the base form)
  scr_record *top = nullptr;      // top window
  scr_record *current = nullptr;  // usually the top; operations may make another current
  int32_t serial = 0;             // last serial given
  const char *open_name = nullptr;  // name of the screen being opened
  int submenu_count = 0;
  // The submenu flag: set when a submenu window opens or closes, put back to
  // option OP_SUBMENU once every submenu is closed; while it is set the input
  // loop opens no submenu of the current menu item by itself.
  int submenu_flag = 0;
  int quiet_open = 0;
  int screen_func_mode = 1;         // 1: windows revealed or left run their entry and exit processing
};
WindowStack &windows();

// Unlinks a window from the stack (any position) and relinks it directly
// above `below` (null: at the bottom).
void link_above(scr_record *window, scr_record *below);
void unlink_window(scr_record *window);

// Integer settings helpers.
int inq(int code);
void iset(int code, int value);

// Busy refusal shared by the form and window openers: true when refused.
bool busy_refused();

// After functions ran during validation: the element of field f showing the
// occurrence (else its first element) on the same screen; null when the
// current screen changed.
fld_element *find_again(scr_record *screen, int32_t serial, fld_record *f, int occurrence);

// Resets every executive module; used by tests.
void reset_all();
void reset_windows();
void reset_ctrls();
void reset_form_stack();
void reset_keys();
void reset_cursor_position();
void reset_globals();
void reset_wselect();

}  // namespace fw::exe

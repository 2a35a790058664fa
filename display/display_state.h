// Character display: the state shared by its modules.
#pragma once

#include <cstdint>

#include "foundation/hooks/presentation.h"
#include "screen/objects.h"

namespace fw::display {

struct DisplayState {
  bool attr_known = false;     // last_attr holds what the terminal shows
  uint32_t last_attr = 0;      // attribute last sent (masked)
  bool full_repaint = true;    // the window stack changed: draw rows from the bottom
  bool cursor_shown = false;   // cursor visible on the terminal
  int cursor_style = 0;        // style last sent
  bool cursor_wanted = true;   // sm_c_on / sm_c_off
  int input_cursor_style = 0;  // the key reader's style (insert mode)
  bool clear_pending = false;  // a window clear is scheduled
  int phys_row = -1;           // remembered terminal cursor, -1: unknown
  int phys_col = -1;
  bool bell_pending = false;   // rung at the next flush of the status line
  bool cursor_resync = false;  // the next flush must place the cursor again
  int pos_interval = 0;        // cursor-position display, 0: off
  uint32_t flag_word = 0;      // display flags (0x8000: ask before dropping an inherited size)
};

DisplayState &state();

// Whether output is suppressed (the engine runs without a screen).
bool output_off();
// Whether a presentation driver draws the screens.
bool gui();
// Terminal hook calls.
int term_call(int op, int arg, void *data);
inline int term_control(int sub, void *data = nullptr) { return term_call(PI_IO_CONTROL, sub, data); }

// Setup values the display reads: run-time options by number.
enum {
  SV_HILIGHT_CURRENT = 3, SV_IND_OPTIONS = 29, SV_IND_PLACEMENT = 30, SV_SB_OPTIONS = 31,
  SV_GA_SELMASK = 47, SV_GA_SELATT = 48, SV_GA_CURMASK = 49, SV_GA_CURATT = 50, SV_EMPHASIS = 53,
  SV_FE_KEEPATTRS = 54, SV_FE_SETATTRS = 55, SV_FE_SWATTRS = 56, SV_AC_KEEPATTRS = 57,
  SV_AC_SETATTRS = 58, SV_AC_SWATTRS = 59, SV_WWTAB = 71, SV_TXT_SELECT_MASK = 79,
  SV_TXT_SELECT_ATTR = 80, SV_MB_ACCATT = 87
};
// IND_OPTIONS bits and IND_PLACEMENT values.
enum { IND_SHIFT = 3, IND_SCROLL = 12 };
enum { IND_FULL = 0, IND_FLDENTRY = 256, IND_FLDLEFT = 512, IND_FLDCENTER = 768, IND_FLDRIGHT = 1024 };
int setup_value(int id);

// Run-time options the message display reads.
enum {
  OPT_ER_ACK_KEY = 14, OPT_ER_KEYUSE = 15, OPT_ER_SP_WIND = 16, OPT_EMSGATT = 17,
  OPT_QUIETATT = 18, OPT_STEXTATT = 19, OPT_QMSGATT = 24, OPT_SMSGBKATT = 32,
  OPT_SMSGPOS = 33, OPT_MESSAGE_WINDOW = 77
};
int option(int number);

// The element's display attribute (see disp_element_attribute).
uint32_t element_attribute(fld_element *e, bool drawing);

// The window stack from the current (top) window down.
scr_record *top_window();

// Whether a character-mode menu is being run (no emphasis meanwhile).
bool menu_running();
// An attribute with the emphasis of a window at a level (1 contents, 5 border).
uint32_t emphasised(scr_record *window, uint32_t attribute, int level);
// The shadow of an emphasised window on a row of the composition buffers.
void draw_shadow(scr_record *window, int row, int from, int to);

// Screen flags the display keeps on windows beyond those the object model
// names: the active mark of the emphasis, the fast-clear mark.
enum : uint32_t { SF_ACTIVE = 0x40, SF_FAST_CLEAR = 0x400 };
// The cursor-off flag of a form.
enum : uint32_t { SF_CURSOR_OFF = 0x800 };

}  // namespace fw::display

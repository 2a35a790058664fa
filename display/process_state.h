// The character display's process-wide state: one object, its parts each
// commented. fw::display::reset() puts it back (tests). The variables the
// display exports by name (disp_first_row, disp_busy, mline_status_attr,
// disp_option_mask) and the chart hook slot stay where display.h declares
// them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "display/display_state.h"
#include "display/message_line.h"
#include "display/status_bar.h"
#include "display/tab_decks.h"
#include "display/video.h"
#include "display/work_buffers.h"
#include "screen/objects.h"
#include "foundation/hooks/installed_functions.h"


namespace fw::display {

// The work buffers (work_buffers.cpp).
struct WorkBufferState {
  disp_work_buffers disp = {};  // the buffers; all null until the first allocation
};

// The video strings (video.cpp).
struct VideoState {
  const char *const *table = nullptr;  // installed strings, null: none
  disp_term term{};
};

// The character terminal driver (terminal/term_driver.cpp).
struct Cell {
  char ch = ' ';
  uint32_t attr = 7;
  bool known = false;  // false: the terminal may show anything here
};
struct TermDriverState {
  int in_fd = 0, out_fd = 1;
  std::string out;            // output not yet flushed
  long written = 0;
  int lines = 0, cols = 0;
  std::vector<Cell> shadow;   // what the terminal shows
  int row = -1, col = -1;     // terminal cursor, -1: unknown
  bool attr_known = false;
  uint32_t attr = 7;          // attribute the terminal writes with
  std::map<uint32_t, std::string> sgr;  // attribute sequences already built
  int clear_slots[12] = {};   // attribute made current by the display (for clears)
  // The terminal was given back while the program goes on (a command runs):
  // the shell screen's cursor was saved there, so that what the command
  // writes below it is erased when the display is taken again.
  bool place_saved = false;
  bool plain = false;         // every cleared cell sent, no shortcuts (tests compare with it)
  bool off_pending = false;   // the cursor is to be hidden before the next cell is written
  int cursor_shown = -1;      // what the terminal's cursor last was told: 1 shown, 0 hidden, -1 unknown
};

// The status bar (status_bar.cpp); its records are in status_bar.h.
struct BarState {
  sbar_bar *current = nullptr;
  std::vector<sbar_bar *> stack;  // pushed bars, last pushed at the back
  bool timer_installed = false;
  bool insert_mode = true;  // the key reader's mode, for the overwrite section
};

// Showing messages (messages_display.cpp).
struct MessageState {
  bool hint_shown = false;
};

// Message windows (message_window.cpp).
struct SavedKeys {
  int routing[11];
  int xlate[11];
};
struct MessageWindowState {
  std::vector<SavedKeys> saved;
};

// The line formatter (drawing.cpp).
struct LineFormatter {
  const char *cursor = nullptr;  // where the next call continues
};

// Tab decks (tab_decks.cpp, tab_events.cpp).
struct TabState {
  bool laying_out = false;   // a deck layout runs; it is not entered again
  bool in_event = false;     // a card function runs for `event`
  tab_card_event event{};    // its field-function record
};

// The cursor-position display on the status line (cursor_position.cpp).
struct CursorPosition {
  int interval = 0;          // idle interval of the display, 0: off
  bool saved = false;        // an idle hook was saved at the last start
  reg_func_entry saved_row{};  // that idle hook
  std::string saved_name;    // its name, kept apart from the registry's copy
  int last_row = -1, last_col = -1;  // the position last shown
  char text[8] = "000,000";  // its text
  bool writing = false;      // guards the status-line hook against re-entry
};

// A popup the pointer asked for over a form (popup_return.cpp).
struct PopupRequest {
  bool asked = false;            // a popup was asked for and not yet returned from
  scr_record *form = nullptr;    // the form it was asked for on
  fld_record *field = nullptr;   // the field under the pointer
  int col = 0;                   // the pointer's display column
};

// The soft-key labels under the status line (soft_keys.cpp).
struct SoftKeyState {
  int bank = 0;        // the label set shown: soft key n stands for PF n + bank x labels
  bool dirty = true;   // the label line is to be written again
};

// The status line's cells as inquiry last copied them out.
struct StatusCopy {
  char text[257] = {};      // its text, zero-ended
  uint32_t attrs[256] = {};  // its cell attributes
};

struct State {
  DisplayState shared;                 // what the display modules share: the cursor, the attribute in force
  WorkBufferState work_buffers;        // row texts, attributes and dirty ranges
  VideoState video;                    // the installed video strings and the terminal description
  TermDriverState terminal;            // the character terminal driver: its output and shadow
  mline_state message_line;            // the message and status line
  BarState status_bar;                 // the status bar and the bars pushed under it
  MessageState messages;               // message display
  MessageWindowState message_windows;  // key options saved under each open message window
  LineFormatter formatter;             // the line formatter
  StatusCopy status_copy;              // the status line as inquiry last copied it
  CursorPosition cursor_position;      // the cursor-position display
  PopupRequest popup;                  // the pointer's popup request
  TabState tabs;                       // tab-deck layout and card events
  SoftKeyState soft_keys;              // the soft-key label set and its line
};

State &process_state();

}  // namespace fw::display

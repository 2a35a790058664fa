// Character display: the terminal description read from the video strings.
//
// The video file holds 82 numbered strings. The numbers below are the ones
// the character display and its terminal driver read; the loader gives some
// of them a meaning of its own (lines, columns, masks, key time-out).
#pragma once

#include <cstdint>

enum disp_video_number {
  VS_LINES = 2,          // first byte: display lines
  VS_COLUMNS = 3,        // first byte: display columns
  VS_CURSOR_POS = 4,     // cursor addressing: %i makes both 1-based, %d row then column
  VS_CLEAR_SCREEN = 5,   // clear the whole screen
  VS_CLEAR_EOL = 6,      // clear to the end of the line
  VS_CURSOR_ON = 7,
  VS_CURSOR_OFF = 8,
  VS_BELL = 9,
  VS_ATTR_RESET = 10,    // all attributes off
  VS_CURSOR_INSERT = 12, // cursor style for a nonzero style (alternate cursor)
  VS_CURSOR_NORMAL = 13, // cursor style for style 0
  VS_ENTER = 14,         // sent when the driver takes the terminal
  VS_LEAVE = 15,         // sent when it gives the terminal back
  VS_CLEAR_AREA = 16,    // first byte: 1 areas can be cleared, 2 also in reverse video
  VS_LMASK = 17,         // two bytes: line-drawing attribute mask
  VS_FG_COLOR = 18,      // foreground colour, %d the colour code
  VS_BG_COLOR = 19,      // background colour, %d the colour code
  VS_AMASK = 23,         // two bytes: attribute capability mask
  VS_TEXT_VIDEO = 24,    // two bytes: attributes that take a screen position (text-video attributes)
  VS_STATUS_LINE = 29,   // the terminal's own status line (empty: none)
  VS_SLOT_FIRST = 30,    // 30-38: switch attribute slots 0-8 on
  VS_SLOT_BHILIGHT = 39, // switch slot 11 (bright background) on
  VS_COLOR_CODES = 41,   // eight digits: terminal colour of engine colours 0-7
  VS_BORDER_SETS = 42,   // eight characters per border style
  VS_BOX_SETS = 43,      // thirteen characters per box style
  VS_INDICATORS = 44,    // seven indicator characters
  VS_POS_INTERVAL = 62,  // decimal: cursor-position display interval
  VS_CHECK_MARK = 67,
  VS_DISPLAY_VALUES = 69, // decimal numbers: dim mask, dim set, active mask, active set, status-line mask
  VS_KEY_TIMEOUT = 73,   // first byte: key-sequence time-out in tenths of a second
  VS_GROUP_MARKS = 78,   // selected and unselected group markers
  VS_DROP_DOWN = 80,
  VS_SCROLL_BAR = 81,    // eight scroll-bar characters
  VS_COUNT = 82
};

extern "C" {
// The video string of a number, never null ("" when empty or out of range).
const char *disp_video(int number);
// Installs a table of 82 strings (null entries are empty) as the video
// strings and derives the display settings from them; null uninstalls it.
void disp_video_install(const char *const *table);
// Derives the character display's settings from the video strings.
int disp_video_settings(void);
// The output character map of the terminal (256 bytes), null when none is
// installed; chart texts pass through it on their way out.
extern const unsigned char *disp_out_charmap;
}

// The terminal description as the display uses it.
struct disp_term {
  int lines;               // display lines, status line included when it is the last row
  int columns;
  int status_row;          // logical status row = usable lines
  bool own_status_line;
  uint32_t amask;          // attribute capability mask
  uint32_t text_video;     // attributes that take a screen position
  uint32_t lmask;          // line-drawing attribute mask
  uint32_t tracked;        // REVERSE | DIM once a description was read
  bool colours;            // shows background colours
  int clear_area;          // 0 none, 1 plain, 2 also reverse video
  bool clear_eol;
  bool bell;
  bool cursor_style;       // has a cursor-style string
  bool alt_cursor;
  bool bottom_right_ok;
  int pos_interval;
  char colour_code[8];     // terminal colour digits of engine colours
  uint32_t dim_mask, dim_set;        // emphasis of inactive windows: (attr AND mask) OR set
  uint32_t active_mask, active_set;  // emphasis of the active window's border
  uint32_t status_amask;   // attributes the status line can show
};

namespace fw::display {
const disp_term &term();
// The terminal reports a new size.
void term_resize(int lines, int columns);
// Fills the border-set (8) or box-set (13) characters of a style.
void border_chars(int style, char out[8]);
void box_chars(int style, char out[13]);
char indicator_char(int index);
char scroll_char(int index);
}  // namespace fw::display

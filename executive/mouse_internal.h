// Mouse support: what its files share.
#pragma once

struct scr_record;
struct fld_element;

namespace fw::exe {

// Hit types of the element under the mouse on a character display.
enum {
  HIT_DATA = 0,         // on the element's data
  HIT_MARK = 1,         // on a group's checklist mark before it
  HIT_SCROLL_UP = 2,    // the scroll-up indicator above the array
  HIT_SCROLL_DOWN = 3,  // the scroll-down indicator below it
  HIT_SHIFT_LEFT = 4,   // the left shift indicator
  HIT_SHIFT_RIGHT = 5,  // the right shift indicator
  HIT_SCROLL_BAR = 6,   // the array's vertical scroll bar
  HIT_SHIFT_BAR = 7,    // the field's horizontal shift bar
  HIT_DROP_DOWN = 8     // an option menu's or combo box's drop-down arrow
};

// Display rows the mouse can reach (the status line and soft-key line included).
int mouse_display_rows();
// The topmost shown window covering a display cell, or null.
scr_record *mouse_window_at(int row, int col);
// The element of a window under a display cell and its hit type; null when none.
fld_element *mouse_element_at(scr_record *window, int row, int col, int *hit);
// Help mode on or off, with the message line's text kept while it is on.
int mouse_help(bool on);
// Callback op 15: acts on a key in the input loop (answers 0-3).
int mouse_act(int *key);

}  // namespace fw::exe

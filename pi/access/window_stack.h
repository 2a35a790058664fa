// The core's window stack as the presentation layer reads it: screens from
// the base form up, their window ids, and selecting one.
#pragma once

#include <cstdint>

struct scr_record;

extern "C" {

// Modes of pi_find_screen.
enum {
  PI_FIND_OF_FIELD = 4,    // argument: a field record
  PI_FIND_OF_TEXT = 11,    // argument: a display text
  PI_FIND_OF_BOX = 12,     // argument: a box
  PI_FIND_NTH_UP = 18,     // argument: n, counted up from the base form
  PI_FIND_BY_FILE = 19,    // argument: a screen-file name
  PI_FIND_BY_WINDOW = 20   // argument: a window id
};

scr_record *pi_current_screen(void);
scr_record *pi_window_below(scr_record *screen);
scr_record *pi_window_above(scr_record *screen);
int pi_screen_on_stack(scr_record *screen);
int32_t pi_window_id(scr_record *screen);
// Null when not found; mode 18 gives the current screen for an n beyond the top.
scr_record *pi_find_screen(int mode, intptr_t argument);
// 1 when both are on the stack and, going down from the higher of the two,
// it and every screen passed before the lower one carry the sibling flag.
int pi_window_is_below(scr_record *a, scr_record *b);
scr_record *pi_window_stack_top(void);
scr_record *pi_base_window(void);
// With a screen: the current screen is pushed and the screen made current;
// with null: the pushed one comes back (an error report when none was
// pushed). The view variant also puts the screen's viewport back on the pop.
int pi_fake_wselect(int mode, scr_record *screen);
int pi_fake_wselect_view(int mode, scr_record *screen);
// 1 for a screen in design mode (shown by the editor, not run).
int pi_screen_design_mode(scr_record *screen);
// Makes the screen current with sm_wselect; -1 when it is not on the stack.
int pi_select_screen(scr_record *screen);

}

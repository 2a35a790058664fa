// Key acquisition, the input loop, window opening and the screen manager's
// flush: the executive services the character display and its messages call.
#pragma once

#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/screen_open.h"

extern "C" {
// Discards all pending input: keys pushed back and the terminal's queue.
void key_flush_typeahead(void);
// Brings the display up to date; sm_m_flush writes only the status line.
void sm_flush(void);
void sm_m_flush(void);
// Puts the terminal cursor at a display cell (clamped to the display in
// character mode); nothing when it is already there.
void inp_put_cursor(int row, int column);
}


// Key acquisition, the input loop, window opening and the screen manager's
// flush: the executive services the character display and its messages call.
#pragma once

extern "C" {
// The next logical key.
int sm_getkey(void);
// Pushes a key back; it is read next.
int sm_ungetkey(int key);
// Waits up to `tenths` tenths of a second for a key, leaving it pending;
// nonzero when one is there.
int sm_keyhit(int tenths);
// The abort flag before the call; -2 (ABT_NOCHANGE) only asks.
int sm_isabort(int value);
// Discards all pending input.
void key_flush_typeahead(void);
// Key options: 0 routing (1 EXECUTE, 2 RETURN), 2 translation; the old value.
int sm_keyoption(int key, int option, int value);
// Runs the input loop on the current screen; the key that ended it.
int sm_input(int mode);
// Brings the display up to date; sm_m_flush writes only the status line.
void sm_flush(void);
void sm_m_flush(void);
// Opens a screen file as a window at (row, column): 0 or an error code.
int sm_r_window(const char *name, int row, int column);
// Closes the current window.
int sm_close_screen(void);
}

// Logical keys the display reads.
enum {
  KEY_CLWIN = 256, KEY_EXIT = 259, KEY_XMIT = 260, KEY_MOUS = 294, KEY_ABORT = 4097,
  KEY_LEAVE = 32766
};
enum { ABT_NOCHANGE = -2, ABT_DISABLE = -1, ABT_OFF = 0, ABT_ON = 1 };

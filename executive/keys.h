// Key acquisition: the unget stack, play-back, the terminal, byte sequences
// translated to logical keys, routing options, timers inside the key wait.
#pragma once

struct reg_func_entry;
struct key_xlate_table;

// Abort flag values.
enum { ABT_ON = 1, ABT_OFF = 0, ABT_DISABLE = -1, ABT_NOCHANGE = -2 };
// sm_keyoption kinds.
enum { KEY_ROUTING = 0, KEY_GROUP = 1, KEY_XLATE = 2 };
// Routing bits.
enum { KEY_EXECUTE = 1, KEY_RETURN = 2, KEY_ROUTE_BITS = 3 };
// Logical keys the executive and the display act on.
enum {
  KEY_CLWIN = 256, KEY_CLAPP = 258, KEY_EXIT = 259, KEY_XMIT = 260,
  KEY_ABORT = 4097, KEY_JCTL = 4101, KEY_LEAVE = 32766, KEY_AUTO = 32767
};
// Immediate logical keys.
enum { KEY_INS = 271, KEY_LP = 272, KEY_REFR = 286, KEY_SFTS = 291, KEY_DBUG = 297, KEY_ADDM = 309 };

extern "C" {
int sm_getkey(void);
// The input loop's reader: as sm_getkey, but the driver is asked for keys
// without the presentation layer's occurrence-step translation.
int key_read_for_loop(void);
int sm_ungetkey(int key);
// Empties the unget stack into `out`, next key first; the count taken.
int key_unget_take(int *out, int max);
int sm_keyhit(int tenths);
int sm_isabort(int value);
int sm_keyfilter(int on);
int sm_keyoption(int key, int which, int value);
int key_tables_init(void);
int key_options_clone(void);
int key_options_restore(void);
void key_input_reset(void);
int key_toggle_insert(void);
int key_toggle_add_mode(void);
int key_insert_mode(void);
// Sets the key reader's insert mode (nonzero: insert) without the
// insert-cursor hook; returns the mode before.
int key_set_insert_mode(int on);
int key_add_mode(void);
// The logical key a key 256-324 is translated to when read by the input loop.
int key_translated(int key);
// Routing byte of a key 0-324 (0 out of range).
int key_routing(int key);
// Rebuilds the timer nodes of list 21 or 23 after an installation.
void key_timer_setup(reg_func_entry *list, int count, int kind);
int key_field_timer_set(int serial, int field, int seconds);
int key_field_timer_clear(int serial, int field);
// Keys played back from a file (key names and quoted texts) through PLAY_FUNC.
int exe_playback_file(const char *path);
int exe_playback_from_environment(void);
}

namespace fw::exe {
// The key reader matches the loaded key file's tables and takes its
// key-sequence time-out from the first byte of video string 73. Tests put
// their own in place here: a null list, or a negative time-out, goes back to
// the loaded files.
void set_key_tables(key_xlate_table *list);
void set_key_timeout(int tenths);
// The tables and time-out (tenths of a second) the key reader uses now.
key_xlate_table *key_tables_in_use();
// A table matched after every table of the list (null: none); the mouse
// support appends the byte sequence its driver announces events with.
void key_table_append(key_xlate_table *table);
key_xlate_table *key_table_appended();
int key_timeout_in_use();
}  // namespace fw::exe

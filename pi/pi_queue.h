// The presentation layer's input queue: everything the driver learns from
// the user reaches the core as 16-bit entries of one circular queue. Plain
// keys are single entries; events that carry more (go to a field, put text
// into it, run a control string ...) are packets: a presentation key followed
// by a fixed number of 16-bit words and, for texts, one entry per character.
// Framing keys group a run of keys that key execution may cut short.
#pragma once

#include <cstdint>

struct scr_record;
struct obj_box;

extern "C" {

// The presentation keys (key-name table names) and their packet words:
//   SCROLL_FIELD  window id high, low, field, occurrence high, low, flag
//   GOTO_FIELD    window id high, low, field, occurrence, offset
//   GOTO_FORM     window id high, low
//   PUT_FIELD     window id high, low, field, occurrence, length n, n characters
//   BUTTON_PRESS  window id high, low, field, occurrence
//   CTRL_STRING   length n, n characters
//   CLOSE_OPTMNU, LIST_SELECT   window id high, low, field
//   GRID_COL_CLICK              window id high, low, column field
//   APP_FOCUS     value (nonzero: focus gained)
enum {
  PI_KEY_BEG_PACKET = 0x1020,
  PI_KEY_END_PACKET = 0x1021,
  PI_KEY_SCROLL_FIELD = 0x1022,
  PI_KEY_GOTO_FIELD = 0x1023,
  PI_KEY_GOTO_FORM = 0x1024,
  PI_KEY_NEXT_OCC = 0x1025,
  PI_KEY_PUT_FIELD = 0x1026,
  PI_KEY_BUTTON_PRESS = 0x1027,
  PI_KEY_INS_PACKET = 0x1028,
  PI_KEY_CTRL_STRING = 0x1029,
  PI_KEY_CLOSE_OPTMNU = 0x102A,
  PI_KEY_OVERWRITE_PACKET = 0x102B,
  PI_KEY_LIST_SELECT = 0x102C,
  PI_KEY_MENU_HELP_START = 0x102D,
  PI_KEY_MENU_HELP_END = 0x102E,
  PI_KEY_NULL = 0x102F,
  PI_KEY_GRID_COL_CLICK = 0x1030,
  PI_KEY_APP_FOCUS = 0x1031
};

// The most characters a text packet carries; writers send no more, readers
// keep no more.
enum { PI_PACKET_TEXT_MAX = 255 };

// ---- the queue ----
// 0, or -1 when the queue is full and cannot grow.
int pi_queue_push_key(int key);
// Push every value (texts as bytes 0-255); on a failed push the entries this
// call pushed are taken back and -1 returned.
int pi_queue_push_keys(const int *keys, int count);
int pi_queue_push_text(const char *bytes, int count);
// Removes the newest count entries; -1 when the queue runs empty first.
int pi_queue_unpush(int count);
// The next entry (consumed, or not), 0 when the queue is empty.
int pi_queue_pop(void);
int pi_queue_peek(void);
int pi_queue_count(void);
// Empties the queue and resets the packet state.
void pi_queue_clear(void);

// ---- packet words ----
// Pushes count values (ints); all or none: -1 with nothing left behind.
int pi_queue_words(int count, ...);
// Pops count entries into the int32_t outputs that follow; -1 without
// consuming anything when fewer wait.
int pi_read_words(int count, ...);

// ---- writers: 0, or -1 (full queue, or as said) ----
int pi_queue_beg_packet(void);
int pi_queue_end_packet(void);
int pi_queue_next_occ(void);
int pi_queue_overwrite_packet(void);
int pi_queue_scroll_field(scr_record *screen, int field, int32_t occurrence, int flag);
// Mode 2: target is a presentation field record (its field and screen);
// otherwise target is a screen and the field number follows. Occurrence 0;
// -2 without a screen.
int pi_queue_goto_field(int offset, int mode, void *target, ...);
int pi_queue_goto_field_screen(scr_record *screen, int field, int occurrence, int offset);
// Nothing (0) while goto-form packets are suppressed.
int pi_queue_goto_form(scr_record *screen);
int pi_queue_put_field(scr_record *screen, int field, int occurrence, const char *text);
int pi_queue_ctrl_string(const char *text);
// -2 when the record has no screen.
int pi_queue_close_optmenu(void *field_record);
// Only for the current screen or one below it; else -1.
int pi_queue_list_select(scr_record *screen, int field);
// As pi_queue_list_select, and -1 when the grid has no such column.
int pi_queue_grid_col_click(scr_record *screen, obj_box *grid, int column);
int pi_queue_app_focus(int value);
int pi_queue_button_press(scr_record *screen, int field, int occurrence);

// ---- readers: fill the slot's four data words; -1 when the packet is bad ----
// The text readers leave a text of at most 255 characters in a scratch
// buffer; a packet whose length is negative is bad.
int pi_read_scroll_field(intptr_t *words);
int pi_read_goto_field(intptr_t *words);
int pi_read_goto_form(intptr_t *words);
int pi_read_put_field(intptr_t *words);
int pi_read_button_press(intptr_t *words);
int pi_read_ctrl_string(intptr_t *words);
int pi_read_close_optmenu(intptr_t *words);
int pi_read_list_select(intptr_t *words);
int pi_read_grid_col_click(intptr_t *words);
int pi_read_app_focus(intptr_t *words);

// ---- the current packet slot ----
// Frees a text the slot holds and zeroes it.
void pi_packet_slot_clear(void);
// Loads the packet of `key` into the slot (texts copied to the heap); 0, or
// -1 when it could not be read (the slot is cleared again). Keys without a
// packet leave the slot empty.
int pi_packet_slot_load(int key);

}

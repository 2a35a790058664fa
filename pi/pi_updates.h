// Pending field-widget updates: what the core changed in a field waits on
// the element's record until the form's next flush, merged with what is
// already there, and only then reaches the driver as the fewest ops.
#pragma once

#include <cstdint>

#include "pi/pi_field.h"

struct pi_form_rec;
struct edit_item_ref;

extern "C" {

// Update kinds.
enum {
  PI_UPD_TEXT = 0, PI_UPD_STATE = 1, PI_UPD_WRAP_EDIT = 2, PI_UPD_CARET = 4, PI_UPD_TOP = 5, PI_UPD_ATTR = 6,
  PI_UPD_SIZE = 7, PI_UPD_DISPLAY_LENGTH = 8, PI_UPD_BUTTON = 9, PI_UPD_VSCROLL = 10, PI_UPD_HSCROLL = 11,
  PI_UPD_HIDDEN = 12, PI_UPD_LABEL = 13, PI_UPD_KEY_FILTER = 14, PI_UPD_REFRESH = 15, PI_UPD_GRID_HEADER = 16,
  PI_UPD_TEXT_RESET = 17, PI_UPD_LINES = 131
};

struct pi_field_update {
  uint32_t kind;
  int32_t occurrence;  // from 1; 0 for the whole widget
  intptr_t data;       // by kind: a text snapshot (owned), a count, a state
  int32_t a, b, c;
  pi_field_update *next;
};

struct pi_update_queue {
  pi_field_rec *owner;
  pi_field_update *first, *last;
  pi_update_queue *next, *previous;  // the form's list of queues
};

// Batch bits: a ring of arrays scrolls (bit 0) or inserts and deletes (bit 1).
enum { PI_BATCH_SCROLL = 0x1, PI_BATCH_LINES = 0x2 };

// Request records of the update ops.
struct pi_text_request {      // WIDGET_SET_TEXT
  pi_field_rec *record;
  const char *text;
  int32_t first, last;        // columns from 0
  int32_t occurrence;         // from 1; 0 the element's own
};
struct pi_lines_request {     // WIDGET_LINES
  pi_field_rec *record;
  int32_t occurrence;
  const char *text;           // the new line's text; null for a deletion
};
struct pi_replace_request {   // TEXT_REPLACE
  pi_field_rec *record;
  const char *text;
  int32_t start, end;         // character positions replaced
  int32_t count;              // characters inserted
};
struct pi_top_request {       // WIDGET_TOP_LINE: the driver fills top and count
  pi_field_rec *record;
  int32_t top;                // from 0
  int32_t visible;
};
struct pi_place_request {     // WIDGET_PLACE
  pi_field_rec *record;
  int32_t length;
  int16_t width, height;
};
struct pi_caret_request {     // CARET_PLACE
  uint32_t flags;             // 0x01, 0x02 the widget shows all occurrences; 0x04 a button is held;
                              // 0x08 visibility changed, 0x10 shown; 0x20 insert mode changed, 0x40 insert
  pi_field_rec *record;
  int32_t occurrence;
  int32_t column;
  int32_t wrap_offset;
};
struct pi_caret_rect_request { // CARET_GET_POS
  pi_field_rec *record;
  int32_t left, top, right, bottom;  // out, in form coordinates
};
struct pi_grid_rows_request { // GRID_SYNC_ROWS
  void *grid;                 // the grid's box record
  int32_t occurrence;
};

int pi_update_enqueue(pi_form_rec *form, pi_field_rec *record, pi_field_update *update);
pi_field_update *pi_update_find(pi_field_rec *record, int occurrence, int kind);
pi_field_update *pi_update_get(pi_field_rec *record, int kind);
void pi_update_drop(pi_field_rec *record, int kind);
int pi_field_updates_flush(pi_form_rec *form);
// Frees every pending update of a form (its records are going).
void pi_form_free_updates(pi_form_rec *form);

int pi_force_state_update(pi_field_rec *record, int occurrence);
// The widget already shows the states of its occurrences (the driver made
// the change the core took over): its pending state updates take them as
// what the widget shows, and send only what changes after this.
void pi_state_updates_shown(pi_field_rec *record);
int pi_force_text_update(pi_field_rec *record, int occurrence);

// The text of an occurrence (0: the element's own) padded to the display
// length, in a scratch buffer.
const char *pi_field_text(fld_element *element, int occurrence);
int pi_occurrence_state(fld_element *element, int occurrence, int kind);
int pi_field_widget_hidden(pi_field_rec *record);
// A scale's range as numbers (its low and high range edits; 0 and 100
// without them) and its number of decimals; 0 without a record.
double pi_scale_min(pi_field_rec *record);
double pi_scale_max(pi_field_rec *record);
int pi_scale_decimals(pi_field_rec *record);
uint32_t pi_batch_bits(void);

// Scrolling arrays.
int pi_array_scroll_to(pi_field_rec *record, int top);
struct fld_scroll_info *pi_scroll_next(struct fld_scroll_info *scroll);
int pi_array_set_top(int field, int top, int offset);
void pi_node_set_pending_top(pi_field_rec *record, int first, int count);
void pi_node_clear_pending_top(pi_field_rec *record);
int pi_node_visible(pi_field_node *node, int index);

// The caret.
int pi_caret_flush(void);
int pi_caret_place(scr_record *screen, int field);
void pi_wait_cursor_cancel(void);
void pi_caret_set_selection_bit(int on);
int pi_caret_selection_bit(void);
}

extern "C" {
// Field notifications.
int pi_n_field_data(int occurrence, void *data);
// An update the driver itself asked for: the occurrence's whole text again.
int pi_n_field_data_from_driver(void *screen, int field, int occurrence);
int pi_n_scroll_batch(int bit, int on);
int pi_n_occurrence_count(int count, void *element);
int pi_n_field_protect(int bit, void *data);
int pi_n_occurrences_moved(int count, void *reference);
int pi_n_field_caret(void *data);
int pi_n_field_top(void *data);
int pi_n_field_attr(int occurrence, void *data);
int pi_n_field_state(void *element);
int pi_n_field_label(void *element);
int pi_n_field_update15(void *field);
int pi_n_wrap_text(void *data);
int pi_n_field_length(void *field);
int pi_n_field_display_length(int value, void *field);
int pi_n_field_vscroll_bar(int on, void *field);
int pi_n_field_hscroll_bar(int on, void *field);
int pi_n_field_hidden(int old_state, void *field);
int pi_n_field_key_filter(int value, void *field);
int pi_n_grid_header(void *field);
// The key code scrolled a field: its widgets and its ring follow.
int pi_field_widgets_to_top(void *field);

// Caret notifications.
int pi_cursor_visibility(int on);
int pi_insert_mode(int on);
int pi_caret_note(int reason, void *data);
int pi_active_form_reset(void);
int pi_wait_cursor(int setting);
// A wait cursor shown until the next key goes.
void pi_busy_cursor_off(void);
// An editing key: the editing code's selection is gone, the caret follows.
void pi_caret_after_key(void);
}

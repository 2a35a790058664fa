// Mouse support: the driver interface and the state block a driver fills.
#pragma once

#include <cstdint>

struct scr_record;
struct fld_element;
struct fld_record;

// Driver operations (the driver is a row of the MUSDRVR_FUNC list, called
// as driver(op, data)).
enum {
  MS_START = 0, MS_STOP = 1, MS_SUSPEND = 2, MS_RESUME = 3, MS_CAPS = 4, MS_SEQUENCE = 5,
  MS_SHOW = 6, MS_HIDE = 7, MS_RESTRICT = 8, MS_SHOW_RESTRICTED = 9, MS_WAIT = 10,
  MS_READ_KEY = 11, MS_READ_STATE = 12, MS_RESET = 17
};
// Capability bits answered by MS_CAPS.
enum { MS_CAP_CURSOR = 1, MS_CAP_SEQUENCE = 2, MS_CAP_SCREEN = 4, MS_CAP_ELEMENT = 8 };

extern "C" {

// Filled by MS_READ_STATE.
struct ms_state_block {
  int32_t y, x;            // driver units
  uint8_t button[3];       // nonzero while down
  scr_record *screen;      // under the mouse, when the driver reports it
  fld_element *element;
  uint8_t state[3];        // further state bytes; any set rules out a double click
  uint8_t shift;           // shift state at the event
  int32_t time;            // tick units; 0: the engine takes the tick count
};

// Callback ops beyond the driver's.
enum { MS_CB_STATUS_REGIONS = 13, MS_CB_FILTER = 14, MS_CB_ACT = 15, MS_CB_REDRAW = 16 };

// Callback op 16: a display row being written; the software mouse cursor is
// drawn into its cells when it lies on the row between first and last.
struct ms_row_cells {
  int row;
  int first, last;  // the columns being written
  char *chars;      // the row's characters and attributes, by column
  uint32_t *attrs;
};

// A status-line click region.
struct ms_status_region {
  int key;
  int start_col;
  ms_status_region *next;
};

// Derived state for inquiry: the cell, and per button down, newly pressed
// and just released.
struct ms_inquiry {
  int row, col;
  int down[3], pressed[3], released[3];
  int drag_state;
  int help_mode;
  int state_bits;        // the three further state bytes of the last event as bits 0-2
  scr_record *screen;    // under the mouse, or null
  fld_element *element;  // under the mouse, or null
  uint32_t event_time;   // tick units
};
void sm_ms_state(ms_inquiry *out);
// Forgets the element under the mouse when it belongs to a field being freed.
void ms_forget_field(const fld_record *field);

}  // extern "C"

// Character display: the message-line state shared by the message line, the
// status bar, message display and the message box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "executive/mouse.h"

struct mline_state {
  std::string message;          // set by sm_d_msg_line, "%B" prefixes removed
  bool has_message = false;
  uint32_t message_attr = 0;
  int message_screen = 0;       // serial of the current screen when it was set
  int message_counter = 0;
  std::string background;       // sm_setbkstat
  uint32_t background_attr = 0;
  int background_counter = 0;
  int status = 0;               // -1 wait, 0 none, 1 ready
  bool busy_indicator = false;
  bool temporary_wait = false;
  int saved_status = 0;
  bool wait_suppressed = false;
  bool ready_suppressed = false;
  int delay_type = 0;
  int redisplay = 1;            // 0: mline_update_status does nothing
  uint32_t current_attr = 7;    // attribute of text laid into the status bar
  int shown_kind = 0, shown_counter = 0, shown_flags = 0;
  // The field or screen whose status text shows: two fields of one screen
  // with equal flags differ only here.
  const void *shown_source = nullptr;
  bool forced = false;
  int busy = 0;                 // a message is being shown; 0x04 once it is in a window
  int status_cursor_row = 0, status_cursor_col = 0;
  std::string error_prefix;     // empty: the catalog's SM_ERROR text
  bool error_prefix_set = false;
  int quiet = 0;                // messages dropped while nonzero
  std::vector<ms_status_region> spots;  // status-line mouse spots, highest column first
};

extern "C" {
// Records a status-line mouse spot: a click at the column gives the key.
// Spots from the column up to `to` that lay in [from, to) are replaced.
void mline_add_spot(int column, int key, int from, int to);
}

namespace fw::display {
mline_state &mline();
// The default attribute of empty status-line columns.
uint32_t status_default_attr();
// The text of a catalog message, or null.
const char *catalog(int number);
// Drops the status-line mouse spots whose columns lie in [from, to).
void clear_spots(int from, int to);
}  // namespace fw::display

// Flushing input and the display, and placing the terminal cursor.
#include "display/menus.h"
#include "executive/key_input.h"

#include "display/display.h"
#include "executive/executive_state.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"

using fw::exe::CursorState;

namespace {
// The executive's state (executive_state.h).
fw::exe::State &exe_st() { return fw::exe::state(); }
}  // namespace

namespace {

CursorState &cursor() {
  return exe_st().cursor;
}

}  // namespace

namespace fw::exe {
void reset_cursor_position() { cursor() = CursorState{}; }
}  // namespace fw::exe

extern "C" {

void key_flush_typeahead(void) {
  int dropped[64];
  while (key_unget_take(dropped, 64) == 64) {
  }
  pi_io_call(PI_IO_CLEAR_INPUT, 0, nullptr);
}

void sm_flush(void) {
  disp_flush_window_clears();
  // The menu layer hears of the flush (a no-op for the character driver,
  // whose bar is drawn with the windows).
  menu_flush_notice();
  menu_display_flush();
  // Every row that needs it, the cursor with a pending bell, and the output.
  disp_update();
  if (pi_notify_hook) pi_notify_hook(PI_N_FLUSH, 0, nullptr);
}

void sm_m_flush(void) { disp_update_status(); }

void inp_put_cursor(int row, int column) {
  if (!pi_notify_hook) {
    const int last_row = sm_inquire(I_MXLINES) - 1, last_col = sm_inquire(I_MXCOLMS) - 1;
    if (last_row >= 0 && row > last_row) row = last_row;
    if (last_col >= 0 && column > last_col) column = last_col;
    if (row < 0) row = 0;
    if (column < 0) column = 0;
  }
  CursorState &c = cursor();
  if (row == c.row && column == c.col) return;
  if (pi_notify_hook) {
    int at[2] = {row, column};
    pi_notify_hook(PI_N_CURSOR_MOVED, row, at);
  } else {
    int at[2] = {row, column};
    pi_io_call(PI_IO_CONTROL, TC_CURSOR_AT, at);
  }
  c.row = row;
  c.col = column;
}

}

// Flushing input and the display, and placing the terminal cursor.
#include "executive/key_input.h"

#include "display/display.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"

namespace {

constexpr int kPiFlush = 513;         // PI_N_FLUSH
constexpr int kPiCursorMoved = 2050;  // PI_N_CURSOR_MOVED
constexpr int kTermCursorAt = 12;     // terminal control: cursor position

struct CursorState {
  int row = -1, col = -1;  // the position last sent
};
CursorState &cursor() {
  static CursorState c;
  return c;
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
  pi_io_call(PI_IO_FLUSH_INPUT, 0, nullptr);
}

void sm_flush(void) {
  disp_flush_window_clears();
  // PENDING: character-mode menu driver (menu_display_flush brings the menu
  // display up to date); until it lands there is no menu display to flush.
  // Every row that needs it, the cursor with a pending bell, and the output.
  disp_update();
  if (pi_notify_hook) pi_notify_hook(kPiFlush, 0, nullptr);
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
    pi_notify_hook(kPiCursorMoved, row, at);
  } else {
    int at[2] = {row, column};
    pi_io_call(PI_IO_CONTROL, kTermCursorAt, at);
  }
  c.row = row;
  c.col = column;
}

}

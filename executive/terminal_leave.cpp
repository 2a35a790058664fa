// Handing the character display to an outside program and taking it back.
#include "display/display.h"
#include "executive/executive_state.h"
#include "executive/key_input.h"
#include "executive/mouse.h"
#include "executive/navigation.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/os/os.h"
#include "screen/objects.h"

namespace {

fw::exe::State &st() { return fw::exe::state(); }

int mouse(int op) { return st().mouse.driver ? st().mouse.driver(op, nullptr) : -1; }

}  // namespace

extern "C" {

int sm_leave(void) {
  // A presentation driver keeps its own display.
  if (pi_notify_hook) {
    rt_set_display_held(0);
    return 0;
  }
  mouse(MS_SUSPEND);
  scr_record *s = exe_current_screen();
  disp_place_cursor(s);
  const int row = s ? s->cursor_row : 0, col = s ? s->cursor_col : 0;
  disp_clear_screen();
  inp_put_cursor(0, 0);
  disp_set_attribute(7);
  pi_io_call(PI_IO_CONTROL, TC_CURSOR_ON, nullptr);
  pi_io_call(PI_IO_CONTROL, TC_END, nullptr);
  pi_io_call(PI_IO_END, 0, nullptr);
  if (s) {
    s->cursor_row = static_cast<uint8_t>(row);
    s->cursor_col = static_cast<uint8_t>(col);
  }
  rt_set_display_held(0);
  for (int r = 0, n = exe_display_lines(); r < n; ++r) disp_row_clean(r);
  // PENDING: window stack (the deferred-clear mark of every form and the
  // pending window clear are dropped).
  return 0;
}

int sm_return(void) {
  if (pi_notify_hook) {
    rt_set_display_held(1);
    return 0;
  }
  pi_io_call(PI_IO_START, 0, nullptr);
  pi_io_call(PI_IO_CONTROL, TC_START, nullptr);
  // The terminal's cursor is where the program left it: send it again.
  st().cursor = fw::exe::CursorState{};
  disp_full_repaint();
  rt_set_display_held(1);
  return mouse(MS_RESUME);
}

}  // extern "C"

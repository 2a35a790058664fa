// Handing the character display to an outside program and taking it back.
#include "display/display.h"
#include "executive/exe_internal.h"
#include "executive/executive_state.h"
#include "executive/key_input.h"
#include "executive/local_data_blocks.h"
#include "executive/mouse.h"
#include "executive/navigation.h"
#include "executive/window_stack.h"
#include "foundation/hooks/messages.h"
#include "foundation/hooks/presentation.h"
#include "foundation/os/os.h"
#include "foundation/runtime_options.h"
#include "screen/objects.h"

namespace {

fw::exe::State &st() { return fw::exe::state(); }

constexpr int kMessageWindow = 77;       // run-time option MESSAGE_WINDOW
constexpr int kErKeyUse = 15;            // run-time option ER_KEYUSE (0: no use)
constexpr int kMenuSuppressAside = 0x10;  // menu-suppression bit while the screen is left

int mouse(int op) { return st().mouse.driver ? st().mouse.driver(op, nullptr) : -1; }

}  // namespace

extern "C" {

int sm_leave(void) {
  // A presentation driver keeps its own display; a block being loaded
  // invisibly has none to hand over.
  if (pi_notify_hook || ldb_links_suspended()) {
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
  // The program has drawn over the display: a deferred clear means nothing now.
  disp_drop_window_clears();
  return 0;
}

void exe_acknowledge_left(const char *text) {
  if (pi_notify_hook || ldb_links_suspended()) return;
  // Keys again, with the program's output left on the screen; the windows
  // and the menu bar stay aside meanwhile, so only the message line is
  // written over it.
  pi_io_call(PI_IO_START, PI_IO_START_KEEP_SCREEN, nullptr);
  fw::exe::WindowStack &ws = fw::exe::windows();
  scr_record *current = ws.current;
  ws.current = nullptr;
  fw::exe::KeyState &k = st().keys;
  const int suppression = k.menu_suppression;
  k.menu_suppression |= kMenuSuppressAside;
  // The key that ends the pause is taken by it, also where the application
  // lets a message's key act as input.
  const int message_window = sm_option(kMessageWindow, 0);
  const int keyuse = sm_option(kErKeyUse, 0);
  sm_emsg(text ? text : "");
  sm_option(kErKeyUse, keyuse);
  sm_option(kMessageWindow, message_window);
  k.menu_suppression = suppression;
  ws.current = current;
  pi_io_call(PI_IO_END, 0, nullptr);
}

int sm_return(void) {
  if (pi_notify_hook || ldb_links_suspended()) {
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

// Character display: sm_c_vis, the cursor position shown as "row,col" at
// the right end of the status line, kept up to date by an idle hook and
// written again whenever the status line is redrawn.
#include <cstdio>

#include "display/display.h"
#include "display/display_state.h"
#include "display/process_state.h"
#include "display/video.h"
#include "script/registry.h"

namespace fd = fw::display;

namespace {

fd::CursorPosition &cp() { return fd::process_state().cursor_position; }

constexpr int kWidth = 7;

void write_text(const char *text) { sm_msg(fd::term().columns - 8, kWidth, text); }

// The idle hook: shows the position when it moved; -1 so the key reader
// does not call it again before the next key.
int position_idle(void) {
  scr_record *s = fd::top_window();
  if (!s) return -1;
  disp_place_cursor(s);
  if (s->cursor_row != cp().last_row || s->cursor_col != cp().last_col) {
    cp().last_row = s->cursor_row;
    cp().last_col = s->cursor_col;
    std::snprintf(cp().text, sizeof cp().text, "%3d,%3d", (s->cursor_row + 1) % 1000, (s->cursor_col + 1) % 1000);
    write_text(cp().text);
  }
  return -1;
}

// The status-line hook: the status line was redrawn, so the position is
// written again; 0 so the line is drawn as usual.
int position_status(void) {
  if (cp().writing) return 0;
  cp().writing = true;
  write_text(cp().text);
  cp().writing = false;
  return 0;
}

int install_hook(int kind, int (*fn)(void), int interval) {
  reg_func_entry row = {"", reinterpret_cast<reg_func>(fn), REG_IMPL_NATIVE, 0, static_cast<uint8_t>(interval), 0};
  int count = 1;
  sm_install(kind, &row, &count);
  return count;
}

void remove_hook(int kind) {
  int count = 0;
  sm_install(kind, nullptr, &count);
}

}  // namespace

extern "C" int sm_c_vis(int show) {
  fd::CursorPosition &p = cp();
  if (show) {
    // The idle hook in place now comes back when the display stops.
    reg_func_entry *idle = reg_hook(ASYNC_FUNC);
    p.saved = idle != nullptr;
    if (idle) {
      p.saved_row = *idle;
      p.saved_name = idle->name ? idle->name : "";
      p.saved_row.name = p.saved_name.c_str();
    }
    const int interval = fd::term().pos_interval;
    if (interval <= 0) return 0;
    p.interval = interval;
    fd::state().pos_interval = interval;
    install_hook(ASYNC_FUNC, position_idle, interval > 255 ? 255 : interval);
    install_hook(STAT_FUNC, position_status, 0);
    p.last_row = p.last_col = -1;
    return position_idle();
  }
  if (p.interval) {
    remove_hook(ASYNC_FUNC);
    remove_hook(STAT_FUNC);
    write_text("");
  }
  p.interval = 0;
  fd::state().pos_interval = 0;
  int count = 0;
  if (p.saved) {
    count = 1;
    sm_install(ASYNC_FUNC, &p.saved_row, &count);
  } else {
    remove_hook(ASYNC_FUNC);
  }
  p.saved = false;
  return count;
}

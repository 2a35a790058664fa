// Screen size: resizing a screen and the extent of its viewport.
#include "executive/screen_resize.h"

#include <algorithm>

#include "executive/window_stack.h"
#include "screen/objects.h"

extern "C" {

// PENDING: form executive (exe_screen_resize also asks the screen's resize
// function and the open hook, which may refuse); until it lands the size is
// taken as asked and the viewport reset around it.
int exe_screen_resize(scr_record *s, int rows, int columns) {
  if (!s || rows < 1 || rows > 254 || columns < 1 || columns > 254) return -1;
  s->rows = static_cast<uint8_t>(rows);
  s->cols = static_cast<uint8_t>(columns);
  // The viewport bytes: first line, first column, last line, last column.
  int row = s->win_row + s->window_state[0], col = s->win_col + s->window_state[1];
  exe_viewport_set(s, row, col, 0, 0, 0, 0);
  return 0;
}

void exe_view_extent_clipped(scr_record *s, int *rows, int *columns) {
  int r = 0, c = 0;
  if (s) {
    r = std::min<int>(s->window_state[2] - s->window_state[0] + 1, s->rows);
    c = std::min<int>(s->window_state[3] - s->window_state[1] + 1, s->cols);
  }
  if (rows) *rows = std::max(r, 1);
  if (columns) *columns = std::max(c, 1);
}

}  // extern "C"

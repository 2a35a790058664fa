// Viewports: the visible part of a screen and where the display shows it.
#include <algorithm>

#include "display/display.h"
#include "executive/exe_internal.h"
#include "executive/viewport_follow.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"

using namespace fw::exe;

namespace {

// Stays below 255, the first-line value that marks a screen whose view was not set yet.
constexpr int kGuiCells = 254;

// Carries the view as it was before the change; the screen already holds the new one when the hook
// is called.
struct ViewportNote {
  scr_record *screen;
  int first_line, first_col, last_line, last_col;
};

bool bordered(const scr_record *s) { return !pi_notify_hook && (s->window_state2[0] & 1); }

}  // namespace

extern "C" {

int exe_display_lines(void) {
  if (pi_notify_hook) return kGuiCells;
  int n = inq(EXE_I_NLINES);
  return n > 0 ? n : 24;
}

int exe_display_cols(void) {
  if (pi_notify_hook) return kGuiCells;
  int n = inq(EXE_I_NCOLMS);
  return n > 0 ? n : 80;
}

void exe_viewport_set(scr_record *s, int row, int col, int rows, int cols, int first_line,
                      int first_col) {
  if (!s) return;
  const int L = exe_display_lines(), C = exe_display_cols();
  const int R = s->rows, K = s->cols;
  const int T = pi_notify_hook ? 0 : disp_first_row;
  const int B = bordered(s) ? 1 : 0;

  // Zero or less asks for the full height, and the minimum of 3 gives way to a smaller screen or
  // display. With L 24, T 1 and a 40-row screen, a request for 30 rows gets 23, and row 5 becomes
  // 1 so that the bottom still fits.
  if (rows <= 0) rows = R;
  else if (rows < 3) rows = 3;
  rows = std::min({rows, L - T, R});
  row = std::max({std::min(row, L - rows), T, 0});
  // The caller's first line counts from inside the border, so B is taken off to get a screen line.
  // A 23-row view of 40 lines starts at 17 at most.
  first_line = std::clamp(first_line - B, 0, std::max(0, R - rows));

  if (cols <= 0) cols = K;
  else if (cols < 6) cols = 6;
  cols = std::min({cols, C, K});
  col = std::max(std::min(col, C - cols), 0);
  first_col = std::clamp(first_col - B, 0, std::max(0, K - cols));

  const int last_line = first_line + rows - 1, last_col = first_col + cols - 1;
  const int origin_row = row - first_line, origin_col = col - first_col;
  // An unchanged view ends here, with no repaint, notice or cursor move.
  if (vp_first_line(s) == first_line && vp_last_line(s) == last_line && s->win_row == origin_row &&
      vp_first_col(s) == first_col && vp_last_col(s) == last_col && s->win_col == origin_col)
    return;
  ViewportNote old{s, vp_first_line(s), vp_first_col(s), vp_last_line(s), vp_last_col(s)};
  const bool shown_before = vp_first_line(s) != 255;
  if (!pi_notify_hook && shown_before) disp_dirty_window(s);  // the area it leaves
  vp_first_line(s) = static_cast<uint8_t>(first_line);
  vp_last_line(s) = static_cast<uint8_t>(last_line);
  vp_first_col(s) = static_cast<uint8_t>(first_col);
  vp_last_col(s) = static_cast<uint8_t>(last_col);
  s->win_row = static_cast<int16_t>(origin_row);
  s->win_col = static_cast<int16_t>(origin_col);
  iset(EXE_I_TOUCH, 1);
  if (!pi_notify_hook)
    disp_dirty_window(s);  // and the area it takes
  else
    pi_notify_hook(PI_N_SCREEN_VIEWPORT, 0, &old);
  if (s == exe_current_screen()) exe_view_keep_cursor();
}

void sm_viewport(int row, int col, int rows, int cols, int first_line, int first_col) {
  exe_viewport_set(exe_current_screen(), row, col, rows, cols, first_line, first_col);
}

}  // extern "C"

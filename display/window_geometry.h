// Character display: where a window of the window stack lies on the display.
//
// A screen keeps its viewport in its window-state bytes: first visible row,
// first visible column, last visible row, last visible column (255 while no
// viewport was set: the whole screen shows), and its display origin in
// win_row and win_col (255 while it is not placed: row or column 0). A
// bordered screen draws its border on its first and last visible rows and
// columns.
#pragma once

#include "screen/objects.h"

struct disp_win_geom {
  int org_row, org_col;      // display position of the screen's row 0, column 0
  int first_row, first_col;  // visible rectangle, screen coordinates, inclusive
  int last_row, last_col;
  bool border;
  int style;                 // border style, low four bits of sflags2
};

namespace fw::display {
disp_win_geom window_geom(const scr_record *s);
// Screen rows and columns of the visible rectangle.
inline int screen_top(const disp_win_geom &g) { return g.org_row + g.first_row; }
inline int screen_left(const disp_win_geom &g) { return g.org_col + g.first_col; }
inline int screen_bottom(const disp_win_geom &g) { return g.org_row + g.last_row; }
inline int screen_right(const disp_win_geom &g) { return g.org_col + g.last_col; }
// The bottom window of the stack below a screen (the base form).
scr_record *bottom_window(scr_record *top);
// Whether a window shows nothing (its background is BLANK).
inline bool hidden(const scr_record *s) { return (s->attr & 0x8) != 0; }
}  // namespace fw::display

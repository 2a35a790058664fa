// Character display: window geometry from the screen record.
#include "display/window_geometry.h"

namespace fw::display {

disp_win_geom window_geom(const scr_record *s) {
  disp_win_geom g{};
  g.org_row = s->win_row == 255 ? 0 : s->win_row;
  g.org_col = s->win_col == 255 ? 0 : s->win_col;
  // A viewport is at least three rows high, so all four bytes 0 is a screen
  // that was never given one either.
  bool set = s->window_state[0] != 255 && (s->window_state[2] | s->window_state[3]) != 0;
  g.first_row = set ? s->window_state[0] : 0;
  g.first_col = set ? s->window_state[1] : 0;
  g.last_row = set ? s->window_state[2] : s->rows - 1;
  g.last_col = set ? s->window_state[3] : s->cols - 1;
  if (g.last_row > s->rows - 1) g.last_row = s->rows - 1;
  if (g.last_col > s->cols - 1) g.last_col = s->cols - 1;
  g.border = (s->sflags2 & 0x80) != 0;
  g.style = s->sflags2 & 0x0F;
  return g;
}

scr_record *bottom_window(scr_record *top) {
  if (!top) return nullptr;
  while (top->next) top = top->next;
  return top;
}

}  // namespace fw::display

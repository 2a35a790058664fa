// Character display: the emphasis of the active window (setting EMPHASIS):
// bit 1 dims the windows that are not active, bit 2 gives the active window
// a shadow (drawn only when the setting is exactly 2), bit 4 marks the active
// window's border. The transforms come from the terminal description.
#include <algorithm>

#include "display/display.h"
#include "display/display_state.h"
#include "display/video.h"
#include "display/window_geometry.h"

namespace fd = fw::display;

namespace {

enum { EMPH_DIM = 1, EMPH_SHADOW = 2, EMPH_MARK = 4 };

int emphasis() { return fd::setup_value(fd::SV_EMPHASIS); }

uint32_t transform(uint32_t a, uint32_t mask, uint32_t set) { return (a & (mask | 0xFFFF0000u)) | set; }

// Marks what an emphasis change shows differently.
void redisplay(scr_record *w) {
  if (fd::menu_running()) return;
  if (w->cur_elem) disp_mark_element(w->cur_elem);
  const int e = emphasis();
  if (e & EMPH_MARK) w->sflags |= SF_CHANGED_WHOLE;
  switch (e & 3) {
    case 0: break;
    case 1:
      for (scr_record *b = w->next; b; b = b->next) b->sflags |= SF_CHANGED_WHOLE;
      break;
    default: {
      // The shadow: two columns right of every row after the first, and the
      // row below the window.
      disp_win_geom g = fd::window_geom(w);
      int top = fd::screen_top(g), left = fd::screen_left(g);
      int bottom = fd::screen_bottom(g), right = fd::screen_right(g);
      for (int r = top + 1; r <= bottom; ++r) disp_dirty_span(r, right + 1, 2);
      if (bottom + 1 < fd::term().status_row) disp_dirty_span(bottom + 1, left + 1, right - left + 2);
      break;
    }
  }
}

}  // namespace

extern "C" {

int disp_is_emphasised(scr_record *w) {
  if (!w || !emphasis() || fd::menu_running()) return 0;
  if ((w->sflags & fd::SF_ACTIVE) || !w->above) return 1;
  // An active submenu standing alone on top of it keeps it emphasised.
  scr_record *a = w->above;
  return !a->above && (a->sflags & SF_SUBMENU) && (a->sflags & fd::SF_ACTIVE);
}

uint32_t disp_emphasis_attr(uint32_t attribute, int active, int level) {
  const int e = emphasis();
  if (!e || fd::menu_running()) return attribute;
  const disp_term &t = fd::term();
  if (level == 2) return transform(attribute, t.dim_mask, t.dim_set);
  if (!active) return (e & EMPH_DIM) ? transform(attribute, t.dim_mask, t.dim_set) : attribute;
  if (level == 5 && (e & EMPH_MARK)) return transform(attribute, t.active_mask, t.active_set);
  return attribute;
}

void disp_emphasis_on(scr_record *window) {
  if (!window) return;
  window->sflags |= fd::SF_ACTIVE;
  redisplay(window);
}

void disp_emphasis_off(scr_record *window) {
  if (!window) return;
  window->sflags &= ~fd::SF_ACTIVE;
  redisplay(window);
}

void disp_emphasis_switch(scr_record *window, scr_record *other) {
  disp_emphasis_on(window);
  if (window && other && other != window && !(window->sflags & SF_SUBMENU)) disp_emphasis_off(other);
}

}  // extern "C"

namespace fw::display {

uint32_t emphasised(scr_record *w, uint32_t attribute, int level) {
  return disp_emphasis_attr(attribute, disp_is_emphasised(w), level);
}

void draw_shadow(scr_record *w, int row, int from, int to) {
  disp_win_geom g = window_geom(w);
  const int top = screen_top(g), left = screen_left(g), bottom = screen_bottom(g), right = screen_right(g);
  int c1 = 0, c2 = -1;
  if (row > top && row <= bottom) {
    c1 = right + 1;
    c2 = right + 2;
  } else if (row == bottom + 1) {
    c1 = left + 2;
    c2 = right + 2;
  }
  uint32_t *attrs = comp_attrs();
  for (int c = std::max({c1, from, 0}); c <= std::min({c2, to, 255}); ++c)
    attrs[c] = disp_emphasis_attr(attrs[c], 1, 2);
}

}  // namespace fw::display

// The character display changes size: the usable lines, the row buffers and
// every window's viewport follow.
#include <algorithm>
#include <vector>

#include "display/display.h"
#include "display/video.h"
#include "display/window_geometry.h"
#include "display/work_buffers.h"
#include "executive/exe_internal.h"
#include "executive/screen_data.h"
#include "executive/window_size.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"

extern "C" {

int exe_display_resize(int rows, int cols) {
  if (rows < 1 || rows > 254 || cols < 1 || cols > 254) return -1;
  inq_state *st = inq_display_state();
  // The lines kept off the usable area at terminal set-up stay kept.
  const int reserved = std::max(0, st->mxlines - st->nlines);
  const int old_usable = st->nlines;
  st->mxlines = rows;
  st->nlines = std::max(1, rows - reserved);
  if (st->status_row == old_usable + 1 || st->status_row > st->nlines + 1) st->status_row = st->nlines + 1;
  st->mxcolms = st->ncolms = cols;
  fw::display::term_resize(rows, cols);
  disp_alloc_buffers();
  disp_work_buffers *b = disp_buffers();
  for (int r = 0; r < b->backing_rows && r < 256; ++r)
    if (b->dirty_hi[r] > cols - 1) b->dirty_hi[r] = static_cast<unsigned char>(cols - 1);
  // Windows are placed again from the base form upward.
  std::vector<scr_record *> windows;
  for (scr_record *w = exe_top_screen(); w; w = w->next) windows.push_back(w);
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    scr_record *w = *it;
    const disp_win_geom g = fw::display::window_geom(w);
    const int border = (w->window_state2[0] & 1) ? 1 : 0;
    exe_viewport_set(w, fw::display::screen_top(g), fw::display::screen_left(g), g.last_row - g.first_row + 1,
                     g.last_col - g.first_col + 1, g.first_row + border, g.first_col + border);
  }
  return 0;
}

int sm_resize(int rows, int cols) {
  if (pi_notify_hook) return -1;
  if (exe_display_resize(rows, cols) != 0) return -1;
  for (scr_record *w = exe_top_screen(); w; w = w->next) w->sflags |= SF_CHANGED_WHOLE;
  sm_rescreen();
  return 0;
}

}  // extern "C"

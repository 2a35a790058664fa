// Interactive window mode: the user moves, resizes or scrolls the current
// window with the direction keys (or the mouse) until EXIT.
#include <algorithm>

#include "display/builtin_images.h"
#include "display/display.h"
#include "display/help_screens.h"
#include "display/menus.h"
#include "display/message_line.h"
#include "display/window_geometry.h"
#include "executive/exe_internal.h"
#include "executive/executive_state.h"
#include "executive/form_stack.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/navigation.h"
#include "executive/viewport_follow.h"
#include "executive/window_select.h"
#include "executive/window_size.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "executive/screen_open.h"

namespace fw::exe {

// Runs the keyboard and mouse loop that moves, resizes and scrolls the current window. The
// window's geometry is copied into two axes, rows and columns, held in one static state; key and
// mouse handlers change only that copy, and winsize_apply writes it back to the viewport. So a
// pass goes load once per window, then place markers, read a key, step, apply. Five small marker
// windows are opened over the window and closed before its final size is set. Because state and
// markers are shared, the mode cannot be nested, and entering and leaving it must be paired.
WinsizeState &winsize_state() {
  static WinsizeState st;
  return st;
}

namespace {

// Bits of sflags: the first keeps a window out of move mode, the second out of resize mode.
constexpr int kFixedPosition = 0x1000, kFixedSize = 0x10000;
constexpr const char *kMenuScript = "smsysmen", *kSizeMenu = "sm_win_size_menu";
constexpr int kMinRows = 3, kMinCols = 6;  // the smallest viewport

// Under a presentation driver the border counts as absent, so winsize_apply adds nothing to the
// offsets.
bool border_of(const scr_record *s) { return !pi_notify_hook && (s->window_state2[0] & 1); }
bool may_resize(const scr_record *s) { return !(s->sflags & kFixedSize); }

// Moves first, last and origin together when the window stays on the display.
bool shift(WinsizeAxis &a, int d) {
  // All or nothing: with last 10 and dmax 10, a step of 1 is refused and no member changes, so
  // size and visible cells stay the same.
  if (a.first + d < a.dmin || a.last + d > a.dmax) return false;
  a.first += d;
  a.last += d;
  a.origin += d;
  return true;
}

// The far edge moves; the window keeps its minimum and stays on the display
// and inside the screen.
bool grow(WinsizeAxis &a, int d, int min_size) {
  // last - origin is the screen cell shown at the far edge. With origin 3 and smax 9, last can
  // reach 12 at most, and less when dmax is smaller.
  const int last = a.last + d;
  if (last - a.first + 1 < min_size || last > a.dmax || last - a.origin > a.smax) return false;
  a.last = last;
  return true;
}

// Contents move by d under a fixed window: the visible part stays in the screen.
bool scroll(WinsizeAxis &a, int d) {
  // With first 5, last 9, origin 5 and smax 9, d may go down to -5: the window then shows cells 5
  // to 9, and -6 would show a cell 10 that does not exist.
  const int origin = a.origin + d;
  if (a.first - origin < 0 || a.last - origin > a.smax) return false;
  a.origin = origin;
  return true;
}

// Returns true for modes 0 to 2 even when the shift is refused, so that HOME goes on from the rows
// to the columns.
bool to_start(WinsizeAxis &a, int mode, int min_size) {
  switch (mode) {
    case 0: return shift(a, a.dmin - a.first), true;
    case 1: {
      // Grow up/left to the display's edge; when the screen's cell 0 would
      // come below the window's first cell, hidden cells at the end show
      // instead, within the screen.
      a.first = a.dmin;
      if (a.origin > a.first) a.origin = a.first;
      // Example: dmin 0, first 5, last 9, origin 3, smax 5. First and origin become 0 and last
      // drops to 5, the screen's last cell.
      a.last = std::min(a.last, a.origin + a.smax);
      // The minimum size wins over the screen's end, but not over the display's edge.
      if (a.last - a.first + 1 < min_size) a.last = std::min(a.dmax, a.first + min_size - 1);
      return true;
    }
    case 2: a.origin = a.first; return true;
    default: return false;
  }
}

// Mirror of to_start: the whole window, its far edge, or the screen's last cell goes to the far
// end, depending on the mode.
bool to_end(WinsizeAxis &a, int mode) {
  switch (mode) {
    case 0: return shift(a, a.dmax - a.last), true;
    case 1: a.last = std::min(a.dmax, a.origin + a.smax); return true;
    case 2: a.origin = a.last - a.smax; return true;
    default: return false;
  }
}

// A press on a bar in the offset modes: at or before the first visible
// cell a step back, at or after the last a step on, else proportionally.
void bar_press(WinsizeAxis &a, int pos, int step, int back_key, int on_key, int mode) {
  if (pos <= a.first) return exe_winsize_step(back_key, mode, step);
  if (pos >= a.last) return exe_winsize_step(on_key, mode, step);
  // Nothing can scroll when the whole axis is visible; past this check hidden is positive, which
  // also keeps the clamp's lower bound below its upper one.
  const int visible = a.last - a.first + 1, hidden = a.smax + 1 - visible;
  if (hidden <= 0) return;
  // A press within one cell of either end counts as that end, since the plain proportion would not
  // reach the last cells.
  const int p = pos - a.first <= 1 ? 0 : (a.last - pos <= 1 ? visible : pos - a.first);
  // With first 10, last 19 and smax 29, 10 cells are visible and 20 hidden. A press at 15 gives p
  // 5 and origin 0, so cell 10 comes first; a press at 18 gives p 10 and origin -10, the very end.
  a.origin = std::clamp(a.first - hidden * p / visible, a.last - a.smax, a.first);
}

// MOUS in the mode: false when it ends a drag.
bool mouse_key(int mode, bool drag, int &prev_row, int &prev_col) {
  WinsizeState &st = winsize_state();
  const MouseState &m = state().mouse;
  // A drag lasts as long as the button is down; its release ends the mode through the caller.
  if (drag && !m.down[0]) return false;
  if (!m.down[0] && !m.pressed[0]) return true;
  WinsizeAxis &rows = st.axis[0], &cols = st.axis[1];
  if (mode <= 1) {
    // The handle follows the mouse: rows first, then columns.
    int hr = mode == 0 ? rows.first : rows.last, hc = mode == 0 ? (cols.first + cols.last) / 2 : cols.last;
    // From the second event of a move drag on, the distance is measured from the last mouse
    // position, not from the middle of the top edge.
    if (drag && mode == 0 && prev_row >= 0) hr = prev_row, hc = prev_col;
    const int dr = hr - m.row, dc = hc - m.col;
    // The distance is walked in single cells, so a pull beyond the edge still brings the window up
    // to it instead of being refused whole. With the handle on row 5 and the mouse on row 8, three
    // steps down follow.
    if (dr > 0) exe_winsize_step(KEY_UARR, mode, dr);
    if (dr < 0) exe_winsize_step(KEY_DARR, mode, -dr);
    if (dc > 0) exe_winsize_step(KEY_LARR, mode, dc);
    if (dc < 0) exe_winsize_step(KEY_RARR, mode, -dc);
    prev_row = m.row;
    prev_col = m.col;
    return true;
  }
  // In the offset modes only a fresh press acts; holding the button does not repeat it.
  if (!m.pressed[0]) return true;
  // The last column acts as the vertical bar and the last row as the horizontal one. In mode 2 the
  // corner they share goes to the vertical bar, being tested first.
  if (mode != 3 && m.col == cols.last) bar_press(rows, m.row, st.row_step, KEY_UARR, KEY_DARR, mode == 4 ? 4 : 2);
  else if (mode != 4 && m.row == rows.last) bar_press(cols, m.col, st.col_step, KEY_LARR, KEY_RARR, mode == 3 ? 3 : 2);
  return true;
}

// The five one-cell "*" windows of the mode: four on the window's corners,
// the last on the handle of the mode. Open only while the mode runs.
struct Markers {
  // The first open entries are in use; the array is filled from the front and emptied from the
  // back.
  scr_record *w[5] = {};
  int open = 0;
  int saved_emphasis = 0;  // the EMPHASIS option before the mode
};
Markers &markers() {
  static Markers m;
  return m;
}
constexpr int kOptEmphasis = 53;

void markers_close() {
  Markers &m = markers();
  // Closing works on the current screen, so each marker is made current in turn, newest first. The
  // earlier screen is brought back only if it still has a window number, as it may itself have
  // been a marker.
  scr_record *keep = exe_current_screen();
  const int old = exe_system_window(1);
  while (m.open > 0) {
    scr_record *w = m.w[--m.open];
    if (exe_top_screen() == w) {
      exe_set_current_screen(w);
      sm_close_screen();
    }
    m.w[m.open] = nullptr;
  }
  exe_system_window(old);
  if (keep && exe_window_number(keep) >= 0) exe_set_current_screen(keep);
}

// Opens the five markers over the window; false (none left open) when one
// cannot be opened.
bool markers_open(scr_record *s) {
  Markers &m = markers();
  const int old = exe_system_window(1);
  bool ok = true;
  while (ok && m.open < 5) {
    // A marker counts only if a new screen really became current; otherwise s itself would be
    // recorded as a marker and later closed.
    if (sm_d_window(disp_marker_image, 0, 0) != 0 || exe_current_screen() == s) ok = false;
    else m.w[m.open++] = exe_current_screen();
  }
  exe_system_window(old);
  exe_set_current_screen(s);
  if (!ok) markers_close();
  return ok;
}

void marker_at(scr_record *w, int row, int col) { exe_viewport_set(w, row, col, 1, 1, 0, 0); }

// Corners first, then the handle: top edge middle (move), bottom-right
// corner (resize), centre (offset), bottom edge middle (horizontal bar),
// right edge middle (vertical bar).
void markers_place(scr_record *s, int mode) {
  Markers &m = markers();
  // Drags in the bar modes run without markers, so there may be nothing to place.
  if (m.open < 5) return;
  const WinsizeAxis &r = winsize_state().axis[0], &c = winsize_state().axis[1];
  marker_at(m.w[0], r.first, c.first);
  marker_at(m.w[1], r.first, c.last);
  marker_at(m.w[2], r.last, c.first);
  marker_at(m.w[3], r.last, c.last);
  const int mid_row = (r.first + r.last) / 2, mid_col = (c.first + c.last) / 2;
  int hr = mid_row, hc = mid_col;
  switch (mode) {
    case 0: hr = r.first; break;
    case 1: hr = r.last, hc = c.last; break;
    case 3: hr = r.last; break;
    case 4: hc = c.last; break;
    default: break;
  }
  marker_at(m.w[4], hr, hc);
  // The handle shows what lies under it, so the cell stays readable.
  scr_record *handle = m.w[4];
  if (obj_display_text *t = handle->texts; t && t->text && t->text[0]) {
    char ch = ' ';
    uint32_t attr = DA_NORMAL;
    disp_cell_below(hr, hc, m.w, 5, &ch, &attr);
    t->text[0] = ch ? ch : ' ';
    t->attr = attr;
  }
  // The centre of the window is turned from a display position into a screen cell, held inside the
  // screen, and takes the cursor.
  if (mode == 2) nav_set_cursor(s, std::clamp(hr - s->win_row, 0, s->rows - 1), std::clamp(hc - s->win_col, 0, s->cols - 1));
  for (int i = 0; i < m.open; ++i) disp_dirty_window(m.w[i]);
}

}  // namespace

void winsize_load(scr_record *s) {
  WinsizeState &st = winsize_state();
  const disp_win_geom g = display::window_geom(s);
  const int lines = exe_display_lines(), cols = exe_display_cols();
  // Rows may start below the display's top line, at disp_first_row, while columns start at 0.
  st.axis[0] = {display::screen_top(g), display::screen_bottom(g), g.org_row,
                pi_notify_hook ? 0 : disp_first_row, lines - 1, s->rows - 1};
  st.axis[1] = {display::screen_left(g), display::screen_right(g), g.org_col, 0, cols - 1, s->cols - 1};
  const int vis_rows = st.axis[0].last - st.axis[0].first + 1, vis_cols = st.axis[1].last - st.axis[1].first + 1;
  // A third of the display, at least 2, at most what is visible: 24 lines give 8, or 5 in a window
  // of 5 rows. The inner max keeps the clamp's bounds in order for a one-row window, and the min
  // below then brings the step down to 1.
  st.row_step = std::clamp(lines / 3, 2, std::max(2, vis_rows));
  st.col_step = std::clamp(cols / 10, 2, std::max(2, vis_cols));
  st.row_step = std::min(st.row_step, vis_rows);
  st.col_step = std::min(st.col_step, vis_cols);
}

void winsize_apply(scr_record *s) {
  const WinsizeState &st = winsize_state();
  const WinsizeAxis &r = st.axis[0], &c = st.axis[1];
  const int b = border_of(s) ? 1 : 0;
  // first - origin is the number of screen cells hidden before the window: first 5 and origin 3
  // hide two.
  exe_viewport_set(s, r.first, c.first, r.last - r.first + 1, c.last - c.first + 1, r.first - r.origin + b,
                   c.first - c.origin + b);
}

}  // namespace fw::exe

using namespace fw::exe;

extern "C" {

void exe_winsize_step(int key, int mode, int repeat) {
  WinsizeState &st = winsize_state();
  WinsizeAxis &rows = st.axis[0], &cols = st.axis[1];
  // Steps are taken one at a time, and the first refused one ends the run with the earlier ones
  // kept.
  for (int i = 0; i < repeat; ++i) {
    bool ok = true;
    switch (key) {
      case KEY_LARR: case KEY_RARR:
      case KEY_UARR: case KEY_DARR: {
        const bool vertical = key == KEY_UARR || key == KEY_DARR;
        // In the offset modes the sign is turned round: right arrow moves the contents left,
        // bringing later columns into view. An arrow across the bar of mode 3 or 4 matches no
        // branch and does nothing.
        const int d = (key == KEY_LARR || key == KEY_UARR) ? -1 : 1;
        WinsizeAxis &a = vertical ? rows : cols;
        if (mode == 0) ok = shift(a, d);
        else if (mode == 1) ok = grow(a, d, vertical ? kMinRows : kMinCols);
        else if (mode == 2 || (mode == 3 && !vertical) || (mode == 4 && vertical)) ok = scroll(a, -d);
        break;
      }
      case KEY_HOME:
        ok = mode <= 2 && to_start(rows, mode, kMinRows) && to_start(cols, mode, kMinCols);
        break;
      case KEY_EMOH:
        ok = mode <= 2 && to_end(rows, mode) && to_end(cols, mode);
        break;
      default: ok = false; break;
    }
    if (!ok) {
      // Arrows stop silently at a limit; only HOME and EMOH ring, when used in a bar mode.
      if (key == KEY_HOME || key == KEY_EMOH) sm_bel();
      return;
    }
  }
}

void exe_winsize_enter(int flag) {
  WinsizeState &st = winsize_state();
  st.active = flag != 0;
  if (flag) {
    const scr_record *s = exe_current_screen();
    // The menu's next window entry can be chosen only when the screen has the sibling flag.
    sm_n_mnitem_change_i_app(kMenuScript, kSizeMenu, "sm_wsz_next", MNI_ACTIVE,
                             s && (s->sflags & SF_SIBLING) ? 1 : 0);
    // Whether the install succeeded is remembered, so that leaving removes only a menu this mode
    // put there.
    st.menu_installed = menu_driver_mode() == -1 && sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, kMenuScript, kSizeMenu) == 0;
    // The message must be copied before the loop writes its own text over the status line.
    const mline_state &m = fw::display::mline();
    st.had_message = m.has_message;
    st.saved_message = m.message;
    st.saved_attr = static_cast<int>(m.message_attr);
  } else {
    if (st.menu_installed) sm_menu_remove(MNS_OVERRIDE);
    st.menu_installed = false;
    sm_d_msg_line(st.had_message ? st.saved_message.c_str() : "", st.had_message ? st.saved_attr : 7);
  }
  // The window being moved is shown without the active window's emphasis.
  scr_record *cur = exe_current_screen();
  if (flag) {
    // The option's value is saved before it is switched off; leaving puts it back before the
    // window is emphasised again.
    markers().saved_emphasis = sm_option(kOptEmphasis, RT_OPTION_QUERY);
    sm_option(kOptEmphasis, 0);
    if (cur) disp_emphasis_off(cur);
  } else {
    sm_option(kOptEmphasis, markers().saved_emphasis);
    if (cur) disp_emphasis_on(cur);
  }
}

int exe_winsize_mode(int mode, int drag, const int *keys) {
  WinsizeState &st = winsize_state();
  // With a menu driver running only the vertical bar mode is accepted. The active flag refuses a
  // second entry, which would overwrite the shared state.
  if (pi_notify_hook || (menu_driver_mode() != -1 && mode != 4) || st.active) return -1;
  // Not while a message is being shown outside its window.
  const int busy = fw::display::mline().busy;
  if (busy != 0 && !(busy & 4)) return -1;
  if (mode < 0 || mode > 4) return -1;
  int left = keys ? keys[0] : 0;
  auto next_key = [&]() -> int {
    // Counts down through the given keys: with keys[0] at 2, keys[2] is returned first, then
    // keys[1], then the keyboard is read.
    if (left > 0) return keys[left--];
    return sm_getkey();
  };
  exe_winsize_enter(1);
  st.resized = false;
  scr_record *s = exe_current_screen();
  int result = 0;
  bool next_window = false;
  while (s) {
    if ((mode == 0 && (s->sflags & kFixedPosition)) || (mode == 1 && !may_resize(s))) break;
    winsize_load(s);
    // No mode equals -1, so the first pass sets the menu marks and the message and applies the
    // state.
    int shown_mode = -1, prev_row = -1, prev_col = -1;
    bool done = false;
    next_window = false;
    while (!done) {
      if (mode != shown_mode) {
        sm_n_mnitem_change_i_app(kMenuScript, kSizeMenu, "sm_wsz_move", MNI_INDICATOR, mode == 0);
        sm_n_mnitem_change_i_app(kMenuScript, kSizeMenu, "sm_wsz_resize", MNI_INDICATOR, mode == 1);
        sm_n_mnitem_change_i_app(kMenuScript, kSizeMenu, "sm_wsz_offset", MNI_INDICATOR, mode >= 2);
        sm_n_mnitem_change_i_app(kMenuScript, kSizeMenu, "sm_wsz_resize", MNI_ACTIVE, may_resize(s));
        // A menu driver shows the mode by the size menu's marks instead.
        if (!menu_display_slot)
          if (const char *text = sm_msg_get(32845 + std::min(mode, 2))) sm_d_msg_line(text, 7);
      }
      if (mode != shown_mode) markers_close();
      // The offset modes are applied here, before the markers are placed, on each pass; move and
      // resize are applied after the key instead.
      if (mode != shown_mode || mode >= 2) {
        if (mode == 1) st.resized = true;
        winsize_apply(s);
        shown_mode = mode;
      }
      // Leaving from here must undo the entry as well, or the mode would stay active and refuse
      // later calls.
      if (markers().open == 0 && (!drag || mode <= 2) && !markers_open(s)) {
        exe_winsize_enter(0);
        return -1;
      }
      markers_place(s, mode);
      st.mode = mode;
      int key = next_key();
      // During a drag, a key other than the mouse ends the mode.
      if (drag && key != KEY_MOUS) key = KEY_EXIT;
      switch (key) {
        case KEY_EXIT: case KEY_XMIT: case KEY_NL: done = true; break;
        case 0x6001 + 2 * 256: mode = 0; break;
        case 0x6001 + 3 * 256: mode = may_resize(s) ? 1 : 0; break;
        case 0x6001 + 4 * 256: mode = 2; break;
        case 0x6001 + 5 * 256: next_window = done = true; break;
        // Steps from move to resize to offset and then on to the next window; a window of fixed
        // size skips resize.
        case KEY_VWPT:
          if (mode >= 2) next_window = done = true;
          else mode = mode == 0 && may_resize(s) ? 1 : 2;
          break;
        case KEY_HELP: case KEY_FHLP: sm_hlp_by_name("kmviewhl"); break;
        case KEY_LARR: case KEY_RARR: case KEY_UARR: case KEY_DARR:
        case KEY_HOME: case KEY_EMOH:
          exe_winsize_step(key, mode, 1);
          break;
        case KEY_TAB: exe_winsize_step(KEY_RARR, mode, st.col_step); break;
        case KEY_BACK: exe_winsize_step(KEY_LARR, mode, st.col_step); break;
        case KEY_SPGU: exe_winsize_step(KEY_DARR, mode, st.row_step); break;
        case KEY_SPGD: exe_winsize_step(KEY_UARR, mode, st.row_step); break;
        case KEY_ZOOM:
          // Both ends go to their limits in resize terms whatever the mode is. With dmax 23 and
          // smax 30, a window on 5 to 10 with origin 5 ends up on 0 to 23.
          exe_winsize_step(KEY_EMOH, 1, 1);
          exe_winsize_step(KEY_HOME, 1, 1);
          st.resized = true;
          // Forces the next pass to apply the new size and open the markers afresh.
          shown_mode = -1;
          break;
        case KEY_MOUS:
          if (!mouse_key(mode, drag != 0, prev_row, prev_col)) done = true;
          break;
        case KEY_JCTL: exe_ctrl_key_hook(key); break;
        default: sm_bel(); break;
      }
      // After a change of mode the next pass applies the state, so only an unchanged move or
      // resize mode is applied here.
      if (!done && mode == shown_mode && mode < 2) winsize_apply(s);
    }
    markers_close();
    winsize_apply(s);
    if (st.resized) {
      const WinsizeAxis &r = st.axis[0], &c = st.axis[1];
      const int rows = r.last - r.first + 1, cols = c.last - c.first + 1;
      // The screen itself takes the size of its viewport, and only when they differ; an answer of
      // 4 ends the mode with -1.
      if ((rows != s->rows || cols != s->cols) && exe_screen_resize(s, rows, cols) == 4) {
        result = -1;
        break;
      }
      winsize_apply(s);
    }
    exe_view_keep_cursor();
    if (!next_window) break;
    const int n = exe_window_number(s);
    const int count = sm_wcount();
    // Goes one window number down and wraps from 0 to the count: 2 leads to 1, and 0 with a count
    // of 3 leads to 3.
    const int target = count > 0 ? (n <= 0 ? count : n - 1) : -1;
    if (target < 0 || sm_wselect(target) < 0) break;
    s = exe_current_screen();
    mode = 0;
  }
  s = exe_current_screen();
  if (s) s->sflags &= ~0x100;
  exe_winsize_enter(0);
  return result;
}

int sm_winsize(void) { return exe_winsize_mode(0, 0, nullptr); }

int exe_winsize_next(void) {
  // Read from the back: the next window code first, then EXIT, which ends the mode on the window
  // just selected.
  static const int keys[] = {2, KEY_EXIT, 0x6001 + 5 * 256};
  return exe_winsize_mode(0, 0, keys);
}

}  // extern "C"

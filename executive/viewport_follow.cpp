// Viewports: keeping the cursor inside the view, following the cursor,
// the extent of a screen's contents and changing a screen's size.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/grid_cells.h"
#include "display/grids.h"
#include "executive/entry_exit.h"
#include "executive/executive_state.h"
#include "executive/exe_internal.h"
#include "executive/input_loop.h"
#include "executive/screen_hooks.h"
#include "executive/viewport_follow.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "script/registry.h"

using namespace fw::exe;

namespace {

constexpr int kResizeEdit = 8;  // the screen edit naming its resize function
// The screen's presentation geometry flags a resize makes the driver compute again.
constexpr int kGeometryFlags[] = {14, 24, 13, 25};
constexpr int kPiFlagNoScan1 = 157, kPiFlagNoScan2 = 158;

// Holds the view in force when the driver is asked to follow the cursor, not a proposed one.
struct ViewNote {
  scr_record *screen;
  int first_line, first_col, last_line, last_col;
};
struct SizeNote {
  scr_record *screen;
  int old_rows, old_cols, new_rows, new_cols;
};

int border(const scr_record *s) { return !pi_notify_hook && (s->window_state2[0] & 1) ? 1 : 0; }
// Until a view is set, these four answer for the whole screen. The column helpers test the first
// line too, because only that field carries the 255 mark.
int first_line(scr_record *s) { return vp_first_line(s) == 255 ? 0 : vp_first_line(s); }
int first_col(scr_record *s) { return vp_first_line(s) == 255 ? 0 : vp_first_col(s); }
int last_line(scr_record *s) { return vp_first_line(s) == 255 ? s->rows - 1 : vp_last_line(s); }
int last_col(scr_record *s) { return vp_first_line(s) == 255 ? s->cols - 1 : vp_last_col(s); }

// The cursor placed from the current element (left where it was without one).
void place_cursor(scr_record *s, int *row, int *col) {
  disp_place_cursor(s);
  *row = s->cursor_row;
  *col = s->cursor_col;
}

// An edge cell of the view counts as inside only where it is also the screen's edge, or where the
// view is a single cell. For a view of 5 to 10 over 20 cells, 6 to 9 are inside while 5 and 10 are
// not.
bool inside(int at, int first, int last, int size) {
  return (at > first && at < last) || (at == first && first == 0) || (at == last && last == size - 1) ||
         (first == last && at == first);
}

// The candidate test with the menu bit; entry protection keeps the cursor out.
bool can_enter(const fld_element *e, bool menu) {
  return !(e->eflags[2] & 0x01) && nav_can_enter(e->number - 1, 0, menu ? NAV_MENU : 0) == 1;
}

int elem_end(const fld_element *e) { return e->col + std::max<int>(e->field->length, 1) - 1; }

// The shift that brings `at` into a view of `size` cells starting at `first`
// over `total` cells.
int follow_shift(int at, int first, int size, int total) {
  // A position before the view lands 89/144 of the way into it, one past the end 55/144 of the
  // way, so there is room to go on in the same direction. With 24 cells from 0 and `at` 30, the
  // shift is 30 - 9 = 21; from 30 with `at` 20 it is -10 - 14 = -24. The clamp then keeps the view
  // within the total.
  int d = at - first;
  int shift = 0;
  if (d < 0) shift = d - size * 89 / 144;
  else if (d >= size) shift = d - size * 55 / 144;
  int to = std::clamp(first + shift, 0, std::max(0, total - size));
  return to - first;
}

}  // namespace

extern "C" {

// Moves the cursor, never the view: first to an element that shows in the view and takes the
// cursor, then by clamping the position. exe_viewport_set calls it after a view change, so it must
// not set the view itself.
void exe_view_keep_cursor(void) {
  scr_record *s = exe_current_screen();
  if (!s) return;
  int row = 0, col = 0;
  place_cursor(s, &row, &col);
  const int fl = first_line(s), ll = last_line(s), fc = first_col(s), lc = last_col(s);
  if (inside(row, fl, ll, s->rows) && inside(col, fc, lc, s->cols)) return;
  if (fld_element *start = s->cur_elem) {
    const int n = static_cast<int>(s->n_elems);
    const bool menu = start->eflags[1] & EF1_MENU_ITEM;
    // The search starts at the current element and wraps, so that element is kept if it still
    // shows. Overlapping the view by one column is enough.
    for (int k = 0; k < n; ++k) {
      fld_element *e = s->elem_table[(start->number - 1 + k) % n];
      // A grid member spans its visible cell, other elements their own length.
      int from = e->col, to = elem_end(e);
      if (e->field && grid_of_member(e->field)) grid_element_extent(e, nullptr, &from, nullptr, &to);
      if (e->row < fl || e->row > ll || to < fc || from > lc || !can_enter(e, menu)) continue;
      if (e != start) sm_gofield(e->number);
      break;
    }
    place_cursor(s, &row, &col);
  }
  const int B = border(s);
  if (row < fl || (row == fl && fl != 0)) row = std::max(fl + B, row);
  if (row > ll || (row == ll && ll != s->rows - 1)) row = std::min(ll - B, row);
  if (col < fc || (col == fc && fc != 0)) col = std::max(fc + B, col);
  if (col > lc || (col == lc && lc != s->cols - 1)) col = std::min(lc - B, col);
  // The element under the cursor becomes current.
  nav_goto_position(std::max(row, 0), std::max(col, 0));
}

// Computes the row and column shifts separately, then applies them as one view change. The size of
// the view is kept.
int exe_view_follow(scr_record *s) {
  if (!s) return 0;
  int row = 0, col = 0;
  place_cursor(s, &row, &col);
  if (row > s->rows || col > s->cols) return 0;
  const int fl = first_line(s), fc = first_col(s);
  const int H = last_line(s) - fl + 1, W = last_col(s) - fc + 1;
  const int B = border(s);
  int vs = follow_shift(row, fl, H, s->rows);
  // The frame covers the view's outer rows, so a cursor there needs one more row of scroll, unless
  // that row is the screen's own first or last.
  if (B) {
    if (fl + vs + H - 1 == row && row != s->rows - 1) ++vs;
    if (fl + vs == row && row != 0) --vs;
    vs = std::clamp(fl + vs, 0, std::max(0, s->rows - H)) - fl;
  }
  int hs = follow_shift(col, fc, W, s->cols);
  if (fld_element *e = s->cur_elem) {
    const int start = e->col, end = elem_end(e);
    // An element that fits the view is shown whole, not just its cursor cell. With W 20, the view
    // at 15 and an element on columns 30 to 39, the view moves to 39 - 20 + 1 = 20. The start is
    // checked last, so it wins over the end.
    if (end - start + 1 <= W) {
      int margin = B && end - start + 1 < W ? 1 : 0;
      int to = fc + hs;
      if (end + margin > to + W - 1) to = end + margin - W + 1;
      int left_margin = margin && col != fc + hs + W - 1 ? 1 : 0;
      if (start - left_margin < to) to = std::max(0, start - left_margin);
      hs = std::clamp(to, 0, std::max(0, s->cols - W)) - fc;
    }
  }
  if (!pi_notify_hook && vs == 0 && hs == 0) return 0;
  // The driver is asked even when no shift is needed, and the computed shifts are not passed to
  // it.
  if (pi_notify_hook) {
    ViewNote note{s, fl, fc, last_line(s), last_col(s)};
    return pi_notify_hook(PI_N_POSITION_RECORD, 0, &note);
  }
  // win_row + fl is the display row where the view begins now, so the window stays put and only
  // its contents scroll. Adding B cancels the subtraction in exe_viewport_set.
  exe_viewport_set(s, s->win_row + fl, s->win_col + fc, H, W, fl + vs + B, fc + hs + B);
  return 0;
}

void exe_viewport_update(scr_record *s) {
  if (!s || (s->sflags & SF_NOT_SHOWN)) return;
  disp_place_cursor(s);
  ViewFollow &v = state().view_follow;
  // With the same screen and cursor position as last time the view is left alone, so a view moved
  // by other means is not pulled back to the cursor.
  if (v.serial == s->serial && v.row == s->cursor_row && v.col == s->cursor_col) return;
  exe_view_follow(s);
  // Following can move the cursor through exe_view_keep_cursor, so it is placed again and the
  // final position is the one remembered.
  disp_place_cursor(s);
  v = ViewFollow{s->serial, s->cursor_row, s->cursor_col};
}

void exe_view_extent(scr_record *s, int *rows, int *cols) {
  int r = 1, c = 1;
  if (s) {
    for (uint32_t i = 0; i < s->n_elems; ++i) {
      int r1 = 0, r2 = 0, c1 = 0, c2 = 0;
      disp_element_extent(s->elem_table[i], &r1, &r2, &c1, &c2);
      // Extents are zero-based and inclusive, hence the + 1; for a text, column plus length is
      // already the count.
      r = std::max(r, r2 + 1);
      c = std::max(c, c2 + 1);
    }
    for (const obj_display_text *t = s->texts; t; t = t->next) {
      if (t->hidden == 5) continue;
      r = std::max(r, t->row + 1);
      c = std::max(c, t->col + t->length);
    }
    // A layout area spans the screen's whole width and stretches with it:
    // it does not set the width.
    for (const obj_box *b = s->boxes; b; b = b->next) {
      r = std::max(r, b->bottom + 1);
      if (!(b->bflags & BF_LAYOUT)) c = std::max(c, b->right + 1);
    }
    if (s->window_state2[0] & 1) ++r, ++c;
  }
  // The cap keeps the result within the 8-bit size fields and the range exe_screen_resize accepts.
  if (rows) *rows = std::min(r, 254);
  if (cols) *cols = std::min(c, 254);
}

// Serves as the floor for shrinking. Without the clip, contents that already overrun the screen
// would make a request to shrink enlarge it.
void exe_view_extent_clipped(scr_record *s, int *rows, int *cols) {
  int r = 0, c = 0;
  exe_view_extent(s, &r, &c);
  if (s) {
    r = std::min(r, int(s->rows));
    c = std::min(c, int(s->cols));
  }
  if (rows) *rows = r;
  if (cols) *cols = c;
}

int exe_screen_set_size(scr_record *s, int rows, int cols) {
  if (!s) return 0;
  int bits = 0;
  // Growing needs no check. A 20-row screen whose contents need 12 rows, asked for 10, gets 12 and
  // bit 1.
  if (rows < s->rows || cols < s->cols) {
    int er = 0, ec = 0;
    exe_view_extent_clipped(s, &er, &ec);
    if (rows < er) rows = er, bits |= 1;
    if (cols < ec) cols = ec, bits |= 2;
  }
  if (rows == s->rows && cols == s->cols) return bits;
  // Taken before the fields change, since the driver is told both sizes.
  SizeNote note{s, s->rows, s->cols, rows, cols};
  if (!pi_notify_hook) disp_dirty_window(s);  // the area it had
  s->rows = static_cast<uint8_t>(rows);
  s->cols = static_cast<uint8_t>(cols);
  for (obj_box *b = s->boxes; b; b = b->next)
    if (b->bflags & BF_LAYOUT) {
      b->left = 0;
      b->right = static_cast<uint8_t>(cols - 1);
    }
  if (!pi_notify_hook) {
    disp_dirty_window(s);  // and the area it has now
    iset(EXE_I_TOUCH, 1);
  } else {
    pi_notify_hook(PI_N_SCREEN_RESCALE, 0, &note);
  }
  return bits;
}

int exe_screen_resize(scr_record *s, int rows, int cols) {
  if (!s || rows < 1 || rows > 254 || cols < 1 || cols > 254) return -1;
  // A screen shown for layout editing runs no resize function.
  std::string name;
  if (!(s->sflags & SF_NOT_SHOWN)) {
    int len = 0;
    const uint8_t *fn = ext_edit_data(&s->ext, kResizeEdit, &len);
    if (fn && len > 0) name.assign(reinterpret_cast<const char *>(fn), size_t(len));
    // Cuts the name at its first NUL, as the edit's length may include one.
    name.resize(std::strlen(name.c_str()));
  }
  const bool has_fn = !name.empty();
  // An unchanged size still goes on under a driver when there is a resize function, so that the
  // function runs.
  if (rows == s->rows && cols == s->cols && !(pi_notify_hook && has_fn)) return 0;
  exe_editor_resize change{s, rows, cols};
  // Called with 0 before anything has changed, so a veto leaves the screen as it was; the call
  // with 1 follows the finished resize.
  if (exe_editor_hook && exe_editor_hook(EDITOR_OP_RESIZE, 0, &change) != 0) return 4;
  const int old_rows = s->rows, old_cols = s->cols;
  const int fl = first_line(s), fc = first_col(s);
  // The display position of the view's corner, noted before the size or the function can alter the
  // view.
  const int drow = s->win_row + fl, dcol = s->win_col + fc;
  int bits = 0;
  if (has_fn) {
    char text[300];
    // The function gets its arguments as text: the old rows and columns, then the requested ones,
    // as in "name 20 60 10 80".
    std::snprintf(text, sizeof text, "%s %d %d %d %d", name.c_str(), old_rows, old_cols, rows, cols);
    // The function sees the screen grown to the new size at least, and the
    // driver recomputes the window's geometry first.
    if (pi_notify_hook) {
      for (int flag : kGeometryFlags) {
        ext_pi_set(&s->ext, flag, 0, nullptr);
        pi_notify_hook(PI_N_OBJECT_PROP, flag, s);
      }
    }
    // Grows first and shrinks second: 20 by 60 to 10 by 80 passes through 20 by 80. This first
    // step shrinks nothing, so it adds no bits.
    bits |= exe_screen_set_size(s, std::max(rows, old_rows), std::max(cols, old_cols));
    bits |= exe_screen_set_size(s, rows, cols);
    // The function runs with the resized screen as the current one, and the previous current
    // screen is put back afterwards.
    scr_record *was = exe_current_screen();
    exe_set_current_screen(s);
    if (reg_func_entry *row = reg_lookup(CONTROL_FUNC, text)) reg_invoke(CONTROL_FUNC, row, 0, text);
    exe_set_current_screen(was);
  }
  // Repeated after the function, which may have moved contents or changed the size; without a
  // function this is the only resize.
  bits |= exe_screen_set_size(s, rows, cols);
  // Asks for a view of the whole new size at the old corner; exe_viewport_set cuts it to what the
  // display can hold.
  exe_viewport_set(s, drow, dcol, s->rows, s->cols, fl + border(s), fc + border(s));
  if (exe_editor_hook) exe_editor_hook(EDITOR_OP_RESIZE, 1, &change);
  return bits;
}

void exe_screen_resize_if(int rows, int cols) {
  scr_record *s = exe_current_screen();
  if (!s) return;
  // A driver gets the call even for an equal size, because exe_screen_resize may still have a
  // function to run.
  if (pi_notify_hook || rows != s->rows || cols != s->cols) exe_screen_resize(s, rows, cols);
}

int exe_obj_has_pi_flags(int kind, void *object) {
  (void)kind;  // every kind keeps the flags in its edit list
  if (!object) return 0;
  return obj_pi_flag(object, kPiFlagNoScan1) || obj_pi_flag(object, kPiFlagNoScan2) ? 1 : 0;
}

void exe_screen_fit_extent(scr_record *s) {
  if (!s) return;
  int r = 0, c = 0;
  exe_view_extent(s, &r, &c);
  // The view is measured before the resize, because a screen without a set view takes its extent
  // from its size. The new size is never below the view, so the same vr by vc cells can be shown
  // again in the same place.
  const int fl = first_line(s), fc = first_col(s);
  const int vr = last_line(s) - fl + 1, vc = last_col(s) - fc + 1;
  const int drow = s->win_row + fl, dcol = s->win_col + fc;
  exe_screen_set_size(s, std::max(r, vr), std::max(c, vc));
  exe_viewport_set(s, drow, dcol, vr, vc, fl + border(s), fc + border(s));
}

}  // extern "C"

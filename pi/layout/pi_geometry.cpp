// Window geometry: the core's viewport (cells) and the form window's size,
// place and scroll (driver units) kept in step.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "executive/inquire_screen.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_ops.h"
#include "pi/pi_registry.h"
#include "pi/pi_updates.h"

namespace {

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

// The one follow state of the program, shared by the arm, record, forget and follow calls and
// built on first use.
pi_follow_state &follow() {
  static pi_follow_state state{};
  return state;
}

// Division rounded up: 7 / 2 gives 4 and -7 / 2 gives -3. The truncated quotient is already the
// ceiling when the signs differ, so it is raised only when they agree. A zero divisor gives 0.
int ceil_div(long long n, long long d) {
  if (d == 0) return 0;
  long long q = n / d;
  if ((n % d != 0) && ((n < 0) == (d < 0))) ++q;
  return static_cast<int>(q);
}

}  // namespace

extern "C" {

pi_follow_state *pi_follow(void) { return &follow(); }

// Queues geometry work for the form and hangs a copy of the viewport on it, which
// pi_window_geometry later compares with the screen. Changes made while the form is rescaling are
// ignored.
int pi_viewport_changed(void *viewport) {
  auto *v = static_cast<pi_viewport_record *>(viewport);
  if (!v || !v->screen) return 0;
  pi_form_rec *f = pi_form_of(v->screen);
  if (!f || (f->state & PI_FS_RESCALING)) return 0;
  if (pi_update_registry(f, PI_REG_GEOMETRY) != 0) return 0;
  pi_registry_entry *e = pi_registry_find(f, PI_REG_GEOMETRY);
  if (!e) return 0;
  auto *g = static_cast<pi_geometry_entry *>(sm_fmalloc(sizeof(pi_geometry_entry)));
  if (!g) return 0;
  std::memset(g, 0, sizeof *g);
  scr_record *below = pi_window_below(v->screen);
  // The window below is kept by its id, with 0 for none, so the entry doesn't hold a pointer to a
  // screen that may be gone when the entry is used.
  g->below_window_id = below ? pi_window_id(below) : 0;
  g->viewport = *v;
  // Whether a window existed is noted now, since it decides later between fitting a first showing
  // into the desktop and keeping part of a moved window visible.
  g->had_window = (f->state & PI_FS_WINDOW) && !pi_screen_design_mode(v->screen) ? 1 : 0;
  // The entry owns its data: a newer viewport frees and replaces the older one. A centre request
  // made for the old data goes with it, so pi_center_request has to come after this call.
  sm_ffree(e->data);
  e->data = g;
  // A position recorded for the cursor before this viewport change is dropped, so pi_follow_cursor
  // won't act on the older viewport.
  pi_follow_forget(pi_window_id(v->screen));
  return 0;
}

void pi_follow_forget(int window_id) {
  pi_follow_state &s = follow();
  // Another window's record stays, and the armed flag is kept, so a later pi_follow_record still
  // works.
  if ((s.flags & PI_FOLLOW_RECORDED) && s.window_id == window_id) {
    s.flags &= ~PI_FOLLOW_RECORDED;
    s.window_id = 0;
  }
}

// The request points to a screen pointer, not to the screen. A screen without a form is passed
// over.
int pi_rescale_requested(void *request) {
  auto *screen = request ? *static_cast<scr_record **>(request) : nullptr;
  pi_form_rec *f = screen ? pi_form_of(screen) : nullptr;
  if (!f) return 0;
  f->pending |= PI_FP_POSITIONS;
  pi_update_registry(f, PI_REG_REFRESH);
  // Forgets the requested size, unless the form is in the middle of rescaling, when the values
  // must survive this call.
  if (!(f->state & PI_FS_RESCALING)) {
    f->requested_width = -1;
    f->requested_height = -1;
  }
  return 0;
}

int pi_center_request(void *screen) {
  pi_form_rec *f = screen ? pi_form_of(static_cast<scr_record *>(screen)) : nullptr;
  if (!f) return 0;
  pi_registry_entry *e = pi_registry_find(f, PI_REG_GEOMETRY);
  // Marks geometry work that is already queued. With no entry, or one without data, the request
  // has no effect and still answers 0.
  if (e && e->data) static_cast<pi_geometry_entry *>(e->data)->centre = 1;
  return 0;
}

int pi_follow_record(void *viewport, int, int) {
  auto *v = static_cast<pi_viewport_record *>(viewport);
  pi_follow_state &s = follow();
  // Nothing is recorded until pi_follow_arm has been called. A later record replaces an earlier
  // one, so the last viewport before pi_follow_cursor counts.
  if (!v || !(s.flags & PI_FOLLOW_ARMED)) return 0;
  s.flags |= PI_FOLLOW_RECORDED;
  // Zero means no element was named; pi_follow_cursor then looks for the one under the cursor.
  s.element = 0;
  s.window_id = pi_window_id(v->screen);
  s.viewport = *v;
  return 0;
}

void pi_follow_arm(void) { follow().flags |= PI_FOLLOW_ARMED; }

// The answer chooses the arg of the desktop size op in pi_window_geometry: 0 for a form that is
// neither a dialog nor flagged PI_WO_800, else 1.
int pi_form_fits_desktop(pi_form_rec *form) {
  uint32_t bits = 0;
  pi_form_state_flags(&bits, form);
  return !pi_form_is_dialog(form) && !(bits & PI_WO_800) ? 1 : 0;
}

int pi_form_scroll_to(pi_form_rec *form, int x, int y) {
  pi_geometry_request q{form, static_cast<int16_t>(x), static_cast<int16_t>(y)};
  return drv(PI_OP_FORM_SCROLL_TO, 0, &q);
}

// Corrects a scroll offset so that it agrees with the screen's first visible column and line. x
// and y are both input and output, as positive offsets into the area.
int pi_scroll_limits(pi_form_rec *form, int *x, int *y) {
  if (!form || !form->screen || !x || !y) return -2;
  scr_record *s = form->screen;
  pi_geometry_request stored{form, 0, 0}, client{form, 0, 0};
  drv(PI_OP_FORM_GET_SIZE, 0, &stored);
  drv(PI_OP_FORM_GET_CSIZE, 0, &client);
  struct Axis {
    int *value;
    int stored, client, first, count;
  } axes[2] = {
      {x, stored.x, client.x, pi_screen_inquire(s, SC_VOCOLM), pi_screen_inquire(s, SC_NCOLM)},
      {y, stored.y, client.y, pi_screen_inquire(s, SC_VOLINE), pi_screen_inquire(s, SC_NLINE)},
  };
  for (Axis &a : axes) {
    if (a.count <= 0) continue;
    // The units from lo up to hi belong to the first visible cell. For an area of 800 with 80
    // columns and first column 10 that is 100 to 110: an offset of 105 stays, 120 becomes 100.
    const int lo = ceil_div(static_cast<long long>(a.stored) * a.first, a.count);
    const int hi = ceil_div(static_cast<long long>(a.stored) * (a.first + 1), a.count);
    if (*a.value < lo || *a.value >= hi) *a.value = lo;
    // The end of the area wins over the cell: with an area of 800 and a client of 750, an offset
    // of 100 is cut to 50, so no empty space shows behind the area.
    if (a.stored > a.client && *a.value + a.client > a.stored) *a.value = a.stored - a.client;
  }
  return 0;
}

// Works the other way round from pi_window_geometry: takes the window's size and scroll from the
// driver and sets the screen's visible columns and lines to match.
int pi_viewport_from_window(pi_form_rec *form, int full) {
  if (!form || !form->screen) return -2;
  scr_record *s = form->screen;
  // The raw first column and line (not lowered as pi_screen_inquire gives them).
  const int c0 = cfg_screen_inquire(s, SC_VOCOLM), l0 = cfg_screen_inquire(s, SC_VOLINE);
  pi_geometry_request stored{form, 0, 0}, client{form, 0, 0}, scroll{form, 0, 0};
  drv(PI_OP_FORM_GET_SIZE, 0, &stored);
  drv(PI_OP_FORM_GET_CSIZE, 0, &client);
  drv(PI_OP_FORM_GET_SCROLL, 0, &scroll);
  struct Axis {
    int stored, client, cell, count, scroll;
    int first, visible;
  } axes[2] = {
      {stored.x, client.x, form->cell_width, pi_screen_inquire(s, SC_NCOLM), scroll.x, 0, 0},
      {stored.y, client.y, form->cell_height, pi_screen_inquire(s, SC_NLINE), scroll.y, 0, 0},
  };
  for (Axis &a : axes) {
    a.visible = a.count;
    // Counts whole cells, so a client of 205 with cells of 10 shows 20. At least one is kept, and
    // a window that holds the entire area shows them all.
    if (a.client < a.stored && a.cell > 0) a.visible = std::clamp(a.client / a.cell, 1, std::max(a.count, 1));
    // The driver gives the scroll as a negative number: -100 in an area of 800 with 80 columns
    // makes column 10 the first. The next line holds it back so that the visible cells end within
    // the screen.
    a.first = a.stored > 0 ? a.count * -a.scroll / a.stored : 0;
    a.first = std::max(0, std::min(a.first, a.count - a.visible));
  }
  pi_screen_set_columns(s, axes[0].first, axes[0].first + axes[0].visible - 1);
  pi_screen_set_lines(s, axes[1].first, axes[1].first + axes[1].visible - 1);
  // The move is measured against the first column and line read at the top, before the two set
  // calls above changed them; reading them here would lose the distance.
  if (full) pi_form_sync_viewport(form);
  else pi_screen_move_viewport(s, axes[1].first - l0, axes[0].first - c0);
  return 0;
}

}

namespace {

// Division rounded down for either sign: -7 / 2 gives -4, where plain division gives -3. The
// divisor must not be zero.
int floor_div(int n, int d) {
  int q = n / d;
  if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
  return q;
}

// The scroll that shows the viewport's first cell on one axis, in whole
// cells, never past the stored size.
int viewport_scroll(int stored, int client, int cell, int first, int count) {
  if (count <= 0) return 0;
  // An area of 805 with 80 columns puts column 20 at 201.25, rounded up to 202. With cells of 10
  // the steps below lower that to 200, a whole number of cells.
  int s = ceil_div(static_cast<long long>(stored) * first, count);
  if (stored - s < client && s > 0) s = std::max(0, stored - client);
  if (cell > 0) {
    s = std::max(s, cell * first);
    s = floor_div(s, cell) * cell;
  }
  return s;
}

}  // namespace

// Carries out the work queued by pi_viewport_changed: size first, then place, then scroll, because
// the place depends on the resulting client size and the scroll on how much of the area it shows.
// Without an entry only a pending size is reapplied.
extern "C" int pi_window_geometry(pi_form_rec *form, pi_geometry_entry *entry) {
  if (!form || !form->screen) return -2;
  if (!entry) return pi_form_reapply_size(form);
  // A nonzero answer ends the work here, before any size, place or scroll is touched.
  if (pi_view_apply(form)) return 0;
  scr_record *s = form->screen;
  const bool managed = pi_form_is_dialog(form) && drv(PI_OP_GEOMETRY_METRIC, 0, nullptr) == 0;
  const int cw = form->cell_width, ch = form->cell_height;
  int16_t origin[2] = {0, 0};
  drv(PI_OP_FORM_ORIGIN, 0, origin);
  int x = cw * pi_screen_inquire(s, SC_VFCOLM) + origin[0];
  int y = ch * pi_screen_inquire(s, SC_VFLINE) + origin[1];
  pi_geometry_request outer{form, 0, 0}, client{form, 0, 0}, stored{form, 0, 0};
  // An outer size of 0 by 0 counts as unknown, as does a failed op. The frame is then taken as 0,
  // so the client size alone is fitted into the desktop.
  const bool outer_known = drv(PI_OP_FORM_GET_WSIZE, 0, &outer) == 0 && (outer.x || outer.y);
  drv(PI_OP_FORM_GET_CSIZE, 0, &client);
  drv(PI_OP_FORM_GET_SIZE, 0, &stored);
  const int frame_w = outer_known ? outer.x - client.x : 0, frame_h = outer_known ? outer.y - client.y : 0;
  int16_t desk[4] = {0, 0, 0, 0};  // width, height, left, top
  drv(PI_OP_DESKTOP_SIZE, pi_form_fits_desktop(form) ? 0 : 1, desk);
  // A driver that keeps the MDI client's size to itself answers -1: that
  // axis has no known desktop, so nothing is clamped or pulled inside on it
  // (the driver bounds the window by its client).
  const bool desk_w = desk[0] > 0, desk_h = desk[1] > 0;

  const int first_col = pi_screen_inquire(s, SC_VOCOLM), last_col = pi_screen_inquire(s, SC_ECOLM);
  const int first_line = pi_screen_inquire(s, SC_VOLINE), last_line = pi_screen_inquire(s, SC_ELINE);
  const int ncol = pi_screen_inquire(s, SC_NCOLM), nline = pi_screen_inquire(s, SC_NLINE);
  const pi_viewport_record &v = entry->viewport;
  // Compares how many cells are visible, not which ones: columns 0 to 9 and 5 to 14 are the same
  // extent, so such a change scrolls the window without resizing it.
  const bool extent_changed =
      last_col - first_col != v.last_column - v.first_column || last_line - first_line != v.last_line - v.first_line;
  // Concerns a first showing only: a window that would stick out of the desktop is resized even
  // though its extent is unchanged.
  const bool misfit = !entry->had_window && !managed &&
                      ((desk_w && client.x + frame_w > desk[0]) || (desk_h && client.y + frame_h > desk[1]));
  bool clamped = false;
  if (extent_changed || misfit) {
    // A form whose area size is not known yet (not laid out) keeps the
    // viewport's size.
    int width = (last_col - first_col + 1) * cw;
    // When every column is visible the area's own width is taken, which needn't be a multiple of
    // the cell: 80 columns of 8 make 640, but an area of 650 gives 650.
    if (stored.x > 0 && (width > stored.x || last_col - first_col + 1 >= ncol)) width = stored.x;
    int height = (last_line - first_line + 1) * ch;
    if (stored.y > 0 && (height > stored.y || last_line - first_line + 1 >= nline)) height = stored.y;
    if (!entry->had_window && !managed) {
      // The frame has to fit as well: a desktop 1024 wide and a frame of 8 leave 1016 for the
      // client. The mark makes the viewport be worked out anew at the end.
      if (desk_w && width + frame_w >= desk[0]) width = desk[0] - frame_w, clamped = true;
      if (desk_h && height + frame_h >= desk[1]) height = desk[1] - frame_h, clamped = true;
    }
    // A first showing sets the size even if it already matches. The client size is read back
    // afterwards, since placing and scrolling below must use what the driver really gave.
    if (width != client.x || height != client.y || !entry->had_window) {
      pi_form_set_window_size(form, width, height);
      drv(PI_OP_FORM_GET_CSIZE, 0, &client);
    }
  }
  if (managed) {
    int16_t mdi[2] = {0, 0};
    drv(PI_OP_MDI_ORIGIN, 0, mdi);
    x += mdi[0];
    y += mdi[1];
  }
  // A requested position replaces the viewport's on the axes where one was given, and it is used
  // up here, so the next geometry change doesn't pull the window back to it.
  if (form->requested_x != PI_NO_POSITION || form->requested_y != PI_NO_POSITION) {
    if (form->requested_x != PI_NO_POSITION) x = form->requested_x;
    if (form->requested_y != PI_NO_POSITION) y = form->requested_y;
    form->requested_x = form->requested_y = PI_NO_POSITION;
    form->state &= ~PI_FS_FLAG14;
  }
  const int left = desk[2], top = desk[3];
  if (entry->centre) {
    // Centring overrides a requested position. It goes by the client size: 400 on a desktop of
    // 1000 gives 300. An axis without a known desktop keeps its place.
    if (desk_w) x = (desk[0] - client.x) / 2;
    if (desk_h) y = (desk[1] - client.y) / 2;
  } else if (entry->had_window) {
    // At least 100 units of the window stay on the desktop.
    if (desk_w) x = std::max(std::min(x, desk[0] - 100), 100 - client.x - frame_w);
    // With a desktop height of 768, a client of 300 and a frame of 30, y is held between -230 and
    // 668.
    if (desk_h) y = std::max(std::min(y, desk[1] - 100), 100 - client.y - frame_h);
  } else {
    // A first showing is pulled entirely inside: at x 900 with 300 units of window and a desktop
    // from 0 to 1000 it moves to 700.
    if (desk_w && x + client.x + frame_w > left + desk[0]) x = left + desk[0] - client.x - frame_w;
    if (desk_h && y + client.y + frame_h > top + desk[1]) y = top + desk[1] - client.y - frame_h;
  }
  // Comes last so that the desktop's left and top edge win over the limits above. A window larger
  // than the desktop thus shows its upper left corner.
  x = std::max(x, left);
  y = std::max(y, top);
  pi_geometry_request before{form, 0, 0};
  // Read before the move, as the comparison near the end tells from it whether the viewport has to
  // be synced.
  drv(PI_OP_FORM_GET_POS, 0, &before);
  pi_geometry_request move{form, static_cast<int16_t>(x), static_cast<int16_t>(y)};
  drv(PI_OP_FORM_MOVE, 0, &move);
  pi_geometry_request scroll{form, 0, 0};
  drv(PI_OP_FORM_GET_SCROLL, 0, &scroll);
  const int sx = viewport_scroll(stored.x, client.x, cw, first_col, ncol);
  const int sy = viewport_scroll(stored.y, client.y, ch, first_line, nline);
  if (managed) {
    pi_form_scroll_to(form, 0, 0);
  } else if (scroll.x != -sx || scroll.y != -sy) {
    // The driver's scroll is negative while sx and sy are positive offsets, hence the signs in the
    // test. After a real scroll the pending view change is dropped; without one it is settled by
    // the reapply below.
    pi_form_scroll_to(form, sx, sy);
    form->pending &= ~PI_FP_VIEW_CHANGED;
  } else {
    pi_form_reapply_size(form);
  }
  if (before.x != x || before.y != y) pi_form_sync_viewport(form);
  if (managed && ((desk_w && desk[0] < client.x) || (desk_h && desk[1] < client.y))) {
    const int last = last_col < 3 ? 0 : last_col - 2;
    pi_screen_set_columns(s, first_col, last);
  } else if (clamped && !managed) {
    // The desktop left less room than the viewport asked for, so the visible columns and lines are
    // taken back from the window as it now is.
    pi_viewport_from_window(form, 1);
  }
  return 0;
}

namespace {

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool empty() const { return right <= left || bottom <= top; }
};

// The window of the element's widget (the first element's for widgets that
// show every occurrence), grown by the field box's margin where the client
// has room for it; a grid cell's rectangle for grid columns.
bool element_box(pi_form_rec *f, fld_element *el, const pi_geometry_request &client, Box &out) {
  auto *r = static_cast<pi_field_rec *>(pi_field_record(el));
  if (!r || r->widget_kind == PI_WK_NONE) return false;
  if (r->widget_kind == PI_WK_GRID_CELL) {
    pi_grid_cell_request cell{r->node, el, 0, 0, 0, 0};
    if (drv(PI_OP_GRID_CELL_RECT, 0, &cell) != 0) return false;
    out = {cell.left, cell.top, cell.right, cell.bottom};
    return true;
  }
  pi_field_rec *own = r;
  pi_field_node *n = r->node;
  // Position and size then come from the first slot, but `own` keeps the element's record, because
  // the caret is asked for by element.
  if (n && n->slots && pi_widget_shows_all_occurrences(r)) r = &n->slots[0];
  pi_size_request size{r, 0, 0};
  pi_geometry_request pos{r, 0, 0};
  if (drv(PI_OP_WIDGET_GET_SIZE, r->widget_kind, &size) != 0 ||
      drv(PI_OP_WIDGET_GET_POS, pi_form_is_dialog(f) ? 1 : 0, &pos) != 0)
    return false;
  int m = 0;
  if (n && n->area) {
    pi_geometry_request origin{n->area, 0, 0};
    if (drv(PI_OP_AREA_ORIGIN, 0, &origin) == 0) m = origin.x;
  }
  const int w = size.width_or_rows, h = size.height_or_cols;
  // The margin is left out when the client holds the widget but not both margins: for a width of
  // 200 and a margin of 5 that is a client of 200 to 209. Asking for more than fits would make the
  // target impossible to show.
  const int mx = client.x >= w && client.x < w + 2 * m ? 0 : m;
  const int my = client.y >= h && client.y < h + 2 * m ? 0 : m;
  out = {pos.x - mx, pos.y - my, pos.x + w + mx, pos.y + h + my};
  // A window larger than the client: the caret is what has to show.
  if (client.x < w || client.y < h) {
    pi_caret_rect_request caret{own, 0, 0, 0, 0};
    // Each axis is replaced by itself, only where the widget is too large. If the driver has no
    // caret position, the widget's box stands.
    if (drv(PI_OP_CARET_GET_POS, 0, &caret) == 0) {
      if (client.x < w) out.left = caret.left, out.right = caret.right;
      if (client.y < h) out.top = caret.top, out.bottom = caret.bottom;
    }
  }
  return true;
}

// One axis of the scroll that brings [start, end) into the visible part
// [-scroll, client - scroll).
int follow_axis(int scroll, int client, int start, int end) {
  // With scroll -100 and client 200 the visible part is 100 to 300. A target of 320 to 360 has
  // lead 220 and trail -60, so the scroll becomes -160. The minimum keeps the other edge from
  // being pushed out; a target overhanging both sides leaves the scroll alone.
  const int lead = start + scroll;
  const int trail = client - scroll - end;
  if (lead < 0 && trail > 0) return scroll + std::min(-lead, trail);
  if (trail < 0 && lead > 0) return scroll - std::min(lead, -trail);
  return scroll;
}

}  // namespace

// Brings the element or cell under the cursor into view, by scrolling the window or, for a
// driver-managed dialog, by moving it. It needs both an armed and a recorded state.
extern "C" void pi_follow_cursor(void) {
  pi_follow_state &st = follow();
  if (!(st.flags & PI_FOLLOW_RECORDED) || !(st.flags & PI_FOLLOW_ARMED)) return;
  // Both flags are used up before anything else, so each record is followed once, even if one of
  // the tests below gives up.
  st.flags &= ~(PI_FOLLOW_RECORDED | PI_FOLLOW_ARMED);
  // The state holds an id instead of a pointer, so a window closed since the record is simply not
  // found.
  scr_record *s = pi_find_screen(PI_FIND_BY_WINDOW, st.window_id);
  if (!s || pi_screen_design_mode(s)) return;
  pi_form_rec *f = pi_form_of(s);
  if (!f || !(f->state & PI_FS_WINDOW) || (f->state & PI_FS_CLOSED)) return;
  int number = st.element;
  if (number == 0) number = disp_element_at(s, pi_screen_inquire(s, SC_CLINE), pi_screen_inquire(s, SC_CCOLM));
  fld_element *el = number > 0 ? pi_screen_element(s, number) : nullptr;
  pi_geometry_request client{f, 0, 0}, stored{f, 0, 0};
  drv(PI_OP_FORM_GET_CSIZE, 0, &client);
  drv(PI_OP_FORM_GET_SIZE, 0, &stored);
  Box target;
  bool have = false;
  if (el) {
    have = element_box(f, el, client, target);
  } else {
    const int line = pi_screen_inquire(s, SC_CLINE), column = pi_screen_inquire(s, SC_CCOLM);
    target = {f->cell_width * column, f->cell_height * line, f->cell_width * (column + 1),
              f->cell_height * (line + 1)};
    // The area may end within its last cell, so the target is cut at the stored size; otherwise
    // units beyond the area would be asked for.
    target.right = std::min(target.right, static_cast<int>(stored.x));
    target.bottom = std::min(target.bottom, static_cast<int>(stored.y));
    have = true;
  }
  if (!pi_form_is_dialog(f) || drv(PI_OP_GEOMETRY_METRIC, 0, nullptr) != 0) {
    // The layer scrolls the window.
    pi_geometry_request scroll{f, 0, 0};
    drv(PI_OP_FORM_GET_SCROLL, 0, &scroll);
    const int sx0 = -scroll.x, sy0 = -scroll.y;  // scroll as an offset into the area
    int sx = sx0, sy = sy0;
    bool sent_needed = false;
    if (el && have && !target.empty()) {
      // Offsets: the visible part is [sx, sx + client).
      sx = -follow_axis(-sx, client.x, target.left, target.right);
      sy = -follow_axis(-sy, client.y, target.top, target.bottom);
      // A needed scroll is first aligned by pi_scroll_limits. An axis that doesn't move keeps its
      // offset and gets the recorded columns or lines back.
      if (sx != sx0 || sy != sy0) {
        int bx = sx, by = sy;
        pi_scroll_limits(f, &bx, &by);
        if (sx != sx0) sx = bx;
        else pi_screen_set_columns(s, st.viewport.first_column, st.viewport.last_column);
        if (sy != sy0) sy = by;
        else pi_screen_set_lines(s, st.viewport.first_line, st.viewport.last_line);
        // Aligning to the cell can push part of the target out again, so the same step is applied
        // once more to the corrected offsets.
        sx = -follow_axis(-sx, client.x, target.left, target.right);
        sy = -follow_axis(-sy, client.y, target.top, target.bottom);
      }
      sent_needed = sx != sx0 || sy != sy0;
    } else {
      // With no element under the cursor the scroll just follows the screen's first visible column
      // and line, and it is sent even if it hasn't changed.
      pi_scroll_limits(f, &sx, &sy);
      sent_needed = true;
    }
    if (sent_needed) pi_form_scroll_to(f, sx, sy);
    // After a sent scroll the form's viewport is synced in full; otherwise the viewport is moved
    // by its difference from the first cell it had.
    pi_viewport_from_window(f, sent_needed ? 1 : 0);
    return;
  }
  // A window the driver places on the desktop moves instead.
  if (!have) return;
  // The origin read with arg 1 serves to compare the target with the desktop. The move below
  // starts from the position read with arg 0, so only the distance is carried over.
  pi_geometry_request origin{f, 0, 0};
  drv(PI_OP_FORM_GET_POS, 1, &origin);
  int16_t work[4] = {0, 0, 0, 0};
  drv(PI_OP_DESKTOP_SIZE, 1, work);
  const int left = work[2], top = work[3], right = work[2] + work[0], bottom = work[3] + work[1];
  auto shift = [](int start, int end, int lo, int hi) {
    // On a desktop from 0 to 1000, a target of 980 to 1040 gives -40. The shift stops where the
    // opposite edge would leave the desktop, and a target overhanging both sides gives 0.
    if (start < lo && end <= hi) return std::min(lo - start, hi - end);
    if (end > hi && start >= lo) return -std::min(end - hi, start - lo);
    return 0;
  };
  const int dx = shift(origin.x + target.left, origin.x + target.right, left, right);
  const int dy = shift(origin.y + target.top, origin.y + target.bottom, top, bottom);
  if (dx || dy) {
    pi_geometry_request pos{f, 0, 0};
    drv(PI_OP_FORM_GET_POS, 0, &pos);
    pi_geometry_request move{f, static_cast<int16_t>(pos.x + dx), static_cast<int16_t>(pos.y + dy)};
    drv(PI_OP_FORM_MOVE, 0, &move);
  }
}

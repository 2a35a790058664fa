// Window geometry: the core's viewport (cells) and the form window's size,
// place and scroll (driver units) kept in step.
#include <algorithm>
#include <cstring>

#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_ops.h"
#include "pi/pi_registry.h"

namespace {

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

pi_follow_state &follow() {
  static pi_follow_state state{};
  return state;
}

int ceil_div(long long n, long long d) {
  if (d == 0) return 0;
  long long q = n / d;
  if ((n % d != 0) && ((n < 0) == (d < 0))) ++q;
  return static_cast<int>(q);
}

}  // namespace

extern "C" {

pi_follow_state *pi_follow(void) { return &follow(); }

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
  g->below_window_id = below ? pi_window_id(below) : 0;
  g->viewport = *v;
  g->had_window = (f->state & PI_FS_WINDOW) && !pi_screen_design_mode(v->screen) ? 1 : 0;
  sm_ffree(e->data);
  e->data = g;
  pi_follow_state &s = follow();
  if ((s.flags & PI_FOLLOW_RECORDED) && s.window_id == pi_window_id(v->screen)) {
    s.flags &= ~PI_FOLLOW_RECORDED;
    s.window_id = 0;
  }
  return 0;
}

int pi_rescale_requested(void *request) {
  auto *screen = request ? *static_cast<scr_record **>(request) : nullptr;
  pi_form_rec *f = screen ? pi_form_of(screen) : nullptr;
  if (!f) return 0;
  f->pending |= PI_FP_POSITIONS;
  pi_update_registry(f, PI_REG_REFRESH);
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
  if (e && e->data) static_cast<pi_geometry_entry *>(e->data)->centre = 1;
  return 0;
}

int pi_follow_record(void *viewport, int, int) {
  auto *v = static_cast<pi_viewport_record *>(viewport);
  pi_follow_state &s = follow();
  if (!v || !(s.flags & PI_FOLLOW_ARMED)) return 0;
  s.flags |= PI_FOLLOW_RECORDED;
  s.element = 0;
  s.window_id = pi_window_id(v->screen);
  s.viewport = *v;
  return 0;
}

void pi_follow_arm(void) { follow().flags |= PI_FOLLOW_ARMED; }

int pi_form_fits_desktop(pi_form_rec *form) {
  uint32_t bits = 0;
  pi_form_state_flags(&bits, form);
  return !pi_form_is_dialog(form) && !(bits & PI_WO_800) ? 1 : 0;
}

int pi_form_scroll_to(pi_form_rec *form, int x, int y) {
  pi_geometry_request q{form, static_cast<int16_t>(x), static_cast<int16_t>(y)};
  return drv(PI_OP_FORM_SCROLL_TO, 0, &q);
}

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
    const int lo = ceil_div(static_cast<long long>(a.stored) * a.first, a.count);
    const int hi = ceil_div(static_cast<long long>(a.stored) * (a.first + 1), a.count);
    if (*a.value < lo || *a.value >= hi) *a.value = lo;
    if (a.stored > a.client && *a.value + a.client > a.stored) *a.value = a.stored - a.client;
  }
  return 0;
}

int pi_viewport_from_window(pi_form_rec *form, int full) {
  if (!form || !form->screen) return -2;
  scr_record *s = form->screen;
  const int c0 = pi_screen_inquire(s, SC_VOCOLM), l0 = pi_screen_inquire(s, SC_VOLINE);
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
    if (a.client < a.stored && a.cell > 0) a.visible = std::clamp(a.client / a.cell, 1, std::max(a.count, 1));
    a.first = a.stored > 0 ? a.count * -a.scroll / a.stored : 0;
    a.first = std::max(0, std::min(a.first, a.count - a.visible));
  }
  pi_screen_set_columns(s, axes[0].first, axes[0].first + axes[0].visible - 1);
  pi_screen_set_lines(s, axes[1].first, axes[1].first + axes[1].visible - 1);
  if (full) pi_form_sync_viewport(form);
  else pi_screen_move_viewport(s, axes[1].first - l0, axes[0].first - c0);
  return 0;
}

}

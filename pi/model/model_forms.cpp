// The model driver's form windows: records kept in memory, geometry in
// pixels of cells of 8 by 16 on a desktop of 1280 by 1024.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/model/model_driver.h"
#include "pi/pi.h"
#include "pi/pi_colors.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "screen/objects.h"

namespace fw::pi::model {

namespace {

// Plays the window system for forms: each window is a record in the driver's state, and requests
// only read or change that record. forms_op takes a request by its code and either answers it
// directly or passes it to create, destroy, geometry, form_op, units or color_check. create has to
// come first, because it hangs the Window on the form record as driver data, where window_of finds
// it for the later requests. forms_json writes the records out for the dump.
constexpr int kCellWidth = 8, kCellHeight = 16;
constexpr int kDesktopWidth = 1280, kDesktopHeight = 1024;
constexpr double kPixelsPerInch = 96.0;

// The pointer is borrowed: state().windows owns the Window, and the form holds only its address,
// null once destroy has run.
Window *window_of(void *form) {
  auto *w = static_cast<Window *>(pi_get_driver_data(form));
  return w;
}

void take_title(Window &w, pi_form_rec *f) {
  char title[256];
  pi_form_title(f, title, sizeof title);
  w.title = title;
}

// Fills the record completely before it is stored and announced, so the entry called at the end
// finds the form with its window already attached.
int create(pi_form_rec *f) {
  if (!f || !f->screen) return -1;
  State &s = state();
  auto w = std::make_unique<Window>();
  w->form = f;
  w->handle = ++s.next_handle;
  // The screen's own name, without the library it came from.
  const std::string full = f->screen->name ? f->screen->name : "";
  // Cuts after the last slash of either kind: "lib/main" has it at 3, so the name starts at 4 and
  // is "main". Without a slash the whole name is kept.
  w->name = full.substr(full.find_last_of("\\/") == std::string::npos ? 0 : full.find_last_of("\\/") + 1);
  w->width = f->screen->cols * kCellWidth;
  w->height = f->screen->rows * kCellHeight;
  take_title(*w, f);
  // A window takes its styles and colours as it is made.
  uint32_t bits = 0;
  pi_form_state_flags(&bits, f);
  w->options = bits;
  const char *fg = nullptr, *bg = nullptr;
  pi_colors_of(f, &fg, &bg, nullptr, nullptr);
  w->fg = fg ? fg : "";
  w->bg = bg ? bg : "";
  // Taken before the move below empties w. The address stays good while the vector grows, as only
  // the owning pointers move.
  Window *raw = w.get();
  s.windows.push_back(std::move(w));
  pi_set_driver_data(f, raw);
  // The driver announces its window through its own entry, as a trace sees it.
  if (pi_driver_entry entry = pi_get_driver_entry()) entry(PI_OP_NOTE_FORM_WINDOW, raw->handle, f->screen);
  return 0;
}

int destroy(pi_form_rec *f) {
  State &s = state();
  Window *w = window_of(f);
  if (!w) return -2;
  // Cleared before the erase frees the record; otherwise s.active would point at freed memory.
  if (s.active == w) s.active = nullptr;
  pi_set_driver_data(f, nullptr);
  s.windows.erase(std::remove_if(s.windows.begin(), s.windows.end(), [w](const auto &p) { return p.get() == w; }),
                  s.windows.end());
  return 0;
}

// One request record serves both ways: the GET and CELL_SIZE codes write x and y, the others read
// them. The asked size and the real size are kept apart, so SET_SIZE changes what GET_SIZE returns
// but leaves the width and height that RESIZE sets.
int geometry(int op, int arg, pi_geometry_request *q) {
  if (!q) return -1;
  Window *w = window_of(q->object);
  if (!w) return -2;
  switch (op) {
    case PI_OP_FORM_GET_POS: q->x = static_cast<int16_t>(w->x); q->y = static_cast<int16_t>(w->y); return 0;
    case PI_OP_FORM_CELL_SIZE: q->x = kCellWidth; q->y = kCellHeight; return 0;
    case PI_OP_FORM_GET_WSIZE:
    // Window size and client size are the same here, as the record has no frame or title bar to
    // subtract.
    case PI_OP_FORM_GET_CSIZE: q->x = static_cast<int16_t>(w->width); q->y = static_cast<int16_t>(w->height); return 0;
    case PI_OP_FORM_GET_SIZE: q->x = static_cast<int16_t>(w->asked_width); q->y = static_cast<int16_t>(w->asked_height); return 0;
    case PI_OP_FORM_GET_SCROLL: q->x = static_cast<int16_t>(w->scroll_x); q->y = static_cast<int16_t>(w->scroll_y); return 0;
    case PI_OP_FORM_MOVE: w->x = q->x; w->y = q->y; return 0;
    // Kept with the sign turned: scrolling to 24 stores -24, and GET_SCROLL hands back -24.
    case PI_OP_FORM_SCROLL_TO: w->scroll_x = -q->x; w->scroll_y = -q->y; return 0;
    case PI_OP_FORM_SET_SIZE: w->asked_width = q->x; w->asked_height = q->y; return 0;
    case PI_OP_FORM_RESIZE: w->width = q->x; w->height = q->y; return 0;
    default: return 0;
  }
  (void)arg;
}

int form_op(int op, pi_form_rec *f) {
  Window *w = window_of(f);
  if (!w) return -2;
  switch (op) {
    case PI_OP_FORM_SHOW: w->shown = true; return 0;
    case PI_OP_FORM_HIDE:
    case PI_OP_FORM_PARK: w->shown = false; return 0;
    // Reached only past the test above, so a form without a window answers -2 here, not 0.
    case PI_OP_FORM_HAS_WINDOW: return 1;
    case PI_OP_FORM_TITLE: take_title(*w, f); return 0;
    case PI_OP_FORM_STYLE: {
      uint32_t bits = 0;
      pi_form_state_flags(&bits, f);
      w->options = bits;
      return 0;
    }
    case PI_OP_FORM_COLORS: {
      const char *fg = nullptr, *bg = nullptr;
      pi_colors_of(f, &fg, &bg, nullptr, nullptr);
      w->fg = fg ? fg : "";
      w->bg = bg ? bg : "";
      return 0;
    }
    default: return 0;  // cursor, font, icon, 3-D, picture, state: nothing to keep
  }
}

// The direction matters only for PI_UNIT_C, since a cell is 8 wide but 16 high: 2.5 gives 20
// pixels across and 40 down. Lengths are rounded to the nearest pixel, so 10 mm is 37.8 and gives
// 38. An unknown unit leaves the result untouched.
int units(int vertical, pi_unit_request *r) {
  if (!r) return -1;
  double v = 0;
  switch (r->item.unit) {
    case PI_UNIT_C: v = r->item.value * (vertical ? kCellHeight : kCellWidth); break;
    case PI_UNIT_IN: v = r->item.value * kPixelsPerInch; break;
    case PI_UNIT_MM: v = r->item.value * kPixelsPerInch / 25.4; break;
    default: return -2;
  }
  r->result = static_cast<int32_t>(std::lround(v));
  return 0;
}

// A red/green/blue text: three numbers 0-255 separated by slashes.
int color_check(const char *text) {
  if (!text) return 0;
  int r = -1, g = -1, b = -1, n = 0;
  // %n stores how many characters were read and isn't counted in the 3, so text[n] shows whether
  // anything follows: "255/0/128x" reads three numbers but stops at the x and is refused.
  if (std::sscanf(text, "%d/%d/%d%n", &r, &g, &b, &n) != 3 || text[n] != '\0') return 0;
  return r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255 ? 1 : 0;
}

}  // namespace

int forms_op(int op, int arg, void *data, bool *handled) {
  *handled = true;
  State &s = state();
  switch (op) {
    case PI_OP_FORM_CREATE: return create(static_cast<pi_form_rec *>(data));
    case PI_OP_FORM_DESTROY: return destroy(static_cast<pi_form_rec *>(data));
    case PI_OP_FORM_ENABLE:
      // Null data means no form is active and succeeds. A form without a window also clears the
      // active one, but returns -6.
      s.active = data ? window_of(data) : nullptr;
      return data && !s.active ? -6 : 0;
    case PI_OP_FORM_KEEP_HIDDEN: return 0;
    case PI_OP_FORM_GET_POS:
    case PI_OP_FORM_CELL_SIZE:
    case PI_OP_FORM_GET_WSIZE:
    case PI_OP_FORM_GET_SIZE:
    case PI_OP_FORM_GET_CSIZE:
    case PI_OP_FORM_GET_SCROLL:
    case PI_OP_FORM_MOVE:
    case PI_OP_FORM_SCROLL_TO:
    case PI_OP_FORM_SET_SIZE:
    case PI_OP_FORM_RESIZE: return geometry(op, arg, static_cast<pi_geometry_request *>(data));
    case PI_OP_DESKTOP_SIZE:
      // Four values are written, so the caller's array must have room for four int16_t.
      if (auto *d = static_cast<int16_t *>(data)) d[0] = kDesktopWidth, d[1] = kDesktopHeight, d[2] = d[3] = 0;
      return 0;
    case PI_OP_FORM_ORIGIN:
      if (auto *d = static_cast<int16_t *>(data)) d[0] = d[1] = 0;
      return 0;
    case PI_OP_FORM_MISC: return 1;
    case PI_OP_FORM_SHOW:
    case PI_OP_FORM_HIDE:
    case PI_OP_FORM_PARK:
    case PI_OP_FORM_HAS_WINDOW:
    case PI_OP_FORM_TITLE:
    case PI_OP_FORM_STYLE:
    case PI_OP_FORM_COLORS:
    case PI_OP_FORM_CURSOR:
    case PI_OP_FORM_FONT:
    case PI_OP_FORM_ICON:
    case PI_OP_FORM_3D:
    case PI_OP_FORM_PICTURE:
    case PI_OP_FORM_STATE: return form_op(op, static_cast<pi_form_rec *>(data));
    case PI_OP_UNITS_TO_PIXELS: return units(arg, static_cast<pi_unit_request *>(data));
    case PI_OP_COLOR_CHECK: return color_check(static_cast<const char *>(data));
    default: *handled = false; return 0;
  }
}

std::string forms_json() {
  State &s = state();
  std::string out = "[";
  bool first = true;
  // Bottom to top of the window stack; windows off the stack last, as made.
  std::vector<const Window *> order;
  for (const auto &p : s.windows) order.push_back(p.get());
  // Counts the windows beneath: in a stack of three the ranks are 0, 1 and 2. Windows off the
  // stack share the rank 1 << 30, and the stable sort keeps those in the order they were made.
  auto rank = [](const Window *w) {
    auto *f = static_cast<pi_form_rec *>(w->form);
    scr_record *screen = f ? f->screen : nullptr;
    if (!screen || !pi_screen_on_stack(screen)) return 1 << 30;
    int below = 0;
    for (scr_record *b = pi_window_below(screen); b; b = pi_window_below(b)) ++below;
    return below;
  };
  std::stable_sort(order.begin(), order.end(), [&](const Window *a, const Window *b) { return rank(a) < rank(b); });
  for (const Window *wp : order) {
    const Window &w = *wp;
    auto *f = static_cast<pi_form_rec *>(w.form);
    // A form that has no cell size of its own yet, or no form at all, is reported with the
    // driver's 8 by 16.
    const int cw = f && f->cell_width ? f->cell_width : kCellWidth;
    const int ch = f && f->cell_height ? f->cell_height : kCellHeight;
    char numbers[256];
    std::snprintf(numbers, sizeof numbers,
                  ",\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d,\"cell\":[%d,%d],\"shown\":%s,\"active\":%s,"
                  "\"options\":%u",
                  w.x, w.y, w.width, w.height, cw, ch, w.shown ? "true" : "false",
                  s.active == &w ? "true" : "false", w.options);
    out += first ? "" : ",";
    first = false;
    out += "{\"name\":" + json_string(w.name);
    out += ",\"title\":" + json_string(w.title);
    out += numbers;
    out += ",\"fg\":" + json_string(w.fg);
    out += ",\"bg\":" + json_string(w.bg);
    // Joined on without a comma, so objects_json must start with its own, while widgets_json gives
    // just the value for its key.
    out += objects_json(w);
    out += ",\"widgets\":" + widgets_json(w) + "}";
  }
  return out + "]";
}

}  // namespace fw::pi::model

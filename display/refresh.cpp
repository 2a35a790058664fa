// Character display: element attributes and the row-by-row refresh of the
// window stack into the composition row and out to the terminal.
#include <algorithm>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"
#include "display/drawing.h"
#include "display/marking.h"
#include "display/video.h"
#include "display/window_geometry.h"
#include "display/work_buffers.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/colours.h"
#include "screen/edits.h"

namespace fd = fw::display;

namespace {

uint32_t highlight(uint32_t a) { return (a | DA_HILIGHT) ^ DA_REVERSE; }
uint32_t current_item(uint32_t a) {
  return (a & ~static_cast<uint32_t>(fd::setup_value(fd::SV_GA_CURMASK))) ^
         static_cast<uint32_t>(fd::setup_value(fd::SV_GA_CURATT));
}
uint32_t selected_item(uint32_t a) {
  return (a & ~static_cast<uint32_t>(fd::setup_value(fd::SV_GA_SELMASK))) ^
         static_cast<uint32_t>(fd::setup_value(fd::SV_GA_SELATT));
}

bool text_empty(const fld_element *e) {
  if (!e->text) return true;
  for (const char *p = e->text; *p; ++p)
    if (*p != ' ') return false;
  return true;
}

int title_of(const scr_record *w, const char **text) {
  int n = 0;
  const uint8_t *d = ext_edit_data(&w->ext, 36, &n);
  while (d && n > 0 && d[n - 1] == 0) --n;
  *text = reinterpret_cast<const char *>(d);
  return d ? std::min(n, 255) : 0;
}

// Viewport scroll markers of one border: positions (window coordinates) of
// the markers and the indicators they show, for first visible f, last
// visible l and total t.
struct Marker {
  int pos, indicator;
};
std::vector<Marker> scroll_markers(int f, int l, int t, bool vertical) {
  std::vector<Marker> out;
  if (f == 0 && l >= t - 1) return out;
  int one = vertical ? 5 : 1, other = vertical ? 6 : 2;
  int mode = fd::setup_value(fd::SV_SB_OPTIONS);
  int w = l - f;
  if (mode == 1) {
    if (w <= 2) {
      out.push_back({f + 1, 3});
      return out;
    }
    int start = f + (2 * (w - 1) * f + t) / (2 * t) + 1;
    int len = std::max((2 * (w - 1) * (w + 1) + t) / (2 * t), 2);
    int end = start + len - 1;
    if (end >= l) end = l - 1;
    out.push_back({start, one});
    out.push_back({end, other});
  } else if (mode == 2) {
    if (t <= 2) {
      out.push_back({f, 3});
      return out;
    }
    if (f != 0) out.push_back({f, one});
    if (l < t - 1) out.push_back({l - 1, other});
  }
  return out;
}

void draw_border_row(scr_record *w, const disp_win_geom &g, int frow, int from, int to) {
  char ch[8];
  fd::border_chars(g.style, ch);
  uint32_t battr = disp_border_attr(g.style, w->border_attr ? w->border_attr : w->attr);
  int left = fd::screen_left(g), right = fd::screen_right(g);
  bool top = frow == g.first_row, bottom = frow == g.last_row;
  char *cells = fd::comp_chars();
  uint32_t *attrs = fd::comp_attrs();
  if (top || bottom) {
    fd::fill_span(from, to, left, top ? ch[0] : ch[5], 1, battr);
    fd::fill_span(from, to, left + 1, top ? ch[1] : ch[6], right - left - 1, battr);
    fd::fill_span(from, to, right, top ? ch[2] : ch[7], 1, battr);
  } else {
    fd::fill_span(from, to, left, ch[3], 1, battr);
    fd::fill_span(from, to, right, ch[4], 1, battr);
  }
  if (top && !(w->sflags & SF_SUBMENU) && !(w->sflags & SF_NO_TITLE)) {
    const char *title;
    int n = title_of(w, &title);
    if (n > 0) {
      int F = g.first_col, L = g.last_col;
      int m = (w->wkind & 0x10) ? 3 : 1;
      int start = (F + L + m - n) / 2;
      if (start < F + m) {
        start = F + m;
        n = std::min(n, L - F - m);
      }
      if (n > 0) fd::put_span(from, to, g.org_col + start, title, n, w->border_attr ? w->border_attr : w->attr);
    }
  }
  // Markers go only on cells that still show the plain border.
  auto place = [&](int col, char plain, int indicator) {
    if (col < from || col > to || col < 0 || col > 255) return;
    if (cells[col] != plain || attrs[col] != battr) return;
    char c = fd::indicator_char(indicator);
    if (c == ' ') return;
    cells[col] = c;
    attrs[col] = w->attr;
  };
  if (bottom)
    for (const Marker &mk : scroll_markers(g.first_col, g.last_col, w->cols, false))
      place(g.org_col + mk.pos, ch[6], mk.indicator);
  for (const Marker &mk : scroll_markers(g.first_row, g.last_row, w->rows, true))
    if (mk.pos == frow) place(right, (top ? ch[2] : bottom ? ch[7] : ch[4]), mk.indicator);
}

// Writes the dirty span of a composed row to the terminal.
void write_span(int row, int first, int last) {
  const disp_term &t = fd::term();
  if (!t.bottom_right_ok && disp_logical_row(row) == t.lines - 1 && last >= t.columns - 1) last = t.columns - 2;
  if (last < first) return;
  fd::DisplayState &st = fd::state();
  if (fd::output_off()) return;
  if (st.cursor_shown && last - first + 1 > 5) {
    fd::term_control(TC_CURSOR_OFF);
    st.cursor_shown = false;
  }
  int req[3] = {disp_logical_row(row), first, last - first + 1};
  fd::term_control(TC_WRITE_CELLS, req);
  st.phys_row = -1;  // the driver leaves its cursor after the cells
}

}  // namespace

extern "C" {

uint32_t disp_border_attr(int style, uint32_t attribute) {
  // The terminal's line-drawing set bits for the style would be ORed in here;
  // the video strings carry none, so only the mask applies.
  return attribute;
}

void disp_mark_element(fld_element *element) {
  if (!element) return;
  element->eflags[3] |= EF3_REPAINT;
  element->eflags[3] &= static_cast<uint8_t>(~EF3_SHOWN_COMPUTED);
  if (element->field && element->field->screen) element->field->screen->sflags |= SF_REDISPLAY;
}

uint32_t disp_element_attribute(fld_element *e) { return fd::element_attribute(e, false); }

}  // extern "C"

// While an element is being drawn a changed attribute needs no new mark.
uint32_t fd::element_attribute(fld_element *e, bool drawing) {
  if (!e) return DA_NORMAL;
  if (e->eflags[3] & EF3_SHOWN_COMPUTED) return e->shown_attr;
  fld_record *f = e->field;
  scr_record *s = f ? f->screen : nullptr;
  uint32_t computed = fld_elem_attr(e);
  uint32_t a = computed;
  if (e->override_attr) {
    a = (e->override_attr & DA_B_INHERITED) ? ((e->override_attr & ~DA_B_BACKATT) | (computed & DA_B_BACKATT))
                                             : e->override_attr;
  }
  bool current_form = s && s == fd::top_window();
  if (s && f && s->cur_elem == e) {
    bool hi3 = fd::setup_value(fd::SV_HILIGHT_CURRENT) != 0;
    switch (f->widget_type) {
      case WT_DATA:
        if (!text_empty(e) && (((s->sflags & SF_MENU) && (e->eflags[1] & 0x01)) || hi3)) a = highlight(a);
        break;
      case WT_TEXT: case WT_MULTILINE: case WT_COMBO:
        if (hi3) a = highlight(a);
        break;
      case WT_PUSH: a = current_item(a); break;
      case WT_TOGGLE: case WT_LIST:
        if (current_form) a = current_item(a);
        break;
      case WT_TAB_CARD: a = highlight(a); break;
      default: break;
    }
  }
  if (f && (e->eflags[2] & 0x10) && !text_empty(e) && !(a & DA_BLANK) &&
      (f->widget_type == WT_TOGGLE || f->widget_type == WT_LIST))
    a = selected_item(a);
  bool changed = a != e->shown_attr;
  e->shown_attr = a;
  e->eflags[3] |= EF3_SHOWN_COMPUTED;
  if (changed && !drawing) {
    e->eflags[3] |= EF3_REPAINT;
    if (s) s->sflags |= SF_REDISPLAY;
  }
  return a;
}

extern "C" {

scr_record *disp_window_at(int row, int col) {
  for (scr_record *w = fd::top_window(); w; w = w->next) {
    disp_win_geom g = fd::window_geom(w);
    if (row >= fd::screen_top(g) && row <= fd::screen_bottom(g) && col >= fd::screen_left(g) &&
        col <= fd::screen_right(g))
      return w;
  }
  return nullptr;
}

void disp_form_cursor_mark(void) {
  scr_record *s = fd::top_window();
  if (s && (s->sflags2 & 0x80)) s->sflags |= SF_CHANGED_WHOLE;
}

void disp_full_repaint(void) { fd::state().full_repaint = true; }

void disp_draw_window_row(scr_record *w, int row) {
  disp_win_geom g = fd::window_geom(w);
  if (row < fd::screen_top(g) || row > fd::screen_bottom(g)) return;
  unsigned char *lo = disp_buffers()->dirty_lo, *hi = disp_buffers()->dirty_hi;
  int from = std::max<int>(lo[row], fd::screen_left(g)), to = std::min<int>(hi[row], fd::screen_right(g));
  if (from > to) return;
  int frow = row - g.org_row;
  fd::fill_span(from, to, from, ' ', to - from + 1, w->attr);
  if (g.border) {
    disp_place_cursor(w);
    draw_border_row(w, g, frow, from, to);
    if (frow == g.first_row || frow == g.last_row) return;
  }
  int ifrom = from, ito = to;
  if (g.border) {
    ifrom = std::max(from, fd::screen_left(g) + 1);
    ito = std::min(to, fd::screen_right(g) - 1);
  }
  disp_draw_boxes(w, 0, row, ifrom, ito);
  fd::draw_texts(w, 0, row, ifrom, ito);
  fd::draw_texts(w, 4, row, ifrom, ito);
  disp_draw_fields(w, row, ifrom, ito);
  fd::draw_texts(w, 3, row, ifrom, ito);
  fd::draw_texts(w, 5, row, ifrom, ito);
  disp_draw_boxes(w, 1, row, ifrom, ito);
}

void disp_refresh_row(int row) {
  const disp_term &t = fd::term();
  if (row < 0 || row > t.status_row) return;
  fd::comp_chars();  // the buffers exist from here on
  unsigned char *lo = disp_buffers()->dirty_lo, *hi = disp_buffers()->dirty_hi;
  if (row != t.status_row) {
    if (fd::gui()) {
      disp_row_clean(row);
      return;
    }
    disp_mark_pass(0);
  }
  if (!fd::gui() && hi[row] < lo[row]) return;
  int first = lo[row], last = std::min<int>(hi[row], t.columns - 1);
  if (row == t.status_row) {
    if (fd::gui()) {
      pi_notify_hook(PI_N_STATUS_ROW, 0, nullptr);
      disp_row_clean(row);
      return;
    }
    std::memcpy(fd::comp_chars(), fd::status_chars(), 256);
    std::memcpy(fd::comp_attrs(), fd::status_attrs(), 256 * sizeof(uint32_t));
  } else {
    fd::fill_span(first, last, first, ' ', last - first + 1, DA_NORMAL);
    scr_record *cur = fd::top_window();
    scr_record *start = cur;
    if (cur) {
      disp_win_geom g = fd::window_geom(cur);
      bool inside = row >= fd::screen_top(g) && row <= fd::screen_bottom(g) && first >= fd::screen_left(g) &&
                    last <= fd::screen_right(g);
      if (fd::state().full_repaint || fd::hidden(cur) || !inside) start = fw::display::bottom_window(cur);
    }
    for (scr_record *w = start; w; w = w->above) {
      if (!fd::hidden(w)) disp_draw_window_row(w, row);
      if (w == cur) break;
    }
  }
  write_span(row, first, last);
  disp_row_clean(row);
}

void disp_update(void) {
  if (fd::output_off()) return;
  disp_flush_window_clears();
  int rows = fd::term().status_row;
  for (int r = 0; r <= rows; ++r) disp_refresh_row(r);
  fd::state().full_repaint = false;
  disp_cursor_update();
  if (fd::state().bell_pending) {
    fd::state().bell_pending = false;
    sm_bel();
  }
  disp_flush_output();
}

void disp_update_status(void) {
  if (fd::output_off()) return;
  disp_refresh_row(fd::term().status_row);
  if (fd::state().bell_pending) {
    fd::state().bell_pending = false;
    sm_bel();
  }
  disp_cursor_update();
  disp_flush_output();
}

void disp_terminal_resized(int lines, int columns) {
  // PENDING: the executive's screen resize (sm_resize places the windows
  // again); the display takes the new size and repaints everything.
  fd::term_resize(lines, columns);
  fd::state().full_repaint = true;
  fd::state().attr_known = false;
  disp_clear_screen();
  disp_dirty_rect(0, 0, fd::term().status_row, fd::term().columns - 1);
  for (scr_record *w = fd::top_window(); w; w = w->next) w->sflags |= SF_CHANGED_WHOLE;
  mline_force_status();
}

}  // extern "C"

// Character display: element attributes and the row-by-row refresh of the
// window stack into the composition row and out to the terminal.
#include <algorithm>
#include <cstring>
#include <vector>

#include "executive/executive.h"
#include "executive/mouse.h"
#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "executive/window_size.h"
#include "display/menus.h"
#include "display/display.h"
#include "display/display_state.h"
#include "display/drawing.h"
#include "display/marking.h"
#include "display/option_menus.h"
#include "display/video.h"
#include "display/window_geometry.h"
#include "display/work_buffers.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/texts_boxes.h"
#include "display/tab_decks.h"
#include "script/registry.h"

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

// The display text of a window that covers a cell of a border column.
const obj_display_text *text_on_border(const scr_record *w, int frow, int fcol) {
  for (const obj_display_text *t = w->texts; t; t = t->next)
    if (t->row == frow && t->text && t->length > 0 && (t->col == fcol || t->col + t->length - 1 == fcol) &&
        (t->hidden == 0 || t->hidden == 4))
      return t;
  return nullptr;
}

void draw_border_row(scr_record *w, const disp_win_geom &g, int frow, bool top, bool bottom, int from, int to) {
  char ch[8];
  fd::border_chars(g.style, ch);
  const uint32_t stored = w->border_attr ? w->border_attr : w->attr;
  const uint32_t plain = disp_border_attr(g.style, stored);
  const uint32_t battr = fd::emphasised(w, plain, 5);
  int left = fd::screen_left(g), right = fd::screen_right(g);
  char *cells = fd::comp_chars();
  uint32_t *attrs = fd::comp_attrs();
  // The side character and the text that may stand on it instead.
  auto side = [&](int col, int fcol, char c, bool first) {
    if (const obj_display_text *t = text_on_border(w, frow, fcol)) {
      int n = std::min<int>(t->length, std::strlen(t->text));
      fd::fill_span(from, to, col, first && t->col == fcol ? t->text[0] : t->text[n - 1], 1, t->attr);
      return;
    }
    fd::fill_span(from, to, col, c, 1, battr);
  };
  // A window scrolled sideways whose cursor stands in its first column
  // shows that cell instead of the left side.
  bool left_side = !(g.first_col > 0 && w->cur_elem && w->cursor_col == g.first_col);
  if (top || bottom) {
    if (left_side) side(left, g.first_col, top ? ch[0] : ch[5], true);
    fd::fill_span(from, to, left + 1, top ? ch[1] : ch[6], right - left - 1, battr);
    side(right, g.last_col, top ? ch[2] : ch[7], false);
  } else {
    if (left_side) side(left, g.first_col, ch[3], true);
    side(right, g.last_col, ch[4], false);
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
      if (n > 0) fd::put_span(from, to, g.org_col + start, title, n, stored);
    }
  }
  // Markers go only on cells that still show the plain border.
  const uint32_t marker = fd::emphasised(w, w->attr, 1);
  auto place = [&](int col, char plain_char, int indicator) {
    if (col < from || col > to || col < 0 || col > 255) return;
    if (cells[col] != plain_char || attrs[col] != battr) return;
    char c = fd::indicator_char(indicator);
    if (c == ' ') return;
    cells[col] = c;
    attrs[col] = marker;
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
  if (exe_record_hook) {
    int span[4] = {req[0], first, req[0], last};
    exe_record_hook(EXE_REC_SPAN, 0, span);
  }
  fd::term_control(TC_WRITE_CELLS, req);
  st.phys_row = -1;  // the driver leaves its cursor after the cells
}

}  // namespace

extern "C" {

uint32_t disp_border_attr(int style, uint32_t attribute) {
  // Our terminal descriptions carry no line-drawing set bits per style, so
  // nothing is ORed in; a line-drawing mask, when the terminal gives one,
  // keeps the bits it names and the tracked ones.
  (void)style;
  const disp_term &t = fd::term();
  if (!t.lmask) return attribute;
  return attribute & (t.lmask | t.tracked | 0xFFFF0000u);
}

void disp_mark_element(fld_element *element) {
  if (!element) return;
  element->eflags[3] |= EF3_REPAINT;
  element->eflags[3] &= static_cast<uint8_t>(~EF3_SHOWN_COMPUTED);
  if (element->field && element->field->screen) element->field->screen->sflags |= SF_REDISPLAY;
}

uint32_t disp_element_attribute(fld_element *e) { return fd::element_attribute(e, false); }

}  // extern "C"

namespace {

// The group a field belongs to, or null.
grp_record *group_of(const fld_record *f) {
  auto *l = reinterpret_cast<const fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  return l ? l->group : nullptr;
}

// Whether a tab card is the top card of its deck.
bool card_on_top(const fld_record *f) {
  return tab_card_is_top(const_cast<fld_record *>(f)) != 0;
}

uint32_t inactive(uint32_t a) {
  return ((a ^ static_cast<uint32_t>(fd::setup_value(fd::SV_FE_SWATTRS))) &
          static_cast<uint32_t>(fd::setup_value(fd::SV_FE_KEEPATTRS))) |
         static_cast<uint32_t>(fd::setup_value(fd::SV_FE_SETATTRS));
}

}  // namespace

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
  if (f && f->widget_type == WT_TAB_CARD && card_on_top(f)) a = current_item(a);
  grp_record *g = f ? group_of(f) : nullptr;
  // Items of a group without selection marks (or with marks and flag 0x2)
  // show being current and being selected as list items do.
  const bool list_like = g && (!(g->gflags & GF_MARKS) || (g->gflags & 0x6) == 0x6);
  if (s && f && s->cur_elem == e) {
    bool hi3 = fd::setup_value(fd::SV_HILIGHT_CURRENT) != 0;
    switch (f->widget_type) {
      case WT_DATA:
        if (text_empty(e)) break;
        if (list_like) {
          if (current_form) a = current_item(a);
        } else if (((s->sflags & SF_MENU) && (e->eflags[1] & 0x01)) || menu_optmnu_is_popup(s) || hi3) {
          // A menu's current item, and the item an option menu's drop-down
          // stands on, show marked.
          a = highlight(a);
        }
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
      (f->widget_type == WT_TOGGLE || f->widget_type == WT_LIST ||
       (f->widget_type == WT_DATA && g && !(g->gflags & GF_MARKS))))
    a = selected_item(a);
  if (s && f && e->number > 0 && edit_is_inactive(s, e->number, 0) == 1) a = inactive(a);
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

int disp_raise_window_at_mouse(int row, int col) {
  scr_record *w = disp_window_at(row, col);
  if (!w) return -1;
  if (w != exe_current_screen() && exe_wselect_screen(w) < 0) return -1;
  return w == exe_current_screen() ? 0 : -1;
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
  fd::fill_span(from, to, from, ' ', to - from + 1, fd::emphasised(w, w->attr, 1));
  if (g.border) {
    // The first and last visible rows carry the border unless the cursor
    // stands on them (a viewport scrolled onto a field).
    const bool cursor_here = w->cur_elem && w->cursor_row == frow;
    bool top = frow == g.first_row && !cursor_here;
    bool bottom = frow == g.last_row && !cursor_here;
    draw_border_row(w, g, frow, top, bottom, from, to);
    if (top || bottom) return;
  }
  int ifrom = from, ito = to;
  if (g.border) {
    ifrom = std::max(from, fd::screen_left(g) + 1);
    ito = std::min(to, fd::screen_right(g) - 1);
  }
  disp_draw_boxes(w, 0, row, ifrom, ito);
  // Background texts lie under the plain ones.
  fd::draw_texts(w, 4, row, ifrom, ito);
  fd::draw_texts(w, 0, row, ifrom, ito);
  disp_draw_fields(w, row, ifrom, ito);
  fd::draw_texts(w, 3, row, ifrom, ito);
  fd::draw_texts(w, 5, row, ifrom, ito);
  disp_draw_boxes(w, 1, row, ifrom, ito);
}

int disp_cell_below(int row, int col, scr_record *const *skip, int n_skip, char *ch, uint32_t *attr) {
  *ch = ' ';
  *attr = DA_NORMAL;
  if (row < 0 || col < 0 || col > 255 || row >= fd::term().status_row) return 0;
  auto skipped = [&](const scr_record *w) { return std::find(skip, skip + n_skip, w) != skip + n_skip; };
  scr_record *w = fd::top_window();
  for (; w; w = w->next) {
    if (skipped(w) || fd::hidden(w)) continue;
    disp_win_geom g = fd::window_geom(w);
    if (row >= fd::screen_top(g) && row <= fd::screen_bottom(g) && col >= fd::screen_left(g) &&
        col <= fd::screen_right(g))
      break;
  }
  if (!w) return 0;
  // Draw that one cell of the window into the composition row, leaving the
  // row's dirty range and the composed cell as they were.
  fd::comp_chars();
  unsigned char *lo = disp_buffers()->dirty_lo, *hi = disp_buffers()->dirty_hi;
  const unsigned char old_lo = lo[row], old_hi = hi[row];
  const char old_ch = fd::comp_chars()[col];
  const uint32_t old_attr = fd::comp_attrs()[col];
  lo[row] = hi[row] = static_cast<unsigned char>(col);
  disp_draw_window_row(w, row);
  *ch = fd::comp_chars()[col];
  *attr = fd::comp_attrs()[col];
  fd::comp_chars()[col] = old_ch;
  fd::comp_attrs()[col] = old_attr;
  lo[row] = old_lo;
  hi[row] = old_hi;
  return 1;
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
    // The application's status-line function may draw the line itself.
    reg_func_entry *hook = reg_hook(STAT_FUNC);
    if (hook && reg_invoke(STAT_FUNC, hook, 0, nullptr) != 0) {
      disp_row_clean(row);
      return;
    }
    if (fd::gui()) {
      if (hook) pi_notify_hook(PI_N_STATUS_UPDATE, 0, nullptr);
      pi_notify_hook(PI_N_STATUS_FLUSH, 0, nullptr);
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
    // The menu bar, kept aside from the window stack, lies below every window.
    if (scr_record *bar = menu_bar_window()) disp_draw_window_row(bar, row);
    const bool shadows = fd::setup_value(fd::SV_EMPHASIS) == 2;
    for (scr_record *w = start; w; w = w->above) {
      if (!fd::hidden(w)) {
        disp_draw_window_row(w, row);
        if (shadows && disp_is_emphasised(w)) fd::draw_shadow(w, row, first, last);
      }
      if (w == cur) break;
    }
  }
  // The mouse support draws its software cursor into the row.
  if (exe_mouse_hook && first <= last) {
    ms_row_cells cells{row, first, last, fd::comp_chars(), fd::comp_attrs()};
    exe_mouse_hook(MS_CB_REDRAW, &cells);
  }
  if (exe_record_hook) exe_record_hook(EXE_REC_ROW, row, nullptr);
  write_span(row, first, last);
  disp_row_clean(row);
}

void disp_update(void) {
  if (fd::output_off()) return;
  disp_flush_window_clears();
  int rows = fd::term().status_row;
  for (int r = 0; r <= rows; ++r) disp_refresh_row(r);
  disp_softkeys_draw();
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
  // The executive places the windows again; a size it refuses is still
  // taken by the display as the terminal reports it.
  if (exe_display_resize(lines, columns) != 0) {
    fd::term_resize(lines, columns);
    disp_alloc_buffers();  // the backing rows follow the new size
  }
  fd::state().full_repaint = true;
  fd::state().attr_known = false;
  disp_clear_screen();
  disp_dirty_rect(0, 0, fd::term().status_row, fd::term().columns - 1);
  for (scr_record *w = fd::top_window(); w; w = w->next) w->sflags |= SF_CHANGED_WHOLE;
  mline_force_status();
}

}  // extern "C"

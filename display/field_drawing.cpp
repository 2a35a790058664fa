// Character display: a window's fields, their boxes, indicators and scroll
// bars, and the window's boxes, drawn into the composition row within the
// dirty range of one screen row.
#include <algorithm>
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/display_state.h"
#include "display/drawing.h"
#include "display/field_drawing.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/indicators.h"
#include "display/scales.h"
#include "display/tab_decks.h"
#include "display/video.h"
#include "display/window_geometry.h"
#include "executive/input_loop.h"
#include "executive/modal_state.h"
#include "screen/colours.h"
#include "screen/edits.h"

namespace fd = fw::display;

namespace {

enum { EF1_MENU_FIELD = 0x01, EF2_SELECTED_ITEM = 0x10, EF2_RIGHT_JUSTIFIED = 0x40 };
enum { BOX_TRANSPARENT = 0x1, BOX_TITLE_FIRST = 0x2, BOX_TITLE_LAST = 0x4, BOX_HIDDEN = 0x8000 };
enum { IND_NONE_SIDE = 0, IND_LEFT = 1, IND_RIGHT = 2, IND_NONE_ROW = 4, IND_ABOVE = 5, IND_BELOW = 6 };
enum { SB_LEFT_END = 0, SB_RIGHT_END = 1, SB_HTRACK = 2, SB_HTHUMB = 3, SB_TOP_END = 4, SB_BOTTOM_END = 5,
       SB_VTRACK = 6, SB_VTHUMB = 7 };

// The executive's input state word: mono markers, mnemonics hidden.
bool mono_markers() { return exe_input_state_word() & EXE_IN_MONO_MARKERS; }
bool mnemonics_hidden() { return exe_input_state_word() & EXE_IN_MNEMONICS_HIDDEN; }

int shift_offset(const fld_record *f) {
  if (!(f->tag_bits & 0x1)) return 0;
  auto *node = reinterpret_cast<const fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  return node ? node->offset : 0;
}

bool blank_text(const char *s, int n) {
  for (int i = 0; i < n && s[i]; ++i)
    if (s[i] != ' ') return false;
  return true;
}

uint32_t opt(int n) { return static_cast<uint32_t>(fd::setup_value(n)); }

// A box of any origin (a box object, a field's box) in window coordinates.
struct BoxShape {
  int top, left, bottom, right;
  int style;
  uint32_t bflags;
  uint32_t attr;
  const char *title;
  int title_len;
};

// Draws one row of a box: corners, lines and sides in the box's attribute
// (emphasis level 1, no BLANK, the style's line-drawing bits); on the top
// row its title within the inner width, in the box's attribute as stored.
void draw_box_shape(scr_record *w, const BoxShape &b, int row, int from, int to) {
  disp_win_geom g = fd::window_geom(w);
  int r = row - g.org_row;
  if (r < b.top || r > b.bottom) return;
  char ch[13];
  fd::box_chars(b.style, ch);
  uint32_t attr = disp_border_attr(b.style, fd::emphasised(w, b.attr, 1) & ~DA_BLANK);
  int left = g.org_col + b.left, width = b.right - b.left + 1;
  if (b.top == b.bottom && !(b.bflags & BF_VLINE)) {
    fd::fill_span(from, to, left, ch[6], width, attr);
    return;
  }
  if (b.left == b.right) {
    fd::fill_span(from, to, left, ch[8], 1, attr);
    return;
  }
  if (r == b.top || r == b.bottom) {
    bool top = r == b.top;
    fd::fill_span(from, to, left, top ? ch[5] : ch[10], 1, attr);
    fd::fill_span(from, to, left + 1, top ? ch[6] : ch[11], width - 2, attr);
    fd::fill_span(from, to, left + width - 1, top ? ch[7] : ch[12], 1, attr);
    const int inner = width - 2;
    if (top && !(b.bflags & BF_VLINE) && b.title && b.title_len > 0 && inner > 0) {
      int shown = std::min(b.title_len, inner);
      int at = left + 1;
      if (b.bflags & BOX_TITLE_LAST) at = left + 1 + inner - shown;
      else if (!(b.bflags & BOX_TITLE_FIRST)) at = left + 1 + (inner - shown) / 2;
      fd::put_span(from, to, at, b.title, shown, b.attr);
    }
    return;
  }
  fd::fill_span(from, to, left, ch[8], 1, attr);
  if (!(b.bflags & BOX_TRANSPARENT)) fd::fill_span(from, to, left + 1, ' ', width - 2, attr);
  fd::fill_span(from, to, left + width - 1, ch[9], 1, attr);
}

int trimmed(const uint8_t *d, int n) {
  while (n > 0 && d[n - 1] == 0) --n;
  return n;
}

void draw_box(scr_record *w, obj_box *b, int row, int from, int to) {
  int n = 0;
  const uint8_t *title = ext_edit_data(&b->ext, ED_LAYOUT_NAME, &n);
  BoxShape shape{b->top, b->left, b->bottom, b->right, b->style, b->bflags, b->attr,
                 reinterpret_cast<const char *>(title), title ? trimmed(title, n) : 0};
  draw_box_shape(w, shape, row, from, to);
}

// The box of edit 17 around a field: one row and column outside its
// elements, in the field's colour without UNDERLN, the edit's style and
// title.
void draw_field_box(scr_record *w, fld_record *f, int row, int from, int to) {
  int n = 0;
  const uint8_t *d = fd::field_box(f, &n);
  if (!d || n < 1) return;
  const fld_element &first = f->elems[0], &last = f->elems[f->n_elems - 1];
  BoxShape shape{first.row - 1, first.col - 1, last.row + 1, last.col + f->length,
                 d[0], 0, fld_elem_attr(&f->elems[0]) & ~DA_UNDERLN,
                 n > 2 ? reinterpret_cast<const char *>(d + 2) : nullptr, n > 2 ? trimmed(d + 2, n - 2) : 0};
  draw_box_shape(w, shape, row, from, to);
}

// Indicators and scroll bars take the field's colour (or, with mono
// markers, white or black on the form's background).
uint32_t marker_attr(scr_record *w, fld_record *f) {
  uint32_t a;
  if (mono_markers()) {
    uint32_t bg = w->attr & DA_B_COLOR;
    bool light = bg == 0x300 || bg == 0x600 || bg == 0x700;
    a = (w->attr & DA_B_BACKATT) | (light ? 0u : 7u);
  } else {
    a = fld_elem_attr(&f->elems[0]) & ~(DA_UNDERLN | DA_BLANK);
  }
  return fd::emphasised(w, a, 1);
}

// A marker cell; a blank marker character draws nothing.
void put_marker(int from, int to, int col, char ch, uint32_t attr) {
  if (ch != ' ') fd::fill_span(from, to, col, ch, 1, attr);
}

using fd::draw_hbar;
using fd::vbar_char;

void draw_shift_indicators(scr_record *w, fld_record *f, int row, int from, int to) {
  fd::ShiftState st = fd::shift_state(f);
  if (!st.shifts) return;
  disp_win_geom g = fd::window_geom(w);
  const fld_element &last = f->elems[f->n_elems - 1];
  if (st.bar) {
    if (row == g.org_row + last.row + 1) {
      int t = st.position == fd::IND_NO_POSITION ? 0 : st.position + 1;
      draw_hbar(from, to, g.org_col + last.col, f->length, t, marker_attr(w, f));
    }
    return;
  }
  if (fd::field_box(f, nullptr) || fd::scroll_state(f).bar) return;
  for (int i = 0; i < f->n_elems; ++i) {
    const fld_element &e = f->elems[i];
    if (g.org_row + e.row != row) continue;
    uint8_t b = fd::shift_element_byte(&e);
    uint32_t attr = marker_attr(w, f);
    if (b & fd::IND_LEFT_CELL)
      put_marker(from, to, g.org_col + e.col - 1, fd::indicator_char((b & fd::IND_MORE_LEFT) ? IND_LEFT : IND_NONE_SIDE), attr);
    if (b & fd::IND_RIGHT_CELL)
      put_marker(from, to, g.org_col + e.col + f->length,
                 fd::indicator_char((b & fd::IND_MORE_RIGHT) ? IND_RIGHT : IND_NONE_SIDE), attr);
  }
}

void draw_scroll_indicators(scr_record *w, fld_record *f, int row, int from, int to) {
  fd::ScrollState sc = fd::scroll_state(f);
  if (!sc.scrolls || f->widget_type == WT_OPTION || f->widget_type == WT_COMBO) return;
  disp_win_geom g = fd::window_geom(w);
  if (sc.bar) {
    for (int i = 0; i < f->n_elems; ++i) {
      const fld_element &e = f->elems[i];
      if (g.org_row + e.row == row)
        fd::fill_span(from, to, g.org_col + e.col + f->length, vbar_char(i + 1, f->n_elems, sc.position), 1,
                      marker_attr(w, f));
    }
    return;
  }
  if (fd::field_box(f, nullptr) || fd::shift_state(f).bar) return;
  const fld_element &first = f->elems[0], &last = f->elems[f->n_elems - 1];
  const bool above = row == g.org_row + first.row - 1, below = row == g.org_row + last.row + 1;
  if (!above && !below) return;
  const int col = g.org_col + (above ? first.col : last.col);
  uint32_t attr = marker_attr(w, f);
  for (int i = 0; i < f->length; ++i) {
    uint8_t b = fd::scroll_column_byte(f, i);
    if (above && (b & fd::IND_LEFT_CELL))
      put_marker(from, to, col + i, fd::indicator_char((b & fd::IND_MORE_LEFT) ? IND_ABOVE : IND_NONE_ROW), attr);
    if (below && (b & fd::IND_RIGHT_CELL))
      put_marker(from, to, col + i, fd::indicator_char((b & fd::IND_MORE_RIGHT) ? IND_BELOW : IND_NONE_ROW), attr);
  }
}

// The group an element's field belongs to when the group shows selection
// markers (flag 0x4 and a marker edit 55), with the edit's data.
grp_record *marker_group(const fld_record *f, const uint8_t **edit, int *n) {
  auto *l = reinterpret_cast<const fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  if (!l || !l->group || !(l->group->gflags & GF_MARKS)) return nullptr;
  *edit = ext_edit_data(&l->group->ext, ED_MARK_CHAR, n);
  return *edit && *n >= 1 ? l->group : nullptr;
}

char group_mark_char(bool selected) {
  const char *s = disp_video(VS_GROUP_MARKS);
  if (selected) return s[0] ? s[0] : '*';
  return s[0] && s[1] ? s[1] : ' ';
}

// The mnemonic character of an element: the access-key transform, or for
// a menu item that is not the current field the menu accelerator bits.
void draw_mnemonic(scr_record *w, fld_element *e, int col, int len, uint32_t attr, int from, int to) {
  fld_record *f = e->field;
  if (!e->text || (attr & DA_BLANK)) return;
  int pos = fld_mnemonic_pos(e, e->text);
  if (pos < 0) return;
  int at = pos - shift_offset(f);
  if (at < 0 || at >= len) return;
  uint32_t a;
  if (!(e->eflags[1] & EF1_MENU_FIELD)) {
    // Only widgets that can take the cursor show their mnemonic.
    const bool enterable = !(f->tag_bits & FLD_HIDDEN_MASK) && f->widget_type != WT_LABEL && f->widget_type != WT_BLOB;
    if (!enterable || mnemonics_hidden()) return;
    a = ((attr & opt(fd::SV_AC_KEEPATTRS)) | opt(fd::SV_AC_SETATTRS)) ^ opt(fd::SV_AC_SWATTRS);
  } else {
    if (w->cur_elem && w->cur_elem->field == f) return;
    a = attr | opt(fd::SV_MB_ACCATT);
  }
  int x = col + at;
  if (x >= from && x <= to && x >= 0 && x <= 255) fd::comp_attrs()[x] = a;
}

// The element's attribute as drawn: its display attribute, the
// select-on-entry transform while its text is still wholly selected, the
// window's emphasis.
uint32_t drawn_attr(scr_record *w, fld_element *e, bool stripe = false) {
  uint32_t a = fd::element_attribute(e, true);
  const bool selecting = w == fd::top_window() && w->cur_elem == e && edit_select_on_entry(e);
  // A striped grid row takes the same transform, once.
  if (selecting || (stripe && !(e->eflags[2] & EF2_SELECTED_ITEM)))
    a = (a & ~opt(fd::SV_TXT_SELECT_MASK)) ^ opt(fd::SV_TXT_SELECT_ATTR);
  return fd::emphasised(w, a, 1);
}

void draw_element_cells(scr_record *w, fld_element *e, int col, int from, int to, bool stripe) {
  fld_record *f = e->field;
  uint32_t attr = drawn_attr(w, e, stripe);
  int len = f->length;
  const char *text = e->text ? e->text + shift_offset(f) : "";
  int avail = static_cast<int>(std::strlen(text));
  bool selected = (e->eflags[2] & EF2_SELECTED_ITEM) != 0;
  if (f->widget_type == WT_RADIO || f->widget_type == WT_CHECK) {
    // The 4-cell prefix: "(x) " or "[X] ", blanks for an empty occurrence.
    char prefix[5] = "    ";
    if (!blank_text(text, std::min(avail, len))) {
      bool radio = f->widget_type == WT_RADIO;
      prefix[0] = radio ? '(' : '[';
      prefix[1] = selected ? (radio ? 'x' : 'X') : ' ';
      prefix[2] = radio ? ')' : ']';
    }
    fd::put_span(from, to, col, prefix, 4, attr & ~DA_BLANK);
    col += 4;
    len -= 4;
    if (len <= 0) return;
  }
  std::string cells(len, ' ');
  const bool masked = (attr & DA_BLANK) != 0;
  if (masked) {
    // A masked field shows the substitute character for every character.
    char sub = static_cast<char>(fld_mask_char(e));
    int n = std::min(avail, len);
    int a = 0, b = n;
    if (e->eflags[2] & EF2_RIGHT_JUSTIFIED) {
      while (a < b && text[a] == ' ') ++a;
    } else {
      while (b > a && text[b - 1] == ' ') --b;
    }
    for (int i = a; i < b; ++i) cells[i] = sub;
    attr &= ~DA_BLANK;
  } else {
    for (int i = 0; i < len && i < avail; ++i) cells[i] = text[i];
  }
  fd::put_span(from, to, col, cells.data(), len, attr);
  if (!masked) draw_mnemonic(w, e, col, len, attr, from, to);
  if (f->widget_type == WT_DATA && !masked) {
    const uint8_t *mark = nullptr;
    int n = 0;
    if (marker_group(f, &mark, &n) && !(w->sflags & SF_MARKS_DOWN) && !blank_text(text, std::min(avail, len))) {
      uint32_t ma = n >= 3 ? (static_cast<uint32_t>(mark[1]) << 8 | mark[2]) : attr;
      fd::fill_span(from, to, col - mark[0], group_mark_char(selected), 1, fd::emphasised(w, ma, 1));
    }
  }
  if ((f->widget_type == WT_OPTION || f->widget_type == WT_COMBO) && e == f->elems) {
    const char *dd = disp_video(VS_DROP_DOWN);
    fd::fill_span(from, to, col + len, dd[0] ? dd[0] : 'v', 1, attr);
  }
}

void draw_element(scr_record *w, fld_element *e, int row, int from, int to) {
  disp_win_geom g = fd::window_geom(w);
  if (g.org_row + e->row == row) draw_element_cells(w, e, g.org_col + e->col, from, to, false);
}

// A scale's value as it shows: its text without the blanks around it, or
// the value itself when the text is empty.
std::string scale_text(fld_element *e) {
  std::string t(e->text ? e->text : "");
  const size_t b = t.find_first_not_of(' ');
  if (b == std::string::npos) {
    char buf[24];
    scale_format(buf, scale_decimals(e->field), scale_value(e));
    return buf;
  }
  return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

// A horizontal scale: its value centred over the thumb on the row above,
// the track on its own row. A vertical one: the track down from its row,
// the value right-aligned just left of the thumb.
void draw_scale(scr_record *w, fld_element *e, int row, int from, int to) {
  fld_record *f = e->field;
  const disp_win_geom g = fd::window_geom(w);
  const uint32_t attr = drawn_attr(w, e) & ~DA_UNDERLN;
  const int n = scale_track_length(f), thumb = scale_thumb_position(e);
  const int r0 = g.org_row + e->row, c0 = g.org_col + e->col;
  const std::string text = scale_text(e);
  const int len = static_cast<int>(text.size());
  if (f->widget_type == WT_HSCALE) {
    if (row == r0 - 1) {
      const int start = c0 + thumb - len / 2;
      if (start >= g.org_col && start + len <= g.org_col + w->cols) fd::put_span(from, to, start, text.data(), len, attr);
    } else if (row == r0) {
      for (int i = 0; i < n; ++i) {
        const int which = i == 0 ? SB_LEFT_END : i == n - 1 ? SB_RIGHT_END : i == thumb ? SB_HTHUMB : SB_HTRACK;
        fd::fill_span(from, to, c0 + i, fd::scroll_char(which), 1, attr);
      }
    }
    return;
  }
  const int i = row - r0;
  if (i < 0 || i >= n) return;
  const int which = i == 0 ? SB_TOP_END : i == n - 1 ? SB_BOTTOM_END : i == thumb ? SB_VTHUMB : SB_VTRACK;
  fd::fill_span(from, to, c0, fd::scroll_char(which), 1, attr);
  if (i == thumb && c0 - len >= g.org_col) fd::put_span(from, to, c0 - len, text.data(), len, attr);
}

void draw_field(scr_record *w, fld_record *f, int row, int from, int to) {
  if ((f->tag_bits & FLD_HIDDEN) || tab_widget_hidden(f)) return;
  disp_win_geom g = fd::window_geom(w);
  if (f->widget_type == WT_HSCALE || f->widget_type == WT_VSCALE) {
    draw_scale(w, &f->elems[0], row, from, to);
    return;
  }
  int first = g.org_row + f->elems[0].row - 1, last = g.org_row + f->elems[f->n_elems - 1].row + 1;
  if (row < first || row > last) return;
  draw_field_box(w, f, row, from, to);
  if (!(w->sflags & SF_MARKS_DOWN)) {
    draw_shift_indicators(w, f, row, from, to);
    draw_scroll_indicators(w, f, row, from, to);
  }
  for (int i = 0; i < f->n_elems; ++i) draw_element(w, &f->elems[i], row, from, to);
}

}  // namespace

extern "C" {

void disp_draw_fields(scr_record *window, int row, int from, int to) {
  fld_record *current = window->cur_elem ? window->cur_elem->field : nullptr;
  for (uint32_t i = 0; i < window->n_elems; ++i) {
    fld_element *e = window->elem_table[i];
    fld_record *f = e->field;
    // Grid members are drawn by their grid.
    if (!f || e != f->elems || f == current || grid_of_member(f)) continue;
    draw_field(window, f, row, from, to);
  }
  // The current field lies on top; when it is a grid's, the whole grid.
  obj_box *grid = current ? grid_of_member(current) : nullptr;
  if (grid && grid_holds_current(grid))
    fd::draw_grid(window, grid, row, from, to);
  else if (current && !grid)
    draw_field(window, current, row, from, to);
}

void disp_draw_boxes(scr_record *window, int layer, int row, int from, int to) {
  for (obj_box *b = window->boxes; b; b = b->next) {
    if ((b->bflags & BOX_TRANSPARENT) != (layer == 1)) continue;
    if ((b->bflags & BOX_HIDDEN) || tab_widget_hidden(b)) continue;
    if (!(b->bflags & BF_GRID))
      draw_box(window, b, row, from, to);
    else if (!grid_holds_current(b))  // else it lies on top, with the fields
      fd::draw_grid(window, b, row, from, to);
  }
}

}  // extern "C"

namespace fw::display {

void draw_box_row(scr_record *window, obj_box *box, int row, int from, int to) { draw_box(window, box, row, from, to); }

void draw_element_at(scr_record *window, fld_element *element, int col, int from, int to, bool stripe) {
  draw_element_cells(window, element, col, from, to, stripe);
}

void draw_hbar(int from, int to, int col, int n, int t, uint32_t attr) {
  if (n <= 0) return;
  fill_span(from, to, col, scroll_char(SB_LEFT_END), 1, attr);
  for (int i = 1; i < n - 1; ++i)
    fill_span(from, to, col + i, scroll_char((t == 0 || i == t) ? SB_HTHUMB : SB_HTRACK), 1, attr);
  if (n > 1) fill_span(from, to, col + n - 1, scroll_char(SB_RIGHT_END), 1, attr);
}

char vbar_char(int i, int n, int t) {
  if (i == 1) return scroll_char(SB_TOP_END);
  if (i == n) return scroll_char(SB_BOTTOM_END);
  return scroll_char((i == t + 2 || t < 0 || t > 254) ? SB_VTHUMB : SB_VTRACK);
}

}  // namespace fw::display

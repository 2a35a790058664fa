// Character display: fields, widgets, boxes and display texts drawn into the
// composition row, and the line formatter of the message and status lines.
#include "display/drawing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/display_state.h"
#include "display/process_state.h"
#include "display/video.h"
#include "display/window_geometry.h"
#include "screen/edits.h"

namespace {
// The display's state (process_state.h).
fw::display::State &disp_state() { return fw::display::process_state(); }
}  // namespace

namespace fd = fw::display;

namespace fw::display {

void put_span(int from, int to, int col, const char *text, int n, uint32_t attr) {
  char *c = comp_chars();
  uint32_t *a = comp_attrs();
  for (int i = 0; i < n; ++i) {
    int x = col + i;
    if (x < from || x > to || x < 0 || x > 255) continue;
    c[x] = text[i] ? text[i] : ' ';
    a[x] = attr;
  }
}

void fill_span(int from, int to, int col, char ch, int n, uint32_t attr) {
  char *c = comp_chars();
  uint32_t *a = comp_attrs();
  for (int i = 0; i < n; ++i) {
    int x = col + i;
    if (x < from || x > to || x < 0 || x > 255) continue;
    c[x] = ch;
    if (attr) a[x] = attr;
  }
}

void draw_texts(scr_record *w, int kind, int row, int from, int to) {
  disp_win_geom g = window_geom(w);
  int frow = row - g.org_row;
  for (obj_display_text *t = w->texts; t; t = t->next) {
    if (t->row != frow || t->hidden != kind || !t->text) continue;
    put_span(from, to, g.org_col + t->col, t->text, std::min<int>(t->length, std::strlen(t->text)), t->attr);
  }
}

}  // namespace fw::display

namespace {

// The element's shift offset into its text.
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

void draw_element(scr_record *w, fld_element *e, int row, int from, int to) {
  fld_record *f = e->field;
  disp_win_geom g = fd::window_geom(w);
  if (g.org_row + e->row != row) return;
  uint32_t attr = fd::element_attribute(e, true);
  int col = g.org_col + e->col;
  int len = f->length;
  const char *text = e->text ? e->text + shift_offset(f) : "";
  int avail = static_cast<int>(std::strlen(text));
  bool selected = (e->eflags[2] & 0x10) != 0;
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
  if (attr & DA_BLANK) {
    // A masked field shows the substitute character for every character.
    char sub = static_cast<char>(fld_mask_char(e));
    int n = std::min(avail, len);
    int a = 0, b = n;
    if (e->eflags[2] & 0x40) {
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
  if ((f->widget_type == WT_OPTION || f->widget_type == WT_COMBO) && e == f->elems) {
    const char *dd = disp_video(VS_DROP_DOWN);
    fd::fill_span(from, to, col + len, dd[0] ? dd[0] : 'v', 1, attr);
  }
}

void draw_field(scr_record *w, fld_record *f, int row, int from, int to) {
  if (f->tag_bits & FLD_HIDDEN) return;
  disp_win_geom g = fd::window_geom(w);
  int first = g.org_row + f->elems[0].row - 1, last = g.org_row + f->elems[f->n_elems - 1].row + 1;
  if (row < first || row > last) return;
  for (int i = 0; i < f->n_elems; ++i) draw_element(w, &f->elems[i], row, from, to);
}

void draw_box(scr_record *w, obj_box *b, int row, int from, int to) {
  disp_win_geom g = fd::window_geom(w);
  int r = row - g.org_row;
  if (r < b->top || r > b->bottom) return;
  char ch[13];
  fd::box_chars(b->style, ch);
  uint32_t attr = disp_border_attr(b->style, b->attr & ~DA_BLANK);
  int left = g.org_col + b->left, width = b->right - b->left + 1;
  if (b->top == b->bottom && !(b->bflags & BF_VLINE)) {
    fd::fill_span(from, to, left, ch[6], width, attr);
    return;
  }
  if (b->left == b->right) {
    fd::fill_span(from, to, left, ch[8], 1, attr);
    return;
  }
  bool transparent = (b->bflags & 0x1) != 0;
  if (r == b->top || r == b->bottom) {
    bool top = r == b->top;
    fd::fill_span(from, to, left, top ? ch[5] : ch[10], 1, attr);
    fd::fill_span(from, to, left + 1, top ? ch[6] : ch[11], width - 2, attr);
    fd::fill_span(from, to, left + width - 1, top ? ch[7] : ch[12], 1, attr);
    if (top) {
      int n = 0;
      const uint8_t *title = ext_edit_data(&b->ext, ED_LAYOUT_NAME, &n);
      int inner = width - 2;
      if (title && n > 0 && inner > 0) {
        while (n > 0 && title[n - 1] == 0) --n;
        int shown = std::min(n, inner);
        int at = left + 1;
        if (b->bflags & 0x4) at = left + 1 + inner - shown;
        else if (!(b->bflags & 0x2)) at = left + 1 + (inner - shown) / 2;
        fd::put_span(from, to, at, reinterpret_cast<const char *>(title), shown, b->attr);
      }
    }
    return;
  }
  fd::fill_span(from, to, left, ch[8], 1, attr);
  if (!transparent) fd::fill_span(from, to, left + 1, ' ', width - 2, attr);
  fd::fill_span(from, to, left + width - 1, ch[9], 1, attr);
}

}  // namespace

extern "C" {

void disp_draw_fields(scr_record *window, int row, int from, int to) {
  fld_record *current = window->cur_elem ? window->cur_elem->field : nullptr;
  for (uint32_t i = 0; i < window->n_elems; ++i) {
    fld_element *e = window->elem_table[i];
    fld_record *f = e->field;
    if (!f || e != f->elems || f == current) continue;
    draw_field(window, f, row, from, to);
  }
  if (current) draw_field(window, current, row, from, to);  // the current field lies on top
}

void disp_draw_boxes(scr_record *window, int layer, int row, int from, int to) {
  for (obj_box *b = window->boxes; b; b = b->next) {
    if ((b->bflags & 0x1) != (layer == 1)) continue;
    if (b->bflags & 0x8000) continue;
    if (b->bflags & BF_GRID) continue;  // grids draw themselves
    draw_box(window, b, row, from, to);
  }
}

}  // extern "C"

// ---- The line formatter -------------------------------------------------

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

namespace fw::display {
void reset_formatter() { disp_state().formatter = {}; }
}  // namespace fw::display

extern "C" {

int disp_layout_line(disp_line_ctx *q) {
  const char *p = q->text ? q->text : disp_state().formatter.cursor;
  if (!p) p = "";
  int mode = q->flags & 0xF;
  uint32_t cur = q->cur_attr & q->allowed, base = q->base_attr & q->allowed;
  int col = q->start;
  auto put = [&](char c, uint32_t a) {
    q->out_chars[col] = c;
    q->out_attrs[col] = a;
    ++col;
  };
  if (mode != 0 && (q->flags & LF_ATTR_CELL) && cur != base && col < q->end) put(' ', cur);
  const char *brk = nullptr;   // just after the last blank
  int brk_col = 0;
  uint32_t brk_attr = cur;
  bool last_plain = false;
  int result = 1;
  q->line_break = false;
  while (true) {
    if (!*p) { result = 1; break; }
    if (col >= q->end) {
      result = 0;
      // Cut a word in half back to its last break, when there is one.
      bool next_plain = *p != ' ' && *p != '%' && *p != '\n' && *p != '\r' && *p != '\t';
      if (last_plain && brk && (mode == 0 || (mode != 1 && next_plain))) {
        for (int c = brk_col; c < col; ++c) {
          q->out_chars[c] = ' ';
          q->out_attrs[c] = base ? base : cur;
        }
        col = brk_col;
        p = brk;
        cur = brk_attr;
      }
      break;
    }
    char c = *p;
    if (c == '\n' && (q->flags & LF_NEWLINE)) { ++p; result = 2; break; }
    if (c == '\r' && (q->flags & LF_CR)) { ++p; result = 2; break; }
    if (c == '\t' && (q->flags & LF_TABS)) {
      int tab = std::max(fd::setup_value(fd::SV_WWTAB), 1);
      do put(' ', cur); while (col < q->end && (col - q->start) % tab != 0);
      ++p;
      last_plain = false;
      continue;
    }
    if (c == '%' && mode != 0) {
      char n = p[1];
      if (n == '%') { put('%', cur); p += 2; last_plain = true; continue; }
      if (n == 'N') { p += 2; result = 2; break; }
      if (n == 'A') {
        int v = 0, digits = 0;
        while (digits < 4 && hex_value(p[2 + digits]) >= 0) v = v * 16 + hex_value(p[2 + digits++]);
        if (digits == 0) { put('%', cur); ++p; last_plain = true; continue; }
        const char *after = p + 2 + digits;
        if (*after == ';') ++after;
        uint32_t na = (v == 0 ? 7u : static_cast<uint32_t>(v)) & q->allowed;
        if (na != cur) {
          if (q->flags & LF_ATTR_CELL) {
            if (col + 1 >= q->end) { result = 0; break; }  // read again on the next line
            cur = na;
            put(' ', cur);
          }
          cur = na;
        }
        p = after;
        last_plain = false;
        continue;
      }
      if (n == 'K') {
        // PENDING: the key layer's key_name_parse and key_top_label (a key
        // name and its key-top label from the key file); until they exist
        // the character after %K stands for the key.
        if (p[2]) { put(p[2], cur); p += 3; } else { p += 2; }
        last_plain = true;
        continue;
      }
      put('%', cur);
      ++p;
      last_plain = true;
      continue;
    }
    put(c, cur);
    ++p;
    if (c == ' ') {
      brk = p;
      brk_col = col;
      brk_attr = cur;
      last_plain = false;
    } else {
      last_plain = true;
    }
  }
  uint32_t fill = base ? base : cur;
  q->column = col;
  for (int c = col; c < q->end; ++c) {
    q->out_chars[c] = ' ';
    q->out_attrs[c] = fill;
  }
  disp_state().formatter.cursor = p;
  q->pending = result == 0 || (*p != 0 && result == 2);
  q->line_break = result == 2;
  q->cur_attr = cur;
  return result;
}

}  // extern "C"

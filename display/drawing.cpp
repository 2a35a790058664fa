// Character display: the drawing primitives, display texts, and the line
// formatter of the message and status lines.
#include "display/drawing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/display_state.h"
#include "display/message_line.h"
#include "display/process_state.h"
#include "display/tab_decks.h"
#include "display/video.h"
#include "display/window_geometry.h"
#include "executive/key_names.h"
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
    if (t->row != frow || t->hidden != kind || !t->text || tab_widget_hidden(t)) continue;  // a lower card hides it
    put_span(from, to, g.org_col + t->col, t->text, std::min<int>(t->length, std::strlen(t->text)), t->attr);
  }
}

}  // namespace fw::display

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
      // A line end right after a full line belongs to it, so that the next
      // line does not come out empty.
      const int end_len = (*p == '\n' && (q->flags & LF_NEWLINE)) || (*p == '\r' && (q->flags & LF_CR)) ? 1
                          : (mode != 0 && p[0] == '%' && p[1] == 'N')                                 ? 2
                                                                                                        : 0;
      if (end_len) {
        p += end_len;
        result = 2;
        break;
      }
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
        // A key name of up to six characters follows, with an optional ";":
        // its key-top label is shown, else the name as written, and a click
        // on it gives the key. Without a name there, the one character after
        // %K is the key and the rest is read again as text. The label is cut
        // at the end of the line.
        char name[7] = {};
        int len = 0;
        while (len < 6 && p[2 + len]) {
          name[len] = p[2 + len];
          ++len;
        }
        if (!len) {
          p += 2;
          continue;
        }
        const char *cursor = name;
        int key = key_name_parse(&cursor);
        std::string shown;
        const char *after;
        if (key >= 0) {
          const int used = static_cast<int>(cursor - name);
          const char *label = key_top_label(key);
          shown = label ? label : std::string(p + 2, static_cast<size_t>(used));
          after = p + 2 + used;
          if (*after == ';') ++after;
        } else {
          key = static_cast<unsigned char>(p[2]);
          shown.assign(1, p[2]);
          after = p + 3;
        }
        if (mode == 1) mline_add_spot(col, key, q->start, q->end);
        for (char ch : shown) {
          if (col >= q->end) break;
          put(ch, cur);
        }
        p = after;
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

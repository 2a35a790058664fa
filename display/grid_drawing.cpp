// Character display: a grid on one row. The frame is drawn as a box, then
// the grid's junctions, title row, separator row, scroll bars and the
// members' cells through the column maps (which carry the horizontal
// scrolling).
#include <algorithm>
#include <string>

#include "display/display.h"
#include "display/display_state.h"
#include "display/drawing.h"
#include "display/field_drawing.h"
#include "display/grid_cells.h"
#include "display/grid_descriptor.h"
#include "display/video.h"
#include "display/window_geometry.h"
#include "executive/field_ref.h"

namespace fw::display {
namespace {

// Box characters of a style: 0-4 the grid junctions.
enum { J_TOP = 0, J_SEP_LEFT = 1, J_SEP = 2, J_SEP_RIGHT = 3, J_BOTTOM = 4, C_LINE = 6, C_RIGHT = 9 };

struct GridRow {
  scr_record *w;
  obj_box *b;
  grid_descriptor *g;
  int from, to;
  int base;           // display column of the data area's first column
  uint32_t line;      // the frame's line attribute
  uint32_t plain;     // the frame's attribute without the line-drawing bits
  char ch[13];
};

// The member shown at data column k (null for none and for the row-number
// area).
fld_record *member_at(const grid_descriptor *g, int k) {
  const int pos = g->column_map[k];
  return pos >= 1 && pos <= g->displayed_count ? g->display_order[pos - 1] : nullptr;
}

// Calls fn(first, last, member) for each run of data columns that shows
// one member's characters (separators excluded).
template <class Fn>
void for_each_cell_run(const grid_descriptor *g, Fn fn) {
  for (int k = 0; k < g->width;) {
    fld_record *m = member_at(g, k);
    if (!m || g->offset_map[k] >= m->length) {
      ++k;
      continue;
    }
    int last = k;
    while (last + 1 < g->width && g->column_map[last + 1] == g->column_map[k] &&
           g->offset_map[last + 1] < m->length)
      ++last;
    fn(k, last, m);
    k = last + 1;
  }
}

void separators(const GridRow &r, int which, uint32_t attr) {
  grid_paint_separators(r.b, r.from, r.to, r.ch[which], attr);
}

void title_row(const GridRow &r) {
  const grid_descriptor *g = r.g;
  char buf[260];
  // The corner over the row titles.
  const int corner = grid_column_title_text(r.b, 0, buf);
  if (corner > 0 && g->row_titles == 1) put_span(r.from, r.to, r.base, buf, std::min(corner, g->width), r.plain);
  for_each_cell_run(g, [&](int first, int last, fld_record *) {
    const int pos = g->column_map[first];
    const int column = g->row_titles == 2 ? pos - 1 : pos;
    const int n = column == 0 ? grid_column_title_text(r.b, 0, buf) : grid_column_title_text(r.b, column, buf);
    if (n <= 0) return;
    const int off = g->offset_map[first];
    put_span(r.from, r.to, r.base + first, buf + std::min(off, n), std::max(0, std::min(last - first + 1, n - off)),
             r.plain);
  });
  if (g->column_separators) separators(r, C_RIGHT, r.line);
}

void separator_row(const GridRow &r) {
  const int left = r.base - 1, right = r.base + r.g->width;
  fill_span(r.from, r.to, left, r.ch[J_SEP_LEFT], 1, r.line);
  fill_span(r.from, r.to, left + 1, r.ch[C_LINE], r.g->width, r.line);
  fill_span(r.from, r.to, right, r.ch[J_SEP_RIGHT], 1, r.line);
  if (r.g->column_separators) separators(r, J_SEP, r.line);
}

void data_row(const GridRow &r, int i) {
  const grid_descriptor *g = r.g;
  fld_record *first = grid_member_at(r.b, 1);
  if (g->vert_scroll_bar && first && first->scroll)
    fill_span(r.from, r.to, r.base + g->width, vbar_char(i + 1, g->onscreen_rows, first->scroll->scale_pos), 1,
              r.plain);
  fill_span(r.from, r.to, r.base, ' ', g->width, r.plain);
  if (g->row_titles == 1 && g->title_width > 0) {
    int occurrence = i + 1;
    if (first && i < first->n_elems) occurrence = edit_elem_occurrence(&first->elems[i]);
    char buf[16];
    if (grid_row_title_text(r.b, occurrence, buf) > 0)
      put_span(r.from, r.to, r.base, buf, std::min(g->title_width, g->width), r.plain);
  }
  for_each_cell_run(g, [&](int from, int last, fld_record *m) {
    if (i >= m->n_elems) return;
    fld_element *e = &m->elems[i];
    const bool stripe = g->stripe_current_row && edit_elem_occurrence(e) == g->current_row;
    const int start = r.base + from - g->offset_map[from];  // where the cell's first character would be
    draw_element_at(r.w, e, start, std::max(r.from, r.base + from), std::min(r.to, r.base + last), stripe);
  });
  if (g->column_separators)
    separators(r, C_RIGHT, r.line);
  else
    grid_paint_separators(r.b, r.from, r.to, ' ', r.plain);
}

void bottom_row(const GridRow &r) {
  const grid_descriptor *g = r.g;
  if (g->column_separators) separators(r, J_BOTTOM, r.line);
  if (!g->hor_scroll_bar || g->displayed_count < 1) return;
  int bar_row = 0, first = 0, length = 0, thumb = 0;
  grid_hscroll_bar(r.b, &bar_row, &first, &length, &thumb);
  if (length > 1) draw_hbar(r.from, r.to, window_geom(r.w).org_col + first, length, thumb, r.plain);
}

}  // namespace

void draw_grid(scr_record *w, obj_box *b, int row, int from, int to) {
  const disp_win_geom geom = window_geom(w);
  const int r = row - geom.org_row;
  if (r < b->top || r > b->bottom) return;
  draw_box_row(w, b, row, from, to);
  grid_descriptor *g = grid_descriptor_get(b);
  if (!g || !g->column_map || b->top == b->bottom || b->left == b->right) return;
  GridRow gr{w, b, g, from, to, geom.org_col + b->left + 1, 0, 0, {}};
  gr.plain = emphasised(w, b->attr, 1) & ~DA_BLANK;
  gr.line = disp_border_attr(b->style, gr.plain);
  box_chars(b->style, gr.ch);
  const int first_data = grid_first_data_row(b);
  if (r == b->top) {
    if (g->column_separators) separators(gr, J_TOP, gr.line);
  } else if (r == b->bottom) {
    bottom_row(gr);
  } else if (g->column_titles && r == b->top + 1) {
    title_row(gr);
  } else if (g->column_titles && g->row_separators && r == b->top + 2) {
    separator_row(gr);
  } else if (r >= first_data && r < first_data + g->onscreen_rows) {
    data_row(gr, r - first_data);
  }
}

}  // namespace fw::display

// Grid widgets: horizontal scrolling, the character-mode scroll bar's thumb
// and the marks a scroll leaves.
#include <algorithm>
#include <cstdlib>

#include "display/display.h"
#include "display/drawing.h"
#include "display/grid_cells.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/tab_decks.h"
#include "display/window_geometry.h"
#include "executive/field_ref.h"
#include "foundation/hooks/presentation.h"

namespace {

// Keeps a grid's horizontal scroll position, hscroll, counted in columns to the right of the
// frozen part. grid_hscroll_step moves it between column starts, and grid_settle_hscroll moves it
// to bring the cursor's cell into view; both then call grid_build_maps. The thumb's place is
// worked out from hscroll unless hthumb already holds one, so both clear hthumb when they scroll,
// or thumb_of would go on giving the old place.
constexpr uint32_t kScreenRefresh = 0x400000;

grid_descriptor *desc(obj_box *b) { return grid_descriptor_get(b); }

const grid_member_entry *entry_of(const grid_descriptor *g, const fld_record *f) {
  for (int i = 0; g && i < g->member_count; ++i)
    if (g->members[i].member == f) return &g->members[i];
  return nullptr;
}

int thumb_of(const grid_descriptor *g) {
  // The sign does not change the place: grid_hscroll_step stores a negative value, and a positive
  // one makes grid_settle_hscroll leave the scroll alone.
  if (g->hthumb) return std::abs(g->hthumb);
  if (g->scroll_width <= 3 || g->max_hscroll == 0 || g->total_width < g->width) return 0;
  if (g->hscroll == 0) return 1;
  // The result runs from 1 to scroll_width - 2. With scroll_width 20, max_hscroll 40 and hscroll
  // 10 it is 1 + 18 * 10 / 40 = 5; at hscroll 40 the sum is 19 and the cap makes it 18.
  return std::min(1 + (g->scroll_width - 2) * g->hscroll / g->max_hscroll, g->scroll_width - 2);
}

}  // namespace

extern "C" {

void grid_hscroll_bar(obj_box *b, int *row, int *first_column, int *length, int *thumb) {
  grid_descriptor *g = desc(b);
  if (!g) return;
  if (row) *row = b->bottom;
  if (first_column) *first_column = b->left + g->frozen_width + 1;
  if (length) *length = g->scroll_width;
  if (thumb) *thumb = thumb_of(g);
}

void grid_mark_scroll_area(obj_box *b) {
  grid_descriptor *g = desc(b);
  if (!g || !b->screen) return;
  // Frozen columns stay put in a scroll, so only the part to their right is marked.
  const int col = b->left + 1 + g->frozen_width, n = g->scroll_width;
  const int first = g->column_titles ? b->top + 1 : grid_first_data_row(b);
  for (int r = first; r < grid_first_data_row(b) + g->onscreen_rows; ++r) disp_dirty_form_span(b->screen, r, col, n);
  if (g->hor_scroll_bar) disp_dirty_form_span(b->screen, b->bottom, col, n);
  b->screen->sflags |= kScreenRefresh;
}

void grid_mark_member(fld_record *m) {
  obj_box *b = grid_of_member(m);
  grid_descriptor *g = desc(b);
  if (!g || !b->screen) return;
  // The row numbers of its rows, and the right frame, which carries the
  // vertical scroll bar.
  for (int i = 0; i < m->n_elems; ++i) {
    if (g->row_titles == 1) disp_dirty_form_span(b->screen, m->elems[i].row, b->left + 1, g->title_width);
    disp_dirty_form_span(b->screen, m->elems[i].row, b->right, 1);
  }
}

void grid_paint_separators(obj_box *b, int first_column, int last_column, int character, uint32_t attribute) {
  grid_descriptor *g = desc(b);
  if (!g || !g->column_map) return;
  const int base = (b->screen ? fw::display::window_geom(b->screen).org_col : 0) + b->left + 1;
  for (int k = 0; k < g->width; ++k) {
    // Map value 0 is the row title area; 1 to displayed_count index display_order from 1. A
    // member's separator sits just past its last character, where the offset equals its length.
    const int pos = g->column_map[k];
    bool sep = false;
    if (pos == 0)
      sep = g->row_titles == 1 && k == g->title_width;
    else if (pos <= g->displayed_count)
      sep = g->offset_map[k] == g->display_order[pos - 1]->length;
    if (sep) fw::display::fill_span(first_column, last_column, base + k, static_cast<char>(character), 1, attribute);
  }
}

void grid_hscroll_step(obj_box *b, int direction) {
  grid_descriptor *g = desc(b);
  if (!g) return;
  // These are the answers when no column start lies further that way. With starts at 0, 8 and 20
  // and hscroll 8, direction 1 finds 20 and direction 0 finds 0.
  int to = direction ? g->max_hscroll : 0;
  for (int i = 0; i < g->member_count; ++i) {
    const grid_member_entry &e = g->members[i];
    if (!e.width || e.offset < g->frozen_width) continue;
    const int rel = e.offset - g->frozen_width;
    if (direction == 0 && rel < g->hscroll) to = std::max(to, rel);
    if (direction == 1 && rel > g->hscroll) to = std::min(to, rel);
  }
  to = std::clamp(to, 0, std::max(g->max_hscroll, 0));
  if (to == g->hscroll) return;
  g->hscroll = to;
  g->hthumb = 0;
  grid_mark_scroll_area(b);
  grid_build_maps(g);
  g->hthumb = -thumb_of(g);
  if (b->screen) disp_place_cursor(b->screen);
}

void grid_settle_hscroll(const fld_element *e) {
  obj_box *b = e ? grid_of_member(e->field) : nullptr;
  grid_descriptor *g = desc(b);
  const grid_member_entry *en = entry_of(g, e ? e->field : nullptr);
  // entry_of gives null for a null descriptor, so this test also guards the uses of g below.
  if (!en || g->hthumb > 0) return;
  grid_set_current_row(b, e->field, edit_elem_occurrence(e));
  const bool design = tab_design_mode(b->screen);
  const int cursor = std::max<int>(e->field->cursor_offset, 0);
  const int a = grid_cell_column(e, cursor);
  const int rel = a - e->col;
  if (rel >= 0 && rel < g->width && rel + 1 != g->frozen_width) {
    if (g->settled == e) return;
    // In design mode the element is not remembered, so its cell is tested again on each call.
    if (!design) g->settled = e;
    int from = en->offset, to = en->offset + en->width - 1;
    if (en->offset >= g->frozen_width) {
      from -= g->hscroll;
      to -= g->hscroll;
    }
    const bool visible = from >= (en->offset >= g->frozen_width ? g->frozen_width : 0) && to < g->width;
    // A cell wider than the grid can't fit, so it counts as in view once it fills the whole
    // scrolling part.
    const bool covers = en->width > g->width && from <= g->frozen_width && to >= g->width - 1;
    if (visible || covers) return;
  }
  if (pi_notify_hook) pi_notify_hook(PI_N_CURSOR_MOVED, e->number, nullptr);
  g->hthumb = 0;
  const int cell = en->offset >= g->frozen_width ? en->offset - g->frozen_width : en->offset;
  if (cell < g->hscroll) {
    g->hscroll = cell;
  } else if (cell > g->hscroll) {
    // The first scrolling column from which the cell's end still fits.
    const int end = cell + en->width;
    for (int i = 0; i < g->member_count; ++i) {
      const grid_member_entry &x = g->members[i];
      if (!x.width || x.offset < g->frozen_width) continue;
      const int rel_x = x.offset - g->frozen_width;
      // With starts at 0, 10, 20 and 30, scroll_width 25 and a target cell at 30 that is 10 wide,
      // end is 40 and 20 is the first start that fits. If no start fits, hscroll stays.
      if (rel_x >= g->hscroll && end - rel_x <= g->scroll_width) {
        g->hscroll = rel_x;
        break;
      }
    }
  }
  // The cursor's own column may still lie beyond the right edge.
  if (g->width + g->hscroll - g->frozen_width - 1 < cell + cursor)
    g->hscroll = cell + cursor + g->frozen_width - g->width + 1;
  grid_build_maps(g);
  if (!design) g->settled = e;
}

}  // extern "C"

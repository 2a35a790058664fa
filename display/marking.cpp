// Character display: dirty ranges per screen row and the marking pass.
//
// No image of the screen is kept; a change marks the cells it touches, row by
// row, as one range of columns, and the refresh rebuilds only those cells
// from the window stack.
#include "display/grid_cells.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/scales.h"
#include "executive/field_props.h"
#include "display/marking.h"

#include <algorithm>

#include "display/display.h"
#include "display/display_state.h"
#include "display/indicators.h"
#include "display/tab_decks.h"
#include "executive/groups_selection.h"
#include "executive/scroll_arrays.h"
#include "display/video.h"
#include "display/window_geometry.h"
#include "display/work_buffers.h"
#include "foundation/memory.h"
#include "screen/texts_boxes.h"

namespace fd = fw::display;

namespace {

unsigned char *lo() {
  fd::comp_chars();  // allocates the buffers on first use
  return disp_buffers()->dirty_lo;
}
unsigned char *hi() { return disp_buffers()->dirty_hi; }

void mark_range(int row, int c1, int c2) {
  unsigned char *l = lo(), *h = hi();
  if (l[row] > c1) l[row] = static_cast<unsigned char>(c1);
  if (h[row] < c2) h[row] = static_cast<unsigned char>(c2);
}

// The part of a field's box (edit 17) that belongs to element i.
void box_part(const fld_record *f, int i, int *r1, int *r2, int *c1, int *c2) {
  const fld_element &e = f->elems[i];
  const int n = f->n_elems, len = std::max<int>(f->length, 1);
  const bool horizontal = n > 1 && f->elems[0].row == f->elems[1].row;
  if (horizontal) {
    *r1 -= 1;
    *r2 += 1;
    *c1 = i == 0 ? e.col - 1 : f->elems[i - 1].col + len;
    *c2 = i == n - 1 ? e.col + len : f->elems[i + 1].col - 1;
  } else {
    *c1 -= 1;
    *c2 += 1;
    *r1 = i == 0 ? e.row - 1 : f->elems[i - 1].row + 1;
    *r2 = i == n - 1 ? e.row + 1 : f->elems[i + 1].row - 1;
  }
}

// Elements of a field in window coordinates, widened by the decorations the
// field draws around them.
void element_box(const fld_element *e, int *r1, int *r2, int *c1, int *c2) {
  const fld_record *f = e->field;
  int len = f ? f->length : 0;
  *r1 = *r2 = e->row;
  *c1 = e->col;
  *c2 = e->col + (len > 0 ? len : 1) - 1;
  if (!f) return;
  if (f->widget_type == WT_HSCALE || f->widget_type == WT_VSCALE) {
    // A horizontal scale's value shows on the row above, anywhere along
    // the track; a vertical scale runs down its rows, its value left of it.
    auto *field = const_cast<fld_record *>(f);
    const int text = edit_fld_data_length(field);
    if (f->widget_type == WT_HSCALE) {
      *r1 = e->row - 1;
      *c1 = e->col - text;
      *c2 = e->col + len + text;
    } else {
      *r2 = e->row + scale_rows(field) - 1;
      *c1 = e->col - text;
    }
    if (*c1 < 0) *c1 = 0;
    if (*r1 < 0) *r1 = 0;
    return;
  }
  if (grid_of_member(const_cast<fld_record *>(f))) {
    // A grid member's extent is its visible cell (or the striped row).
    grid_element_extent(e, r1, c1, r2, c2);
    return;
  }
  int idx = static_cast<int>(e - f->elems);
  bool first = idx == 0, last = idx == f->n_elems - 1;
  if (fd::field_box(f, nullptr)) {
    box_part(f, idx, r1, r2, c1, c2);
  } else {
    fd::ScrollState sc = fd::scroll_state(f);
    fd::ShiftState sh = fd::shift_state(f);
    const int ind = fd::setup_value(fd::SV_IND_OPTIONS);
    if (sc.scrolls && !sc.bar && ind) {
      if (first) *r1 -= 1;  // the indicator row above the array
      if (last) *r2 += 1;   // and below it
    }
    if (sc.bar) *c2 += 1;  // the scroll bar right of every element
    if ((f->widget_type == WT_OPTION || f->widget_type == WT_COMBO) && first) *c2 += 1;  // drop-down
    if (sh.shifts && sh.bar) {
      if (last) *r2 += 1;  // the shift bar below the last element
    } else if (sh.shifts && ind) {
      *c1 -= 1;  // the shift markers either side
      *c2 += 1;
    }
  }
  if (*c1 < 0) *c1 = 0;
  if (*r1 < 0) *r1 = 0;
}

}  // namespace

extern "C" {

void disp_dirty_rect(int first_row, int first_col, int last_row, int last_col) {
  const disp_term &t = fd::term();
  if (last_row < 0 || last_col < 0 || first_row > t.status_row || first_col >= t.columns) return;
  first_row = std::max(first_row, 0);
  first_col = std::max(first_col, 0);
  last_row = std::min(last_row, t.status_row);
  last_col = std::min(last_col, t.columns - 1);
  if (first_col > last_col) return;
  for (int r = first_row; r <= last_row; ++r) mark_range(r, first_col, last_col);
}

void disp_dirty_span(int row, int col, int n) {
  if (n <= 0) return;
  disp_dirty_rect(row, col, row, col + n - 1);
}

void disp_dirty_form_span(scr_record *window, int row, int col, int n) {
  if (!window || n <= 0) return;
  disp_win_geom g = fd::window_geom(window);
  if (g.border) {
    // The border rows follow the viewport.
    if (row == 0) row = g.first_row;
    else if (row == window->rows - 1) row = g.last_row;
  }
  if (row < g.first_row || row > g.last_row) return;
  int c1 = std::max(col, g.first_col);
  int c2 = std::min(col + n - 1, g.last_col);
  if (c1 > c2) return;
  disp_dirty_span(g.org_row + row, g.org_col + c1, c2 - c1 + 1);
}

void disp_dirty_window(scr_record *window) {
  if (!window) return;
  disp_win_geom g = fd::window_geom(window);
  disp_dirty_rect(fd::screen_top(g), fd::screen_left(g), fd::screen_bottom(g), fd::screen_right(g));
  // Redrawn whole, the window shows as active exactly when the emphasis
  // says it is.
  if (disp_is_emphasised(window)) window->sflags |= fd::SF_ACTIVE;
  else window->sflags &= ~fd::SF_ACTIVE;
}

void disp_element_extent(const fld_element *element, int *first_row, int *last_row, int *first_col,
                         int *last_col) {
  element_box(element, first_row, last_row, first_col, last_col);
}

void disp_widget_extent(const fld_record *field, int *first_row, int *last_row, int *first_col,
                        int *last_col) {
  *first_row = *first_col = 255;
  *last_row = *last_col = -1;
  for (int i = 0; i < field->n_elems; ++i) {
    int r1, r2, c1, c2;
    element_box(&field->elems[i], &r1, &r2, &c1, &c2);
    *first_row = std::min(*first_row, r1);
    *last_row = std::max(*last_row, r2);
    *first_col = std::min(*first_col, c1);
    *last_col = std::max(*last_col, c2);
  }
}

void disp_dirty_element(fld_element *element) {
  if (!element || !element->field) return;
  int r1, r2, c1, c2;
  element_box(element, &r1, &r2, &c1, &c2);
  for (int r = r1; r <= r2; ++r) disp_dirty_form_span(element->field->screen, r, c1, c2 - c1 + 1);
}

void disp_dirty_widget(fld_record *field) {
  if (!field || field->n_elems < 1) return;
  // The union of the elements' extents, row by row.
  int fr1, fr2, fc1, fc2;
  disp_widget_extent(field, &fr1, &fr2, &fc1, &fc2);
  for (int r = fr1; r <= fr2; ++r) {
    int lo_c = 256, hi_c = -1;
    for (int i = 0; i < field->n_elems; ++i) {
      int r1, r2, c1, c2;
      element_box(&field->elems[i], &r1, &r2, &c1, &c2);
      if (r < r1 || r > r2) continue;
      lo_c = std::min(lo_c, c1);
      hi_c = std::max(hi_c, c2);
    }
    if (hi_c >= lo_c) disp_dirty_form_span(field->screen, r, lo_c, hi_c - lo_c + 1);
  }
}

void disp_row_clean(int row) {
  if (row < 0 || row > 255) return;
  lo()[row] = 255;
  hi()[row] = 0;
}

int disp_status_row_dirty(int row) {
  if (row != fd::term().status_row) return 0;
  return hi()[row] >= lo()[row];
}

void disp_place_cursor(scr_record *window) {
  // A cursor put on the status line (a question waits there) stays.
  if (!window || !window->cur_elem || window->cursor_row == 255) return;
  fld_element *e = window->cur_elem;
  window->cursor_row = e->row;
  int col = e->col + (e->field ? e->field->cursor_offset : 0);
  if (e->field && grid_of_member(e->field)) {
    // The grid scrolls the cursor's cell into view first.
    grid_settle_hscroll(e);
    col = grid_cell_column(e, e->field->cursor_offset);
  }
  // A scale's cursor sits on its thumb: along the row of a horizontal one,
  // down the rows of a vertical one.
  if (e->field && e->field->widget_type == WT_HSCALE) {
    col = e->col + scale_thumb_position(e);
  } else if (e->field && e->field->widget_type == WT_VSCALE) {
    col = e->col;
    window->cursor_row = static_cast<uint8_t>(std::clamp(e->row + scale_thumb_position(e), 0, 254));
  }
  window->cursor_col = static_cast<uint8_t>(std::clamp(col, 0, 255));
}

int disp_mark_pass(int full) {
  bool marked = false;
  for (scr_record *w = fd::top_window(); w; w = w->next) {
    bool wfull = full != 0;
    uint32_t flags = w->sflags;
    if (w->sflags & (SF_KEY_CONSUMED | SF_CHANGED_WHOLE)) disp_place_cursor(w);
    if ((w->sflags & SF_CHANGED_WHOLE) && !wfull) {
      disp_dirty_window(w);
      wfull = true;
      marked = true;
    }
    // A window drawn whole also drops its elements' marks.
    if (flags & (SF_REDISPLAY | SF_CHANGED_WHOLE)) {
      for (uint32_t i = 0; i < w->n_elems; ++i) {
        fld_element *e = w->elem_table[i];
        fld_record *f = e->field;
        if (f && e == f->elems && (f->state_flags & 0x13F)) {
          if (fd_field_step(f, wfull)) marked = true;
        }
        if (e->eflags[3] & EF3_REPAINT) {
          if (!wfull) {
            disp_dirty_element(e);
            edit_group_mark_redraw(e);
            marked = true;
          }
          e->eflags[3] &= static_cast<uint8_t>(~EF3_REPAINT);
          if (e->eflags[3] & EF3_COVERED) fd_uncover_element(e);
        }
      }
    }
    w->sflags &= ~(SF_REDISPLAY | SF_CHANGED_WHOLE | SF_KEY_CONSUMED);
  }
  return marked;
}

int disp_element_at(scr_record *window, int row, int col) {
  if (!window || window->n_elems == 0) return 0;
  // Binary search for the first element that starts after (row, col).
  int lo_i = 0, hi_i = static_cast<int>(window->n_elems);
  // A table still being read, or one a damaged file left with holes, has
  // null elements: met on the way, they turn the search into a scan that
  // passes them over.
  const int n = hi_i;
  auto scan = [&] {
    int before = 0;
    for (int i = 0; i < n; ++i) {
      const fld_element *e = window->elem_table[i];
      if (!e) continue;
      const int len = e->field ? e->field->length : 1;
      if (e->row == row && col >= e->col && col < e->col + std::max(len, 1) && !tab_widget_hidden(e->field))
        return e->number;
      if (e->row < row || (e->row == row && e->col <= col)) ++before;
    }
    return ~before;
  };
  if (!window->elem_table) return 0;
  while (lo_i < hi_i) {
    int mid = (lo_i + hi_i) / 2;
    const fld_element *e = window->elem_table[mid];
    if (!e) return scan();
    if (e->row < row || (e->row == row && e->col <= col)) lo_i = mid + 1;
    else hi_i = mid;
  }
  int insert = lo_i;
  auto covers = [&](const fld_element *e) {
    int len = e->field ? e->field->length : 1;
    return e->row == row && col >= e->col && col < e->col + std::max(len, 1);
  };
  if (window->cur_elem && window->cur_elem->field) {
    const fld_record *f = window->cur_elem->field;
    for (int i = f->n_elems - 1; i >= 0; --i)
      if (covers(&f->elems[i])) return f->elems[i].number;
  }
  for (int i = insert - 1; i >= 0 && (!window->elem_table[i] || window->elem_table[i]->row == row); --i)
    if (!window->elem_table[i]) return scan();
    else if (covers(window->elem_table[i]) && !tab_widget_hidden(window->elem_table[i]->field))
      return window->elem_table[i]->number;
  return ~insert;
}

}  // extern "C"

// Field step of the marking pass: the decorations asked for by the field's
// redraw word.
int fd_field_step(fld_record *f, bool full) {
  // The scroll indicators are recomputed before they are drawn.
  if (f->state_flags & 0x20) edit_scroll_ind_update(f);
  uint16_t w = f->state_flags;
  scr_record *s = f->screen;
  if ((w & 0x100) && fw::display::shift_state(f).shifts) disp_dirty_widget(f);
  if (w & 0x20) {
    const fld_element *first = &f->elems[0], *last = &f->elems[f->n_elems - 1];
    disp_dirty_form_span(s, first->row - 1, first->col, f->length);
    disp_dirty_form_span(s, last->row + 1, last->col, f->length);
  }
  bool decor = (w & 0x1F) != 0;
  if (decor && !full) {
    const fld_element *first = &f->elems[0], *last = &f->elems[f->n_elems - 1];
    bool below = (w & 0x8) != 0;
    if (w & 0x4) {
      disp_dirty_form_span(s, first->row - 1, first->col, f->length);
      below = true;
    }
    // A grid member's indicator column is the grid's own: its marker does it.
    const bool member = grid_of_member(f) != nullptr;
    if ((w & 0x2) && member) grid_mark_member(f);
    for (int i = 0; i < f->n_elems; ++i) {
      const fld_element &e = f->elems[i];
      if ((w & 0x2) && !member) disp_dirty_form_span(s, e.row, e.col + f->length, 1);
      if (w & 0x10) {
        disp_dirty_form_span(s, e.row, e.col - 1, 1);
        disp_dirty_form_span(s, e.row, e.col + f->length, 1);
      }
    }
    // The last element's row and the indicator row or bar below it.
    if (below) {
      disp_dirty_form_span(s, last->row, last->col, f->length);
      disp_dirty_form_span(s, last->row + 1, last->col, f->length);
    }
  }
  if (w & 0x1) {
    for (int i = 0; i < f->n_elems; ++i) {
      fld_element &e = f->elems[i];
      if (!(e.eflags[3] & EF3_REPAINT)) continue;
      edit_group_mark_redraw(&e);
      e.eflags[3] &= static_cast<uint8_t>(~EF3_REPAINT);
    }
    if (!full) disp_dirty_widget(f);
  }
  f->state_flags = static_cast<uint16_t>(w & ~0x13F);
  return decor && !full;
}

// Frees the overlay texts that lie on an element's cells.
void fd_uncover_element(fld_element *e) {
  scr_record *s = e->field->screen;
  int len = e->field->length;
  obj_display_text *t = s->texts;
  while (t) {
    obj_display_text *next = t->next;
    if (t->row > e->row || (t->row == e->row && t->col >= e->col + len)) break;
    if (t->hidden == 3 && t->row == e->row && t->col >= e->col) scr_display_text_free(t);
    t = next;
  }
  e->eflags[3] &= static_cast<uint8_t>(~EF3_COVERED);
}

extern "C" void disp_element_uncover(fld_element *element, int mode) {
  if (!element) return;
  element->eflags[3] &= static_cast<uint8_t>(~EF3_REPAINT);
  if ((element->eflags[3] & EF3_COVERED) && mode != -1 && element->field) {
    fd_uncover_element(element);
  }
  element->eflags[3] &= static_cast<uint8_t>(~EF3_COVERED);
}

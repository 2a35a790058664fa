// Grid widgets: column layout and maps, the grid's extent, resizing, the
// synchronised group's settings and the current row.
#include <algorithm>

#include "display/display.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "screen/create.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

namespace {

// Turns a grid's members and width into column offsets, and those into two maps that tell, for
// each data column, which displayed member it shows and at which character. grid_layout_columns
// computes the offsets and ends in grid_build_maps, so a change of members or titles needs the
// former, while a change of hscroll alone needs just the latter. Other functions convert between
// the box's frame and the row count and width inside it. Rows, occurrence limit, scroll increment
// and circular mode are held both in the descriptor and in the first member's sync group, and are
// copied in either direction. The current row is kept in the descriptor and passed on to the
// screen's other grids in the same group.
constexpr int kExeOpGridLayout = 10;
// Codes handed to the notify hook when the row count or the width has changed.
constexpr int kNoticeHeight = 54, kNoticeWidth = 55;

grid_descriptor *desc(obj_box *b) { return grid_descriptor_get(b); }

// Width of the row-number column: 99 gives 2, 100 gives 3. The result stays within 1 to 5, so a
// limit of 0 still gets one column and an unlimited grid gets five.
int digits(int32_t most) {
  if (most == GRID_UNLIMITED) return 5;
  int n = 1;
  for (int32_t v = most; v >= 10 && n < 5; v /= 10) ++n;
  return n;
}

// The separator row counts only together with column titles; row_separators alone adds no header
// row.
int header_rows(const grid_descriptor *g) { return g->column_titles ? (g->row_separators ? 2 : 1) : 0; }

// A null descriptor yields null, so callers that got an entry may use the descriptor without
// testing it.
const grid_member_entry *entry_of(const grid_descriptor *g, const fld_record *f) {
  for (int i = 0; g && i < g->member_count; ++i)
    if (g->members[i].member == f) return &g->members[i];
  return nullptr;
}

// Record of the geometry notices: {object kind (16-bit), item, object}.
struct change_record {
  int16_t kind;
  int16_t item;
  void *object;
};

// The record lives on the stack, so its pointer is valid only during the hook call.
void notice(obj_box *b, int what) {
  if (!pi_notify_hook) return;
  change_record r{4, 0, b};
  pi_notify_hook(PI_N_PROP_CHANGED, what, &r);
}

// Derives the bottom frame row from the descriptor, so onscreen_rows must be stored first. The box
// keeps its edges in 8 bits, hence the clamp to 255.
void set_end_row(obj_box *b) {
  int last_row = 0;
  grid_extent(b, &last_row, nullptr);
  b->bottom = static_cast<uint8_t>(std::clamp(last_row, 0, 255));
}

// Ignores an index outside the element array, which happens when the row concerned is scrolled out
// of view.
void mark_index(fld_record *m, int index) {
  if (m && index >= 0 && index < m->n_elems) disp_dirty_element(&m->elems[index]);
}

}  // namespace

extern "C" {

// Walks the members once, giving each displayed one an offset and one extra column for its
// separator. Offsets count from the data area's first column and ignore hscroll, which is applied
// later by grid_build_maps.
void grid_layout_columns(obj_box *b) {
  grid_descriptor *g = desc(b);
  if (!g) return;
  if (g->row_titles == 1)
    g->title_width = digits(g->max_occurrences);
  else if (g->row_titles == 2)
    g->title_width = g->member_count ? g->members[0].member->length : 0;
  else
    g->title_width = 0;

  int start = g->row_titles == 1 ? g->title_width + 1 : 0;
  // Starting at -1 keeps a title member out of the frozen count and out of the hidden test: it is
  // laid out in any case, and frozen_columns = 0 still freezes it.
  int i = g->row_titles == 2 ? -1 : 0;
  g->frozen_width = start;
  g->displayed_count = 0;
  int last_width = 0;
  for (int n = 0; n < g->member_count; ++n) {
    grid_member_entry &e = g->members[n];
    if (i >= 0 && grid_member_hidden(e.member)) {
      // Zero width is the mark by which grid_build_maps skips the member. Since i does not
      // advance, a hidden member uses up none of the frozen columns either.
      e.offset = e.width = 0;
      continue;
    }
    g->display_order[g->displayed_count++] = e.member;
    // Overwritten as long as the frozen count reaches this column, so it ends as the offset of the
    // first scrolling one. With one frozen column and widths 5 and 8 it goes 0, then 6.
    if (g->frozen_columns >= i) g->frozen_width = start;
    e.offset = start;
    e.width = e.member->length;
    last_width = e.width;
    start += e.width + 1;
    ++i;
  }
  // Repeated after the loop for the case that the frozen count covers all displayed columns; the
  // frozen part then ends after the last separator.
  if (g->frozen_columns >= i) g->frozen_width = start;
  g->scroll_width = g->width - g->frozen_width;
  g->total_width = start;
  if (static_cast<uint32_t>(g->total_width) <= static_cast<uint32_t>(g->width)) {
    g->max_hscroll = 0;
  } else {
    // Columns of 5, 5 and 3 with nothing frozen take 6 + 6 + 4 = 16. In a width of 12 that leaves
    // 4 to scroll, and the step below adds 12 - 4 = 8. A scroll of 12 then puts the last column,
    // at offset 12, on the left edge.
    g->max_hscroll = g->total_width - g->width;
    // The last column may scroll to the left edge of the scrolling part.
    if (g->scroll_width > last_width + 1) g->max_hscroll += g->scroll_width - (last_width + 1);
  }
  grid_build_maps(g);
}

// Fills the maps from left to right: title area, columns, then unused space as position 0.
// column_map holds 1-based positions in display_order. offset_map holds the character index, and
// an index equal to the member's length marks its separator.
void grid_build_maps(grid_descriptor *g) {
  if (!g) return;
  const int w = g->width;
  int k = 0;
  if (g->column_map && g->offset_map) {
    // The title area includes its separator and is cut to the grid's width, so the maps are not
    // written past their end.
    const int title = std::min(g->title_width ? g->title_width + 1 : 0, w);
    for (; k < title; ++k) {
      g->column_map[k] = g->row_titles == 2 ? 1 : 0;
      g->offset_map[k] = k;
    }
    int position = g->row_titles == 2 ? 1 : 0;
    bool skip_title = g->row_titles == 2;
    for (int n = 0; n < g->member_count && k < w; ++n) {
      const grid_member_entry &e = g->members[n];
      if (!e.width) continue;
      // The title member's columns were filled by the loop above; here it is passed over so that
      // it does not appear twice.
      if (skip_title) {
        skip_title = false;
        continue;
      }
      // Counted before the test for columns scrolled out on the left, so positions keep matching
      // display_order.
      ++position;
      int begin = e.offset >= g->frozen_width ? e.offset - (g->hscroll + g->frozen_width) : e.offset;
      int span = e.width + 1, inside = 0;
      // Partly scrolled out on the left. Offset 6, width 8 and hscroll 10 with nothing frozen give
      // begin -4: five columns remain, starting at character 4 and ending with the separator at 8.
      if (begin < 0) {
        span += begin;
        inside = -begin;
        if (span <= 0) continue;
      }
      for (int j = 0; j < span && k < w; ++j, ++k) {
        g->column_map[k] = position;
        g->offset_map[k] = inside + j;
      }
    }
    for (; k < w; ++k) {
      g->column_map[k] = 0;
      g->offset_map[k] = k;
    }
  }
  scr_box_redraw(g->grid);
  if (exe_open_hook_fn hook = exe_open_hook(EXE_HOOK_EXECUTIVE)) hook(kExeOpGridLayout, g->grid);
  g->settled = nullptr;
}

void grid_relayout_of_member(fld_record *f) { grid_layout_columns(grid_of_member(f)); }

// With top 3, titles and a separator row, the first data row is 3 + 1 + 2 = 6.
int grid_first_data_row(obj_box *b) {
  grid_descriptor *g = desc(b);
  return b ? b->top + 1 + (g ? header_rows(g) : 0) : 0;
}

// The frame needed for the descriptor's rows and width. Top 2, 5 rows and titles without a
// separator row end at 2 + 5 + 1 + 1 = 9. Without a descriptor the outputs are left untouched.
void grid_extent(obj_box *b, int *last_row, int *last_col) {
  grid_descriptor *g = desc(b);
  if (!g) return;
  if (last_row) *last_row = b->top + g->onscreen_rows + 1 + header_rows(g);
  if (last_col) *last_col = b->left + g->width + 1;
}

// The reverse of grid_extent: a frame from 2 to 9 with a title row holds 9 - 2 - 2 = 5 rows.
// Frames too small for any data still report 1.
int grid_fit_size(obj_box *b, int *rows, int *width) {
  grid_descriptor *g = desc(b);
  if (!g) return -1;
  int r = b->bottom - b->top - 1;
  if (g->column_titles) r = b->bottom - b->top - 2 - (g->row_separators ? 1 : 0);
  if (rows) *rows = std::max(r, 1);
  if (width) *width = std::max(b->right - b->left - 1, 1);
  return 0;
}

// The first data row plus the row count equals the bottom frame row, so the difference is the
// count that puts the frame exactly on the limit.
int grid_max_onscreen_rows(obj_box *b) {
  if (!desc(b)) return 0;
  const int limit = pi_notify_hook ? 255 : (b->screen ? b->screen->rows - 1 : 254);
  return limit - grid_first_data_row(b);
}

// Members all have their first element at the data area's top left cell; where a column really
// appears comes from its entry's offset and the scroll. Unchanged values are not set again.
void grid_place_member(obj_box *b, fld_record *f) {
  if (!b || !f || !f->n_elems) return;
  const int row = grid_first_data_row(b), col = b->left + 1;
  if (f->elems[0].row != row) edit_fld_fset(f, FD_LINE, row);
  if (f->elems[0].col != col) edit_fld_fset(f, FD_COLM, col);
}

void grid_align_members(obj_box *b) {
  for (int n = grid_member_count(b); n >= 1; --n) grid_place_member(b, grid_member_at(b, n));
  if (b) scr_rebuild(b->screen);
}

// Display column of a character in a member's cell. A character scrolled under the frozen part
// gets the column just before the scrolling part, and one beyond the right edge gets the frame
// column. With frozen width 6, offset 6 and hscroll 4, character 2 gives 8 - 4 = 4, which becomes
// 5.
int grid_cell_column(const fld_element *e, int offset) {
  obj_box *b = e ? grid_of_member(e->field) : nullptr;
  grid_descriptor *g = desc(b);
  const grid_member_entry *en = entry_of(g, e ? e->field : nullptr);
  if (!en) return e ? e->col + offset : offset;
  int r = offset + en->offset;
  if (en->offset >= g->frozen_width) {
    r -= g->hscroll;
    if (r < g->frozen_width) r = g->frozen_width - 1;
  }
  if (r < 0) return e->col - 1;
  return e->col + std::min(r, g->width);
}

// Start column of the member's cell as it now shows. The column argument is a point of reference
// for cells partly under the frozen part; a negative value means there is none.
int grid_element_column(const fld_element *e, int column) {
  obj_box *b = e ? grid_of_member(e->field) : nullptr;
  grid_descriptor *g = desc(b);
  const grid_member_entry *en = entry_of(g, e ? e->field : nullptr);
  if (!en) return e ? e->col : 0;
  const int rel = column - e->col;
  if ((column >= 0 && rel < 0) || rel > g->width) return e->col;
  int start = en->offset;
  if (en->offset >= g->frozen_width) {
    start = en->offset - g->hscroll;
    if (start < g->frozen_width) {
      // Scrolled under the fixed part: the visible rest starts at its edge.
      if (column < 0 || rel >= start + en->width + 1) {
        start = g->frozen_width;
        if (!pi_notify_hook && g->title_width) start = g->frozen_width + g->title_width + 1;
      } else {
        // The reference column lies within the cell's span, so it is itself returned.
        start = rel;
      }
    }
  }
  return e->col + std::min(start, g->width);
}

// Rows are settled before the width, so a group that refuses the new row count leaves the width
// unchanged too.
int grid_resize(obj_box *b, int rows, int width) {
  grid_descriptor *g = desc(b);
  if (!g || rows <= 0 || width <= 0) return -1;
  grp_sync *y = grid_sync_group(b);
  if (rows != g->onscreen_rows && g->member_count && y) {
    // The group is asked first and the grid then copies the group's values, which keeps the two in
    // step.
    if (grp_sync_set(y, SYNC_ROWS, rows) < 0) return -1;
    grid_sync_from_group(b, y);
  } else {
    // Without a group the grid keeps its settings itself.
    const bool rows_changed = rows != g->onscreen_rows;
    // Marked before and after the change, so that both the old and the new extent are redrawn.
    scr_box_redraw(b);
    g->onscreen_rows = rows;
    set_end_row(b);
    scr_box_redraw(b);
    if (rows_changed) notice(b, kNoticeHeight);
  }
  g->hthumb = 0;
  const bool changed = width != g->width;
  // Must be stored before grid_extent computes the right edge from it.
  g->width = width;
  if (grid_alloc_column_maps(b) < 0) return -1;
  int last_col = 0;
  grid_extent(b, nullptr, &last_col);
  b->right = static_cast<uint8_t>(std::clamp(last_col, 0, 255));
  scr_box_redraw(b);
  if (changed) notice(b, kNoticeWidth);
  return 0;
}

// The first member stands for the whole grid, as grid_add_member puts members into one group. An
// empty grid has none.
grp_sync *grid_sync_group(obj_box *b) {
  fld_record *first = grid_member_at(b, 1);
  return first && first->scroll ? first->scroll->sync : nullptr;
}

// Tells whether the grid could use the group without either side changing. A group with no fields
// agrees with everything, while a grid already in another group agrees with nothing.
int grid_sync_agrees(obj_box *b, grp_sync *y) {
  grid_descriptor *g = desc(b);
  if (!g || !y) return 0;
  if (!y->ring) return 1;
  grp_sync *mine = grid_sync_group(b);
  if (mine && mine != y) return 0;
  fld_record *first = y->ring->field;
  // The elements the ring's first field really has count before the group's stored row count.
  const int shown = first ? first->n_elems : y->rows;
  return shown == g->onscreen_rows && y->max_occurs == g->max_occurrences &&
         y->scroll_incr == g->scroll_increment && ((y->syflags & SC_CIRCULAR) != 0) == (g->circular != 0);
}

// Copies the grid's settings to the group, setting only those that differ; grid_sync_from_group is
// the opposite direction.
void grid_sync_push(grid_descriptor *g, grp_sync *y) {
  if (!g || !y) return;
  if (y->rows != g->onscreen_rows) grp_sync_set(y, SYNC_ROWS, g->onscreen_rows);
  if (y->max_occurs != g->max_occurrences) grp_sync_set(y, SYNC_MAX, g->max_occurrences);
  if (y->scroll_incr != g->scroll_increment) grp_sync_set(y, SYNC_INCR, g->scroll_increment);
  if (((y->syflags & SC_CIRCULAR) != 0) != (g->circular != 0)) grp_sync_set(y, SYNC_CIRCULAR, g->circular ? 1 : 0);
}

int grid_sync_from_group(obj_box *b, grp_sync *y) {
  grid_descriptor *g = desc(b);
  if (!g || !y) return 0;
  scr_box_redraw(b);
  g->scroll_increment = y->scroll_incr;
  g->circular = (y->syflags & SC_CIRCULAR) ? 1 : 0;
  if (y->max_occurs != g->max_occurrences) {
    g->max_occurrences = y->max_occurs;
    // A limit going from 99 to 100 widens the numbers from 2 to 3 columns and moves the columns
    // after them.
    grid_layout_columns(b);  // the row-number column may change its width
  }
  const bool rows_changed = y->rows != g->onscreen_rows;
  g->onscreen_rows = y->rows;
  set_end_row(b);
  scr_box_redraw(b);
  if (rows_changed) notice(b, kNoticeHeight);
  return 0;
}

void grid_set_current_row(obj_box *b, fld_record *member, int row) {
  grid_descriptor *g = desc(b);
  if (!g || row == g->current_row) return;
  // Occurrence numbers become element indexes by subtracting the top one: with 5 on top, going
  // from row 6 to row 8 touches indexes 1 and 3.
  const int top = member && member->n_elems ? edit_elem_occurrence(&member->elems[0]) : 1;
  const int old = g->current_row;
  g->current_row = row;
  // Reads the new row from the descriptor, so current_row has to be stored before this call.
  grid_share_current_row(b, old - top, row - top);
  if (g->stripe_current_row) {
    mark_index(member, old - top);
    mark_index(member, row - top);
  }
}

void grid_share_current_row(obj_box *b, int old_index, int new_index) {
  grid_descriptor *g = desc(b);
  if (!g || !b->screen) return;
  grp_sync *y = grid_sync_group(b);
  if (!y) return;
  for (obj_box *o = b->screen->boxes; o; o = o->next) {
    if (o == b || !(o->bflags & BF_GRID) || grid_sync_group(o) != y) continue;
    // Not null here: a grid with a sync group has a first member, and that needs a descriptor.
    grid_descriptor *other = desc(o);
    other->current_row = g->current_row;
    if (other->stripe_current_row) {
      mark_index(grid_member_at(o, 1), old_index);
      mark_index(grid_member_at(o, 1), new_index);
    }
  }
}

void grid_follow_occurrence(fld_element *e) {
  if (!e) return;
  if (obj_box *b = grid_of_member(e->field)) grid_set_current_row(b, e->field, edit_elem_occurrence(e));
}

// Shifts the current row when rows from position onward move by delta, but never above position.
// For position 3 and delta -2, row 7 becomes 5 and row 4 becomes 3.
void grid_ring_follow_row(fld_scroll_info *ring, int position, int delta) {
  if (!ring) return;
  fld_scroll_info *p = ring;
  do {
    if (obj_box *b = grid_of_member(p->field)) {
      grid_descriptor *g = desc(b);
      if (g && g->current_row >= position) g->current_row = std::max(g->current_row + delta, position);
      return;
    }
    p = p->ring_next;
  } while (p && p != ring);
}

}  // extern "C"

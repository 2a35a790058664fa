// Grid widgets: the interim grid descriptor and member table.
//
// PENDING: grid code (grid_descriptor_create with the grid edit 93, the
// growing member block, the column layout and maps, grid_align_members and
// grid_redraw_contents that draw the columns); until it lands the descriptor
// is made from the box's size, the member table is fixed in size, and layout
// only marks the grid's rectangle for redraw.
#include "display/grid_descriptor.h"
#include "display/grids.h"

#include "foundation/hooks/presentation.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

namespace {

int header_rows(const grid_descriptor *g) {
  if (!g->column_titles) return 0;
  return g->row_separators ? 2 : 1;
}

void fit_box_to(obj_box *b) {
  int last_row = 0, last_col = 0;
  grid_extent(b, &last_row, &last_col);
  if (last_row > 255) last_row = 255;
  if (last_col > 255) last_col = 255;
  scr_box_redraw(b);
  b->bottom = static_cast<uint8_t>(last_row);
  b->right = static_cast<uint8_t>(last_col);
  scr_box_redraw(b);
}

}  // namespace

extern "C" {

grid_descriptor *grid_descriptor_get(obj_box *b) {
  if (!b || !(b->bflags & BF_GRID)) return nullptr;
  if (ext_node *n = ext_find(&b->ext, GRID_DESCRIPTOR_TAG)) return reinterpret_cast<grid_descriptor *>(n);
  auto *g = reinterpret_cast<grid_descriptor *>(ext_get_or_add(b, GRID_DESCRIPTOR_TAG, sizeof(grid_descriptor)));
  if (!g) return nullptr;
  g->grid = b;
  g->current_row = 1;
  g->onscreen_rows = b->top + 1 < b->bottom ? b->bottom - b->top - 1 : 1;
  g->width = b->left + 1 < b->right ? b->right - b->left - 1 : 1;
  g->max_occurrences = 999;
  g->scroll_increment = g->onscreen_rows < 2 ? 1 : g->onscreen_rows - 1;
  g->hor_scroll_bar = 1;
  g->vert_scroll_bar = 1;
  return g;
}

int grid_copy_descriptor(obj_box *from, obj_box *to) {
  grid_descriptor *src = grid_descriptor_get(from);
  grid_descriptor *g = grid_descriptor_get(to);
  if (!src || !g) return -1;
  // The settings travel; the members and the current row are the copy's own.
  ext_node node = g->node;
  *g = *src;
  g->node = node;
  g->grid = to;
  g->current_row = 1;
  g->member_count = 0;
  for (fld_record *&m : g->members) m = nullptr;
  return 0;
}

int grid_member_type_ok(int widget_type) {
  return widget_type == WT_LABEL || widget_type == WT_TEXT || widget_type == WT_LIST;
}

int grid_add_member(obj_box *b, fld_record *f, int position) {
  if (!f) return -1;
  if (!b) {
    // Out of any grid: the member table and the widget's link forget it.
    obj_box *old = grid_of_member(f);
    if (!old) return 0;
    if (grid_descriptor *g = grid_descriptor_get(old)) {
      int kept = 0;
      for (int i = 0; i < g->member_count; ++i)
        if (g->members[i] != f) g->members[kept++] = g->members[i];
      g->member_count = kept;
    }
    fld_ext_remove(f, EXT_GRID, 1);
    if (pi_notify_hook) pi_notify_hook(PI_N_FIELD_REMOVED, 1, f);
    // PENDING: grid code (a widget leaving its grid is fitted into the
    // screen's width, one longer than the screen becoming a shifting field);
    // until the grid lays out columns the widget keeps its place.
    return 0;
  }
  grid_descriptor *g = grid_descriptor_get(b);
  if (!g || g->member_count >= GRID_MEMBERS_MAX) return -1;
  if (obj_box *old = grid_of_member(f)) {
    if (old == b) return 0;
    grid_add_member(nullptr, f, 0);
  }
  grp_sync *group = grid_sync_group(b);
  if (!group) {
    group = grp_sync_new_default(b->screen);
    if (!group) return -1;
    group->rows = g->onscreen_rows;
    group->max_occurs = g->max_occurrences;
    group->scroll_incr = g->scroll_increment;
    group->syflags = g->circular ? SC_CIRCULAR : 0;
  }
  if (grp_sync_attach(group, f) < 0) return -1;
  auto *link = reinterpret_cast<grid_link *>(ext_get_or_add(f, EXT_GRID, sizeof(grid_link)));
  if (!link) return -1;
  link->grid = b;
  if (position <= 0 || position > g->member_count) position = g->member_count + 1;
  for (int i = g->member_count; i >= position; --i) g->members[i] = g->members[i - 1];
  g->members[position - 1] = f;
  ++g->member_count;
  return 0;
}

fld_record *grid_member_at(obj_box *b, int n) {
  grid_descriptor *g = grid_descriptor_get(b);
  return g && n >= 1 && n <= g->member_count ? g->members[n - 1] : nullptr;
}

int grid_member_count(obj_box *b) {
  grid_descriptor *g = grid_descriptor_get(b);
  return g ? g->member_count : 0;
}

void grid_extent(obj_box *b, int *last_row, int *last_col) {
  grid_descriptor *g = grid_descriptor_get(b);
  if (!g) return;
  if (last_row) *last_row = b->top + g->onscreen_rows + 1 + header_rows(g);
  if (last_col) *last_col = b->left + g->width + 1;
}

int grid_fit_size(obj_box *b, int *rows, int *width) {
  grid_descriptor *g = grid_descriptor_get(b);
  if (!g) return -1;
  // The inverse of grid_extent: the frame and the title rows take their share.
  if (rows) *rows = b->bottom - b->top - 1 - header_rows(g);
  if (width) *width = b->right - b->left - 1;
  return 0;
}

int grid_rows_capacity(obj_box *b) {
  grid_descriptor *g = grid_descriptor_get(b);
  if (!g) return 0;
  int limit = pi_notify_hook ? 255 : (b->screen ? b->screen->rows : 255);
  return limit - b->top - 2 - header_rows(g);
}

grp_sync *grid_sync_group(obj_box *b) {
  fld_record *first = grid_member_at(b, 1);
  return first && first->scroll ? first->scroll->sync : nullptr;
}

int grid_can_join_sync(obj_box *b, grp_sync *y) {
  grid_descriptor *g = grid_descriptor_get(b);
  if (!g || !y) return 0;
  if (!y->ring) return 1;
  return y->rows == g->onscreen_rows && y->max_occurs == g->max_occurrences &&
         y->scroll_incr == g->scroll_increment && ((y->syflags & SC_CIRCULAR) != 0) == (g->circular != 0);
}

int grid_sync_from_group(obj_box *b, grp_sync *y) {
  grid_descriptor *g = grid_descriptor_get(b);
  if (!g || !y) return 0;
  g->scroll_increment = y->scroll_incr;
  g->circular = (y->syflags & SC_CIRCULAR) ? 1 : 0;
  g->max_occurrences = y->max_occurs;
  g->onscreen_rows = y->rows;
  fit_box_to(b);
  return 0;
}

int grid_resize(obj_box *b, int rows, int width) {
  grid_descriptor *g = grid_descriptor_get(b);
  if (!g || rows < 1 || width < 1) return -1;
  grp_sync *y = grid_sync_group(b);
  if (rows != g->onscreen_rows && y) {
    if (grp_sync_set(y, SYNC_ROWS, rows) < 0) return -1;
    grid_sync_from_group(b, y);
  } else {
    g->onscreen_rows = rows;
  }
  g->width = width;
  fit_box_to(b);
  return 0;
}

void grid_align_members(obj_box *b) { scr_box_redraw(b); }

void grid_redraw_contents(obj_box *b) { scr_box_redraw(b); }

void grid_set_current_row(obj_box *b, fld_record *, int row) {
  if (grid_descriptor *g = grid_descriptor_get(b)) g->current_row = row;
}

}  // extern "C"

// Grid widgets: the descriptor's life (creation from the grid edit or the
// box's size, copying, freeing) and the column maps.
#include "display/grid_descriptor.h"

#include <cstring>

#include "foundation/memory.h"
#include "screen/edits.h"

namespace {

// Manages the descriptor kept on a grid box's extension list, together with the two per-column
// maps it owns. grid_descriptor_get creates it on first use; grid_descriptor_create fills it from
// the grid edit or, without one, from the box's size, then ends in grid_alloc_column_maps, which
// sizes the maps to the width and lays out the columns. The width must therefore be set before the
// maps are allocated, and changing it means allocating them again.
constexpr int kEdGrid = 93;

// Bytes beyond the end read as 0, so a shorter edit leaves its later settings off.
int byte_setting(const uint8_t *d, int len, int i) { return i < len ? d[i] : 0; }

void defaults_from_box(grid_descriptor *g, const obj_box *b) {
  // The box's bytes are unsigned: a frame too small gives one row and column.
  const unsigned top = b->top, bottom = b->bottom, left = b->left, right = b->right;
  // The frame takes one line at each edge: top 4 and bottom 10 leave 10 - 4 - 1 = 5 rows.
  g->onscreen_rows = top + 1 < bottom ? static_cast<int>(bottom - top - 1) : 1;
  g->width = left + 1 < right ? static_cast<int>(right - left - 1) : 1;
  g->max_occurrences = 999;
  g->scroll_increment = g->onscreen_rows < 2 ? 1 : g->onscreen_rows - 1;
  g->hor_scroll_bar = 1;
  g->vert_scroll_bar = 1;
}

void settings_from_edit(grid_descriptor *g, const uint8_t *d, int len) {
  g->onscreen_rows = byte_setting(d, len, 0);
  g->width = byte_setting(d, len, 1);
  g->hor_scroll_bar = byte_setting(d, len, 2);
  // High byte first: 3 and 231 make 3 * 256 + 231 = 999. From 32767 up the count means no limit.
  int most = byte_setting(d, len, 3) << 8 | byte_setting(d, len, 4);
  g->max_occurrences = most >= 32767 ? GRID_UNLIMITED : most;
  g->scroll_increment = byte_setting(d, len, 5);
  g->vert_scroll_bar = byte_setting(d, len, 6);
  g->circular = byte_setting(d, len, 7);
  g->focus_protection = byte_setting(d, len, 8);
  g->no_validation = byte_setting(d, len, 9);
  g->column_move_resize = byte_setting(d, len, 10);
  g->row_separators = byte_setting(d, len, 11);
  g->column_separators = byte_setting(d, len, 12);
  g->row_titles = byte_setting(d, len, 14);
  g->column_titles = byte_setting(d, len, 15);
  g->onscreen_columns = byte_setting(d, len, 16);
  g->frozen_columns = byte_setting(d, len, 17);
  g->stripe_current_row = byte_setting(d, len, 18);
}

// The cast works because the node is the descriptor's first field. Unlike grid_descriptor_get,
// this creates nothing.
grid_descriptor *find(obj_box *b) {
  return b ? reinterpret_cast<grid_descriptor *>(ext_find(&b->ext, GRID_DESCRIPTOR_TAG)) : nullptr;
}

}  // namespace

extern "C" {

grid_descriptor *grid_descriptor_get(obj_box *b) {
  if (!b || !(b->bflags & BF_GRID)) return nullptr;
  if (grid_descriptor *g = find(b)) return g;
  // A grid made at run time has no descriptor until first used.
  grid_descriptor_create(b);
  // Looks again instead of testing the result: when only the maps failed to allocate, the
  // descriptor stays attached with null maps, and readers must check for that.
  return find(b);
}

int grid_descriptor_create(obj_box *b) {
  if (!b) return -1;
  if (find(b)) {
    // The layout block and maps are separate allocations reachable only through the descriptor, so
    // they go first.
    grid_drop_layout(b);
    ext_remove(&b->ext, GRID_DESCRIPTOR_TAG, 1);
  }
  auto *g = reinterpret_cast<grid_descriptor *>(ext_new(GRID_DESCRIPTOR_TAG, sizeof(grid_descriptor)));
  if (!g) return -1;
  // Few fields are set here, so the others, including the map pointers that grid_alloc_column_maps
  // frees, must come cleared from ext_new.
  g->grid = b;
  g->current_row = 1;
  if (!ext_add(&b->ext, &g->node)) {
    sm_ffree(g);
    return -1;
  }
  int len = 0;
  if (const uint8_t *d = ext_edit_data(&b->ext, kEdGrid, &len)) {
    settings_from_edit(g, d, len);
    // Removed only after its bytes are read, since d points into it. A later creation without a
    // new edit falls back to the box's size.
    ext_edit_set(&b->ext, kEdGrid, nullptr, 0);
  } else {
    defaults_from_box(g, b);
  }
  return grid_alloc_column_maps(b);
}

int grid_copy_descriptor(obj_box *from, obj_box *to) {
  grid_descriptor *src = find(from);
  if (!src || !to) return -1;
  // Replaces any descriptor the target had, along with its layout; settings are then copied, but
  // not the member list.
  if (grid_descriptor_create(to) < 0) return -1;
  grid_descriptor *g = find(to);
  const int old_width = g->width;
  g->width = src->width;
  g->hor_scroll_bar = src->hor_scroll_bar;
  g->max_occurrences = src->max_occurrences;
  g->scroll_increment = src->scroll_increment;
  g->vert_scroll_bar = src->vert_scroll_bar;
  g->circular = src->circular;
  g->focus_protection = src->focus_protection;
  g->no_validation = src->no_validation;
  g->column_move_resize = src->column_move_resize;
  g->row_separators = src->row_separators;
  g->column_separators = src->column_separators;
  g->row_titles = src->row_titles;
  g->column_titles = src->column_titles;
  g->frozen_columns = src->frozen_columns;
  g->stripe_current_row = src->stripe_current_row;
  g->title_width = src->title_width;
  g->onscreen_rows = src->onscreen_rows;
  // The maps were sized for the old width, so only a different width calls for new ones.
  return g->width != old_width ? grid_alloc_column_maps(to) : 0;
}

void grid_drop_layout(obj_box *b) {
  grid_descriptor *g = find(b);
  if (!g) return;
  // The member entries lie in this same block, so one free releases both and members is merely
  // cleared.
  sm_ffree(g->display_order);
  g->display_order = nullptr;
  g->members = nullptr;
  g->capacity = g->member_count = g->displayed_count = 0;
  g->width = 0;
  sm_ffree(g->column_map);
  sm_ffree(g->offset_map);
  g->column_map = g->offset_map = nullptr;
}

int grid_alloc_column_maps(obj_box *b) {
  grid_descriptor *g = find(b);
  if (!g) return -1;
  sm_ffree(g->column_map);
  sm_ffree(g->offset_map);
  g->column_map = g->offset_map = nullptr;
  if (g->width > 0) {
    const size_t bytes = static_cast<size_t>(g->width) * sizeof(int32_t);
    g->column_map = static_cast<int32_t *>(sm_fmalloc(bytes));
    g->offset_map = static_cast<int32_t *>(sm_fmalloc(bytes));
    // Keeps both maps or neither, so that a test of one holds for the other.
    if (!g->column_map || !g->offset_map) {
      sm_ffree(g->column_map);
      sm_ffree(g->offset_map);
      g->column_map = g->offset_map = nullptr;
      return -1;
    }
  }
  // Runs for a zero width too, with null maps, and is skipped when allocation fails.
  grid_layout_columns(b);
  return 0;
}

}  // extern "C"

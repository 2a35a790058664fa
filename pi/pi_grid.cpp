// Grid widgets: accessors over the core's grid descriptor and the column
// moves and width changes the driver reports.
#include "pi/pi_grid.h"

#include <algorithm>

#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "executive/field_fset.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "pi/access/window_stack.h"
#include "pi/pi_form.h"
#include "pi/pi_registry.h"
#include "screen/objects.h"

namespace {

// Answers questions about grid boxes and carries out column moves and width changes. The readers
// start from a box, a field or the layer's record of either, work their way to the grid box and
// read the core's descriptor; without a grid they give a neutral value such as 0, -1 or null. The
// two changing calls start from a field node, check the frozen columns and the grid's permission
// unless the screen is in design mode, announce the change through the presentation hook and then
// flush the deferred work. Column numbers here start at 0, the core's at 1.
constexpr int kGridChanging = 0xC16;  // announced before a grid's layout changes
constexpr int kGridChanged = 0xC17;   // and after

// The flag is tested first, so a box that is not a grid gives null without asking the core for a
// descriptor.
grid_descriptor *desc(obj_box *grid) { return grid && (grid->bflags & BF_GRID) ? grid_descriptor_get(grid) : nullptr; }

// Reads the descriptor field the member pointer names. A missing grid and a setting of 0 both give
// 0, so callers cannot tell them apart.
int setting(obj_box *grid, int32_t grid_descriptor::*member) {
  grid_descriptor *g = desc(grid);
  return g ? g->*member : 0;
}

void announce(int code, int arg, void *data) {
  if (pi_notify_hook) pi_notify_hook(code, arg, data);
}

bool design(fld_record *f) { return f && pi_screen_design_mode(f->screen); }

// The width the field shows; a narrower one keeps the text, which shifts.
void set_display_width(fld_record *f, int width) {
  edit_item_ref ref;
  edit_ref_init(&ref);
  // A failed lookup leaves the width as it was; the reference is freed once it has been made and
  // used.
  if (!edit_ref_of_element(&ref, &f->elems[0], 0, REF_STRUCTURE)) return;
  edit_fset_ref(&ref, FD_TLENG, width, 1);
  edit_ref_free(&ref, 0);
}

}  // namespace

extern "C" {

obj_box *pi_grid_of_field(fld_record *f) { return f ? grid_of_member(f) : nullptr; }
int pi_field_in_grid(fld_record *f) { return pi_grid_of_field(f) ? 1 : 0; }
int pi_object_is_grid(obj_box *box) { return box && (box->bflags & BF_GRID) ? 1 : 0; }
// The core's index starts at 1, so its column 2 is 1 here. A null field gives -1.
int pi_grid_member_index(fld_record *f) { return f ? grid_member_display_index(f) - 1 : -1; }

fld_record *pi_grid_column(obj_box *grid, int n) {
  if (n == -1) return pi_grid_row_title_column(grid);
  return grid ? grid_column_member(grid, n + 1) : nullptr;
}

// A column serves as row title when the setting is 2. It is the first member in the core's order
// that is not hidden, and the walk ends at the first null member.
fld_record *pi_grid_row_title_column(obj_box *grid) {
  if (pi_grid_row_titles(grid) != 2) return nullptr;
  for (int i = 1; fld_record *m = grid_member_at(grid, i); ++i)
    if (!grid_member_hidden(m)) return m;
  return nullptr;
}

int pi_grid_column_count(obj_box *grid) { return grid ? grid_column_count(grid) : 0; }
int pi_grid_for_each_member(obj_box *grid, int (*fn)(fld_record *, int, void *), void *data) {
  return grid ? grid_for_each_member(grid, fn, data) : 0;
}
int pi_grid_insert_member(obj_box *grid, fld_record *member, int position) {
  return grid ? grid_insert_member(grid, member, position) : -1;
}
int pi_grid_rows_setting(obj_box *grid) { return grid ? grid_onscreen_rows(grid) : 0; }
int pi_grid_first_member_count(obj_box *grid) {
  fld_record *first = grid ? grid_member_at(grid, 1) : nullptr;
  return first ? first->n_elems : 0;
}
int pi_grid_length(obj_box *grid) { return setting(grid, &grid_descriptor::width); }
int pi_grid_frozen_columns(obj_box *grid) { return setting(grid, &grid_descriptor::frozen_columns); }
int pi_grid_row_titles(obj_box *grid) { return setting(grid, &grid_descriptor::row_titles); }
int pi_grid_column_titles(obj_box *grid) { return setting(grid, &grid_descriptor::column_titles); }
int pi_grid_highlights_current_row(obj_box *grid) { return setting(grid, &grid_descriptor::stripe_current_row); }
int pi_grid_move_resize_allowed(obj_box *grid) { return setting(grid, &grid_descriptor::column_move_resize); }
int pi_grid_current_occurrence(obj_box *grid) { return setting(grid, &grid_descriptor::current_row); }
// Both end rows count: a top of 3 and a last row of 7 give 5. An extent that ends above the top
// gives 0, not a negative number.
int pi_grid_height_rows(obj_box *grid) {
  if (!desc(grid)) return 0;
  int last_row = 0, last_col = 0;
  grid_extent(grid, &last_row, &last_col);
  return last_row >= grid->top ? last_row - grid->top + 1 : 0;
}
int pi_grid_width_columns(obj_box *grid) {
  if (!desc(grid)) return 0;
  int last_row = 0, last_col = 0;
  grid_extent(grid, &last_row, &last_col);
  return last_col >= grid->left ? last_col - grid->left + 1 : 0;
}

pi_box_rec *pi_grid_record_of_field(pi_field_node *n) {
  obj_box *grid = n ? pi_grid_of_field(n->field) : nullptr;
  return grid ? static_cast<pi_box_rec *>(pi_record_of(OBJ_BOX, grid)) : nullptr;
}
pi_field_node *pi_grid_column_node(pi_box_rec *grid, int n) {
  fld_record *f = grid ? pi_grid_column(grid->box, n) : nullptr;
  return f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr;
}
int pi_grid_column_index(pi_field_node *n) { return n ? pi_grid_member_index(n->field) : -1; }
int pi_grid_first_column(pi_field_node *n) { return n && pi_grid_column_index(n) == 0 ? 1 : 0; }
// A setting of 0 gives way to the number of columns, so an unset grid with 5 columns reports 5.
// The result -2 marks a missing record or box.
int pi_grid_width(pi_box_rec *grid) {
  if (!grid || !grid->box) return -2;
  const int w = pi_grid_length(grid->box);
  return w ? w : pi_grid_column_count(grid->box);
}
int pi_grid_onscreen_rows(pi_box_rec *grid) {
  if (!grid) return 0;
  const int rows = pi_grid_rows_setting(grid->box);
  return rows ? rows : pi_grid_first_member_count(grid->box);
}
int pi_grid_has_title_row(pi_box_rec *grid) { return grid ? pi_grid_column_titles(grid->box) : 0; }
int pi_grid_fixed_columns(pi_box_rec *grid) { return grid ? pi_grid_frozen_columns(grid->box) : 0; }
int pi_grid_row_titles_of(pi_box_rec *grid) { return grid ? pi_grid_row_titles(grid->box) : 0; }
int pi_grid_size(pi_box_rec *grid, int *width, int *height) {
  if (!grid) return -2;
  // The stored sizes are read as unsigned 16-bit values, so -1 comes out as 65535. Either pointer
  // may be null.
  if (width) *width = static_cast<uint16_t>(grid->grid_width);
  if (height) *height = static_cast<uint16_t>(grid->grid_height);
  return 0;
}

int pi_grid_move_column(pi_field_node *n, int t) {
  fld_record *f = n ? n->field : nullptr;
  obj_box *grid = pi_grid_of_field(f);
  if (!grid) return 0;
  const int b = pi_grid_member_index(f);
  const bool in_design = design(f);
  const int frozen = pi_grid_frozen_columns(grid);
  // With 2 frozen columns, columns 0 and 1 stay where they are outside design mode.
  if (!in_design && (b < frozen || !pi_grid_move_resize_allowed(grid))) return 0;
  // The target is counted with the column still in place. Taking column 1 out closes a gap, so a
  // target of 4 becomes 3.
  if (b < t) --t;
  // A column already in its place counts as success, with no announcement.
  if (t == b) return 1;
  announce(kGridChanging, 0, f);
  // A column dropped among the frozen ones lands just behind them: with 2 frozen, target 0 becomes
  // 2.
  if (!in_design && t < frozen) t = frozen;
  pi_grid_insert_member(grid, f, t + 1);
  announce(kGridChanged, 4, f);
  pi_sync_flush();
  return 1;
}

int pi_grid_set_column_width(pi_field_node *n, int w) {
  fld_record *f = n ? n->field : nullptr;
  obj_box *grid = pi_grid_of_field(f);
  if (!grid) return 0;
  // Design mode changes the field's own length and announces it before and after. A running screen
  // changes the display width alone and sends just the closing announcement.
  if (design(f)) {
    announce(kGridChanging, 1, f);
    edit_fld_fset(f, FD_LENG, w);
  } else {
    if (pi_grid_member_index(f) < pi_grid_frozen_columns(grid) || !pi_grid_move_resize_allowed(grid)) return 0;
    // The display width, never beyond what the field holds.
    set_display_width(f, std::min(w, pi_element_display_length(&f->elems[0])));
  }
  announce(kGridChanged, 4, f);
  pi_sync_flush();
  return 1;
}

}

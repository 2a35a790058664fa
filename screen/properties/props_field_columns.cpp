// Field properties of grid columns: title, sort order, click action and the
// sort arrows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/grids.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/screen_upkeep.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_field.h"
#include "screen/properties/props_field_parts.h"
#include "screen/properties/props_tables.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

namespace {

using namespace fw::props::field_parts;
using fw::props::field_word_wrapped;

// ---- grid column settings ----

int grid_column_edit_get(prop_access *a) {
  // The title is readable only for widget types that can be a grid column; others get PR_E_PROP,
  // even if the edit is stored.
  if (!fw::props::grid_capable(field_of(a)->widget_type)) return PR_E_PROP;
  return prop_get_edit(a);
}

// The column's grid frame shows titles and arrows: it is drawn again.
int grid_column_changed(fld_record *f) {
  notify_field(PI_N_GRID_HEADER, 0, f);
  // A field outside a grid has no frame to redraw, so only the notification and its own redraw
  // remain.
  if (obj_box *grid = grid_of_member(f)) scr_box_redraw(grid);
  redraw(f);
  return 0;
}

// The edit is stored before the header is refreshed, and a negative result returns at once, so a
// refused title repaints nothing.
int column_title_set(prop_access *a) {
  int rc = prop_set_edit(a);
  return rc < 0 ? rc : grid_column_changed(field_of(a));
}

// sort_order: stored bytes 1..4 stand for lexicographic, numeric, date-time
// and custom.
constexpr int kSortValues[] = {2, 4, 1, 10};

// A missing edit 114 reads as 2, the same value as stored byte 1. Stored 3 gives kSortValues[2],
// which is 1; a byte outside 1 to 4 is PR_E_RANGE, which also keeps the table index in bounds.
int sort_order_get(prop_access *a) {
  if (field_word_wrapped(field_of(a))) return PR_E_PROP;
  int b = edit_byte(edits(a), 114);
  if (b < 0) return prop_result_int(a, 2);
  if (b < 1 || b > 4) return PR_E_RANGE;
  return prop_result_int(a, kSortValues[b - 1]);
}

// The value's position in kSortValues plus one is what gets stored: 4 is stored as 2 and 10 as 4.
// The default 2 is not stored; its edit is removed instead.
int sort_order_set(prop_access *a) {
  int stored = 0;
  for (int i = 0; i < 4; ++i)
    if (kSortValues[i] == a->ival) stored = i + 1;
  if (!stored) return PR_E_RANGE;
  int rc = a->ival == 2 ? remove_edit(edits(a), 114) : store_byte(edits(a), 114, stored);
  // Edit 115 names the custom sort function, so it goes whenever the order is no longer custom. It
  // is left alone if the first change failed.
  if (rc == 0 && a->ival != 10) rc = remove_edit(edits(a), 115);
  return rc;
}

// Stored byte 1 means action 1 and byte 2 means custom, which callers see as 10. A missing or
// different byte reads as 0.
int click_action_value(prop_access *a) {
  int b = edit_byte(edits(a), 113);
  return b == 1 ? 1 : b == 2 ? 10 : 0;
}

int click_action_get(prop_access *a) {
  if (!fw::props::grid_capable(field_of(a)->widget_type)) return PR_E_PROP;
  return prop_result_int(a, click_action_value(a));
}

int click_action_set(prop_access *a) {
  if (a->ival != 0 && a->ival != 1 && a->ival != 10) return PR_E_RANGE;
  int rc = a->ival == 0 ? remove_edit(edits(a), 113) : store_byte(edits(a), 113, a->ival == 1 ? 1 : 2);
  // The click function in edit 110 has a use only under custom action 10, so leaving custom drops
  // it as well.
  if (rc == 0 && a->ival != 10) rc = remove_edit(edits(a), 110);
  return rc;
}

// The function edits of custom sorting and clicking are read only while the
// setting they serve is custom.
int custom_func_get(prop_access *a) {
  if (a->property == PR_SORT_ORDER_FUNC) {
    if (field_word_wrapped(field_of(a))) return PR_E_PROP;
    if (edit_byte(edits(a), 114) != 4) return PR_E_PROP;
  } else if (!fw::props::grid_capable(field_of(a)->widget_type) || click_action_value(a) != 10) {
    return PR_E_PROP;
  }
  return prop_get_edit(a);
}

// Serves both arrow properties. With no edit the arrow is hidden and its direction is 0. The
// hidden flag is stored inverted: byte 1 in edit 111 reads as 0, byte 2 as 1.
int arrow_get(prop_access *a) {
  if (!fw::props::grid_capable(field_of(a)->widget_type)) return PR_E_PROP;
  bool hidden = a->property == PR_COLUMN_ARROW_HIDDEN;
  int b = edit_byte(edits(a), hidden ? 111 : 112);
  if (b < 0) return prop_result_int(a, hidden ? 1 : 0);
  if (b != 1 && b != 2) return PR_E_RANGE;
  return prop_result_int(a, hidden ? (b == 1 ? 0 : 1) : (b == 1 ? 1 : 0));
}

int arrow_set(prop_access *a) {
  if (a->ival != 0 && a->ival != 1) return PR_E_RANGE;
  bool hidden = a->property == PR_COLUMN_ARROW_HIDDEN;
  int type = hidden ? 111 : 112;
  // Only the value that differs from the default is stored, as byte 1: hidden 0 or direction 1.
  // The default removes the edit, which arrow_get reads back as that same default.
  bool store = hidden ? a->ival == 0 : a->ival == 1;
  int rc = store ? store_byte(edits(a), type, 1) : remove_edit(edits(a), type);
  return rc < 0 ? rc : grid_column_changed(field_of(a));
}

const prop_row_mask_fn kRows[] = {
    {PR_SORT_ORDER_FUNC, 115, kSortable, custom_func_get, prop_set_edit},
    {PR_COLUMN_CLICK_FUNC, 110, kGridCols, custom_func_get, prop_set_edit},
    {PR_COLUMN_TITLE, 92, kGridCols, grid_column_edit_get, column_title_set},
    {PR_SORT_ORDER, 114, kSortable, sort_order_get, sort_order_set},
    {PR_COLUMN_CLICK_ACTION, 113, kGridCols, click_action_get, click_action_set},
    {PR_COLUMN_ARROW_HIDDEN, 111, kGridCols, arrow_get, arrow_set},
    {PR_COLUMN_ARROW_DIRECTION, 112, kGridCols, arrow_get, arrow_set},
    {0, 0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
const prop_row_mask_fn *field_column_rows() { return kRows; }

bool grid_capable(int widget_type) {
  return widget_type == WT_LABEL || widget_type == WT_TEXT || widget_type == WT_LIST;
}
}  // namespace fw::props

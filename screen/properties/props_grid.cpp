// Grid-frame property handlers: the settings of a grid's descriptor, with the
// follow-up each change needs (redraw, new layout, a new size, or the
// members' synchronised group taking the change).
#include <algorithm>

#include "display/grid_descriptor.h"
#include "executive/window_stack.h"
#include "screen/edits.h"
#include "screen/notify.h"
#include "screen/objects.h"
#include "screen/properties/props_core.h"
#include "screen/properties/props_family.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

using fw::screen::have_pi;
using fw::screen::notify;

namespace {

constexpr uint32_t kGridClass = 0x08;
constexpr int kPiHeight = 13, kPiWidth = 14;
constexpr int kLayoutCode = 4;

// What a change asks for after it is stored.
enum Follow { F_NONE, F_REDRAW, F_CONTENTS, F_RESIZE, F_REALIGN, F_SYNC };

// One row steers both directions: grid_get() reads the descriptor through the member pointer, and
// grid_set() writes through it and then acts on the remaining columns. A new setting needs a row
// here and one in kGridRows, and a case in range_check() if its values are limited.
struct Setting {
  int property;
  int32_t grid_descriptor::*field;
  bool flag;          // read as a boolean
  // Either one makes grid_set() measure the grid with the new value in place, refuse it if the
  // screen is too small, and clear the matching presentation height or width.
  bool width, height; // the change may alter the grid's extent
  bool layout;        // the display driver lays the grid out again
  Follow follow;
  int sync_attribute;  // F_SYNC: the group attribute that takes it
};

// PR_ONSCREEN_COLUMNS has no width mark because grid_set() adds it for a non-zero value.
// PR_GRID_CURRENT_OCC is listed for reading; its change goes through grid_set_current_row().
const Setting kSettings[] = {
    {PR_FOCUS_PROTECTION, &grid_descriptor::focus_protection, true, false, false, false, F_NONE, 0},
    {PR_NO_VALIDATION, &grid_descriptor::no_validation, true, false, false, false, F_NONE, 0},
    {PR_LENGTH, &grid_descriptor::width, false, true, false, true, F_RESIZE, 0},
    {PR_HOR_SCROLL_BAR, &grid_descriptor::hor_scroll_bar, true, false, true, true, F_REDRAW, 0},
    {PR_ONSCREEN_ROWS, &grid_descriptor::onscreen_rows, false, false, true, true, F_SYNC, SYNC_ROWS},
    {PR_MAX_OCCURRENCES, &grid_descriptor::max_occurrences, false, false, false, false, F_SYNC, SYNC_MAX},
    {PR_SCROLL_INCREMENT, &grid_descriptor::scroll_increment, false, false, false, false, F_SYNC, SYNC_INCR},
    {PR_VERT_SCROLL_BAR, &grid_descriptor::vert_scroll_bar, true, true, false, true, F_REDRAW, 0},
    {PR_CIRCULAR, &grid_descriptor::circular, true, false, false, false, F_SYNC, SYNC_CIRCULAR},
    {PR_ONSCREEN_COLUMNS, &grid_descriptor::onscreen_columns, false, false, false, false, F_NONE, 0},
    {PR_ROW_SEPARATORS, &grid_descriptor::row_separators, true, false, true, true, F_REALIGN, 0},
    {PR_COLUMN_SEPARATORS, &grid_descriptor::column_separators, true, true, false, true, F_REDRAW, 0},
    {PR_ROW_TITLES, &grid_descriptor::row_titles, false, true, false, true, F_CONTENTS, 0},
    {PR_COLUMN_TITLES, &grid_descriptor::column_titles, false, false, true, true, F_REALIGN, 0},
    {PR_FROZEN_COLUMNS, &grid_descriptor::frozen_columns, false, false, false, true, F_CONTENTS, 0},
    {PR_STRIPE_CURRENT_ROW, &grid_descriptor::stripe_current_row, true, false, false, true, F_NONE, 0},
    {PR_COLUMN_MOVE_RESIZE, &grid_descriptor::column_move_resize, true, false, false, true, F_NONE, 0},
    {PR_GRID_CURRENT_OCC, &grid_descriptor::current_row, false, false, false, false, F_NONE, 0},
};

// Null means that no descriptor field backs the property; grid_get() and grid_set() turn that into
// their own errors. PR_NUM_OCCURRENCES is such a property and is handled before the lookup.
const Setting *setting_of(int property) {
  for (const Setting &s : kSettings)
    if (s.property == property) return &s;
  return nullptr;
}

obj_box *grid_of(prop_access *a) { return static_cast<obj_box *>(a->object); }

// The settings part of a descriptor, kept aside while a change is tried.
struct Saved {
  grid_descriptor copy;
  void keep(const grid_descriptor *g) { copy = *g; }
  void restore(grid_descriptor *g) const {
    // The node stays as it is now, not as it was at keep(), so a link that changed in between is
    // not overwritten by the old copy.
    ext_node link = g->node;
    *g = copy;
    g->node = link;
  }
};

// Occurrences in use of a member, through its own property.
int member_occurrences(prop_access *a, fld_record *m) {
  prop_access sub;
  // range_check() comes here in the middle of a set, so the set flag is taken off to make this a
  // plain read. A failed read or conversion counts as 0 and leaves the maximum alone.
  if (prop_dispatch_object(a->flags & ~PROP_F_SET, OBJ_FIELD, m, 0, 0, PR_NUM_OCCURRENCES, 0, &sub) < 0) return 0;
  if (prop_convert(PROP_T_INT, &sub) < 0) return 0;
  return sub.ival;
}

int most_occurrences(prop_access *a, obj_box *b) {
  int most = 0;
  for (int n = 1; n <= grid_member_count(b); ++n) most = std::max(most, member_occurrences(a, grid_member_at(b, n)));
  return most;
}

int grid_get(prop_access *a) {
  obj_box *b = grid_of(a);
  grid_descriptor *g = grid_descriptor_get(b);
  if (!g) return PR_E_MALLOC;
  if (a->property == PR_NUM_OCCURRENCES) {
    if (a->flags & PROP_F_SET) {
      a->type = PROP_T_OBJID;
      a->ival = 0;
      return 1;
    }
    return prop_result_int(a, most_occurrences(a, b));
  }
  const Setting *s = setting_of(a->property);
  if (!s) return PR_E_PROP;
  int rc = s->flag ? prop_result_bool(a, g->*(s->field)) : prop_result_int(a, g->*(s->field));
  return a->property == PR_ONSCREEN_COLUMNS ? 1 : rc;
}

// Runs before anything is stored, so limits taken from g rest on the old settings.
int range_check(prop_access *a, obj_box *b, const grid_descriptor *g) {
  scr_record *s = b->screen;
  int rows = s ? s->rows : 255, cols = s ? s->cols : 255;
  switch (a->property) {
    case PR_LENGTH:
      // A grid at left 10 on an 80-column screen may be 80 - 10 - 2 = 68 wide without a driver,
      // and 240 with one.
      return prop_check_range(a, 1, have_pi() ? 250 - b->left : cols - b->left - 2);
    case PR_ONSCREEN_ROWS: {
      grp_sync *y = grid_sync_group(b);
      int high;
      // With a group, the group decides. Without group or driver, a grid at top 3 on 24 rows with
      // column titles and row separators gets at most 24 - 3 - 2 - 2 = 17 rows.
      if (y)
        high = grp_sync_min_rows(y);
      else if (have_pi())
        high = 252;
      else
        high = rows - b->top - 2 - (g->column_titles ? (g->row_separators ? 2 : 1) : 0);
      return prop_check_range(a, 1, high);
    }
    case PR_MAX_OCCURRENCES:
      // Zero passes because grid_set() turns it into GRID_UNLIMITED; other values may not fall
      // below the rows on screen.
      return a->ival == 0 ? 0 : prop_check_range(a, g->onscreen_rows, -1);
    case PR_SCROLL_INCREMENT:
      return g->max_occurrences == GRID_UNLIMITED ? prop_check_range(a, 1, -1)
                                                  : prop_check_range(a, 1, g->max_occurrences - 1);
    case PR_ONSCREEN_COLUMNS: return prop_check_range(a, 0, grid_member_count(b));
    case PR_ROW_TITLES: return prop_check_range(a, 0, 2);
    case PR_COLUMN_TITLES: return prop_check_range(a, 0, 3);
    case PR_FROZEN_COLUMNS: return prop_check_range(a, 0, grid_member_count(b));
    case PR_GRID_CURRENT_OCC: return prop_check_range(a, 1, most_occurrences(a, b));
    default: return 0;
  }
}

// onscreen_columns: the width of the first n columns with their separators.
int width_of_columns(obj_box *b, const grid_descriptor *g, int n) {
  int w = 0;
  for (int i = 1; i <= n; ++i) {
    fld_record *m = grid_member_at(b, i);
    // Each column brings one separator and the last is taken off at the end: columns of 10 and 5
    // with row titles 3 wide give 11 + 6 + 4 - 1 = 20.
    if (m) w += m->length + 1;
  }
  if (g->row_titles) w += g->title_width + 1;
  return w - 1;
}

bool current_in_grid(obj_box *b) {
  scr_record *s = b->screen;
  fld_record *cur = s && s->cur_elem ? s->cur_elem->field : nullptr;
  for (int n = 1; cur && n <= grid_member_count(b); ++n)
    if (grid_member_at(b, n) == cur) return true;
  return false;
}

// The group takes the change first, then the members are checked, and the descriptor is brought
// into line last. On a refusal the group is given its old value again, but the descriptor is left
// for grid_set() to restore.
int hand_to_group(obj_box *b, grid_descriptor *g, int attribute, int value) {
  grp_sync *y = grid_sync_group(b);
  if (!y) {
    // Without members the grid keeps all four settings itself.
    return grid_resize(b, g->onscreen_rows, g->width) < 0 ? PR_E_PROP_VAL : 0;
  }
  // Kept in the form grp_sync_set() takes, so that it can be handed back unchanged; circular
  // becomes 0 or 1.
  int before = attribute == SYNC_ROWS ? y->rows : attribute == SYNC_MAX ? y->max_occurs
               : attribute == SYNC_INCR ? y->scroll_incr : (y->syflags & SC_CIRCULAR) != 0;
  int rc = grp_sync_set(y, attribute, value) < 0 ? PR_E_PROP_VAL : 0;
  // A member that could not take the change has left the group: put the old
  // setting back so that every column joins again.
  for (int n = 1; rc == 0 && n <= grid_member_count(b); ++n) {
    fld_record *m = grid_member_at(b, n);
    if (!m->scroll || m->scroll->sync != y) rc = PR_E_PROP_VAL;
  }
  if (rc < 0) {
    // The old value goes in before the members that left are attached, since it was the new value
    // they could not take.
    grp_sync_set(y, attribute, before);
    for (int n = grid_member_count(b); n >= 1; --n) {
      fld_record *m = grid_member_at(b, n);
      if (!m->scroll || m->scroll->sync != y) grp_sync_attach(y, m);
    }
    return rc;
  }
  grid_sync_from_group(b, y);
  return 0;
}

// Checks come first, then the value is stored, the extent measured, the driver told, and at last
// the follow-up run. The order matters: grid_extent() can judge the new value only once the
// descriptor holds it, and Saved undoes a refused one.
int grid_set(prop_access *a) {
  obj_box *b = grid_of(a);
  grid_descriptor *g = grid_descriptor_get(b);
  if (!g) return PR_E_MALLOC;
  if (a->property == PR_NUM_OCCURRENCES) {
    grid_layout_columns(b);
    return 0;
  }
  const Setting *s = setting_of(a->property);
  if (!s) return PR_E_NO_SET;
  // A set is refused in a grid without members and while the current field is one of them.
  if (a->property == PR_GRID_CURRENT_OCC && (grid_member_count(b) == 0 || current_in_grid(b))) return PR_E_NO_SET;
  int rc = range_check(a, b, g);
  if (rc < 0) return rc;

  Saved saved;
  saved.keep(g);
  int value = s->flag ? (a->ival != 0) : a->ival;
  if (a->property == PR_MAX_OCCURRENCES && value == 0) value = GRID_UNLIMITED;
  if (a->property == PR_GRID_CURRENT_OCC) {
    grid_set_current_row(b, grid_member_at(b, 1), value);
    return 0;
  }
  g->*(s->field) = value;
  bool width = s->width, height = s->height, resize = s->follow == F_RESIZE;
  if (a->property == PR_ONSCREEN_COLUMNS && value) {
    int w = width_of_columns(b, g, value);
    if (w > 0) {
      g->width = w;
      width = resize = true;
    }
  }

  if (width || height) {
    int last_row = 0, last_col = 0;
    grid_extent(b, &last_row, &last_col);
    scr_record *sc = b->screen;
    int row_limit = have_pi() ? 252 : (sc ? sc->rows : 255);
    int col_limit = have_pi() ? 252 : (sc ? sc->cols : 255);
    // On an 80-column screen without a driver a last column of 79 passes and 80 is refused.
    if ((width && last_col >= col_limit) || (height && last_row >= row_limit)) {
      saved.restore(g);
      return PR_E_BEYOND_SCREEN;
    }
  }
  if (height) ext_pi_set(&b->ext, kPiHeight, 0, nullptr);
  if (width) ext_pi_set(&b->ext, kPiWidth, 0, nullptr);
  if (have_pi() && (width || height || s->layout)) {
    obj_ref ref{OBJ_BOX, b};
    notify(PI_N_PROP_CHANGED, kLayoutCode, &ref);
  }

  if (s->follow == F_SYNC) {
    rc = hand_to_group(b, g, s->sync_attribute, value);
    if (rc < 0) saved.restore(g);
    return rc;
  }
  if (s->follow == F_REALIGN) {
    grid_align_members(b);
    resize = true;
  }
  if (resize) {
    int rows = g->onscreen_rows, w = g->width;
    // The descriptor goes back to the old size and the new one travels as arguments, leaving the
    // change of size to grid_resize(): for a length from 30 to 40, width is 30 again and w is 40.
    g->onscreen_rows = saved.copy.onscreen_rows;
    g->width = saved.copy.width;
    if (grid_resize(b, rows, w) < 0) {
      saved.restore(g);
      return PR_E_PROP_VAL;
    }
    return 0;
  }
  // Rows marked F_NONE also end in the redraw.
  if (s->follow == F_CONTENTS)
    grid_layout_columns(b);
  else
    scr_box_redraw(b);
  return 0;
}

#define GRID_ROW(id) {id, 0, kGridClass, grid_get, grid_set}

// PR_NUM_OCCURRENCES has a row here but none in kSettings. The zero row ends the table.
const prop_row_mask_fn kGridRows[] = {
    GRID_ROW(PR_FOCUS_PROTECTION), GRID_ROW(PR_NO_VALIDATION),     GRID_ROW(PR_LENGTH),
    GRID_ROW(PR_HOR_SCROLL_BAR),   GRID_ROW(PR_ONSCREEN_ROWS),     GRID_ROW(PR_MAX_OCCURRENCES),
    GRID_ROW(PR_SCROLL_INCREMENT), GRID_ROW(PR_VERT_SCROLL_BAR),   GRID_ROW(PR_CIRCULAR),
    GRID_ROW(PR_ONSCREEN_COLUMNS), GRID_ROW(PR_ROW_SEPARATORS),    GRID_ROW(PR_COLUMN_SEPARATORS),
    GRID_ROW(PR_ROW_TITLES),       GRID_ROW(PR_COLUMN_TITLES),     GRID_ROW(PR_FROZEN_COLUMNS),
    GRID_ROW(PR_STRIPE_CURRENT_ROW), GRID_ROW(PR_COLUMN_MOVE_RESIZE), GRID_ROW(PR_GRID_CURRENT_OCC),
    GRID_ROW(PR_NUM_OCCURRENCES),  {0, 0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
const prop_row_mask_fn *grid_rows() { return kGridRows; }
}  // namespace fw::props

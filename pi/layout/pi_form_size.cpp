// Sizing a form: its extent as the driver has the objects, its area and
// window sizes (kept as attributes and handed to the driver), shrinking the
// window to the objects, stretching layout areas across the form, and the
// two exported functions that ask for a new layout or a shrink.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "display/object_rect.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_display.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_labels.h"
#include "pi/pi_ops.h"
#include "pi/pi_registry.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

// A form counts as having a window once the window state is set and until the closed state is;
// measuring its objects before or after that is refused.
bool has_window(const pi_form_rec *f) { return f && f->screen && (f->state & PI_FS_WINDOW) && !(f->state & PI_FS_CLOSED); }

// Writes attribute `attribute` of an object as the text given.
void write_attr(void *object, int attribute, const char *text) {
  if (ext_node **list = object ? obj_ext_of(object) : nullptr) ext_pi_set(list, attribute, 1, text);
}

void write_units(void *object, int attribute, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  write_attr(object, attribute, text);
}

// A grid-unit attribute ("%.2f" cells) is rewritten only when its value, in
// driver units, differs from the new one.
void write_grid(pi_form_rec *f, void *object, int attribute, int value, int vertical) {
  // Without a cell size the value can't be expressed in cells, so the attribute stays as it is.
  // With a cell of 8, a value of 100 is written as "12.50".
  const int cell = vertical ? f->cell_height : f->cell_width;
  if (cell <= 0 || !object) return;
  if (ext_node **list = obj_ext_of(object)) {
    int flag = 0;
    const uint8_t *present = ext_pi_get(list, attribute, &flag);
    // The stored text is compared after conversion, so one that already gives this value keeps its
    // own wording and precision. An empty or unconvertible text converts to 0x7FFFFFFF and is
    // therefore replaced by any ordinary size.
    if (present && pi_attr_driver_units(f, reinterpret_cast<const char *>(present), vertical) == value) return;
  }
  char text[24];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value) / cell);
  write_attr(object, attribute, text);
}

// The running result of a walk over a form's objects. The edges start at 1 and only grow, so a
// form with nothing measurable still has an extent of 1 by 1.
struct Extent {
  pi_form_rec *form;
  int right = 1, bottom = 1;
};

// Called by scr_walk for each object, with the Extent as data. Every path returns 0: an object
// without a record or an answer from the driver just adds nothing.
int extent_of_object(int kind, void *object, void *data) {
  auto *e = static_cast<Extent *>(data);
  int x = 0, y = 0, w = 0, h = 0;
  switch (kind) {
    case OBJ_FIELD: {
      auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, object));
      if (!n || !n->slots) return 0;
      // The first element's kind stands for the whole field. Fields without a widget and grid
      // cells are left out of the extent.
      const int wk = n->slots[0].widget_kind;
      if (wk == PI_WK_NONE || wk == PI_WK_GRID_CELL) return 0;
      disp_rect_request q{};
      q.kind = OBJ_FIELD;
      q.object = object;
      // Asks for all occurrences, so the rectangle reaches to the outermost element of the field.
      if (pi_object_bounds(&q, 1, &x, &y, &w, &h) != 0) return 0;
      break;
    }
    case OBJ_TEXT: {
      pi_label_rec *label = pi_label_record(static_cast<obj_display_text *>(object));
      if (!label) return 0;
      pi_geometry_request pos{label, 0, 0}, size{label, 0, 0};
      if (drv(PI_OP_LABEL_GET_POS, 0, &pos) != 0 || drv(PI_OP_LABEL_GET_SIZE, 0, &size) != 0) return 0;
      x = pos.x, y = pos.y, w = size.x, h = size.y;
      break;
    }
    case OBJ_BOX: {
      pi_box_rec *box = pi_graphic_record(static_cast<obj_box *>(object));
      if (!box) return 0;
      pi_box_rect_request rect{};
      rect.box = box;
      if (drv(PI_OP_BOX_GET_RECT, 0, &rect) != 0) return 0;
      x = rect.x, y = rect.y, h = rect.height;
      // A layout area spans the form: its width says nothing of the objects.
      w = box->kind == PI_GK_AREA ? 0 : rect.width;
      break;
    }
    default: return 0;
  }
  // The right edge is exclusive: x 10 and width 50 raise it to 60, which is the width a form needs
  // to hold the object.
  e->right = std::max(e->right, x + w);
  e->bottom = std::max(e->bottom, y + h);
  return 0;
}

// The extent of the windows themselves, field boxes included.
int shrink_extent_of_object(int kind, void *object, void *data) {
  auto *e = static_cast<Extent *>(data);
  if (kind == OBJ_FIELD) {
    auto *f = static_cast<fld_record *>(object);
    auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
    if (!n || !n->slots) return 0;
    // A field box adds its margin twice: its two horizontal offsets and
    // where the driver puts its origin.
    int margin = 0;
    // With offsets of 2 and 2 and an origin of 4 the margin is 8, so 16 units are added on both
    // the right and the bottom below. A field without a box adds none.
    if (n->area) {
      margin = n->area->offset_x + n->area->offset_x2;
      pi_geometry_request origin{n->area, 0, 0};
      if (drv(PI_OP_AREA_ORIGIN, 0, &origin) == 0) margin += origin.x;
    }
    // Each element is measured by itself, whatever its widget kind, so that the margin goes onto
    // its own edge. One that gives no position or size is skipped and the others still count.
    for (int i = 0; i < f->n_elems; ++i) {
      pi_field_rec *r = &n->slots[i];
      if (!r->element) continue;
      pi_size_request size{r, 0, 0};
      pi_geometry_request pos{r, 0, 0};
      if (drv(PI_OP_WIDGET_GET_POS, 0, &pos) != 0 || drv(PI_OP_WIDGET_GET_SIZE, r->widget_kind, &size) != 0) continue;
      e->right = std::max(e->right, pos.x + size.width_or_rows + 2 * margin);
      e->bottom = std::max(e->bottom, pos.y + size.height_or_cols + 2 * margin);
    }
    return 0;
  }
  if (kind == OBJ_BOX) {
    // Every box with a record as the driver has it, layout areas included.
    pi_box_rec *box = pi_graphic_record(static_cast<obj_box *>(object));
    pi_box_rect_request rect{};
    rect.box = box;
    // The record is tested before the op, so the driver isn't called with a null box.
    if (!box || drv(PI_OP_BOX_GET_RECT, 0, &rect) != 0) return 0;
    e->right = std::max(e->right, rect.x + rect.width);
    e->bottom = std::max(e->bottom, rect.y + rect.height);
    return 0;
  }
  // Display texts are measured as for the plain extent; only fields and boxes differ when
  // shrinking.
  return extent_of_object(kind, object, data);
}

void shrink_action(pi_form_rec *f) { pi_form_shrink(f); }
// The registry entry's data is the address of a function pointer, not the function itself. This
// static object gives it an address that stays valid for the whole run.
void (*const kShrinkAction)(pi_form_rec *) = shrink_action;

}  // namespace

extern "C" {

// Converts an attribute's text to driver units on one axis. 0x7FFFFFFF stands for "no value" when
// the text is null or empty or the conversion fails, so callers must test for it before
// calculating with the result.
int pi_attr_driver_units(pi_form_rec *form, const char *text, int vertical) {
  if (!text || !*text) return 0x7FFFFFFF;
  pi_unit_value value{};
  pi_unit_parse(&value, text);
  int units = 0;
  if (pi_units_to_driver(form, nullptr, nullptr, &value, vertical, &units) != 0) return 0x7FFFFFFF;
  return units;
}

// Gives the furthest right and bottom edges measured from the form's origin, not the span between
// the objects. Without an open window it answers -2 and leaves the outputs alone.
int pi_form_extent(pi_form_rec *form, int *width, int *height) {
  if (!has_window(form)) return -2;
  Extent e{form};
  scr_walk(form->screen, extent_of_object, &e);
  *width = e.right;
  *height = e.bottom;
  return 0;
}

int pi_screen_cell_extent(void *request) {
  auto *q = static_cast<pi_cell_extent_request *>(request);
  pi_form_rec *f = q && q->screen ? pi_form_of(q->screen) : nullptr;
  if (!f) return -2;
  int w = 0, h = 0;
  if (pi_form_extent(f, &w, &h) != 0) return -2;
  // Rounds up to whole cells: with cells of 8, a width of 80 gives 79 / 8 + 1 = 10 columns and 81
  // gives 11. The extent is at least 1, so the subtraction can't go negative.
  const int columns = f->cell_width > 0 ? (w - 1) / f->cell_width + 1 : 0;
  const int lines = f->cell_height > 0 ? (h - 1) / f->cell_height + 1 : 0;
  // The answer is merged with what the request already holds, so the caller has to set both counts
  // before the call; a larger count there survives.
  q->columns = std::max<int>(q->columns, columns);
  q->lines = std::max<int>(q->lines, lines);
  return 0;
}

// Does its work once per change: the pending flag is the condition, and it is cleared after the
// op, so a second call does nothing until a size is set again.
int pi_form_reapply_size(pi_form_rec *form) {
  if (!form || !(form->pending & PI_FP_VIEW_CHANGED)) return 0;
  drv(PI_OP_FORM_REAPPLY_SIZE, 0, form);
  form->pending &= ~PI_FP_VIEW_CHANGED;
  return 0;
}

// Records the new area size in the form, in the screen's attributes and in the driver, then leaves
// the view change pending for pi_form_reapply_size. The size op stands between the two sync ops,
// arg 0 before it and arg 1 after. Sizes have to fit 16 bits.
int pi_form_set_area_size(pi_form_rec *form, int width, int height) {
  if (!form || !form->screen) return -2;
  form->requested_width = static_cast<int16_t>(width);
  form->requested_height = static_cast<int16_t>(height);
  write_grid(form, form->screen, 14, width, 0);
  write_grid(form, form->screen, 13, height, 1);
  drv(PI_OP_FORM_SYNC, 0, form);
  pi_geometry_request q{form, static_cast<int16_t>(width), static_cast<int16_t>(height)};
  drv(PI_OP_FORM_SET_SIZE, 0, &q);
  drv(PI_OP_FORM_SYNC, 1, form);
  form->pending |= PI_FP_VIEW_CHANGED;
  return pi_update_registry(form, PI_REG_GEOMETRY);
}

int pi_form_set_window_size(pi_form_rec *form, int width, int height) {
  if (!form || !form->screen) return -2;
  const bool driver_managed = pi_form_is_dialog(form) && drv(PI_OP_GEOMETRY_METRIC, 0, nullptr) == 0;
  if (driver_managed) {
    // For a dialog whose driver answers the metric op with 0, the caller's size is replaced by the
    // form's stored area size, so the window takes the size of its whole area.
    pi_geometry_request stored{form, 0, 0};
    drv(PI_OP_FORM_GET_SIZE, 0, &stored);
    width = stored.x;
    height = stored.y;
  }
  pi_geometry_request q{form, static_cast<int16_t>(width), static_cast<int16_t>(height)};
  drv(PI_OP_FORM_RESIZE, 0, &q);
  form->window_width = static_cast<int16_t>(width);
  form->window_height = static_cast<int16_t>(height);
  char text[24];
  if (form->cell_width > 0) {
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(width) / form->cell_width);
    write_attr(form->screen, 24, text);
  }
  if (form->cell_height > 0) {
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(height) / form->cell_height);
    write_attr(form->screen, 25, text);
  }
  // The driver-managed case ends without a pending view change and without a geometry entry in the
  // registry.
  if (!driver_managed) {
    form->pending |= PI_FP_VIEW_CHANGED;
    return pi_update_registry(form, PI_REG_GEOMETRY);
  }
  return 0;
}

// Fits both the area and the window to the objects. The area is set first, because for a
// driver-managed dialog pi_form_set_window_size reads the stored area size back and uses it for
// the window.
int pi_form_shrink(pi_form_rec *form) {
  if (!has_window(form)) return -2;
  Extent e{form};
  scr_walk(form->screen, shrink_extent_of_object, &e);
  pi_geometry_request stored{form, 0, 0}, client{form, 0, 0};
  drv(PI_OP_FORM_GET_SIZE, 0, &stored);
  if (stored.x != e.right || stored.y != e.bottom) pi_form_set_area_size(form, e.right, e.bottom);
  drv(PI_OP_FORM_GET_CSIZE, 0, &client);
  if (client.x != e.right || client.y != e.bottom) pi_form_set_window_size(form, e.right, e.bottom);
  // Settles the view change that either call above may have left pending; when both sizes already
  // matched and none was pending, this does nothing.
  pi_form_reapply_size(form);
  form->requested_width = static_cast<int16_t>(e.right);
  form->requested_height = static_cast<int16_t>(e.bottom);
  return 0;
}

// Asks for a new layout through the registry instead of doing it here. No current screen is no
// error (0), while a screen without a form answers -2.
int sm_adjust_area(void) {
  scr_record *s = pi_current_screen();
  if (!s) return 0;
  pi_form_rec *f = pi_form_of(s);
  if (!f) return -2;
  pi_screen_request_adjust(s);
  f->pending |= PI_FP_POSITIONS;
  return pi_update_registry(f, PI_REG_REFRESH);
}

int sm_win_shrink(void) {
  scr_record *s = pi_current_screen();
  pi_form_rec *f = s ? pi_form_of(s) : nullptr;
  if (!f) return 0;
  // The shrink is queued, not run: the entry must exist before it can be found, and its data is
  // then pointed at the action. A refused entry still answers 0.
  if (pi_update_registry(f, PI_REG_SHRINK) != 0) return 0;
  if (pi_registry_entry *e = pi_registry_find(f, PI_REG_SHRINK))
    e->data = const_cast<void (**)(pi_form_rec *)>(&kShrinkAction);
  return 0;
}

int pi_stretch_layout_areas(pi_form_rec *form) {
  if (!has_window(form)) return -2;
  pi_geometry_request stored{form, 0, 0};
  drv(PI_OP_FORM_GET_SIZE, 0, &stored);
  const int w = stored.x;
  const int ch = form->cell_height;
  for (obj_box *b = pi_screen_first_box(form->screen); b; b = pi_box_next(b)) {
    if (pi_graphic_kind(b) != PI_GK_AREA) continue;
    pi_box_rec *r = pi_graphic_record(b);
    if (r) {
      pi_box_rect_request rect{};
      rect.box = r;
      // The driver is called only for an area that is out of place. In a form 640 wide with cells
      // 16 high, an area at y 32 should measure 639 by 16; its inclusive ends are then x 638 and y
      // 47.
      if (drv(PI_OP_BOX_GET_RECT, 0, &rect) == 0 && (rect.x != 0 || rect.height != ch || rect.width != w - 1)) {
        r->x = r->stored_x = 0;
        r->y = r->stored_y = rect.y;
        r->end_x = r->stored_end_x = static_cast<int16_t>(w - 2);
        r->end_y = r->stored_end_y = static_cast<int16_t>(rect.y + ch - 1);
        drv(PI_OP_BOX_PLACE, r->kind, r);
      }
    }
    // The horizontal attributes follow from the form's width alone, so they are written even for
    // an area without a record. The vertical ones below need the record's y and end_y.
    write_units(b, 47, w - 1);
    char text[24];
    if (form->cell_width > 0) {
      std::snprintf(text, sizeof text, "%.2f", static_cast<double>(w - 1) / form->cell_width);
      write_attr(b, 38, text);
    }
    write_attr(b, 41, "0");
    write_attr(b, 15, "0.0");
    if (r && ch > 0) {
      write_units(b, 46, r->end_y);
      std::snprintf(text, sizeof text, "%.2f", static_cast<double>(r->end_y) / ch);
      write_attr(b, 37, text);
      write_units(b, 42, r->y);
      std::snprintf(text, sizeof text, "%.2f", static_cast<double>(r->y) / ch);
      write_attr(b, 16, text);
    }
  }
  return 0;
}

}

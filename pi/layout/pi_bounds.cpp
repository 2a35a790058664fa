// Object bounds: where the driver has put a field's elements, a display
// text's label or a box, in driver units.
#include <algorithm>
#include <climits>

#include "display/object_rect.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_form_window.h"
#include "pi/pi_labels.h"
#include "pi/pi_ops.h"
#include "screen/objects.h"

namespace {

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

// The window of one element record: 0 with its rectangle, else the op's answer.
int element_window(pi_field_rec *r, int *x, int *y, int *width, int *height) {
  // The widget kind goes along as the op's arg, while the size comes back in the request itself.
  // The four outputs are written after both ops have answered 0, so a failed call leaves them
  // untouched.
  pi_size_request size{r, 0, 0};
  if (int rc = drv(PI_OP_WIDGET_GET_SIZE, r->widget_kind, &size); rc != 0) return rc;
  pi_geometry_request pos{r, 0, 0};
  if (int rc = drv(PI_OP_WIDGET_GET_POS, 0, &pos); rc != 0) return rc;
  *x = pos.x;
  *y = pos.y;
  *width = size.width_or_rows;
  *height = size.height_or_cols;
  return 0;
}

// Joins the element windows into one rectangle. With `all` zero the loop stops at the first
// element that answers, which need not be element 0, since empty slots and failed queries are
// passed over.
int field_bounds(fld_record *f, int all, int *x, int *y, int *width, int *height) {
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  if (!n || !n->slots) return -3;
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (int i = 0; i < f->n_elems; ++i) {
    pi_field_rec *r = &n->slots[i];
    if (!r->element) continue;
    int ex, ey, ew, eh;
    if (element_window(r, &ex, &ey, &ew, &eh) != 0) continue;
    left = std::min(left, ex);
    top = std::min(top, ey);
    right = std::max(right, ex + ew);
    bottom = std::max(bottom, ey + eh);
    if (!all) break;
  }
  // The starting value still being there means no element gave a rectangle; without this test the
  // subtraction below would run on INT_MAX and INT_MIN.
  if (left == INT_MAX) return -3;
  *x = left;
  *y = top;
  *width = right - left;
  *height = bottom - top;
  return 0;
}

}  // namespace

extern "C" {

// Answers 0 with the rectangle, or -3 with the outputs unwritten when the object has no record or
// the driver gives no answer.
int pi_object_bounds(void *object_request, int all, int *x, int *y, int *width, int *height) {
  auto *q = static_cast<disp_rect_request *>(object_request);
  if (!q || !q->object) return -3;
  switch (q->kind) {
    case OBJ_FIELD:
    case OBJ_FIELD_BY_ID: return field_bounds(static_cast<fld_record *>(q->object), all, x, y, width, height);
    case OBJ_TEXT: {
      pi_label_rec *label = pi_label_record(static_cast<obj_display_text *>(q->object));
      if (!label) return -3;
      // Labels use the geometry request for both queries, so the size arrives in x and y.
      pi_geometry_request size{label, 0, 0}, pos{label, 0, 0};
      if (drv(PI_OP_LABEL_GET_SIZE, 0, &size) != 0 || drv(PI_OP_LABEL_GET_POS, 0, &pos) != 0) return -3;
      *x = pos.x;
      *y = pos.y;
      *width = size.x;
      *height = size.y;
      return 0;
    }
    case OBJ_BOX: {
      pi_box_rec *box = pi_graphic_record(static_cast<obj_box *>(q->object));
      if (!box) return -3;
      pi_box_rect_request rect{};
      rect.box = box;
      if (drv(PI_OP_BOX_GET_RECT, 0, &rect) != 0) return -3;
      *x = rect.x;
      *y = rect.y;
      *width = rect.width;
      *height = rect.height;
      return 0;
    }
    default: return -3;
  }
}

int pi_element_rect(int element_number, void *request) {
  auto *q = static_cast<disp_rect_request *>(request);
  if (!q || !q->object) return -3;
  auto *f = static_cast<fld_record *>(q->object);
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  // Element numbers count from 1, the slots from 0: element 1 is slots[0].
  if (!n || !n->slots || element_number < 1 || element_number > f->n_elems) return -3;
  pi_field_rec *r = &n->slots[element_number - 1];
  int x, y, width, height;
  if (!r->element || element_window(r, &x, &y, &width, &height) != 0) return -3;
  q->gui_left = static_cast<int16_t>(x);
  q->gui_top = static_cast<int16_t>(y);
  // Right and bottom are inclusive here, unlike the width and height they come from: x 10 with
  // width 50 gives left 10 and right 59.
  q->gui_right = static_cast<int16_t>(x + width - 1);
  q->gui_bottom = static_cast<int16_t>(y + height - 1);
  return 0;
}

}

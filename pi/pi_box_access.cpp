// Charts in form windows, the drawing areas of field widgets, and the
// accessors through which the driver and the layout read boxes.
#include <string>

#include "display/chart_render.h"
#include "display/tab_decks.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_display.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_pending.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/texts_boxes.h"

namespace {

constexpr int kTitleEdit = 70;
constexpr int kEdit56 = 56;

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

}  // namespace

extern "C" {

// ---- charts ----

int pi_chart_create(pi_box_rec *r) {
  if (!r) return -2;
  const int result = drv(PI_OP_BOX_CREATE_WINDOW, PI_GK_CHART, r);
  if (result == 0) {
    // The first draw must render the chart and tell the driver it is new, so the rebuild mark is
    // set as soon as the window exists.
    r->flags |= PI_BF_CHART_REBUILD;
    chart_engine_control(1);
  }
  return result;
}

// Gives 0 while the chart engine is not running, 1 for a hidden chart, else the draw op's result.
// Both early exits leave the rebuild mark standing, so a chart marked while hidden is still
// rendered when it is next drawn visibly.
int pi_chart_draw(pi_box_rec *r) {
  if (!r) return -2;
  // 1, 2.
  if (!chart_engine_running()) return 0;
  if (pi_graphic_hidden(r)) return 1;
  // 3 to 5.
  drv(PI_OP_CHART_PREPARE, 0, r);
  const bool rebuild = (r->flags & PI_BF_CHART_REBUILD) != 0;
  // The driver is asked only when no rebuild is due; its answer 0 also leads to a render, but the
  // draw op then still gets 0 as its argument.
  if (rebuild || drv(PI_OP_CHART_AVAILABLE, 0, nullptr) == 0) chart_render(r->box);
  const int result = drv(PI_OP_CHART_DRAW, rebuild ? 1 : 0, r);
  r->flags &= ~PI_BF_CHART_REBUILD;
  return result;
}

void pi_chart_mark(pi_box_rec *r) {
  if (r) r->flags |= PI_BF_CHART_REBUILD;
}

int pi_chart_redraw(pi_box_rec *r) {
  pi_chart_mark(r);
  return pi_chart_draw(r);
}

// ---- drawing areas of field widgets ----

int pi_field_box_attach(void *node) {
  // A node without a drawing area is an error when attaching (-2), but detaching one is simply
  // nothing to do (0).
  void *area = pi_field_node_area(node);
  return area ? drv(PI_OP_AREA_ATTACH, 0, area) : -2;
}

int pi_field_box_detach(void *node, int close_mode) {
  void *area = pi_field_node_area(node);
  return area ? drv(PI_OP_AREA_DETACH, close_mode, area) : 0;
}

// ---- accessors ----

obj_box *pi_graphic_core_object(pi_box_rec *r) { return r ? r->box : nullptr; }
void *pi_graphic_driver_data(pi_box_rec *r) { return pi_get_driver_data(r); }
void pi_graphic_set_driver_data(pi_box_rec *r, void *driver_record) { pi_set_driver_data(r, driver_record); }
int pi_graphic_border_style(pi_box_rec *r) { return r ? r->border_style : 0; }

// In design mode no box counts as hidden, so that it can be edited. Otherwise a box is hidden by
// lying on a tab card that is not showing or by its own hidden edit; a zero or negative answer
// from the edit means visible.
int pi_graphic_hidden(pi_box_rec *r) {
  if (!r || !r->box) return 0;
  obj_box *b = r->box;
  if (pi_screen_design_mode(b->screen)) return 0;
  return tab_widget_on_hidden_card(b) || edit_box_hidden(b, -1) > 0 ? 1 : 0;
}

// With several bits in the mask, one pending bit is enough for 1.
int pi_graphic_update_pending(pi_box_rec *r, int bit) { return r && (r->pending & static_cast<uint32_t>(bit)) ? 1 : 0; }

// pi_box_new and pi_box_refresh_geometry free the display record before they return, so after them
// this gives null. The driver can read these strings while it handles the attach op.
const char *pi_graphic_display_string(pi_box_rec *r, int item) {
  return r && r->display ? pi_display_string(r->display, item) : nullptr;
}

obj_box *pi_screen_first_box(scr_record *s) { return s ? s->boxes : nullptr; }
obj_box *pi_box_next(obj_box *b) { return b ? b->next : nullptr; }

// Counts every box of the screen, including those without a graphics record.
int pi_box_count(scr_record *s) {
  int n = 0;
  for (obj_box *b = pi_screen_first_box(s); b; b = b->next) ++n;
  return n;
}

int pi_box_cells(obj_box *b, int *start_line, int *start_column, int *end_line, int *end_column) {
  if (!b) return -2;
  if (start_line) *start_line = b->top;
  if (start_column) *start_column = b->left;
  if (end_line) *end_line = b->bottom;
  if (end_column) *end_column = b->right;
  return 0;
}

const ext_edit_record *pi_box_edit(obj_box *b, int type) { return b ? ext_edit_find(&b->ext, type) : nullptr; }

// The result lasts only until the next call: it points into the static string or into a buffer of
// pi_translate_text. Copy it to keep it.
const char *pi_object_title(obj_box *b) {
  if (!b) return nullptr;
  int length = 0;
  const uint8_t *data = ext_edit_data(&b->ext, kTitleEdit, &length);
  if (!data || length <= 0) return nullptr;
  static std::string title;
  title.assign(reinterpret_cast<const char *>(data), static_cast<size_t>(length));
  // The edit's length may take in terminating zeros: seven bytes holding "Sales" and two zeros
  // become the five-character title. A title that starts with a zero is empty and gives null.
  title.resize(title.find('\0') == std::string::npos ? title.size() : title.find('\0'));
  if (title.empty()) return nullptr;
  return pi_translate_text(1, title.c_str());
}

int pi_box_edit56(obj_box *b) {
  int length = 0;
  const uint8_t *data = b ? ext_edit_data(&b->ext, kEdit56, &length) : nullptr;
  return data && length > 0 ? data[0] : 0;
}

int pi_box_style_bits(obj_box *b) {
  if (!b) return 0;
  // The two bits are read as one value: 2 gives 1, 4 gives 2, and neither or both set gives 0.
  switch (b->bflags & 0x6) {
    case 2: return 1;
    case 4: return 2;
    default: return 0;
  }
}

int pi_object_is_chart(obj_box *b) { return b && (b->bflags & BF_GRAPH) ? 1 : 0; }


// With keep nonzero the record's present geometry is reported; with 0 it is worked out again
// first, which also updates the box's record. A box without a record and with keep set reports all
// zeros and still returns 0.
int pi_box_bounds(obj_box *box, int keep, pi_box_bounds_rec *out) {
  if (!box || !out) return -1;
  pi_box_rec *r = pi_graphic_record(box);
  pi_box_rec temp{};
  if (!r) {
    // Answered from a record of no kind that lives for the call.
    temp.box = box;
    temp.form = pi_form_of(box->screen);
    // 255 matches none of the kinds, so the geometry takes neither the line nor the grid path and
    // the ends come from the display edit or the cells.
    temp.kind = 255;
    temp.x = temp.y = temp.end_x = temp.end_y = 0;
    if (!keep) {
      // pi_box_geometry does nothing without a form, so the zeros would pass for a result.
      if (!temp.form) return -1;
      pi_box_refresh_geometry(&temp);
    }
    r = &temp;
  } else if (!keep) {
    pi_box_refresh_geometry(r);
  }
  out->x = r->x;
  out->y = r->y;
  // A grid's end fields are -1 unless an end was given, so its ends come from its size. They are
  // inclusive: x 10 and width 200 end at 209.
  if (r->kind == PI_GK_GRID) {
    out->end_x = static_cast<int16_t>(r->x + r->grid_width - 1);
    out->end_y = static_cast<int16_t>(r->y + r->grid_height - 1);
  } else {
    out->end_x = r->end_x;
    out->end_y = r->end_y;
  }
  return 0;
}
}

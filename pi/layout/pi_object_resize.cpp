// Resizing one object to a size in driver units: its character geometry in
// the core follows (length, onscreen occurrences, a box's lines and
// columns), and its size attributes are rewritten.
#include <algorithm>
#include <cstdio>

#include "display/grid_descriptor.h"
#include "executive/field_fset.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "pi/access/screens.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_labels.h"
#include "pi/pi_ops.h"
#include "pi/pi_registry.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

namespace {

// Turns a driver-unit size into character geometry and records that size on the object in form
// cells. The exported function announces the request, branches on the object kind, then writes the
// attributes; fields and boxes have their own helpers, while display texts are handled inline. For
// most kinds the driver converts units to columns and lines; scales, lines and other non-grid
// boxes divide by the form's cell size instead. Two modes run through everything: the plain mode
// changes the defined length or size, and whole-length mode changes only what is shown of a field
// and defers a box's own resize to the end.
int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

// Lives on the caller's stack during the hook call, so a receiver must not keep the pointer.
struct ResizeNote {  // the request of the resize notification
  void *object;
  int32_t x, y, width, height;
};

// Writes a grid-unit attribute ("%.2f") and tells the object's handler.
void write_cells(void *object, int kind, int attribute, double cells, bool notify) {
  ext_node **list = obj_ext_of(object);
  // Without an attribute list nothing is written and the handler is not told either.
  if (!list) return;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", cells);
  ext_pi_set(list, attribute, 1, text);
  if (notify) pi_object_prop_changed(3072 + attribute, kind, object);
}

// Null for an object without a screen; the caller then works with cell sizes of 0, which also
// turns off the attribute writing.
pi_form_rec *form_of_object(void *object) {
  scr_record *s = static_cast<obj_header *>(object)->screen;
  return s ? pi_form_of(s) : nullptr;
}

// A change that keeps the field's text and occurrences (it shifts or
// scrolls over them): only the element form of the change knows how.
void fset_keeping(fld_record *f, int code, int value) {
  edit_item_ref ref;
  edit_ref_init(&ref);
  if (!edit_ref_of_element(&ref, &f->elems[0], 0, REF_STRUCTURE)) return;
  edit_fset_ref(&ref, code, value, 1);
  edit_ref_free(&ref, 0);
}

// Skips grid columns and grid cells, since their size is not set through the field itself. A
// horizontal or vertical flag of 0 leaves that axis untouched.
void resize_field(fld_record *f, int width, int height, int whole, int horizontal, int vertical) {
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  if (!n || !n->slots || !n->slots[0].element || (n->flags & PI_NF_GRID_COLUMN)) return;
  const int wk = n->slots[0].widget_kind;
  if (wk == PI_WK_GRID_CELL) return;
  // The area's offset is taken off both sides: a width of 100 with offset_x 3 leaves 94 for the
  // text. The result is then held at 1 or more before the driver converts it.
  if (n->area) {
    width -= 2 * n->area->offset_x;
    height -= 2 * n->area->offset_y;
  }
  if (width <= 0) width = 1;
  if (height <= 0) height = 1;
  pi_object_cells_request q{OBJ_FIELD, &n->slots[0], static_cast<int16_t>(width), static_cast<int16_t>(height), 0, 0, 0};
  drv(PI_OP_OBJECT_CELLS, 0, &q);
  const int cw = n->form ? n->form->cell_width : 0, ch = n->form ? n->form->cell_height : 0;
  if (horizontal) {
    if (q.columns > 0) {
      // The shown length never exceeds the field's display length: 30 columns of room for a
      // display length of 20 gives 20.
      if (whole) fset_keeping(f, FD_TLENG, std::min(q.columns, std::max(1, pi_field_display_length(f))));
      else edit_fld_fset(f, FD_LENG, q.columns);
    } else if (f->widget_type == WT_HSCALE && cw > 0) {
      // Scales are sized by their end column, counted from the first element: width 60 with 6-unit
      // cells and column 5 gives 15.
      edit_fld_fset(f, FD_ECOLM, width / cw + f->elems[0].col);
    }
  }
  if (vertical) {
    if ((wk == PI_WK_LIST_BOX || wk == PI_WK_MULTI_TEXT) && q.lines > 0) {
      if (!whole) {
        edit_fld_fset(f, FD_ASIZE, q.lines);
      } else {
        const int most = pi_field_max_occurrences(f);
        // All occurrences are already on screen and there is room for more, so the count stays as
        // it is and only the notification goes out.
        if (most < q.lines && most == pi_field_onscreen_count(f)) {
          if (pi_notify_hook) pi_notify_hook(PI_N_FIELD_REPLACED, 0, f);
        } else {
          const int lines = std::min(q.lines, std::max(1, most));
          grp_sync *g = f->scroll ? f->scroll->sync : nullptr;
          // A field in a scroll group changes its line count through the group, so that the
          // group's fields stay in step; only a field without one is set directly.
          if (g) grp_sync_set(g, 1, lines);
          else fset_keeping(f, FD_TASIZE, lines);
        }
      }
    } else if (f->widget_type == WT_VSCALE && ch > 0) {
      edit_fld_fset(f, FD_ELINE, height / ch + f->elems[0].row);
    }
  }
}

// The box's new lines and columns; resized at once unless in whole-length
// mode, where the caller resizes it last.
void resize_box(obj_box *b, int width, int height, int whole, int horizontal, int vertical, int cw, int ch, int *out_lines,
                int *out_columns) {
  scr_record *s = b->screen;
  const int gk = pi_graphic_kind(b);
  const int nline = s ? pi_screen_inquire(s, SC_NLINE) : 255, ncol = s ? pi_screen_inquire(s, SC_NCOLM) : 255;
  int lines, columns;
  pi_object_cells_request q{OBJ_BOX, pi_graphic_record(b), static_cast<int16_t>(width), static_cast<int16_t>(height), 0, 0, 0};
  if (gk == PI_GK_GRID) drv(PI_OP_OBJECT_CELLS, 0, &q);
  if (gk == PI_GK_HLINE) {
    // A horizontal line is one line high whatever height was asked for, just as a vertical line is
    // one column wide.
    lines = 1;
  } else if (gk == PI_GK_GRID) {
    lines = b->bottom - b->top + 1;
    if (q.lines > 0) {
      int rows = 0, w = 0;
      grid_fit_size(b, &rows, &w);
      // Adds to the present line count the difference between the rows wanted and the rows that
      // fit now, which keeps the lines the grid uses for other things. With top 2, bottom 11, 8
      // rows fitting and 12 wanted, the box goes from 10 lines to 14.
      lines = b->bottom + q.lines - b->top - rows + 1;
    }
  } else {
    lines = ch > 0 ? height / ch : 1;
  }
  // Keeps the box on the screen: with 24 screen lines and top 20, at most 4 remain. Whole-length
  // mode is not clipped.
  if (!whole) lines = std::min(lines, nline - b->top);
  lines = std::max(1, lines);
  // Comes after the limits so that an axis that is not being resized keeps its exact present size.
  if (!vertical) lines = b->bottom - b->top + 1;
  if (gk == PI_GK_VLINE) columns = 1;
  else if (gk == PI_GK_GRID) columns = q.columns > 0 ? q.columns : 1;
  else columns = cw > 0 ? width / cw : 1;
  if (!whole) columns = std::min(columns, ncol - b->left);
  columns = std::max(1, columns);
  if (!horizontal) columns = b->right - b->left + 1;
  *out_lines = lines;
  *out_columns = columns;
  if (!whole) scr_box_resize(b, lines, columns);
}

}  // namespace

extern "C" {

// Returns -2 for a null object or an unsupported kind, otherwise 0. The x and y only travel in the
// notification; the object is not moved here.
int pi_object_resize(void *object, int x, int y, int width, int height, int rebuild, int whole_length, int horizontal,
                     int vertical) {
  if (!object) return -2;
  ResizeNote note{object, x, y, width, height};
  if (pi_notify_hook) pi_notify_hook(PI_N_OBJECT_RESIZED, 0, &note);
  pi_form_rec *form = form_of_object(object);
  const int cw = form ? form->cell_width : 0, ch = form ? form->cell_height : 0;
  const int kind = static_cast<int>(static_cast<obj_header *>(object)->kind);
  int box_lines = 0, box_columns = 0;
  switch (kind) {
    case OBJ_FIELD: resize_field(static_cast<fld_record *>(object), width, height, whole_length, horizontal, vertical); break;
    case OBJ_TEXT:
      if (horizontal) {
        pi_label_rec *l = pi_label_record(static_cast<obj_display_text *>(object));
        pi_object_cells_request q{OBJ_TEXT, l, static_cast<int16_t>(width), static_cast<int16_t>(height), 0, 0, 0};
        // The request starts zeroed, so without a label record its columns stay 0 and the text
        // keeps its length.
        if (l) drv(PI_OP_OBJECT_CELLS, 0, &q);
        if (q.columns > 0) scr_display_text_resize(static_cast<obj_display_text *>(object), q.columns);
      }
      break;
    case OBJ_BOX:
      resize_box(static_cast<obj_box *>(object), width, height, whole_length, horizontal, vertical, cw, ch, &box_lines,
                 &box_columns);
      break;
    default: return -2;
  }
  if (cw > 0 && ch > 0) {
    if (kind == OBJ_BOX) {
      auto *b = static_cast<obj_box *>(object);
      pi_box_rec *r = pi_graphic_record(b);
      const bool grid = pi_graphic_kind(b) == PI_GK_GRID;
      // Grids store their size, but other boxes store their end position, so the start is needed:
      // x 30 and width 90 with 6-unit cells give 20.00.
      const int bx = r ? r->x : b->left * cw, by = r ? r->y : b->top * ch;
      if (horizontal) {
        if (grid) write_cells(b, kind, 14, static_cast<double>(width) / cw, !whole_length);
        else write_cells(b, kind, 38, static_cast<double>(bx + width) / cw, !whole_length);
        if (whole_length && grid) {
          if (r) r->flags |= PI_BF_GRID_RESIZED;
          pi_graphic_schedule_update(b, 8192);
        }
      }
      if (vertical) {
        if (grid) write_cells(b, kind, 13, static_cast<double>(height) / ch, !whole_length);
        else write_cells(b, kind, 37, static_cast<double>(by + height) / ch, !whole_length);
        if (whole_length && grid) pi_graphic_schedule_update(b, 8192);
      }
    } else {
      if (horizontal) write_cells(object, kind, 14, static_cast<double>(width) / cw, true);
      if (vertical) write_cells(object, kind, 13, static_cast<double>(height) / ch, true);
    }
  }
  // Must follow the attribute writes above, which fall back on the box's left and top and, for
  // whole-length grids, have flagged the record and scheduled updates.
  if (kind == OBJ_BOX && whole_length) scr_box_resize(static_cast<obj_box *>(object), box_lines, box_columns);
  if (kind == OBJ_FIELD)
    if (auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, object))) {
      pi_field_node_prop_changed(n, 15);
      pi_field_node_prop_changed(n, 16);
    }
  // A caller that resizes several objects can pass 0 here and avoid a rebuild for each one.
  if (rebuild) {
    scr_record *s = static_cast<obj_header *>(object)->screen;
    if (s) scr_rebuild(s);
  }
  return 0;
}

}

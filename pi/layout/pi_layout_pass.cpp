// The layout pass: every field, display text and box of a form placed in
// driver units. Each object becomes an item with its design rectangle (its
// cells, or the driver units stored by the last layout) and its target size
// (what the driver measures, or cells for the design write-back); the
// snapping moves the items apart or together, one context at a time: the
// form, and every box that holds other objects.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "display/display.h"
#include "display/grid_descriptor.h"
#include "display/tab_decks.h"
#include "executive/field_values.h"
#include "executive/screen_upkeep.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/runtime_options.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/layout/layout_items.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_labels.h"
#include "pi/pi_ops.h"
#include "screen/create.h"
#include "pi/pi_updates.h"
#include "screen/object_ids.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

namespace {

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

// Positions and extents are stored in 16 bits, so a value out of range saturates instead of
// wrapping: 40000 becomes 32767, not a negative coordinate.
int16_t clamp16(long v) { return static_cast<int16_t>(std::clamp<long>(v, -0x8000, 0x7FFF)); }

// Stores a number as decimal text in the object's attribute list. A null object, or one without a
// list, is skipped.
void write_units(void *object, int attribute, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  if (ext_node **list = object ? obj_ext_of(object) : nullptr) ext_pi_set(list, attribute, 1, text);
}

// The slots and the first element are tested first, so a node without a live widget counts as not
// showing its whole array.
bool shows_all(pi_field_node *n) { return n->slots && n->slots[0].element && pi_widget_shows_all_occurrences(&n->slots[0]); }

int widget_kind(pi_field_node *n) { return n && n->slots ? n->slots[0].widget_kind : PI_WK_NONE; }

// Grid cells are left out because their grid is placed as one item; a node without a live first
// element has nothing to place.
bool laid_out_widget(pi_field_node *n) {
  const int k = widget_kind(n);
  return n && n->slots && n->slots[0].element && k != PI_WK_NONE && k != PI_WK_GRID_CELL;
}

// Onscreen occurrences along the array's direction (1 for a widget that
// shows them all), and whether the array runs across.
int occurrences(pi_field_node *n, bool *horizontal) {
  fld_record *f = n->field;
  *horizontal = f->n_elems > 1 && pi_field_horizontal(f);
  // At least 1, so the `(count - 1) * spacing` terms of the callers cannot turn negative.
  return shows_all(n) ? 1 : std::max<int>(1, f->n_elems);
}

// Either byte may hold the character: 'P' is found in 0x0050 as well as in 0x5000, so callers need
// not know the order in which the setting was packed.
bool kind_starts(uint16_t setting, char c) { return (setting & 0xFF) == static_cast<uint8_t>(c) || (setting >> 8) == static_cast<uint8_t>(c); }

// The object keeps its image size (its flag 159): in cells it is its design
// extent rounded to whole stored cells.
bool keeps_image_size(void *object) { return obj_ext_of(object) && obj_pi_flag(object, 159) > 0; }

// Turns the design extent into a cell count. An extent of 100 with a stored cell of 8 is 12.5 and
// rounds to 13. A stored cell that is not positive, or a result below 1, gives 1.
void image_cells(const pi_form_rec *f, pi_layout_item &it) {
  for (int a = 0; a < 2; ++a) {
    const int c = a ? f->stored_cell_height : f->stored_cell_width;
    it.axis[a].target_size = c > 0 ? std::max(1, static_cast<int>(std::lround(static_cast<double>(it.axis[a].design_extent) / c))) : 1;
  }
}

// What the pass knows of every collected item besides the item itself.
struct Extra {
  pi_box_rec *box = nullptr;   // boxes
  // A grid has its own stored width and height; `write_box` writes its position but not its end
  // corner.
  bool grid = false;
  int pen = 1;
  int16_t edge_thickness[4] = {0, 0, 0, 0};  // top, bottom, left, right
  pi_layout_ctx *context = nullptr;            // containers: their nested context
};

// One run of the layout. `items` and `extras` share their index, so both must be pushed together.
// The nested contexts point into `items` with their `frame`, and the index of a container is found
// again by pointer difference, so `items` must not grow or be reordered once collecting is over.
struct Pass {
  pi_form_rec *form = nullptr;
  scr_record *screen = nullptr;
  // `pi_layout_form` uses measured targets with either kind of design geometry; `pi_layout_design`
  // uses stored geometry with targets in cells.
  int later = 0, measured = 0;
  std::vector<pi_layout_item> items;
  std::vector<Extra> extras;  // parallel to items
  // Owned here; `free_pass` frees them and takes them off their box records.
  std::vector<pi_layout_ctx *> nested;  // to free
  // Set when memory runs out in any context. It makes the enclosing `build_context` calls return
  // -1 as well, and the callers then write no results.
  int failed = 0;
};

int cell(const pi_form_rec *f, int axis) { return axis ? f->cell_height : f->cell_width; }
int stored_cell(const pi_form_rec *f, int axis) { return axis ? f->stored_cell_height : f->stored_cell_width; }

// Pen width of a box's lines: the drawing variant of the driver, else 1.
int pen_width(pi_box_rec *r) {
  // A return value of 1 or 2 is taken as the width itself. With any other return the request's
  // variant decides, and there anything but 2 counts as 1.
  pi_box_kind_request q{r, 1};
  const int v = drv(PI_OP_BOX_KIND, 0, &q);
  if (v == 1 || v == 2) return v;
  return q.variant == 2 ? 2 : 1;
}

// The common start of both axes of an item. The anchor fractions 0, 0.5 and 1 are doubled into the
// codes 0, 1 and 2, and a negative extent becomes 0. The target size starts at 1, and that value
// stays when the driver gives no size later.
void set_axis(pi_layout_axis &a, long pos, long extent, float anchor) {
  a.design_pos = clamp16(pos);
  a.design_extent = clamp16(std::max<long>(extent, 0));
  a.anchor = static_cast<int16_t>(std::lround(anchor * 2));
  a.result_pos = 0;
  a.target_size = 1;
}

// ---- collecting ----

// Line-end trimming (attribute 67) along a line's own axis, by `c` = the
// cell minus the pen: "1" trims the leading end by half of it, "B" both ends,
// "N" moves nothing, anything else trims the trailing end.
void trim_line_ends(obj_box *b, int c, pi_layout_axis &along) {
  ext_node **list = obj_ext_of(b);
  int flag = 0;
  const uint8_t *text = list ? ext_pi_get(list, 67, &flag) : nullptr;
  if (!text) return;
  const char how = static_cast<char>(text[0]);
  long pos = along.design_pos, extent = along.design_extent;
  // With a cell of 8 and a pen of 2, `c` is 6. "1" moves the start by 3 and shortens by 3, so the
  // far end stays where it was. "B" moves the start by 3 and shortens by 6. A text other than "1",
  // "B" and "N" just shortens by 3.
  if (how == '1' || how == 'B') pos += c / 2;
  if (how == 'B') extent -= c;
  else if (how != 'N') extent -= c / 2;
  along.design_pos = clamp16(pos);
  along.design_extent = clamp16(std::max<long>(extent, 0));
}

void add_field(Pass &p, fld_record *f) {
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  if (!laid_out_widget(n)) return;
  pi_form_rec *form = p.form;
  pi_layout_item it{};
  it.kind = PI_LI_FIELD;
  it.object = f;
  if (pi_field_hidden_state(f) == 2) it.flags |= PI_LI_HIDDEN;
  bool horizontal = false;
  const int count = occurrences(n, &horizontal);
  const int cw = form->cell_width, ch = form->cell_height;
  // Design rectangle of a first layout: the cells the field covers times the current cell size.
  if (!p.later) {
    int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
    const int wk = widget_kind(n);
    // These widgets span from the first to the last element of the array, so their rectangle is
    // read from the elements. For other widgets the display code works out the extent.
    if (wk == PI_WK_LIST_BOX || wk == PI_WK_MULTI_TEXT) {
      const fld_element &a = f->elems[0], &b = f->elems[f->n_elems - 1];
      r0 = a.row, c0 = a.col, r1 = b.row, c1 = b.col + f->length - 1;
    } else {
      disp_widget_extent(f, &r0, &r1, &c0, &c1);
    }
    // The last column and row are inclusive, hence the + 1: columns 10 to 19 with a cell width of
    // 8 give position 80 and extent 80.
    set_axis(it.axis[0], static_cast<long>(c0) * cw, static_cast<long>(c1 - c0 + 1) * cw, n->horiz_anchor);
    set_axis(it.axis[1], static_cast<long>(r0) * ch, static_cast<long>(r1 - r0 + 1) * ch, n->vert_anchor);
  } else {
    // Later layouts rebuild the array's extent from the stored size of one occurrence. Three
    // stacked occurrences of height 20 with spacing 4 take 3 * 20 + 2 * 4 = 68. A widget that
    // shows the whole array has a count of 1, so its stored size is used as it is.
    const long sp = n->stored_spacing;
    const long w = horizontal ? count * static_cast<long>(n->stored_width) + (count - 1) * sp : n->stored_width;
    const long h = horizontal ? n->stored_height : count * static_cast<long>(n->stored_height) + (count - 1) * sp;
    set_axis(it.axis[0], n->stored_x, w, n->horiz_anchor);
    set_axis(it.axis[1], n->stored_y, h, n->vert_anchor);
  }
  // Target size.
  if (p.measured) {
    int w = 0, h = 0;
    // When measuring fails, the target size of 1 from `set_axis` stays.
    if (pi_field_measured_size(n, &w, &h) == 0) {
      const long sp = std::max<long>(0, n->spacing);
      const long cols = horizontal ? count : 1, rows = horizontal ? 1 : count;
      // The spacing lies between occurrences, not behind the last one: three of width 50 with
      // spacing 10 take (50 + 10) * 3 - 10 = 170.
      it.axis[0].target_size = static_cast<int32_t>((w + sp) * cols - sp);
      it.axis[1].target_size = static_cast<int32_t>((h + sp) * rows - sp);
    }
  } else if (keeps_image_size(f)) {
    image_cells(form, it);
  } else {
    const int wk = widget_kind(n);
    // In cells the width is the field's length. A list box or multi-line text is as tall as its
    // element count; other fields count as one line, and `set_array_distance` deals with the line
    // step of their arrays.
    it.axis[0].target_size = f->length;
    it.axis[1].target_size = wk == PI_WK_LIST_BOX || wk == PI_WK_MULTI_TEXT ? f->n_elems : 1;
  }
  p.items.push_back(it);
  p.extras.push_back(Extra{});
}

void add_text(Pass &p, obj_display_text *t) {
  pi_label_rec *l = pi_label_record(t);
  // A text without a presentation record has no anchors or stored geometry and takes no part in
  // the layout.
  if (!l) return;
  pi_layout_item it{};
  it.kind = PI_LI_TEXT;
  it.object = t;
  const int cw = p.form->cell_width, ch = p.form->cell_height;
  if (!p.later) {
    set_axis(it.axis[0], static_cast<long>(t->col) * cw, static_cast<long>(t->length) * cw, l->horiz_anchor);
    set_axis(it.axis[1], static_cast<long>(t->row) * ch, ch, l->vert_anchor);
  } else {
    set_axis(it.axis[0], l->stored_x, l->stored_width, l->horiz_anchor);
    set_axis(it.axis[1], l->stored_y, l->stored_height, l->vert_anchor);
  }
  if (p.measured) {
    // The size comes back in the x and y members of the geometry request. Without an answer the
    // target size stays 1.
    pi_geometry_request q{l, 0, 0};
    if (drv(PI_OP_LABEL_GET_SIZE, 0, &q) == 0) {
      it.axis[0].target_size = q.x;
      it.axis[1].target_size = q.y;
    }
  } else if (keeps_image_size(t)) {
    image_cells(p.form, it);
  } else {
    it.axis[0].target_size = t->length;
    it.axis[1].target_size = 1;
  }
  p.items.push_back(it);
  p.extras.push_back(Extra{});
}

void add_box(Pass &p, obj_box *b) {
  pi_box_rec *r = pi_graphic_record(b);
  if (!r) return;
  const int gk = r->kind;
  const int cw = p.form->cell_width, ch = p.form->cell_height;
  Extra x;
  x.box = r;
  x.grid = gk == PI_GK_GRID;
  x.pen = pen_width(r);
  pi_layout_item it{};
  it.object = b;
  // The kind decides how the contents are treated. A plain box becomes a container with a nested
  // context, while a field area, grid, chart or box flagged as no container is a single item, and
  // what lies in it belongs to the surrounding context.
  if (gk == PI_GK_HLINE) it.kind = PI_LI_HLINE;
  else if (gk == PI_GK_VLINE) it.kind = PI_LI_VLINE;
  else if (gk == PI_GK_AREA || (r->flags & PI_BF_NO_CONTAINER) || gk == PI_GK_GRID || gk == PI_GK_CHART) it.kind = PI_LI_BOX;
  else it.kind = PI_LI_CONTAINER;
  if (!p.later) {
    set_axis(it.axis[0], static_cast<long>(b->left) * cw, static_cast<long>(b->right - b->left + 1) * cw, r->horiz_anchor);
    set_axis(it.axis[1], static_cast<long>(b->top) * ch, static_cast<long>(b->bottom - b->top + 1) * ch, r->vert_anchor);
  } else {
    // The stored end corner is inclusive, hence the + 1. Grids use their own stored size instead,
    // and a line is as thick as its pen whatever the end corner says.
    long w = static_cast<long>(r->stored_end_x) - r->stored_x + 1, h = static_cast<long>(r->stored_end_y) - r->stored_y + 1;
    if (x.grid) w = r->stored_grid_width, h = r->stored_grid_height;
    if (it.kind == PI_LI_HLINE) h = x.pen;
    if (it.kind == PI_LI_VLINE) w = x.pen;
    set_axis(it.axis[0], r->stored_x, w, r->horiz_anchor);
    set_axis(it.axis[1], r->stored_y, h, r->vert_anchor);
  }
  // Target size.
  pi_box_rect_request rect{};
  rect.box = r;
  // Asked even when targets are in cells, because with stored geometry the insets also give the
  // design thickness of a rectangle's edges.
  const bool rect_known = drv(PI_OP_BOX_GET_RECT, 0, &rect) == 0;
  if (p.measured) {
    if (x.grid) {
      if (rect_known) it.axis[0].target_size = rect.width, it.axis[1].target_size = rect.height;
    } else if (it.kind != PI_LI_CONTAINER) {
      it.axis[0].target_size = std::max(1, r->end_x - r->x + 1);
      it.axis[1].target_size = std::max(1, r->end_y - r->y + 1);
      if (it.kind == PI_LI_HLINE) it.axis[1].target_size = x.pen;
      if (it.kind == PI_LI_VLINE) it.axis[0].target_size = x.pen;
    }
  } else if (it.kind != PI_LI_CONTAINER) {
    // Whole cells that fit the current size, at least one: 100 driver units at a cell width of 8
    // give 12. The inner `max` keeps a cell size of 0 from being divided by.
    it.axis[0].target_size = std::max(1, (r->end_x - r->x + 1) / std::max(1, cw));
    it.axis[1].target_size = std::max(1, (r->end_y - r->y + 1) / std::max(1, ch));
    if (x.grid) it.axis[0].target_size = std::max(1, b->right - b->left + 1), it.axis[1].target_size = std::max(1, b->bottom - b->top + 1);
  }
  if (it.kind == PI_LI_CONTAINER) {
    // Provisional. `run_context` of the nested context replaces it with the size the contents
    // need, before the surrounding context is snapped.
    it.axis[0].target_size = it.axis[0].design_extent;
    it.axis[1].target_size = it.axis[1].design_extent;
  }
  // First layouts: lines sit in the middle of their cell, and their ends
  // are trimmed as the object asks.
  if (!p.later && (it.kind == PI_LI_HLINE || it.kind == PI_LI_VLINE)) {
    // `a` is the axis across the line: vertical for a horizontal line, horizontal for a vertical
    // one.
    const int a = it.kind == PI_LI_HLINE ? 1 : 0;
    const int c = cell(p.form, a);
    if (x.pen < c) {
      // In a cell of 16 a pen of 2 starts (16 - 2) / 2 = 7 units into the cell. A pen as thick as
      // the cell or thicker leaves the full cell as it is.
      it.axis[a].design_pos = clamp16(it.axis[a].design_pos + (c - x.pen) / 2);
      it.axis[a].design_extent = static_cast<int16_t>(x.pen);
    }
    trim_line_ends(b, cell(p.form, 1 - a) - x.pen, it.axis[1 - a]);
    // The measured length has to follow the trimmed one, or the snapping would see a line longer
    // than its design and make room for the ends just cut off.
    if (p.measured) it.axis[1 - a].target_size = it.axis[1 - a].design_extent;
  }
  if (gk == PI_GK_AREA) it.axis[0].design_extent = clamp16(it.axis[0].target_size), it.axis[1].design_extent = clamp16(it.axis[1].target_size);
  // A rectangle drawn as one piece is placed as its four edges.
  if (it.kind == PI_LI_BOX && gk == PI_GK_RECT) {
    // The driver's insets, or the pen on every side when it has none or
    // the application asks for the old widget sizes.
    const bool insets = rect_known && !(app_compat_flags & APP_WIDGET_SIZE_420);
    int th[4];  // top, bottom, left, right
    if (!p.later) {
      th[0] = th[1] = ch, th[2] = th[3] = cw;
    } else if (insets) {
      th[0] = rect.top, th[1] = rect.bottom, th[2] = rect.left, th[3] = rect.right;
    } else {
      th[0] = th[1] = th[2] = th[3] = x.pen;
    }
    // What the edge takes up after the layout: one cell when laid out in cells, else the driver's
    // inset or the pen. A value below 1 is raised to 1 further down.
    int tt[4];  // target thickness
    if (!p.measured) tt[0] = tt[1] = tt[2] = tt[3] = 1;
    else if (insets) tt[0] = rect.top, tt[1] = rect.bottom, tt[2] = rect.left, tt[3] = rect.right;
    else tt[0] = tt[1] = tt[2] = tt[3] = x.pen;
    static constexpr int16_t kinds[4] = {PI_LI_EDGE_TOP, PI_LI_EDGE_BOTTOM, PI_LI_EDGE_LEFT, PI_LI_EDGE_RIGHT};
    // The four edges are pushed one after the other as top, bottom, left, right. `selection_rect`,
    // `write_context` and `pi_layout_design` reach the other three by offsets from the top edge,
    // so neither the order nor the adjacency may change.
    for (int e = 0; e < 4; ++e) {
      pi_layout_item edge = it;
      edge.kind = kinds[e];
      const int across = e < 2 ? 1 : 0;
      const bool far = e == 1 || e == 3;
      pi_layout_axis &a = edge.axis[across];
      int thick = std::max(1, th[e]);
      const int target = std::max(1, tt[e]);
      if (!p.later && thick > target) {
        const int c = cell(p.form, across);
        thick = target;
        if (far) a.design_pos = clamp16(a.design_pos + c - thick);
      }
      // The bottom and right edges end where the box ends: a box at 40 with extent 80 and an edge
      // 2 thick puts the right edge at 40 + 80 - 2 = 118.
      if (far) a.design_pos = clamp16(it.axis[across].design_pos + it.axis[across].design_extent - thick);
      a.design_extent = static_cast<int16_t>(thick);
      a.target_size = target;
      // The anchors of the box are replaced: trailing for bottom and right, leading for top and
      // left, so an edge aligns by its outer side. Along its own length an edge is anchored at its
      // centre.
      a.anchor = far ? 2 : 0;
      edge.axis[1 - across].anchor = 1;
      x.edge_thickness[e] = static_cast<int16_t>(target);
      p.items.push_back(edge);
      p.extras.push_back(x);
    }
    return;
  }
  p.items.push_back(it);
  p.extras.push_back(x);
}

int collect(int kind, void *object, void *data) {
  auto *p = static_cast<Pass *>(data);
  switch (kind) {
    case OBJ_FIELD: add_field(*p, static_cast<fld_record *>(object)); break;
    case OBJ_TEXT: add_text(*p, static_cast<obj_display_text *>(object)); break;
    case OBJ_BOX: add_box(*p, static_cast<obj_box *>(object)); break;
    default: break;
  }
  return 0;
}

// The edge number in the high byte tells a box edge from a plain line: 0x103 is the top edge of a
// box, 3 a horizontal line of its own.
bool is_edge(const pi_layout_item &it) { return (it.kind & 0xFF00) != 0; }

// The design rectangle an item is selected by: the whole box for an edge.
void selection_rect(const Pass &p, size_t k, long *x, long *y, long *x2, long *y2) {
  const pi_layout_item &it = p.items[k];
  if (is_edge(it)) {
    // The group starts at its top edge: the edges follow one another.
    size_t first = k;
    while (first > 0 && is_edge(p.items[first - 1]) && p.items[first - 1].object == it.object) --first;
    // Each edge of a group answers with the rectangle of the whole box. The four are therefore
    // selected into the same context and stay next to each other there. Comparing the object as
    // well keeps two boxes collected in a row apart.
    const pi_layout_item &top = p.items[first], &bottom = p.items[first + 1], &left = p.items[first + 2], &right = p.items[first + 3];
    *x = left.axis[0].design_pos, *x2 = right.axis[0].design_pos + right.axis[0].design_extent;
    *y = top.axis[1].design_pos, *y2 = bottom.axis[1].design_pos + bottom.axis[1].design_extent;
    return;
  }
  *x = it.axis[0].design_pos, *x2 = *x + it.axis[0].design_extent;
  *y = it.axis[1].design_pos, *y2 = *y + it.axis[1].design_extent;
}

// Touching the frame counts as inside, so a rectangle lies inside an equal one. Both sides are
// absolute design coordinates: `run_context` makes positions relative in the context's copies, not
// in the pass's array.
bool inside(long x, long y, long x2, long y2, const pi_layout_item &frame) {
  const long fx = frame.axis[0].design_pos, fy = frame.axis[1].design_pos;
  return x >= fx && y >= fy && x2 <= fx + frame.axis[0].design_extent && y2 <= fy + frame.axis[1].design_extent;
}

// Whether item k lies on the tab card of container item ck: on the same
// card as the container (or both on none), or, when the container is a tab
// deck, on one of the deck's cards.
bool same_card(const Pass &p, size_t k, size_t ck) {
  tab_card *card = p.items[k].object ? tab_card_of_widget(p.items[k].object) : nullptr;
  auto *box = static_cast<obj_box *>(p.items[ck].object);
  // An object on no card is not taken into a tab deck, even when its rectangle lies within it.
  if (tab_deck_node(box)) return card && card->deck && card->deck->deck == box;
  return card == (box ? tab_card_of_widget(box) : nullptr);
}

// ---- one context ----

int build_context(Pass &p, pi_layout_ctx *c, const std::vector<size_t> &candidates, std::vector<char> &taken);

pi_snap_params params_of(Pass &p, pi_layout_ctx *c) {
  pi_snap_params sp{};
  pi_form_rec *f = p.form;
  // The form's own frame is not an element of `items`, so the parent must be tested before the
  // pointer difference is used as an index.
  pi_box_rec *box = c->parent ? p.extras[static_cast<size_t>(c->frame - p.items.data())].box : nullptr;
  for (int a = 0; a < 2; ++a) {
    sp.design_units[a] = static_cast<int16_t>(p.later ? stored_cell(f, a) : cell(f, a));
    // One target unit per cell when the result is wanted in cells.
    sp.target_units[a] = static_cast<int16_t>(p.measured ? cell(f, a) : 1);
    int space = box ? (a ? box->min_vert_space : box->min_horiz_space) : (a ? f->min_vert_space : f->min_horiz_space);
    // A negative spacing counts as unset. The default is one target cell between objects side by
    // side and nothing between objects above each other.
    if (space < 0) space = a ? 0 : sp.target_units[a];
    sp.min_spacing[a] = static_cast<int16_t>(space);
    int margin = box ? (a ? box->vert_margin : box->horiz_margin) : (a ? f->vert_region_margin : f->region_margin);
    sp.margin[a] = static_cast<int16_t>(std::max(0, margin));
    const uint16_t shrink = box ? static_cast<uint16_t>(a ? box->vert_shrinking : box->horiz_shrinking) : (a ? f->vert_shrinking : f->horiz_shrinking);
    // A 'P' in the shrinking setting keeps the context from giving room back on this axis.
    sp.shrink_allowed[a] = kind_starts(shrink, 'P') ? 0 : 1;
  }
  // When a resize makes the form larger than its design on an axis, every context uses the largest
  // spacing value there, nested ones too; that is why the outermost frame is looked up. Nested
  // contexts run first, so they still see the size that was asked for and not a target computed by
  // this pass.
  if (f->state & PI_FS_AUTO_RESIZE) {
    pi_layout_ctx *top = c;
    while (top->parent) top = top->parent;
    for (int a = 0; a < 2; ++a)
      if (top->frame->axis[a].target_size > top->frame->axis[a].design_extent) sp.min_spacing[a] = 0x7FFF;
  }
  return sp;
}

uint16_t shrinking_of(Pass &p, pi_layout_ctx *c, int a) {
  pi_box_rec *box = c->parent ? p.extras[static_cast<size_t>(c->frame - p.items.data())].box : nullptr;
  return box ? static_cast<uint16_t>(a ? box->vert_shrinking : box->horiz_shrinking) : (a ? p.form->vert_shrinking : p.form->horiz_shrinking);
}

// Snaps the items of one context and sizes its frame. The copies are made relative to the frame,
// `pi_snap_layout` places them, the frame's target size follows from the result, and the free room
// is then shared out. Contexts nested in this one must have run already, since their sizes are the
// target sizes of its container items.
void run_context(Pass &p, pi_layout_ctx *c) {
  pi_layout_item *items = c->items;
  const int n = c->item_count;
  pi_layout_item *frame = c->frame;
  pi_snap_params sp = params_of(p, c);
  int hit_lead[2], hit_trail[2];
  for (int a = 0; a < 2; ++a) {
    const int lead = c->cell_margin[a * 2], trail = c->cell_margin[a * 2 + 1];
    const long fext = frame->axis[a].design_extent;
    hit_lead[a] = hit_trail[a] = 0;
    for (int i = 0; i < n; ++i) {
      pi_layout_axis &x = items[i].axis[a];
      // Positions become relative to the frame. The items are the context's copies, so the
      // absolute positions in the pass's array stay usable for selection.
      x.design_pos = clamp16(x.design_pos - frame->axis[a].design_pos);
      // An object that reaches into the margin shows that the margin was not kept free on that
      // side. It is then treated as ordinary inner room and not reserved.
      if (x.design_pos < lead) hit_lead[a] = 1;
      if (x.design_pos + x.design_extent > fext - trail) hit_trail[a] = 1;
    }
    c->margin_hit[a * 2] = hit_lead[a];
    c->margin_hit[a * 2 + 1] = hit_trail[a];
    // With the margin free, positions count from its inner side. The shift is taken back at the
    // end of this function.
    if (!hit_lead[a])
      for (int i = 0; i < n; ++i) items[i].axis[a].design_pos = clamp16(items[i].axis[a].design_pos - lead);
    // A frame of 640 with margins of 8 leaves 624 when both are free, 632 when an object reaches
    // into one of them, and 640 when both are hit.
    const long available = fext - (hit_lead[a] ? 0 : lead) - (hit_trail[a] ? 0 : trail);
    sp.available[a] = clamp16(available);
    // The smallest distances of any item from the two inner edges. They are the design proportions
    // by which the free room is divided below.
    long lg = 0x7FFF, tg = 0x7FFF;
    for (int i = 0; i < n; ++i) {
      lg = std::min<long>(lg, items[i].axis[a].design_pos);
      tg = std::min<long>(tg, available - items[i].axis[a].design_pos - items[i].axis[a].design_extent);
    }
    c->leading_gap[a] = clamp16(lg);
    c->trailing_gap[a] = clamp16(tg);
  }
  sp.item_count = static_cast<int16_t>(n);
  sp.items = items;
  // An empty context skips the snapping; growth and trailing space then stay 0.
  if (n > 0 && pi_snap_layout(&sp, 0) != 0) {
    p.failed = 1;
    return;
  }
  // Compared before the common offset is added below, so moving the whole context does not count
  // as a change.
  for (int i = 0; i < n; ++i)
    for (int a = 0; a < 2; ++a)
      if (items[i].axis[a].result_pos != items[i].axis[a].design_pos) c->changed = 1;
  const bool resizing = (p.form->state & PI_FS_AUTO_RESIZE) != 0;
  for (int a = 0; a < 2; ++a) {
    long needed = 0;
    // The furthest end of any item plus the free space behind it, up to the margin: an end at 300
    // with 20 free and a margin of 5 needs 305.
    for (int i = 0; i < n; ++i) needed = std::max<long>(needed, items[i].axis[a].result_pos + items[i].axis[a].target_size);
    needed += std::min<long>(sp.trailing_space[a], sp.margin[a]);
    long growth = sp.growth[a];
    // Negative growth counts only with a 'D' in the shrinking setting. Otherwise it becomes 0, and
    // closing gaps does not make the frame smaller.
    if (!(kind_starts(shrinking_of(p, c, a), 'D') || growth > 0)) growth = 0;
    long reserved = 0, extra = 0, extra_margin[2] = {0, 0};
    const int16_t gaps[2] = {c->leading_gap[a], c->trailing_gap[a]};
    const int hits[2] = {hit_lead[a], hit_trail[a]};
    for (int side = 0; side < 2; ++side) {
      // A side reached by an object has no margin to replace. On the other sides `reserved` sums
      // the design margin that goes and `extra` the border that takes its place.
      if (hits[side]) continue;
      reserved += c->cell_margin[a * 2 + side];
      extra += c->border[a * 2 + side];
      // In a first measured layout an object lying directly against the margin cells gets the
      // context's margin in front of it, limited by the cells reserved so far.
      if (!p.later && p.measured && gaps[side] == 0) {
        extra_margin[side] = std::min<long>(sp.margin[a], reserved);
        extra += extra_margin[side];
      }
    }
    // A design scale outside 1 to 1000 counts as unset and gives a ratio of 1.
    const double du = sp.design_units[a] >= 1 && sp.design_units[a] <= 1000 ? sp.design_units[a] : sp.target_units[a];
    const double ratio = du > 0 ? sp.target_units[a] / du : 1.0;
    const long fext = frame->axis[a].design_extent;
    // The margin is not scaled: it is taken out first and the border added afterwards. With ratio
    // 1, a frame of 640, 16 reserved, no extra and a growth of 12, the target is 624 + 12 = 636.
    // Below ratio 1 the growth is divided by the ratio first, because the product is scaled again:
    // at 0.5, 0.5 * (624 + 24) = 324.
    long target;
    if (reserved == extra) target = static_cast<long>(std::floor(ratio * fext)) + growth;
    else if (ratio >= 1) target = static_cast<long>(std::floor(ratio * (fext - reserved))) + extra + growth;
    else target = static_cast<long>(std::floor(ratio * (fext - reserved + growth / ratio))) + extra;
    // A window size asked for the form holds against the computed one, but the next step still
    // raises it when the objects need more.
    const bool keep_asked = !c->parent && p.measured && p.form->asked_height != 0;
    if (!keep_asked) frame->axis[a].target_size = static_cast<int32_t>(target);
    frame->axis[a].target_size = static_cast<int32_t>(std::max<long>({frame->axis[a].target_size, needed + extra, 1}));
    // Spreading the free room the way the design had it.
    const long inner = frame->axis[a].target_size - extra;
    long free_lead = 0x7FFFFFFF, free_trail = 0x7FFFFFFF;
    for (int i = 0; i < n; ++i) {
      free_lead = std::min<long>(free_lead, items[i].axis[a].result_pos);
      free_trail = std::min<long>(free_trail, inner - items[i].axis[a].result_pos - items[i].axis[a].target_size);
    }
    // Without items the minima would keep their huge start value.
    if (n == 0) free_lead = free_trail = 0;
    const long lg = std::max<long>(0, c->leading_gap[a]), tg = std::max<long>(0, c->trailing_gap[a]);
    // Gaps of 10 and 30 in the design and free room of 10 and 70 now: the leading side gets 80 *
    // 10 / 40 = 20, so the items move by 10. When both design gaps are 0 the items go to the
    // leading side.
    const long share = lg + tg ? (free_lead + free_trail) * lg / (lg + tg) : 0;
    const long lead_offset = !hit_lead[a] ? c->border[a * 2] + extra_margin[0] : 0;
    // While the form follows its window the snapped positions are kept and just moved past the
    // border; sharing the room out again would shift them a second time.
    const long move = resizing ? lead_offset : share + lead_offset - free_lead;
    for (int i = 0; i < n; ++i) items[i].axis[a].result_pos += static_cast<int32_t>(move);
    // Undoes the margin shift, so the design positions count from the frame's edge again.
    if (!hit_lead[a])
      for (int i = 0; i < n; ++i) items[i].axis[a].design_pos = clamp16(items[i].axis[a].design_pos + c->cell_margin[a * 2]);
  }
}

// The nested context of a container item.
pi_layout_ctx *nested_context(Pass &p, pi_layout_ctx *parent, size_t k, const std::vector<size_t> &candidates,
                              std::vector<char> &taken) {
  auto *c = static_cast<pi_layout_ctx *>(std::calloc(1, sizeof(pi_layout_ctx)));
  if (!c) return nullptr;
  // Registered before anything else can fail, so `free_pass` finds it in any case.
  p.nested.push_back(c);
  Extra &x = p.extras[k];
  // Also the mark by which `build_context` sees that this container has had its context.
  x.context = c;
  x.box->layout_context = c;
  c->form = p.form;
  c->parent = parent;
  c->frame = &p.items[k];
  pi_box_rect_request rect{};
  rect.box = x.box;
  // Without an answer from the driver the box counts as having no insets.
  if (drv(PI_OP_BOX_GET_RECT, 0, &rect) != 0) rect.top = rect.bottom = rect.left = rect.right = 0;
  // Reordered to left, right, top, bottom, the PI_SIDE_ order of the margins; `s / 2` below is
  // therefore the axis.
  const int16_t insets[4] = {rect.left, rect.right, rect.top, rect.bottom};
  // A box hidden for good (its hidden setting 2) takes no border.
  const bool hidden = edit_box_hidden(static_cast<obj_box *>(p.items[k].object), -1) == 2;
  for (int s = 0; s < 4; ++s) {
    // The margin is what the design had around the contents: the insets with stored geometry, a
    // whole cell on a first layout. The border is what the result needs: the insets when measured,
    // else one cell.
    c->cell_margin[s] = p.later ? insets[s] : static_cast<int16_t>(cell(p.form, s / 2));
    c->border[s] = p.measured ? insets[s] : static_cast<int16_t>(hidden ? 0 : 1);
  }
  if (build_context(p, c, candidates, taken) != 0) return c;
  // A change inside a box counts for the contexts around it, up to the form.
  if (c->changed) parent->changed = 1;
  return c;
}

// Steps of one context from the parameters on: its items selected from the
// candidates, nested containers first, then the snapping.
int build_context(Pass &p, pi_layout_ctx *c, const std::vector<size_t> &candidates, std::vector<char> &taken) {
  std::vector<size_t> members;
  std::vector<size_t> containers;
  // The form's context has no item of its own; the largest index matches none.
  const size_t self = c->parent ? static_cast<size_t>(c->frame - p.items.data()) : static_cast<size_t>(-1);
  // The candidates must come with containers first and outer ones before inner ones. When any
  // other object is looked at, the containers of this level have then already taken what lies in
  // them.
  for (size_t k : candidates) {
    if (k == self || taken[k]) continue;
    long x, y, x2, y2;
    selection_rect(p, k, &x, &y, &x2, &y2);
    if (c->parent && (!inside(x, y, x2, y2, *c->frame) || !same_card(p, k, self))) continue;
    bool within = false;
    // What lies in a container of this level stays out of it. That includes the contents of a
    // container that got no context for lack of memory.
    for (size_t ck : containers)
      if (inside(x, y, x2, y2, p.items[ck]) && same_card(p, k, ck)) within = true;
    if (within) continue;
    if (p.items[k].kind == PI_LI_CONTAINER) {
      if (p.extras[k].context) continue;
      // Marked before the recursion, which walks the same candidate list.
      taken[k] = 1;
      containers.push_back(k);
      if (!nested_context(p, c, k, candidates, taken)) continue;  // no memory: left out
    } else {
      taken[k] = 1;
    }
    members.push_back(k);
  }
  // The context's own copy of its items, in order.
  c->item_count = static_cast<int16_t>(members.size());
  c->items = static_cast<pi_layout_item *>(std::calloc(members.empty() ? 1 : members.size(), sizeof(pi_layout_item)));
  if (!c->items) {
    p.failed = 1;
    return -1;
  }
  for (size_t i = 0; i < members.size(); ++i) {
    // Copied only now, because the nested contexts above have just written the final target sizes
    // of their container items.
    c->items[i] = p.items[members[i]];
    c->items[i].order = static_cast<int16_t>(i);
  }
  run_context(p, c);
  // The results back into the pass's array (the frames of nested contexts
  // point there).
  for (size_t i = 0; i < members.size(); ++i) {
    pi_layout_item &dst = p.items[members[i]];
    for (int a = 0; a < 2; ++a) {
      dst.axis[a].result_pos = c->items[i].axis[a].result_pos;
      // The snapping may change the size of a line, so sizes are copied back. For a container the
      // pass's item holds the size its nested context worked out, and the context's copy takes
      // that over.
      if (dst.kind != PI_LI_CONTAINER) dst.axis[a].target_size = c->items[i].axis[a].target_size;
      else c->items[i].axis[a].target_size = dst.axis[a].target_size;
    }
  }
  return p.failed ? -1 : 0;
}

// ---- writing results ----

struct Placed {
  long x, y, w, h;
};

void write_field(Pass &p, fld_record *f, long x, long y) {
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  if (!n) return;
  // The current and the stored position are set together, so the next layout starts from where
  // this one put the field.
  n->x = n->stored_x = clamp16(x);
  n->y = n->stored_y = clamp16(y);
  write_units(f, 41, n->x);
  write_units(f, 42, n->y);
}

void write_text(obj_display_text *t, long x, long y) {
  pi_label_rec *l = pi_label_record(t);
  if (!l) return;
  l->x = l->stored_x = clamp16(x);
  l->y = l->stored_y = clamp16(y);
  write_units(t, 41, l->x);
  write_units(t, 42, l->y);
}

void write_box(const Extra &x, obj_box *b, const Placed &r) {
  pi_box_rec *rec = x.box;
  rec->x = rec->stored_x = clamp16(r.x);
  rec->y = rec->stored_y = clamp16(r.y);
  write_units(b, 41, rec->x);
  write_units(b, 42, rec->y);
  // A grid's size is not stored as an end corner.
  if (x.grid) return;
  // The end corner is inclusive: x 100 and width 80 give 179.
  rec->end_x = rec->stored_end_x = clamp16(r.x + r.w - 1);
  rec->end_y = rec->stored_end_y = clamp16(r.y + r.h - 1);
  write_units(b, 47, rec->end_x);
  write_units(b, 46, rec->end_y);
}

// `ox` and `oy` are the absolute origin of the context's frame; results are relative to it. The
// form starts at 0, 0, and each container passes its own position on to its contents.
void write_context(Pass &p, pi_layout_ctx *c, long ox, long oy) {
  for (int i = 0; i < c->item_count; ++i) {
    const pi_layout_item &it = c->items[i];
    // The pass's own item (the context holds copies).
    size_t k = 0;
    // The kind is compared as well, because the four edges of a box share one object.
    for (; k < p.items.size(); ++k)
      if (p.items[k].object == it.object && p.items[k].kind == it.kind) break;
    if (k == p.items.size()) continue;
    const long x = ox + it.axis[0].result_pos, y = oy + it.axis[1].result_pos;
    switch (it.kind) {
      case PI_LI_FIELD: write_field(p, static_cast<fld_record *>(it.object), x, y); break;
      case PI_LI_TEXT: write_text(static_cast<obj_display_text *>(it.object), x, y); break;
      case PI_LI_EDGE_TOP: {
        // The group: top, bottom, left, right.
        const pi_layout_item *g = &c->items[i];
        if (i + 3 >= c->item_count) break;
        // The box is put together from its edges: x from the left edge, y from the top edge, the
        // size up to the far side of the right and bottom edges. A left edge at 10 and a right
        // edge at 108, 2 thick, give a width of 100.
        Placed r{ox + g[2].axis[0].result_pos, oy + g[0].axis[1].result_pos, 0, 0};
        r.w = ox + g[3].axis[0].result_pos + g[3].axis[0].target_size - r.x;
        r.h = oy + g[1].axis[1].result_pos + g[1].axis[1].target_size - r.y;
        write_box(p.extras[k], static_cast<obj_box *>(it.object), r);
        break;
      }
      // Already written with the top edge of the group.
      case PI_LI_EDGE_BOTTOM: case PI_LI_EDGE_LEFT: case PI_LI_EDGE_RIGHT: break;
      default: {
        Placed r{x, y, it.axis[0].target_size, it.axis[1].target_size};
        write_box(p.extras[k], static_cast<obj_box *>(it.object), r);
        if (it.kind == PI_LI_CONTAINER && p.extras[k].context) write_context(p, p.extras[k].context, x, y);
        break;
      }
    }
  }
  if (!c->parent) {
    // The stored driver units now belong to the current cell size. The next layout scales from
    // this pair, so it must be updated together with the positions.
    p.form->stored_cell_width = static_cast<int16_t>(p.form->cell_width);
    p.form->stored_cell_height = static_cast<int16_t>(p.form->cell_height);
  }
}

// ---- the form's context ----

struct FormContext {
  pi_layout_ctx ctx{};
  // `ctx.frame` points at this member, so a started FormContext must not be copied or moved.
  pi_layout_item frame{};
  Pass pass;
};

// Can be called again on a pass already freed: the lists are empty then and the item pointer is
// null. `pi_layout_form` relies on that when it frees early.
void free_pass(FormContext &fc) {
  for (pi_layout_ctx *c : fc.pass.nested) {
    // The index comes from the frame pointer, so the contexts must go before `items` is cleared.
    size_t k = static_cast<size_t>(c->frame - fc.pass.items.data());
    if (k < fc.pass.extras.size() && fc.pass.extras[k].box) fc.pass.extras[k].box->layout_context = nullptr;
    std::free(c->items);
    std::free(c);
  }
  fc.pass.nested.clear();
  std::free(fc.ctx.items);
  fc.ctx.items = nullptr;
  fc.ctx.item_count = 0;
  fc.pass.items.clear();
  fc.pass.extras.clear();
}

// Builds the form's context and its items (B.1 and the collecting).
void start_form_context(FormContext &fc, pi_form_rec *f, int later, int measured) {
  free_pass(fc);
  fc.ctx = pi_layout_ctx{};
  fc.frame = pi_layout_item{};
  Pass &p = fc.pass;
  p.form = f;
  p.screen = f->screen;
  p.later = later;
  p.measured = measured;
  p.failed = 0;
  fc.ctx.form = f;
  fc.ctx.frame = &fc.frame;
  const bool bordered = (pi_form_state_flags(nullptr, f) & PI_WO_BORDER) != 0;
  for (int s = 0; s < 4; ++s) {
    // On a first layout a form without a border keeps one cell free on each side as margin; stored
    // geometry has none.
    fc.ctx.cell_margin[s] = later || bordered ? 0 : static_cast<int16_t>(cell(f, s / 2));
    fc.ctx.border[s] = measured || bordered ? 0 : 1;
  }
  // A stored cell size outside the usable range is replaced by the current one, width and height
  // together, so that the pair stays consistent.
  if (f->stored_cell_height == -1 || f->stored_cell_height == static_cast<int16_t>(0xFFFF) || f->stored_cell_height < 2 ||
      f->stored_cell_width < 1 || f->stored_cell_width > 1000 || f->stored_cell_height > 1000) {
    f->stored_cell_width = static_cast<int16_t>(f->cell_width);
    f->stored_cell_height = static_cast<int16_t>(f->cell_height);
  }
  fc.frame.kind = PI_LI_CONTAINER;
  long w = static_cast<long>(pi_screen_inquire(f->screen, SC_NCOLM)) * f->stored_cell_width;
  long h = static_cast<long>(pi_screen_inquire(f->screen, SC_NLINE)) * f->stored_cell_height;
  // With stored geometry the last requested size is the design size, unless it is -1.
  if (later && f->requested_height != -1) w = f->requested_width, h = f->requested_height;
  fc.frame.axis[0].design_extent = clamp16(w);
  fc.frame.axis[1].design_extent = clamp16(h);
  // A first layout drops a size that was asked for. This changes the form itself, also when the
  // caller just wants the items or the owners.
  if (!later) f->asked_width = f->asked_height = 0;
  // A size asked for in one direction only is completed with the requested size of the other.
  if (f->asked_width && !f->asked_height) f->asked_height = f->requested_height;
  if (f->asked_height && !f->asked_width) f->asked_width = f->requested_width;
  const bool asked = f->asked_width && f->asked_height;
  fc.frame.axis[0].target_size = asked && measured ? f->asked_width : fc.frame.axis[0].design_extent;
  fc.frame.axis[1].target_size = asked && measured ? f->asked_height : fc.frame.axis[1].design_extent;
  // Fills `items`; from here on their addresses must hold.
  scr_walk(f->screen, collect, &p);
}

int layout_form_context(FormContext &fc) {
  Pass &p = fc.pass;
  // Containers first, outer ones before those they hold.
  std::vector<size_t> order(p.items.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  // The sort must be stable: objects that are no containers compare equal and keep the order of
  // the walk, which keeps the four edges of a box together. Containers go by top, then left, then
  // the larger one first, so of two boxes at the same corner, 200 and 100 high, the higher comes
  // first and can hold the other.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const pi_layout_item &x = p.items[a], &y = p.items[b];
    const bool cx = x.kind == PI_LI_CONTAINER, cy = y.kind == PI_LI_CONTAINER;
    if (cx != cy) return cx;
    if (!cx) return false;
    if (x.axis[1].design_pos != y.axis[1].design_pos) return x.axis[1].design_pos < y.axis[1].design_pos;
    if (x.axis[0].design_pos != y.axis[0].design_pos) return x.axis[0].design_pos < y.axis[0].design_pos;
    if (x.axis[1].design_extent != y.axis[1].design_extent) return x.axis[1].design_extent > y.axis[1].design_extent;
    return x.axis[0].design_extent > y.axis[0].design_extent;
  });
  std::vector<char> taken(p.items.size(), 0);
  return build_context(p, &fc.ctx, order, taken);
}

// Without an installed report hook no screen counts as a report.
bool report_screen(scr_record *s) { return rw_hook && rw_hook(RW_OP_IS_REPORT, 0, s) != 0; }

// A grid whose first column's widget shows fewer lines than its
// occurrences: its group shows that many rows.
void layout_grid_rows(pi_form_rec *f) {
  for (obj_box *b = pi_screen_first_box(f->screen); b; b = pi_box_next(b)) {
    if (pi_graphic_kind(b) != PI_GK_GRID) continue;
    fld_record *m = grid_column_member(b, 1);
    auto *n = m ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, m)) : nullptr;
    if (!n || !n->slots || !n->slots[0].element) continue;
    pi_top_request q{&n->slots[0], 0, 0};
    // Acts only when the driver answers with at least one line and fewer than the field has
    // onscreen.
    if (drv(PI_OP_WIDGET_TOP_LINE, 0, &q) != 0 || q.visible <= 0 || q.visible >= pi_field_onscreen_count(m)) continue;
    grp_sync *g = grid_sync_group(b);
    if (!g) continue;
    const uint32_t held = f->state & PI_FS_WINDOW;
    f->state |= PI_FS_WINDOW;
    grp_sync_set(g, 1, q.visible);
    // Puts the flag back to what it was before, so one already set stays set.
    f->state = (f->state & ~PI_FS_WINDOW) | held;
  }
}

}  // namespace

namespace fw::pi::layout {
// Items as collected, before any snapping: result positions are still 0. The vector is a copy and
// outlives the pass.
std::vector<pi_layout_item> collect_items(pi_form_rec *form, int later, int measured) {
  FormContext fc;
  start_form_context(fc, form, later, measured);
  std::vector<pi_layout_item> items = fc.pass.items;
  free_pass(fc);
  return items;
}

// Maps every object laid out to the box whose context holds it, or to null at the form's level. It
// runs a first measured layout without writing positions; when that fails the map is empty.
std::map<void *, void *> context_owners(pi_form_rec *form) {
  std::map<void *, void *> owners;
  FormContext fc;
  start_form_context(fc, form, 0, 1);
  if (layout_form_context(fc) == 0) {
    std::function<void(pi_layout_ctx *, void *)> walk = [&](pi_layout_ctx *c, void *owner) {
      for (int i = 0; i < c->item_count; ++i) {
        void *object = c->items[i].object;
        owners[object] = owner;
        for (size_t k = 0; k < fc.pass.items.size(); ++k)
          if (fc.pass.items[k].object == object && fc.pass.extras[k].context) walk(fc.pass.extras[k].context, object);
      }
    };
    walk(&fc.ctx, nullptr);
  }
  free_pass(fc);
  return owners;
}
}  // namespace fw::pi::layout

extern "C" {

int pi_field_measured_size(pi_field_node *node, int *width, int *height) {
  *width = *height = 1;
  // The outputs are already 1 by 1 here, so they are usable even when the call fails.
  if (!node || !node->slots || !node->field) return -1;
  const int count = shows_all(node) ? 1 : node->field->n_elems;
  for (int i = 0; i < count; ++i) {
    pi_field_rec *r = &node->slots[i];
    if (!r->element) continue;
    pi_size_request q{r, 0, 0};
    // One failing element fails the whole call; the outputs then hold the maximum reached so far.
    if (drv(PI_OP_WIDGET_GET_SIZE, r->widget_kind, &q) != 0) return -1;
    *width = std::max<int>(*width, q.width_or_rows);
    *height = std::max<int>(*height, q.height_or_cols);
  }
  return 0;
}

int pi_layout_array_pitch(int kind, void *object, void *data) {
  if (kind != OBJ_FIELD) return 0;
  auto *f = static_cast<fld_record *>(object);
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  if (!n || f->n_elems < 2) return 0;
  std::vector<fld_record *> members;
  // The fields synchronised with this one form a ring. The walk ends at a null link, back at the
  // start, or at 4096 collected members.
  if (f->scroll) {
    fld_scroll_info *s = f->scroll;
    do {
      if (fld_record *m = s->field) members.push_back(m);
      s = s->ring_next;
    } while (s && s != f->scroll && members.size() < 4096);
  }
  if (members.empty()) members.push_back(f);
  // The largest distance from one occurrence to the next, [0] for arrays that run across and [1]
  // for the others.
  long pitch[2] = {0, 0};
  struct Measured {
    pi_field_node *node;
    int w, h, horizontal;
  };
  std::vector<Measured> measured;
  for (fld_record *m : members) {
    auto *mn = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, m));
    if (!laid_out_widget(mn)) continue;
    pi_field_node_refresh_geometry(mn);
    pi_size_request q{&mn->slots[0], 0, 0};
    if (drv(PI_OP_WIDGET_GET_SIZE, mn->slots[0].widget_kind, &q) != 0) continue;
    const int horizontal = m->n_elems > 1 && pi_field_horizontal(m);
    long pp;
    // A widget showing the whole array is divided by its elements: a height of 100 with 5 elements
    // is a pitch of 20.
    if (shows_all(mn)) pp = m->n_elems ? q.height_or_cols / m->n_elems : q.height_or_cols;
    else if (horizontal) pp = q.width_or_rows + mn->spacing;
    else pp = static_cast<long>(q.height_or_cols) * (mn->spacing == 0 && m->n_elems > 1 ? std::max(1, m->elems[1].row - m->elems[0].row) : 1) + mn->spacing;
    pitch[horizontal ? 0 : 1] = std::max(pitch[horizontal ? 0 : 1], pp);
    measured.push_back({mn, q.width_or_rows, q.height_or_cols, horizontal});
  }
  // A second loop, because the pitch is known only after the whole group has been measured.
  for (const Measured &m : measured) {
    if (shows_all(m.node)) continue;
    // The spacing that brings this member to the common pitch: a pitch of 24 and a height of 20
    // give 4. It is raised where needed and not lowered.
    const long sp = pitch[m.horizontal ? 0 : 1] - (m.horizontal ? m.w : m.h);
    if (sp > m.node->spacing) {
      m.node->spacing = static_cast<int32_t>(sp);
      if (sp > 0) write_units(m.node->field, 43, static_cast<int>(sp));
    }
  }
  (void)data;
  return 0;
}

// Lays out the whole form of `context`, whichever context is given: of its members only `form` is
// read. It gets back the change flag and the gaps of the form's context.
int pi_layout_context(pi_layout_ctx *context, int later, int measured) {
  if (!context || !context->form) return -2;
  FormContext fc;
  start_form_context(fc, context->form, later, measured);
  const int r = layout_form_context(fc);
  if (r == 0) write_context(fc.pass, &fc.ctx, 0, 0);
  context->changed = fc.ctx.changed;
  for (int a = 0; a < 2; ++a) {
    context->leading_gap[a] = fc.ctx.leading_gap[a];
    context->trailing_gap[a] = fc.ctx.trailing_gap[a];
  }
  free_pass(fc);
  return r;
}

// The element distance of an array in whole cells from its node's spacing:
// the line step of a vertical array, the gap between the occurrences of a
// horizontal one.
static void set_array_distance(const pi_form_rec *f, pi_field_node *n) {
  fld_record *fld = n->field;
  const int wk = widget_kind(n);
  if (!fld || fld->n_elems < 2 || wk == PI_WK_LIST_BOX || wk == PI_WK_MULTI_TEXT) return;
  const long spacing = std::max<long>(0, n->spacing);
  const fld_element &e0 = fld->elems[0], &e1 = fld->elems[1];
  if (e0.col == e1.col) {
    // The step includes the element's own line: a spacing of 20 at a cell height of 16 gives 20 /
    // 16 + 1 = 2 lines. The field is edited only when the step differs.
    const long step = spacing / std::max<long>(1, f->cell_height) + 1;
    if (e1.row - e0.row != step) edit_fld_fset(fld, FD_VOFF, static_cast<int>(std::min<long>(step, 255)));
  } else {
    const long gap = spacing / std::max<long>(1, f->cell_width);
    if (e1.col - e0.col - fld->length != gap) edit_fld_fset(fld, FD_HOFF, static_cast<int>(std::min<long>(gap, 255)));
  }
}

// Builds its own context from the stored driver units with targets in cells; `context` may be null
// and just receives the change flag.
int pi_layout_design(scr_record *screen, pi_layout_ctx *context) {
  pi_form_rec *f = screen ? pi_form_of(screen) : nullptr;
  if (!f) return -2;
  // Outside design mode only fields flagged as stored from the start are written; texts, boxes and
  // the screen size stay as they are.
  const bool write_back = pi_screen_design_mode(screen) != 0;
  FormContext fc;
  start_form_context(fc, f, 1, 0);
  int r = layout_form_context(fc);
  if (r == 0) {
    Pass &p = fc.pass;
    // Absolute results in cells, never past column or line 254.
    std::vector<Placed> at(p.items.size(), Placed{0, 0, 0, 0});
    std::vector<char> done(p.items.size(), 0);
    // Containers' results hold their children's origin.
    std::function<void(pi_layout_ctx *, long, long)> place = [&](pi_layout_ctx *c, long ox, long oy) {
      for (int i = 0; i < c->item_count; ++i) {
        for (size_t k = 0; k < p.items.size(); ++k) {
          if (done[k] || p.items[k].object != c->items[i].object || p.items[k].kind != c->items[i].kind) continue;
          done[k] = 1;
          // The size is capped first, then the position is pulled back: x 250 with width 10
          // becomes 244. Contents are placed from the corrected position of their container.
          at[k] = {ox + c->items[i].axis[0].result_pos, oy + c->items[i].axis[1].result_pos,
                   std::min<long>(254, c->items[i].axis[0].target_size), std::min<long>(254, c->items[i].axis[1].target_size)};
          if (at[k].x + at[k].w > 254) at[k].x = 254 - at[k].w;
          if (at[k].y + at[k].h > 254) at[k].y = 254 - at[k].h;
          at[k].x = std::max<long>(0, at[k].x);
          at[k].y = std::max<long>(0, at[k].y);
          if (p.items[k].kind == PI_LI_CONTAINER && p.extras[k].context) place(p.extras[k].context, at[k].x, at[k].y);
          break;
        }
      }
    };
    place(&fc.ctx, 0, 0);
    for (size_t k = 0; k < p.items.size(); ++k) {
      if (!done[k]) continue;
      const pi_layout_item &it = p.items[k];
      if (write_back && (it.kind == PI_LI_FIELD || it.kind == PI_LI_TEXT) && keeps_image_size(it.object)) {
        write_units(it.object, 68, static_cast<int>(at[k].h));
        write_units(it.object, 69, static_cast<int>(at[k].w));
      }
      if (it.kind == PI_LI_FIELD) {
        auto *fld = static_cast<fld_record *>(it.object);
        auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, fld));
        if (!write_back && !(n && (n->flags & PI_NF_STORED_FROM_START))) continue;
        // Cleared so that, outside design mode, the field is written back once.
        if (n) n->flags &= ~PI_NF_STORED_FROM_START;
        // Must come before the line is worked out, since it can change the rows of the elements
        // read below.
        if (n) set_array_distance(f, n);
        long line = at[k].y;
        const int last_offset = fld->elems[fld->n_elems - 1].row - fld->elems[0].row;
        if (line + last_offset >= 256) line = 255 - last_offset;
        if (line != fld->elems[0].row) edit_fld_fset(fld, FD_LINE, static_cast<int>(line));
        if (at[k].x != fld->elems[0].col) edit_fld_fset(fld, FD_COLM, static_cast<int>(at[k].x));
      } else if (!write_back) {
        continue;
      } else if (it.kind == PI_LI_TEXT) {
        scr_display_text_move(static_cast<obj_display_text *>(it.object), static_cast<int>(at[k].y), static_cast<int>(at[k].x));
      } else if (!is_edge(it) || it.kind == PI_LI_EDGE_TOP) {
        auto *b = static_cast<obj_box *>(it.object);
        long x = at[k].x, y = at[k].y, w = at[k].w, h = at[k].h;
        if (is_edge(it) && k + 3 < p.items.size()) {
          x = at[k + 2].x, y = at[k].y;
          w = std::max<long>(1, at[k + 3].x + at[k + 3].w - x);
          h = std::max<long>(1, at[k + 1].y + at[k + 1].h - y);
        }
        scr_box_move(b, static_cast<int>(y), static_cast<int>(x));
        scr_box_resize(b, static_cast<int>(std::min<long>(h, 254)), static_cast<int>(std::min<long>(w, 254)));
      }
    }
    // Lines and columns may have changed, so the field order, numbers, buttons and groups built on
    // them are renewed.
    nav_sort_fields(screen);
    scr_renumber(screen);
    scr_store_buttons(screen);
    edit_groups_rebuild(screen);
    if (write_back)
      pi_screen_resize(screen, static_cast<int>(std::min<long>(254, fc.frame.axis[1].target_size)),
                       static_cast<int>(std::min<long>(254, fc.frame.axis[0].target_size)));
  }
  if (context) context->changed = fc.ctx.changed;
  free_pass(fc);
  return r;
}

int pi_layout_form(pi_form_rec *form) {
  if (!form || !form->screen || drv(PI_OP_FORM_HAS_WINDOW, 0, form) == 0) return -2;
  pi_form_rec *f = form;
  scr_record *s = f->screen;
  const bool write_back = pi_screen_design_mode(s) != 0;
  const bool report = report_screen(s);
  const bool laid_out = pi_screen_laid_out(s) != 0;
  // Must run before the items are collected: it can raise the spacing from which `add_field`
  // computes the array sizes.
  scr_walk(s, pi_layout_array_pitch, nullptr);
  FormContext fc;
  start_form_context(fc, f, laid_out ? 1 : 0, 1);
  int result = 0;
  bool moved = false;
  // A report, or a screen laid out before whose size is applied again, keeps its positions: the
  // snapping is skipped and the frame keeps the size it was started with.
  if (report || ((f->state & PI_FS_SIZE_AGAIN) && laid_out)) {
    fc.ctx.changed = 1;
  } else {
    result = layout_form_context(fc);
    if (result == 0) {
      write_context(fc.pass, &fc.ctx, 0, 0);
      moved = true;
    }
  }
  if (!(f->state & PI_FS_SIZE_AGAIN) || (f->pending & PI_FP_REFRESH) || moved) {
    f->state |= PI_FS_SIZE_AGAIN;
    pi_measure_form(f);
  }
  // The area: the frame's target, raised to the objects when nothing moved.
  int area_w = fc.frame.axis[0].target_size, area_h = fc.frame.axis[1].target_size;
  int ew = 0, eh = 0;
  if (!moved && pi_form_extent(f, &ew, &eh) == 0) area_w = std::max(area_w, ew), area_h = std::max(area_h, eh);
  pi_form_set_area_size(f, area_w, area_h);
  int win_w, win_h;
  if (laid_out && (f->window_height || f->asked_height)) {
    // A size asked for wins over the window size kept in the form record.
    win_w = f->window_width, win_h = f->window_height;
    if (f->asked_height) win_w = f->asked_width, win_h = f->asked_height;
    pi_geometry_request client{f, 0, 0};
    if (drv(PI_OP_FORM_GET_CSIZE, 0, &client) == 0) {
      if (f->state & PI_FS_TAG31) {
        win_w = client.x, win_h = client.y;
      } else {
        // A window smaller than both the client area and the form area grows to the form area. The
        // two lines after that take precedence: where the client area is smaller than the form,
        // the window keeps it, so a client width of 500 with a form of 640 stays 500.
        if (win_w < client.x && win_w < area_w) win_w = area_w;
        if (win_h < client.y && win_h < area_h) win_h = area_h;
        if (client.x && client.x < area_w) win_w = client.x;
        if (client.y && client.y < area_h) win_h = client.y;
      }
    }
  } else {
    const int ncol = std::max(1, pi_screen_inquire(s, SC_NCOLM)), nline = std::max(1, pi_screen_inquire(s, SC_NLINE));
    // The window shows the viewport's share of the area: an area 640 wide with 40 of 80 columns in
    // view gives 320.
    win_w = static_cast<int16_t>(static_cast<long>(area_w) * pi_screen_inquire(s, SC_VNCOLM) / ncol);
    win_h = static_cast<int16_t>(static_cast<long>(area_h) * pi_screen_inquire(s, SC_VNLINE) / nline);
  }
  if (f->state & PI_FS_AUTO_RESIZE) {
    // One unit missing is taken as rounding and made up.
    if (win_w == area_w - 1) win_w = area_w;
    if (win_h == area_h - 1) win_h = area_h;
    // When the window is smaller than the area but the objects still fit, the area is reduced to
    // the window.
    if ((win_w < area_w || win_h < area_h) && pi_form_extent(f, &ew, &eh) == 0 && win_w >= ew && eh < win_h)
      pi_form_set_area_size(f, win_w, win_h);
  }
  pi_form_set_window_size(f, win_w, win_h);
  pi_screen_set_laid_out(s);
  bool changed = fc.ctx.changed != 0;
  if ((!report || write_back) && changed && laid_out &&
      (write_back || (!rw_report_running && (s->sflags & 0x80000000u)))) {
    // Freed first, because `pi_layout_design` hangs its own contexts on the same box records.
    free_pass(fc);
    pi_layout_design(s, nullptr);
    s->sflags &= ~0x80000000u;
  } else if (sm_prop_get_int(PR_APPLICATION, PR_GUI_FIELD_NUMBERING) == 1 && pi_sort_elements(s) == 1) {
    scr_renumber(s);
    scr_store_buttons(s);
    edit_groups_rebuild(s);
  }
  layout_grid_rows(f);
  // The asked size, the resize flag and the refresh request hold for one pass.
  f->asked_width = f->asked_height = 0;
  f->state &= ~PI_FS_AUTO_RESIZE;
  f->pending &= ~PI_FP_REFRESH;
  free_pass(fc);
  pi_screen_colors_refresh(s);
  // A change is reported even when the layout ran out of memory after finding it; otherwise the
  // result is 0 or -1.
  return changed ? 1 : result;
}

}

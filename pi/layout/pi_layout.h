// Form layout in driver units: the snapping of objects that grew or shrank,
// object bounds and resizing, and the resizing of objects with their window.
// The snapping (pi_snap_layout) is pure computation on an item array; the
// rest reads geometry through driver ops.
#pragma once

#include <cstdint>

struct ext_node;
struct fld_element;
struct pi_field_node;
struct pi_form_rec;
struct scr_record;

extern "C" {

// One axis of a layout item. Design values are in design units, results and
// target sizes in target units (see pi_snap_params).
struct pi_layout_axis {
  int16_t design_pos;     // leading edge, relative to the context's inner origin
  int32_t result_pos;     // output: leading edge after layout
  int16_t anchor;         // 0 leading edge, 1 centre, 2 trailing edge
  int16_t design_extent;
  int32_t target_size;    // the extent the object must have (lines: output too)
};

// Item kinds.
enum {
  PI_LI_FIELD = 1,
  PI_LI_TEXT = 2,
  PI_LI_HLINE = 3,
  PI_LI_VLINE = 4,
  PI_LI_BOX = 5,        // a box laid out as one item
  PI_LI_CONTAINER = 6,  // a box whose contents form a nested context
  // The four edges of a box placed as lines: the line kind in the low byte,
  // the edge in bits 8-9.
  PI_LI_EDGE_TOP = 0x103,
  PI_LI_EDGE_BOTTOM = 0x203,
  PI_LI_EDGE_LEFT = 0x104,
  PI_LI_EDGE_RIGHT = 0x204
};
enum { PI_LI_HIDDEN = 0x1 };  // item flag: placed, never counted as a neighbour

struct pi_layout_item {
  int16_t kind;
  int16_t order;   // running number in its context
  int16_t flags;   // PI_LI_HIDDEN
  void *object;    // the core field, display text or box
  pi_layout_axis axis[2];  // [0] horizontal, [1] vertical
};

// Parameters of one snapping run, per axis ([0] horizontal, [1] vertical).
struct pi_snap_params {
  int16_t design_units[2];   // A: design units per cell (a stored cell size;
                             // outside 1..1000 counts as unset: the target scale)
  int16_t target_units[2];   // B: target units per cell
  int16_t min_spacing[2];    // in design units
  int16_t margin[2];         // in design units
  int16_t growth[2];         // output: net space inserted, in target units
  int16_t available[2];      // inner design extent of the context
  int16_t trailing_space[2]; // output: smallest free space behind the items, target units
  int32_t shrink_allowed[2]; // 0 when the context prevents shrinking on the axis
  int16_t item_count;
  pi_layout_item *items;
};

// A side of an item that may give room back when its neighbours close up.
struct pi_snap_spring {
  int16_t kind;    // the item's kind
  int16_t side;    // 1 the leading side, 0 the trailing side
  int32_t excess;  // common units: design extent minus target size on that side
  pi_layout_axis *axis;
};

// Runs the snapping on the items of `params` (mode: 0). Each item gets its
// result position and target size in target units; growth and trailing space
// are filled. 0, or -1 when the work arrays cannot be had.
int pi_snap_layout(pi_snap_params *params, int mode);

// The layout pass. One context per form (lives for one pass) and one per
// container box (hung on its box record while the pass runs).
enum { PI_SIDE_X_LEAD = 0, PI_SIDE_X_TRAIL = 1, PI_SIDE_Y_LEAD = 2, PI_SIDE_Y_TRAIL = 3 };
struct pi_layout_ctx {
  pi_form_rec *form;
  pi_layout_ctx *parent;       // null for the form's context
  pi_layout_item *frame;       // the form's frame record, or the container's item
  int16_t item_count;
  pi_layout_item *items;       // owned
  int32_t changed;
  int16_t cell_margin[4];      // PI_SIDE_ order, driver units
  int16_t border[4];
  int32_t margin_hit[4];
  int16_t leading_gap[2], trailing_gap[2];
};
// Lays out the form's objects in driver units (the handler of the
// screen-positions notification). -2 without window or screen; 1 when
// positions changed; else 0, or -1 out of memory.
int pi_layout_form(pi_form_rec *form);
// Lays out one context and, through it, every nested container. `later`:
// design geometry from the stored driver units; `measured`: targets in
// driver units as the driver measures them (else in cells).
int pi_layout_context(pi_layout_ctx *context, int later, int measured);
// The design write-back: the results of `context` (laid out in cells)
// written into the core's cells of the screen.
int pi_layout_design(scr_record *screen, pi_layout_ctx *context);
// The largest size the driver gives for the node's elements (only the first
// for a widget that shows all occurrences); 1 by 1 at least; -1 when the op
// fails.
int pi_field_measured_size(pi_field_node *node, int *width, int *height);
// The array pre-pass for one field (a screen-walk callback): the spacing of
// a field array (and of its synchronised group) fitted to the measured
// widgets.
int pi_layout_array_pitch(int kind, void *object, void *data);
// Asks the driver's note for an object (PI_OP_OBJECT_CELLS) and stores it as
// attribute 75 of `attributes`, or removes it when the note is 0.
int pi_object_note(ext_node **attributes, void *object_record, int width, int height);
// The same for an object of another kind (2 field, 3 display text, 4 box).
int pi_object_note_of(int kind, ext_node **attributes, void *object_record, int width, int height);
// The measuring pass: every native window moved to the laid-out position
// and the positions and sizes stored as attributes. -2 without screen or
// window, else 0.
int pi_measure_form(pi_form_rec *form);
// The screen's elements re-ordered by their position in the window. 1 when
// sorted, 0 while a report runs or out of memory.
int pi_sort_elements(scr_record *screen);
// A point in driver units to a cell (pi_form_window.h has the entry).

// Requests of the geometry ops the layout reads.
// PI_OP_WIDGET_GET_POS (0x409): pi_geometry_request (pi_form_window.h) with
// the element's pi_field_rec; PI_OP_WIDGET_GET_SIZE: pi_size_request.
// PI_OP_GRID_CELL_RECT (0xD03): a grid member's field node and element in,
// the cell's rectangle out in form coordinates (right and bottom exclusive).
struct pi_grid_cell_request {
  pi_field_node *node;
  fld_element *element;
  int32_t left, top, right, bottom;
};
// PI_OP_BOX_GET_RECT (0x607): the rectangle with the title, and the insets.
struct pi_box_rect_request {
  void *box;  // pi_box_rec
  int16_t x, y, width, height;
  int16_t top, bottom, left, right;
};
// PI_OP_OBJECT_CELLS (0xC10): columns and lines that fit a size in driver
// units, and the driver's note for the object. The driver fills what it
// knows and leaves the rest.
struct pi_object_cells_request {
  int16_t kind;  // object kind: 2 field, 3 display text, 4 box
  void *object;  // the presentation record (field element, label, grid box)
  int16_t width, height;
  int32_t columns, lines;  // out: the cells that fit the size (0: unknown)
  int32_t note;            // out: the driver's note for the object (0: none)
};

// PI_OP_AREA_SIZE (0x703) and PI_OP_AREA_INVALIDATE (0x704): a field box's
// rectangle in driver units (size: its origin, width and height 0).
struct pi_area_request {
  void *area;  // pi_area_rec
  int16_t x, y, width, height;
};

// Object bounds and resizing. The object request is {int16_t kind (2 field,
// 3 display text, 4 box); object pointer}.
struct pi_object_request {
  int16_t kind;
  void *object;
};
// The object's window rectangle in driver units (fields: the union of their
// onscreen elements' windows, or the first that answers when `all` is 0).
// 0, or -3 for another kind, no presentation record or no answer.
int pi_object_bounds(void *object_request, int all, int *x, int *y, int *width, int *height);
// Fills the element rectangle request of element `element_number` (from 1).
int pi_element_rect(int element_number, void *request);
// (pi_box_bounds: pi/pi_boxes.h.)
int pi_object_resize(void *object, int x, int y, int width, int height, int rebuild,
                     int whole_length, int horizontal, int vertical);
int pi_stretch_layout_areas(pi_form_rec *form);

// Resizing objects with the form window.
struct pi_resize_entry {
  void *object;  // null ends the array
  int16_t x, x_anchor, width;
  int32_t new_width;
  int16_t y, y_anchor, height;
  int32_t new_height;
  int16_t min_width, min_height;
  int16_t max_width, max_height;
  int16_t resizes_horizontally, resizes_vertically;
};
// Builds the entries of the screen's resizable objects (ended by a null
// object; free() it), sorted by y then x when asked; the count.
int pi_resize_collect(scr_record *screen, pi_resize_entry **out, int sort);
int pi_screen_has_resizables(scr_record *screen);
int pi_form_min_size(pi_form_rec *form, int *width, int *height);
int pi_resize_objects(pi_form_rec *form, int old_height, int old_width, int new_height,
                      int new_width);
// The distribution itself, on entries sorted by y then x: every entry's new
// width and height for a change of (delta_width, delta_height). 0, or -1
// when a row band is not valid (nothing is changed then).
int pi_resize_distribute(pi_resize_entry *entries, int count, int delta_width,
                         int delta_height);
// The change to apply on one axis: old and new window size, the form's area
// size, its minimum and whether the window is scrolled on the axis.
int pi_resize_delta(int old_size, int new_size, int area, int minimum, int scrolled);

// Window geometry.
// The viewport record of PI_N_SCREEN_VIEWPORT and PI_N_POSITION_RECORD.
struct pi_viewport_record {
  scr_record *screen;
  int32_t first_line, first_column, last_line, last_column;
};
// The data of a form's deferred geometry work.
struct pi_geometry_entry {
  int32_t below_window_id;  // the screen below on the window stack; 0 none
  pi_viewport_record viewport;
  int32_t had_window;       // a window outside design mode when recorded
  int32_t centre;           // centre the window in the work area
};
enum { PI_FOLLOW_RECORDED = 0x1, PI_FOLLOW_ARMED = 0x4 };
struct pi_follow_state {
  int32_t flags;
  int32_t element;    // 0: the element under the cursor
  int32_t window_id;
  pi_viewport_record viewport;
};
pi_follow_state *pi_follow(void);
int pi_viewport_changed(void *viewport);
int pi_rescale_requested(void *request);
int pi_center_request(void *screen);
int pi_follow_record(void *viewport, int unused_a, int unused_b);
void pi_follow_arm(void);
// A window goes: a follow position recorded for it is forgotten.
void pi_follow_forget(int window_id);
int pi_form_fits_desktop(pi_form_rec *form);
int pi_form_scroll_to(pi_form_rec *form, int x, int y);
// Keeps a scroll position within the viewport's cell range.
int pi_scroll_limits(pi_form_rec *form, int *x, int *y);
// Sets the screen's viewport from the window's size and scroll.
int pi_viewport_from_window(pi_form_rec *form, int full);

// Form sizing.
// The request of PI_N_SCREEN_EXTENT: raised to the cells the objects need.
struct pi_cell_extent_request {
  scr_record *screen;
  int32_t columns, lines;
};
int pi_screen_cell_extent(void *request);
// The largest right and bottom edge of the form's objects as the driver has
// them (at least 1 by 1); -2 without a window.
int pi_form_extent(pi_form_rec *form, int *width, int *height);
int pi_form_set_area_size(pi_form_rec *form, int width, int height);
int pi_form_set_window_size(pi_form_rec *form, int width, int height);
int pi_form_reapply_size(pi_form_rec *form);
// Fits the window to the objects' extent (the action behind sm_win_shrink).
int pi_form_shrink(pi_form_rec *form);
// A value with unit in driver units; the largest int when it cannot be had.
int pi_attr_driver_units(pi_form_rec *form, const char *text, int vertical);
// Exported, and script functions: the current screen laid out again from
// its cells; its window shrunk to its objects.
int sm_adjust_area(void);
int sm_win_shrink(void);

// The action of deferred geometry work: the window sized, placed on the
// desktop and scrolled to the viewport of `entry` (null: the size applied
// again only).
int pi_window_geometry(pi_form_rec *form, pi_geometry_entry *entry);

// At the end of every flush: the window scrolls (or moves on the desktop)
// so that the recorded cursor position is visible.
void pi_follow_cursor(void);

}

// Box graphics: the presentation records of a screen's boxes (rectangles,
// lines, layout areas, grid frames, charts and tab decks), their geometry in
// driver units from their presentation attributes, their creation through the
// driver, the update bits the driver carries out at the next flush, charts,
// and the accessors the driver and the layout read them with.
#pragma once

#include <cstdint>

#include "pi/pi_records.h"

struct pi_form_rec;
struct pi_display_rec;
struct pi_color_rec;
struct obj_box;
struct scr_record;
struct ext_edit_record;

extern "C" {

// Box kinds, from the type word's bits 0x08 to 0x100.
enum {
  PI_GK_RECT = 0, PI_GK_HLINE = 1, PI_GK_VLINE = 2, PI_GK_AREA = 3,
  PI_GK_GRID = 4, PI_GK_CHART = 5, PI_GK_DECK = 6
};

// Update bits, carried out by the driver on PI_OP_BOX_LAYOUT.
enum : uint32_t {
  PI_BU_COLORS = 0x1,
  PI_BU_STYLE = 0x2,
  PI_BU_4 = 0x4,        // rectangles and layout areas only
  PI_BU_8 = 0x8,        // rectangles and layout areas only
  PI_BU_HIDDEN = 0x10,
  PI_BU_32 = 0x20,      // rectangles and layout areas only
  PI_BU_ATTR54 = 0x40,
  PI_BU_ATTR55 = 0x80,
  PI_BU_CHART_REBUILD = 0x800,  // rebuilt and drawn
  PI_BU_CHART_DRAW = 0x1000,    // drawn
  PI_BU_GRID = 0x2000,          // grid geometry changed
  PI_BU_DECK = 0x4000           // tab deck relayout
};

// Box flags.
enum { PI_BF_NO_CONTAINER = 0x1, PI_BF_CHART_REBUILD = 0x2, PI_BF_GRID_RESIZED = 0x8 };

struct pi_box_rec {
  pi_record_head head;       // tag 4 on the box's chain, the driver's drawing node
  obj_box *box;
  pi_form_rec *form;
  pi_display_rec *display;   // while the record is built or refreshed
  uint8_t border_style;      // the style code of edit 88; 11 without one
  uint8_t kind;              // PI_GK_
  int16_t x, y;              // -1 until computed
  int16_t end_x, end_y;      // inclusive
  float horiz_anchor, vert_anchor;
  void *layout_context;      // while the box is a container in a layout pass
  int16_t min_horiz_space, min_vert_space;  // -1 when not given
  int16_t horiz_margin, vert_margin;        // -1 when not given
  int16_t horiz_shrinking, vert_shrinking;  // 'D' by default
  pi_color_rec *colors;      // owned
  uint32_t pending;          // PI_BU_ bits
  uint32_t flags;            // PI_BF_ bits
  int16_t stored_x, stored_y, stored_end_x, stored_end_y;  // attributes 41, 42, 47, 46
  int16_t grid_width, grid_height;
  int16_t stored_grid_width, stored_grid_height;           // attributes 39, 40
  int16_t resize_horiz, resize_vert;                       // attribute-1 bits 29, 30
  int16_t min_width, min_height;
  int16_t max_width, max_height;
  uint16_t row_margin;       // grids only
};

// The request of PI_OP_BOX_KIND: the record, the drawing variant out.
struct pi_box_kind_request {
  pi_box_rec *box;
  int32_t variant;  // 1 plain, 2 three-dimensional
};

int pi_boxes_create(pi_form_rec *form);
int pi_boxes_create_windows(pi_form_rec *form);
int pi_boxes_create_added(pi_form_rec *form);
int pi_box_new(pi_form_rec *form, obj_box *box);
int pi_box_create_window(pi_box_rec *record);
int pi_box_destroy(pi_box_rec *record, int arg);
void pi_boxes_destroy(pi_form_rec *form, int arg);
void pi_box_lists_clear(pi_form_rec *form);
int pi_graphic_schedule_update(void *box, int bit);
void pi_box_flush(pi_form_rec *form);
void pi_box_geometry(pi_box_rec *record);
void pi_box_refresh_geometry(pi_box_rec *record);
int pi_box_prop_changed(pi_box_rec *record, int attribute);
// The box-drawing setting: set unless value is -1; the setting.
int pi_box_setting(int value);

// Drawing areas of field widgets.
int pi_field_box_attach(void *field_node);
int pi_field_box_detach(void *field_node, int close_mode);

// Charts.
int pi_chart_create(pi_box_rec *record);
int pi_chart_draw(pi_box_rec *record);
void pi_chart_mark(pi_box_rec *record);
int pi_chart_redraw(pi_box_rec *record);

// Accessors.
pi_box_rec *pi_graphic_record(obj_box *box);
obj_box *pi_graphic_core_object(pi_box_rec *record);
void *pi_graphic_driver_data(pi_box_rec *record);
void pi_graphic_set_driver_data(pi_box_rec *record, void *driver_record);
int pi_graphic_border_style(pi_box_rec *record);
// The kind of a box by its type word (a record keeps it in `kind`).
int pi_graphic_kind(obj_box *box);
int pi_graphic_hidden(pi_box_rec *record);
int pi_graphic_update_pending(pi_box_rec *record, int bit);
const char *pi_graphic_display_string(pi_box_rec *record, int item);
obj_box *pi_screen_first_box(scr_record *screen);
obj_box *pi_box_next(obj_box *box);
int pi_box_count(scr_record *screen);
// A box's rectangle in driver units (ends inclusive).
struct pi_box_bounds_rec {
  int16_t x, end_x, y, end_y;
};
int pi_box_bounds(obj_box *box, int keep, pi_box_bounds_rec *out);
int pi_box_cells(obj_box *box, int *start_line, int *start_column, int *end_line, int *end_column);
const ext_edit_record *pi_box_edit(obj_box *box, int type);
const char *pi_object_title(obj_box *box);
int pi_box_edit56(obj_box *box);
int pi_box_style_bits(obj_box *box);
int pi_object_is_chart(obj_box *box);

// Notification handlers (0xF00, 0xF01); the argument is the box.
int pi_n_box_new(void *box);
int pi_n_box_free(void *box);
}

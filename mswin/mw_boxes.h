// Box graphics of the Windows driver: boxes, lines and field frames have no
// windows; the form window draws them from a list of drawing nodes when it
// paints. Grids, charts and tab decks keep their window in their node.
#pragma once

#include <cstdint>

#include "mswin/graphics/mw_graphics.h"

struct mw_form_rec;

extern "C" {

// A pen as GDI describes it (LOGPEN): style, width (0 one pixel), colour.
struct mw_logpen {
  uint32_t style;
  int32_t width_x, width_y;
  uint32_t color;
};

struct mw_draw_node {
  void *object;           // the presentation box record, or the field's area
  mw_form_rec *form;
  void *field_record;     // an area's field (presentation record of its first occurrence), else null
  int32_t raster_mode;    // R2_COPYPEN, or R2_NOTMERGEPEN for a hollow uncoloured frame
  mw_logpen pen;
  mw_logbrush brush;
  int32_t x, y, width, height;  // form coordinates
  void *window;           // chart or tab deck window
  const char *foreground; // colour texts of the pen and the fill
  const char *background;
  uint8_t color_flags;    // bit 0: the window-frame colour when the pen has none
  uint8_t text_flags;     // the colour record's flags (system names, inherited background)
  void *grid_window;
  mw_draw_node *next;
  int32_t chart_drawn;
  void *chart_bitmap;
};

enum { MW_R2_NOTMERGEPEN = 2, MW_R2_COPYPEN = 13 };
// The pseudo kind of field frames and invalidation without the line rules.
enum { MW_NODE_AREA_KIND = 255 };
// The colour-flag bit of a node that frames a field's area.
enum { MW_NODE_AREA = 0x80 };

// Node list of a form (the head is the form record's `nodes`).
mw_draw_node *mw_draw_node_new(int style, void *object, mw_form_rec *form, void *field_record);
void mw_draw_node_free(mw_draw_node *node);
// The kind of the node's object (lines 1 and 2; areas count as 0).
int mw_draw_node_kind(const mw_draw_node *node);
int mw_draw_node_3d(const mw_draw_node *node);
void mw_draw_node_colors(mw_draw_node *node);
void mw_draw_node_release_colors(mw_draw_node *node);
// The colour a box is filled with: its fill, else the form's background,
// else the window colour.
uint32_t mw_draw_node_fill(const mw_draw_node *node);
void mw_draw_node_set_rect(mw_draw_node *node, int x, int y, int width, int height, int kind);
void mw_draw_node_invalidate(int kind, mw_draw_node *node);
void wc_draw_node(mw_draw_node *node, void *dc);
// Draws the nodes of a form that lie on `card` (null: on no card).
void wc_draw_nodes(mw_form_rec *form, void *card, void *dc);
// Frees every node of the form (when its window goes).
void wc_form_free_nodes(mw_form_rec *form);

// The box and area ops.
int wc_box_attach(void *data, int arg);
int wc_box_create_window(void *data, int arg);
int wc_box_detach(void *data, int arg);
int wc_box_kind(void *data, int arg);
int wc_box_place(void *data, int arg);
int wc_box_layout(void *data, int arg);
int wc_box_get_rect(void *data, int arg);
int wc_area_attach(void *data, int arg);
int wc_area_detach(void *data, int arg);
int wc_area_invalidate(void *data, int arg);
// data: the chart's box colours (display/chart_render.h), 8-bit channels out.
int wc_box_color_pair(void *data, int arg);

// The request of wc_area_invalidate.
struct mw_area_rect_request {
  void *area;
  int16_t x, y, width, height;
};

}  // extern "C"

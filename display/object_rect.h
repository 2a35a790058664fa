// Where an object lies on its screen, and which box contains it: its
// character rectangle and, under a graphical driver, the rectangle the
// driver measures.
#pragma once

#include <cstdint>

struct obj_box;
struct scr_record;

extern "C" {

struct disp_rect_request {
  int16_t kind;  // the object's obj_kind
  int16_t item;  // not used here
  void *object;
  int16_t left, top, right, bottom;                  // character cells, inclusive
  int16_t gui_left, gui_top, gui_right, gui_bottom;  // filled in by the driver
  int32_t gui_valid;                                 // set by the driver when the GUI rectangle is filled
};

// 1 when the object has a rectangle (a tab card: inside its deck's frame; a
// field: its first element to its last element's end; a display text: its
// row and columns; a box: its corners), 0 for other kinds and a card
// without its record.
int disp_object_rect(void *object, disp_rect_request *out);
// 0 when the box strictly encloses the request's rectangle, 1 when that
// rectangle starts before the box's (row, then column), -1 otherwise.
int disp_rect_encloses(obj_box *box, const disp_rect_request *request);
// 1 when the object has a rectangle that the box strictly encloses.
int disp_object_inside(void *object, obj_box *box);
// The innermost box of the kinds in `mask` (box flags 0x10, 0x40, 0x80,
// 0x100) enclosing the object, or null.
obj_box *disp_container_of(void *object, uint32_t mask);
obj_box *disp_container_search(disp_rect_request *request, uint32_t mask);
// 1 when the box is no candidate container for an object on `card`.
int disp_container_skip(obj_box *box, void *card, uint32_t mask);
// The last box of the kinds in `mask`, not hidden by cards, overlapping the
// rectangle; null when none.
obj_box *disp_box_at(scr_record *screen, uint32_t mask, int top, int left, int bottom, int right);

}  // extern "C"

// The kinds whose colours an enclosed object takes: boxes, grids and decks.
enum : uint32_t { DISP_CONTAINER_COLOURS = 336 };

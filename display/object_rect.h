// Where an object lies on its screen: its character rectangle and, under a
// graphical driver, its presentation rectangle in pixels.
#pragma once

extern "C" {

struct disp_rect {
  int left, top, right, bottom;  // character cells of the screen, inclusive
  // Presentation rectangle in pixels, filled in by the driver; 0 without one.
  int pi_left, pi_top, pi_width, pi_height;
  void *object;
};

// 1 when the object has a position (a field: its first element to its last
// element plus its length; a tab card: inside its border; a display text:
// its row and columns; a box: its corners), 0 for other kinds.
int disp_object_rect(void *object, disp_rect *out);

}  // extern "C"

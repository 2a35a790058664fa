// Character display: the indicator state of shifting fields and scrolling
// arrays that the drawing shows (more data to the left, right, above or
// below, or a position scale), in the layout the scrolling arrays keep it:
// per element of a shifting field and per column of a scrolling array a byte
// with 0x10 (the cell before / above may carry an indicator), 0x20 (the cell
// after / below may), 0x01 (more before / above), 0x02 (more after / below).
#pragma once

#include <cstdint>

#include "screen/objects.h"

namespace fw::display {

enum { IND_LEFT_CELL = 0x10, IND_RIGHT_CELL = 0x20, IND_MORE_LEFT = 0x01, IND_MORE_RIGHT = 0x02 };
// The scale position when no position can be shown.
enum { IND_NO_POSITION = 255 };

// A shifting field's state: whether it shifts, whether it shows a shift bar
// (a position scale) instead of arrows, and the bar's position.
struct ShiftState {
  bool shifts = false;
  bool bar = false;
  int position = IND_NO_POSITION;
};
ShiftState shift_state(const fld_record *field);
// The indicator byte of one element of a shifting field.
uint8_t shift_element_byte(const fld_element *element);

// A scrolling array's state: whether it scrolls, whether it shows a scroll
// bar instead of arrows, and the bar's position.
struct ScrollState {
  bool scrolls = false;
  bool bar = false;
  int position = IND_NO_POSITION;
};
ScrollState scroll_state(const fld_record *field);
// The indicator byte of one column (0 .. length - 1) of a scrolling array.
uint8_t scroll_column_byte(const fld_record *field, int column);

// Whether a cell of a screen (screen coordinates) may carry an indicator:
// inside the screen, off a bordered screen's edge, under no display text
// and no element.
bool cell_free(const scr_record *screen, int row, int col);

// The field's box (edit 17: style, a spare byte, the title), or null.
const uint8_t *field_box(const fld_record *field, int *length);

}  // namespace fw::display

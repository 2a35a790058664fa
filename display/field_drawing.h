// Character display: the pieces of field and box drawing that the grid
// drawing shares.
#pragma once

#include <cstdint>

#include "screen/objects.h"

namespace fw::display {
// One row of a box object drawn as a plain box: corners, lines, sides and
// its title.
void draw_box_row(scr_record *window, obj_box *box, int row, int from, int to);
// An element's text drawn with its first character at display column
// `col`, clipped to [from, to]; `stripe` gives it the select transform of a
// striped current row.
void draw_element_at(scr_record *window, fld_element *element, int col, int from, int to, bool stripe);
// A horizontal scroll bar of n cells with thumb value t (0: every inner
// cell shows the thumb).
void draw_hbar(int from, int to, int col, int n, int t, uint32_t attr);
// One cell of a vertical scroll bar: row i (from 1) of n, thumb t.
char vbar_char(int i, int n, int t);
// A grid frame with its members' cells, on one row.
void draw_grid(scr_record *window, obj_box *grid, int row, int from, int to);
}  // namespace fw::display

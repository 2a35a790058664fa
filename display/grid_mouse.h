// Grids in character mode: the mouse on a grid's frame scroll bars.
#pragma once

struct obj_box;

extern "C" {
// 0 when a grid of the current screen took the mouse event, 1 otherwise
// (always 1 under a GUI driver or without a current screen).
int grid_mouse_click(void);
// A click on a grid's vertical scroll bar; nonzero when the grid scrolled.
int grid_vscroll_click(obj_box *grid, int row, int column);
// A click on a grid's horizontal scroll bar; 1 when it was on the bar.
int grid_hscroll_click(obj_box *grid, int row, int column);
// Moves (move nonzero) or resizes a column dragged by its header; 1 when a
// move or resize was made. The callback, when given, hears of it first.
struct fld_record;
struct scr_record;
typedef void (*grid_drag_fn)(int move, scr_record *screen);
int grid_header_drag(obj_box *grid, fld_record *member, int move, grid_drag_fn callback);
}

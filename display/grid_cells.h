// Grid widgets: what the character display and a presentation driver need
// of a grid: title texts, cell extents, marking, horizontal scrolling and
// the header-click action.
#pragma once

#include <cstdint>

#include "screen/objects.h"

struct edit_item_ref;

extern "C" {

// Settings the drivers read.
int grid_row_separators(obj_box *grid);
int grid_column_separators(obj_box *grid);
int grid_stripe_current_row(obj_box *grid);
int grid_hor_scroll_bar(obj_box *grid);
int grid_vert_scroll_bar(obj_box *grid);
int grid_current_row(obj_box *grid);
int grid_column_move_resize(obj_box *grid);

// Cells and titles. Buffers hold at least the width returned plus a NUL.
edit_item_ref *grid_cell_value(edit_item_ref *ref, obj_box *grid, int row, int column);
int grid_row_title_text(obj_box *grid, int row, char *buffer);
int grid_column_title_text(obj_box *grid, int column, char *buffer);
// The edit of the element's field, else (for a member) its grid's.
const uint8_t *grid_member_edit(const fld_element *element, int type, int *data_len);
int grid_element_extent(const fld_element *element, int *first_row, int *first_col, int *last_row,
                        int *last_col);
int grid_screen_to_cell(obj_box *grid, int *row, int *column, int *offset);
int grid_cell_offset_at(const fld_element *element, int column);
int grid_column_offset(const fld_element *element, int column);
int grid_visible_data_width(obj_box *grid);

// Marks and painting.
void grid_mark_member(fld_record *member);
void grid_mark_scroll_area(obj_box *grid);
void grid_paint_separators(obj_box *grid, int first_column, int last_column, int character, uint32_t attribute);
void grid_hscroll_bar(obj_box *grid, int *row, int *first_column, int *length, int *thumb);

// Horizontal scrolling.
void grid_hscroll_step(obj_box *grid, int direction);
void grid_settle_hscroll(const fld_element *cursor);

// The header-click action: the column's sort function, called with the
// widget's object id.
int grid_auto_sort_column(int element_number);

}  // extern "C"

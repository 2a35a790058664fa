// Grid widgets: a grid box's settings as the layer and the driver read them,
// and the two layout changes a user makes on a grid (column moves, widths).
#pragma once

#include "pi/pi_boxes.h"
#include "pi/pi_field.h"

// Declares the calls that read a grid's settings and change its columns. Those taking an obj_box
// or fld_record work on the core's objects; those taking a pi_box_rec or pi_field_node unwrap the
// layer's records and pass on to the first kind. Columns are numbered from 0.
struct obj_box;

extern "C" {
obj_box *pi_grid_of_field(fld_record *field);
int pi_field_in_grid(fld_record *field);
int pi_object_is_grid(obj_box *box);
int pi_grid_member_index(fld_record *field);
// Passing -1 for n asks for the row title column.
fld_record *pi_grid_column(obj_box *grid, int n);
fld_record *pi_grid_row_title_column(obj_box *grid);
int pi_grid_column_count(obj_box *grid);
int pi_grid_for_each_member(obj_box *grid, int (*fn)(fld_record *, int, void *), void *data);
// The position goes to the core as it is, so it counts from 1, unlike the other column numbers
// here. A null grid gives -1.
int pi_grid_insert_member(obj_box *grid, fld_record *member, int position);
int pi_grid_rows_setting(obj_box *grid);
int pi_grid_first_member_count(obj_box *grid);
int pi_grid_length(obj_box *grid);
int pi_grid_frozen_columns(obj_box *grid);
int pi_grid_row_titles(obj_box *grid);
int pi_grid_column_titles(obj_box *grid);
int pi_grid_highlights_current_row(obj_box *grid);
int pi_grid_move_resize_allowed(obj_box *grid);
int pi_grid_current_occurrence(obj_box *grid);
int pi_grid_height_rows(obj_box *grid);
int pi_grid_width_columns(obj_box *grid);
pi_box_rec *pi_grid_record_of_field(pi_field_node *node);
pi_field_node *pi_grid_column_node(pi_box_rec *grid, int n);
int pi_grid_column_index(pi_field_node *node);
int pi_grid_first_column(pi_field_node *node);
int pi_grid_width(pi_box_rec *grid);
int pi_grid_onscreen_rows(pi_box_rec *grid);
int pi_grid_has_title_row(pi_box_rec *grid);
int pi_grid_fixed_columns(pi_box_rec *grid);
int pi_grid_row_titles_of(pi_box_rec *grid);
int pi_grid_size(pi_box_rec *grid, int *width, int *height);
// Gives 1 also when the column is already at the target, 0 when the move is refused.
int pi_grid_move_column(pi_field_node *node, int target);
int pi_grid_set_column_width(pi_field_node *node, int width);
}

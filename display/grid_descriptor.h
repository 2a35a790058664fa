// Grid widgets: the grid descriptor (extension tag 14 of a grid frame) and
// the grid services the object model's property handlers call.
#pragma once

#include <cstdint>

#include "screen/objects.h"

enum {
  GRID_DESCRIPTOR_TAG = 14,
  GRID_UNLIMITED = 2147483647,  // max_occurrences without a limit
  GRID_MEMBERS_MAX = 64         // members the interim member table holds
};

extern "C" {

// A member's link back to its grid (extension tag 263).
struct grid_link {
  ext_node node;
  obj_box *grid;
};

// Settings of one grid; the property handlers read and write them directly.
struct grid_descriptor {
  ext_node node;  // tag 14
  obj_box *grid;
  int32_t current_row;
  int32_t onscreen_rows;
  int32_t width;  // data area inside the frame (property `length`)
  int32_t hor_scroll_bar;
  int32_t max_occurrences;  // GRID_UNLIMITED: no limit
  int32_t scroll_increment;
  int32_t vert_scroll_bar;
  int32_t circular;
  int32_t focus_protection;
  int32_t no_validation;
  int32_t row_separators;
  int32_t column_separators;
  int32_t column_move_resize;
  int32_t row_titles;     // 0 none, 1 row numbers, 2 the first member titles the rows
  int32_t column_titles;  // 0 none, 1 numbered, 2 lettered, 3 title texts
  int32_t frozen_columns;
  int32_t stripe_current_row;
  int32_t onscreen_columns;
  int32_t title_width;
  int32_t member_count;
  fld_record *members[GRID_MEMBERS_MAX];  // member order: member 1 is the first column
};

// The grid's descriptor, made from the box's size on first use; null for a
// box that is no grid frame or when memory runs out.
grid_descriptor *grid_descriptor_get(obj_box *grid);
// Makes a widget member `position` (1-based; 0 or less appends) of a grid and
// joins it to the grid's synchronised group; 0, or -1.
// With no grid it takes the widget out of its grid; 0 also when it was in none.
int grid_add_member(obj_box *grid, fld_record *field, int position);
// Gives a copied grid frame the source's grid settings, without members;
// 0, or -1 when either box is no grid frame.
int grid_copy_descriptor(obj_box *from, obj_box *to);
// True for the widget types a grid takes as members: dynamic labels,
// single-line texts and list boxes.
int grid_member_type_ok(int widget_type);
fld_record *grid_member_at(obj_box *grid, int n);
int grid_member_count(obj_box *grid);
// Last row and column (0-based) the grid covers with its frame and titles.
void grid_extent(obj_box *grid, int *last_row, int *last_col);
// The onscreen rows and display width that fit the grid's rectangle; 0, or
// -1 for a box that is no grid frame.
int grid_fit_size(obj_box *grid, int *rows, int *width);
// Rows a grid can show below its header.
int grid_rows_capacity(obj_box *grid);
// New onscreen rows and width; 0, or -1 for a size below 1 or a refused
// group change.
int grid_resize(obj_box *grid, int rows, int width);
void grid_align_members(obj_box *grid);
void grid_redraw_contents(obj_box *grid);
// The synchronised group of the grid's first member, null without members.
grp_sync *grid_sync_group(obj_box *grid);
// Nonzero when the grid may join a synchronised group.
int grid_can_join_sync(obj_box *grid, grp_sync *group);
// The grid takes the group's rows, maximum, increment and circular setting.
int grid_sync_from_group(obj_box *grid, grp_sync *group);
void grid_set_current_row(obj_box *grid, fld_record *member, int row);

}  // extern "C"

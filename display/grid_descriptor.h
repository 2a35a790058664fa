// Grid widgets: the grid descriptor (extension tag 14 of a grid box), its
// members (field widgets shown as columns), their layout and the current row.
#pragma once

#include <cstdint>

#include "screen/objects.h"

enum {
  GRID_DESCRIPTOR_TAG = 14,
  GRID_UNLIMITED = 2147483647,  // max_occurrences without a limit
  GRID_BLOCK_STEP = 10          // the member block grows by this many entries
};

extern "C" {

// A member's link back to its grid (extension tag 263).
struct grid_link {
  ext_node node;
  obj_box *grid;
};

// One member, kept in member order.
struct grid_member_entry {
  fld_record *member;
  int32_t offset;  // of its column from the data area's left edge; 0 when not shown
  int32_t width;   // its display length; 0 when not shown
};

struct grid_descriptor {
  ext_node node;  // tag 14
  obj_box *grid;
  grid_member_entry *members;  // inside the shared block, null without members
  const fld_element *settled;  // last element whose horizontal scroll was settled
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
  int32_t hscroll;       // horizontal scroll of the scrolling part, in characters
  int32_t frozen_width;  // title column and frozen columns with their separators
  int32_t total_width;   // all displayed columns with their separators
  int32_t max_hscroll;
  int32_t scroll_width;  // width - frozen_width
  int32_t hthumb;        // 0 computed; > 0 being dragged; < 0 last dragged position
  int32_t *column_map;   // width entries: 1-based display position shown there, 0 none
  int32_t *offset_map;   // width entries: offset inside that cell
  int32_t title_width;
  int32_t onscreen_columns;
  int32_t capacity;       // entries allocated
  int32_t member_count;
  int32_t displayed_count;
  fld_record **display_order;  // start of the shared block: capacity pointers, then the entries
};

// The grid's descriptor (made when missing); null for a box that is no grid.
grid_descriptor *grid_descriptor_get(obj_box *grid);
// Creates the descriptor from the box's grid edit (93, then removed) or its size.
int grid_descriptor_create(obj_box *grid);
int grid_copy_descriptor(obj_box *from, obj_box *to);
void grid_drop_layout(obj_box *grid);
int grid_alloc_column_maps(obj_box *grid);

// Membership.
int grid_add_member(obj_box *grid, fld_record *field, int position);
int grid_insert_member(obj_box *grid, fld_record *field, int display_column);
void grid_remove_member(obj_box *grid, fld_record *field);
int grid_member_type_ok(int widget_type);

// Queries.
int grid_member_index(fld_record *field);
int grid_member_display_index(fld_record *field);
fld_record *grid_member_at(obj_box *grid, int n);
fld_record *grid_column_member(obj_box *grid, int n);
int grid_member_count(obj_box *grid);
int grid_column_count(obj_box *grid);
int grid_onscreen_rows(obj_box *grid);
int grid_column_titles(obj_box *grid);
int grid_row_titles(obj_box *grid);
int grid_title_width(obj_box *grid);
int grid_rows_in_use(obj_box *grid);
typedef int (*grid_entry_fn)(grid_member_entry *entry, int index, void *data);
int grid_for_each_entry(obj_box *grid, grid_entry_fn callback, void *data);
int grid_member_compare(const fld_element *a, const fld_element *b);
int grid_member_focus_protected(fld_record *field);
int grid_member_unenterable(fld_record *field);
int grid_member_hidden(fld_record *field);
int grid_member_hidden_any(fld_record *field);
int grid_holds_current(obj_box *grid);

// Geometry and layout.
void grid_extent(obj_box *grid, int *last_row, int *last_col);
int grid_fit_size(obj_box *grid, int *rows, int *width);
int grid_max_onscreen_rows(obj_box *grid);
int grid_resize(obj_box *grid, int rows, int width);
void grid_place_member(obj_box *grid, fld_record *field);
void grid_align_members(obj_box *grid);
void grid_layout_columns(obj_box *grid);
void grid_relayout_of_member(fld_record *field);
void grid_build_maps(grid_descriptor *g);
int grid_first_data_row(obj_box *grid);
int grid_cell_column(const fld_element *element, int offset);
int grid_element_column(const fld_element *element, int column);

// Synchronised group and current row.
grp_sync *grid_sync_group(obj_box *grid);
int grid_sync_agrees(obj_box *grid, grp_sync *group);
void grid_sync_push(grid_descriptor *g, grp_sync *group);
int grid_sync_from_group(obj_box *grid, grp_sync *group);
void grid_set_current_row(obj_box *grid, fld_record *member, int row);
void grid_share_current_row(obj_box *grid, int old_index, int new_index);
void grid_follow_occurrence(fld_element *element);
void grid_ring_follow_row(fld_scroll_info *ring, int position, int delta);

}  // extern "C"

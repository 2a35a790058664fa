// Grids: the services the object model calls.
#pragma once

struct obj_box;
struct fld_record;

extern "C" {
// The grid box a widget belongs to (extension tag 263), null when none.
obj_box *grid_of_member(fld_record *field);
// Calls `callback` (member, 1-based index, data) for each member of a grid
// until one answers nonzero; that answer, else 0.
typedef int (*grid_member_fn)(fld_record *member, int index, void *data);
int grid_for_each_member(obj_box *grid, grid_member_fn callback, void *data);
}

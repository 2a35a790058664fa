// Grids: membership lookups.
#include "display/grids.h"

extern "C" {

// PENDING: grids (grid_of_member reads the tag-263 membership and
// grid_for_each_member the grid's member table); until grids exist no widget
// belongs to a grid.
obj_box *grid_of_member(fld_record *) { return nullptr; }
int grid_for_each_member(obj_box *, grid_member_fn, void *) { return 0; }

}

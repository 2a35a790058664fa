// Grids: membership lookups.
#include "display/grids.h"

#include "display/grid_descriptor.h"

extern "C" {

// Finds a field's grid through the link record in its extension data, and walks a grid's members
// from 1 until a callback answers nonzero.
obj_box *grid_of_member(fld_record *field) {
  if (!field) return nullptr;
  auto *link = reinterpret_cast<grid_link *>(ext_find(&field->ext, EXT_GRID));
  return link ? link->grid : nullptr;
}

int grid_for_each_member(obj_box *grid, grid_member_fn callback, void *data) {
  if (!callback) return 0;
  for (int n = 1; n <= grid_member_count(grid); ++n)
    if (int r = callback(grid_member_at(grid, n), n, data)) return r;
  return 0;
}

}

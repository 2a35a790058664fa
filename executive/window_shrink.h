// Squeezing the current screen to its contents.
#pragma once

#include <cstdint>

struct fld_record;
struct obj_box;

extern "C" {
// Drops empty trailing array occurrences and the rows and columns they leave
// empty; 0, -1 without a screen, or the driver's answer to the new size.
int sm_shrink_to_fit(void);
// Examines the given rows and columns (maps: 0 not examined, 1 removable,
// 2 keep).
void edit_shrink_scan(uint8_t *row_map, uint8_t *col_map, int first_row, int last_row, int first_col,
                      int last_col);
// 1 when nothing occupies the cell (elements beyond their field's kept count
// are free), else 0.
int edit_shrink_cell_free(int row, int col);
// Frees the box and examines its rows and columns again.
void edit_shrink_drop_box(uint8_t *row_map, uint8_t *col_map, obj_box *box);
// The largest number of occurrences in use in the field's synchronised ring.
int edit_ring_occurrences(fld_record *field);
}

// Field, group, grid and tab-card entry and exit processing, and the
// local-data-block transfers around screen changes.
#pragma once

struct fld_element;
struct obj_box;

extern "C" {
// The exit cascade run before the cursor goes to `target` (null: leaving
// the screen): field exit, grid row exit, group exit, grid exit, card exits
// while each allows it; the last result.
int grp_exit_toward(int reason, int validate, fld_element *target);
// Entry processing of the current group; nonzero when it acted.
int grp_enter(int reason);
// Exit of the entered group; validation of group n (from 1); validation
// (when asked) and exit of the entered group. Results: 0 go on, 1 go on
// (the cursor moved), -1 refused (cursor or screen changed), -2 refused.
int grp_exit(int reason);
int grp_validate(int group, int reason);
int grp_exit_pending(int reason, int validate);
// Validates the named group: -2 no such group, -1 refused, else 0.
int sm_n_gval(const char *name);
// The event a group function is running for, or null outside one.
struct grp_func_event {
  int flags;         // the reason with the group's state bits
  const char *name;  // the group's name
};
const grp_func_event *grp_current_event(void);
// Grid events (results as for groups).
int grid_enter(int reason);
int grid_exit(int reason);
int grid_row_enter(int reason);
int grid_row_exit(int reason);
int grid_validate(fld_element *element, int reason);
// 0 for a field outside grids.
int grid_validate_field(int field, int reason);
int grid_exit_pending(int reason, int validate);
// The entered grid row of the current screen (0 none) and the row an
// element of a grid member stands for.
int grid_entered_row(void);
int grid_elem_row(const fld_element *element);
// The PR_NO_VALIDATION value of the element's grid (0 outside grids).
int grid_no_validation(fld_element *element);
// The current element's grid (null none) and its element index + 1.
obj_box *grid_current(int *index);
// The event a grid function is running for, or null outside one.
struct grid_func_event {
  int field;       // field number of the grid's first column
  int unused;
  int occurrence;  // the row
  int reason;
};
const grid_func_event *grid_current_event(void);
// Entry processing of the current field.
int val_field_enter(int reason);
// Stores the current screen's fields into their local data blocks.
int sm_lstore(void);
// Loads the current screen's fields from their local data blocks and clears
// its reload mark.
int sm_allget(int flag);
// Puts the cursor on field n (at its start); sm_home on the first field.
int sm_gofield(int field);
int sm_home(void);
}

// Field, group, grid and tab-card entry and exit processing, and the
// local-data-block transfers around screen changes.
#pragma once

struct fld_element;

extern "C" {
// Exit processing of the current field's group, grid and tab card before the
// cursor leaves them; nonzero refuses the move.
int grp_exit_check(int reason, int validate, fld_element *element);
// Entry processing of the current group; nonzero when it acted.
int grp_enter(int reason);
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

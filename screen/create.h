// Creating, copying and deleting fields, groups and widgets.
#pragma once

#include <cstddef>

#include "screen/objects.h"

// Result codes of the object API.
enum {
  OBJ_E_COPY = -2,
  OBJ_E_NO_OBJECT = -3,
  OBJ_E_NOT_ALLOWED = -10,
  OBJ_E_NO_FIT = -103
};

extern "C" {

fld_element *scr_field_from_template(const fld_element *tmpl, int row_step, int col_step,
                                     size_t edit_bytes);
fld_record *fld_copy_into(scr_record *screen, fld_record *field);
void fld_delete(fld_record *field);
grp_record *grp_copy_into(scr_record *screen, grp_record *group, int reuse);
void grp_delete(grp_record *group);
fld_scroll_info *fld_make_scrolling(fld_record *field, int max_occurs, int flags, int incr);
// Takes the field out of scrolling: its synchronised group, its store and its
// scroll record go.
void fld_drop_scrolling(fld_record *field);
void scr_rebuild(scr_record *screen);
void scr_renumber(scr_record *screen);
void scr_store_buttons(scr_record *screen);
scr_record *scr_make_current(scr_record *screen);
int sm_obj_copy_id(int target_id, int object_id);
int sm_obj_delete_id(int object_id);
// The same with reference texts naming target and object.
int sm_obj_copy(const char *target, const char *object);
int sm_obj_delete(const char *object);
int obj_move_by(void *object, int rows, int cols);
// Moves a field to a row and column (a tab card stays where it is); 0, or
// the field-setting error.
int fld_move_to(fld_record *field, int row, int col);

// Appends a field's elements to its screen's element table, numbered after
// the last one; 0, or -1 when memory runs out.
int scr_append_elements(scr_record *screen, fld_record *field);
// Appends a group to the screen's group table in the next slot.
int scr_append_group(scr_record *screen, grp_record *group);
// Links a field to a group (tag 258); 0 or -1.
int fld_group_attach(fld_record *field, grp_record *group);
// Frees a field record that is on no screen table, with all it holds.
void fld_free_record(fld_record *field);

}  // extern "C"

// Field geometry and setting changes through the field API (sm_fset and its
// addressing forms), string edits set on items, and field resizing.
#pragma once

struct edit_item_ref;
struct fld_record;

extern "C" {

// Changes one FD_ setting of the item; 0, or -1 refused or failed (the item
// unchanged). `internal` skips the screen-size checks, the notifications
// and the final rebuild.
int edit_fset_ref(edit_item_ref *ref, int code, int value, int internal);
int sm_fset(int field, int code, int value);
int sm_n_fset(const char *name, int code, int value);
int sm_e_fset(const char *name, int element, int code, int value);
int sm_i_fset(const char *name, int occurrence, int code, int value);
int sm_o_fset(int field, int occurrence, int code, int value);
int edit_fset_by_id(int space, int id, int occurrence, int code, int value);

// Sets (text) or removes (null) the string edit of code 768..827 (edit type
// code - 768) on a field or group; texts are cut to 252 characters.
int edit_str_ext_set(edit_item_ref *ref, int code, const char *text);
int edit_str_ext_set_num(int field, int code, const char *text);
int edit_str_ext_set_name(const char *name, int code, const char *text);
int edit_str_ext_set_elem(const char *name, int element, int code, const char *text);
int edit_str_ext_set_occ(const char *name, int occurrence, int code, const char *text);
int edit_str_ext_set_numocc(int field, int occurrence, int code, const char *text);
int edit_str_ext_set_id(int space, int id, int occurrence, int code, const char *text);

// Grows a field by the column and row differences of the two corners,
// moving the fields, texts and boxes right of and below it.
int edit_fld_resize(int field, int start_row, int start_col, int end_row, int end_col);
int edit_fld_resize_name(const char *name, int start_row, int start_col, int end_row, int end_col);
}

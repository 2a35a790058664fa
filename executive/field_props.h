// Field property calls: data type, lengths, null, yes and no tests, amount
// stripping, protection, attributes and group items, in every addressing
// form of the field API. Each form builds a reference and calls one worker.
#pragma once

#include <cstdint>

struct edit_item_ref;
struct fld_record;
struct fld_element;
struct fld_scroll_info;
struct scr_record;
struct edit_amount_format;

extern "C" {

// Protection bits of an element or occurrence.
enum { EDIT_EPROTECT = 1, EDIT_TPROTECT = 2, EDIT_CPROTECT = 4, EDIT_VPROTECT = 8, EDIT_PROTECT_ALL = 15 };

// The protection nibble of four edit-bit bytes: byte 2's, or byte 3's when
// the occurrence keeps its own (OPROTECT).
int edit_protection(const uint8_t *bits);
// A field's maximum data length: its shift length when it shifts, else its
// display length; radio buttons and check boxes 4 less (their decoration).
int edit_fld_data_length(const fld_record *field);

int sm_ftype(int field, int *precision);
int sm_n_ftype(const char *name, int *precision);
int sm_length(int field);
int sm_n_length(const char *name);
int sm_dlength(int field);
int sm_n_dlength(const char *name);
int sm_e_dlength(const char *name, int element);
int sm_i_dlength(const char *name, int occurrence);
int sm_o_dlength(int field, int occurrence);

int edit_ref_is_yes(const edit_item_ref *ref, int no);
int sm_null(int field);
int sm_n_null(const char *name);
int sm_e_null(const char *name, int element);
int sm_i_null(const char *name, int occurrence);
int sm_o_null(int field, int occurrence);
int edit_null_by_id(int id, int occurrence);
int sm_is_yes(int field);
int sm_n_is_yes(const char *name);
int sm_e_is_yes(const char *name, int element);
int sm_i_is_yes(const char *name, int occurrence);
int sm_o_is_yes(int field, int occurrence);
int edit_is_yes_by_id(int id, int occurrence);
int sm_is_no(int field);
int sm_n_is_no(const char *name);
int sm_e_is_no(const char *name, int element);
int sm_i_is_no(const char *name, int occurrence);
int sm_o_is_no(int field, int occurrence);
int edit_is_no_by_id(int id, int occurrence);
// By object id in an id space: 1 when the occurrence holds the yes (no)
// character, or is null; else 0 (also for no such object).
int edit_obj_is_yes(int space, int id, int occurrence);
int edit_obj_is_no(int space, int id, int occurrence);
int edit_obj_is_null(int space, int id, int occurrence);

// Strips the amount format off text in place, or off the item's own text
// read into a rotating scratch buffer when text is null; null for no item.
char *sm_strip_amt_ptr(int field, char *text);
char *sm_n_strip_amt_ptr(const char *name, char *text);
char *sm_e_strip_amt_ptr(const char *name, int element, char *text);
char *sm_i_strip_amt_ptr(const char *name, int occurrence, char *text);
char *sm_o_strip_amt_ptr(int field, int occurrence, char *text);

// Protection changes; 0, or -1 for a field number outside the screen.
int sm_1protect(int field, int mask);
int sm_n_1protect(const char *name, int mask);
int sm_e_1protect(const char *name, int element, int mask);
int sm_1unprotect(int field, int mask);
int sm_n_1unprotect(const char *name, int mask);
int sm_e_1unprotect(const char *name, int element, int mask);
int sm_protect(int field);
int sm_n_protect(const char *name);
int sm_e_protect(const char *name, int element);
int sm_unprotect(int field);
int sm_n_unprotect(const char *name);
int sm_e_unprotect(const char *name, int element);
int sm_aprotect(int field, int mask);
int sm_n_aprotect(const char *name, int mask);
int sm_aunprotect(int field, int mask);
int sm_n_aunprotect(const char *name, int mask);
void edit_fld_protect_bits(fld_element *first, int mask, int set);

// Attribute changes; 0, or -1 for an item of a kind the call does not take.
int edit_elem_set_attr(edit_item_ref *ref, int attr, int mask);
int edit_occ_set_attr(edit_item_ref *ref, int attr, int mask);
int sm_mod_attr(int field, int attr, int mask);
int sm_n_mod_attr(const char *name, int attr, int mask);
int sm_e_mod_attr(const char *name, int element, int attr, int mask);
int sm_i_mod_attr(const char *name, int occurrence, int attr, int mask);
int sm_o_mod_attr(int field, int element, int attr, int mask);
int sm_chg_attr(int field, int attr);
int sm_n_chg_attr(const char *name, int attr);
int sm_e_chg_attr(const char *name, int element, int attr);
int sm_i_chg_attr(const char *name, int occurrence, int attr);
int sm_o_chg_attr(int field, int element, int attr);
int edit_achg_mask(int field, int attr, int mask);
int sm_achg(int field, int attr);
int sm_n_achg(const char *name, int attr);
int sm_e_achg(const char *name, int element, int attr);
int sm_i_achg(const char *name, int occurrence, int attr);
int sm_o_achg(int field, int occurrence, int attr);

// Protection tests: the bits of the mask that are set.
int edit_elem_protection(const fld_element *element, int mask);
int edit_occ_protection(scr_record *screen, int field, int occurrence, int mask);
int edit_occ_protection_cur(int field, int occurrence, int mask);
int edit_last_cprotected_occ(fld_scroll_info *scroll);

// Groups and group items.
int edit_group_by_name(const char *name);
int edit_group_item_to_fld(int group, int item, int *occurrence);
int edit_fld_to_group_item(int field, int occurrence, int *item);
int sm_i_gtof(const char *group, int item, int *occurrence);
char *sm_ftog(int field, int *item);
char *sm_n_ftog(const char *name, int *item);
char *sm_e_ftog(const char *name, int element, int *item);
char *sm_i_ftog(const char *name, int occurrence, int *item);
char *sm_o_ftog(int field, int occurrence, int *item);
// The text of an object's name edit; null when it has none.
const char *edit_obj_name(const void *object);
// 1 when the occurrence counts as empty for skipping empty list occurrences.
int nav_occ_is_empty(int field, int occurrence, int widget_type);
}

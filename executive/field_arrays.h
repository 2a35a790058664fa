// Array operations of the field value API: sizes, occurrences in use,
// clearing, inserting, deleting and copying occurrences, and the character
// access to word-wrapped arrays.
#pragma once

struct edit_item_ref;
struct fld_record;

extern "C" {
int sm_size_of_array(int n);
int sm_n_size_of_array(const char *name);
int sm_max_occur(int n);
int sm_n_max_occur(const char *name);
int sm_num_occurs(int n);
int sm_n_num_occurs(const char *name);
int sm_clear_array(int n);
int sm_n_clear_array(const char *name);
int sm_1clear_array(int n);
int sm_n_1clear_array(const char *name);
int sm_o_ioccur(int n, int occ, int count);
int sm_i_ioccur(const char *name, int occ, int count);
int sm_o_doccur(int n, int occ, int count);
int sm_i_doccur(const char *name, int occ, int count);
int sm_copyarray(int target, int source);
int sm_n_copyarray(const char *target, const char *source);

// Word-wrapped arrays: the array's text as one wrapped text.
int sm_gwrap(char *buffer, int n, int size);
int sm_n_gwrap(char *buffer, const char *name, int size);
int sm_o_gwrap(char *buffer, int n, int occ, int size);
int sm_i_gwrap(char *buffer, const char *name, int occ, int size);
int sm_pwrap(int n, const char *text);
int sm_n_pwrap(const char *name, const char *text);
int sm_o_pwrap(int n, int occ, const char *text);
int sm_i_pwrap(const char *name, int occ, const char *text);
int sm_ww_read(int n, char *buffer, int size, int offset);
int sm_n_ww_read(const char *name, char *buffer, int size, int offset);
int sm_ww_length(int n);
int sm_n_ww_length(const char *name);
int sm_ww_write(int n, const char *text, int offset);
int sm_n_ww_write(const char *name, const char *text, int offset);

// Reference-level workers.
int edit_max_occurrences(edit_item_ref *ref);
int edit_num_occurrences(edit_item_ref *ref);
int edit_ref_size_of_array(edit_item_ref *ref);
// Clears every occurrence (flag 0: also the arrays synchronised with a
// field); -1 for a null reference or a read-only local data block.
int edit_clear_array(edit_item_ref *ref, int flag);
// Inserts count blank occurrences before the reference's occurrence (count
// > 0) or deletes -count from it; the number done, -1 for other items, a bad
// occurrence or a failed store.
int edit_occ_insert_delete(edit_item_ref *ref, int count);
// Clears a field array (flag 0: and its synchronised partners); 0, or -2
// when the occurrence store cannot be cleared.
int edit_clear_field_array(fld_record *field, int flag);
// The protection bits that keep an occurrence from being cleared (CPROTECT,
// 4, at start; 0 clears everything): sets them when mask >= 0; the bits in
// force before.
int edit_clear_mask(int mask);
// Empties a scrolling array's occurrence store (ring nonzero: its
// synchronised partners' too), leaving the elements; 0 or -1.
int edit_clear_field_store(fld_record *field, int ring);
// Occurrences in use of a field: the highest that is neither empty nor null.
int edit_fld_num_occurrences(fld_record *field);
// The same operations on the object an id names (id space, object id).
int edit_obj_clear_array(int space, int id, int flag);
int edit_obj_max_occurrences(int space, int id);
int edit_obj_num_occurrences(int space, int id);
int edit_obj_insert_delete(int space, int id, int occurrence, int count);
// Inserts count occurrences before the occurrence.
int edit_obj_ioccur(int space, int id, int occurrence, int count);
int edit_obj_occurrence(int space, int id);
int edit_ww_ref_read(edit_item_ref *ref, char *buffer, int size, int offset);
int edit_ww_ref_length(edit_item_ref *ref);
int edit_ww_ref_write(edit_item_ref *ref, const char *text, int count, int offset);
int edit_ww_ref_put(edit_item_ref *ref, const char *text, int clear);
}

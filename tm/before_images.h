// Before images and change state of a table view's occurrences.
//
// A table view fetched for update keeps the blocks of occurrences it fetched
// and, for every occurrence touched since, one before image: the values of
// its key and select columns just before the first change. From them the
// SAVE learns which rows changed, which are new, which were deleted and
// whether a key changed, and the generated UPDATE and DELETE bind the old
// key and version values into their WHERE clauses.
#pragma once

#include "tm/tm_records.h"

extern "C" {

// One fetched block of occurrences.
struct tm_bi_range {
  tm_bi_range *next;
  int first;  // first occurrence
  int last;   // last occurrence
};

// One value cell of an image: the text of one flag-1 entry of the key or
// select list, in list order (an entry whose text names no field has an
// empty cell, so that the cells after it stay in step).
struct tm_bi_cell {
  tm_bi_cell *next;
  char *text;  // heap, never null
};

// Change states of an image.
enum {
  TM_BI_STALE = -1,       // to be computed at the next request
  TM_BI_UNCHANGED = 0,
  TM_BI_CHANGED = 1,      // key columns unchanged: UPDATE
  TM_BI_NEW = 2,          // in no fetched range: INSERT
  TM_BI_DELETED = 3,      // a deleted image: DELETE
  TM_BI_KEY_CHANGED = 4,
  TM_BI_KEY_EMPTIED = 5   // a key column changed and the new key is empty
};

// One before image; the images of a table view form a list in creation
// order. A deleted image holds its deleted-image number (1 to the count) in
// `occurrence`.
struct tm_bi_node {
  tm_bi_node *next;
  tm_bi_node *previous;
  int state;                  // TM_BI_*
  int occurrence;
  tm_bi_cell *key_values;     // cells of the key list
  tm_bi_cell *select_values;  // cells of the select list
};

// A SAVE iterator over the images of a table view.
struct tm_delta_iter {
  tm_delta_iter *next;
  tm_bi_node *current;  // image it stands on, null at the end
  char name[12];        // "Delta%4.4d"
};

// Restarting, dropping and recording fetched blocks (current table view).
int sm_bi_initialize(void);
int sm_bi_reinitialize(void);
int tm_bi_copy_as_new(void);
int tm_bi_forget(void);
int tm_bi_view(void);
int tm_bi_drop(void);
int sm_bi_copy(void);
int tm_bi_fetch_end(void);
// Adds one occurrence to the record's fetched ranges; 0 or -1.
int set_status(tm_tv_info *record, int occurrence);
// Sorts and merges overlapping ranges; ranges that merely touch stay apart.
void tm_bi_normalize(tm_tv_info *record);
// Captures the cells of a list at an occurrence (all empty with `empty`);
// null with *error set (-19, -3) when it cannot, null with 0 for no cells.
tm_bi_cell *save_bi(tm_col_entry *list, int occurrence, tm_tv_info *record, int empty, int *error);
void tm_bi_cells_free(tm_bi_cell *cells);

// Change state of the current occurrence (TM_OCC; negative: a deleted image).
int sm_bi_compare(void);
// The change state of one image, computed when stale.
int tm_bi_state(tm_tv_info *record, tm_bi_node *image);
// The image of an occurrence that is not deleted, or deleted image n (-n).
tm_bi_node *tm_bi_find(tm_tv_info *record, int occurrence);
// Appends an image; unlinks and frees one (iterators standing on it move on).
void tm_bi_append(tm_tv_info *record, tm_bi_node *image);
void tm_bi_free_image(tm_tv_info *record, tm_bi_node *image);
void tm_bi_free_images(tm_tv_info *record);
void tm_bi_free_ranges(tm_tv_info *record);

// SAVE iteration.
const char *tm_delta_open(void);
int tm_delta_next(const char *name);
void tm_delta_close(const char *name);
int tm_bi_deleted_count(void);

// Old values for scripts, installed functions and the binding.
char *sm_i_get_tv_bi_data(const char *field, int occurrence, const char *tv_name);
char *sm_o_get_tv_bi_data(int field, int occurrence, const char *tv_name);
char *sm_i_get_bi_data(const char *field, int occurrence);
char *sm_o_get_bi_data(int field, int occurrence);
char *sm_bi_getval(const char *reference);
int sm_tm_old_bi_context(int flag);
int sm_tm_set_save_backward(int flag);
// The binding's lookups of "@bi" names (by field name or number; the
// deleted forms take the deleted-image number).
const char *tm_bi_bind_by_name(const char *field, int occurrence);
const char *tm_bi_bind_by_number(int field, int occurrence);
const char *tm_bi_bind_deleted_by_name(const char *field, int occurrence);
const char *tm_bi_bind_deleted_by_number(int field, int occurrence);
// Installs (1) or removes (0) the four lookups in the database manager.
void tm_bi_install_lookups(int on);

// Occurrence counts (kind 1-4) and status bits of a table view.
enum { TM_OCC_KNOWN = 1, TM_OCC_EMPTY = 2, TM_OCC_UPDATED = 4 };
int tm_tv_occ_count(void *tv_object, int kind);
int tm_tv_occ_status(void *tv_object, tm_tv_info *record, int occurrence);
int tm_tv_name_occ_status(const char *tv_name, int occurrence);

}  // extern "C"

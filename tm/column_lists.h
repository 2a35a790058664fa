// Column lists of a table view's runtime record: which widget, expression or
// other table view supplies each column of the generated SELECT, INSERT,
// UPDATE and DELETE, which columns form the key, and the version columns.
//
// The lists are built from the TM properties of the table view, its member
// widgets and the link to its parent; the SQL generator reads them as built.
#pragma once

#include "tm/tm_records.h"

// Where a foreign column's value comes from (tm_col_entry::source_kind).
enum { TM_SRC_SAME_SERVER = 0, TM_SRC_CAPTURED = 1, TM_SRC_CONSTANT = 2 };

// Type classes of a column (tm_col_entry::type_class).
enum { TM_CLASS_NONE = 0, TM_CLASS_INT = 3, TM_CLASS_REAL = 8, TM_CLASS_OTHER = 256 };

// Bits of tm_tv_info::special_cols.
enum { TM_SPECIAL_INSERT = 1, TM_SPECIAL_UPDATE = 2, TM_SPECIAL_COND = 4 };

// How tm_col_find compares.
enum { TM_FIND_COLUMN = 0, TM_FIND_TEXT = 1 };

extern "C" {

// Rebuilds the five lists, the table name, the updatable flag and the
// special bits of a record whose lists are empty; 0 or a TM error code
// (-1, -3, -15, -17, -18, -24, -26). On failure the lists stay empty.
int rd_nonselect_info(const char *tv_name, tm_tv_info *record, void *link);
// Entries for the join columns of the record's link, newest first; *result
// 0, -3 or -15 (null then).
tm_col_entry *get_relation_cols(tm_tv_info *record, tm_col_entry *select_list, tm_col_entry *key_list,
                                int *result);
// What a join relation of the link assigns to the column: a widget name or a
// constant (valid until the next call), null when nothing does. *value, when
// given, receives the captured value that goes with it, or null.
const char *tm_relation_source(void *link, const char *column, const char **value);
// The same, with the record of the table view owning the returned widget
// (null for a constant) in *source_tv.
const char *tm_key_source(const char *column, void *link, tm_tv_info **source_tv, const char **value);
// Which text supplies a column of a table view in the current transaction;
// null when none (or the table view has no record).
const char *tm_tv_column_source(void *tv_object, const char *column, const char **value);
// The record, in the current transaction, of the table view the named field
// (a name or "#" and a field number) belongs to.
tm_tv_info *tm_field_tv_info(const char *field_name);
// The first entry whose column (TM_FIND_COLUMN) or text (TM_FIND_TEXT) is the name.
tm_col_entry *tm_col_find(int by, const char *name, tm_col_entry *list);
// Frees the table name, the five lists, the fetched ranges and the images.
void tm_tv_info_clear(tm_tv_info *record);
// Frees the table name and the five lists only, and zeroes the special bits.
void tm_tv_lists_free(tm_tv_info *record);
// A list's entries and their texts.
void tm_col_list_free(tm_col_entry *list);
// The expression a version column takes on INSERT and on UPDATE (valid
// until the next call); 0, -24 (not a field) or -26 (not a number type).
int dm_vcv_initial(const char **expression, const char *widget);
int dm_vcv_incremental(const char **expression, const char *widget);
// Named integers of the transaction models (the name is kept as given).
int tm_named_int_set(int value, const char *name);
int tm_named_int_get(const char *name);

}  // extern "C"

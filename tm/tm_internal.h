// Transaction manager internals shared by its files.
#pragma once

#include <string>
#include <vector>

#include "tm/tm.h"
#include "tm/tm_records.h"
#include "tm/tm_state.h"

struct scr_record;
struct fld_record;
struct obj_table_view;

// TM property numbers of the database properties the manager reads
// (property id minus 1024).
enum tm_prop_number {
  DM_CHTABLE = 5, DM_DEFAULT_TRAN = 6, DM_COLUMN = 30, DM_DELPFIRST = 37, DM_DISTINCT = 41,
  DM_NO_RECORD = 43, DM_OBJ_KIND = 47, DM_GROUP_BY = 49, DM_HAVING = 61,
  DM_INCLIFNULL = 65, DM_INSELECT = 75, DM_INSPFIRST = 82, DM_HOOK_FN = 62, DM_LTYPE = 95,
  DM_JTYPE = 97, DM_PKEY = 110, DM_PKEYSORT = 115, DM_PTABLE = 120, DM_RELATIONS = 125,
  DM_ROOT = 135, DM_SELEXPRESSION = 140, DM_SORT = 146, DM_TBLNAME = 155, DM_TRAN_MODEL = 157,
  DM_UPDATABLE = 165, DM_UPDPFIRST = 172, DM_WHERE = 180, DM_INWHERE = 185,
  DM_VALIDATIONLINK = 190, DM_REGENERATE_INS_SQL = 197, DM_REGENERATE_UPD_SQL = 198,
  DM_FETCH_DIRECTIONS = 220, DM_COUNT_SELECT = 222, DM_COUNT_THRESHOLD = 223,
  DM_COUNT_WARNING = 224,
  DM_ININSERT = 70, DM_INSEXPRESSION = 80, DM_INUPDATE = 85, DM_UPDEXPRESSION = 170,
  DM_SYNC = 200, DM_INUPDWHERE = 205, DM_INDELWHERE = 210, DM_VERCOL = 215
};

// What the database property layer tells tm_prop_changeable about the object.
struct tm_prop_request {
  int kind;      // obj_kind
  void *object;
};

// The traversal context a walk saves and puts back.
struct tm_context {
  char name[32];  // current table view, empty when none
  int occ;        // its TM_OCC
  void *link;     // its link
  int scope;      // the transaction's scope
};

extern "C" {

// ---- reporting ----
// sm_tm_error with a caller, a catalog message and a value: "%s %d".
int tm_report_value(const char *caller, int message, int value, int severity);

// ---- keys and records (keys.cpp, transactions.cpp) ----
tm_transaction *tm_current_transaction(void);
// A key's value as text or integer whatever its length ("" and 0 without a transaction).
std::string tm_key_text(int key);
int tm_key_int(int key);
tm_tv_info *tm_current_tv(void);
tm_tv_info *get_tv(const char *name);
tm_tv_info *tm_lookup_tv(const char *name);
void *tm_current_tv_object(void);
void *tm_current_link(void);
tm_tv_info *tm_link_parent_tv(void *link);
int tm_tracking_mode(int mode);
void tm_root_current(void);
void tm_save_context(tm_context *out);
void tm_restore_context(const tm_context *context);
int tm_current_mode(void);
const char *tm_find_root(void);

int tm_screen_has_transaction(void *screen);
// Frees the current transaction; its status, message and text come back.
void tm_free_transaction(int *status, int *message, std::string *text);
// Frees a record's column lists, table name, fetched ranges and images.
void tm_tv_info_clear(tm_tv_info *record);
// The record a table-view object's tag-7 node names, in any transaction.
tm_tv_info *tm_tv_info_of_object(void *tv_object);
// The record of a table-view object in the current transaction, or null.
tm_tv_info *tm_tv_info_find(void *tv_object);

// ---- dispatch (dispatch.cpp) ----
int hook_call(int level, int event);
int sm_tm_checker(int result);
// Calls a function by name with a call text: 0 with *value set (and
// *is_int 1 for an integer result), else a message number.
int tm_call_named(const char *text, int *value, int *is_int);

// ---- property records (prop_records.cpp, prop_objects.cpp) ----
const char *tm_prop_text(ext_node **object, int number, int n);
int tm_prop_count(ext_node **object, int number);
int tm_prop_put(ext_node **object, int number, const char *text, int n);
int tm_prop_append(ext_node **object, int number, const char *text);
const char *tm_tv_prop(void *tv, int number, int n);
int tm_tv_prop_count(void *tv, int number);
const char *tm_obj_prop(void *object, int number, int n);
const char *tm_field_prop(int field, int number, int n);
int tm_field_prop_put(int field, int number, int n, const char *text);
const char *tm_obj_name(void *object);
const char *tm_obj_name_or_empty(void *object);
const char *tm_obj_label(void *object);
obj_table_view *tm_find_object(const char *name);
obj_table_view *tm_find_tv_on(const char *name, scr_record *screen);
fld_record *tm_find_link(const char *name);
obj_table_view *tm_first_tv(scr_record *screen);
obj_table_view *tm_next_tv(obj_table_view *tv);
fld_record *tm_tv_first_member(obj_table_view *tv);
fld_record *tm_next_member(fld_record *widget);
obj_table_view *tm_member_tv(fld_record *widget);
fld_record *tm_first_link(scr_record *screen);
fld_record *tm_next_link(fld_record *link);
const char *tm_link_child_of(const char *tv_name, fld_record *link);
int tm_fldno_of_name(const char *name);
int tm_is_yes(const char *text);
int tm_prop_changeable(int number, const tm_prop_request *request);

// ---- traversal lists (tvlist.cpp) ----
int tm_tvlist_open(tm_tvlist **out, const char *start, void *link);
int tm_tvlist_build(tm_tvlist **out, const char *start, void *link);
int tm_tvlist_save_order(tm_tvlist **out, const char *start, void *link, int kind);
void tm_tvlist_next(tm_tvlist *list, const char **name, void **link);
int tm_tvlist_level(tm_tvlist *list);
void tm_tvlist_free(tm_tvlist *list);
int tm_tvlist_add(tm_tvlist *list, const char *name, void *link, int level);

// ---- the slots the manager fills in lower layers (layer_hooks.cpp) ----
void tm_fill_layer_hooks(void);

}  // extern "C"

namespace fw::tm {
// A link as the root search sees it: its parent and child table views.
struct LinkPair {
  std::string parent;
  std::string child;
};
}  // namespace fw::tm

// The root search's steps over the screen's links (find_root.cpp).
std::vector<fw::tm::LinkPair> tm_order_links(const std::vector<fw::tm::LinkPair> &screen_order);
// The single root of ordered links among the screen's table views; empty when none.
std::string tm_root_of_links(const std::vector<fw::tm::LinkPair> &ordered, scr_record *screen);

namespace fw::tm {
// Copies at most 31 characters into a 32-byte name field.
void copy_name(char (&out)[32], const char *text);
// A heap copy for a text key, null for an empty text; false when memory ran out.
bool set_heap_text(char **slot, const char *text);
}  // namespace fw::tm

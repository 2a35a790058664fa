// Database properties: the property module at id base 1024.
//
// The settings of the database and transaction managers and the table-view
// structure of a screen, as properties of the application, screens, widgets,
// link widgets and table views. Stored values are TM property records on
// the objects (number = id - 1024); the transaction manager owns those
// records and its runtime state and answers the module through
// dbm_tm_services, which it fills when its layer's slots are filled.
#pragma once

#include <string>
#include <vector>

struct ext_node;
struct scr_record;

// Property ids of the module (1024 + TM property number).
enum {
  PR_DB_BASE = 1024,
  PR_BI_STRING = 1027, PR_DI_STRING = 1028, PR_CHILD = 1029, PR_DEFAULT_TRAN = 1030,
  PR_COLUMN_LENGTH = 1034, PR_COLUMN_PRECISION = 1039, PR_COLUMN_SCALE = 1044,
  PR_COLUMN_TYPE = 1049, PR_COLUMN_NAME = 1054, PR_COLUMNS = 1059, PR_NUM_COLUMNS = 1060,
  PR_DELETE_ORDER = 1061, PR_NUM_DEL_IMAGES = 1062, PR_DISTINCT = 1065, PR_GROUP_BY = 1073,
  PR_HAVING = 1085, PR_FUNCTION = 1086, PR_WHERE_USE_IF_NULL = 1089, PR_USE_IN_INSERT = 1094,
  PR_USE_IN_SELECT = 1099, PR_INSERT_EXPRESSION = 1104, PR_INSERT_ORDER = 1106,
  PR_USE_IN_UPDATE = 1109, PR_TYPE = 1119, PR_JOIN_TYPE = 1121, PR_CLASS = 1128,
  PR_PRIMARY_KEY = 1134, PR_PARENT = 1144, PR_RELATIONS = 1149, PR_REL_PARENT = 1150,
  PR_REL_OP = 1151, PR_REL_CHILD = 1152, PR_ROOT = 1159, PR_SELECT_EXPRESSION = 1164,
  PR_SELECT_SET_VALID = 1169, PR_SORT_WIDGETS = 1170, PR_TABLE = 1179, PR_MODEL = 1181,
  PR_UPDATABLE = 1189, PR_UPDATE_EXPRESSION = 1194, PR_UPDATE_ORDER = 1196,
  PR_WHERE_OPERATOR = 1204, PR_USE_IN_WHERE = 1209, PR_SELECT_HANDLING = 1210,
  PR_INSERT_HANDLING = 1211, PR_UPDATE_HANDLING = 1212, PR_DELETE_HANDLING = 1213,
  PR_VALIDATION_LINK = 1214, PR_SELECT_FORCE_VALID = 1219, PR_REGENERATE_INS_SQL = 1221,
  PR_REGENERATE_UPD_SQL = 1222, PR_SYNCHRONIZATION = 1224, PR_SEL_FUNC_NAME = 1225,
  PR_INS_FUNC_NAME = 1226, PR_UPD_FUNC_NAME = 1227, PR_DEL_FUNC_NAME = 1228,
  PR_IN_UPDATE_WHERE = 1229, PR_CONTINUE_FUNC_NAME = 1230, PR_SAVE_FUNC_NAME = 1231,
  PR_IN_DELETE_WHERE = 1234, PR_VERSION_COLUMN = 1239, PR_FETCH_DIRECTIONS = 1244,
  PR_COUNT_RESULT = 1245, PR_COUNT_SELECT = 1246, PR_COUNT_THRESHOLD = 1247,
  PR_COUNT_WARNING = 1248, PR_PRIMARY_KEY_UPDATE = 1249, PR_TV = 1274, PR_SV = 1275,
  PR_NUM_FIELDS = 1276, PR_FIELD = 1277, PR_PARENT_LINK = 1278, PR_NUM_CHILDREN = 1279,
  PR_NUM_KEY_COLUMNS = 1280, PR_KEY_FIELD = 1281, PR_KEY_CONSTANT = 1282, PR_NUM_SVS_BELOW = 1283,
  PR_SV_BELOW = 1284, PR_NUM_TVS = 1285, PR_NUM_TVS_BELOW = 1286, PR_TV_BELOW = 1287,
  PR_NUM_SV_FIELDS = 1288, PR_SV_FIELD = 1289, PR_NUM_FIELDS_BELOW = 1290, PR_FIELD_BELOW = 1291,
  PR_NUM_RELATIONS = 1292, PR_NUM_SORTS = 1293, PR_BI_STATUS = 1294, PR_SOURCE_OCC = 1295,
  PR_MAX_FETCHES = 1296, PR_MAX_ROWS_PER_FETCH = 1297, PR_TM_CLEAR_FAST = 1298,
  PR_TM_PROTECT_ELEMENTS = 1299, PR_CONN_POOL_SIZE = 1300, PR_TM_APPLY_CLASS_CHANGES = 1301,
  PR_TM_ANSI_OUTER_JOINS = 1302, PR_TM_ANSI_JOINS = 1303
};

extern "C" {

// What the module asks of the transaction manager. Empty slots answer as
// a screen without transactions would.
struct dbm_tm_services {
  // TM property records on an object's extension chain.
  const char *(*prop_text)(ext_node **object, int number, int n);
  int (*prop_count)(ext_node **object, int number);
  int (*prop_put)(ext_node **object, int number, const char *text, int n);
  // 1 when the property may change now on the object (of kind `kind`).
  int (*prop_changeable)(int number, int kind, void *object);
  // The names of a traversal list from a table view of the current screen:
  // kind 1 the select views of its tree, 3 the table views its select
  // serves. 0 or a message number.
  int (*tv_list)(int kind, const char *start, std::vector<std::string> *names);
  // The current transaction's root table-view object, null when none.
  void *(*root_tv)(void);
  // The current table view's server view (TM_SV_NAME), "" when none.
  const char *(*sv_name)(void);
  // The table view's parenting occurrence when it has a runtime record in
  // the current transaction: 0 and *occ, else -1.
  int (*parenting_occ)(void *tv_object, int *occ);
  // Primary-key column n (from 1) of the table view's key structure:
  // 0 with its source text, -105 without key structure, -7 past the end,
  // -1 without source. With n 0 the count of key columns, or -105.
  int (*key_source)(void *tv_object, int n, std::string *source);
  // The three words of a relation text; the number found.
  int (*relation_words)(const char *text, std::string words[3]);
  // Screen's default transaction; the widget's before-image text of an
  // occurrence and its text in delete image n; the table view's deleted
  // image count, occurrence status bits and occurrence counts (kind 1-4);
  // the style of a widget applied for the current mode.
  const char *(*screen_tran_name)(scr_record *screen);
  int (*bi_text)(void *widget, int occurrence, int image, std::string *text);
  int (*deleted_images)(void *tv_object);
  int (*occ_status)(void *tv_object, int occurrence);
  int (*occ_count)(void *tv_object, int kind);
  int (*apply_class)(void *widget);
};
void dbm_set_tm_services(const dbm_tm_services *services);

// Registers the module (start-up of the database manager).
int dbm_register_db_props(void);
// Drops the cache slots that hold a table view.
void dbm_tvlist_cache_drop(void *tv_object);
// Clears the select widgets of the table views the current server view
// serves (one occurrence, or all with -1); the list build's result.
int dbm_clear_select_widgets(int occurrence);

// Application settings: each takes a value and returns the setting in
// force; a value outside the range is ignored (-1 asks only).
int dm_set_tm_clear_fast(int value);
int dm_set_tm_protect_elements(int value);
// The settings the transaction manager reads, by property id.
int dbm_db_setting(int property);

}  // extern "C"

namespace fw::dbms {

// One cache slot of an indexed structure property.
struct PropCache {
  void *tv = nullptr;              // the table view last asked, null when empty
  int index = 0;                   // index last answered
  std::vector<void *> answers;     // the objects of the walk, in order
};

// The module's part of the manager's state.
struct DbProps {
  // Application settings.
  int tm_clear_fast = 9999;
  int regenerate_insert_sql = 0;
  int regenerate_update_sql = 0;
  int primary_key_update = 0;
  int tm_protect_elements = 0;
  int tm_apply_class_changes = 0;
  int tm_ansi_joins = 0;
  int tm_ansi_outer_joins = 0;
  // Cache slots of field, child, sv_below, tv_below, field_below, tv, sv_field.
  PropCache cache[7];
  int walks = 0;  // structure walks made (the cache is seen working by it)
};

}  // namespace fw::dbms

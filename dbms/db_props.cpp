// Database properties: registration, the application settings and the
// stored properties of screens, widgets, link widgets and table views.
#include "dbms/db_props.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "dbms/db_props_internal.h"
#include "dbms/dbm_state.h"
#include "screen/objects.h"
#include "screen/properties/property_registry.h"

using namespace fw::dbms;
using namespace fw::dbms::props;

namespace {

// Starts with null function pointers, so the code here tests a service before calling it.
// dbm_set_tm_services fills or clears the whole set.
dbm_tm_services g_tm{};

// ---- value tables ----
const ValueName kYesNo[] = {{"N", 0}, {"Y", 1}};
// The first row of a value table doubles as the default: value_of returns it for a stored text
// that matches no row. Reordering rows can therefore change what is read.
const ValueName kHandling[] = {{"Sql", 0}, {"Invoke", 2}, {"Nothing", 3}};
const ValueName kJoinType[] = {{"inner", 0}, {"left", 1}, {"right", 2}, {"full", 3}};
const ValueName kFetchDirections[] = {{"-default-", 0}, {"-none-", 4}, {"Up/Down-all modes", 1},
                                      {"Down only-all modes", 2}, {"Up/Down-view mode", 3}};
// The empty text has its own value, so a property that was not set reads as 9999 and not as "N".
// Writing 9999 stores the empty text again.
const ValueName kYesNoUnset[] = {{"N", 0}, {"Y", 1}, {"", 9999}};
const ValueName kLinkType[] = {{"srv", 0}, {"seq", 1}};
// An empty text reads as -1, while an unknown operator falls back to the first row, "=".
const ValueName kWhereOperator[] = {
    {"=", 0},        {"<>", 1},          {"<", 2},        {"<=", 3},          {">", 4},
    {">=", 5},       {"in", 6},          {"like", 7},     {"like%", 8},       {"%like%", 9},
    {"not in", 10},  {"not like", 11},   {"not like%", 12}, {"not %like%", 13}, {"", -1}};

// std::size needs the array itself, so the macro takes the table by name and the count follows its
// rows.
#define VT(t) ValueTable{t, static_cast<int>(std::size(t))}
const ValueTable kVtYesNo = VT(kYesNo), kVtHandling = VT(kHandling), kVtJoin = VT(kJoinType),
                 kVtFetch = VT(kFetchDirections), kVtUnset = VT(kYesNoUnset), kVtLink = VT(kLinkType),
                 kVtWhere = VT(kWhereOperator);
#undef VT

// The second member, id minus PR_DB_BASE, is the number under which the stored text is kept. A
// multi row holds a list, addressed by index from 1.
constexpr DbRow text(int id, bool multi = false) { return {id, id - PR_DB_BASE, nullptr, VK_TEXT, multi}; }
// The value table serves writing, where 0 and 1 become "N" and "Y". Reading goes through is_yes,
// so "yes" counts as true.
constexpr DbRow yes_no(int id) { return {id, id - PR_DB_BASE, &kVtYesNo, VK_YESNO, false}; }
// Reading compares the whole text with the table, unlike yes_no: with kVtYesNo a stored "yes"
// matches no row and gives 0.
constexpr DbRow named(int id, const ValueTable *t) { return {id, id - PR_DB_BASE, t, VK_NAMED, false}; }
constexpr DbRow number(int id) { return {id, id - PR_DB_BASE, nullptr, VK_NUMBER, false}; }
// Builds the same row as number(). The different word marks properties that are worked out from
// the structure or the transaction and not read from stored text.
constexpr DbRow walk(int id) { return {id, id - PR_DB_BASE, nullptr, VK_NUMBER, false}; }

// ---- the nine descriptor tables ----
const DbRow kAppRows[] = {
    number(PR_CONN_POOL_SIZE), number(PR_MAX_FETCHES), number(PR_MAX_ROWS_PER_FETCH),
    number(PR_TM_CLEAR_FAST), number(PR_REGENERATE_INS_SQL), number(PR_REGENERATE_UPD_SQL),
    number(PR_PRIMARY_KEY_UPDATE), number(PR_TM_PROTECT_ELEMENTS), number(PR_TM_APPLY_CLASS_CHANGES),
    number(PR_TM_ANSI_JOINS), number(PR_TM_ANSI_OUTER_JOINS), walk(PR_SV), walk(PR_NUM_SVS_BELOW),
    walk(PR_SV_BELOW), walk(PR_NUM_TVS_BELOW), walk(PR_TV_BELOW), walk(PR_NUM_FIELDS_BELOW),
    walk(PR_FIELD_BELOW), {}};
// The empty last row closes the table, here and in the tables below.
const DbRow kScreenRows[] = {text(PR_ROOT), text(PR_MODEL), named(PR_FETCH_DIRECTIONS, &kVtFetch), {}};
// Kept apart from kScreenRows because a descriptor has one pair of handlers for its whole table,
// and this property has no setter.
const DbRow kScreenTranRows[] = {walk(PR_DEFAULT_TRAN), {}};
// widget_check recognises this table and kLinkRows by address, so rows moved to another table lose
// their check on the widget type.
const DbRow kWidgetRows[] = {
    text(PR_CLASS), text(PR_COLUMN_LENGTH), text(PR_COLUMN_NAME), text(PR_COLUMN_PRECISION),
    text(PR_COLUMN_SCALE), text(PR_COLUMN_TYPE), text(PR_GROUP_BY, true), text(PR_HAVING),
    yes_no(PR_IN_DELETE_WHERE), yes_no(PR_IN_UPDATE_WHERE), text(PR_INSERT_EXPRESSION),
    text(PR_SELECT_EXPRESSION), yes_no(PR_SELECT_FORCE_VALID), yes_no(PR_SELECT_SET_VALID),
    named(PR_SYNCHRONIZATION, &kVtUnset), text(PR_UPDATE_EXPRESSION), yes_no(PR_USE_IN_INSERT),
    yes_no(PR_USE_IN_SELECT), yes_no(PR_USE_IN_UPDATE), yes_no(PR_USE_IN_WHERE),
    text(PR_VALIDATION_LINK), yes_no(PR_VERSION_COLUMN), named(PR_WHERE_OPERATOR, &kVtWhere),
    yes_no(PR_WHERE_USE_IF_NULL), {}};
const DbRow kWidgetStructRows[] = {walk(PR_BI_STRING), walk(PR_DI_STRING), walk(PR_NUM_DEL_IMAGES),
                                   walk(PR_TV), walk(PR_SV), {}};
// The order properties use named() with the yes/no table, so they are answered as integers 0 and 1
// and not through prop_result_bool.
const DbRow kLinkRows[] = {text(PR_CHILD), named(PR_DELETE_ORDER, &kVtYesNo), named(PR_INSERT_ORDER, &kVtYesNo),
                           named(PR_TYPE, &kVtLink), named(PR_JOIN_TYPE, &kVtJoin), text(PR_PARENT),
                           text(PR_RELATIONS, true), named(PR_UPDATE_ORDER, &kVtYesNo), {}};
const DbRow kRelationRows[] = {walk(PR_NUM_RELATIONS), walk(PR_REL_PARENT), walk(PR_REL_OP),
                               walk(PR_REL_CHILD), {}};
// The two regenerate properties are also application settings in kAppRows. Here they use kVtUnset,
// so a table view can hold "not set" besides no and yes.
const DbRow kTvRows[] = {
    text(PR_COLUMNS, true), text(PR_CONTINUE_FUNC_NAME), text(PR_COUNT_RESULT), yes_no(PR_COUNT_SELECT),
    number(PR_COUNT_THRESHOLD), yes_no(PR_COUNT_WARNING), text(PR_DEL_FUNC_NAME),
    named(PR_DELETE_HANDLING, &kVtHandling), yes_no(PR_DISTINCT), named(PR_FETCH_DIRECTIONS, &kVtFetch),
    text(PR_FUNCTION), text(PR_INS_FUNC_NAME), named(PR_INSERT_HANDLING, &kVtHandling), text(PR_MODEL),
    text(PR_PRIMARY_KEY, true), named(PR_REGENERATE_INS_SQL, &kVtUnset), named(PR_REGENERATE_UPD_SQL, &kVtUnset),
    text(PR_SAVE_FUNC_NAME), text(PR_SEL_FUNC_NAME), named(PR_SELECT_HANDLING, &kVtHandling),
    text(PR_SORT_WIDGETS, true), text(PR_TABLE), yes_no(PR_UPDATABLE), text(PR_UPD_FUNC_NAME),
    named(PR_UPDATE_HANDLING, &kVtHandling), {}};
// Some ids occur in other tables too: PR_CHILD and PR_PARENT are stored texts on a link widget but
// structure answers on a table view. The kind of object decides which applies.
const DbRow kTvStructRows[] = {
    walk(PR_BI_STATUS), walk(PR_CHILD), walk(PR_FIELD), walk(PR_FIELD_BELOW), walk(PR_KEY_CONSTANT),
    walk(PR_KEY_FIELD), walk(PR_NUM_CHILDREN), walk(PR_NUM_COLUMNS), walk(PR_NUM_FIELDS),
    walk(PR_NUM_FIELDS_BELOW), walk(PR_NUM_KEY_COLUMNS), walk(PR_NUM_SORTS), walk(PR_NUM_SV_FIELDS),
    walk(PR_NUM_SVS_BELOW), walk(PR_NUM_TVS), walk(PR_NUM_TVS_BELOW), walk(PR_PARENT), walk(PR_PARENT_LINK),
    walk(PR_SOURCE_OCC), walk(PR_SV), walk(PR_SV_BELOW), walk(PR_SV_FIELD), walk(PR_TV), walk(PR_TV_BELOW), {}};

// ---- the names, sorted ----
const prop_name_entry kNames[] = {
    {"bi_status", PR_BI_STATUS}, {"bi_string", PR_BI_STRING}, {"child", PR_CHILD}, {"class", PR_CLASS},
    {"column_length", PR_COLUMN_LENGTH}, {"column_name", PR_COLUMN_NAME},
    {"column_precision", PR_COLUMN_PRECISION}, {"column_scale", PR_COLUMN_SCALE},
    {"column_type", PR_COLUMN_TYPE}, {"columns", PR_COLUMNS}, {"conn_pool_size", PR_CONN_POOL_SIZE},
    {"continue_function_name", PR_CONTINUE_FUNC_NAME}, {"count_result", PR_COUNT_RESULT},
    {"count_select", PR_COUNT_SELECT}, {"count_threshold", PR_COUNT_THRESHOLD},
    {"count_warning", PR_COUNT_WARNING}, {"default_tran", PR_DEFAULT_TRAN},
    {"delete_function_name", PR_DEL_FUNC_NAME}, {"delete_handling", PR_DELETE_HANDLING},
    {"delete_order", PR_DELETE_ORDER}, {"di_string", PR_DI_STRING}, {"distinct", PR_DISTINCT},
    {"fetch_directions", PR_FETCH_DIRECTIONS}, {"field", PR_FIELD}, {"field_below", PR_FIELD_BELOW},
    {"function", PR_FUNCTION}, {"group_by", PR_GROUP_BY}, {"having", PR_HAVING},
    {"in_delete_where", PR_IN_DELETE_WHERE}, {"in_update_where", PR_IN_UPDATE_WHERE},
    {"insert_expression", PR_INSERT_EXPRESSION}, {"insert_function_name", PR_INS_FUNC_NAME},
    {"insert_handling", PR_INSERT_HANDLING}, {"insert_order", PR_INSERT_ORDER}, {"join_type", PR_JOIN_TYPE},
    {"key_constant", PR_KEY_CONSTANT}, {"key_field", PR_KEY_FIELD}, {"max_fetches", PR_MAX_FETCHES},
    {"max_rows_per_fetch", PR_MAX_ROWS_PER_FETCH}, {"model", PR_MODEL}, {"num_children", PR_NUM_CHILDREN},
    {"num_columns", PR_NUM_COLUMNS}, {"num_del_images", PR_NUM_DEL_IMAGES}, {"num_fields", PR_NUM_FIELDS},
    {"num_fields_below", PR_NUM_FIELDS_BELOW}, {"num_key_columns", PR_NUM_KEY_COLUMNS},
    {"num_relations", PR_NUM_RELATIONS}, {"num_sorts", PR_NUM_SORTS}, {"num_sv_fields", PR_NUM_SV_FIELDS},
    {"num_svs_below", PR_NUM_SVS_BELOW}, {"num_tvs", PR_NUM_TVS}, {"num_tvs_below", PR_NUM_TVS_BELOW},
    {"parent", PR_PARENT}, {"parent_link", PR_PARENT_LINK}, {"primary_key", PR_PRIMARY_KEY},
    {"primary_key_update", PR_PRIMARY_KEY_UPDATE}, {"regenerate_insert_sql", PR_REGENERATE_INS_SQL},
    {"regenerate_update_sql", PR_REGENERATE_UPD_SQL}, {"rel_child", PR_REL_CHILD}, {"rel_op", PR_REL_OP},
    {"rel_parent", PR_REL_PARENT}, {"relations", PR_RELATIONS}, {"root", PR_ROOT},
    {"save_function_name", PR_SAVE_FUNC_NAME}, {"select_expression", PR_SELECT_EXPRESSION},
    {"select_force_valid", PR_SELECT_FORCE_VALID}, {"select_function_name", PR_SEL_FUNC_NAME},
    {"select_handling", PR_SELECT_HANDLING}, {"select_set_valid", PR_SELECT_SET_VALID},
    {"sort_widgets", PR_SORT_WIDGETS}, {"source_occ", PR_SOURCE_OCC}, {"sv", PR_SV},
    {"sv_below", PR_SV_BELOW}, {"sv_field", PR_SV_FIELD}, {"synchronization", PR_SYNCHRONIZATION},
    {"table", PR_TABLE}, {"tm_ansi_joins", PR_TM_ANSI_JOINS}, {"tm_ansi_outer_joins", PR_TM_ANSI_OUTER_JOINS},
    {"tm_apply_class_changes", PR_TM_APPLY_CLASS_CHANGES}, {"tm_clear_fast", PR_TM_CLEAR_FAST},
    {"tm_protect_elements", PR_TM_PROTECT_ELEMENTS}, {"tv", PR_TV}, {"tv_below", PR_TV_BELOW},
    {"type", PR_TYPE}, {"updatable", PR_UPDATABLE}, {"update_expression", PR_UPDATE_EXPRESSION},
    {"update_function_name", PR_UPD_FUNC_NAME}, {"update_handling", PR_UPDATE_HANDLING},
    {"update_order", PR_UPDATE_ORDER}, {"use_in_insert", PR_USE_IN_INSERT},
    {"use_in_select", PR_USE_IN_SELECT}, {"use_in_update", PR_USE_IN_UPDATE},
    {"use_in_where", PR_USE_IN_WHERE}, {"validation_link", PR_VALIDATION_LINK},
    {"version_column", PR_VERSION_COLUMN}, {"where_operator", PR_WHERE_OPERATOR},
    {"where_use_if_null", PR_WHERE_USE_IF_NULL}, {nullptr, 0}};
// Guards the number of rows only. The sort order must be kept by hand, and the count changed with
// every name added.
static_assert(std::size(kNames) == 98, "97 names and the end row");

// ---- application settings ----
int set_01(int &slot, int v) {
  if (v == 0 || v == 1) slot = v;
  return slot;
}

// Reads and writes through one switch: -1 is passed to read, and the result is the value after the
// call. An id that is no setting gives -1.
int setting(int id, int value) {
  DbProps &p = state().props;
  switch (id) {
    case PR_CONN_POOL_SIZE: return dm_set_conn_pool_size(value);
    case PR_MAX_FETCHES: return dm_set_max_fetches(value);
    case PR_MAX_ROWS_PER_FETCH: return dm_set_max_rows_per_fetch(value);
    case PR_TM_CLEAR_FAST: return dm_set_tm_clear_fast(value);
    case PR_REGENERATE_INS_SQL: return set_01(p.regenerate_insert_sql, value);
    case PR_REGENERATE_UPD_SQL: return set_01(p.regenerate_update_sql, value);
    case PR_PRIMARY_KEY_UPDATE: return set_01(p.primary_key_update, value);
    case PR_TM_PROTECT_ELEMENTS: return dm_set_tm_protect_elements(value);
    case PR_TM_APPLY_CLASS_CHANGES: return set_01(p.tm_apply_class_changes, value);
    case PR_TM_ANSI_JOINS: return set_01(p.tm_ansi_joins, value);
    case PR_TM_ANSI_OUTER_JOINS: return set_01(p.tm_ansi_outer_joins, value);
    default: return -1;
  }
}

// The two fetch limits start at 1, the other settings at 0.
int setting_minimum(int id) { return id == PR_MAX_FETCHES || id == PR_MAX_ROWS_PER_FETCH ? 1 : 0; }

// Tests an id by reading it, since setting() answers -1 for an unknown one. PR_CONN_POOL_SIZE is
// named apart, so it counts as a setting even if its read gives -1.
bool is_setting(int id) { return setting(id, -1) != -1 || id == PR_CONN_POOL_SIZE; }

// Settings are answered directly, as single values; the remaining ids describe the structure and
// are answered from the root table view.
int app_get(prop_access *a) {
  if (is_setting(a->property)) {
    if (a->index > 1) return PR_E_PROP_ITEM;
    return prop_result_int(a, setting(a->property, -1));
  }
  // A get can also be made on behalf of a set, marked by PROP_F_SET; structure answers cannot be
  // set.
  if (a->flags & PROP_F_SET) return PR_E_NO_SET;
  void *root = g_tm.root_tv ? g_tm.root_tv() : nullptr;
  // No service and no root table view end in the same error.
  if (!root) return PR_E_ERROR;
  return tv_structure_answer(a, root);
}

int app_set(prop_access *a) {
  if (!is_setting(a->property)) return PR_E_NO_SET;
  // This test comes before the write because setting() takes -1 as a read. A value of -1 is below
  // both minimums and is refused here.
  if (a->ival < setting_minimum(a->property)) return PR_E_PROP_VAL;
  // A setter that refuses a value returns the old one, so comparing shows the failure: 5 for
  // PR_TM_ANSI_JOINS leaves 0 or 1 in force and gives PR_E_ERROR.
  return setting(a->property, a->ival) == a->ival ? 0 : PR_E_ERROR;
}

// ---- stored properties ----
const DbRow *row_of(const prop_access *a) { return static_cast<const DbRow *>(a->row); }

// The cast holds only for OBJ_FIELD objects; widget_check tests the kind first.
int widget_type(const prop_access *a) { return static_cast<fld_record *>(a->object)->widget_type; }

// Kinds of widget a widget table answers for: -6 for the others.
int widget_check(const prop_access *a) {
  if (a->kind != OBJ_FIELD) return 0;
  int wt = widget_type(a);
  // Link properties exist on link widgets alone. The widget table answers for the other types
  // except ActiveX.
  if (a->desc->table == kLinkRows) return wt == WT_LINK ? 0 : PR_E_PROP;
  if (a->desc->table == kWidgetRows) return wt == WT_ACTIVEX || wt == WT_LINK ? PR_E_PROP : 0;
  return 0;
}

// Exact match, with the first row as the fallback: an empty join type reads as 0, "inner". The
// table must have at least one row.
int value_of(const ValueTable *t, const char *text) {
  for (int i = 0; i < t->count; ++i)
    if (std::strcmp(t->rows[i].name, text) == 0) return t->rows[i].value;
  return t->rows[0].value;
}

// Null means the value is not in the table, which stored_set turns into PR_E_PROP_VAL.
const char *name_of(const ValueTable *t, int value) {
  for (int i = 0; i < t->count; ++i)
    if (t->rows[i].value == value) return t->rows[i].name;
  return nullptr;
}

// Yes/no texts are read on their first character.
bool is_yes(const std::string &text) { return !text.empty() && (text[0] == 'y' || text[0] == 'Y'); }

// Serves plain reads and, with PROP_F_SET, the check before a write. The text is fetched,
// corrected for table views and then converted by the row's kind.
int stored_get(prop_access *a) {
  const DbRow *row = row_of(a);
  if (int rc = widget_check(a)) return rc;
  // A list needs an index from 1 up; a single value accepts at most 1, and 0 means the same as 1.
  if (row->multi ? a->index < 1 : a->index > 1) return PR_E_PROP;
  bool setting_it = (a->flags & PROP_F_SET) != 0;
  // A missing prop_changeable service counts as a refusal, so nothing can be set until the
  // services are installed.
  if (setting_it && !(g_tm.prop_changeable && g_tm.prop_changeable(row->number, a->kind, a->object)))
    return PR_E_NO_SET;
  // From an index that starts at 1 to an item number that starts at 0: 0 and 1 both give 0, 3
  // gives 2.
  int n = a->index > 0 ? a->index - 1 : 0;
  std::string text = stored_text(a->object, row->number, n);
  // An empty text from item 2 on means the end of the list. Item 1 may be empty, and a write may
  // address an empty item so that lists can grow.
  if (row->multi && a->index >= 2 && text.empty() && !setting_it) return PR_E_PROP_ITEM;
  // Counting settings depend on each other when read. With count_select "N", count_warning "Y" and
  // a threshold of 500, the warning reads as no and the threshold as 0. The stored texts stay
  // unchanged.
  if (a->kind == OBJ_TVIEW && !setting_it) {
    bool select_on = is_yes(stored_text(a->object, PR_COUNT_SELECT - PR_DB_BASE, 0));
    bool warning_on = is_yes(stored_text(a->object, PR_COUNT_WARNING - PR_DB_BASE, 0));
    if (row->id == PR_COUNT_WARNING && !select_on) text = "N";
    if (row->id == PR_COUNT_THRESHOLD && !(select_on && warning_on)) text = "0";
  }
  switch (row->kind) {
    case VK_TEXT: return prop_result_str(a, text.c_str()) == 0 ? 0 : PR_E_ERROR;
    case VK_YESNO: return prop_result_bool(a, is_yes(text));
    case VK_NAMED: return prop_result_int(a, value_of(row->values, text.c_str()));
    // An empty text gives 0, matching how stored_set writes a zero.
    default: return prop_result_int(a, std::atoi(text.c_str()));
  }
}

// Turns the value into its stored text and passes it to prop_put. The tests of widget type, index
// and permission are in stored_get.
int stored_set(prop_access *a) {
  const DbRow *row = row_of(a);
  std::string text;
  // Covers both named and yes/no rows, as both carry a table: 1 on a yes/no row is stored as "Y",
  // and a value without a name is refused.
  if (row->values) {
    const char *name = name_of(row->values, a->ival);
    if (!name) return PR_E_PROP_VAL;
    text = name;
  } else if (row->kind == VK_TEXT) {
    // A null text is stored as an empty one.
    text = a->sval ? a->sval : "";
  } else if (a->ival != 0) {
    // Zero skips this branch and is stored as an empty text, which atoi reads back as 0.
    text = std::to_string(a->ival);
  }
  int n = a->index > 0 ? a->index - 1 : 0;
  if (!g_tm.prop_put || g_tm.prop_put(obj_ext_of(a->object), row->number, text.c_str(), n) != 0) return PR_E_ERROR;
  // Runs after the new class is stored, and only if the tm_apply_class_changes setting is 1.
  if (row->id == PR_CLASS && state().props.tm_apply_class_changes == 1 && g_tm.apply_class) g_tm.apply_class(a->object);
  return 0;
}

// Has one value, so an index above 1 is refused. A missing service or a null name gives an empty
// text.
int default_tran_get(prop_access *a) {
  if (a->index > 1) return PR_E_PROP;
  const char *name = g_tm.screen_tran_name ? g_tm.screen_tran_name(static_cast<scr_record *>(a->object)) : "";
  return prop_result_str(a, name ? name : "");
}

// One kind of object may have several descriptors, each joining a table to its handlers. Stored
// properties share stored_get and stored_set, while the structure and transaction tables have a
// null setter. The zero row ends the list.
const prop_kind_desc kDescs[] = {
    {OBJ_APPLICATION, kAppRows, sizeof(DbRow), app_get, app_set},
    {OBJ_SCREEN, kScreenRows, sizeof(DbRow), stored_get, stored_set},
    {OBJ_SCREEN, kScreenTranRows, sizeof(DbRow), default_tran_get, nullptr},
    {OBJ_FIELD, kWidgetRows, sizeof(DbRow), stored_get, stored_set},
    {OBJ_FIELD, kWidgetStructRows, sizeof(DbRow), widget_structure_get, nullptr},
    {OBJ_FIELD, kLinkRows, sizeof(DbRow), stored_get, stored_set},
    {OBJ_FIELD, kRelationRows, sizeof(DbRow), relation_words_get, nullptr},
    {OBJ_TVIEW, kTvRows, sizeof(DbRow), stored_get, stored_set},
    {OBJ_TVIEW, kTvStructRows, sizeof(DbRow), tv_structure_get, nullptr},
    {0, nullptr, 0, nullptr, nullptr}};

}  // namespace

namespace fw::dbms::props {

// Returns a reference to the live set, so a holder sees the services installed later.
const dbm_tm_services &tm_services() { return g_tm; }

// Searches by id in a table sorted by name, hence the walk through all rows up to the null name.
bool module_property(int id) {
  for (const prop_name_entry *e = kNames; e->name; ++e)
    if (e->id == id) return true;
  return false;
}

// A missing service, null object or null text gives an empty string. Here n counts from 0, and the
// result is a copy.
std::string stored_text(void *object, int number, int n) {
  const char *t = g_tm.prop_text && object ? g_tm.prop_text(obj_ext_of(object), number, n) : nullptr;
  return t ? t : "";
}

// Answers 0 when the service or the object is missing.
int stored_count(void *object, int number) {
  return g_tm.prop_count && object ? g_tm.prop_count(obj_ext_of(object), number) : 0;
}

}  // namespace fw::dbms::props

extern "C" {

// The structure is copied, so the caller's own may go away afterwards, though its functions must
// remain. Null takes all services out again.
void dbm_set_tm_services(const dbm_tm_services *services) { g_tm = services ? *services : dbm_tm_services{}; }

int dbm_register_db_props(void) {
  // Both hooks are set on every call, ahead of the early return, so a repeated start has them even
  // when the names are already registered.
  prop_db_count_hook = db_props_count;
  // The data pointer must be a prop_count_request; arg is not used.
  state().prop_hook = [](int type, int arg, void *data) {
    return db_props_count(type, static_cast<prop_count_request *>(data));
  };
  // Once per registry: the tests start the manager many times.
  if (prop_lookup_name("bi_status") == PR_BI_STATUS) return 0;
  return prop_register_module(PR_DB_BASE, kNames, kDescs);
}

// Takes 9999 besides 0 and 1, which is why set_01 does not serve here. Other values leave the
// setting alone, so -1 reads it.
int dm_set_tm_clear_fast(int value) {
  int &slot = state().props.tm_clear_fast;
  if (value == 0 || value == 1 || value == 9999) slot = value;
  return slot;
}

int dm_set_tm_protect_elements(int value) { return set_01(state().props.tm_protect_elements, value); }

// Reads a setting by its property id without changing it; an id that is no setting gives -1.
int dbm_db_setting(int property) { return setting(property, -1); }

}  // extern "C"

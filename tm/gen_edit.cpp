// Changing the current table view's generated SELECT between its generation
// and its building: the exported editing functions.
#include "tm/sql_gen.h"
#include "tm/tm_internal.h"

namespace {


// Lets callers alter the SELECT held by the current table view after it is generated and before it
// is built into statements. Each exported function looks up that select, hands the change to the
// matching gen_add_to function and reduces its result to 0, -1 or -2. Without a transaction, a
// current table view or a select there is nothing to edit, and the lookup gives null. The first
// argument of each exported function is ignored.
tm_select_info *current_select() {
  tm_transaction *t = tm_current_transaction();
  tm_tv_info *r = t ? t->current_tv : nullptr;
  return r ? r->select_info : nullptr;
}

// Lets 0 and -2 through and turns every other result into -1.
int mapped(int r) { return r == 0 || r == -2 ? r : -1; }

}  // namespace

extern "C" {

int dm_gen_change_select_list(const char *, const char *expression, const char *target, int mode) {
  if (!expression) return -1;
  tm_select_info *s = current_select();
  return s ? mapped(gen_add_to_select_list(s, expression, target ? target : "", mode)) : -1;
}

int dm_gen_change_select_from(const char *, const char *table, const char *alias, int mode) {
  // A missing table counts as nothing to do, so it succeeds even without a select.
  if (!table) return 0;
  tm_select_info *s = current_select();
  return s ? mapped(gen_add_to_select_from(s, table, alias ? alias : "", mode)) : -1;
}

int dm_gen_change_select_where(const char *, const char *condition, int mode) {
  tm_select_info *s = current_select();
  return s ? mapped(gen_add_to_where(s, condition, mode)) : -1;
}

int dm_gen_change_select_group_by(const char *, const char *item, int mode) {
  tm_select_info *s = current_select();
  return s ? mapped(gen_add_to_group_by(s, item, mode)) : -1;
}

int dm_gen_change_select_having(const char *, const char *condition, int mode) {
  tm_select_info *s = current_select();
  return s ? mapped(gen_add_to_having(s, condition, mode)) : -1;
}

int dm_gen_change_select_order_by(const char *, const char *target, int kind, int mode) {
  tm_select_info *s = current_select();
  return s ? mapped(gen_add_to_order_list(s, target ? target : "", kind, mode)) : -1;
}

int dm_gen_change_execute_using(const char *, const char *name, const char *value, int occurrence, int kind,
                                int mode) {
  tm_select_info *s = current_select();
  if (!s) return -1;
  if (kind != DM_GEN_ABSOLUTE_OCCUR && kind != DM_GEN_RELATIVE_TO_PARENT && kind != DM_GEN_RELATIVE_TO_CHILD)
    return -2;
  int relative = kind == DM_GEN_ABSOLUTE_OCCUR ? 0 : 1;
  // The list decides the base row when the statement is built: parent binds count from the
  // parent's occurrence, own binds from the child's. Absolute ones join the own list with relative
  // 0, so no base is added.
  if (kind == DM_GEN_RELATIVE_TO_PARENT)
    return mapped(gen_add_to_parent_binds(s, name, value, occurrence, relative, mode));
  return mapped(gen_add_to_own_binds(s, name, value, occurrence, relative, mode));
}

int dm_gen_change_select_suffix(const char *, const char *text) {
  tm_select_info *s = current_select();
  if (!s) return -1;
  // The old suffix goes first, so a null text removes it and any other text replaces it.
  s->has_suffix = false;
  s->suffix.clear();
  if (!text) return 0;
  s->has_suffix = true;
  s->suffix = text;
  return 0;
}

}  // extern "C"

// Running generated SQL: the statement kinds, the slot of built SELECT
// statements, releasing selects, and validation links (the validation select
// and the field function that runs it).
#include <cstring>

#include "dbms/manager.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/navigation.h"
#include "foundation/hooks/messages.h"
#include "foundation/util/char_class.h"
#include "screen/objects.h"
#include "tm/bi_internal.h"
#include "tm/command.h"
#include "tm/sql_gen.h"

namespace {

using fw::tm::gen;

// Builds, runs and releases generated SQL for the current table view, and uses the same machinery
// to validate a field through a link. A SELECT is handled in two calls: one leaves the statements
// in a shared slot, the next takes them out and runs them. Link validation keeps its own select in
// the shared state. sm_fkeyval starts it by running transaction commands with the child table view
// made current, and puts the earlier context back afterwards.
constexpr int kBadArgs = 53254;
constexpr int kTableLookupFailed = 32858;  // SM_TABLOOK
constexpr int kValided = 32;               // validation flag of a field function call

// A missing link or an empty link type counts as sequential.
bool seq_or_unset(void *link) {
  const char *t = link ? tm_obj_prop(link, DM_LTYPE, 0) : nullptr;
  return !t || !*t || rt_strnicmp(t, "seq", -1) == 0;
}

// The slot holds one set of statements, so an earlier set that was not run is freed. After a
// failure the slot is empty, and perform has nothing to run.
int build(tm_select_info *s, int parent_occ, int occ, const char *cursor, const char *tv_name) {
  tm_statements_free(gen().slot);
  gen().slot = nullptr;
  int r = dm_gen_build_select(s, &gen().slot, parent_occ, occ, cursor, tv_name);
  if (r != 0) {
    tm_statements_free(gen().slot);
    gen().slot = nullptr;
  }
  return r;
}

int perform() {
  char **slot = gen().slot;
  if (!slot) return 0;
  // Emptied before the statements run, because a build started meanwhile would free whatever the
  // slot still holds.
  gen().slot = nullptr;
  int r = 0;
  // Drops the five characters of "dbms ", so "dbms declare c" is run as "declare c". The first
  // failure ends the run.
  for (char **p = slot; *p && r == 0; ++p) r = sm_tm_dbms(std::strlen(*p) > 5 ? *p + 5 : "");
  tm_statements_free(slot);
  return r;
}

// Puts the remembered cursor's OCCUR setting back; the row count survives.
void reset_occur() {
  // Saved first, because running the command below could replace the row count of the select.
  long rows = dbm_var_int(DBM_VAR_ROWCOUNT, 1);
  std::string text = "with cursor " + gen().occur_cursor + " occur ";
  sm_tm_dbms(text.c_str());
  dbm_var_set_int(DBM_VAR_ROWCOUNT, 1, rows);
}

// The field and occurrence a parent-relative bind of the validation names.
int bind_field(const tm_gen_bind &b) {
  // Gives 0 when the value does not name a field, and callers then skip the bind.
  fld_record *f = fw::tm::field_named(b.value.c_str());
  return f && f->n_elems ? f->elems[0].number : 0;
}

// The validation runs as TM commands, whose events the common model serves.
int run_command(const std::string &command) { return sm_tm_command(command.c_str()); }

// Each parent occurrence is stored for the table view named just before it, so the child's must be
// put back before the original name returns.
void restore(const std::string &child, int child_parent_occ, const std::string &name, int parent_occ) {
  sm_tm_curinfo_store(TM_TV_NAME, child.c_str(), 0);
  sm_tm_curinfo_store(TM_PARENT_OCC, nullptr, child_parent_occ);
  sm_tm_curinfo_store(TM_TV_NAME, name.c_str(), 0);
  sm_tm_curinfo_store(TM_PARENT_OCC, nullptr, parent_occ);
}

}  // namespace

// Replaces the validation select with a new one for the current table view. It is kept only if
// every field that its relative parent binds resolve to holds a value; otherwise it is freed and
// the shared pointer cleared.
int tm_gen_validation(void) {
  tm_select_info_free(gen().validation);
  gen().validation = nullptr;
  char name[32];
  int r = sm_tm_pcopy(TM_TV_NAME, name, 31);
  if (r != 0) return r;
  tm_select_info *s = tm_select_info_new();
  if (!s) return DM_TM_ERR_MALLOC;
  gen().validation = s;
  s->occ = s->parent_occ = tm_key_int(TM_PARENT_OCC);
  void *link = tm_current_link();
  // Only a link with an explicit type other than sequential is limited to one row.
  s->single_row = link && !seq_or_unset(link);
  r = dm_gen_d_select(name, link, s, 1, 1);
  if (r == 0) {
    for (const tm_gen_bind &b : s->parent_binds) {
      if (!b.relative) continue;
      // The bind's offset counts from the parent row: offset 0 with parent row 3 checks occurrence
      // 3.
      int f = bind_field(b), occ = b.occ + s->parent_occ;
      const char *text = f > 0 ? sm_o_fptr(f, occ) : nullptr;
      if (f > 0 && (sm_o_null(f, occ) == 1 || !text || !*text)) {
        r = DM_TM_ERR_INCOMPLETE_KEY;
        break;
      }
    }
    if (r == 0) return 0;
  }
  tm_select_info_free(s);
  gen().validation = nullptr;
  // An incomplete key is returned unchanged, because sm_fkeyval tells it apart from real failures.
  return r == DM_TM_ERR_INCOMPLETE_KEY ? r : sm_tm_sqlgen_check(r);
}

extern "C" {

int dm_exec_sql(int kind, const char *cursor) {
  tm_transaction *t = tm_current_transaction();
  tm_tv_info *rec = t ? t->current_tv : nullptr;
  if (!rec) {
    sm_tm_msg_emsg("gensql: dm_exec_sql", kBadArgs);
    return DM_TM_ERR_ARGS;
  }
  int o = tm_key_int(TM_OCC), p = tm_key_int(TM_PARENT_OCC);
  // Cleared first, so that the handler result read below cannot stem from an earlier statement.
  dbm_reset_handler_state();
  int r;
  switch (kind) {
    case DECLARE_INSERT: case DECLARE_UPDATE: r = dm_gen_declare(rec, kind, cursor); break;
    case EXEC_DELETE_NBR: case EXEC_DELETE_OCC: case EXEC_INSERT: case EXEC_UPDATE:
      r = dm_gen_execute(rec, o, kind, cursor);
      break;
    // Both ways of deleting share one declaration and differ only when executed.
    case DECLARE_DELETE_NBR: case DECLARE_DELETE_OCC: r = dm_gen_declare(rec, DECLARE_DELETE, cursor); break;
    case BUILD_SELECT: r = build(rec->select_info, p, o, cursor, rec->name); break;
    // A validation select has no child row of its own, so both bases are the parent's occurrence.
    case BUILD_VALIDATE: r = build(gen().validation, p, p, cursor, rec->name); break;
    case PERFORM_SELECT: case PERFORM_VALIDATE: r = perform(); break;
    default:
      sm_tm_msg_emsg("gensql: dm_exec_sql", kBadArgs);
      return DM_TM_ERR_ARGS;
  }
  int handled = 0;
  // A nonzero result from a handler takes precedence over the statement's own result.
  if (dbm_last_handler_result(&handled) >= 0 && handled != 0) return handled;
  return sm_tm_sqlgen_check(r);
}

int dm_free_sql_info(int kind) {
  tm_transaction *t = tm_current_transaction();
  tm_tv_info *rec = t ? t->current_tv : nullptr;
  if (kind == SELECT && rec) {
    // The flag is read before the select is freed. Outside a validation the cursor keeps its OCCUR
    // setting.
    if (gen().validation_select && rec->select_info && rec->select_info->single_row) reset_occur();
    tm_select_info_free(rec->select_info);
    rec->select_info = nullptr;
  } else if (kind == VALIDATE) {
    if (gen().validation && gen().validation->single_row) reset_occur();
    tm_select_info_free(gen().validation);
    gen().validation = nullptr;
  }
  return 0;
}

// Flags the parent fields behind the relative binds as validated, in the row the validation was
// made for, so sm_fkeyval skips them next time.
void dm_val_relative(void) {
  tm_select_info *s = gen().validation;
  if (!s) return;
  for (const tm_gen_bind &b : s->parent_binds)
    if (b.relative)
      if (int f = bind_field(b); f > 0) sm_o_bitop(f, b.occ + s->parent_occ, BIT_SET, N_VALIDED);
}

// Answers 1 only while sm_fkeyval runs its select, and then only for a table view whose link has a
// type other than sequential.
int tm_validation_blocks_continue(void) {
  if (!gen().validation_select) return 0;
  tm_tv_info *rec = tm_current_tv();
  return rec && rec->name[0] && rec->link && !seq_or_unset(rec->link) ? 1 : 0;
}

// Returns 0 when the field is valid or needs no check, 1 when the key is still incomplete, and -1
// when the lookup fails.
int sm_fkeyval(int field, char *, int occ, int flags) {
  tm_transaction *t = tm_current_transaction();
  if (!t || t->mode == TM_INITIAL_MODE || t->mode == TM_VIEW_MODE) return 0;
  int base = sm_base_fldno(field);
  const char *link_name = base > 0 ? tm_field_prop(base, DM_VALIDATIONLINK, 0) : nullptr;
  if (!link_name || !*link_name) return 0;
  // A field already flagged as validated is not looked up again.
  if ((flags & kValided) || sm_o_bitop(base, occ, BIT_TST, N_VALIDED) == 1) return 0;
  fld_record *link = tm_find_link(link_name);
  const char *child = link ? tm_obj_prop(link, DM_CHTABLE, 0) : nullptr;
  fld_record *widget = fw::tm::field_named(tm_gen_format("#%d", base).c_str());
  obj_table_view *tv = widget ? tm_member_tv(widget) : nullptr;
  const char *tv_name = tv ? tm_obj_name(tv) : nullptr;
  if (!child || !*child || !tv_name || !*tv_name) return 0;
  // Copied, so the name does not depend on the property's storage while commands run.
  std::string c = child;
  std::string saved_name = tm_key_text(TM_TV_NAME);
  int saved_parent_occ = tm_key_int(TM_PARENT_OCC);
  sm_tm_curinfo_store(TM_TV_NAME, c.c_str(), 0);
  // Read only after the switch to the child, since this is the child's own value, which restore
  // needs later.
  int child_parent_occ = tm_key_int(TM_PARENT_OCC);
  sm_tm_curinfo_store(TM_PARENT_OCC, nullptr, occ);
  int r = run_command("validate_link");
  // Comes before the result is examined, so every return below leaves the caller's context in
  // place.
  restore(c, child_parent_occ, saved_name, saved_parent_occ);
  if (r == DM_TM_ERR_INCOMPLETE_KEY) return 1;
  if (r != 0) {
    // The cursor goes to the failing occurrence before the message appears.
    sm_o_gofield(base, occ);
    sm_femsg(kTableLookupFailed, nullptr);
    return -1;
  }
  // The restore above undid the switch, so the child is made current again for the select.
  sm_tm_curinfo_store(TM_TV_NAME, c.c_str(), 0);
  sm_tm_curinfo_store(TM_PARENT_OCC, nullptr, occ);
  // Set only around this command, as tm_validation_blocks_continue and dm_free_sql_info act
  // differently while it is on.
  gen().validation_select = 1;
  r = run_command("select " + c + " validate_tv");
  gen().validation_select = 0;
  restore(c, child_parent_occ, saved_name, saved_parent_occ);
  return r == 0 ? 0 : -1;
}

}  // extern "C"

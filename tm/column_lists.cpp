// Building a table view's column lists from its TM properties: a pass over
// the member widgets (select, insert, update and condition entries), a pass
// over the primary-key columns, then the join columns of the link.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "foundation/messages.h"
#include "screen/objects.h"
#include "tm/bi_internal.h"

namespace {

const char *kCaller = "mkitso: rd_nonselect_info";

// The lists while they are built; freed unless handed to the record.
struct Lists {
  // Raw owning pointers to the heads; null is an empty list, which tm_col_list_free accepts.
  tm_col_entry *select = nullptr, *insert = nullptr, *update = nullptr, *cond = nullptr, *key = nullptr;
  // TM_SPECIAL_ bits, collected as entries with a role or a condition are appended.
  int special = 0;
  ~Lists() {
    // build() can return an error at many points, and this is what releases the partial lists
    // then. After success build() has already replaced the pointers with nulls.
    for (tm_col_entry *l : {select, insert, update, cond, key}) tm_col_list_free(l);
  }
};

// Returns an entry the caller owns, or null when memory runs out. A half-filled entry can go
// through tm_col_list_free because zeroed memory leaves its next pointer and missing texts null.
tm_col_entry *new_entry(const char *column, int flags, const char *text, const char *widget, int type_class) {
  auto *e = static_cast<tm_col_entry *>(mem_zalloc(sizeof(tm_col_entry)));
  if (!e) return nullptr;
  e->flags = flags;
  e->type_class = type_class;
  bool ok = fw::tm::dup_text(&e->column, column);
  if (ok && text) ok = fw::tm::dup_text(&e->text, text);
  if (ok && widget) ok = fw::tm::dup_text(&e->widget, widget);
  if (!ok) {
    tm_col_list_free(e);
    return nullptr;
  }
  return e;
}

// Walks to the final next pointer, so entries keep the order of the member widgets; an empty list
// needs no special case. The list owns the entry afterwards.
void append(tm_col_entry **list, tm_col_entry *e) {
  while (*list) list = &(*list)->next;
  *list = e;
}

bool present(const char *text) { return text && *text; }
bool yes(const char *text) { return tm_is_yes(text) != 0; }

// The failure of a widget whose properties contradict: status and text are
// proposed for the running command.
int propose(const std::string &text) {
  sm_tm_curinfo_store(TM_PROPOSE_STATUS, nullptr, -1);
  sm_tm_curinfo_store(TM_PROPOSE_MSG_TEXT, text.c_str(), 0);
  return DM_TM_ERR_GENERAL;
}

std::string joined(const std::vector<const char *> &parts) {
  std::string out;
  for (const char *p : parts) {
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

// build() drives the work in a fixed order: keys are read first because roles_of() tests against
// them, and key() needs the select and insert lists that member() has finished.
struct Builder {
  tm_tv_info *record;
  void *link;
  obj_table_view *tv;
  const char *tv_name;
  Lists lists;
  // Primary-key column names in property order, with blank ones left out.
  std::vector<std::string> keys;

  // Holds for the build only after build() has lowered the tracking of a table view that is not
  // updatable.
  bool view_mode() const { return record->tracking == TM_TRACK_VIEW; }
  bool is_key(const char *column) const {
    for (const std::string &k : keys)
      if (k == column) return true;
    return false;
  }

  // The role bits of a widget (0x20 version, 0x40 and 0x80 WHERE roles); a
  // contradiction fails with -1.
  int roles_of(fld_record *w, const std::string &name, const char *column, int *roles) {
    *roles = 0;
    // View mode neither assigns roles nor checks for contradictions.
    if (view_mode()) return 0;
    const char *upd_where = tm_obj_prop(w, DM_INUPDWHERE, 0);
    const char *del_where = tm_obj_prop(w, DM_INDELWHERE, 0);
    const char *vercol = tm_obj_prop(w, DM_VERCOL, 0);
    // For a key column the mere presence of one of these properties is an error, whatever its
    // value; the checks further down look for a yes.
    if (is_key(column) && (upd_where || del_where || vercol)) {
      std::vector<const char *> set;
      if (upd_where) set.push_back("'In Update Where'");
      if (del_where) set.push_back("'In Delete Where'");
      if (vercol) set.push_back("'Version Column'");
      return propose("Primary key widget '" + name + "' must not set the properties " + joined(set));
    }
    // A version column gets its expressions from dm_vcv_initial and dm_vcv_incremental, so it
    // tolerates no expression or WHERE property and returns with TMC_VERSION as its single role.
    if (yes(vercol)) {
      std::vector<const char *> set;
      if (tm_obj_prop(w, DM_INSEXPRESSION, 0)) set.push_back("'Use In Insert->Expression'");
      if (tm_obj_prop(w, DM_UPDEXPRESSION, 0)) set.push_back("'Use In Update->Expression'");
      if (upd_where) set.push_back("'In Update Where'");
      if (del_where) set.push_back("'In Delete Where'");
      if (!set.empty())
        return propose("Version Column setting on widget '" + name +
                       "' is incompatible with the properties " + joined(set));
      *roles = TMC_VERSION;
      return 0;
    }
    if (yes(upd_where)) *roles |= TMC_IN_UPD_WHERE;
    if (yes(del_where)) *roles |= TMC_IN_DEL_WHERE;
    return 0;
  }

  // Adds one widget to the widget lists and returns 0 or a TM error code. A widget without a
  // column is skipped; otherwise an insert entry is always made, while the others depend on its
  // properties.
  int member(fld_record *w) {
    const char *column = tm_obj_prop(w, DM_COLUMN, 0);
    if (!present(column)) return 0;
    const std::string name = fw::tm::field_label(w);
    const int cls = fw::tm::type_class(w);
    if (yes(tm_obj_prop(w, DM_INSELECT, 0))) {
      tm_col_entry *e = new_entry(column, TMC_BOUND, name.c_str(), name.c_str(), cls);
      if (!e) return DM_TM_ERR_MALLOC;
      append(&lists.select, e);
    }
    int roles = 0;
    if (int rc = roles_of(w, name, column, &roles)) return rc;
    const bool version = roles & TMC_VERSION;
    // INSERT: the initial version, an expression, or the widget's value.
    std::string text = name;
    int flags = TMC_BOUND;
    const char *expr = nullptr;
    if (version) {
      // The expression lives in a shared slot that the next version call overwrites, so it is
      // copied into text before the UPDATE part asks for its own.
      if (int rc = dm_vcv_initial(&expr, name.c_str())) return rc;
    } else {
      expr = tm_obj_prop(w, DM_INSEXPRESSION, 0);
    }
    // An expression replaces the widget name as the text and the bound flag as the kind: an
    // integer version column gets text "1" with TMC_EXPRESSION.
    if (present(expr)) text = expr, flags = TMC_EXPRESSION;
    flags |= roles;
    // The entry stays in the list so that its roles survive, but is marked as giving INSERT no
    // column.
    if (!yes(tm_obj_prop(w, DM_ININSERT, 0))) flags |= TMC_NO_COLUMN;
    tm_col_entry *e = new_entry(column, flags, text.c_str(), name.c_str(), cls);
    if (!e) return DM_TM_ERR_MALLOC;
    append(&lists.insert, e);
    if (roles) lists.special |= TM_SPECIAL_INSERT;
    // UPDATE: the incremented version, an expression, or the widget's value.
    const bool in_update = yes(tm_obj_prop(w, DM_INUPDATE, 0));
    // The version and the update WHERE role need an entry even if the column is not updated. With
    // 'In Update Where' yes, no update and no expression, the flags are TMC_BOUND,
    // TMC_IN_UPD_WHERE and TMC_NO_COLUMN.
    if (in_update || version || (roles & TMC_IN_UPD_WHERE)) {
      text = name;
      flags = TMC_BOUND;
      if (version) {
        if (int rc = dm_vcv_incremental(&expr, name.c_str())) return rc;
      } else {
        expr = tm_obj_prop(w, DM_UPDEXPRESSION, 0);
      }
      if (present(expr)) text = expr, flags = TMC_EXPRESSION;
      flags |= roles;
      if (!in_update) flags |= TMC_NO_COLUMN;
      e = new_entry(column, flags, text.c_str(), name.c_str(), cls);
      if (!e) return DM_TM_ERR_MALLOC;
      append(&lists.update, e);
      if (roles) lists.special |= TM_SPECIAL_UPDATE;
    }
    // A condition entry carries no text, just column, widget and roles. A widget whose only role
    // is TMC_IN_UPD_WHERE gets none.
    if (version || (roles & TMC_IN_DEL_WHERE)) {
      e = new_entry(column, roles | TMC_EXPRESSION, nullptr, name.c_str(), cls);
      if (!e) return DM_TM_ERR_MALLOC;
      append(&lists.cond, e);
      lists.special |= TM_SPECIAL_COND;
    }
    return 0;
  }

  // The value a foreign key column captures now.
  static std::string captured(tm_tv_info *source, const char *text, const char *value) {
    // A given value wins even if it is empty. Otherwise the field is read at the source's current
    // occurrence, or at occurrence 1 without a source; an unknown field yields an empty string.
    if (value) return value;
    std::string out;
    fld_record *f = fw::tm::field_named(text);
    if (f && source) fw::tm::occ_text(f, source->current_occ, &out);
    else if (f) fw::tm::occ_text(f, 1, &out);
    return out;
  }

  // Adds one key column, preferably from the widget that selects it, otherwise from the link's
  // join relations.
  int key(const std::string &column) {
    tm_col_entry *e = nullptr;
    if (tm_col_entry *sel = tm_col_find(TM_FIND_COLUMN, column.c_str(), lists.select)) {
      e = new_entry(column.c_str(), TMC_BOUND, sel->widget, sel->widget, sel->type_class);
      if (!e) return DM_TM_ERR_MALLOC;
    } else {
      tm_tv_info *source = nullptr;
      const char *value = nullptr;
      const char *found = tm_key_source(column.c_str(), link, &source, &value);
      if (!found) {
        // Without updates an incomplete key is tolerated and the column is left out; otherwise the
        // whole build fails.
        if (view_mode()) return 0;
        std::string text = std::string("Tableview ") + tv_name + " is updatable but its primary key is incomplete. " +
                           "A field is required for the primary key column " + column + ".";
        sm_tm_command_msgset(kCaller, DM_TM_ERR_COL_NOT_FOUND, TM_EMSG, text.c_str());
        return DM_TM_ERR_COL_NOT_FOUND;
      }
      // The returned text is valid only until the next source lookup, hence the copy.
      const std::string text = found;
      // The first character decides: 'US' and 42 are constants, cust_id is a widget name.
      const bool constant = !source && (text[0] == '\'' || text[0] == '"' || text[0] == '`' ||
                                        (text[0] >= '0' && text[0] <= '9'));
      e = new_entry(column.c_str(), constant ? TMC_FOREIGN | TMC_EXPRESSION : TMC_FOREIGN | TMC_BOUND,
                    text.c_str(), constant ? "" : text.c_str(), 0);
      if (!e) return DM_TM_ERR_MALLOC;
      std::string v;
      if (constant) {
        e->source_kind = TM_SRC_CONSTANT;
        v = text;
      } else {
        e->source_tv = source;
        // Two missing servers do not count as the same one; that case is TM_SRC_CAPTURED.
        e->source_kind = source && source->server && source->server == record->server ? TM_SRC_SAME_SERVER
                                                                                        : TM_SRC_CAPTURED;
        v = captured(source, text.c_str(), value);
      }
      if (!fw::tm::dup_text(&e->value, v.c_str())) {
        tm_col_list_free(e);
        return DM_TM_ERR_MALLOC;
      }
    }
    // From here the list owns the entry, so a failure below must not free it separately.
    append(&lists.key, e);
    // A key column that no widget shows is still written by INSERT.
    if (!tm_col_find(TM_FIND_COLUMN, column.c_str(), lists.insert)) {
      tm_col_entry *ins = new_entry(column.c_str(), e->flags, e->text, nullptr, e->type_class);
      if (!ins) return DM_TM_ERR_MALLOC;
      ins->source_kind = e->source_kind;
      // Put in front of the widget entries, so such keys end up reversed: A then B gives B, A,
      // then the widgets.
      ins->next = lists.insert;
      lists.insert = ins;
    }
    return 0;
  }

  int build() {
    const char *updatable = tm_tv_prop(tv, DM_UPDATABLE, 0);
    record->updatable = updatable && updatable[0] == 'Y';
    // Relaxes the role and key checks for this build; rd_nonselect_info puts the caller's tracking
    // back.
    if (!record->updatable) record->tracking = TM_TRACK_VIEW;
    const char *table = tm_tv_prop(tv, DM_TBLNAME, 0);
    if (!present(table)) {
      std::string text = std::string("Table name not specified for tableview ") + tv_name;
      sm_tm_command_msgset(kCaller, DM_TM_ERR_TBLNAME, TM_EMSG, text.c_str());
      return DM_TM_ERR_TBLNAME;
    }
    for (int i = 0, n = tm_tv_prop_count(tv, DM_PKEY); i < n; ++i)
      if (const char *k = tm_tv_prop(tv, DM_PKEY, i); present(k)) keys.emplace_back(k);
    for (fld_record *w = tm_tv_first_member(tv); w; w = tm_next_member(w))
      if (int rc = member(w)) return rc;
    for (const std::string &k : keys)
      if (int rc = key(k)) return rc;
    if (keys.empty() && !view_mode()) {
      const char *m = sm_msg_get(DM_TM_PRIMARY_KEY);
      std::string text = std::string(m ? m : "") + " " + tv_name;
      sm_tm_command_msgset(kCaller, DM_TM_ERR_PRIMARY_KEY, TM_EMSG, text.c_str());
      return DM_TM_ERR_PRIMARY_KEY;
    }
    if (record->link) {
      int rc = 0;
      // Must follow both passes, because join columns already present in the select or key list
      // are left out.
      tm_col_entry *joins = get_relation_cols(record, lists.select, lists.key, &rc);
      if (rc) return rc;
      if (joins) {
        tm_col_entry *last = joins;
        while (last->next) last = last->next;
        // The join entries go ahead of the insert list, which then owns them.
        last->next = lists.insert;
        lists.insert = joins;
      }
    }
    // The last step that can fail. The record receives its lists only after it, so a failed build
    // hands over none of them.
    char *copy = sm_strdup(table);
    if (!copy) return DM_TM_ERR_MALLOC;
    record->tv_object = tv;
    record->table = copy;
    record->select_cols = lists.select;
    record->insert_cols = lists.insert;
    record->update_cols = lists.update;
    record->cond_cols = lists.cond;
    record->key_cols = lists.key;
    record->special_cols = lists.special;
    // Drops the pointers now owned by the record, or the destructor would free them.
    lists = Lists{};
    return 0;
  }
};

}  // namespace

extern "C" {

int rd_nonselect_info(const char *tv_name, tm_tv_info *record, void *link) {
  if (!record) return DM_TM_ERR_GENERAL;
  const int tracking = record->tracking;
  Builder b{record, link, tm_find_object(tv_name), tv_name ? tv_name : "", {}, {}};
  int rc = b.build();
  // Runs on success and failure alike, since build() may have switched the record to view
  // tracking.
  record->tracking = tracking;
  return rc;
}

}  // extern "C"

// Generated INSERT, UPDATE and DELETE: cursor declarations, their per-row
// executions, bind names and the regeneration of a statement per row.
#include <cctype>
#include <cstring>

#include "dbms/db_props.h"
#include "executive/field_values.h"
#include "foundation/util/text_scan.h"
#include "screen/objects.h"
#include "tm/bi_internal.h"
#include "tm/sql_gen.h"

namespace {

using fw::tm::gen;

// Regeneration of the statement being written: on, its row and the modes.
struct Regen {
  // The modes below come from tm_regen_mode: 0 keeps each column, 1 leaves out columns without a
  // new value, 2 does so only while the matching selective flag is set. With on false they have no
  // effect.
  bool on = false;
  // A negative row stands for a deleted row, so -3 is deleted row 3 in image_at.
  int row = 0;
  int insert_mode = 0;
  int update_mode = 0;
};

// Copies the name out of the local buffer; tm_bind_name writes at most 32 bytes, so 40 are enough.
std::string bind(const char *column) {
  char buffer[40];
  return tm_bind_name(column, buffer);
}

// The text of an occurrence (a word-wrapped widget: its whole text).
std::string text_at(fld_record *f, int row) {
  std::string t;
  fw::tm::occ_text(f, fw::tm::is_wrapped(f) ? 1 : row, &t);
  return t;
}

// The before image of a widget at a row (a deleted row for a negative one).
const char *image_at(const char *name, int row) {
  // The lookup of deleted rows takes the positive number, hence the change of sign.
  return row < 0 ? tm_bi_bind_deleted_by_name(name, -row) : sm_i_get_bi_data(name, row);
}

// Tells whether a column drops out of a regenerated INSERT. Both statement and dm_gen_execute ask
// this for the same row, and their answers must agree: a bind in the text without a value, or a
// value without its bind, would break the execution.
bool insert_left_out(const tm_col_entry *e, const Regen &g) {
  if (!g.on || !(g.insert_mode == 1 || (g.insert_mode == 2 && gen().selective_insert))) return false;
  fld_record *f = e->text ? fw::tm::field_named(e->text) : nullptr;
  // No widget by that name means there is no value to insert, so the column goes.
  if (!f) return true;
  std::string t = text_at(f, g.row);
  if (fw::tm::occ_null(f, fw::tm::is_wrapped(f) ? 1 : g.row) == 1) return true;
  // An empty text counts as no value unless the field has a null edit; with one, null has its own
  // form and an empty text is real data.
  return !fw::tm::has_null_edit(f) && t.empty();
}

// Tells whether a column drops out of a regenerated SET list: foreign columns go, and so do those
// whose text equals the before image. As with insert_left_out, statement and dm_gen_execute rely
// on equal answers.
bool update_left_out(const tm_col_entry *e, const Regen &g) {
  if (!g.on || !(g.update_mode == 1 || (g.update_mode == 2 && gen().selective_update))) return false;
  if (e->flags & TMC_FOREIGN) return true;
  fld_record *f = e->text ? fw::tm::field_named(e->text) : nullptr;
  if (!f) return true;
  const char *before = image_at(e->text, g.row);
  // Without a before image there is nothing to compare with, so the column stays in the statement.
  return before && text_at(f, g.row) == before;
}

// A WHERE column whose old value was null is compared with "is NULL".
bool null_compare(const char *widget, const Regen &g) {
  // A statement that is not regenerated serves many rows, so it keeps the bind form whatever a
  // single row holds.
  if (!g.on || !widget) return false;
  fld_record *f = fw::tm::field_named(widget);
  edit_null_text null;
  if (!f || !f->n_elems || !edit_field_null_text(f, &null)) return false;
  const char *before = image_at(widget, g.row);
  // The old value decides; the current text stands in where the row has no before image.
  std::string value = before ? before : text_at(f, g.row);
  return edit_text_is_empty(&null, value.c_str(), int(value.size()), f->elems[0].eflags) == 1;
}

// Accepts an optional sign, digits, points and commas with at least one digit: "-1,5" is a number,
// while "1e5", "." and an empty text are not.
bool is_number(const std::string &t) {
  if (t.empty()) return false;
  size_t n = 0;
  const char *p = t.c_str();
  if (*p == '+' || *p == '-') ++p, ++n;
  size_t digits = 0;
  for (; *p; ++p, ++n)
    if (std::isdigit(static_cast<unsigned char>(*p))) ++digits;
    else if (*p != '.' && *p != ',') return false;
  return digits > 0;
}

// Items separated by ", "; after a number " , " when the C library writes
// decimal commas, so that the number keeps its comma.
std::string value_list(const std::vector<std::string> &items, const std::vector<bool> &numeric) {
  std::string out;
  bool comma = txt_clib_decimal_point() == ',';
  for (size_t i = 0; i < items.size(); ++i) {
    // The test looks at the item before the separator: under decimal commas the items 1,5 and
    // ::v_name become "1,5 , ::v_name".
    if (i) out += comma && numeric[i - 1] ? " , " : ", ";
    out += items[i];
  }
  return out;
}

std::string join(const std::vector<std::string> &items, const char *sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
  return out;
}

// Each key column gives one condition in one of three forms: an expression's own text, "is NULL",
// or a bind ::w_name. Only the last form needs a value, and dm_gen_execute skips the other two by
// the same tests.
void key_conditions(const tm_tv_info *r, const Regen &g, std::vector<std::string> *out) {
  for (const tm_col_entry *e = r->key_cols; e; e = e->next) {
    std::string c = e->column ? e->column : "";
    if (e->flags & TMC_EXPRESSION) out->push_back(c + " = " + (e->text ? e->text : ""));
    else if (null_compare(e->text, g)) out->push_back(c + " is NULL");
    else out->push_back(c + " = ::w_" + bind(e->column));
  }
}

void role_conditions(const tm_col_entry *list, int role, const Regen &g, std::vector<std::string> *out) {
  for (const tm_col_entry *e = list; e; e = e->next) {
    // Version columns take part whatever the role; other columns need the flag of the statement
    // being written.
    if (!(e->flags & (TMC_VERSION | role))) continue;
    std::string c = e->column ? e->column : "";
    // The before image is looked up by widget here, whereas key_conditions uses text;
    // dm_gen_execute keeps the same distinction when it binds.
    out->push_back(null_compare(e->widget, g) ? c + " is NULL" : c + " = ::w_" + bind(e->column));
  }
}

std::string statement(tm_tv_info *r, int kind, const std::string &cursor, const Regen &g) {
  std::string table = r->table ? r->table : "";
  std::string text = "declare " + cursor + " cursor for ";
  std::vector<std::string> where;
  if (kind == DECLARE_INSERT) {
    std::vector<std::string> cols, values;
    std::vector<bool> numeric;
    // The first real column is remembered so that a row whose columns all drop out still yields a
    // valid statement.
    const tm_col_entry *candidate = nullptr;
    for (const tm_col_entry *e = r->insert_cols; e; e = e->next) {
      if (e->flags & TMC_NO_COLUMN) continue;
      if (!candidate) candidate = e;
      if (insert_left_out(e, g)) continue;
      cols.push_back(e->column ? e->column : "");
      // The prefix keeps the uses of one column apart: v_ for inserted values, s_ for SET and w_
      // for WHERE. An unbound column puts its text straight into the statement.
      values.push_back(e->flags & TMC_BOUND ? "::v_" + bind(e->column) : std::string(e->text ? e->text : ""));
      numeric.push_back(!(e->flags & TMC_BOUND) && is_number(values.back()));
    }
    // With every column left out the result is "insert into t (c) values (NULL)". No bind is
    // written, which matches dm_gen_execute supplying no value for a column left out.
    if (g.on && cols.empty() && candidate) {
      cols.push_back(candidate->column ? candidate->column : "");
      values.push_back("NULL");
      numeric.push_back(false);
    }
    return text + "insert into " + table + " (" + join(cols, ", ") + ") values (" + value_list(values, numeric) + ")";
  }
  if (kind == DECLARE_UPDATE) {
    std::vector<std::string> sets;
    std::vector<bool> numeric;
    const tm_col_entry *candidate = nullptr;
    for (const tm_col_entry *e = r->update_cols; e; e = e->next) {
      if (e->flags & TMC_NO_COLUMN) continue;
      if (!candidate) candidate = e;
      if (update_left_out(e, g)) continue;
      std::string v = e->flags & TMC_BOUND ? "::s_" + bind(e->column) : std::string(e->text ? e->text : "");
      sets.push_back(std::string(e->column ? e->column : "") + " = " + v);
      // The value alone is tested, not "column = value", because the separator that follows
      // touches only the end of the item.
      numeric.push_back(!(e->flags & TMC_BOUND) && is_number(v));
    }
    // Assigning the column to itself keeps the UPDATE valid and changes no data; it needs no bind
    // either.
    if (g.on && sets.empty() && candidate) {
      std::string c = candidate->column ? candidate->column : "";
      sets.push_back(c + " = " + c);
      numeric.push_back(false);
    }
    text += "update " + table + " set " + value_list(sets, numeric);
    if (r->key_cols || (r->special_cols & TM_SPECIAL_UPDATE)) {
      key_conditions(r, g, &where);
      role_conditions(r->update_cols, TMC_IN_UPD_WHERE, g, &where);
      text += " where " + join(where, " and ");
    }
    return text;
  }
  text += "delete from " + table;
  // Key conditions come first, then the role columns. The TM_SPECIAL_COND bit has to agree with
  // the flags in cond_cols, since dm_gen_execute binds role columns only under that bit.
  if (r->key_cols || (r->special_cols & TM_SPECIAL_COND)) {
    key_conditions(r, g, &where);
    role_conditions(r->cond_cols, TMC_IN_DEL_WHERE, g, &where);
    text += " where " + join(where, " and ");
  }
  return text;
}

// Any nonzero value is stored as 1, and the former setting is returned so that a caller can
// restore it.
int set_flag(int &slot, int on) {
  int previous = slot;
  slot = on ? 1 : 0;
  return previous;
}

}  // namespace

extern "C" {

int dm_set_regenerate_sql(int on) { return set_flag(gen().regenerate_sql, on); }
int dm_set_selective_insert(int on) { return set_flag(gen().selective_insert, on); }
int dm_set_selective_update(int on) { return set_flag(gen().selective_update, on); }
int dm_set_empty_is_null(int on) { return set_flag(gen().empty_is_null, on); }

int sm_tm_set_max_bind_name_len(int n) {
  int previous = gen().max_bind_name_len;
  // A negative length changes nothing, so such a call just reads the limit; 0 turns the limit off
  // in tm_bind_name.
  if (n >= 0) gen().max_bind_name_len = n;
  return previous;
}

// The nearest setting wins: the table view's own property, then the session flag, then the
// database setting. A delete has neither property nor database setting here, so it gets 2 or 0.
int tm_regen_mode(tm_tv_info *r, int kind) {
  bool insert = kind == DECLARE_INSERT || kind == EXEC_INSERT;
  bool update = kind == DECLARE_UPDATE || kind == EXEC_UPDATE;
  if ((insert || update) && r && r->tv_object) {
    const char *p = tm_tv_prop(r->tv_object, insert ? DM_REGENERATE_INS_SQL : DM_REGENERATE_UPD_SQL, 0);
    // An empty property or "-default-" falls through to the wider settings; any other text that
    // does not start with Y switches regeneration off for this table view.
    if (p && *p && std::strcmp(p, "-default-") != 0) return p[0] == 'Y' ? 1 : 0;
  }
  // Mode 2 leaves the choice of columns to the selective flags, while mode 1 leaves columns out
  // regardless of them.
  if (gen().regenerate_sql) return 2;
  if (insert) return dbm_db_setting(PR_REGENERATE_INS_SQL) == 1 ? 1 : 0;
  if (update) return dbm_db_setting(PR_REGENERATE_UPD_SQL) == 1 ? 1 : 0;
  return 0;
}

// Makes the bind name of a column, without prefix, in a buffer that must hold at least 32 bytes. A
// name too long for the limit is replaced by its index in long_names, so the result depends on
// what has been stored there since the last dm_gen_declare that wrote a full statement.
const char *tm_bind_name(const char *column, char *buffer) {
  std::string name = column ? column : "";
  // 31 characters and the terminator fill the 32 bytes written below.
  if (name.size() > 31) name.resize(31);
  for (char &c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  // The table is searched before the length is checked, so a name that was numbered in the
  // declaration gets the same number again when its value is bound.
  auto &table = gen().long_names;
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] == name) {
      std::snprintf(buffer, 32, "%d", int(i));
      return buffer;
    }
  int max = gen().max_bind_name_len;
  // Two characters are kept for the prefix: with a limit of 10, a name of 8 characters stays, and
  // one of 9 becomes a number such as 0, giving v_0.
  if (max > 0 && int(name.size()) > max - 2) {
    table.push_back(name);
    std::snprintf(buffer, 32, "%d", int(table.size() - 1));
    return buffer;
  }
  std::snprintf(buffer, 32, "%s", name.c_str());
  return buffer;
}

int dm_gen_declare(tm_tv_info *r, int kind, const char *cursor) {
  if (!r || !cursor) return DM_TM_ERR_ARGS;
  Regen g;
  // dm_gen_execute sets these two around its own call; on any other call regenerating is false and
  // the general form is declared.
  g.on = gen().regenerating;
  g.row = gen().regen_row;
  g.insert_mode = tm_regen_mode(r, DECLARE_INSERT);
  g.update_mode = tm_regen_mode(r, DECLARE_UPDATE);
  std::string c = cursor;
  // Here the statement will depend on the row, so the cursor is declared without one;
  // dm_gen_execute declares it again in full before each execution.
  if (!g.on && tm_regen_mode(r, kind) != 0) return sm_tm_dbms(("declare " + c + " cursor ").c_str());
  // Numbering starts again at 0 for the new statement. The binds made by the following execution
  // then find the names stored while its text was written.
  gen().long_names.clear();
  return sm_tm_dbms(statement(r, kind, c, g).c_str());
}

int dm_gen_execute(tm_tv_info *r, int row, int kind, const char *cursor) {
  if (!r || !cursor) return DM_TM_ERR_ARGS;
  int mode = tm_regen_mode(r, kind);
  // The range test relies on the delete, insert and update execution kinds lying next to each
  // other in the enumeration.
  if (kind >= EXEC_DELETE_NBR && kind <= EXEC_UPDATE && mode != 0) {
    gen().regenerating = true;
    gen().regen_row = row;
    int declared = dm_gen_declare(r, kind == EXEC_INSERT ? DECLARE_INSERT : kind == EXEC_UPDATE ? DECLARE_UPDATE
                                                                                                  : DECLARE_DELETE,
                                  cursor);
    // Cleared before the result is looked at, so that a failed declaration does not leave later
    // ones in regeneration.
    gen().regenerating = false;
    if (declared != 0) return declared;
  }
  switch (kind) {
    // Without key columns there is nothing to identify the row, so the delete ends as a success
    // without being executed.
    case EXEC_DELETE_NBR: case EXEC_DELETE_OCC: if (!r->key_cols) return 0; break;
    case EXEC_INSERT: if (!r->insert_cols) return 0; break;
    case EXEC_UPDATE: if (!r->update_cols) return 0; break;
    default:
      sm_tm_msg_emsg("gensql: dm_gen_execute", DM_TM_INTERNAL);
      return -1;
  }
  // These values must equal those dm_gen_declare used for this row, otherwise the columns bound
  // below would differ from the columns in the text.
  Regen g;
  g.on = mode != 0;
  g.row = row;
  g.insert_mode = tm_regen_mode(r, DECLARE_INSERT);
  g.update_mode = tm_regen_mode(r, DECLARE_UPDATE);
  std::string sub = tm_gen_format("[%d]", row);
  std::vector<std::string> values;
  if (kind == EXEC_INSERT || kind == EXEC_UPDATE) {
    bool insert = kind == EXEC_INSERT;
    for (const tm_col_entry *e = insert ? r->insert_cols : r->update_cols; e; e = e->next) {
      // Such columns have no widget value to bind.
      if (e->flags & (TMC_NO_COLUMN | TMC_EXPRESSION)) continue;
      if (insert ? insert_left_out(e, g) : update_left_out(e, g)) continue;
      std::string text = e->text ? e->text : "";
      std::string v = (insert ? "v_" : "s_") + bind(e->column) + " = ";
      if (!(e->flags & TMC_FOREIGN)) {
        fld_record *f = fw::tm::field_named(text.c_str());
        // A word-wrapped widget is bound as a whole, so it takes no occurrence; any other gets the
        // row, as in "s_name = name[3]".
        v += text + (f && fw::tm::is_wrapped(f) ? "" : sub);
      } else if (insert && tm_current_mode() == TM_NEW_MODE) {
        // In new mode a foreign column of an insert takes its value from the screen; a captured
        // source has its value in occurrence 1 whatever the row.
        v += text + (e->source_kind == TM_SRC_CAPTURED ? "[1]" : sub);
      } else {
        // Elsewhere the foreign value is read from the before image, as in "@bi(id)[3]".
        v += "@bi(" + text + ")" + sub;
      }
      values.push_back(v);
    }
    bool bindable = false;
    for (const tm_col_entry *e = insert ? r->insert_cols : r->update_cols; e; e = e->next)
      if (!(e->flags & (TMC_NO_COLUMN | TMC_EXPRESSION))) bindable = true;
    if (g.on && !bindable) return 0;
  }
  if (kind != EXEC_INSERT) {
    // Keys are bound from the before image, because the row in the database still has its old key
    // even when the user has changed it on the screen.
    for (const tm_col_entry *e = r->key_cols; e; e = e->next)
      if (!(e->flags & TMC_EXPRESSION) && !null_compare(e->text, g))
        values.push_back("w_" + bind(e->column) + " = @bi(" + (e->text ? e->text : "") + ")" + sub);
    bool update = kind == EXEC_UPDATE;
    if (update ? (r->special_cols & TM_SPECIAL_UPDATE) : (r->special_cols & TM_SPECIAL_COND))
      for (const tm_col_entry *e = update ? r->update_cols : r->cond_cols; e; e = e->next) {
        if (!(e->flags & (TMC_VERSION | (update ? TMC_IN_UPD_WHERE : TMC_IN_DEL_WHERE)))) continue;
        // The condition was written as "is NULL" and has no bind to fill.
        if (null_compare(e->widget, g)) continue;
        values.push_back("w_" + bind(e->column) + " = @bi(" + (e->widget ? e->widget : "") + ")" + sub);
      }
  }
  std::string text = std::string("with cursor ") + cursor + " execute";
  // The word "using" is left out when there is nothing to bind.
  if (!values.empty()) text += " using " + join(values, ", ");
  return sm_tm_dbms(text.c_str());
}

}  // extern "C"

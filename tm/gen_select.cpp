// Collecting the SELECT of a table view and the table views joined to it:
// FROM entries, select expressions, grouping, query by example and the sort
// order; and the duplicate-key check.
#include <cctype>
#include <cstring>

#include "executive/field_arrays.h"
#include "executive/field_props.h"
#include "executive/field_values.h"
#include "foundation/util/char_class.h"
#include "screen/objects.h"
#include "tm/bi_internal.h"
#include "tm/sql_gen.h"

namespace {

constexpr int kBadArgs = 53254;
constexpr int kNoMemory = 32769;
const char *kSelect = "gensql: dm_gen_select";
const char *kDSelect = "gensql: dm_gen_d_select";

bool set(const char *text) { return text && *text; }
std::string str(const char *text) { return text ? text : ""; }
// A null on either side counts as different, so callers need no check of their own.
bool same(const char *a, const char *b) { return a && b && rt_strnicmp(a, b, -1) == 0; }

// Reports and hands the code back, so an error can be raised and returned in one statement.
int fail(const char *caller, int code, const std::string &text) {
  sm_tm_command_msgset(caller, code, TM_EMSG, text.c_str());
  return code;
}

int no_table(const char *caller, const char *tv) {
  return fail(caller, DM_TM_ERR_TBLNAME, tm_gen_format("Table name not specified for tableview %s", tv));
}

int field_no(fld_record *w) { return w && w->n_elems ? w->elems[0].number : 0; }

// Sort kind of a text; an unknown text is reported and counts as unsorted.
int sort_kind(const char *text, const char *table) {
  // No text means ascending, so a sort entry may consist of a widget name alone.
  if (!set(text) || same(text, "asc")) return DM_GEN_ASC_SORTED;
  if (same(text, "desc")) return DM_GEN_DESC_SORTED;
  if (!same(text, "unsorted"))
    sm_tm_command_msgset("gensql: gen_add_to_order_list", kBadArgs, TM_EMSG,
                         tm_gen_format("Invalid sort order '%s' %s '%s'", text,
                                       "specified in the Sort Widgets property of tableview", str(table).c_str())
                             .c_str());
  return DM_GEN_UNSORTED;
}

// Reads the next word and keeps at most max characters. The rest is still passed over, so the
// following call starts at the next word and not in the middle of this one.
std::string word(const char *&p, size_t max) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  std::string w;
  while (*p && !std::isspace(static_cast<unsigned char>(*p))) {
    if (w.size() < max) w += *p;
    ++p;
  }
  return w;
}

// Key columns are added before the listed sort widgets and so take precedence in the ordering. The
// key part is skipped when the table view sets no key sort.
void order_by(tm_select_info *s, obj_table_view *tv, const char *table) {
  if (const char *keysort = tm_tv_prop(tv, DM_PKEYSORT, 0); set(keysort)) {
    int kind = sort_kind(keysort, table);
    // Sorting goes by widget label, so a key column that no widget shows is passed over.
    for (int i = 0, n = tm_tv_prop_count(tv, DM_PKEY); i < n; ++i)
      if (fld_record *w = tm_gen_member_for_column(tv, tm_tv_prop(tv, DM_PKEY, i))) {
        std::string label = str(tm_obj_label(w));
        gen_add_to_order_list(s, label.c_str(), kind, DM_GEN_APPEND);
      }
  }
  for (int i = 0, n = tm_tv_prop_count(tv, DM_SORT); i < n; ++i) {
    const char *p = tm_tv_prop(tv, DM_SORT, i);
    if (!p) continue;
    // "name desc" gives the widget and its order; the two calls share p and must run in this
    // sequence.
    std::string name = word(p, 30), order = word(p, 30);
    fld_record *w = fw::tm::field_named(name.c_str());
    // A sort widget has to be part of the select list, as the entry refers to it by name.
    if (!w || !tm_is_yes(tm_obj_prop(w, DM_INSELECT, 0))) {
      sm_tm_command_msgset("gensql: gen_add_to_order_list", kBadArgs, TM_EMSG,
                           tm_gen_format("Invalid widget '%s' %s '%s'", name.c_str(),
                                         "specified in the Sort Widgets property of tableview", str(table).c_str())
                               .c_str());
      // A bad entry is reported and dropped, and the remaining ones still apply.
      continue;
    }
    gen_add_to_order_list(s, name.c_str(), sort_kind(order.c_str(), table), DM_GEN_APPEND);
  }
}

// Spaces alone count as empty, and so does an occurrence without text.
bool occ_empty(int field, int occ) {
  const char *t = sm_o_fptr(field, occ);
  if (!t) return true;
  while (*t == ' ') ++t;
  return !*t;
}

// Query by example of one widget: a condition on its column, its values bound.
int query_by_example(tm_select_info *s, fld_record *w, const std::string &label, const char *column,
                     const std::string &alias, const char *op_text) {
  std::string op = op_text;
  const char *p = op.c_str();
  while (*p == ' ') ++p;
  // "not" must be followed by a blank, so an operator that merely begins with these letters is not
  // taken as negated.
  bool negated = rt_strnicmp(p, "not", 3) == 0 && (p[3] == ' ' || p[3] == '\t');
  std::string base = p;
  if (negated) {
    p += 3;
    while (*p == ' ' || *p == '\t') ++p;
    base = p;
  }
  if (same(base.c_str(), "qbe")) {
    fail(kDSelect, DM_TM_ERR_ARGS, tm_gen_format("QBE not supported, but specified for %s", label.c_str()));
    return kBadArgs;
  }
  int f = field_no(w);
  std::string col = str(column);
  // Each filled occurrence becomes its own bind. With A, nothing and C in a widget for column
  // code, and no binds so far, the condition is "t.code in (::w0, ::w1)", bound to occurrences 1
  // and 3.
  if (same(base.c_str(), "in")) {
    std::string cond;
    for (int j = 1, n = sm_num_occurs(f); j <= n; ++j) {
      if (sm_o_null(f, j) == 1 || occ_empty(f, j)) continue;
      // Named after the current number of own binds, so the bind must be added before the next
      // name is made.
      std::string name = tm_gen_format("w%d", int(s->own_binds.size()));
      if (cond.empty()) cond = tm_gen_format("%s.%s %s (", alias.c_str(), col.c_str(), op.c_str());
      else cond += ", ";
      cond += "::" + name;
      gen_add_to_own_binds(s, name.c_str(), label.c_str(), j, 0, DM_GEN_APPEND);
    }
    // With every occurrence empty no condition is added, since an empty list would not be valid
    // SQL.
    if (!cond.empty()) gen_add_to_where(s, (cond + ")").c_str(), DM_GEN_APPEND);
    return 0;
  }
  bool null = sm_o_null(f, s->occ) == 1;
  // With this flag an empty text is treated like a null, even for a field that does not report
  // itself as null.
  if (!null && fw::tm::gen().empty_is_null) {
    const char *t = sm_o_fptr(f, s->occ);
    null = !t || !*t;
  }
  if (null) {
    // A null value normally puts no restriction on the column; only with this property does it
    // search for nulls.
    if (tm_is_yes(tm_obj_prop(w, DM_INCLIFNULL, 0))) {
      const char *q = op_text;
      // A negated operator, "not ..." or "<>", turns the test into "is not null".
      bool is_not = rt_strnicmp(q, "not ", 4) == 0 || std::strncmp(q, "<>", 2) == 0;
      gen_add_to_where(s, tm_gen_format("%s.%s is %snull", alias.c_str(), col.c_str(), is_not ? "not " : "").c_str(),
                       DM_GEN_APPEND);
    }
    return 0;
  }
  std::string value = label;
  if (same(base.c_str(), "like%")) {
    // The pattern is made in the bound value, not in the condition: for widget city the value is
    // city ## '%' and the operator plain "like".
    value = tm_gen_format("%s ## '%%'", label.c_str());
    op = negated ? "not like" : "like";
  } else if (same(base.c_str(), "%like%")) {
    value = tm_gen_format("'%%' ## %s ## '%%'", label.c_str());
    op = negated ? "not like" : "like";
  }
  std::string name = tm_gen_format("w%d", int(s->own_binds.size()));
  int r = gen_add_to_where(
      s, tm_gen_format("%s.%s %s ::%s", alias.c_str(), col.c_str(), op.c_str(), name.c_str()).c_str(), DM_GEN_APPEND);
  // Occurrence 0 with the relative flag set binds the current row, unlike the fixed occurrences of
  // "in".
  if (r == 0) r = gen_add_to_own_binds(s, name.c_str(), value.c_str(), 0, 1, DM_GEN_APPEND);
  return r;
}

// Goes through the members once, in their order, and collects from each its select expression,
// grouping, group condition and query by example. Errors from the select list or the query stop
// the walk.
int member_widgets(tm_select_info *s, obj_table_view *tv, const std::string &alias) {
  for (fld_record *w = tm_tv_first_member(tv); w; w = tm_next_member(w)) {
    std::string label = str(tm_obj_label(w));
    const char *column = tm_obj_prop(w, DM_COLUMN, 0);
    if (tm_is_yes(tm_obj_prop(w, DM_INSELECT, 0))) {
      std::string expression = str(tm_obj_prop(w, DM_SELEXPRESSION, 0));
      // A widget without an expression selects its own column, and an explicit expression takes
      // precedence over the column.
      if (expression.empty() && set(column)) {
        expression = alias + "." + column;
        s->has_plain_column = 1;
        // Added in advance, because an aggregate may appear only in a later member;
        // dm_gen_sql_info clears the grouping again if it turns out not to be needed.
        gen_add_to_group_by(s, expression.c_str(), DM_GEN_APPEND);
      } else if (!expression.empty() && tm_gen_is_aggregate(expression.c_str())) {
        s->has_aggregate = 1;
      }
      if (!expression.empty()) {
        int r = gen_add_to_select_list(s, expression.c_str(), label.c_str(), DM_GEN_APPEND);
        if (r != 0) return r;
      }
    }
    for (int i = 0, n = tm_prop_count(obj_ext_of(w), DM_GROUP_BY); i < n; ++i)
      gen_add_to_group_by(s, tm_obj_prop(w, DM_GROUP_BY, i), DM_GEN_APPEND);
    gen_add_to_having(s, tm_obj_prop(w, DM_HAVING, 0), DM_GEN_APPEND);
    if (tm_is_yes(tm_obj_prop(w, DM_INWHERE, 0))) {
      const char *op = tm_obj_prop(w, DM_WHERE, 0);
      int r = query_by_example(s, w, label, column, alias, set(op) ? op : "=");
      if (r != 0) return r;
    }
  }
  return 0;
}

std::string link_name(void *link) { return str(link ? tm_obj_name(link) : nullptr); }

}  // namespace

extern "C" {

// Reports whether an aggregate name stands directly before an opening parenthesis, with blanks
// allowed in between: "sum (x)" gives 1, "sum_x" gives 0.
int tm_gen_is_aggregate(const char *expression) {
  std::string word;
  bool restart = false;
  for (const char *p = expression ? expression : ""; *p; ++p) {
    char c = *p;
    if (c == '\'' || c == '"') {
      const char *end = std::strchr(p + 1, c);
      // A literal that is unclosed or ends the text leaves nothing to examine.
      if (!end || !end[1]) return 0;
      p = end + 1;  // the character after the closing quote goes too
      continue;
    }
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      // A blank does not clear the word at once, so that "count (" is still recognised; it is
      // dropped when another word begins.
      if (restart) word.clear();
      restart = false;
      // Letters past the ninth are ignored; the longest name sought has five, so a shortened word
      // cannot be mistaken for one.
      if (word.size() < 9) word += char(std::tolower(static_cast<unsigned char>(c)));
    } else if (c == ' ' || c == '\t') {
      restart = true;
    } else if (c == '(') {
      if (word == "avg" || word == "count" || word == "max" || word == "min" || word == "sum") return 1;
    } else {
      word.clear();
      restart = false;
    }
  }
  return 0;
}

// Adds one table view to the select. FROM comes first, then the members and sort order, then the
// relations of the link. An unknown or empty table view name adds nothing and counts as success.
int dm_gen_d_select(const char *tv_name, void *link, tm_select_info *s, int first, int validation) {
  if (!set(tv_name)) return 0;
  obj_table_view *tv = tm_find_object(tv_name);
  if (!tv) return 0;
  std::string table = str(tm_tv_prop(tv, DM_TBLNAME, 0));
  if (table.empty()) return no_table(kDSelect, tv_name);
  std::string alias = dm_gen_get_tv_alias(tv_name);
  std::string lname = link_name(link);
  const char *ltype = nullptr, *jtype = nullptr, *parent = nullptr;
  bool joined = false;
  if (link) {
    ltype = tm_obj_prop(link, DM_LTYPE, 0);
    jtype = tm_obj_prop(link, DM_JTYPE, 0);
    parent = tm_obj_prop(link, DM_PTABLE, 0);
    const char *child = tm_obj_prop(link, DM_CHTABLE, 0);
    if (!set(parent))
      return fail(kSelect, DM_TM_ERR_NO_PARENT,
                  tm_gen_format("%s %s %s", "No parent tableview", "specified in link", lname.c_str()));
    if (!set(child))
      return fail(kSelect, DM_TM_ERR_NO_CHILD,
                  tm_gen_format("%s %s %s", "No child tableview", "specified in link", lname.c_str()));
    // The first table view begins the statement and has nothing to join to; a later one is joined
    // unless its link is sequential. An empty link type counts as a server join.
    joined = !first && (!set(ltype) || !same(ltype, "seq"));
    if (joined && std::strcmp(child, tv_name) != 0)
      return fail(kSelect, DM_TM_ERR_NO_CHILD,
                  tm_gen_format("%s %s %s %s %s", "No child tableview", "specified in link", lname.c_str(),
                                "matches table view", tv_name));
  }
  bool inner = !set(jtype) || same(jtype, "inner");
  // A plain FROM entry is enough when the conditions stand elsewhere. Outer joins, and in ANSI
  // mode inner joins too, carry their join text in the FROM entry.
  if (!joined || (!s->ansi && inner)) {
    int r = gen_add_to_select_from(s, table.c_str(), alias.c_str(), DM_GEN_APPEND);
    if (r != 0) return r;
  } else {
    obj_table_view *ptv = tm_find_object(parent);
    if (!ptv)
      return fail(kDSelect, DM_TM_ERR_NO_PARENT,
                  tm_gen_format("%s %s %s %s %s", "No parent tableview", parent, "exists as", "specified in link",
                                lname.c_str()));
    std::string ptable = str(tm_tv_prop(ptv, DM_TBLNAME, 0));
    if (ptable.empty()) return no_table(kDSelect, parent);
    // The counts are taken before tm_gen_relations adds this link's binds, so the names in the ON
    // text start where the registered ones will.
    int r = gen_add_to_select_from_outer_join(s, table.c_str(), tv_name, DM_GEN_APPEND, ptable.c_str(), parent,
                                              jtype, link, int(s->parent_binds.size()), int(s->own_binds.size()));
    if (r != 0) return r;
  }
  if (tm_is_yes(tm_tv_prop(tv, DM_DISTINCT, 0))) s->distinct = 1;
  // Validation asks whether a parent row exists, so members, query by example and sort order are
  // left out.
  if (!validation) {
    int r = member_widgets(s, tv, alias);
    if (r != 0) return r;
    order_by(s, tv, table.c_str());
  }
  if (link) {
    int r = tm_gen_relations(s, tv_name, parent, link, joined, validation);
    if (r != 0) return r;
  }
  // Without a lookup relation nothing has been selected yet, and the constant gives the statement
  // the one column it needs.
  if (validation && s->select.empty()) {
    gen_add_to_select_list(s, "1", "@dmtmp", DM_GEN_APPEND);
    s->single_row = 0;
  }
  return 0;
}

// Builds the select for a table view and the ones joined to it. The structure is handed over even
// when a later step fails, so the caller must release it whatever the result, once it has been
// created.
int dm_gen_select(const char *tv_name, void *link, tm_select_info **out, int parent_occ, int occ) {
  *out = nullptr;
  if (!set(tv_name)) return 0;
  const char *ltype = nullptr;
  if (link) {
    std::string lname = link_name(link);
    const char *child = tm_obj_prop(link, DM_CHTABLE, 0);
    if (!set(child))
      return fail(kSelect, DM_TM_ERR_NO_CHILD,
                  tm_gen_format("%s %s %s", "No child tableview", "specified in link", lname.c_str()));
    if (std::strcmp(child, tv_name) != 0)
      return fail(kSelect, DM_TM_ERR_NO_CHILD,
                  tm_gen_format("%s %s %s %s %s", "No child tableview", "specified in link", lname.c_str(),
                                "matches table view", tv_name));
    ltype = tm_obj_prop(link, DM_LTYPE, 0);
  }
  tm_select_info *s = tm_select_info_new();
  if (!s) return kNoMemory;
  // Needs both the validation flag and a link with a stated type other than sequential.
  s->single_row = fw::tm::gen().validation_select && set(ltype) && !same(ltype, "seq");
  s->parent_occ = parent_occ;
  s->occ = occ;
  tm_tvlist *list = nullptr;
  // The list fixes the order of the joins; the first entry is passed on with first set.
  int r = tm_tvlist_build(&list, tv_name, link);
  if (r == 0) {
    bool first = true;
    for (;;) {
      const char *name = nullptr;
      void *entry_link = nullptr;
      tm_tvlist_next(list, &name, &entry_link);
      // A null name marks the end of the list.
      if (!name) break;
      r = dm_gen_d_select(name, entry_link, s, first ? 1 : 0, 0);
      first = false;
      if (r != 0) break;
    }
  }
  // Reached after errors as well, so the list is released on each path from here.
  tm_tvlist_free(list);
  *out = s;
  return r;
}

// Builds "select count(*) from t group by key columns having count(*) > 1": any row that comes
// back is a duplicated key. Nothing is handed over on failure.
int dm_gen_check_pkey(tm_select_info **out, const char *tv_name) {
  *out = nullptr;
  obj_table_view *tv = set(tv_name) ? tm_find_object(tv_name) : nullptr;
  if (!tv) return 0;
  std::string table = str(tm_tv_prop(tv, DM_TBLNAME, 0));
  if (table.empty()) return no_table("gensql: dm_gen_check_pkey", tv_name);
  tm_select_info *s = tm_select_info_new();
  if (!s) {
    sm_tm_msg_emsg("gensql: dm_gen_check_pkey", kNoMemory);
    return kNoMemory;
  }
  int r = gen_add_to_select_list(s, "count(*)", "@dmtmp", DM_GEN_APPEND);
  if (r == 0) r = gen_add_to_select_from(s, table.c_str(), dm_gen_get_tv_alias(tv_name), DM_GEN_APPEND);
  if (r == 0) r = gen_add_to_having(s, "count(*) > 1", DM_GEN_APPEND);
  // The condition on r ends the loop at the first failure, so that its code is the one returned.
  for (int i = 0, n = tm_tv_prop_count(tv, DM_PKEY); r == 0 && i < n; ++i)
    r = gen_add_to_group_by(s, tm_tv_prop(tv, DM_PKEY, i), DM_GEN_APPEND);
  if (r != 0) {
    // Here the half-built structure is released and out stays null, unlike in dm_gen_select.
    tm_select_info_free(s);
    return r;
  }
  *out = s;
  return 0;
}

// Replaces the select kept for the current table view. Validation has its own generator, and kinds
// other than select and key check do nothing.
int dm_gen_sql_info(int kind, const char *) {
  if (kind == VALIDATE) return tm_gen_validation();
  if (kind != SELECT && kind != CHECK_PKEY) return 0;
  std::string name = tm_key_text(TM_TV_NAME);
  tm_tv_info *record = tm_current_tv();
  if (record) {
    tm_select_info_free(record->select_info);
    // Cleared at once, so the record does not point at freed memory while the new select is being
    // built.
    record->select_info = nullptr;
  }
  tm_select_info *s = nullptr;
  int r;
  if (kind == SELECT) {
    // A failed build may still give a structure, so s is looked at independently of r from here
    // on.
    r = dm_gen_select(name.c_str(), tm_current_link(), &s, tm_key_int(TM_PARENT_OCC), tm_key_int(TM_OCC));
    // Plain columns group only an aggregate select, or one with a condition on groups.
    if (s && s->having.empty() && !(s->has_aggregate && s->has_plain_column)) s->group_by.clear();
  } else {
    r = dm_gen_check_pkey(&s, name.c_str());
  }
  // The record takes ownership, also of an incomplete select, and frees it on the next call.
  // Without a record the structure has no owner and is released here.
  if (record) record->select_info = s;
  else tm_select_info_free(s);
  return sm_tm_sqlgen_check(r);
}

}  // extern "C"

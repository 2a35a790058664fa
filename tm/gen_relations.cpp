// Relations of links: the operands of a relation, the conditions and binds
// made from them, and the FROM entries of outer-joined table views.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "foundation/util/char_class.h"
#include "foundation/util/text_scan.h"
#include "screen/objects.h"
#include "tm/sql_gen.h"
#include "tm/tm_internal.h"

namespace {

// Marks a syntax error whose details wait in g_error and g_error_at; callers compare with it to
// decide whether bad_relation has to report.
constexpr int kBadArgs = 53254;
constexpr int kNoMemory = 32769;

// The last syntax error: its text and where it was found.
const char *g_error = "";
// Points into the relation text being parsed, so it is valid only as long as that text and only
// until the next parse.
const char *g_error_at = nullptr;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool quote(char c) { return c == '\'' || c == '"' || c == '`'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Keeps the message and returns the code, so the parser can leave with one statement. The position
// is not set here; dm_parse_relation has stored it beforehand.
int syntax(const char *text) {
  g_error = text;
  return kBadArgs;
}

// A quoted literal with its quotes; a backslash escapes the next character.
bool scan_quoted(const char *&p, std::string *out) {
  const char *start = p;
  char q = *p++;
  while (*p && *p != q) {
    // The escaped character is stepped over together with its backslash, so 'it\'s' is one
    // literal. A backslash at the very end has nothing to escape and is passed alone.
    if (*p == '\\' && p[1]) ++p;
    ++p;
  }
  // The text ended before the closing quote; p has moved by then, so a caller that wants to go on
  // must restore it.
  if (*p != q) return false;
  ++p;
  // Quotes and backslashes are kept as written.
  out->assign(start, p);
  return true;
}

std::string name_of(void *object) {
  const char *n = object ? tm_obj_name(object) : nullptr;
  return n ? n : "";
}

// A relation written as a condition: parent operand first unless only the
// parent has a bind value.
std::string condition(const std::string &parent, bool parent_bound, const std::string &child, bool child_bound) {
  // Puts the column on the left and the bind on the right: parent ::l0 and child t.id give "t.id =
  // ::l0".
  if (parent_bound && !child_bound) return child + " = " + parent;
  return parent + " = " + child;
}

}  // namespace

// Finds the widget that shows a column: the first match that is also selected, or, when no match
// is selected, the last one. Column names are compared exactly, including case.
fld_record *tm_gen_member_for_column(obj_table_view *tv, const char *column) {
  fld_record *chosen = nullptr;
  if (!column) return nullptr;
  for (fld_record *w = tm_tv_first_member(tv); w; w = tm_next_member(w)) {
    const char *c = tm_obj_prop(w, DM_COLUMN, 0);
    if (!c || std::strcmp(c, column) != 0) continue;
    chosen = w;
    if (tm_is_yes(tm_obj_prop(w, DM_INSELECT, 0))) break;
  }
  return chosen;
}

const char *tm_relation_error(const char **position) {
  if (position) *position = g_error_at;
  return g_error;
}

// Copies the text up to the next blank and moves the cursor behind it. Leading blanks are not
// skipped, and on failure the cursor stays where it was. The result is -2 without a cursor and -1
// for a name that does not fit.
int tm_scan_column(const char **cursor, char *buffer, int size) {
  if (!cursor || !*cursor) return -2;
  const char *p = *cursor;
  int n = 0;
  while (p[n] && !blank(p[n])) ++n;
  // One byte is kept for the terminator: a buffer of 32 takes names of up to 31 characters.
  if (!buffer || size < 1 || n > size - 1) return -1;
  std::memcpy(buffer, p, size_t(n));
  buffer[n] = '\0';
  *cursor = p + n;
  return 0;
}

// Reads one operand: a literal, a ::field reference or a column. The first two become a bind ::l
// plus n; a column becomes alias.column on the child side or for a server join, and a bind to the
// parent's value otherwise. The caller chooses n, so it must be the index the bind will have among
// the parent binds.
int dm_parse_relation(const char **cursor, int n, const char *tv_name, std::string *out_text, tm_gen_bind *bind,
                      int *has_bind, int server, int child_side, const char *link_name) {
  *has_bind = 0;
  out_text->clear();
  *bind = tm_gen_bind{};
  const char *p = *cursor;
  while (blank(*p)) ++p;
  // Set after the blanks, so that an error message shows the text from the operand onwards.
  g_error_at = p;
  char lname[16];
  std::snprintf(lname, sizeof lname, "::l%d", n);
  if (quote(*p) || digit(*p)) {
    // The child side must name a column, because the condition has to restrict the child table.
    if (child_side) return syntax("literal not permitted on the child side of a link");
    std::string literal;
    if (quote(*p)) {
      if (!scan_quoted(p, &literal)) return syntax("error parsing literal");
    } else {
      // A number runs to the next blank and its characters are not checked further.
      const char *s = p;
      while (*p && !blank(*p)) ++p;
      literal.assign(s, p);
    }
    // The literal keeps its quotes, so the bind value can stand as an expression.
    bind->value = literal;
    *has_bind = 1;
    *out_text = lname;
    *cursor = p;
    return 0;
  }
  if (*p == ':') {
    if (p[1] != ':') return syntax("two colons required, not just one");
    if (child_side) return syntax("field reference not permitted on the child side of a link");
    p += 2;
    // From here on errors point behind the two colons.
    g_error_at = p;
    char designator[40];
    if (txt_scan_designator(&p, designator, 0) == -1 || !*designator) return syntax("error parsing field name");
    int occ = 0, relative = 0;
    if (*p == '[') {
      ++p;
      bool sign = *p == '+' || *p == '-';
      bool negative = *p == '-';
      if (sign) ++p;
      if (!digit(*p)) return syntax("field occurrence not an integer");
      long v = 0;
      while (digit(*p)) {
        // Digits beyond this bound are read but not added, so the value stays at or below
        // 999999999 and fits an int.
        if (v < 100000000) v = v * 10 + (*p - '0');
        ++p;
      }
      if (*p != ']') return syntax("missing closing ] from field occurrence");
      ++p;
      occ = int(negative ? -v : v);
      // A signed or zero occurrence is relative: [+1] gives 1, [-2] gives -2 and [0] the same row,
      // whereas [3] is the fixed occurrence 3. Without brackets occ is 0 and not relative.
      relative = sign || v == 0;
    }
    if (*p && !blank(*p)) return syntax("unexpected text");
    // A server link is joined inside one statement, where there is no current parent row to count
    // from.
    if (relative && server) return syntax("relative field reference not permitted for server link");
    bind->value = designator;
    bind->occ = occ;
    bind->relative = relative;
    *has_bind = 1;
    *out_text = lname;
    *cursor = p;
    return 0;
  }
  char column[32];
  // A copy is scanned so that the caller's cursor moves only after success.
  const char *c = p;
  if (tm_scan_column(&c, column, sizeof column) != 0) return syntax("error parsing column name");
  *cursor = c;
  // Both tables can be named in the statement, so the operand is plain column text and has_bind
  // stays 0.
  if (server || child_side) {
    *out_text = std::string(dm_gen_get_tv_alias(tv_name)) + "." + column;
    return 0;
  }
  // The parent side of a sequential link: the parent's value is bound.
  if (fld_record *w = tm_gen_member_for_column(tm_find_object(tv_name), column)) {
    // The widget's value is taken from the parent's current row, hence the relative flag.
    bind->value = tm_obj_label(w);
    bind->relative = 1;
    *has_bind = 1;
    *out_text = lname;
    return 0;
  }
  // No widget of the parent shows the column. It may itself be a foreign column, whose value came
  // from a table view further up; the column lists tell where to find it.
  tm_tv_info *cur = tm_current_tv();
  // The parent record of the current table view is preferred, and the lookup by name serves when
  // there is none.
  tm_tv_info *r = cur && cur->parent ? cur->parent : tm_lookup_tv(tv_name);
  // Key columns are tried before insert columns, and the first usable entry wins.
  for (tm_col_entry *list : {r ? r->key_cols : nullptr, r ? r->insert_cols : nullptr})
    for (tm_col_entry *e = list; e; e = e->next) {
      if (!(e->flags & TMC_FOREIGN) || !e->column || std::strcmp(e->column, column) != 0) continue;
      if ((e->flags & TMC_EXPRESSION)) {
        // An expression has the same value for every row, so it is bound without the relative
        // flag; its value goes before its text.
        bind->value = e->value ? e->value : e->text ? e->text : "";
      } else {
        // An entry without a widget offers no value, so the search goes on.
        if (!e->widget || !*e->widget) continue;
        // The before image is used, as in "@bi(id)" for a widget called id.
        bind->value = std::string("@bi(") + e->widget + ")";
        bind->relative = 1;
      }
      *has_bind = 1;
      *out_text = lname;
      return 0;
    }
  char text[256];
  std::snprintf(text, sizeof text, "Column %s not found in tableview %s %s %s", column, tv_name ? tv_name : "",
                "specified in link", link_name ? link_name : "");
  // Reported on the spot, since the parser knows the column, table view and link; g_error is left
  // alone.
  sm_tm_command_msgset("gensql: dm_parse_relation", DM_TM_ERR_COL_NOT_FOUND, TM_EMSG, text);
  return DM_TM_COL_NOT_FOUND;
}

// Moves the cursor over one operand without looking up any widget or column. It also gets past
// malformed text, so a caller can go on to the next operand.
void tm_relation_skip(const char **cursor) {
  if (!cursor || !*cursor) return;
  const char *p = *cursor;
  while (blank(*p)) ++p;
  const char *start = p;
  // Scanned as a column or reference of a sequential child would be; no lookups.
  bool ok = true;
  if (quote(*p)) {
    std::string s;
    ok = scan_quoted(p, &s);
  } else if (*p == ':') {
    tm_gen_bind b;
    std::string out;
    int has = 0;
    // A reference beginning with a colon returns before the column lookups of dm_parse_relation.
    // The copy q keeps p in place if it fails.
    const char *q = p;
    ok = dm_parse_relation(&q, 0, "", &out, &b, &has, 0, 0, "") == 0;
    if (ok) p = q;
  } else {
    char column[32];
    ok = tm_scan_column(&p, column, sizeof column) == 0;
  }
  if (!ok) {
    // The scan of a literal may have moved p, so recovery starts again from the operand: an
    // unclosed quote takes the rest of the text, anything else ends at the next blank.
    p = start;
    if (quote(*p)) p += std::strlen(p);
    else
      while (*p && !blank(*p)) ++p;
  }
  *cursor = p;
}

// One relation's operands; the operator word after them.
struct Operands {
  std::string parent, child, op;
  tm_gen_bind parent_bind;
  int parent_bound = 0, child_bound = 0;
};

// Splits "id order_id join" into parent operand id, child operand order_id and operator join. The
// child is read where the parent ended, so the order of the two calls is fixed.
static int parse_operands(const char *text, int parent_n, int child_n, const char *parent_tv, const char *tv,
                          int server, const char *link_name, Operands *o) {
  const char *p = text;
  // Not handed on: the child side refuses literals and references and gives alias.column, so a
  // successful parse leaves this bind empty.
  tm_gen_bind child_bind;
  int r = dm_parse_relation(&p, parent_n, parent_tv, &o->parent, &o->parent_bind, &o->parent_bound, server, 0,
                            link_name);
  if (r == 0)
    r = dm_parse_relation(&p, child_n, tv, &o->child, &child_bind, &o->child_bound, server, 1, link_name);
  if (r != 0) return r;
  while (blank(*p)) ++p;
  const char *s = p;
  while (*p && !blank(*p)) ++p;
  // At most 30 characters are kept; an operator that is absent gives an empty text.
  o->op.assign(s, size_t(std::min<long>(p - s, 30)));
  return 0;
}

// Must run right after the failed parse, before another one overwrites the stored message and
// position.
static void bad_relation(const char *relation, const char *link_name) {
  const char *at = nullptr;
  const char *error = tm_relation_error(&at);
  std::string text = std::string("Bad argument in relation '") + relation + "' specified in link " + link_name +
                     "; " + error + " : " + (at ? at : "");
  sm_tm_command_msgset("gensql: dm_gen_select", DM_TM_ERR_ARGS, TM_EMSG, text.c_str());
}

// Turns the relations of a link into conditions and parent binds. A server join puts them among
// the join conditions, a sequential link among the link conditions.
int tm_gen_relations(tm_select_info *s, const char *tv_name, const char *parent_tv, void *link, int joined,
                     int validation) {
  std::string link_name = name_of(link);
  const char *jtype = tm_obj_prop(link, DM_JTYPE, 0);
  bool inner = !jtype || !*jtype || rt_strnicmp(jtype, "inner", -1) == 0;
  for (int i = 0, n = tm_prop_count(obj_ext_of(link), DM_RELATIONS); i < n; ++i) {
    const char *relation = tm_obj_prop(link, DM_RELATIONS, i);
    if (!relation) continue;
    Operands o;
    // The number of parent binds so far becomes the number in ::l, so with two binds present the
    // next is ::l2. It grows only when a bind is added below.
    int r = parse_operands(relation, int(s->parent_binds.size()), int(s->own_binds.size()), parent_tv, tv_name,
                           joined, link_name.c_str(), &o);
    if (r == kBadArgs) {
      bad_relation(relation, link_name.c_str());
      return kBadArgs;
    }
    if (r != 0) return r;
    // While validating, a lookup relation selects the child's column into the parent field that it
    // names.
    if (validation && rt_strnicmp(o.op.c_str(), "lookup", -1) == 0) {
      if (o.parent_bound) gen_add_to_select_list(s, o.child.c_str(), o.parent_bind.value.c_str(), DM_GEN_APPEND);
      continue;
    }
    if (rt_strnicmp(o.op.c_str(), "join", -1) != 0) continue;
    // For an outer join the condition already stands in the ON clause written by
    // gen_add_to_select_from_outer_join, so just the bind below is added.
    if (!joined || inner) {
      std::string c = condition(o.parent, o.parent_bound, o.child, o.child_bound);
      if (!joined) gen_add_to_link_conds(s, c.c_str());
      else gen_add_to_join_conds(s, c.c_str());
    }
    // The bind is registered without its two colons: ::l0 in the text is l0 in the list.
    if (o.parent_bound)
      gen_add_to_parent_binds(s, o.parent.c_str() + 2, o.parent_bind.value.c_str(), o.parent_bind.occ,
                              o.parent_bind.relative, DM_GEN_APPEND);
  }
  return 0;
}

// Adds the child table to FROM with its complete join text. The parent must already have an entry,
// so table views have to be added from parent to child.
int gen_add_to_select_from_outer_join(tm_select_info *s, const char *child_table, const char *child_tv, int mode,
                                      const char *parent_table, const char *parent_tv, const char *join_type,
                                      void *link, int parent_binds, int child_binds) {
  const char *caller = "gensql: gen_add_to_select_from_outer_join";
  std::string pa = dm_gen_get_tv_alias(parent_tv), ca = dm_gen_get_tv_alias(child_tv);
  tm_gen_from *parent = nullptr;
  for (tm_gen_from &f : s->from)
    if (f.alias == pa) {
      parent = &f;
      break;
    }
  // ANSI text begins at the join word, while the escape form names the parent table as well, as in
  // "::{outerjoin orders o left outer join items i on ...}".
  std::string text = s->ansi ? "" : std::string("::{outerjoin ") + parent_table + " " + pa + " ";
  char kind = join_type && *join_type ? char(std::tolower(static_cast<unsigned char>(*join_type))) : 0;
  // A missing join type means inner in ANSI text; the escape form has no such default and is
  // refused below.
  if (s->ansi && !kind) kind = 'i';
  // The first letter alone decides, in either case.
  const char *word = kind == 'f' ? " full outer " : kind == 'i' ? " inner " : kind == 'l' ? " left outer "
                     : kind == 'r' ? " right outer " : nullptr;
  if (!word || !parent) {
    sm_tm_msg_emsg(caller, DM_TM_INTERNAL);
    return DM_TM_INTERNAL;
  }
  int nesting = kind == 'r' ? 0 : 1;
  text += std::string(word) + "join " + child_table + " " + ca + " on ";
  std::string link_name = name_of(link);
  int next = parent_binds;
  bool first = true;
  for (int i = 0, n = tm_prop_count(obj_ext_of(link), DM_RELATIONS); i < n; ++i) {
    const char *relation = tm_obj_prop(link, DM_RELATIONS, i);
    if (!relation) continue;
    Operands o;
    // Parsed as a server join whatever the link type, so both sides come out as alias.column.
    // Binds are numbered from the caller's count, because tm_gen_relations registers them
    // afterwards from that same count.
    int r = parse_operands(relation, next, child_binds, parent_tv, child_tv, 1, link_name.c_str(), &o);
    if (r == kBadArgs) {
      bad_relation(relation, link_name.c_str());
      return kBadArgs;
    }
    if (r != 0) return r;
    if (o.parent_bound) ++next;
    if (!first) text += " and ";
    first = false;
    text += condition(o.parent, o.parent_bound, o.child, o.child_bound);
  }
  if (!s->ansi) {
    text += "}";
    // An escape join cannot nest inside another: the parent's entry would
    // lose the earlier join's text, whatever the kinds.
    if ((nesting && parent->nesting) || (parent->has_join && !parent->join.empty())) {
      sm_tm_msg_emsg(caller, DM_TM_OJ_ILLEGAL);
      return DM_TM_OJ_ILLEGAL;
    }
  }
  // Adding an entry may move the elements of the vector and leave the parent pointer dangling, so
  // its index is kept instead.
  size_t parent_index = size_t(parent - s->from.data());
  int r = gen_add_to_select_from(s, child_table, ca.c_str(), mode);
  if (r != 0) return r;
  tm_gen_from &added = mode == DM_GEN_PREPEND ? s->from.front() : s->from.back();
  added.has_join = true;
  added.join = text;
  added.nesting = nesting;
  // The escape text already contains the parent table. Its own entry is marked as joined with an
  // empty text so that the table is not listed twice.
  if (!s->ansi && mode != DM_GEN_REPLACE_ALL) {
    // An entry put in front shifts the parent by one: index 2 becomes 3.
    tm_gen_from &p = s->from[mode == DM_GEN_PREPEND ? parent_index + 1 : parent_index];
    p.has_join = true;
    p.join.clear();
  }
  return 0;
}

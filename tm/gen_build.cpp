// Writing a collected SELECT as DBMS statement texts: the declaration, the
// targets, the single-row OCCUR and the execution with its USING binds.
#include <cctype>
#include <cstring>

#include "foundation/memory.h"
#include "foundation/util/text_scan.h"
#include "tm/sql_gen.h"
#include "tm/tm_internal.h"

namespace {

// Turns a collected SELECT into a null-terminated array of DBMS statements, in the order they must
// run: declare the cursor, name its targets, limit it to one row if asked, and execute it with its
// binds. Small helpers each return one clause, or an empty string when it has no items, and the
// build strings them together. The texts are copied into the array only after every bind has been
// converted, so a bad bind costs no allocation. The caller owns the array and releases it with
// tm_statements_free.
constexpr int kBadArgs = 53254;
constexpr int kNoMemory = 32769;
constexpr int kBadFieldNumber = 32776;  // SM_FNUM
constexpr int kBadNumber = 32867;       // SM_NUMBER
constexpr int kNoQuote = 32896;         // SM_QUOTE

bool blank(char c) { return c == ' ' || c == '\t'; }

// Wraps each item and separates them: a and b with "(", ")" and " and " give "(a) and (b)". No
// items give an empty string.
std::string joined(const std::vector<std::string> &items, const char *open, const char *close, const char *sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + std::string(open) + items[i] + close;
  return out;
}

// A relative bind counts from base, so base 3 with occ -1 gives "[2]". An absolute one is used as
// it is, and occurrence 0 adds no subscript.
std::string subscript(const tm_gen_bind &b, int base) {
  if (b.relative) return tm_gen_format("%s%d%s", "[", base + b.occ, "]");
  if (b.occ > 0) return tm_gen_format("%s%d%s", "[", b.occ, "]");
  return "";
}

// Allows one leading sign and one point or comma, and needs a digit: "-1,5" passes, "+" and
// "1.2.3" do not.
bool good_number(const std::string &t) {
  size_t i = 0, digits = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(t[i]))) ++digits;
    else if ((t[i] == '.' || t[i] == ',') && !point) point = true;
    else return false;
  }
  return digits > 0;
}

// The value of a bind as USING text: tokens with single blanks between them,
// field designators and image references followed by the occurrence.
int value_text(const tm_gen_bind &b, int base, std::string *out) {
  const char *p = b.value.c_str();
  bool first = true;
  for (;;) {
    while (blank(*p)) ++p;
    // Also the way out for an empty value, which adds nothing and is no error.
    if (!*p) return 0;
    if (!first) *out += ' ';
    first = false;
    char c = *p;
    if (c == '\'' || c == '"' || c == '`') {
      // A quoted constant runs to the next quote of the same kind, blanks included, and takes no
      // subscript.
      const char *end = std::strchr(p + 1, c);
      if (!end) return kNoQuote;
      out->append(p, end + 1);
      p = end + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-') {
      const char *s = p;
      while (*p && !blank(*p)) ++p;
      std::string number(s, p);
      if (!good_number(number)) return kBadNumber;
      *out += number;
    } else if (c == '#' && p[1] == '#' && (!p[2] || blank(p[2]))) {
      *out += "##";
      p += 2;
    } else if (std::strncmp(p, "@bi(", 4) == 0 || std::strncmp(p, "@BI(", 4) == 0) {
      const char *end = std::strchr(p, ')');
      if (!end) return kBadFieldNumber;
      // The subscript belongs after the closing parenthesis, so "@bi(x)" with a relative occ 0 and
      // base 2 becomes "@bi(x)[2]".
      out->append(p, end + 1);
      *out += subscript(b, base);
      p = end + 1;
    } else {
      char designator[40];
      const char *s = p;
      // The scanner moves p past the designator. If p has not moved, there was no field name to
      // read.
      if (txt_scan_designator(&p, designator, 0) == -1 || p == s) return kBadFieldNumber;
      out->append(s, p);
      *out += subscript(b, base);
      // Whatever is attached to the designator is copied after the subscript, up to the next
      // blank.
      const char *rest = p;
      while (*p && !blank(*p)) ++p;
      out->append(rest, p);
    }
  }
}

// Tables are separated by commas, except in ANSI form. A join entry is copied as it stands, and an
// empty one also suppresses the comma before the next table. An alias equal to its table name is
// left out.
std::string from_part(const tm_select_info *s) {
  std::string out;
  bool separate = false;
  for (const tm_gen_from &f : s->from) {
    if (separate && !s->ansi) out += ", ";
    if (f.has_join) {
      out += f.join;
      separate = !f.join.empty();
      continue;
    }
    out += f.table;
    if (!f.alias.empty() && f.alias != f.table) out += " " + f.alias;
    separate = true;
  }
  return out;
}

// Each kind of condition gets its own parentheses, so an "or" inside one condition cannot reach
// into the others. One link condition p = 1 gives " where ((p = 1))". In ANSI form the join
// conditions are left out here.
std::string where_part(const tm_select_info *s) {
  std::vector<std::string> groups;
  if (!s->link_conds.empty()) groups.push_back("(" + joined(s->link_conds, "(", ")", " and ") + ")");
  if (!s->ansi && !s->join_conds.empty()) groups.push_back("(" + joined(s->join_conds, "(", ")", " and ") + ")");
  if (!s->search_conds.empty()) groups.push_back("(" + joined(s->search_conds, "(", ")", " and ") + ")");
  return groups.empty() ? "" : " where " + joined(groups, "", "", " and ");
}

// Sorts by column position, counted from 1: with targets id and name, a descending order on name
// gives " order by 2 desc". A target missing from the select list is dropped without an error.
std::string order_part(const tm_select_info *s) {
  std::string out;
  for (const tm_gen_order &o : s->order) {
    size_t position = 0;
    for (size_t i = 0; i < s->select.size() && !position; ++i)
      if (s->select[i].target == o.target) position = i + 1;
    if (!position) continue;
    out += out.empty() ? " order by " : ", ";
    out += tm_gen_format("%d", int(position)) + " " + (o.kind == DM_GEN_DESC_SORTED ? "desc" : "asc");
  }
  return out;
}

char *exact_copy(const std::string &text) {
  auto *p = static_cast<char *>(sm_fmalloc(text.size() + 1));
  if (p) std::memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

}  // namespace

extern "C" {

// parent_occ is the base for relative parent binds and occ the one for the select's own. Returns 0
// or an error code, and on an error the caller's pointer stays null.
int dm_gen_build_select(tm_select_info *s, char ***out, int parent_occ, int occ, const char *cursor,
                        const char *tv_name) {
  *out = nullptr;
  if (!s || !cursor) {
    sm_tm_msg_emsg("gensql: dm_gen_build_select", kBadArgs);
    return DM_TM_ERR_ARGS;
  }
  if (s->select.empty()) {
    sm_tm_command_msgset("gensql: dm_gen_build_select", DM_TM_ERR_COL_NOT_FOUND, TM_EMSG,
                         tm_gen_format("No select columns specified, first table view %s", tv_name ? tv_name : "")
                             .c_str());
    return DM_TM_ERR_COL_NOT_FOUND;
  }
  std::string c = cursor;
  std::vector<std::string> texts;
  std::string d = "dbms declare " + c + " cursor for select ";
  if (s->distinct) d += "distinct ";
  std::vector<std::string> expressions, targets;
  for (const tm_gen_target &t : s->select) {
    expressions.push_back(t.expression);
    targets.push_back(t.target);
  }
  d += joined(expressions, "", "", ", ") + " from " + from_part(s) + where_part(s);
  if (!s->group_by.empty()) d += " group by " + joined(s->group_by, "", "", ", ");
  if (!s->having.empty()) d += " having (" + joined(s->having, "(", ")", " and ") + ")";
  d += order_part(s);
  if (s->has_suffix) d += " " + s->suffix;
  texts.push_back(d);
  texts.push_back("dbms with cursor " + c + " alias " + joined(targets, "", "", ", "));
  if (s->single_row) {
    texts.push_back(tm_gen_format("dbms with cursor %s occur %d max 1", cursor, parent_occ));
    // Remembered so that the limit can be lifted from this cursor when the select is released.
    fw::tm::gen().occur_cursor = c.substr(0, 32);
  }
  std::string e = "dbms with cursor " + c + " execute";
  if (!s->parent_binds.empty() || !s->own_binds.empty()) e += " using ";
  // Shared by both groups, so a comma also separates the last parent bind from the first own one.
  bool first = true;
  for (int group = 0; group < 2; ++group)
    for (const tm_gen_bind &b : group == 0 ? s->parent_binds : s->own_binds) {
      if (!first) e += ", ";
      first = false;
      e += b.name + " = ";
      int r = value_text(b, group == 0 ? parent_occ : occ, &e);
      if (r != 0) return r;
    }
  texts.push_back(e);
  // The extra zeroed entry ends the list. It also lets a half-filled array be freed when a copy
  // fails.
  auto **array = static_cast<char **>(mem_zalloc((texts.size() + 1) * sizeof(char *)));
  if (!array) return kNoMemory;
  for (size_t i = 0; i < texts.size(); ++i)
    if (!(array[i] = exact_copy(texts[i]))) {
      tm_statements_free(array);
      return kNoMemory;
    }
  *out = array;
  return 0;
}

}  // extern "C"

// Parsing one outer-join marker and building its texts from the pieces the
// engine gives (ops 87-91, 93, 94) or, where it gives none, from the
// engine's template for the join kind.
#include <cstring>
#include <string>

#include "dbms/dbm_state.h"
#include "dbms/outer_joins.h"
#include "foundation/memory.h"
#include "foundation/util/char_class.h"

using namespace fw::dbms;

namespace {

// Reads the marker's words: identifiers (with dots), "=" and "}".
struct Words {
  const char *p;
  const char *end;
  // An empty result means the text is used up. "=" and "}" are words of their own even without
  // spaces, so "a.x=b.y}" yields a.x, =, b.y and }.
  std::string next() {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    if (p >= end) return std::string();
    if (*p == '=' || *p == '}') return std::string(1, *p++);
    const char *start = p;
    while (p < end && (sm_isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '.')) ++p;
    if (p == start) return std::string(1, *p++);  // anything else stands alone and fails
    return std::string(start, size_t(p - start));
  }
};

// Compares only the first n characters, ignoring case; longer words match too. is_word adds the
// length test.
bool same(const std::string &word, const char *keyword, size_t n) {
  return word.size() >= n && rt_strnicmp(word.c_str(), keyword, int(n)) == 0;
}
bool is_word(const std::string &word, const char *keyword) {
  return word.size() == std::strlen(keyword) && same(word, keyword, word.size());
}

// Returns 0 when the word names no join kind, which parse_head takes as a sign that it may be an
// alias.
int join_kind(const std::string &w) {
  if (same(w, "LEFT", 4)) return DBM_OJ_LEFT;
  if (same(w, "RIGHT", 5)) return DBM_OJ_RIGHT;
  if (same(w, "FULL", 4)) return DBM_OJ_FULL;
  return 0;
}

// Tables and columns are checked with one dot allowed, aliases with none: "emp.dept_id" passes as
// a column but not as an alias. A dot at either end is refused.
bool identifier(const std::string &w, int max_dots) {
  if (w.empty() || w == "=" || w == "}") return false;
  int dots = 0;
  for (char c : w) {
    if (c == '.') ++dots;
    else if (!sm_isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return dots <= max_dots && w.front() != '.' && w.back() != '.';
}

// Frees the old value first, so the field must be null or own its memory; this lets the column
// fields be reused for each condition.
int set(char *&field, const std::string &text) {
  sm_ffree(field);
  field = sm_strdup(text.c_str());
  return field ? 0 : SM_MALLOC;
}

const char *text_or_empty(const char *t) { return t ? t : ""; }

// The pieces of one marker: the engine's answer, else the template's.
struct Pieces {
  dbm_engine *e;
  dbm_outer_join &oj;
  // Null when the engine has no template for the kind; then each piece must come from the engine
  // itself.
  const dbm_oj_template *tpl = nullptr;

  // Asks the engine; true with its text when it gave one.
  int ask(int op, std::string &out, bool &given) {
    given = false;
    // The engine reads the marker's fields through io_arg, so those a piece needs must be set
    // before asking.
    e->io_arg = &oj;
    // Cleared so that a pointer left by an earlier operation is not taken for an answer.
    e->io_text = nullptr;
    int rc = dbm_call_support(op);
    const char *answer = e->io_text;
    e->io_arg = nullptr;
    e->io_text = nullptr;
    if (rc == DM_ABORTED) return 0;  // the engine has no such piece
    if (rc) return rc;
    // An empty answer counts as none, and the template is used.
    if (answer && *answer) {
      out = answer;
      given = true;
    }
    return 0;
  }

  // The engine's answer wins over the template. Any error code from the engine ends the parse.
  int piece(int op, std::string &out) {
    bool given = false;
    int rc = ask(op, out, given);
    if (rc || given) return rc;
    if (!tpl) return DM_TM_OJ_UNSUPPORTED;
    out.clear();
    switch (op) {
      case DBM_OP_OJ_LEFT:
        if (tpl->prefix) out += tpl->prefix;
        out += " " + std::string(oj.left_table) + " ";
        if (oj.left_alias) out += std::string(oj.left_alias) + " ";
        return 0;
      case DBM_OP_OJ_WORDS: out = text_or_empty(tpl->join_words); return 0;
      case DBM_OP_OJ_RIGHT:
        out = " " + std::string(oj.right_table) + " ";
        if (oj.right_alias) out += std::string(oj.right_alias) + " ";
        out += text_or_empty(tpl->after_right);
        return 0;
      case DBM_OP_OJ_ON:
        if (!tpl->on_compare) return -1;
        // An empty comparison leaves the ON piece empty, for templates that put the condition in
        // the WHERE clause.
        if (*tpl->on_compare) out = std::string(oj.left_col) + tpl->on_compare + oj.right_col;
        return 0;
      case DBM_OP_OJ_SUFFIX: out = text_or_empty(tpl->suffix); return 0;
      case DBM_OP_OJ_WHERE:
        if (tpl->where_compare && *tpl->where_compare)
          out = std::string(oj.left_col) + tpl->where_compare + oj.right_col;
        return 0;
      case DBM_OP_OJ_EXTRA: out = text_or_empty(tpl->where_extra); return 0;
      default: return 0;
    }
  }
};

// "a left join b" equals "b right join a". The columns are not read yet at this point, so
// parse_outer_join swaps each pair itself.
void swap_sides(dbm_outer_join &oj) {
  std::swap(oj.left_table, oj.right_table);
  std::swap(oj.left_alias, oj.right_alias);
  oj.join_kind = oj.join_kind == DBM_OJ_LEFT ? DBM_OJ_RIGHT : DBM_OJ_LEFT;
}

// The template for the marker's kind: the connection must take the kind,
// or, for LEFT and RIGHT, the other one with the sides swapped.
int choose_template(dbm_engine *e, dbm_outer_join &oj, bool &swapped) {
  // Indexed by join kind, so the kinds must stay numbered 1 to 3 in this order.
  static const int kFlags[4] = {0, DBM_CONN_OJ_LEFT, DBM_CONN_OJ_RIGHT, DBM_CONN_OJ_FULL};
  const int flags = e->cur_conn ? e->cur_conn->flags : 0;
  swapped = false;
  if (!(flags & kFlags[oj.join_kind])) {
    // No other kind can stand in for a full join.
    if (oj.join_kind == DBM_OJ_FULL) return DM_TM_OJ_UNSUPPORTED;
    const int other = oj.join_kind == DBM_OJ_LEFT ? DBM_OJ_RIGHT : DBM_OJ_LEFT;
    if (!(flags & kFlags[other])) return DM_TM_OJ_UNSUPPORTED;
    swap_sides(oj);
    swapped = true;
  }
  return 0;
}

// Reads: table, optional alias, LEFT, RIGHT or FULL, OUTER JOIN, table, optional alias, ON. The
// conditions are left for the caller.
int parse_head(Words &w, dbm_outer_join &oj) {
  std::string left = w.next();
  if (!identifier(left, 1)) return DM_OUTER_JOIN_SYNTAX;
  std::string word = w.next();
  if (word.empty()) return DM_OUTER_JOIN_SYNTAX;
  int kind = join_kind(word);
  std::string left_alias;
  if (!kind) {
    if (!identifier(word, 0)) return DM_OUTER_JOIN_SYNTAX;
    left_alias = word;
    kind = join_kind(w.next());
    if (!kind) return DM_OUTER_JOIN_SYNTAX;
  }
  if (!is_word(w.next(), "OUTER") || !is_word(w.next(), "JOIN")) return DM_OUTER_JOIN_SYNTAX;
  std::string right = w.next();
  if (!identifier(right, 1)) return DM_OUTER_JOIN_SYNTAX;
  word = w.next();
  std::string right_alias;
  if (!is_word(word, "ON")) {
    if (!identifier(word, 0)) return DM_OUTER_JOIN_SYNTAX;
    right_alias = word;
    if (!is_word(w.next(), "ON")) return DM_OUTER_JOIN_SYNTAX;
  }
  // Fields are stored only once the whole head has parsed, so a syntax error here leaves the
  // record as it was.
  oj.join_kind = kind;
  int rc = set(oj.left_table, left);
  if (!rc) rc = set(oj.right_table, right);
  if (!rc && !left_alias.empty()) rc = set(oj.left_alias, left_alias);
  if (!rc && !right_alias.empty()) rc = set(oj.right_alias, right_alias);
  return rc;
}

// Empty pieces are skipped so that no stray " and " appears.
void add(std::string &collection, const std::string &piece) {
  if (piece.empty()) return;
  if (!collection.empty()) collection += " and ";
  collection += piece;
}

}  // namespace

namespace fw::dbms {

// Resetting the record after freeing keeps a second call from releasing the same strings twice.
void free_outer_join(dbm_outer_join &oj) {
  for (char *t : {oj.left_table, oj.right_table, oj.left_alias, oj.right_alias, oj.left_col, oj.right_col,
                  oj.join_text, oj.where_text})
    sm_ffree(t);
  oj = dbm_outer_join{};
}

// With ansi set, join_text holds just the ON conditions, because the caller writes the JOIN words
// itself. On failure the record may be partly filled, so callers must run free_outer_join in
// either case.
int parse_outer_join(const char *text, size_t length, bool ansi, dbm_outer_join &oj) {
  dbm_engine *e = state().current;
  if (!e) return DM_NODATABASE;
  Words w{text, text + length};
  int rc = parse_head(w, oj);
  if (rc) return rc;
  bool swapped = false;
  rc = choose_template(e, oj, swapped);
  if (rc) return rc;
  // Looked up after choose_template, since a swap changes the kind and with it the template.
  Pieces pieces{e, oj, static_cast<const dbm_oj_template *>(e->outer_join_templates[oj.join_kind - 1])};
  std::string on, where;
  for (;;) {
    std::string a = w.next();
    if (!identifier(a, 1) || w.next() != "=") return DM_OUTER_JOIN_SYNTAX;
    std::string b = w.next();
    if (!identifier(b, 1)) return DM_OUTER_JOIN_SYNTAX;
    if (swapped) std::swap(a, b);
    // The columns go into the record before the pieces are built, as both the engine and the
    // template read them there.
    if ((rc = set(oj.left_col, a)) || (rc = set(oj.right_col, b))) return rc;
    std::string on_piece, where_piece, extra;
    if ((rc = pieces.piece(DBM_OP_OJ_ON, on_piece)) || (rc = pieces.piece(DBM_OP_OJ_WHERE, where_piece)) ||
        (rc = pieces.piece(DBM_OP_OJ_EXTRA, extra)))
      return rc;
    add(on, on_piece);
    // The extra text is glued to its own condition, not joined with " and ".
    add(where, where_piece + extra);
    std::string after = w.next();
    if (is_word(after, "AND")) continue;
    if (after == "}" || after.empty()) break;
    return DM_OUTER_JOIN_SYNTAX;
  }
  if (!ansi) {
    std::string left, words, right, suffix;
    if ((rc = pieces.piece(DBM_OP_OJ_LEFT, left)) || (rc = pieces.piece(DBM_OP_OJ_WORDS, words)) ||
        (rc = pieces.piece(DBM_OP_OJ_RIGHT, right)) || (rc = pieces.piece(DBM_OP_OJ_SUFFIX, suffix)))
      return rc;
    // With the ODBC left template, emp e, dept d and e.dept = d.id give "{oj  emp e left outer
    // join dept d on e.dept = d.id}". The spaces around the tables come from the pieces
    // themselves.
    on = left + words + right + on + suffix;
  }
  // where_text is stored even when empty, so callers test its first character as well as the
  // pointer.
  if ((rc = set(oj.join_text, on)) || (rc = set(oj.where_text, where))) return rc;
  return 0;
}

}  // namespace fw::dbms

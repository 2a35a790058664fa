// Rewriting the outer-join markers of a statement at prepare: each marker
// becomes the engine's join syntax (with its conditions added to the WHERE
// clause where the engine wants them there), or, when the application asks
// for ANSI joins, all markers become one chain of JOIN clauses.
#include <cstring>
#include <string>
#include <vector>

#include "dbms/binding.h"
#include "dbms/dbm_state.h"
#include "dbms/outer_joins.h"
#include "dbms/text_builder.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "script/calc.h"
#include "foundation/memory.h"
#include "foundation/util/char_class.h"

using namespace fw::dbms;

namespace {

constexpr const char *kMarker = ":{outerjoin";
constexpr size_t kMarkerLength = 11;

struct Marker {
  size_t start = 0;  // the ":{"
  size_t end = 0;    // just past the "}"
};

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_quote(const dbm_engine *e, char c) { return c && e->quote_chars && std::strchr(e->quote_chars, c); }

// Just past the literal opening at i (the escape character takes the next).
size_t skip_literal(const dbm_engine *e, const std::string &s, size_t i) {
  const char q = s[i++];
  const char esc = e->quote_char;
  while (i < s.size() && s[i] != q) i += (esc && esc != q && s[i] == esc && i + 1 < s.size()) ? 2 : 1;
  return i < s.size() ? i + 1 : i;
}

// The next outer-join marker at or after `from`, outside literals; markers
// of other kinds (":{" without "outerjoin") are passed over.
int find_marker(const dbm_engine *e, const std::string &s, size_t from, Marker &m, bool &found) {
  found = false;
  const char esc = is_quote(e, e->quote_char) ? 0 : e->quote_char;
  for (size_t i = from; i < s.size();) {
    if (is_quote(e, s[i])) {
      i = skip_literal(e, s, i);
    } else if (esc && s[i] == esc) {
      i += 2;
    } else if (s[i] == ':' && i + 1 < s.size() && s[i + 1] == '{') {
      size_t close = s.find('}', i + 2);
      if (close == std::string::npos) return DM_OUTER_JOIN_SYNTAX;
      if (close - i >= kMarkerLength && rt_strnicmp(s.c_str() + i, kMarker, int(kMarkerLength)) == 0) {
        m = Marker{i, close + 1};
        found = true;
        return 0;
      }
      i = close + 1;
    } else {
      ++i;
    }
  }
  return 0;
}

int parse_at(const std::string &s, const Marker &m, bool ansi, dbm_outer_join &oj) {
  // The marker's words start one character after ":{outerjoin".
  size_t at = m.start + kMarkerLength + 1;
  if (at > m.end - 1) at = m.end - 1;
  return parse_outer_join(s.c_str() + at, m.end - at, ansi, oj);
}

// Where the WHERE condition after `from` starts and ends. Words end at white
// space and parentheses; literals and parenthesised groups are skipped
// whole. The condition ends before ")", GROUP BY, HAVING, ORDER BY or the end.
struct WhereSpot {
  bool found = false;
  size_t cond = 0;  // the condition's first character
  size_t end = 0;   // where it (or one that would be added) ends
};

size_t skip_group(const dbm_engine *e, const std::string &s, size_t i) {
  int depth = 0;
  while (i < s.size()) {
    if (is_quote(e, s[i])) { i = skip_literal(e, s, i); continue; }
    if (s[i] == '(') ++depth;
    if (s[i] == ')' && --depth == 0) return i + 1;
    ++i;
  }
  return i;
}

WhereSpot find_where(const dbm_engine *e, const std::string &s, size_t from) {
  WhereSpot spot;
  size_t i = from;
  auto word_at = [&](size_t at, size_t &stop) {
    stop = at;
    while (stop < s.size() && !space(s[stop]) && s[stop] != '(' && s[stop] != ')' && !is_quote(e, s[stop]))
      ++stop;
    return s.substr(at, stop - at);
  };
  for (;;) {
    while (i < s.size() && space(s[i])) ++i;
    if (i >= s.size() || s[i] == ')') break;
    if (is_quote(e, s[i])) { i = skip_literal(e, s, i); continue; }
    if (s[i] == '(') { i = skip_group(e, s, i); continue; }
    size_t stop = 0;
    std::string w = word_at(i, stop);
    auto is = [&](const char *k) { return w.size() == std::strlen(k) && rt_strnicmp(w.c_str(), k, int(w.size())) == 0; };
    if (is("having")) break;
    if (is("group") || is("order")) {
      size_t j = stop, next_stop = 0;
      while (j < s.size() && space(s[j])) ++j;
      std::string by = word_at(j, next_stop);
      if (by.size() == 2 && rt_strnicmp(by.c_str(), "by", 2) == 0) break;
    }
    if (!spot.found && is("where")) {
      spot.found = true;
      size_t c = stop;
      while (c < s.size() && space(s[c])) ++c;
      spot.cond = c;
    }
    i = stop;
  }
  spot.end = i;
  return spot;
}

// Adds the marker's WHERE conditions to the WHERE clause after `from`.
std::string with_where(const dbm_engine *e, const std::string &s, size_t from, const char *where) {
  WhereSpot w = find_where(e, s, from);
  if (w.found) {
    size_t cond_end = w.end;
    while (cond_end > w.cond && space(s[cond_end - 1])) --cond_end;
    std::string out = s.substr(0, w.cond);
    out += where;
    out += " and (";
    out += s.substr(w.cond, cond_end - w.cond);
    out += ")";
    out += " ";
    out += s.substr(w.end);
    return out;
  }
  return s.substr(0, w.end) + " where " + where + " " + s.substr(w.end);
}

int rewrite_engine_mode(const dbm_engine *e, std::string &s) {
  size_t from = 0;
  for (;;) {
    Marker m;
    bool found = false;
    int rc = find_marker(e, s, from, m, found);
    if (rc || !found) return rc;
    dbm_outer_join oj{};
    rc = parse_at(s, m, false, oj);
    if (rc == 0) {
      const std::string join = oj.join_text ? oj.join_text : "";
      std::string rest = s.substr(m.end);
      s = s.substr(0, m.start) + join + rest;
      from = m.start + join.size();
      if (oj.where_text && *oj.where_text) s = with_where(e, s, from, oj.where_text);
    }
    free_outer_join(oj);
    if (rc) return rc;
  }
}

int rewrite_ansi(const dbm_engine *e, std::string &s) {
  std::vector<Marker> markers;
  for (size_t from = 0;;) {
    Marker m;
    bool found = false;
    int rc = find_marker(e, s, from, m, found);
    if (rc) return rc;
    if (!found) break;
    markers.push_back(m);
    from = m.end;
  }
  if (markers.empty()) return 0;
  TextBuilder out;
  out.append(s.substr(0, markers.front().start));
  std::string previous_left;
  static const char *const kJoins[4] = {"", " left join ", " right join ", " full join "};
  for (const Marker &m : markers) {
    dbm_outer_join oj{};
    int rc = parse_at(s, m, true, oj);
    if (rc) {
      free_outer_join(oj);
      return rc;
    }
    if (previous_left != oj.left_table) {
      out.append(oj.left_table);
      if (oj.left_alias) {
        out.append(" ");
        out.append(oj.left_alias);
      }
      previous_left = oj.left_table;
    }
    out.append(kJoins[oj.join_kind]);
    out.append(oj.right_table);
    if (oj.right_alias) {
      out.append(" ");
      out.append(oj.right_alias);
    }
    if (oj.join_text && *oj.join_text) {
      out.append(" on ");
      out.append(oj.join_text);
    }
    free_outer_join(oj);
  }
  out.append(s.substr(markers.back().end));
  char *text = nullptr;
  int rc = out.take(&text);
  if (rc) return rc;
  s = text;
  sm_ffree(text);
  return 0;
}

// The application's tm_ansi_outer_joins, read as the field value API reads
// a number: its digits, negative with a minus sign; 0 when it cannot be read.
bool ansi_joins() {
  const char *cursor = "@app()->tm_ansi_outer_joins";
  const char *err = nullptr;
  calc_ref parsed;
  if (calc_parse_ref(&parsed, &cursor, 0, 0, 0, &err) != 0) return false;
  edit_item_ref ref;
  edit_ref_init(&ref);
  if (!edit_ref_from_parse(&parsed, &ref, 0, REF_READ)) return false;
  char text[300];
  const int n = edit_ref_read(text, &ref);
  edit_ref_free(&ref, 0);
  for (int i = 0; i < n; ++i)
    if (text[i] >= '1' && text[i] <= '9') return true;
  return false;
}

}  // namespace

extern "C" {

int dbm_rewrite_outer_joins(char **text) {
  dbm_engine *e = state().current;
  if (!text || !*text || !e) return 0;
  if (!std::strstr(*text, ":{")) return 0;
  try {
    std::string s = *text;
    const bool ansi = ansi_joins();
    int rc = ansi ? rewrite_ansi(e, s) : rewrite_engine_mode(e, s);
    if (rc) return rc;
    if (s == *text) return 0;
    TextBuilder b;
    b.append(s);
    char *rewritten = nullptr;
    rc = b.take(&rewritten);
    if (rc) return rc;
    sm_ffree(*text);
    *text = rewritten;
    return 0;
  } catch (...) {
    return SM_MALLOC;
  }
}

}  // extern "C"

// Differential test: a generated corpus of queries in the dialect both
// engines share, run on the built-in engine and on SQLite over the same
// data, results compared value by value.
//
// Where the engine's semantics differ by definition, the SQLite side of the
// pair says the same thing in SQLite's terms instead of loosening the
// comparison:
//   - integer division gives a double here: SQLite gets CAST(x AS REAL) / y;
//   - AVG of integers is an integer (truncated) here: SQLite gets
//     SUM(x) / COUNT(x);
//   - LIKE is case-sensitive here: SQLite runs with case_sensitive_like;
//   - ANY / SOME / ALL over a subquery do not exist in SQLite: = ANY is IN,
//     and "x > ALL (q)" in a WHERE clause is NOT EXISTS over the rows of q
//     for which x > v is not true.
// x / 0 is NULL and strings compare byte-wise in both.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "dbms/sqlengine/tests/sql_fixture.h"

namespace {

using sqltest::rows;

struct Pair {
  std::string trn, lite;
};

// Deterministic data: the same INSERT statements feed both engines.
std::vector<std::string> data_statements() {
  std::vector<std::string> out = {"CREATE TABLE t1 (a INT, b INT, s CHAR(6), d DOUBLE)",
                                  "CREATE TABLE t2 (k INT, v INT, w CHAR(6))"};
  uint32_t seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % uint32_t(n));
  };
  static const char *const kStrings[] = {"ab", "Ab", "abc", "b_c", "x%y", "ba", "zz", "a"};
  auto maybe = [&](const std::string &v) { return next(7) == 0 ? std::string("NULL") : v; };
  for (int i = 0; i < 40; ++i) {
    std::string a = maybe(std::to_string(next(10)));
    std::string b = maybe(std::to_string(next(11) - 5));
    std::string s = maybe(std::string("'") + kStrings[next(8)] + "'");
    std::string d = maybe(std::to_string(next(40) * 0.25 - 2.0));
    out.push_back("INSERT INTO t1 VALUES (" + a + ", " + b + ", " + s + ", " + d + ")");
  }
  for (int i = 0; i < 25; ++i) {
    std::string k = maybe(std::to_string(next(12)));
    std::string v = maybe(std::to_string(next(9) - 2));
    std::string w = maybe(std::string("'") + kStrings[next(8)] + "'");
    out.push_back("INSERT INTO t2 VALUES (" + k + ", " + v + ", " + w + ")");
  }
  return out;
}

// Conditions on t1's columns (a, b, s, d); t2 has k, v, w.
const Pair kPredicates[] = {
    {"a = 3", "a = 3"},
    {"a <> b", "a <> b"},
    {"a < b", "a < b"},
    {"b >= 0", "b >= 0"},
    {"a BETWEEN 2 AND 5", "a BETWEEN 2 AND 5"},
    {"a NOT BETWEEN 2 AND 5", "a NOT BETWEEN 2 AND 5"},
    {"a IN (1, 3, 5)", "a IN (1, 3, 5)"},
    {"a NOT IN (1, 3)", "a NOT IN (1, 3)"},
    {"a IS NULL", "a IS NULL"},
    {"b IS NOT NULL AND s IS NOT NULL", "b IS NOT NULL AND s IS NOT NULL"},
    {"s LIKE 'a%'", "s LIKE 'a%'"},
    {"s NOT LIKE '%b%'", "s NOT LIKE '%b%'"},
    {"s LIKE 'b!_%' ESCAPE '!'", "s LIKE 'b!_%' ESCAPE '!'"},
    {"s LIKE '_b'", "s LIKE '_b'"},
    {"s = 'Ab'", "s = 'Ab'"},
    {"s > 'a'", "s > 'a'"},
    {"d > 1.5", "d > 1.5"},
    {"d <= -1", "d <= -1"},
    {"a + b > 4", "a + b > 4"},
    {"a * 2 = b + 1", "a * 2 = b + 1"},
    {"b / 2 > 1", "CAST(b AS REAL) / 2 > 1"},
    {"a / 0 = 1 OR b = 1", "a / 0 = 1 OR b = 1"},
    {"NOT (a = 1 OR b = 2)", "NOT (a = 1 OR b = 2)"},
    {"a = 2 OR b IS NULL", "a = 2 OR b IS NULL"},
    {"a IN (SELECT k FROM t2)", "a IN (SELECT k FROM t2)"},
    {"a NOT IN (SELECT k FROM t2 WHERE v > 3)", "a NOT IN (SELECT k FROM t2 WHERE v > 3)"},
    {"a NOT IN (SELECT k FROM t2 WHERE k < 3)", "a NOT IN (SELECT k FROM t2 WHERE k < 3)"},
    {"EXISTS (SELECT * FROM t2 WHERE t2.k = t1.a)", "EXISTS (SELECT * FROM t2 WHERE t2.k = t1.a)"},
    {"NOT EXISTS (SELECT * FROM t2 WHERE t2.k = t1.a AND t2.v > t1.b)",
     "NOT EXISTS (SELECT * FROM t2 WHERE t2.k = t1.a AND t2.v > t1.b)"},
    {"b = ANY (SELECT v FROM t2 WHERE w LIKE 'a%')", "b IN (SELECT v FROM t2 WHERE w LIKE 'a%')"},
    {"b > ALL (SELECT v FROM t2 WHERE k = t1.a)",
     "NOT EXISTS (SELECT * FROM t2 WHERE k = t1.a AND (v IS NULL OR t1.b IS NULL OR t1.b <= v))"},
    {"d < (SELECT MAX(v) FROM t2 WHERE t2.k = t1.a)", "d < (SELECT MAX(v) FROM t2 WHERE t2.k = t1.a)"},
    {"b = (SELECT COUNT(*) FROM t2 WHERE t2.k = t1.a)", "b = (SELECT COUNT(*) FROM t2 WHERE t2.k = t1.a)"},
    {"b > (SELECT MIN(v) FROM t2 WHERE k > 2)", "b > (SELECT MIN(v) FROM t2 WHERE k > 2)"},
    {"s < ALL (SELECT w FROM t2 WHERE v > 1)",
     "NOT EXISTS (SELECT * FROM t2 WHERE v > 1 AND (w IS NULL OR t1.s IS NULL OR t1.s >= w))"},
    {"EXISTS (SELECT * FROM t2 WHERE v > 4) AND a IN (SELECT k FROM t2 WHERE w IN (SELECT s FROM t1))",
     "EXISTS (SELECT * FROM t2 WHERE v > 4) AND a IN (SELECT k FROM t2 WHERE w IN (SELECT s FROM t1))"},
};

// Query shapes; "P" is replaced by a condition.
const Pair kShapes[] = {
    {"SELECT a, b, s, d FROM t1 WHERE P", "SELECT a, b, s, d FROM t1 WHERE P"},
    {"SELECT COUNT(*), COUNT(b), SUM(b), MIN(s), MAX(d), AVG(b), AVG(d) FROM t1 WHERE P",
     "SELECT COUNT(*), COUNT(b), SUM(b), MIN(s), MAX(d), SUM(b) / COUNT(b), AVG(d) FROM t1 WHERE P"},
    {"SELECT a, COUNT(*), SUM(b), MAX(s), MIN(d) FROM t1 WHERE P GROUP BY a",
     "SELECT a, COUNT(*), SUM(b), MAX(s), MIN(d) FROM t1 WHERE P GROUP BY a"},
    {"SELECT t1.a, t2.w, t2.v FROM t1, t2 WHERE t1.a = t2.k AND P",
     "SELECT t1.a, t2.w, t2.v FROM t1, t2 WHERE t1.a = t2.k AND P"},
    {"SELECT t2.w, COUNT(*), SUM(t1.b), MAX(t1.d) FROM t1, t2 WHERE t1.a = t2.k AND P GROUP BY t2.w",
     "SELECT t2.w, COUNT(*), SUM(t1.b), MAX(t1.d) FROM t1, t2 WHERE t1.a = t2.k AND P GROUP BY t2.w"},
    {"SELECT DISTINCT a, s FROM t1 WHERE P", "SELECT DISTINCT a, s FROM t1 WHERE P"},
    {"SELECT COUNT(DISTINCT s), COUNT(s) FROM t1 WHERE P", "SELECT COUNT(DISTINCT s), COUNT(s) FROM t1 WHERE P"},
    {"SELECT a, b, d, s FROM t1 WHERE P ORDER BY b DESC, a, 3, 4",
     "SELECT a, b, d, s FROM t1 WHERE P ORDER BY b DESC, a, 3, 4"},
};

// Queries of their own, ordered results compared in order.
const Pair kOrdered[] = {
    {"SELECT a, b, s, d FROM t1 ORDER BY a, b, s, d", "SELECT a, b, s, d FROM t1 ORDER BY a, b, s, d"},
    {"SELECT s, d FROM t1 ORDER BY 1 DESC, 2", "SELECT s, d FROM t1 ORDER BY 1 DESC, 2"},
    {"SELECT DISTINCT s FROM t1 ORDER BY s", "SELECT DISTINCT s FROM t1 ORDER BY s"},
    {"SELECT a + b, a - b, a * b, b / 2, a / 0, -d FROM t1 WHERE a IS NOT NULL ORDER BY 1, 2, 3, 4, 6",
     "SELECT a + b, a - b, a * b, CAST(b AS REAL) / 2, a / 0, -d FROM t1 WHERE a IS NOT NULL "
     "ORDER BY 1, 2, 3, 4, 6"},
    {"SELECT t2.k, COUNT(*) FROM t2, t1 WHERE t2.k >= t1.a GROUP BY t2.k ORDER BY 2, 1",
     "SELECT t2.k, COUNT(*) FROM t2, t1 WHERE t2.k >= t1.a GROUP BY t2.k ORDER BY 2, 1"},
    {"SELECT t1.s, COUNT(DISTINCT t2.w) FROM t1, t2 WHERE t1.b < t2.v GROUP BY t1.s ORDER BY 1",
     "SELECT t1.s, COUNT(DISTINCT t2.w) FROM t1, t2 WHERE t1.b < t2.v GROUP BY t1.s ORDER BY 1"},
    {"SELECT a, SUM(d) FROM t1 GROUP BY a HAVING COUNT(*) > 3 ORDER BY 2 DESC",
     "SELECT a, SUM(d) FROM t1 GROUP BY a HAVING COUNT(*) > 3 ORDER BY 2 DESC"},
    {"SELECT x.a, y.a FROM t1 x, t1 y WHERE x.a = y.b AND x.s = y.s ORDER BY 1, 2",
     "SELECT x.a, y.a FROM t1 x, t1 y WHERE x.a = y.b AND x.s = y.s ORDER BY 1, 2"},
};

std::string replace_p(std::string shape, const std::string &cond) {
  size_t at = shape.find(" P");
  return shape.replace(at + 1, 1, "(" + cond + ")");
}

std::string format_double(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// ---- random statements
//
// A generator of queries and changes over t1 (a, b, s, d) and t2 (k, v, w)
// in the dialect both engines share, each statement said in both engines'
// terms as above. Its size is TRN_DIFF_ROUNDS (statements of each kind) and
// its seed TRN_DIFF_SEED, for longer runs by hand.

int env_number(const char *name, int fallback) {
  const char *v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

struct Table {
  const char *name;
  const char *ints[2];  // integer columns
  const char *text;     // the CHAR column
  const char *dbl;      // the DOUBLE column, or nullptr
};
const Table kT1{"t1", {"a", "b"}, "s", "d"};
const Table kT2{"t2", {"k", "v"}, "w", nullptr};

class Gen {
 public:
  explicit Gen(uint32_t seed) : rng_(seed) {}

  size_t pick(size_t n) { return size_t(rng_() % n); }
  bool chance(int one_in) { return pick(size_t(one_in)) == 0; }

  std::string int_lit() { return std::to_string(int(pick(12)) - 3); }
  std::string dbl_lit() { return format_double(double(int(pick(24)) - 8) * 0.25); }
  std::string str_lit() {
    static const char *const k[] = {"ab", "Ab", "abc", "b_c", "x%y", "ba", "zz", "a", ""};
    return std::string("'") + k[pick(std::size(k))] + "'";
  }
  std::string int_col(const Table &t) { return t.ints[pick(2)]; }
  std::string num_col(const Table &t) { return t.dbl && chance(3) ? t.dbl : int_col(t); }

  // A numeric value over one table's columns; integer-only when asked.
  Pair num(const Table &t, bool ints_only = false, int depth = 0) {
    switch (depth > 1 ? pick(2) : pick(7)) {
      case 0: { std::string c = ints_only ? int_col(t) : num_col(t); return {c, c}; }
      case 1: {
        std::string l = ints_only || chance(2) ? int_lit() : dbl_lit();
        return {l, l};
      }
      case 2: case 3: {
        static const char *const ops[] = {" + ", " - ", " * "};
        const char *op = ops[pick(3)];
        Pair x = num(t, ints_only, depth + 1), y = num(t, ints_only, depth + 1);
        return {"(" + x.trn + op + y.trn + ")", "(" + x.lite + op + y.lite + ")"};
      }
      case 4:
        if (!ints_only) {  // a quotient of integers is a double here
          Pair x = num(t, false, depth + 1), y = num(t, false, depth + 1);
          return {"(" + x.trn + " / " + y.trn + ")", "(CAST(" + x.lite + " AS REAL) / " + y.lite + ")"};
        }
        [[fallthrough]];
      case 5: {
        Pair x = num(t, ints_only, depth + 1);
        return {"-(" + x.trn + ")", "-(" + x.lite + ")"};
      }
      default: { std::string c = int_col(t); return {c, c}; }
    }
  }

  std::string cmp_op() {
    static const char *const ops[] = {" = ", " <> ", " < ", " > ", " <= ", " >= "};
    return ops[pick(6)];
  }

  // A condition over `t`; `other` is the table its subqueries read (none
  // when null), and `outer` a table whose columns a subquery's condition
  // may name.
  Pair cond(const Table &t, const Table *other, const Table *outer, int depth = 0) {
    size_t kinds = depth >= 2 ? 6 : 9;
    switch (pick(other ? kinds + 4 : kinds)) {
      case 0: case 1: {
        Pair x = num(t), y = chance(2) ? num(t) : (outer ? num(*outer) : num(t));
        std::string op = cmp_op();
        return {x.trn + op + y.trn, x.lite + op + y.lite};
      }
      case 2: {
        std::string c = t.text, op = cmp_op(), l = str_lit();
        if (chance(3)) {
          static const char *const pats[] = {"'a%'", "'%b%'", "'_b'", "'%'", "'b!_%' ESCAPE '!'", "'x!%y' ESCAPE '!'",
                                             "'%c'", "'A_'"};
          std::string q = c + (chance(3) ? " NOT LIKE " : " LIKE ") + pats[pick(std::size(pats))];
          return {q, q};
        }
        return {c + op + l, c + op + l};
      }
      case 3: {
        std::string c = chance(4) ? t.text : num_col(t), q = c + (chance(2) ? " IS NULL" : " IS NOT NULL");
        return {q, q};
      }
      case 4: {
        Pair x = num(t);
        std::string lo = int_lit(), hi = std::to_string(std::atoi(lo.c_str()) + int(pick(6)));
        std::string q = (chance(3) ? " NOT BETWEEN " : " BETWEEN ") + lo + " AND " + hi;
        return {x.trn + q, x.lite + q};
      }
      case 5: {
        std::string c = int_col(t), q = c + (chance(3) ? " NOT IN (" : " IN (") + int_lit();
        for (size_t n = pick(3); n > 0; --n) q += ", " + int_lit();
        return {q + ")", q + ")"};
      }
      case 6: {
        Pair x = cond(t, other, outer, depth + 1);
        return {"NOT (" + x.trn + ")", "NOT (" + x.lite + ")"};
      }
      case 7: case 8: {
        Pair x = cond(t, other, outer, depth + 1), y = cond(t, other, outer, depth + 1);
        const char *op = chance(2) ? ") AND (" : ") OR (";
        return {"((" + x.trn + op + y.trn + "))", "((" + x.lite + op + y.lite + "))"};
      }
      default: return subquery_cond(t, *other);
    }
  }

  // A condition on a subquery over `o`, sometimes correlated with `t`.
  Pair subquery_cond(const Table &t, const Table &o) {
    Pair inner = cond(o, nullptr, &t, 1);
    std::string from = std::string(" FROM ") + o.name + " WHERE ";
    switch (pick(5)) {
      case 0: {
        std::string c = int_col(t), neg = chance(3) ? " NOT IN " : " IN ";
        std::string q = c + neg + "(SELECT " + int_col(o) + from;
        return {q + inner.trn + ")", q + inner.lite + ")"};
      }
      case 1: {
        std::string q = std::string(chance(3) ? "NOT " : "") + "EXISTS (SELECT *" + from;
        std::string link = std::string(int_col(o)) + cmp_op() + int_col(t) + " AND ";
        return {q + link + inner.trn + ")", q + link + inner.lite + ")"};
      }
      case 2: {
        static const char *const aggs[] = {"MAX", "MIN", "COUNT", "SUM"};
        const char *f = aggs[pick(4)];
        Pair x = num(t);
        std::string op = cmp_op(), q = std::string("(SELECT ") + f + "(" + int_col(o) + ")" + from;
        return {x.trn + op + q + inner.trn + ")", x.lite + op + q + inner.lite + ")"};
      }
      case 3: {  // = ANY is IN
        std::string c = int_col(t), q = "(SELECT " + int_col(o) + from;
        return {c + " = ANY " + q + inner.trn + ")", c + " IN " + q + inner.lite + ")"};
      }
      default: {  // x > ALL (q): false for a row with x <= v, else unknown for a NULL, else true
        std::string c = int_col(t), v = int_col(o), rows = "EXISTS (SELECT *" + from + "(" + inner.lite + ") AND ";
        return {c + " > ALL (SELECT " + v + from + inner.trn + ")",
                "(CASE WHEN " + rows + c + " <= " + v + ") THEN 0 WHEN " + rows + "(" + c + " IS NULL OR " + v +
                    " IS NULL)) THEN NULL ELSE 1 END)"};
      }
    }
  }

  // An aggregate over t1's columns (and t2's when joined); DISTINCT in one
  // at most, as the engine allows one per query.
  // A numeric one when asked: a string compared with a number differs by
  // definition (converted here, always greater in SQLite).
  Pair aggregate(bool joined, bool *distinct_used, bool numeric = false) {
    const Table &t = joined && chance(2) ? kT2 : kT1;
    std::string ic = int_col(t);
    switch (pick(9)) {
      case 0: return {"COUNT(*)", "COUNT(*)"};
      case 1: { std::string c = chance(2) ? t.text : ic; return {"COUNT(" + c + ")", "COUNT(" + c + ")"}; }
      case 2: {
        std::string c = t.dbl && chance(2) ? t.dbl : ic;
        return {"SUM(" + c + ")", "SUM(" + c + ")"};
      }
      case 3: {
        if (t.dbl && chance(2)) return {"AVG(d)", "AVG(d)"};
        return {"AVG(" + ic + ")", "SUM(" + ic + ") / COUNT(" + ic + ")"};
      }
      case 4: case 5: {
        std::string f = chance(2) ? "MIN(" : "MAX(",
                    c = !numeric && chance(3) ? t.text : t.dbl && chance(2) ? t.dbl : ic;
        return {f + c + ")", f + c + ")"};
      }
      case 6: {  // no quotients: their sum would depend on the order of the rows
        Pair x = num(t, false, 1);
        while (x.trn.find('/') != std::string::npos) x = num(t, false, 1);
        return {"SUM(" + x.trn + ")", "SUM(" + x.lite + ")"};
      }
      default:
        if (*distinct_used) return {"COUNT(*)", "COUNT(*)"};
        *distinct_used = true;
        switch (pick(3)) {
          case 0: return {"COUNT(DISTINCT " + std::string(t.text) + ")", "COUNT(DISTINCT " + std::string(t.text) + ")"};
          case 1: return {"SUM(DISTINCT " + ic + ")", "SUM(DISTINCT " + ic + ")"};
          default: return {"AVG(DISTINCT " + ic + ")", "SUM(DISTINCT " + ic + ") / COUNT(DISTINCT " + ic + ")"};
        }
    }
  }

  struct Query {
    Pair sql;
    bool ordered;
  };

  Query query() {
    const bool joined = chance(3);
    Pair where = cond(kT1, &kT2, nullptr);
    if (joined) {
      Pair link{std::string(int_col(kT1)) + cmp_op() + int_col(kT2), ""};
      link.lite = link.trn;
      // The join's other condition is on t2's own columns.
      Pair more = cond(kT2, nullptr, nullptr, 1);
      where = {link.trn + " AND " + more.trn + " AND (" + where.trn + ")",
               link.lite + " AND " + more.lite + " AND (" + where.lite + ")"};
    }
    const std::string from = joined ? " FROM t1, t2 WHERE " : " FROM t1 WHERE ";
    const std::string all = joined ? "a, b, s, d, k, v, w" : "a, b, s, d";
    switch (pick(5)) {
      case 0: {  // rows, in full order or none
        bool ordered = chance(2);
        std::string order = ordered ? (chance(2) ? " ORDER BY " + all : " ORDER BY 2 DESC, 4, 1 DESC, 3") : "";
        if (ordered && joined) order = " ORDER BY " + all;
        return {{"SELECT " + all + from + where.trn + order, "SELECT " + all + from + where.lite + order}, ordered};
      }
      case 1: {  // computed values
        Pair x = num(kT1), y = num(kT1);
        return {{"SELECT " + x.trn + ", " + y.trn + ", s" + from + where.trn,
                 "SELECT " + x.lite + ", " + y.lite + ", s" + from + where.lite},
                false};
      }
      case 2: {  // DISTINCT
        std::string c = std::string(chance(2) ? "s" : int_col(kT1)) + ", " + (joined ? "w" : int_col(kT1));
        return {{"SELECT DISTINCT " + c + from + where.trn, "SELECT DISTINCT " + c + from + where.lite}, false};
      }
      default: {  // aggregates, grouped or not, with HAVING
        const bool grouped = chance(3) != 0;
        bool distinct = false;
        std::string g = grouped ? (joined && chance(2) ? "w" : chance(3) ? "s" : int_col(kT1)) : "";
        if (grouped && chance(4)) g += joined && chance(2) ? ", k" : ", d";
        Pair cols{g, g};
        for (size_t n = 1 + pick(3); n > 0; --n) {
          Pair a = aggregate(joined, &distinct);
          cols = {cols.trn + (cols.trn.empty() ? "" : ", ") + a.trn, cols.lite + (cols.lite.empty() ? "" : ", ") + a.lite};
        }
        Pair tail{"", ""};
        if (grouped) {
          tail = {" GROUP BY " + g, " GROUP BY " + g};
          if (chance(2)) {
            Pair a = aggregate(joined, &distinct, true);
            std::string op = cmp_op(), l = chance(2) ? int_lit() : dbl_lit();
            if (chance(4)) {  // against a subquery, correlated with the group's first column
              std::string c = g.substr(0, g.find(','));
              l = "(SELECT COUNT(*) FROM t2 WHERE " + std::string(c == "s" || c == "w" ? "w" : "v") + cmp_op() + c + ")";
              if (c == "w" || c == "k") l = "(SELECT COUNT(*) FROM t1 WHERE a" + cmp_op() + "2)";
            }
            tail.trn += " HAVING " + a.trn + op + l;
            tail.lite += " HAVING " + a.lite + op + l;
          }
          if (chance(2) && g.find(',') == std::string::npos) {
            tail.trn += " ORDER BY 1";
            tail.lite += " ORDER BY 1";
            return {{"SELECT " + cols.trn + from + where.trn + tail.trn, "SELECT " + cols.lite + from + where.lite + tail.lite}, true};
          }
        }
        return {{"SELECT " + cols.trn + from + where.trn + tail.trn, "SELECT " + cols.lite + from + where.lite + tail.lite},
                false};
      }
    }
  }

  // A change to one table whose conditions' subqueries read the other.
  Pair change(size_t t2_rows) {
    const bool first = chance(2);
    const Table &t = first ? kT1 : kT2, &o = first ? kT2 : kT1;
    Pair where = cond(t, &o, nullptr);
    switch (pick(first && t2_rows < 60 ? 4 : 3)) {
      case 0: {
        std::string c = int_col(t);
        Pair x = num(t, true, 1);
        std::string extra = chance(2) ? std::string(", ") + t.text + " = " + (chance(3) ? "NULL" : str_lit()) : "";
        if (t.dbl && chance(2)) extra += chance(2) ? ", d = d * 0.5" : ", d = NULL";
        std::string head = std::string("UPDATE ") + t.name + " SET " + c + " = ";
        return {head + x.trn + extra + " WHERE " + where.trn, head + x.lite + extra + " WHERE " + where.lite};
      }
      case 1: {
        std::string head = std::string("UPDATE ") + t.name + " SET " + int_col(t) + " = NULL WHERE ";
        return {head + where.trn, head + where.lite};
      }
      case 2: {
        std::string head = std::string("DELETE FROM ") + t.name + " WHERE ";
        return {head + where.trn, head + where.lite};
      }
      default: {  // rows of t1 into t2
        std::string head = "INSERT INTO t2 (k, v, w) SELECT a, b, s FROM t1 WHERE ";
        return {head + where.trn, head + where.lite};
      }
    }
  }

 private:
  std::mt19937 rng_;
};

class Differential : public sqltest::Db {
 protected:
  sqlite3 *lite = nullptr;

  void SetUp() override {
    sqltest::Db::SetUp();
    ASSERT_EQ(sqlite3_open(":memory:", &lite), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(lite, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const std::string &s : data_statements()) {
      ASSERT_EQ(exec(s), 0) << s;
      ASSERT_EQ(sqlite3_exec(lite, s.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << s;
    }
  }
  void TearDown() override {
    sqlite3_close(lite);
    sqltest::Db::TearDown();
  }

  rows lite_query(const std::string &sql) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(lite, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      return {std::string("sqlite error: ") + sqlite3_errmsg(lite)};
    rows out;
    int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < n; ++i) {
        if (i) row += "|";
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_NULL: row += "NULL"; break;
          case SQLITE_INTEGER: row += std::to_string(sqlite3_column_int64(st, i)); break;
          case SQLITE_FLOAT: row += format_double(sqlite3_column_double(st, i)); break;
          default: row += reinterpret_cast<const char *>(sqlite3_column_text(st, i)); break;
        }
      }
      out.push_back(row);
    }
    sqlite3_finalize(st);
    return out;
  }

  void compare(const Pair &q, bool ordered) {
    rows mine = query(q.trn), theirs = lite_query(q.lite);
    for (rows *r : {&mine, &theirs})  // a negative zero is zero
      for (std::string &row : *r)
        for (size_t at = 0; (at = row.find("-0", at)) != std::string::npos; ++at)
          if ((at == 0 || row[at - 1] == '|') && (at + 2 == row.size() || row[at + 2] == '|')) row.erase(at, 1);
    if (!ordered) {
      std::sort(mine.begin(), mine.end());
      std::sort(theirs.begin(), theirs.end());
    }
    EXPECT_EQ(mine, theirs) << q.trn << "\n  sqlite: " << q.lite;
  }
};

TEST_F(Differential, GeneratedCorpusAgreesWithSqlite) {
  int compared = 0;
  for (const Pair &shape : kShapes)
    for (const Pair &p : kPredicates) {
      Pair q{replace_p(shape.trn, p.trn), replace_p(shape.lite, p.lite)};
      compare(q, q.trn.find("ORDER BY") != std::string::npos);
      ++compared;
    }
  for (const Pair &q : kOrdered) {
    compare(q, true);
    ++compared;
  }
  EXPECT_GT(compared, 200);
}

TEST_F(Differential, DataChangesAgreeWithSqlite) {
  const Pair changes[] = {
      {"UPDATE t1 SET b = b + 1 WHERE a IN (SELECT k FROM t2 WHERE v > 2)",
       "UPDATE t1 SET b = b + 1 WHERE a IN (SELECT k FROM t2 WHERE v > 2)"},
      {"DELETE FROM t1 WHERE NOT EXISTS (SELECT * FROM t2 WHERE t2.k = t1.a)",
       "DELETE FROM t1 WHERE NOT EXISTS (SELECT * FROM t2 WHERE t2.k = t1.a)"},
      {"INSERT INTO t2 (k, w) SELECT a, s FROM t1 WHERE d > 0", "INSERT INTO t2 (k, w) SELECT a, s FROM t1 WHERE d > 0"},
      {"UPDATE t2 SET v = NULL WHERE w LIKE '%b%'", "UPDATE t2 SET v = NULL WHERE w LIKE '%b%'"},
      {"UPDATE t2 SET v = v + 1 WHERE EXISTS (SELECT * FROM t1 WHERE b > 3) AND k IN (SELECT a FROM t1 WHERE d > 0)",
       "UPDATE t2 SET v = v + 1 WHERE EXISTS (SELECT * FROM t1 WHERE b > 3) AND k IN (SELECT a FROM t1 WHERE d > 0)"},
      {"DELETE FROM t1 WHERE b < (SELECT MAX(v) FROM t2 WHERE k > 2)",
       "DELETE FROM t1 WHERE b < (SELECT MAX(v) FROM t2 WHERE k > 2)"},
  };
  for (const Pair &c : changes) {
    ASSERT_EQ(exec(c.trn), 0) << c.trn;
    ASSERT_EQ(sqlite3_exec(lite, c.lite.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << c.lite;
    EXPECT_EQ(trn_rows_affected(), sqlite3_changes(lite)) << c.trn;
    compare({"SELECT a, b, s, d FROM t1", "SELECT a, b, s, d FROM t1"}, false);
    compare({"SELECT k, v, w FROM t2", "SELECT k, v, w FROM t2"}, false);
  }
}

// Queries that take all their rows as they execute (aggregates, groups,
// DISTINCT, ORDER BY over one table) read the table in place: random ones,
// each also run over a join with a one-row table, which makes the engine
// read filtered copies instead; all three answers agree.
TEST_F(Differential, QueriesReadInPlaceAgreeWithCopiesAndSqlite) {
  ASSERT_EQ(exec("CREATE TABLE one (z INT)"), 0);
  ASSERT_EQ(exec("INSERT INTO one VALUES (1)"), 0);
  ASSERT_EQ(sqlite3_exec(lite, "CREATE TABLE one (z INT); INSERT INTO one VALUES (1)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  const Pair kAggregates[] = {{"COUNT(*)", "COUNT(*)"}, {"COUNT(b)", "COUNT(b)"}, {"SUM(b)", "SUM(b)"},
                              {"SUM(a)", "SUM(a)"},     {"MIN(s)", "MIN(s)"},     {"MAX(d)", "MAX(d)"},
                              {"MIN(a)", "MIN(a)"},     {"MAX(b)", "MAX(b)"},
                              {"COUNT(DISTINCT s)", "COUNT(DISTINCT s)"}};  // last: at most one is picked
  const char *const kColumns[] = {"a", "b", "s", "d"};
  std::mt19937 rng(120);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  for (int i = 0; i < 300; ++i) {
    const Pair &p = kPredicates[pick(std::size(kPredicates))];
    const Pair &p2 = kPredicates[pick(std::size(kPredicates))];
    const bool two = pick(3) == 0, both = pick(2) == 0;
    const Pair where{two ? "(" + p.trn + (both ? ") AND (" : ") OR (") + p2.trn + ")" : p.trn,
                     two ? "(" + p.lite + (both ? ") AND (" : ") OR (") + p2.lite + ")" : p.lite};
    Pair select;
    std::string tail;
    bool ordered = false;
    switch (pick(4)) {
      case 0:  // a plain aggregate
      case 1: {  // grouped
        const bool grouped = pick(2) == 0;
        std::string cols = grouped ? "a" : "", lite_cols = cols;
        bool distinct = false;  // one DISTINCT aggregate per query, as the engine allows
        for (size_t n = 1 + pick(4); n > 0; --n) {
          const Pair &a = kAggregates[pick(std::size(kAggregates) - (distinct ? 1 : 0))];
          distinct = distinct || a.trn.find("DISTINCT") != std::string::npos;
          cols += (cols.empty() ? "" : ", ") + a.trn;
          lite_cols += (lite_cols.empty() ? "" : ", ") + a.lite;
        }
        select = {"SELECT " + cols, "SELECT " + lite_cols};
        if (grouped) tail = " GROUP BY a";
        break;
      }
      case 2: {  // DISTINCT
        const std::string c = std::string(kColumns[pick(4)]) + ", " + kColumns[pick(4)];
        select = {"SELECT DISTINCT " + c, "SELECT DISTINCT " + c};
        break;
      }
      default: {  // sorted on every column, so that the order is one
        select = {"SELECT a, b, s, d", "SELECT a, b, s, d"};
        tail = pick(2) ? " ORDER BY b DESC, a, 3, 4" : " ORDER BY 4, 3, 2, 1";
        ordered = true;
      }
    }
    const Pair q{select.trn + " FROM t1 WHERE " + where.trn + tail, select.lite + " FROM t1 WHERE " + where.lite + tail};
    compare(q, ordered);
    std::string joined = q.trn;
    joined.replace(joined.find(" FROM t1 WHERE "), 15, " FROM t1, one WHERE one.z = 1 AND ");
    rows in_place = query(q.trn), copied = query(joined);
    if (!ordered) {
      std::sort(in_place.begin(), in_place.end());
      std::sort(copied.begin(), copied.end());
    }
    EXPECT_EQ(in_place, copied) << q.trn;
  }
}

// A query's rows are those of the moment it executed, though it is fetched
// after the table changed, whether it read a copy or the table in place.
TEST_F(Differential, RowsAreTakenWhenTheQueryExecutes) {
  const char *const queries[] = {
      "SELECT COUNT(*), SUM(b), MAX(d) FROM t1",               // a plain aggregate, in place
      "SELECT a, COUNT(*) FROM t1 GROUP BY a",                 // grouped, in place
      "SELECT DISTINCT s FROM t1",                             // DISTINCT, in place
      "SELECT a, b, s, d FROM t1 ORDER BY 1, 2, 3, 4",         // sorted, in place
      "SELECT a, b, s, d FROM t1 WHERE b > 0",                 // streamed from a copy
  };
  int round = 0;
  for (const char *sql : queries) {
    SCOPED_TRACE(sql);
    rows before = query(sql);
    trn_statement *st = nullptr;
    ASSERT_EQ(trn_stmt_new(db, &st, ""), 0);
    ASSERT_EQ(trn_prepare(st, sql), 0);
    ASSERT_EQ(trn_execute(st, nullptr), 0);
    ASSERT_EQ(exec("UPDATE t1 SET b = b + 100, a = a + 1, s = 'v" + std::to_string(++round) + "'"), 0);
    rows fetched;
    EXPECT_EQ(fetch_all(st, &fetched), 0);
    trn_stmt_free(st);
    EXPECT_EQ(fetched, before);
    EXPECT_NE(query(sql), before) << "the change is seen by the next execute";
    ASSERT_EQ(exec("UPDATE t1 SET b = b - 100, a = a - 1"), 0);
  }
}

// Random queries: rows, computed values, DISTINCT, joins, aggregates, groups
// with HAVING, full ORDER BY; results sorted where no order is given.
TEST_F(Differential, RandomQueriesAgreeWithSqlite) {
  const int seed = env_number("TRN_DIFF_SEED", 123), rounds = env_number("TRN_DIFF_ROUNDS", 4000);
  Gen gen(uint32_t(seed) * 2654435761u);
  for (int i = 0; i < rounds; ++i) {
    Gen::Query q = gen.query();
    SCOPED_TRACE("seed " + std::to_string(seed) + " query " + std::to_string(i));
    compare(q.sql, q.ordered);
    if (HasFailure()) break;
  }
}

// Random changes with conditions and subqueries, in transactions that are
// committed or rolled back; both tables and a random query are compared
// after each change, and again after each commit or rollback.
TEST_F(Differential, RandomChangesAndRollbacksAgreeWithSqlite) {
  const int seed = env_number("TRN_DIFF_SEED", 123), rounds = env_number("TRN_DIFF_ROUNDS", 4000) / 3;
  Gen gen(uint32_t(seed) * 40503u + 7u);
  ASSERT_EQ(trn_commit(db), 0);
  auto lite_exec = [&](const std::string &sql) {
    return sqlite3_exec(lite, sql.c_str(), nullptr, nullptr, nullptr);
  };
  ASSERT_EQ(lite_exec("BEGIN"), SQLITE_OK);
  const Pair tables[] = {{"SELECT a, b, s, d FROM t1", "SELECT a, b, s, d FROM t1"},
                         {"SELECT k, v, w FROM t2", "SELECT k, v, w FROM t2"}};
  for (int i = 0; i < rounds && !HasFailure(); ++i) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " change " + std::to_string(i));
    const size_t t2_rows = lite_query("SELECT k FROM t2").size();
    Pair c = gen.change(t2_rows);
    ASSERT_EQ(exec(c.trn), 0) << c.trn;
    ASSERT_EQ(lite_exec(c.lite), SQLITE_OK) << c.lite << ": " << sqlite3_errmsg(lite);
    EXPECT_EQ(trn_rows_affected(), sqlite3_changes(lite)) << c.trn;
    for (const Pair &t : tables) compare(t, false);
    Gen::Query q = gen.query();
    compare(q.sql, q.ordered);
    if (gen.chance(4)) {
      const bool keep = gen.chance(3);
      ASSERT_EQ(keep ? trn_commit(db) : trn_rollback(db), 0);
      ASSERT_EQ(lite_exec(keep ? "COMMIT; BEGIN" : "ROLLBACK; BEGIN"), SQLITE_OK);
      for (const Pair &t : tables) compare(t, false);
    }
  }
}

}  // namespace

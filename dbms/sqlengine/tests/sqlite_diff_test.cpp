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

}  // namespace

// Queries, predicates, aggregates, groups and the statements that write,
// run over a small database.
#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "dbms/sqlengine/eval.h"
#include "dbms/sqlengine/tests/sql_fixture.h"

namespace {

using sqltest::rows;

// Small tables with the awkward cases built in: t has a NULL in a and another in c, and 'y' beside
// 'Y'; u has a repeated key and a NULL v; e stays empty. The expected rows further down are worked
// out from these values, so a changed or added row here shifts counts and sums in many cases.
class Query : public sqltest::Db {
 protected:
  void SetUp() override {
    sqltest::Db::SetUp();
    exec_all({"CREATE TABLE t (a INT, b CHAR(8), c DOUBLE)",
              "INSERT INTO t VALUES (1, 'x', 1.5)",
              "INSERT INTO t VALUES (2, 'y', NULL)",
              "INSERT INTO t VALUES (NULL, 'z', 3.0)",
              "INSERT INTO t VALUES (2, 'Y', 4.0)",
              "CREATE TABLE u (k INT, v INT)",
              "INSERT INTO u VALUES (1, 10)",
              "INSERT INTO u VALUES (2, 20)",
              "INSERT INTO u VALUES (2, NULL)",
              "INSERT INTO u VALUES (3, 30)",
              "CREATE TABLE e (n INT)"});
  }
};

// A row is one string, its columns joined by "|", with NULL spelled out; a failed query gives the
// single row "error N". An empty list means the query succeeds without rows.
struct Case {
  const char *sql;
  rows expected;
};

// Rows whose order the query leaves open are compared sorted.
rows sorted(rows r) {
  // The argument is a copy, so sorting it leaves the caller's rows, among them the constant test
  // parameters, as they were.
  std::sort(r.begin(), r.end());
  return r;
}

// Conditions over NULL are unknown, and WHERE keeps only what is true. For NOT (c > 2 AND a = 2):
// the row with c = 1.5 gives NOT false and counts; c NULL with a = 2, and c = 3 with a NULL, stay
// unknown; c = 4 with a = 2 gives NOT true. So the count is 1. ALL over no rows is true even for a
// NULL a, which is why k > 5 gives 4.
const Case kPredicates[] = {
    {"SELECT COUNT(*) FROM t WHERE a = 2", {"2"}},
    {"SELECT COUNT(*) FROM t WHERE a <> 2", {"1"}},
    {"SELECT COUNT(*) FROM t WHERE NOT a = 2", {"1"}},
    {"SELECT COUNT(*) FROM t WHERE a IS NULL", {"1"}},
    {"SELECT COUNT(*) FROM t WHERE a IS NOT NULL", {"3"}},
    {"SELECT COUNT(*) FROM t WHERE a IN (1, 3)", {"1"}},
    {"SELECT COUNT(*) FROM t WHERE a NOT IN (1, 3)", {"2"}},
    {"SELECT COUNT(*) FROM t WHERE a BETWEEN 1 AND 2", {"3"}},
    {"SELECT COUNT(*) FROM t WHERE a NOT BETWEEN 2 AND 3", {"1"}},
    {"SELECT COUNT(*) FROM t WHERE c > 2 OR a = 1", {"3"}},
    {"SELECT COUNT(*) FROM t WHERE c > 2 AND a = 2", {"1"}},
    {"SELECT COUNT(*) FROM t WHERE NOT (c > 2 AND a = 2)", {"1"}},
    {"SELECT b FROM t WHERE b LIKE 'y%'", {"y"}},
    {"SELECT COUNT(*) FROM t WHERE b NOT LIKE 'y'", {"3"}},
    {"SELECT COUNT(*) FROM t WHERE b > 'Y'", {"3"}},
    {"SELECT COUNT(*) FROM t WHERE a = ANY (SELECT k FROM u)", {"3"}},
    {"SELECT COUNT(*) FROM t WHERE a = SOME (SELECT k FROM u WHERE k > 5)", {"0"}},
    {"SELECT COUNT(*) FROM t WHERE a > ALL (SELECT k FROM u WHERE k < 2)", {"2"}},
    {"SELECT COUNT(*) FROM t WHERE a > ALL (SELECT k FROM u WHERE k > 5)", {"4"}},
    // A NULL among the rows keeps NOT IN from being true.
    {"SELECT COUNT(*) FROM t WHERE a NOT IN (SELECT v FROM u)", {"0"}},
    {"SELECT COUNT(*) FROM t WHERE a IN (SELECT v FROM u WHERE v IS NULL)", {"0"}},
    {"SELECT COUNT(*) FROM t WHERE a < ALL (SELECT v FROM u)", {"0"}},
    {"SELECT COUNT(*) FROM t WHERE EXISTS (SELECT * FROM u WHERE u.k = t.a)", {"3"}},
    {"SELECT COUNT(*) FROM t WHERE NOT EXISTS (SELECT * FROM u WHERE u.k = t.a)", {"1"}},
    {"SELECT b FROM t WHERE c < (SELECT MAX(v) FROM u WHERE u.k = t.a) ORDER BY b", {"Y", "x"}},
    {"SELECT b FROM t WHERE a = (SELECT k FROM u WHERE v = 30)", {}},
    {"SELECT k FROM u WHERE v > (SELECT AVG(v) FROM u) ORDER BY k", {"3"}},
};

// Query brings the tables and WithParamInterface the case. Each case runs as a test of its own, so
// SetUp runs again before it.
class Predicates : public Query, public ::testing::WithParamInterface<Case> {};

// The rows are compared unsorted: the queries in kPredicates count, order their result or give one
// row at most. A new case that returns several rows needs an ORDER BY.
TEST_P(Predicates, GiveTheirRows) {
  EXPECT_EQ(query(GetParam().sql), GetParam().expected) << GetParam().sql;
}
INSTANTIATE_TEST_SUITE_P(WithNulls, Predicates, ::testing::ValuesIn(kPredicates));

// AVG of an integer column is cut to an integer: a sums to 5 over three values and gives 1, while
// AVG(c) is 8.5 / 3. Aggregates skip NULL, so over no values SUM, AVG, MIN and MAX are NULL and
// COUNT is 0; only COUNT(*) counts rows. Grouping by u.k where t.a >= u.k meets four joined rows
// for k = 2 but two distinct b, 'y' and 'Y', hence "2|2".
const Case kValues[] = {
    {"SELECT 7 / 2, 7 / 0, 1 + 2 * 3, -a, a - 3, c * 2 FROM t WHERE a = 1",
     {"3.5|NULL|7|-1|-2|3"}},
    {"SELECT a + c, a / c FROM t WHERE b = 'Y'", {"6|0.5"}},
    {"SELECT AVG(a), AVG(c), SUM(a), COUNT(a), COUNT(*), MIN(b), MAX(b) FROM t",
     {"1|2.83333333333333|5|3|4|Y|z"}},
    {"SELECT COUNT(*), COUNT(n), SUM(n), AVG(n), MAX(n) FROM e", {"0|0|NULL|NULL|NULL"}},
    {"SELECT COUNT(v), SUM(v), AVG(v), MIN(v), COUNT(*) FROM u WHERE v IS NULL", {"0|NULL|NULL|NULL|1"}},
    {"SELECT n, COUNT(*) FROM e GROUP BY n", {}},
    {"SELECT COUNT(DISTINCT n) FROM e", {"0"}},
    {"SELECT COUNT(DISTINCT k), COUNT(k) FROM u", {"3|4"}},
    {"SELECT COUNT(DISTINCT v), COUNT(v) FROM u", {"3|3"}},
    {"SELECT SUM(DISTINCT k), AVG(k) FROM u", {"6|2"}},
    {"SELECT AVG(DISTINCT k) FROM u", {"2"}},
    // The inner table's values repeat for every outer row; each counts once.
    {"SELECT COUNT(DISTINCT t.a), COUNT(*) FROM u, t", {"2|16"}},
    {"SELECT k, COUNT(*), SUM(v) FROM u GROUP BY k", {"1|1|10", "2|2|20", "3|1|30"}},
    {"SELECT k FROM u GROUP BY k HAVING COUNT(*) > 1", {"2"}},
    {"SELECT k, MAX(v) FROM u GROUP BY k HAVING MAX(v) > 15", {"2|20", "3|30"}},
    {"SELECT a, COUNT(*) FROM t GROUP BY a", {"NULL|1", "1|1", "2|2"}},
    // Rows of one group arrive apart: the group column is of the inner table.
    {"SELECT t.a, COUNT(*), SUM(u.k) FROM u, t WHERE t.a IS NOT NULL GROUP BY t.a",
     {"1|4|8", "2|8|16"}},
    {"SELECT t.a, u.k, COUNT(*) FROM u, t WHERE t.a = u.k GROUP BY t.a, u.k", {"1|1|1", "2|2|4"}},
    {"SELECT u.k, COUNT(DISTINCT t.b) FROM u, t WHERE t.a >= u.k GROUP BY u.k",
     {"1|3", "2|2"}},
    {"SELECT k FROM u GROUP BY k HAVING COUNT(*) > (SELECT COUNT(*) FROM e)", {"1", "2", "3"}},
    // Groups that HAVING turns down at the start, between and at the end.
    {"SELECT k FROM u GROUP BY k HAVING k = 2", {"2"}},
    {"SELECT k, COUNT(*) FROM u GROUP BY k HAVING k <> 2", {"1|1", "3|1"}},
    // A DISTINCT aggregate without GROUP BY: the rows are one group, none too.
    {"SELECT COUNT(DISTINCT k) FROM u HAVING COUNT(*) > 10", {}},
    {"SELECT COUNT(DISTINCT n), COUNT(*) FROM e HAVING COUNT(*) = 0", {"0|0"}},
    {"SELECT DISTINCT k FROM u", {"1", "2", "3"}},
    {"SELECT DISTINCT a FROM t", {"NULL", "1", "2"}},
    {"SELECT DISTINCT k, v FROM u WHERE k = 2", {"2|NULL", "2|20"}},
    {"SELECT a, b FROM t ORDER BY a, b", {"NULL|z", "1|x", "2|Y", "2|y"}},
    {"SELECT a, b FROM t ORDER BY a DESC, 2", {"2|Y", "2|y", "1|x", "NULL|z"}},
    {"SELECT b, c FROM t ORDER BY c", {"y|NULL", "x|1.5", "z|3", "Y|4"}},
    {"SELECT a FROM t ORDER BY a", {"NULL", "1", "2", "2"}},
    {"SELECT DISTINCT a FROM t ORDER BY 1 DESC", {"2", "1", "NULL"}},
    {"SELECT k, SUM(v) FROM u GROUP BY k ORDER BY 2 DESC", {"3|30", "2|20", "1|10"}},
    {"SELECT x.k, y.k FROM u x, u y WHERE x.v < y.v ORDER BY 1, 2", {"1|2", "1|3", "2|3"}},
    {"SELECT * FROM u WHERE k = 1", {"1|10"}},
};

// Kept apart from Predicates because these results are compared under a different rule for row
// order.
class Values : public Query, public ::testing::WithParamInterface<Case> {};

TEST_P(Values, GiveTheirRows) {
  std::string sql = GetParam().sql;
  rows got = query(sql);
  // A query with none of these words leaves its order open, so both sides are sorted. With GROUP
  // BY or DISTINCT the order is checked as it comes, which pins ascending keys with NULL first.
  // The search is plain and case-sensitive: a case written with a lower-case "order by" would be
  // sorted and its order no longer tested.
  if (sql.find("ORDER BY") == std::string::npos && sql.find("GROUP BY") == std::string::npos &&
      sql.find("DISTINCT") == std::string::npos)
    EXPECT_EQ(sorted(got), sorted(GetParam().expected)) << sql;
  else
    EXPECT_EQ(got, GetParam().expected) << sql;
}
INSTANTIATE_TEST_SUITE_P(Expressions, Values, ::testing::ValuesIn(kValues));

struct ErrorCase {
  const char *sql;
  int code;
};
// Why they fail, in turn: the subquery gives four rows where one value is wanted; IN gets two
// columns; UNION of these two queries is not supported; position 3 is past a select list of two; a
// is named twice in ORDER BY; two columns go into the one of e; the subquery reads the table being
// updated.
const ErrorCase kErrors[] = {
    {"SELECT a FROM t WHERE a = (SELECT k FROM u)", TRN_E_MANYROWS},
    {"SELECT a FROM t WHERE a IN (SELECT k, v FROM u)", TRN_E_COLCOUNT},
    {"SELECT a FROM t UNION SELECT k FROM u", TRN_E_UNSUPPORTED},
    {"SELECT a, b FROM t ORDER BY 3", TRN_E_NOCOLUMN},
    {"SELECT a, b FROM t ORDER BY a, a", TRN_E_AMBIGUOUS},
    {"INSERT INTO e SELECT k, v FROM u", TRN_E_COLCOUNT},
    {"UPDATE u SET v = 1 WHERE v = (SELECT k FROM u)", TRN_E_TARGETUSED},
};

// query() turns a failure into the row "error N", so the code is compared as text.
TEST_F(Query, ErrorsStopTheStatement) {
  for (const ErrorCase &c : kErrors) EXPECT_EQ(query(c.sql), rows{"error " + std::to_string(c.code)}) << c.sql;
}

// What an error is about: the table or column it names, or where the parse
// of the text stopped.
TEST_F(Query, ErrorsNameTheirTableColumnOrPosition) {
  // An error about a name gives that name and position -1; a syntax error gives an empty subject
  // and a zero-based offset. In "SELECT a FORM t" the word FORM starts at offset 9, and a text
  // that ends too early gives its length, 21 for the last case.
  const struct {
    const char *sql;
    int code;
    const char *subject;
    int position;
  } cases[] = {
      {"SELECT nothing FROM t", TRN_E_NOCOLUMN, "nothing", -1},
      {"SELECT a FROM missing", TRN_E_NOTABLE, "missing", -1},
      {"INSERT INTO t (a, zz) VALUES (1, 2)", TRN_E_NOCOLUMN, "zz", -1},
      {"SELECT a FORM t", TRN_E_SYNTAX, "", 9},
      {"SELECT a FROM t WHERE", TRN_E_SYNTAX, "", 21},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(query(c.sql), rows{"error " + std::to_string(c.code)}) << c.sql;
    // "?" and 0 are values that no case expects, so a call that left the outputs unwritten would
    // fail the checks below.
    char subject[40] = "?";
    int position = 0;
    // The call takes no statement: it tells of the latest error, so it has to follow the failing
    // query before any other engine call.
    ASSERT_EQ(trn_error_detail(subject, sizeof subject, &position), 0);
    EXPECT_STREQ(subject, c.subject) << c.sql;
    EXPECT_EQ(position, c.position) << c.sql;
  }
}

// The steps build on one another: e filled here gives the limits for the later DELETE and the
// failing UPDATE, so their order matters.
TEST_F(Query, InsertFromAQueryUpdateAndDeleteWithSubqueries) {
  ASSERT_EQ(exec("INSERT INTO e SELECT k FROM u WHERE v > 10"), 0);
  // Of the v values only 20 and 30 are above 10; NULL compares as unknown and is left out. So e
  // gets 2 and 3.
  EXPECT_EQ(trn_rows_affected(), 2);
  // The query reads the table as it was before the statement.
  ASSERT_EQ(exec("INSERT INTO e (n) SELECT n + 10 FROM e"), 0);
  // Two, not more: 2 and 3 give 12 and 13, and the new rows are not read again by the same
  // statement.
  EXPECT_EQ(trn_rows_affected(), 2);
  EXPECT_EQ(query("SELECT n FROM e ORDER BY n"), (rows{"2", "3", "12", "13"}));
  // Only a = 1 has b = 'x', so the one row with k = 1 goes from 10 to 11.
  ASSERT_EQ(exec("UPDATE u SET v = v + 1 WHERE k IN (SELECT a FROM t WHERE b = 'x')"), 0);
  EXPECT_EQ(trn_rows_affected(), 1);
  ASSERT_EQ(exec("UPDATE u SET v = NULL WHERE k = 3"), 0);
  EXPECT_EQ(query("SELECT k, v FROM u ORDER BY 1, 2"), (rows{"1|11", "2|NULL", "2|20", "3|NULL"}));
  // No t.a equals 3, so that row goes. The NULL in t.a matches no key and so protects none.
  ASSERT_EQ(exec("DELETE FROM u WHERE NOT EXISTS (SELECT * FROM t WHERE t.a = u.k)"), 0);
  EXPECT_EQ(trn_rows_affected(), 1);
  // The largest n is 13 by now. Of the v values 11, NULL and 20, only 20 is above it; NULL stays,
  // as its comparison is unknown.
  ASSERT_EQ(exec("DELETE FROM u WHERE v > (SELECT MAX(n) FROM e)"), 0);
  EXPECT_EQ(trn_rows_affected(), 1);
  EXPECT_EQ(query("SELECT k, v FROM u ORDER BY 1, 2"), (rows{"1|11", "2|NULL"}));
  // A failing UPDATE changes nothing.
  EXPECT_EQ(exec("UPDATE u SET v = 1 WHERE v = (SELECT n FROM e)"), TRN_E_MANYROWS);
  EXPECT_EQ(query("SELECT k, v FROM u ORDER BY 1, 2"), (rows{"1|11", "2|NULL"}));
}

// SUM and AVG of integers keep the argument's type: partial sums may leave
// its 32 bits on the way, only a finished sum must fit; one that does not is
// error 29.
TEST_F(Query, IntegerSumsAreRangeCheckedOnlyWhenFinished) {
  // Group 1 passes the 32-bit limit on the way, at 2147483648, and comes back to 2147483646 with
  // the last row. Groups 2 and 3 end at 4000000000 and -4294967294, outside the range.
  exec_all({"CREATE TABLE sums (g INT, n INT)",
            "INSERT INTO sums VALUES (1, 2147483647)",
            "INSERT INTO sums VALUES (1, 1)",
            "INSERT INTO sums VALUES (1, -2)",
            "INSERT INTO sums VALUES (2, 2000000000)",
            "INSERT INTO sums VALUES (2, 2000000000)",
            "INSERT INTO sums VALUES (3, -2147483647)",
            "INSERT INTO sums VALUES (3, -2147483647)"});
  // For AVG the quotient must fit, not the sum: 4000000000 / 2 is fine where SUM over the same
  // rows is error 29. One group that does not fit fails the whole query, as group 3 does beside
  // group 1. With DISTINCT the repeated 2000000000 is added once and fits.
  const Case cases[] = {
      {"SELECT SUM(n), AVG(n) FROM sums WHERE g = 1", {"2147483646|715827882"}},
      {"SELECT AVG(n), MIN(n), MAX(n), COUNT(n) FROM sums WHERE g = 2", {"2000000000|2000000000|2000000000|2"}},
      {"SELECT AVG(n) FROM sums WHERE g = 3", {"-2147483647"}},
      {"SELECT SUM(n) FROM sums WHERE g = 2", {"error 29"}},
      {"SELECT SUM(n) FROM sums WHERE g = 3", {"error 29"}},
      {"SELECT g, AVG(n) FROM sums GROUP BY g", {"1|715827882", "2|2000000000", "3|-2147483647"}},
      {"SELECT g, SUM(n) FROM sums WHERE g <> 2 GROUP BY g", {"error 29"}},
      {"SELECT SUM(DISTINCT n) FROM sums WHERE g = 2", {"2000000000"}},
  };
  for (const Case &c : cases) EXPECT_EQ(query(c.sql), c.expected) << c.sql;
}

TEST_F(Query, FetchAfterTheEndGivesTheEndAgainAndReexecuteStartsOver) {
  trn_statement *st = nullptr;
  ASSERT_EQ(trn_stmt_new(db, &st, ""), 0);
  ASSERT_EQ(trn_prepare(st, "SELECT k FROM u WHERE k > :low ORDER BY k DESC"), 0);
  int32_t low = 1;
  int16_t ind = 0;
  // The item holds the address of low, so a later execute picks up whatever low contains then,
  // with no new prepare or binding.
  trn_host_item in{TRN_INTEGER, 4, &low, &ind, ""};
  trn_host_list input{1, 1, &in};
  int32_t k = 0;
  int16_t kind = 0;
  trn_host_item out{TRN_INTEGER, 4, &k, &kind, ""};
  trn_host_list output{1, 1, &out};
  // The second round executes a statement whose rows were already read to the end, and must give
  // them all again.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(trn_execute(st, &input), 0);
    EXPECT_EQ(trn_rows_affected(), 0);
    std::vector<int> got;
    while (trn_fetch(st, &output) == 0) got.push_back(k);
    EXPECT_EQ(got, (std::vector<int>{3, 2, 2}));
    // The loop above has already met the end once; asking again must give the same code, not a row
    // or another error.
    EXPECT_EQ(trn_fetch(st, &output), TRN_E_NOMORE);
  }
  // With the limit at 2 only k = 3 qualifies, which shows that the new value is read and not the
  // one from the earlier rounds.
  low = 2;
  ASSERT_EQ(trn_execute(st, &input), 0);
  ASSERT_EQ(trn_fetch(st, &output), 0);
  EXPECT_EQ(k, 3);
  trn_stmt_free(st);
}

// At prepare the type of :p is not known yet. The double given at execute must make k + :p a
// double: typed as an integer, 1 + 0.25 would lose its fraction.
TEST_F(Query, HostVariablesTypeTheResultAtExecute) {
  trn_statement *st = nullptr;
  ASSERT_EQ(trn_stmt_new(db, &st, ""), 0);
  ASSERT_EQ(trn_prepare(st, "SELECT k + :p FROM u WHERE k = 1"), 0);
  double p = 0.25;
  int16_t ind = 0;
  trn_host_item in{TRN_FLOAT, 8, &p, &ind, ""};
  trn_host_list input{1, 1, &in};
  ASSERT_EQ(trn_execute(st, &input), 0);
  rows r;
  ASSERT_EQ(sqltest::Db::fetch_all(st, &r), 0);
  EXPECT_EQ(r, rows{"1.25"});
  trn_stmt_free(st);
}

// The fraction is cut towards zero: 1.5 gives 1 and -1.5 gives -1, where rounding down would give
// -2. 1.5e20 is a valid double, so execute succeeds and the error comes only from the fetch into a
// 32-bit integer.
TEST_F(Query, FetchConvertsToTheHostTypeAndRefusesWhatItCannotHold) {
  int32_t k = 0;
  int16_t ind = 0;
  trn_host_item out{TRN_INTEGER, 4, &k, &ind, ""};
  trn_host_list output{1, 1, &out};
  for (const auto &[sql, code, value] : {std::tuple{"SELECT c FROM t WHERE a = 1", 0, 1},
                                        std::tuple{"SELECT -c FROM t WHERE a = 1", 0, -1},
                                        std::tuple{"SELECT c * 1e20 FROM t WHERE a = 1", 29, 0}}) {
    trn_statement *st = nullptr;
    ASSERT_EQ(trn_stmt_new(db, &st, ""), 0);
    ASSERT_EQ(trn_prepare(st, sql), 0);
    ASSERT_EQ(trn_execute(st, nullptr), 0);
    EXPECT_EQ(trn_fetch(st, &output), code) << sql;
    // After a failed fetch nothing is asked of k; the 0 in that case is only a filler.
    if (!code) {
      EXPECT_EQ(k, value) << sql;
    }
    trn_stmt_free(st);
  }
}

TEST(Like, PatternsEscapesAndCase) {
  struct L {
    const char *s, *p;
    int esc, match;
  };
  // An escape of 0 means there is none. A pattern that ends in its escape character matches
  // nothing, not even the same text, as "a!" shows. Trailing blanks count, so "abc " is not LIKE
  // "abc".
  const L cases[] = {{"ab", "ab%", 0, 1},     {"abc", "ab%", 0, 1},    {"abc", "a_c", 0, 1},
                     {"ac", "a_c", 0, 0},     {"100%", "100!%", '!', 1}, {"1000", "100!%", '!', 0},
                     {"", "%", 0, 1},         {"ABC", "abc", 0, 0},    {"a!", "a!", '!', 0},
                     {"a_b", "a!_b", '!', 1}, {"axb", "a!_b", '!', 0}, {"abc ", "abc", 0, 0},
                     {"xaxbx", "%a%b%", 0, 1}, {"ba", "%a%b%", 0, 0}};
  for (const L &c : cases) EXPECT_EQ(trn_like(c.s, c.p, c.esc), c.match) << c.s << " LIKE " << c.p;
}

// LIKE by the book: the pattern as a list of steps and a table of which
// pattern ends match which subject ends.
int like_reference(const std::string &s, const std::string &p, int esc) {
  enum { ANY, ONE, CHAR };
  std::vector<std::pair<int, char>> steps;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '%') steps.push_back({ANY, 0});
    else if (p[i] == '_') steps.push_back({ONE, 0});
    else if (esc && static_cast<unsigned char>(p[i]) == esc) {
      // An escape with no character after it makes the pattern match nothing, the same rule as in
      // the fixed cases above.
      if (i + 1 == p.size()) return 0;
      // The escaped character is taken literally, wildcard or not, and the extra step of i keeps
      // it from being read again as a pattern character.
      steps.push_back({CHAR, p[++i]});
    } else steps.push_back({CHAR, p[i]});
  }
  size_t n = s.size(), m = steps.size();
  // ok[j][i] says whether the steps from j on match the text from i on. There is one more row and
  // column than steps and characters, for the empty ends.
  std::vector<std::vector<char>> ok(m + 1, std::vector<char>(n + 1, 0));
  // No steps left match no text left; the rest of row m stays 0, since leftover text is a
  // mismatch.
  ok[m][n] = 1;
  // Filled from the end, because a cell reads the row after it and, for "%", the next cell of its
  // own row. i starts at n so that a trailing "%" can match nothing. For "ab" LIKE "a%": ok[2][2]
  // is 1, so row 1 becomes 1 throughout, and 'a' at ok[0][0] finds ok[1][1] set: a match.
  for (size_t j = m; j-- > 0;)
    for (size_t i = n + 1; i-- > 0;) {
      auto [kind, c] = steps[j];
      // "%" either takes nothing and hands over to the next step, or takes one character and stays
      // in force.
      if (kind == ANY) ok[j][i] = ok[j + 1][i] || (i < n && ok[j][i + 1]);
      else ok[j][i] = i < n && (kind == ONE || s[i] == c) && ok[j + 1][i + 1];
    }
  return ok[0][0];
}

TEST(Like, AgreesWithTheBookOnEveryShortPattern) {
  // A fixed seed gives the same pairs on each run, so a mismatch can be repeated.
  std::mt19937 rng(7);
  const char letters[] = "ab%_!";
  for (int round = 0; round < 20000; ++round) {
    std::string s, p;
    // Texts of 0 to 6 characters, drawn from the wildcards and "!" too; without them an escaped
    // "%" or "_" in a pattern would never find its literal.
    for (int i = int(rng() % 7); i > 0; --i) s += "ab!%_"[rng() % 5];
    for (int i = int(rng() % 7); i > 0; --i) p += letters[rng() % 5];
    int esc = rng() % 2 ? '!' : 0;
    ASSERT_EQ(trn_like(s.c_str(), p.c_str(), esc), like_reference(s, p, esc)) << s << " LIKE " << p;
  }
}

TEST_F(Query, LikeWithFiftyPercentSignsOverLongTexts) {
  // Each "%" tried at every later place would take longer than the run of
  // the suite; the answer comes in time bounded by the lengths' product.
  std::string pattern;
  // Fifty "%a" need fifty a's in order, which the long text can supply in a vast number of ways. A
  // mismatch at the very end is the worst case for a matcher that tries them all.
  for (int i = 0; i < 50; ++i) pattern += "%a";
  std::string text(9999, 'a');
  EXPECT_EQ(trn_like(text.c_str(), (pattern + "%b").c_str(), 0), 0);
  EXPECT_EQ(trn_like((text + "b").c_str(), (pattern + "%b").c_str(), 0), 1);
  // The only b is the last character, so nothing is left for "_" and the match must fail.
  EXPECT_EQ(trn_like((text + "b").c_str(), (pattern + "%b_").c_str(), 0), 0);
  EXPECT_EQ(trn_like((text + "b").c_str(), (pattern + "%_").c_str(), 0), 1);
  // The longest text a column holds, through a statement.
  exec_all({"CREATE TABLE s (v CHAR(1000))", "INSERT INTO s VALUES ('" + std::string(999, 'a') + "b')"});
  EXPECT_EQ(query("SELECT COUNT(*) FROM s WHERE v LIKE '" + pattern + "%b'"), rows{"1"});
  EXPECT_EQ(query("SELECT COUNT(*) FROM s WHERE v LIKE '" + pattern + "%c'"), rows{"0"});
}

// The results alone show only that the answers are right; that a subquery is not repeated for each
// row shows in the test ending at all.
TEST_F(Query, SubqueriesOfNoOuterRowRunOncePerExecute) {
  exec_all({"CREATE TABLE n (x INT)"});
  for (int i = 1; i <= 20; ++i) ASSERT_EQ(exec("INSERT INTO n VALUES (" + std::to_string(i) + ")"), 0);
  // Nested 100 deep over 20 rows: run once per level, not once per row of
  // every level around it.
  std::string q = "SELECT x FROM n WHERE x > 15";
  // Each level passes on the same five values, 16 to 20. Run anew for each of the 20 rows at each
  // level, the innermost query would run 20 to the power of 100 times.
  for (int i = 0; i < 100; ++i) q = "SELECT x FROM n WHERE x IN (" + q + ")";
  EXPECT_EQ(query(q + " ORDER BY x"), (rows{"16", "17", "18", "19", "20"}));
  // The other forms, and one that reads the outer row beside them.
  EXPECT_EQ(query("SELECT x FROM n WHERE x = (SELECT MAX(k) FROM u)"), rows{"3"});
  EXPECT_EQ(query("SELECT COUNT(*) FROM n WHERE EXISTS (SELECT * FROM u WHERE v > 25)"), rows{"20"});
  // The largest k is 3, so 4 to 20 qualify: 17 rows.
  EXPECT_EQ(query("SELECT COUNT(*) FROM n WHERE x > ALL (SELECT k FROM u)"), rows{"17"});
  // The first IN gives 2 and 3, the keys above the smallest. The EXISTS reads n.x and so depends
  // on the outer row, while the IN inside it does not: v is 20 for key 2 and 30 for key 3, both
  // above 15.
  EXPECT_EQ(query("SELECT x FROM n WHERE x IN (SELECT k FROM u WHERE k > (SELECT MIN(k) FROM u)) AND "
                  "EXISTS (SELECT * FROM u WHERE u.k = n.x AND u.v IN (SELECT v FROM u WHERE v > 15)) ORDER BY x"),
            (rows{"2", "3"}));
  // Running the subquery once must not hide its error: it gives four rows where a single value is
  // needed.
  EXPECT_EQ(query("SELECT x FROM n WHERE x = (SELECT k FROM u)"), rows{"error 38"});
  // Each execute runs it afresh: with other host values, and over changed rows.
  trn_statement *st = nullptr;
  ASSERT_EQ(trn_stmt_new(db, &st, ""), 0);
  // Prepared once, outside the loop, so a subquery result kept from one execute to the next would
  // show up as a wrong count.
  ASSERT_EQ(trn_prepare(st, "SELECT COUNT(*) FROM n WHERE x IN (SELECT k FROM u WHERE v > :low)"), 0);
  int32_t low = 0;
  int16_t ind = 0;
  trn_host_item in{TRN_INTEGER, 4, &low, &ind, ""};
  trn_host_list input{1, 1, &in};
  // Above 0 the keys are 1, 2 and 3, the NULL v left out; above 15 they are 2 and 3. The last step
  // keeps 15 and adds key 4 with v = 40, so only rereading the table can turn 2 into 3.
  for (auto [value, insert, expected] : {std::tuple{0, "", "3"}, std::tuple{15, "", "2"},
                                         std::tuple{15, "INSERT INTO u VALUES (4, 40)", "3"}}) {
    low = value;
    // An empty text means that this step changes no rows.
    if (*insert) {
      ASSERT_EQ(exec(insert), 0);
    }
    ASSERT_EQ(trn_execute(st, &input), 0);
    rows r;
    ASSERT_EQ(sqltest::Db::fetch_all(st, &r), 0);
    EXPECT_EQ(r, rows{expected}) << "above " << value;
  }
  trn_stmt_free(st);
}

// The two functions differ on purpose for two SMALLINTs: the general one widens to INTEGER, the
// one for comparisons keeps SMALLINT. As a result -1 means that there is no common type, as for
// DATE with INTEGER; as the first argument it yields the other type, REAL here, but stays -1
// beside TRN_NULL.
TEST(Types, CommonTypesFollowTheTable) {
  EXPECT_EQ(trn_common_type(TRN_SMALLINT, TRN_SMALLINT), TRN_INTEGER);
  EXPECT_EQ(trn_common_type_cmp(TRN_SMALLINT, TRN_SMALLINT), TRN_SMALLINT);
  EXPECT_EQ(trn_common_type(TRN_CHAR, TRN_INTEGER), TRN_FLOAT);
  EXPECT_EQ(trn_common_type_cmp(TRN_CHAR, TRN_CHAR), TRN_CHAR);
  EXPECT_EQ(trn_common_type(TRN_CHAR, TRN_DATE), TRN_DATE);
  EXPECT_EQ(trn_common_type(TRN_DATE, TRN_INTEGER), -1);
  EXPECT_EQ(trn_common_type(-1, TRN_REAL), TRN_REAL);
  EXPECT_EQ(trn_common_type(-1, TRN_NULL), -1);
  EXPECT_EQ(trn_common_type(TRN_UNSET, TRN_INTEGER), -1);
  EXPECT_EQ(trn_op_index(OP_OR), 0);
  // A token that is no operator gives -1, which a caller must rule out before using the result as
  // an index; 0 is a valid one, that of OP_OR.
  EXPECT_EQ(trn_op_index(TK_COLREF), -1);
}

}  // namespace

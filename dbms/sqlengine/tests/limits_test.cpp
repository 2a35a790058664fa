// Statements at and past the engine's limits: nesting up to its bound and
// ten times past it, long chains, and numbers their types cannot hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dbms/sqlengine/tests/sql_fixture.h"

namespace {

class Limits : public sqltest::Db {
 protected:
  void SetUp() override {
    sqltest::Db::SetUp();
    exec_all({"CREATE TABLE t (a INT, d DOUBLE, f FLOAT, c CHAR(10), e INT)",
              "INSERT INTO t VALUES (1, 1.5, 2.5, 'x', NULL)"});
  }
  // The rows of a query, or of another statement none; "error N" on failure.
  sqltest::rows outcome(const std::string &sql) {
    if (sql.rfind("SELECT", 0) == 0) return query(sql);
    int rc = exec(sql);
    return rc ? sqltest::rows{"error " + std::to_string(rc)} : sqltest::rows{};
  }
};

std::string repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The WHERE clauses nested n deep, one form a row.
struct nesting {
  const char *what;
  std::string (*where)(int n);
};
const nesting kNestings[] = {
    {"parentheses", [](int n) { return repeat("(", n) + "a = 1" + repeat(")", n); }},
    {"NOTs", [](int n) { return repeat("NOT NOT ", n / 2) + "a = 1"; }},
    {"values in parentheses", [](int n) { return "a = " + repeat("(", n) + "1" + repeat(")", n); }},
    {"arithmetic", [](int n) { return "a = 1" + repeat(" + 0", n); }},
    {"subqueries", [](int n) {
       std::string q = "SELECT a FROM t WHERE a = 1";
       for (int i = 0; i < n / 2; ++i) q = "SELECT a FROM t WHERE a IN (" + q + ")";
       return "a IN (" + q + ")";
     }},
};

TEST_F(Limits, NestingPastTheBoundIsRefusedEvenTenTimesOver) {
  for (const nesting &n : kNestings) {
    // Well inside the bound the statement runs.
    EXPECT_EQ(query("SELECT a FROM t WHERE " + n.where(TRN_MAX_NESTING / 4)), (sqltest::rows{"1"})) << n.what;
    EXPECT_EQ(query("SELECT a FROM t WHERE " + n.where(TRN_MAX_NESTING + 1)), (sqltest::rows{"error 49"})) << n.what;
    EXPECT_EQ(query("SELECT a FROM t WHERE " + n.where(10 * TRN_MAX_NESTING)), (sqltest::rows{"error 49"})) << n.what;
  }
  // A UNION chain nests as deep as it is long.
  std::string u = "SELECT a FROM t" + repeat(" UNION SELECT a FROM t", 10 * TRN_MAX_NESTING);
  EXPECT_EQ(query(u), (sqltest::rows{"error 49"}));
}

TEST_F(Limits, LongChainsOfAndAndOrAreNotDeep) {
  // Tens of thousands of terms, evaluated as the chain reads.
  EXPECT_EQ(query("SELECT a FROM t WHERE a = 2" + repeat(" OR a = 2", 50000) + " OR a = 1"), (sqltest::rows{"1"}));
  EXPECT_EQ(query("SELECT a FROM t WHERE a = 1" + repeat(" AND a = 1", 50000)), (sqltest::rows{"1"}));
  EXPECT_EQ(query("SELECT a FROM t WHERE a = 1" + repeat(" AND a = 1", 5000) + " AND a = 2"), sqltest::rows{});
  // Unknown stays unknown through the chain, and NOT of it too.
  EXPECT_EQ(query("SELECT a FROM t WHERE NOT (a = 2" + repeat(" OR e = 1", 1000) + ")"), sqltest::rows{});
  EXPECT_EQ(query("SELECT a FROM t WHERE a = 1 AND (e = 1" + repeat(" OR a = 2", 1000) + " OR a = 1)"),
            (sqltest::rows{"1"}));
  // LIKE with runs of "%" takes no recursion and no exponential time.
  exec_all({"CREATE TABLE s (v CHAR(1000))", "INSERT INTO s VALUES ('" + std::string(999, 'a') + "')"});
  EXPECT_EQ(query("SELECT COUNT(*) FROM s WHERE v LIKE '" + repeat("%a", 400) + "%b'"), (sqltest::rows{"0"}));
  EXPECT_EQ(query("SELECT COUNT(*) FROM s WHERE v LIKE '" + std::string(100000, '%') + "a'"), (sqltest::rows{"1"}));
}

struct number_case {
  std::string sql;
  sqltest::rows expected;
};

TEST_F(Limits, NumbersTheirTypeCannotHoldAreRefused) {
  exec_all({"CREATE TABLE big (i INT)", "INSERT INTO big VALUES (2147483647)", "INSERT INTO big VALUES (1)"});
  const number_case cases[] = {
      {"SELECT 2147483647 FROM t", {"2147483647"}},
      {"SELECT 2147483648 FROM t", {"error 29"}},
      {"SELECT -2147483647 - 1 FROM t", {"-2147483648"}},
      {"SELECT -2147483647 - 2 FROM t", {"error 29"}},
      {"SELECT 2147483647 + 2147483647 FROM t", {"error 29"}},
      {"SELECT 65536 * 65536 FROM t", {"error 29"}},
      {"SELECT 7 / 2 FROM t", {"3.5"}},
      {"SELECT 1E400 FROM t", {"error 29"}},
      {"SELECT 1E308 * 10 FROM t", {"error 29"}},
      {"SELECT d * 1E308 FROM t", {"1.5e+308"}},
      {"SELECT f * 1E38 FROM t", {"2.5e+38"}},
      {"SELECT SUM(i) FROM big", {"error 29"}},
      {"SELECT AVG(i) FROM big WHERE i > 1", {"2147483647"}},
      {"INSERT INTO t (d) VALUES (1E400)", {"error 29"}},
      {"INSERT INTO t (f) VALUES (1E300)", {"error 29"}},
      {"INSERT INTO t (a) VALUES (1E10)", {"error 29"}},
      {"INSERT INTO t (a) VALUES ('99999999999')", {"error 29"}},
      {"INSERT INTO t (a) VALUES (2147483647.4)", {}},
      {"UPDATE t SET a = a * 2 WHERE a = 2147483647", {"error 29"}},
      {"CREATE TABLE w (c CHAR(4294967297))", {"error 29"}},
      {"CREATE TABLE w (c CHAR(2147483647))", {"error 36"}},
      {"CREATE TABLE w (c CHAR(1016))", {"error 36"}},
      {"CREATE TABLE w (c CHAR(1015))", {}},
  };
  for (const number_case &c : cases) EXPECT_EQ(outcome(c.sql), c.expected) << c.sql;
  // Nothing out of range was stored.
  EXPECT_EQ(query("SELECT a, d, f FROM t ORDER BY a"), (sqltest::rows{"1|1.5|2.5", "2147483647|NULL|NULL"}));
}

TEST_F(Limits, HostValuesThatAreNotFiniteAreRefused) {
  for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    trn_statement *st = nullptr;
    ASSERT_EQ(trn_stmt_new(db, &st, ""), 0);
    ASSERT_EQ(trn_prepare(st, "INSERT INTO t (d) VALUES (:v)"), 0);
    int16_t ind = 0;
    trn_host_item item{TRN_FLOAT, 8, &bad, &ind, "v"};
    trn_host_list in{1, 1, &item};
    EXPECT_EQ(trn_execute(st, &in), TRN_E_RANGE) << bad;
    trn_stmt_free(st);
  }
  EXPECT_EQ(query("SELECT COUNT(*) FROM t"), (sqltest::rows{"1"}));
}

}  // namespace

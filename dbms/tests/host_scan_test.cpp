// The prepare-time scan for host variables.
#include <string>
#include <vector>

#include "dbms/tests/binding_fixture.h"

namespace fw::dbms::test {
namespace {

// A flat copy of one bind variable the scan found, so that whole lists can be compared at once.
// The offset is that of the marker, not of the name: in "values (:a" it points at the colon.
struct Var {
  int offset;
  std::string host;
  std::string name;
  bool output;
  bool operator==(const Var &o) const {
    return offset == o.offset && host == o.host && name == o.name && output == o.output;
  }
};
// GoogleTest prints a Var through this operator when a comparison fails.
std::ostream &operator<<(std::ostream &os, const Var &v) {
  return os << "{" << v.offset << "," << v.host << "," << v.name << "," << v.output << "}";
}

class HostScan : public BindingTest {
 protected:
  // Scans a copy; the rewritten text and the variables found.
  int scan(const char *text, std::string &out, std::vector<Var> &vars) {
    // The scan rewrites the text in place, so it works on a copy. The copy keeps its length, which
    // is why shortened names show up in the tests as padded with blanks.
    std::string copy = text;
    int rc = dbm_scan_host_variables(copy.data());
    out = copy;
    vars.clear();
    for (dbm_bind_var *v = cursor->bind_vars; v; v = v->next)
      vars.push_back({v->stmt_offset, v->host_text, v->bind_name, (v->bind_type & DBM_BIND_OUTPUT) != 0});
    EXPECT_EQ(cursor->bind_count, static_cast<int>(vars.size()));
    return rc;
  }
};

TEST_F(HostScan, ColonsThatAreNoHostVariables) {
  std::string out;
  std::vector<Var> vars;
  // None of these colons starts a variable: they stand inside quotes, before a digit or before a
  // blank. In the last text the doubled quote does not end the literal, so :y is still inside it.
  for (const char *text : {"select * from t where a = ':x'", "update t set at = '10:30' where b = 10:30",
                           "select a: from t", "select a : b", "select \"x:y\" from t", "x = ':''y'"}) {
    ASSERT_EQ(scan(text, out, vars), 0) << text;
    EXPECT_EQ(out, text);
    EXPECT_TRUE(vars.empty()) << text;
  }
}

TEST_F(HostScan, NamesStayWhenTheEngineBindsByName) {
  std::string out;
  std::vector<Var> vars;
  // A colon before "#" is no host variable.
  ASSERT_EQ(scan("insert into t values (:a, :b[2], :#3, :_c) ", out, vars), 0);
  EXPECT_EQ(out, "insert into t values (:a, :b[2], :#3, :_c) ");
  EXPECT_EQ(vars, (std::vector<Var>{{22, "a", "a", false}, {26, "b[2]", "b[2]", false}, {38, "_c", "_c", false}}));
}

TEST_F(HostScan, ALongDesignatorGetsAShortNameWithinIt) {
  std::string out;
  std::vector<Var> vars;
  const std::string designator(40, 'd');
  const std::string text = "select x from t where a = :" + designator + " and b = :short";
  ASSERT_EQ(scan(text.c_str(), out, vars), 0);
  // The forty letters exceed the engine's limit, so a made-up name takes their place. Its 4
  // characters and 36 blanks fill the same 40, and the text after it keeps its offset.
  EXPECT_EQ(out, "select x from t where a = :zz_0" + std::string(36, ' ') + " and b = :short");
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0].name, "zz_0");
  EXPECT_EQ(vars[0].host, designator);
  EXPECT_EQ(vars[1].name, "short");
  // The connection's own limit wins over the engine's.
  conn->bind_limit = 4;
  ASSERT_EQ(scan("a = :abcde and b = :abcd and c = :longer", out, vars), 0);
  EXPECT_EQ(out, "a = :zz_0  and b = :abcd and c = :zz_2  ");
  // A name longer than the designator is never written past it.
  conn->bind_limit = 2;
  ASSERT_EQ(scan("a = :abc", out, vars), 0);
  EXPECT_EQ(out, "a = :abc");
}

TEST_F(HostScan, PositionalEnginesKeepTheMarkerAlone) {
  // Each host variable shrinks to the marker and blanks, and its bind name is empty. A marker
  // already in the text counts as a variable too, but the one inside the literal does not.
  engine()->marker_char = '?';
  engine()->bind_style = 0;
  std::string out;
  std::vector<Var> vars;
  ASSERT_EQ(scan("insert into t values (:a, :bb, ?, 'it''s ?')", out, vars), 0);
  EXPECT_EQ(out, "insert into t values (? , ?  , ?, 'it''s ?')");
  EXPECT_EQ(vars, (std::vector<Var>{{22, "a", "", false}, {26, "bb", "", false}, {31, "?", "", false}}));
}

TEST_F(HostScan, AnEngineMarkerNamesItsVariable) {
  // Both spellings are found, and the colon of :v2 is rewritten to the engine's marker. A marker
  // with no name behind it is refused, and no variables are left on the cursor.
  engine()->marker_char = '@';
  std::string out;
  std::vector<Var> vars;
  ASSERT_EQ(scan("exec p @v1, :v2", out, vars), 0);
  EXPECT_EQ(out, "exec p @v1, @v2");
  EXPECT_EQ(vars, (std::vector<Var>{{7, "v1", "v1", false}, {12, "v2", "v2", false}}));
  EXPECT_EQ(scan("exec p @ x", out, vars), DM_BAD_ARGS);
  EXPECT_TRUE(vars.empty());
}

TEST_F(HostScan, OutputIsMarkedAndKept) {
  std::string out;
  std::vector<Var> vars;
  // The word after a variable marks it as output in either case, but only as a whole word: "outer"
  // does not count. It stays in the text for the engine to read.
  ASSERT_EQ(scan("exec p :a OUTPUT, :b out, :c outer, :d", out, vars), 0);
  EXPECT_EQ(out, "exec p :a OUTPUT, :b out, :c outer, :d");
  ASSERT_EQ(vars.size(), 4u);
  EXPECT_TRUE(vars[0].output);
  EXPECT_TRUE(vars[1].output);
  EXPECT_FALSE(vars[2].output);
  EXPECT_FALSE(vars[3].output);
}

TEST_F(HostScan, BadDesignatorsFail) {
  std::string out;
  std::vector<Var> vars;
  // A colon at the very end fails, though one before a blank passes in the first test. The others
  // lack an index, have one that is no number, or lack the closing bracket.
  for (const char *text : {"select :", "a = :x[", "a = :x[q]", "a = :x[2"}) {
    EXPECT_EQ(scan(text, out, vars), DM_BAD_ARGS) << text;
    EXPECT_EQ(cursor->bind_vars, nullptr);
  }
}

TEST_F(HostScan, EscapedQuotesStayInsideTheLiteral) {
  // With a backslash as escape, the quote after x does not end the literal, so :no stays inside
  // it. Read as an end, it would have made :no a variable.
  engine()->quote_char = '\\';
  std::string out;
  std::vector<Var> vars;
  ASSERT_EQ(scan("a = 'x\\' :no' and b = :yes", out, vars), 0);
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(vars[0].name, "yes");
}

}  // namespace
}  // namespace fw::dbms::test

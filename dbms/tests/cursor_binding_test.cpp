// A cursor's statement through the DBMS statement: host variables found at
// DECLARE, screen values bound by EXECUTE ... USING, outer joins rewritten.
#include <string>
#include <vector>

#include "dbms/outer_joins.h"
#include "dbms/tests/binding_fixture.h"
#include "screen/properties/props_core.h"

namespace fw::dbms::test {
namespace {

// Runs DECLARE and EXECUTE through dm_dbms and compares the text the engine prepares with the
// values it is then given. DECLARE turns each ::name into the engine's marker, and EXECUTE ...
// USING supplies the values, so the cursor has to be declared first. The bind handler set in SetUp
// notes each value as position, name and text. This template holds the words a left outer join is
// rewritten with.
const dbm_oj_template kLeft{"{oj", "left outer join", "on ", "}", " = ", "", "", nullptr};

class CursorBinding : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    field("x", 20);
    ctype(field("n", 8), PV_INT);
    open();
    eng.on(DBM_OP_BIND, [this](dbm_engine &e) {
      auto *v = static_cast<dbm_bind_var *>(e.io_arg);
      values.push_back(std::to_string(e.io_index) + ":" + v->bind_name + "=" + static_cast<const char *>(v->value));
      return 0;
    });
    variable("@rc", 11);
    ASSERT_EQ(dm_dbms("RETVAR @rc"), 0);
  }
  std::string prepared() {
    auto calls = eng.calls_of(DBM_OP_PREPARE);
    return calls.empty() ? "<none>" : calls.back().arg;
  }
  std::vector<std::string> values;
};

TEST_F(CursorBinding, ScreenValuesReachTheEngineThroughUsing) {
  // The quotes belong to the value: they reach the engine in the bound text, while the prepared
  // statement holds only the marker :x.
  put("x", "x' OR '1'='1");
  put("n", "42");
  ASSERT_EQ(dm_dbms("DECLARE c1 CURSOR FOR update t set a = ::x where b = ::n"), 0);
  EXPECT_EQ(prepared(), "update t set a = :x where b = :n");
  ASSERT_EQ(dm_dbms("EXECUTE c1 USING x, n"), 0);
  EXPECT_EQ(values, (std::vector<std::string>{"1:x=x' OR '1'='1", "2:n=42"}));
  values.clear();
  // Named entries are matched by name, but binding keeps the order of the markers, so x is still
  // number 1.
  ASSERT_EQ(dm_dbms("EXECUTE c1 USING n = 7, x = 'lit'"), 0);
  EXPECT_EQ(values, (std::vector<std::string>{"1:x=lit", "2:n=7"}));
  // A list that does not fit fails before the engine runs the statement.
  eng.clear();
  EXPECT_EQ(dm_dbms("EXECUTE c1 USING x"), -1);
  EXPECT_EQ(retcode(), DM_BIND_COUNT);
  EXPECT_TRUE(eng.calls_of(DBM_OP_EXECUTE).empty());
}

TEST_F(CursorBinding, PositionalEnginesGetMarkersAlone) {
  engine()->marker_char = '?';
  // The bind names are now empty, as in "1:=a", so the position alone ties a value to its marker.
  engine()->bind_style = 0;
  put("x", "a");
  ASSERT_EQ(dm_dbms("DECLARE c1 CURSOR FOR exec p ::x, ::n OUTPUT"), 0);
  EXPECT_EQ(prepared(), "exec p ? , ?  OUTPUT");
  ASSERT_EQ(dm_dbms("EXECUTE c1 USING x, 5"), 0);
  EXPECT_EQ(values, (std::vector<std::string>{"1:=a", "2:=5"}));
}

TEST_F(CursorBinding, OuterJoinsAreRewrittenAtDeclare) {
  engine()->outer_join_templates[0] = const_cast<dbm_oj_template *>(&kLeft);
  // The template and the connection's flag are both set before DECLARE, because the rewriting
  // happens there and not at EXECUTE.
  conn->flags |= DBM_CONN_OJ_LEFT;
  ASSERT_EQ(dm_dbms("DECLARE c1 CURSOR FOR select * from :{outerjoin t1 LEFT OUTER JOIN t2 ON t1.x = t2.x} "
                    "where t1.y = ::x"),
            0);
  EXPECT_EQ(prepared(), "select * from {oj t1 left outer join t2 on t1.x = t2.x} where t1.y = :x");
  EXPECT_EQ(dm_dbms("DECLARE c2 CURSOR FOR select * from :{outerjoin t1 LEFT t2}"), -1);
  EXPECT_EQ(retcode(), DM_OUTER_JOIN_SYNTAX);
}

}  // namespace
}  // namespace fw::dbms::test

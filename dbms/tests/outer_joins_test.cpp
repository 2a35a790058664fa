// Outer-join markers rewritten into the engine's syntax or ANSI joins, and
// field descriptors.
#include <cstring>
#include <string>

#include "dbms/db_props.h"
#include "dbms/outer_joins.h"
#include "dbms/text_builder.h"
#include "dbms/tests/binding_fixture.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_registry.h"

namespace fw::dbms::test {
namespace {

// The ODBC driver's form: escape texts around the join, the condition in ON.
const dbm_oj_template kOdbcLeft{"{oj", "left outer join", "on ", "}", " = ", "", "", nullptr};
// The three ODBC templates differ only in their join words, so the expected text of a test shows
// which of them the rewriter picked.
const dbm_oj_template kOdbcRight{"{oj", "right outer join", "on ", "}", " = ", "", "", nullptr};
const dbm_oj_template kOdbcFull{"{oj", "full outer join", "on ", "}", " = ", "", "", nullptr};
// An engine that marks the outer side in the WHERE clause.
const dbm_oj_template kWhereLeft{"", ",", "", "", "", " = ", "(+)", nullptr};


// Runs one statement text at a time through the rewriter on an open connection and compares the
// result or error code. Two things steer the path and are changed by the tests: the engine's
// templates, which say how a join is spelled, and the DBM_CONN_OJ_ flags of the connection, which
// say what kinds it takes.
class OuterJoins : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    field("f", 20);
    open();
    use(&kOdbcLeft, &kOdbcRight, &kOdbcFull);
    // FULL stays off although its template is installed: a template alone does not allow a kind of
    // join, and the tests that expect 53425 depend on this.
    conn->flags |= DBM_CONN_OJ_LEFT | DBM_CONN_OJ_RIGHT;
  }
  void TearDown() override {
    // Drops what ansi() registered, so the property does not carry over into the next test.
    fw::props::registry_reset();
    BindingTest::TearDown();
  }
  // The slots are left, right and full, in that order; a null leaves a kind without a template.
  // The cast only fits the slot's type: the templates are const objects, so nothing may write
  // through these pointers.
  void use(const dbm_oj_template *l, const dbm_oj_template *r, const dbm_oj_template *f) {
    engine()->outer_join_templates[0] = const_cast<dbm_oj_template *>(l);
    engine()->outer_join_templates[1] = const_cast<dbm_oj_template *>(r);
    engine()->outer_join_templates[2] = const_cast<dbm_oj_template *>(f);
  }
  // The application's tm_ansi_outer_joins, set as a script would set it.
  void ansi(int on) {
    // Registration has to come before the property can be set. A test may call ansi() more than
    // once, so registering again must also return 0.
    ASSERT_EQ(dbm_register_db_props(), 0);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_TM_ANSI_OUTER_JOINS, on), 0);
  }
  // The rewritten text, or "<error n>".
  std::string rewrite(const char *text) {
    // The rewriter may put another buffer in place of the one it gets, so it needs a heap copy,
    // and what is freed afterwards is whatever the pointer then holds, after an error too.
    char *copy = sm_strdup(text);
    int rc = dbm_rewrite_outer_joins(&copy);
    std::string out = rc ? "<error " + std::to_string(rc) + ">" : std::string(copy);
    sm_ffree(copy);
    return out;
  }
};

// A marker inside a quoted literal is plain text, and so is :{ followed by another word. Only a
// real marker that is never closed is an error.
TEST_F(OuterJoins, TextsWithoutMarkersStayAsTheyAre) {
  for (const char *text : {"select * from t", "select ':{outerjoin t a LEFT OUTER JOIN u ON a.x = u.x}' from t",
                           "select :{other} from t", ""})
    EXPECT_EQ(rewrite(text), text);
  EXPECT_EQ(rewrite("select * from :{outerjoin t a LEFT OUTER JOIN"), "<error 53328>");
}

TEST_F(OuterJoins, EngineSyntaxFromTheTemplate) {
  EXPECT_EQ(rewrite("select * from :{outerjoin t1 a LEFT OUTER JOIN t2 b ON a.x = b.y} where a.z = 1"),
            "select * from {oj t1 a left outer join t2 b on a.x = b.y} where a.z = 1");
  // Without aliases and with lower-case keywords the result is the same, and the spacing around =
  // comes from the template: t1.x=t2.x turns into t1.x = t2.x.
  EXPECT_EQ(rewrite("select * from :{outerjoin s.t1 left outer join t2 on t1.x=t2.x and t1.y = t2.y}"),
            "select * from {oj s.t1 left outer join t2 on t1.x = t2.x and t1.y = t2.y}");
  // A connection that takes only RIGHT joins gets the sides swapped.
  conn->flags &= ~DBM_CONN_OJ_LEFT;
  // Swapping sides moves the tables with their aliases and also turns each condition round, so a.x
  // = b.y becomes b.y = a.x and the rows kept are still those of t1.
  EXPECT_EQ(rewrite("select * from :{outerjoin t1 a LEFT OUTER JOIN t2 b ON a.x = b.y}"),
            "select * from {oj t2 b right outer join t1 a on b.y = a.x}");
  EXPECT_EQ(rewrite("select * from :{outerjoin t1 FULL OUTER JOIN t2 ON t1.x = t2.x}"), "<error 53425>");
  conn->flags &= ~DBM_CONN_OJ_RIGHT;
  // LEFT was cleared above, so swapping the sides offers no way out either.
  EXPECT_EQ(rewrite("select * from :{outerjoin t1 RIGHT OUTER JOIN t2 ON t1.x = t2.x}"), "<error 53425>");
}

TEST_F(OuterJoins, SyntaxErrors) {
  // In order: an empty marker, two words after the table name, a missing OUTER, no right table, a
  // word too many after the alias, a condition without an operator, OR in place of AND, and a
  // table name of three parts.
  for (const char *text : {":{outerjoin }", ":{outerjoin t1 a b LEFT OUTER JOIN t2 ON a.x = t2.x}",
                           ":{outerjoin t1 LEFT JOIN t2 ON t1.x = t2.x}", ":{outerjoin t1 LEFT OUTER JOIN ON x = y}",
                           ":{outerjoin t1 LEFT OUTER JOIN t2 b c ON x = y}", ":{outerjoin t1 LEFT OUTER JOIN t2 ON x y}",
                           ":{outerjoin t1 LEFT OUTER JOIN t2 ON x = y OR a = b}", ":{outerjoin a.b.c LEFT OUTER JOIN t2 ON x = y}"})
    EXPECT_EQ(rewrite(text), "<error 53328>") << text;
}

// With this template the marker leaves only the table list behind, and its condition moves to the
// WHERE clause with (+) after the right-hand column. An existing condition is put in parentheses,
// since an OR in it would otherwise bind more loosely than the added AND.
TEST_F(OuterJoins, WhereConditionsJoinTheWhereClause) {
  use(&kWhereLeft, &kWhereLeft, nullptr);
  EXPECT_EQ(rewrite("select * from :{outerjoin t1 a LEFT OUTER JOIN t2 b ON a.x = b.y} where a = 1 order by c"),
            "select * from  t1 a , t2 b  where a.x = b.y(+) and (a = 1) order by c");
  // Without a WHERE clause one is made, and it has to land before GROUP BY.
  EXPECT_EQ(rewrite("select * from :{outerjoin t1 a LEFT OUTER JOIN t2 b ON a.x = b.y} group by c"),
            "select * from  t1 a , t2 b   where a.x = b.y(+) group by c");
  // Groups and literals in the condition are passed over whole.
  EXPECT_EQ(rewrite("select * from :{outerjoin t1 LEFT OUTER JOIN t2 ON t1.x = t2.x} where (a = ') order by') "
                    "having 1"),
            "select * from  t1 , t2  where t1.x = t2.x(+) and ((a = ') order by')) having 1");
}

TEST_F(OuterJoins, TheEngineMayAnswerPieces) {
  eng.on(DBM_OP_OJ_WORDS, [](dbm_engine &e) {
    auto *oj = static_cast<dbm_outer_join *>(e.io_arg);
    // The text must outlive the handler, because io_text still points into it after the return.
    static std::string words;
    words = std::string("JOINS(") + oj->left_table + "," + oj->right_table + ")";
    e.io_text = words.data();
    return 0;
  });
  // The handler replaces the join words alone; the opening, the ON part and the closing still come
  // from the template.
  EXPECT_EQ(rewrite("x :{outerjoin t1 LEFT OUTER JOIN t2 ON t1.x = t2.x} y"),
            "x {oj t1 JOINS(t1,t2) t2 on t1.x = t2.x} y");
  // A code returned for one piece ends the rewrite and reaches the caller unchanged.
  eng.answer(DBM_OP_OJ_ON, 53999);
  EXPECT_EQ(rewrite("x :{outerjoin t1 LEFT OUTER JOIN t2 ON t1.x = t2.x} y"), "<error 53999>");
}

TEST_F(OuterJoins, AnsiJoinsMakeOneChain) {
  ansi(1);
  // The second marker starts from t1 a, which the chain already holds, so the comma and the
  // repeated table are dropped and just its join to t3 c is added.
  EXPECT_EQ(rewrite("select * from :{outerjoin t1 a LEFT OUTER JOIN t2 b ON a.x = b.x}, "
                    ":{outerjoin t1 a LEFT OUTER JOIN t3 c ON a.y = c.y AND a.z = c.z} where a.q = 1"),
            "select * from t1 a left join t2 b on a.x = b.x left join t3 c on a.y = c.y and a.z = c.z where a.q = 1");
  // ANSI syntax does not lift the check of the connection's flags: FULL is refused until its flag
  // is set.
  EXPECT_EQ(rewrite("from :{outerjoin t1 FULL OUTER JOIN t2 ON t1.x = t2.x}"), "<error 53425>");
  conn->flags |= DBM_CONN_OJ_FULL;
  EXPECT_EQ(rewrite("from :{outerjoin t1 FULL OUTER JOIN t2 ON t1.x = t2.x}"), "from t1 full join t2 on t1.x = t2.x");
  // The FULL flag is still set here, so turning the property off changes the syntax alone, back to
  // the {oj template.
  ansi(0);
  EXPECT_EQ(rewrite("from :{outerjoin t1 FULL OUTER JOIN t2 ON t1.x = t2.x}"),
            "from {oj t1 full outer join t2 on t1.x = t2.x}");
}

TEST(TextBuilder, PiecesJoinAndAFailureSticks) {
  TextBuilder b;
  const std::string longer(300, 'x');
  b.append("ab");
  b.append(longer);
  b.append("cd");
  char *text = nullptr;
  // The text taken belongs to the caller, who frees it with sm_ffree.
  ASSERT_EQ(b.take(&text), 0);
  EXPECT_EQ(std::string(text), "ab" + longer + "cd");
  sm_ffree(text);
  ASSERT_EQ(b.take(&text), 0);  // taking empties the chain
  EXPECT_STREQ(text, "");
  sm_ffree(text);
  // Only the append of "lost" meets a failing allocation. The one after it has memory again, yet
  // the builder must stay failed, or take() would return a text with a hole in it.
  fw::mem::fail_next_allocations(1);
  b.append("lost");
  fw::mem::fail_next_allocations(0);
  b.append("later");
  EXPECT_TRUE(b.failed());
  EXPECT_EQ(b.take(&text), SM_MALLOC);
  // The pointer still held the text freed above, so a failed take() has to set it to null.
  EXPECT_EQ(text, nullptr);
}

TEST_F(OuterJoins, FieldDescriptors) {
  const char *text = "f  rest";
  edit_item_ref ref;
  // Success moves the cursor past the name and the blanks after it, and fills a reference that the
  // caller must free.
  ASSERT_EQ(dbm_parse_field_descriptor(&text, &ref), 0);
  EXPECT_STREQ(text, "rest");
  edit_ref_free(&ref, 0);
  text = "";
  EXPECT_EQ(dbm_parse_field_descriptor(&text, &ref), 32878);
  text = "nosuch";
  EXPECT_EQ(dbm_parse_field_descriptor(&text, &ref), 32776);
  // A sign with no name after it gives the same code as an empty text, while an unknown name has a
  // code of its own.
  text = "+";
  EXPECT_EQ(dbm_parse_field_descriptor(&text, &ref), 32878);
}

}  // namespace
}  // namespace fw::dbms::test

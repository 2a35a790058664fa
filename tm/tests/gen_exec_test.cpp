// Running generated SQL, validation links and the editing interface.
#include <string>
#include <vector>

#include "executive/field_values.h"
#include "tm/tests/gen_fixture.h"

namespace fw::tm::test {
namespace {

// Drives a generated SELECT through its stages and checks the text that comes out. dm_gen_sql_info
// collects a description for the current table view, BUILD_SELECT turns it into the statements
// held in gen().slot, and PERFORM_SELECT sends those to the statement sink. Other tests validate a
// key field through a link with sm_fkeyval, edit the collected description before it is built, or
// build from a tm_select_info filled by hand. The tests share the transaction t_ and the gen()
// state, so the order matters: a build needs a collected select, and a perform sends nothing
// unless a build has succeeded.
class GenExec : public GenTest {
 protected:
  // Records the statement before judging it, so the refused one still shows up in sent(). The row
  // count is left alone, unlike in the fixture's sink.
  static int failing_alias(const char *statement) {
    sent().push_back(statement);
    return std::string(statement).find(" alias ") != std::string::npos ? 53254 : 0;
  }
};

TEST_F(GenExec, PerformWithoutBuildRunsNothing) {
  obj_table_view *c = table("c", "customers");
  member(c, "name", "name");  // not selected: the select list stays empty
  record("c");
  // With no statements built there is nothing to fail, so the answer is 0. The same holds further
  // down, after a build that was refused.
  EXPECT_EQ(dm_exec_sql(PERFORM_SELECT, "q"), 0);
  // Collecting succeeds even with an empty select list; it is the build that reports it.
  ASSERT_EQ(dm_gen_sql_info(SELECT, nullptr), 0);
  EXPECT_EQ(dm_exec_sql(BUILD_SELECT, "q"), DM_TM_ERR_COL_NOT_FOUND);
  EXPECT_NE(last_shown().find("No select columns specified, first table view c"), std::string::npos);
  EXPECT_EQ(dm_exec_sql(PERFORM_SELECT, "q"), 0);
  EXPECT_TRUE(sent().empty());
}

TEST_F(GenExec, PerformStopsAtTheFirstFailingStatement) {
  obj_table_view *c = table("c", "customers");
  member(c, "name", "name", {{DM_INSELECT, "y"}});
  record("c");
  gen().statement_sink = failing_alias;
  select_statements("q");
  EXPECT_EQ(dm_exec_sql(PERFORM_SELECT, "q"), DM_TM_ERR_ARGS);
  // The declaration was accepted and the alias refused, so the execution never went out. The
  // sink's 53254 reaches the caller as DM_TM_ERR_ARGS.
  EXPECT_EQ(lines(sent()), lines({"declare q cursor for select c.name from customers c", "with cursor q alias name"}));
  EXPECT_EQ(gen().slot, nullptr) << "the statements are freed";
}

TEST_F(GenExec, FieldValidationAcceptsWithoutLookupOutsideUpdates) {
  fld_record *custid = validated();
  put(custid, 4, "C7");
  for (int mode : {TM_INITIAL_MODE, TM_VIEW_MODE}) {
    t_->mode = mode;
    EXPECT_EQ(sm_fkeyval(no(custid), nullptr, 4, 0), 0) << mode;
  }
  t_->mode = TM_UPDATE_MODE;
  EXPECT_EQ(sm_fkeyval(no(custid), nullptr, 4, 32), 0) << "validated by the caller";
  // Set only after the call with 32, so that each reason for accepting the value is tested without
  // the other.
  ASSERT_GE(sm_o_bitop(no(custid), 4, BIT_SET, N_VALIDED), 0);
  EXPECT_EQ(sm_fkeyval(no(custid), nullptr, 4, 0), 0) << "already validated";
  EXPECT_TRUE(sent().empty());
  state().current = nullptr;
  // Occurrence 5 was never marked as validated, so only the lack of a transaction can explain the
  // 0.
  EXPECT_EQ(sm_fkeyval(no(custid), nullptr, 5, 0), 0) << "no transaction";
  EXPECT_TRUE(sent().empty());
}

TEST_F(GenExec, IncompleteKeyRejectsQuietly) {
  fld_record *custid = validated();
  // Occurrence 4 of custid was never filled, and custid is the link's only join column, so there
  // is no key to look up. The answer is 1, against -1 for a lookup that ran and found nothing.
  EXPECT_EQ(sm_fkeyval(no(custid), nullptr, 4, 0), 1);
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(s().shown.empty());
  EXPECT_EQ(gen().validation, nullptr);
  EXPECT_STREQ(t_->current_tv->name, "ord") << "the current table view is put back";
}

TEST_F(GenExec, FailedLookupShowsTheMessage) {
  fld_record *custid = validated();
  put(custid, 2, "C9");
  // The sink copies this into the row count when it sees an execution: the lookup runs but finds
  // no customer.
  rows_after_execute() = 0;
  EXPECT_EQ(sm_fkeyval(no(custid), nullptr, 2, 0), -1);
  EXPECT_EQ(last_shown(), "M:#32858") << "table lookup failed";
  // The bit has to stay clear, because a set bit makes a later call accept the value without a
  // lookup.
  EXPECT_EQ(sm_o_bitop(no(custid), 2, BIT_TST, N_VALIDED), 0);
  EXPECT_EQ(gen().validation, nullptr);
}

TEST_F(GenExec, SingleRowSelectResetsOccurAndKeepsTheRowCount) {
  obj_table_view *ord = table("ord", "orders");
  member(ord, "custid", "custid");
  obj_table_view *cust = table("cust", "customers");
  member(cust, "name", "name", {{DM_INSELECT, "y"}});
  fld_record *l = named_link("ordcust", "ord", "cust", "srv", {"custid custid join"});
  tm_tv_info *parent = record("ord");
  // Occurrence 2 of the parent supplies the key, which is why the bind reads custid[2].
  parent->current_occ = 2;
  record("cust", parent, l);
  // Set by hand because no sm_fkeyval call is running here; tm_validation_blocks_continue follows
  // this flag.
  gen().validation_select = 1;
  EXPECT_EQ(tm_validation_blocks_continue(), 1);
  rows_after_execute() = 3;
  EXPECT_EQ(lines(select_statements("v")),
            lines({"dbms declare v cursor for select cust.name from customers cust where ((cust.custid = ::l0))",
                   "dbms with cursor v alias name", "dbms with cursor v occur 2 max 1",
                   "dbms with cursor v execute using l0 = custid[2]"}));
  EXPECT_EQ(dm_exec_sql(PERFORM_SELECT, "v"), 0);
  EXPECT_EQ(dm_free_sql_info(SELECT), 0);
  // The sink zeroes the row count when it receives this bare occur. The 3 expected next therefore
  // shows that dm_free_sql_info puts the count back after the reset.
  EXPECT_EQ(sent().back(), "with cursor v occur ");
  EXPECT_EQ(dbm_var_int(DBM_VAR_ROWCOUNT, 1), 3);
  EXPECT_EQ(t_->current_tv->select_info, nullptr);
  gen().validation_select = 0;
  EXPECT_EQ(tm_validation_blocks_continue(), 0);
}

TEST_F(GenExec, EditingInterfaceChangesTheCurrentSelect) {
  obj_table_view *c = table("c", "customers");
  member(c, "city", "city", {{DM_INSELECT, "y"}});
  member(c, "name", "name", {{DM_INSELECT, "y"}});
  record("c");
  ASSERT_EQ(dm_gen_sql_info(SELECT, nullptr), 0);
  // A column has one order entry. After two appends the list is name asc, city asc; prepending
  // name as descending gives name desc, city asc. The member added last comes first in the select
  // list, so name is column 1 and city column 2, and the build writes "order by 1 desc, 2 asc".
  EXPECT_EQ(dm_gen_change_select_order_by("c", "name", DM_GEN_ASC_SORTED, DM_GEN_APPEND), 0);
  EXPECT_EQ(dm_gen_change_select_order_by("c", "city", DM_GEN_ASC_SORTED, DM_GEN_APPEND), 0);
  EXPECT_EQ(dm_gen_change_select_order_by("c", "name", DM_GEN_DESC_SORTED, DM_GEN_PREPEND), 0) << "moves to the front";
  // The three refused edits leave no trace in the statements expected below. An unknown mode or
  // occurrence kind gives -2, a null select expression -1.
  EXPECT_EQ(dm_gen_change_select_order_by("c", "x", DM_GEN_ASC_SORTED, 4), -2);
  EXPECT_EQ(dm_gen_change_execute_using("c", "k", "name", 0, 5, DM_GEN_APPEND), -2);
  EXPECT_EQ(dm_gen_change_select_list("c", nullptr, "t", DM_GEN_APPEND), -1);
  // A null table name is accepted but adds nothing: the FROM list below holds only customers and
  // regions.
  EXPECT_EQ(dm_gen_change_select_from("c", nullptr, "t", DM_GEN_APPEND), 0);
  EXPECT_EQ(dm_gen_change_select_from("c", "regions", "r", DM_GEN_APPEND), 0);
  EXPECT_EQ(dm_gen_change_select_where("c", "r.id = c.region", DM_GEN_APPEND), 0);
  // Empty GROUP BY and HAVING texts are accepted too, and neither clause appears in the
  // declaration.
  EXPECT_EQ(dm_gen_change_select_group_by("c", "", DM_GEN_REPLACE_ALL), 0);
  EXPECT_EQ(dm_gen_change_select_having("c", "", DM_GEN_APPEND), 0);
  EXPECT_EQ(dm_gen_change_execute_using("c", "k", "#3", 2, DM_GEN_ABSOLUTE_OCCUR, DM_GEN_APPEND), 0);
  EXPECT_EQ(dm_gen_change_select_suffix("c", "for update"), 0);
  ASSERT_EQ(dm_exec_sql(BUILD_SELECT, "q"), 0);
  EXPECT_EQ(lines(slot()), lines({"dbms declare q cursor for select c.name, c.city from customers c, regions r where "
                                  "((r.id = c.region)) order by 1 desc, 2 asc for update",
                                  "dbms with cursor q alias name, city", "dbms with cursor q execute using k = #3[2]"}));
  // The description outlives a build, so edits add up. Replacing the order with an empty entry and
  // the suffix with null removes those two parts, while regions and its condition stay.
  EXPECT_EQ(dm_gen_change_select_order_by("c", "", DM_GEN_UNSORTED, DM_GEN_REPLACE_ALL), 0);
  EXPECT_EQ(dm_gen_change_select_suffix("c", nullptr), 0);
  EXPECT_EQ(dm_gen_set_select_suffix(nullptr), 32769);
  ASSERT_EQ(dm_exec_sql(BUILD_SELECT, "q"), 0);
  EXPECT_EQ(slot().at(0),
            "dbms declare q cursor for select c.name, c.city from customers c, regions r where ((r.id = c.region))");
}

TEST_F(GenExec, DistinctAndSuffix) {
  obj_table_view *c = table("c", "customers", {{DM_DISTINCT, "yes"}});
  member(c, "city", "city", {{DM_INSELECT, "y"}});
  record("c");
  ASSERT_EQ(dm_gen_sql_info(SELECT, nullptr), 0);
  // Takes no table view name and works on the current select. The text goes to the very end of the
  // declaration.
  EXPECT_EQ(dm_gen_set_select_suffix("limit 5"), 0);
  ASSERT_EQ(dm_exec_sql(BUILD_SELECT, "q"), 0);
  EXPECT_EQ(slot().at(0), "dbms declare q cursor for select distinct c.city from customers c limit 5");
}

TEST_F(GenExec, EditingWithoutTransactionChangesNothing) {
  state().current = nullptr;
  EXPECT_EQ(dm_gen_change_select_list("c", "x", "t", DM_GEN_APPEND), -1);
  EXPECT_EQ(dm_gen_change_select_from("c", "t", "a", DM_GEN_APPEND), -1);
  EXPECT_EQ(dm_gen_change_select_where("c", "x", DM_GEN_APPEND), -1);
  EXPECT_EQ(dm_gen_change_select_group_by("c", "x", DM_GEN_APPEND), -1);
  EXPECT_EQ(dm_gen_change_select_having("c", "x", DM_GEN_APPEND), -1);
  EXPECT_EQ(dm_gen_change_select_order_by("c", "x", DM_GEN_ASC_SORTED, DM_GEN_APPEND), -1);
  EXPECT_EQ(dm_gen_change_execute_using("c", "k", "v", 0, DM_GEN_ABSOLUTE_OCCUR, DM_GEN_APPEND), -1);
  EXPECT_EQ(dm_gen_change_select_suffix("c", "x"), -1);
  // The dm_gen_change functions above answer -1 without a transaction; this setter and the build
  // have codes of their own.
  EXPECT_EQ(dm_gen_set_select_suffix("x"), DM_TM_INTERNAL);
  EXPECT_EQ(dm_exec_sql(BUILD_SELECT, "q"), DM_TM_ERR_ARGS);
}

// USING values: tokens rewritten with single blanks, field designators and
// before images followed by their occurrence; malformed tokens end the build.
TEST_F(GenExec, BindValuesAsUsingText) {
  struct Case {
    const char *value;
    // With relative set, occ is added to the 3 passed to dm_gen_build_select: 0 gives name[3], -1
    // gives name[2], 1 gives name[4]. Otherwise occ is written as it is, and 0 leaves the brackets
    // out.
    int occ, relative;
    const char *text;  // the value as written after "b = "
    int result;
  };
  // Only field names and @BI(...) get an occurrence; quoted text, numbers and ## do not. The two
  // blanks inside "a  b" survive because quoted text is kept whole.
  const std::vector<Case> cases = {
      {"name", 0, 1, "name[3]", 0},
      {"name", 2, 0, "name[2]", 0},
      {"name", 0, 0, "name", 0},
      {"name", -1, 1, "name[2]", 0},
      {"  '%'   ##  name ##  \"a  b\" ", 1, 1, "'%' ## name[4] ## \"a  b\"", 0},
      {"@BI(name) ## `x`", 0, 1, "@BI(name)[3] ## `x`", 0},
      {"-4.5", 0, 1, "-4.5", 0},
      {"'open", 0, 1, "", 32896},
      {"12x", 0, 1, "", 32867},
      {"!bad", 0, 1, "", 32776},
  };
  for (const Case &c : cases) {
    tm_select_info *s = tm_select_info_new();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(gen_add_to_select_list(s, "t.a", "a", DM_GEN_APPEND), 0);
    ASSERT_EQ(gen_add_to_select_from(s, "t", "t", DM_GEN_APPEND), 0);
    ASSERT_EQ(gen_add_to_own_binds(s, "b", c.value, c.occ, c.relative, DM_GEN_APPEND), 0);
    char **out = nullptr;
    EXPECT_EQ(dm_gen_build_select(s, &out, 7, 3, "q", "t"), c.result) << c.value;
    if (c.result == 0) {
      ASSERT_NE(out, nullptr);
      EXPECT_STREQ(out[0], "dbms declare q cursor for select t.a from t");
      // The statements come as declaration, alias, execution, so index 2 holds the USING part.
      EXPECT_STREQ(out[2], (std::string("dbms with cursor q execute using b = ") + c.text).c_str()) << c.value;
    } else {
      EXPECT_EQ(out, nullptr) << c.value;
    }
    // Also reached in the refused cases, where out is still null.
    tm_statements_free(out);
    tm_select_info_free(s);
  }
}

TEST_F(GenExec, AliasOfTableViewNames) {
  // The alias is whatever follows the last dot: "db.sales.c" gives "c", and "c." gives an empty
  // text.
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"c", "c"}, {"sales.c", "c"}, {"db.sales.c", "c"}, {"c.", ""}, {"", ""}};
  for (auto &[name, alias] : cases) EXPECT_STREQ(dm_gen_get_tv_alias(name), alias) << name;
  EXPECT_STREQ(dm_gen_get_tv_alias(nullptr), "");
}

}  // namespace
}  // namespace fw::tm::test

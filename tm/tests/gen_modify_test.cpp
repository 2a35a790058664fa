// Generated INSERT, UPDATE and DELETE: bind names, settings and the
// regeneration of statements per row.
#include <string>
#include <vector>

#include "screen/edits.h"
#include "tm/tests/gen_fixture.h"

namespace fw::tm::test {
namespace {

// Checks the text of generated INSERT, UPDATE and DELETE statements and the settings that change
// it. Most tests call orders(), which builds table view o, makes its record current and loads its
// columns with rd_nonselect_info; run() then performs the given statement kinds on cursor c2 and
// returns what the sink received. Without regeneration a DECLARE sends the whole statement and an
// EXEC only runs it. With regeneration the DECLARE sends an empty cursor, and each EXEC first
// declares the statement anew from the values in the record's current row.
class GenModify : public GenTest {
 protected:
  // Orders o keyed by ordno; the given columns inserted and updated, in order.
  tm_tv_info *orders(const Props &tv_props = {}, std::vector<const char *> columns = {"ordno", "custid", "note"}) {
    obj_table_view *o = table("o", "orders", {{DM_PKEY, "ordno"}, {DM_UPDATABLE, "Yes"}});
    set(obj_ext_of(o), tv_props);
    // Walked backwards because the newest member comes first: adding note, custid, ordno yields
    // the column order ordno, custid, note. Hence widgets_.back() is ordno and widgets_.front() is
    // note.
    for (auto it = columns.rbegin(); it != columns.rend(); ++it)
      widgets_.push_back(member(o, *it, *it, {{DM_INSELECT, "y"}, {DM_ININSERT, "y"}, {DM_INUPDATE, "y"}}));
    // The record stands on occurrence 3, so the binds read ordno[3] and the tests fill that
    // occurrence.
    tm_tv_info *r = record("o", nullptr, nullptr, 3);
    EXPECT_EQ(rd_nonselect_info("o", r, nullptr), 0);
    return r;
  }
  std::vector<std::string> run(std::vector<int> kinds) {
    // Cleared so that a second run in the same test returns only its own statements.
    sent().clear();
    for (int kind : kinds) EXPECT_EQ(dm_exec_sql(kind, "c2"), 0) << kind;
    return sent();
  }
  std::vector<fld_record *> widgets_;  // newest first: the last column first
};

TEST_F(GenModify, BindNamesFromColumns) {
  char buf[40];
  const std::vector<std::pair<const char *, const char *>> plain = {
      {"cust no", "cust_no"}, {"a-b", "a_b"}, {"x$y.z", "x_y_z"}, {"abcdefghij", "abcdefghij"}};
  for (auto &[column, want] : plain) EXPECT_STREQ(tm_bind_name(column, buf), want) << column;
  // Even with no limit set, a name of 40 characters is cut to 31.
  EXPECT_EQ(std::string(tm_bind_name(std::string(40, 'c').c_str(), buf)), std::string(31, 'c'));
  EXPECT_EQ(sm_tm_set_max_bind_name_len(10), 0);
  EXPECT_EQ(sm_tm_set_max_bind_name_len(-1), 10) << "a negative length only asks";
  const std::vector<std::pair<const char *, const char *>> limited = {
      {"abcdefghi", "0"}, {"abcdefgh", "abcdefgh"}, {"abcdefghi", "0"}, {"cust no 12", "1"}, {"cust-no 12", "1"}};
  for (auto &[column, want] : limited) EXPECT_STREQ(tm_bind_name(column, buf), want) << column;
}

TEST_F(GenModify, LongBindNamesStayTheSameInDeclarationAndExecution) {
  // customer_no has 11 characters and becomes number 0. Both statements must say v_0: a fresh
  // number at execution would bind a name that the declaration does not contain.
  sm_tm_set_max_bind_name_len(10);
  orders({}, {"ordno", "customer_no"});
  EXPECT_EQ(lines(run({DECLARE_INSERT, EXEC_INSERT})),
            lines({"declare c2 cursor for insert into orders (ordno, customer_no) values (::v_ordno, ::v_0)",
                   "with cursor c2 execute using v_ordno = ordno[3], v_0 = customer_no[3]"}));
}

TEST_F(GenModify, SettersAnswerThePreviousValue) {
  for (auto setter : {dm_set_regenerate_sql, dm_set_selective_insert, dm_set_selective_update}) {
    EXPECT_EQ(setter(7), 0);
    // The previous value reads back as 1, not 7: a nonzero setting is stored as 1.
    EXPECT_EQ(setter(0), 1);
  }
  EXPECT_EQ(dm_set_empty_is_null(0), 1) << "on by default";
  EXPECT_EQ(dm_set_empty_is_null(1), 0);
}

TEST_F(GenModify, RegenerationModes) {
  struct Case {
    const char *property;  // regenerate_insert_sql of the table view, null: unset
    int global;
    // The application-wide property covers inserts only, so updates and deletes stay at 0 in the
    // last case.
    int application;
    // Expected modes: 0 is no regeneration, 1 comes from the table view's property or the
    // application property, 2 from dm_set_regenerate_sql.
    int insert, update, remove;
  };
  // A property that is set wins over the global setting even when it does not say yes: "yes" in
  // lower case gives 0 for the insert while the other two follow the global 2. "-default-" counts
  // as unset and passes the insert on to the global setting.
  const std::vector<Case> cases = {
      {nullptr, 0, 0, 0, 0, 0}, {"Yes", 0, 0, 1, 0, 0}, {"yes", 1, 0, 0, 2, 2},
      {"-default-", 1, 0, 2, 2, 2}, {nullptr, 0, 1, 1, 0, 0},
  };
  for (const Case &c : cases) {
    // The global and application settings would otherwise carry over from one case to the next.
    TearDown();
    SetUp();
    Props props;
    if (c.property) props.push_back({DM_REGENERATE_INS_SQL, c.property});
    tm_tv_info *r = orders(props);
    dm_set_regenerate_sql(c.global);
    fw::dbms::state().props.regenerate_insert_sql = c.application;
    std::string what = std::string(c.property ? c.property : "unset") + " " + std::to_string(c.global);
    EXPECT_EQ(tm_regen_mode(r, EXEC_INSERT), c.insert) << what;
    EXPECT_EQ(tm_regen_mode(r, DECLARE_UPDATE), c.update) << what;
    EXPECT_EQ(tm_regen_mode(r, EXEC_DELETE_OCC), c.remove) << what;
  }
}

TEST_F(GenModify, RegeneratedInsertLeavesEmptyColumnsOut) {
  orders({{DM_REGENERATE_INS_SQL, "Y"}});
  EXPECT_EQ(lines(run({DECLARE_INSERT, EXEC_INSERT})),
            lines({"declare c2 cursor ", "declare c2 cursor for insert into orders (ordno) values (NULL)",
                   "with cursor c2 execute"}))
      << "all empty: the first column takes NULL";
  put(widgets_.back(), 3, "17");  // ordno
  put(widgets_.front(), 3, "rush");  // note
  // No new DECLARE_INSERT is needed, since the execution declares again from the row. custid is
  // still empty and drops out of both the column list and the binds.
  EXPECT_EQ(lines(run({EXEC_INSERT})),
            lines({"declare c2 cursor for insert into orders (ordno, note) values (::v_ordno, ::v_note)",
                   "with cursor c2 execute using v_ordno = ordno[3], v_note = note[3]"}));
}

TEST_F(GenModify, LowerCaseYesDoesNotRegenerate) {
  orders({{DM_REGENERATE_INS_SQL, "y"}});
  // "Y" and "Yes" turn regeneration on, "y" does not, so the declaration lists all three columns
  // although the row is empty.
  EXPECT_EQ(run({DECLARE_INSERT}).at(0),
            "declare c2 cursor for insert into orders (ordno, custid, note) values (::v_ordno, ::v_custid, ::v_note)");
}

TEST_F(GenModify, RegeneratedUpdateWithNothingChangedAssignsItsFirstColumn) {
  tm_tv_info *r = orders({{DM_REGENERATE_UPD_SQL, "Yes"}});
  put(widgets_.back(), 3, "17");
  r->tracking = TM_TRACK_IMAGES;
  // Comes after ordno is filled, so that 17 counts as the fetched value and not as a change.
  fetched(r, 1, 5);
  r->occ = 3;
  // An UPDATE needs at least one assignment; ordno = ordno keeps the statement valid and changes
  // nothing.
  EXPECT_EQ(lines(run({DECLARE_UPDATE, EXEC_UPDATE})),
            lines({"declare c2 cursor ", "declare c2 cursor for update orders set ordno = ordno where ordno = ::w_ordno",
                   "with cursor c2 execute using w_ordno = @bi(ordno)[3]"}));
  type(widgets_.front(), 3, "late");  // note changes
  EXPECT_EQ(lines(run({EXEC_UPDATE})),
            lines({"declare c2 cursor for update orders set note = ::s_note where ordno = ::w_ordno",
                   "with cursor c2 execute using s_note = note[3], w_ordno = @bi(ordno)[3]"}));
}

TEST_F(GenModify, NullKeyIsComparedWithIsNullUnderRegeneration) {
  orders();
  // Gives ordno a null form, so its empty occurrence counts as null. In SQL a comparison with =
  // never matches a null key, hence the "is NULL" and an execution without binds.
  ext_edit_set_str(&widgets_.back()->ext, ED_NULLFLD, "n-");
  dm_set_regenerate_sql(1);
  EXPECT_EQ(lines(run({DECLARE_DELETE_OCC, EXEC_DELETE_OCC})),
            lines({"declare c2 cursor ", "declare c2 cursor for delete from orders where ordno is NULL",
                   "with cursor c2 execute"}));
  put(widgets_.back(), 3, "17");
  EXPECT_EQ(lines(run({EXEC_DELETE_OCC})),
            lines({"declare c2 cursor for delete from orders where ordno = ::w_ordno",
                   "with cursor c2 execute using w_ordno = @bi(ordno)[3]"}));
}

// A row is found by every one of its keys, its version and the columns
// marked for the WHERE clause, all of them at once: a version left out would
// let an update overwrite another user's change.
TEST_F(GenModify, UpdateAndDeleteFindTheRowByEveryKeyTheVersionAndTheWhereColumns) {
  obj_table_view *o = table("o", "lines", {{DM_PKEY, "ordno"}, {DM_PKEY, "line"}, {DM_UPDATABLE, "Yes"}});
  // ver is marked for update, yet it is not bound in SET: as the version column it is assigned ver
  // + 1, and its fetched value goes into the WHERE clause.
  member(o, "ver", "ver", {{DM_INSELECT, "y"}, {DM_INUPDATE, "y"}, {DM_VERCOL, "Y"}}, N_DIGIT);
  // Not marked DM_INUPDATE, so note only helps to find the row. Updates and deletes each have a
  // WHERE mark of their own.
  member(o, "note", "note", {{DM_INSELECT, "y"}, {DM_INUPDWHERE, "Y"}, {DM_INDELWHERE, "Y"}});
  member(o, "qty", "qty", {{DM_INSELECT, "y"}, {DM_INUPDATE, "y"}});
  member(o, "line", "line", {{DM_INSELECT, "y"}});
  member(o, "ordno", "ordno", {{DM_INSELECT, "y"}});
  tm_tv_info *r = record("o", nullptr, nullptr, 2);
  ASSERT_EQ(rd_nonselect_info("o", r, nullptr), 0);
  // SET takes the present value, qty[2], while the WHERE clause takes before images through @bi,
  // because the row has to be found by what the database held when it was fetched. The keys come
  // first, in DM_PKEY order, then the marked column, then the version.
  EXPECT_EQ(lines(run({DECLARE_UPDATE, EXEC_UPDATE, DECLARE_DELETE_OCC, EXEC_DELETE_OCC})),
            lines({"declare c2 cursor for update lines set qty = ::s_qty, ver = ver + 1 where ordno = ::w_ordno and "
                   "line = ::w_line and note = ::w_note and ver = ::w_ver",
                   "with cursor c2 execute using s_qty = qty[2], w_ordno = @bi(ordno)[2], w_line = @bi(line)[2], "
                   "w_note = @bi(note)[2], w_ver = @bi(ver)[2]",
                   "declare c2 cursor for delete from lines where ordno = ::w_ordno and line = ::w_line and "
                   "note = ::w_note and ver = ::w_ver",
                   "with cursor c2 execute using w_ordno = @bi(ordno)[2], w_line = @bi(line)[2], "
                   "w_note = @bi(note)[2], w_ver = @bi(ver)[2]"}));
}

TEST_F(GenModify, ExecutionsNeedTheirColumns) {
  table("o", "orders");
  record("o");
  // rd_nonselect_info was not called, so the record has no columns. The executions still answer 0,
  // which run() checks.
  EXPECT_EQ(lines(run({EXEC_INSERT, EXEC_UPDATE, EXEC_DELETE_OCC})), "") << "no columns: nothing runs";
  EXPECT_EQ(dm_gen_execute(t_->current_tv, 1, EXEC_UPDATE + 10, "c2"), -1);
  // dm_exec_sql refuses these kinds with an error instead of passing over them silently as above.
  for (int kind : {int(DECLARE_DELETE), int(VALIDATE), 0, 99}) EXPECT_EQ(dm_exec_sql(kind, "c2"), DM_TM_ERR_ARGS) << kind;
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace fw::tm::test

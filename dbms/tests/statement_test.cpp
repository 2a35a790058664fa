// The statement pipeline, the database hook and the trace events.
#include "dbms/tests/dbms_fixture.h"
#include "foundation/registers.h"

namespace fw::dbms::test {
namespace {

// Runs statements through dm_dbms, dm_dbms_noexp and dbm_dbi_hook, then compares the results with
// what two scripted engines logged and what the trace captured. Both engines are installed and
// connected before each test, and the tests rely on trn being the current one, so a statement
// without an engine prefix reaches trn. The call logs are emptied at the end of the setup, so a
// test sees just the calls its own statements cause, while scripted answers stay in force.
class Statement : public DbmsTest {
 protected:
  void SetUp() override {
    DbmsTest::SetUp();
    ASSERT_EQ(trn.install(), 0);
    ASSERT_EQ(odbc.install(), 0);
    trn.connect("tc");
    odbc.connect("oc");
    trn.clear();
    odbc.clear();
  }
  std::vector<int> trace_kinds() {
    std::vector<int> out;
    for (auto &t : shown().trace) out.push_back(t.first);
    return out;
  }
  TestEngine trn{"trn"};
  TestEngine odbc{"odbc"};
};

TEST_F(Statement, TraceKindsFollowTheOutcome) {
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_EQ(trace_kinds(), (std::vector<int>{DM_DBG_ENTER, DM_DBG_EXIT}));
  EXPECT_EQ(shown().trace[0].second, "COMMIT");
  // The trace grows across statements, so it is emptied before each new one to keep the indexes
  // below counting from that statement's enter event.
  shown().trace.clear();
  sm_msg_set(DM_BAD_CMD, "Bad command");
  EXPECT_EQ(dm_dbms("FOO"), -1);
  EXPECT_EQ(trace_kinds(), (std::vector<int>{DM_DBG_ENTER, DM_DBG_ERROR, DM_DBG_EXIT}));
  EXPECT_EQ(shown().trace[1].second, "Bad command");
  shown().trace.clear();
  // An answer of DM_NO_MORE_ROWS is traced as a warning and the statement still returns 0, where
  // the bad command above is traced as an error and returns -1.
  trn.answer(DBM_OP_COMMIT, DM_NO_MORE_ROWS);
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_EQ(trace_kinds(), (std::vector<int>{DM_DBG_ENTER, DM_DBG_WARNING, DM_DBG_EXIT}));
  EXPECT_EQ(dm_getdbitext(), nullptr);  // none between statements
}

TEST_F(Statement, ColonValuesAreExpandedAndTheStartEngineComesBack) {
  variable("@who", 10);
  sm_n_putfield("@who", "bob");
  EXPECT_EQ(dm_dbms("WITH ENGINE odbc ROLLBACK :@who"), 0);
  ASSERT_EQ(odbc.calls_of(DBM_OP_ROLLBACK).size(), 1u);
  EXPECT_EQ(odbc.calls_of(DBM_OP_ROLLBACK)[0].arg, "bob");
  // The prefix is parsed once for the second expansion and once to run:
  // the engine current before the statement is the one current after it.
  EXPECT_EQ(dbm_current_engine(), trn.record());
  // Without expansion the engine receives the colon text itself. Index 0 is this call because the
  // earlier ROLLBACK went to odbc.
  EXPECT_EQ(dm_dbms_noexp("ROLLBACK :@who"), 0);
  EXPECT_EQ(trn.calls_of(DBM_OP_ROLLBACK)[0].arg, ":@who");
}

TEST_F(Statement, AnExpansionErrorIsTheStatementsResult) {
  variable("@rc", 11);
  // Ties @rc to the return code, so the check below shows that a failed expansion updates the
  // variable as well, though no engine was called.
  ASSERT_EQ(dm_dbms("RETVAR @rc"), 0);
  EXPECT_EQ(dm_dbms("COMMIT :nosuchfield"), -1);
  EXPECT_NE(retcode(), 0);
  EXPECT_EQ(value("@rc"), std::to_string(retcode()));
  EXPECT_TRUE(trn.calls_of(DBM_OP_COMMIT).empty());
}

TEST_F(Statement, HookPrefixThenRun) {
  const char *text = "WITH ENGINE odbc COMMIT";
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_PREFIX, 0, const_cast<char *>(text)), 0);  // another engine
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_RUN_DBMS, 0, const_cast<char *>(text)), 0);
  EXPECT_EQ(odbc.statement_ops(), (std::vector<int>{DBM_OP_COMMIT}));
  EXPECT_EQ(dbm_current_engine(), trn.record());
  // A statement with no prefix gives -3 here, not 0, and the run that follows goes to the current
  // engine.
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_PREFIX, 0, const_cast<char *>("COMMIT")), -3);
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_RUN_DBMS, 0, const_cast<char *>("COMMIT")), 0);
  EXPECT_EQ(trn.statement_ops(), (std::vector<int>{DBM_OP_COMMIT}));
  trn.clear();
  // Plain SQL reaches the engine as a prepare followed by an execute, not as a single op.
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_RUN_SQL, 0, const_cast<char *>("delete from t")), 0);
  EXPECT_EQ(trn.statement_ops(), (std::vector<int>{DBM_OP_PREPARE, DBM_OP_EXECUTE}));
}

TEST_F(Statement, ABadPrefixLeavesAPendingValueForTheRun) {
  const char *text = "WITH FOO COMMIT";
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_PREFIX, 0, const_cast<char *>(text)), -2);
  EXPECT_EQ(trace_kinds(), (std::vector<int>{DM_DBG_ENTER, DM_DBG_ERROR, DM_DBG_EXIT}));
  EXPECT_EQ(shown().errors.size(), 1u);
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_RUN_DBMS, 0, const_cast<char *>(text)), -1);
  EXPECT_TRUE(trn.statement_ops().empty());
  EXPECT_EQ(shown().errors.size(), 1u);  // the pending value is not handled again
  // Under ONERROR CONTINUE the handled value is 0.
  ASSERT_EQ(dm_dbms("ONERROR CONTINUE"), 0);
  // The same bad text now yields 0 from both calls, yet the engine still receives nothing: the
  // error is passed over, but the statement is not run.
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_PREFIX, 0, const_cast<char *>(text)), 0);
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_RUN_DBMS, 0, const_cast<char *>(text)), 0);
  EXPECT_TRUE(trn.statement_ops().empty());
}

int props_seen = 0;
// Returns the type it was given, so the caller's result shows which type reached the hook.
int prop_hook(int type, int, void *) { return props_seen = type; }

TEST_F(Statement, OtherHookTypes) {
  for (int type : {7, 8, 9, 10, 11, 12, 18, 19, 24})
    EXPECT_EQ(dbm_dbi_hook(type, 0, nullptr), 0) << type;
  for (int type : {5, 13, 20, 21, 27, 29})
    EXPECT_EQ(dbm_dbi_hook(type, 0, nullptr), -2) << type;
  // A value to place in a statement, without its record.
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_PLACE, '\'', nullptr), DM_BAD_ARGS);
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_PROP_MAX, 0, nullptr), -1);
  state().prop_hook = prop_hook;
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_PROP_USED, 0, nullptr), 26);
  // Shutdown comes after the other types because it empties the engine list, which the literal
  // request below depends on.
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_SHUTDOWN, 0, nullptr), 0);
  EXPECT_EQ(dbm_engine_list(), nullptr);
  // Without an engine a literal cannot be rendered.
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_LITERAL, 0, nullptr), -1);
  EXPECT_EQ(retcode(), DM_NODATABASE);
}

TEST_F(Statement, LiteralsFromColonExpansionGoThroughTheHook) {
  variable("@name", 10);
  sm_n_putfield("@name", "o'hara");
  // The :+ form renders the value as a quoted literal with inner quotes doubled, so o'hara arrives
  // as 'o''hara'.
  EXPECT_EQ(dm_dbms("ROLLBACK :+@name"), 0);
  EXPECT_EQ(trn.calls_of(DBM_OP_ROLLBACK)[0].arg, "'o''hara'");
}

TEST_F(Statement, StatusIsClearedBeforeEachStatement) {
  variable("@count", 11);
  ASSERT_EQ(dm_dbms("COUNT @count"), 0);
  trn.on(DBM_OP_COMMIT, [](dbm_engine &e) {
    e.row_count = 7;
    e.serial = 3;
    return 0;
  });
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_EQ(value("@count"), "7");
  EXPECT_EQ(dbm_var_int(DBM_VAR_ROWCOUNT, 1), 7);
  EXPECT_EQ(dbm_var_int(DBM_VAR_SERIAL, 1), 3);
  char buf[20];
  ASSERT_GE(sm_n_getfield(buf, "@dmrowcount"), 0);
  EXPECT_STREQ(buf, "7");
  // ROLLBACK has no scripted action and leaves row_count alone, so the 0 seen next comes from the
  // clearing and not from the engine.
  EXPECT_EQ(dm_dbms("ROLLBACK"), 0);
  EXPECT_EQ(value("@count"), "0");
  EXPECT_EQ(dbm_var_int(DBM_VAR_ROWCOUNT, 1), 0);
}

}  // namespace
}  // namespace fw::dbms::test

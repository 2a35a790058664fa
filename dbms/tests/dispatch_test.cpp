// DBMS statements: prefixes, the verb table and the order of the checks.
#include "dbms/tests/dbms_fixture.h"

namespace fw::dbms::test {
namespace {

// Installs two engines, so a test can tell whether a statement reached the engine it named or the
// current one. Each engine records its own calls. trn is current unless a prefix or
// dbm_set_current_engine() changes that.
class Dispatch : public DbmsTest {
 protected:
  void SetUp() override {
    DbmsTest::SetUp();
    ASSERT_EQ(trn.install(), 0);  // current: registered first
    ASSERT_EQ(odbc.install(), 0);
  }
  TestEngine trn{"trn"};
  TestEngine odbc{"odbc"};
};

// ops is compared in order and in full, so an empty list means that the statement must not reach
// the engine at all.
struct Case {
  const char *statement;
  bool connected;       // trn has a connected default connection
  int cleared_verb;     // a verb trn clears from its map, 0 none
  int code;             // @dmretcode afterwards
  std::vector<int> ops; // trn's support calls
};

TEST_F(Dispatch, CasesFromTheVerbRules) {
  // Rows that differ in one field show which check comes first. COMMIT with its verb cleared gives
  // DM_NOTSUPPORTED with or without a connection, so the verb is checked before the connection.
  // EXECUTE accepts neither a connection nor an engine prefix.
  const Case cases[] = {
      {"WITH FOO COMMIT", true, 0, DM_KEYWORD, {}},
      {"FOO", true, 0, DM_BAD_CMD, {}},
      {"", true, 0, DM_BAD_CMD, {}},
      {"WITH CURSOR", true, 0, DM_NO_CURSOR, {}},
      {"WITH ENGINE nosuch COMMIT", true, 0, DM_NODATABASE, {}},
      {"WITH CONNECTION nosuch COMMIT", true, 0, DM_BAD_ARGS, {}},
      {"DECLARE x CURSOR FOR SELECT a FROM t", true, 0, 0, {DBM_OP_PREPARE}},
      {"declare cursor x for select a from t", true, 0, 0, {DBM_OP_PREPARE}},
      {"DECLARE CURSOR FOR SELECT a FROM t", true, 0, DM_KEYWORD, {}},
      {"DECLARE CURSOR", true, 0, DM_NO_NAME, {}},
      {"DECLARE x", true, 0, DM_BAD_CMD, {}},
      {"CLOSE", true, 0, DM_BAD_CMD, {}},
      {"CONNECT TO somewhere", true, 0, DM_BAD_CMD, {}},
      {"CONNECT", false, 0, DM_NOCONNECTION, {}},
      {"LOGON", false, 0, DM_BAD_CMD, {}},
      {"SAVEPOINT s1", true, 0, DM_BAD_CMD, {}},
      {"COMMIT", true, DBM_V_COMMIT, DM_NOTSUPPORTED, {}},
      {"COMMIT", false, DBM_V_COMMIT, DM_NOTSUPPORTED, {}},
      {"COMMIT", false, 0, DM_NOCONNECTION, {}},
      {"COMMIT", true, 0, 0, {DBM_OP_COMMIT}},
      {"WITH CONNECTION c1 EXECUTE", true, 0, DM_KEYWORD, {}},
      {"WITH ENGINE trn EXECUTE c1", true, 0, DM_KEYWORD, {}},
      {"EXECUTE", true, 0, DM_NO_CURSOR, {}},
      {"EXECUTE nosuch", true, 0, DM_NO_CURSOR, {}},
      {"RETVAR", false, 0, 0, {}},
      {"PRINT report.txt", false, 0, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    // Every row starts from nothing, so no cursor, connection or cleared verb carries over. The
    // reset also drops the fixture's callbacks, which are put back before the engines are
    // installed.
    fw::dbms::reset();
    state().ui.show_error = record_error;
    state().ui.print_file = record_print;
    ASSERT_EQ(dm_dbi_init(), 0);
    ASSERT_EQ(trn.install(), 0);
    ASSERT_EQ(odbc.install(), 0);
    if (c.connected) {
      ASSERT_NE(trn.connect("c1"), nullptr);
    }
    if (c.cleared_verb) {
      // dbm_verb_enable() works on the current engine, so trn is made current first.
      dbm_set_current_engine(trn.record());
      dbm_verb_enable(c.cleared_verb, 0);
    }
    // Forgets the calls made while connecting, so that ops holds only those of the statement.
    trn.clear();
    dm_dbms(c.statement);
    EXPECT_EQ(retcode(), c.code);
    EXPECT_EQ(trn.statement_ops(), c.ops);
    // The current engine must be trn again even after a prefix that failed.
    EXPECT_EQ(dbm_current_engine(), trn.record());
  }
}

TEST_F(Dispatch, BothDeclareOrdersDeclareTheSameCursor) {
  trn.connect("c1");
  for (const char *s : {"DECLARE x CURSOR FOR SELECT a FROM t", "DECLARE CURSOR x FOR SELECT a FROM t"}) {
    trn.clear();
    EXPECT_EQ(dm_dbms(s), 0);
    auto prepares = trn.calls_of(DBM_OP_PREPARE);
    ASSERT_EQ(prepares.size(), 1u);
    EXPECT_EQ(prepares[0].cursor, "x");
    EXPECT_EQ(prepares[0].arg, "SELECT a FROM t");
  }
  ASSERT_NE(dbm_find_cursor("x"), nullptr);
  EXPECT_EQ(dbm_find_cursor("x")->next, nullptr);  // one cursor, prepared twice
  // Calls are cleared at the start of each round, so this one belongs to the second declaration,
  // which closes the old statement before preparing the new one.
  EXPECT_EQ(trn.calls_of(DBM_OP_CLOSE_STMT).size(), 1u);
}

TEST_F(Dispatch, APrefixAloneStaysInForce) {
  dbm_connection *o1 = odbc.connect("o1");
  dbm_connection *o2 = odbc.connect("o2");
  // The first connection made is the engine's default, so o2 becomes it only through the prefix
  // below.
  ASSERT_EQ(odbc.record()->default_conn, o1);
  EXPECT_EQ(dm_dbms("WITH ENGINE odbc"), 0);
  EXPECT_EQ(dbm_current_engine(), odbc.record());
  EXPECT_STREQ(state().verb_name, "ENGINE");
  // Goes back to trn, so that the connection prefix has to switch the engine by itself.
  dbm_set_current_engine(trn.record());
  EXPECT_EQ(dm_dbms("WITH CONNECTION o2"), 0);
  EXPECT_EQ(dbm_current_engine(), odbc.record());
  EXPECT_EQ(odbc.record()->default_conn, o2);
  EXPECT_STREQ(state().verb_name, "CONNECTION");
  EXPECT_EQ(dm_dbms("WITH CURSOR"), -1);  // a cursor prefix alone is no statement
}

TEST_F(Dispatch, EnginePrefixWithAVerbRunsThereAndPutsTheEngineBack) {
  odbc.connect("oc");
  trn.connect("tc");
  odbc.clear();
  trn.clear();
  EXPECT_EQ(dm_dbms("WITH ENGINE odbc COMMIT"), 0);
  EXPECT_EQ(odbc.statement_ops(), (std::vector<int>{DBM_OP_COMMIT}));
  // The statement named only the engine, so it ran on that engine's default connection.
  EXPECT_EQ(odbc.calls()[0].connection, "oc");
  EXPECT_TRUE(trn.statement_ops().empty());
  EXPECT_EQ(dbm_current_engine(), trn.record());
  EXPECT_EQ(dm_dbms("WITH CONNECTION oc ROLLBACK"), 0);
  EXPECT_EQ(odbc.statement_ops().back(), DBM_OP_ROLLBACK);
  EXPECT_EQ(dbm_current_engine(), trn.record());
  EXPECT_EQ(dm_dbms("CONNECTION oc"), 0);  // a prefix without WITH, alone
  EXPECT_EQ(dbm_current_engine(), odbc.record());
}

TEST_F(Dispatch, ChecksComeInTheirOrder) {
  // A cleared verb is refused before the missing connection is noticed,
  // and ONENTRY runs before either.
  dbm_set_current_engine(trn.record());
  dbm_verb_enable(DBM_V_COMMIT, 0);
  EXPECT_EQ(dm_dbms("ONENTRY VORL entry"), 0);
  // Forgets anything recorded so far, so the single call expected below belongs to COMMIT.
  shown().script_calls.clear();
  dm_dbms("COMMIT");
  EXPECT_EQ(retcode(), DM_NOTSUPPORTED);
  ASSERT_EQ(shown().script_calls.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // rest of the text is left open.
  EXPECT_EQ(shown().script_calls[0].rfind("entry|COMMIT|", 0), 0u);
  // Without any engine, nothing runs at all.
  dm_reset(nullptr);
  // With no engine left, even the entry function must not run, unlike for the refused COMMIT
  // above.
  shown().script_calls.clear();
  dm_dbms("COMMIT");
  EXPECT_EQ(retcode(), DM_NODATABASE);
  EXPECT_TRUE(shown().script_calls.empty());
}

TEST_F(Dispatch, NoHookNoStatement) {
  // Nothing calls dm_dbi_init() after this reset, so both entry points answer that the database
  // layer is not installed.
  fw::dbms::reset();
  EXPECT_EQ(dm_dbms("COMMIT"), SM_DBI_NOT_INST);
  EXPECT_EQ(dm_sql("select 1"), SM_DBI_NOT_INST);
}

TEST_F(Dispatch, CursorVerbs) {
  trn.connect("c1");
  ASSERT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT a FROM t WHERE a = ::a"), 0);
  trn.clear();
  trn.answer(DBM_OP_EXECUTE, DM_END_OF_PROC);
  EXPECT_EQ(dm_dbms("EXECUTE k USING a = 1"), 0);  // the end of a procedure is success
  // The one parameter, ::a, takes one bind step and one bind before the statement is executed.
  EXPECT_EQ(trn.statement_ops(), (std::vector<int>{DBM_OP_BIND_STEP, DBM_OP_BIND, DBM_OP_EXECUTE}));
  dm_dbms("EXECUTE k WITH a = 1");
  EXPECT_EQ(retcode(), DM_KEYWORD);
  dm_dbms("NEXT k");
  EXPECT_EQ(retcode(), DM_END_OF_PROC);  // no further result set
  // The same parameter is now given by position, with the cursor named in the prefix instead of
  // after the verb.
  trn.clear();
  EXPECT_EQ(dm_dbms("WITH CURSOR k EXECUTE USING 1"), 0);
  EXPECT_EQ(trn.calls()[0].cursor, "k");
  trn.clear();
  EXPECT_EQ(dm_dbms("CANCEL k  now please"), 0);
  EXPECT_EQ(dm_dbms("FLUSH"), 0);  // no name: the default cursor
  ASSERT_EQ(trn.statement_ops(), (std::vector<int>{DBM_OP_CANCEL, DBM_OP_FLUSH}));
  // Only the text after the cursor name is passed on, without the blanks that separate them.
  EXPECT_EQ(trn.calls_of(DBM_OP_CANCEL)[0].arg, "now please");
  EXPECT_EQ(trn.calls_of(DBM_OP_CANCEL)[0].cursor, "k");
  EXPECT_EQ(trn.calls_of(DBM_OP_FLUSH)[0].cursor, "");
  // CANCEL also takes away the mark that the cursor has a SELECT prepared.
  EXPECT_EQ(dbm_find_cursor("k")->flags & DBM_CUR_SELECT, 0);
  dm_dbms("CANCEL nosuch");
  EXPECT_EQ(retcode(), DM_NO_CURSOR);
  trn.clear();
  trn.answer(DBM_OP_EXECUTE, 0);
  // EXEC needs no declared cursor: its text is prepared and executed in one go.
  EXPECT_EQ(dm_dbms("EXEC update t set a = 2"), 0);
  EXPECT_EQ(trn.statement_ops(), (std::vector<int>{DBM_OP_PREPARE, DBM_OP_EXECUTE}));
  EXPECT_EQ(trn.calls_of(DBM_OP_PREPARE)[0].arg, "update t set a = 2");
}

TEST_F(Dispatch, BlobVerbsAndBufferDefault) {
  dbm_connection *c = trn.connect("c1");
  trn.clear();
  EXPECT_EQ(dm_dbms("BLOB_INFO b1 size"), 0);
  EXPECT_EQ(dm_dbms("BLOB_WRITE b1"), 0);
  EXPECT_EQ(trn.statement_ops(), (std::vector<int>{DBM_OP_BLOB_INFO, DBM_OP_BLOB_WRITE}));
  EXPECT_EQ(trn.calls_of(DBM_OP_BLOB_INFO)[0].arg, "b1 size");
  dm_dbms("BLOB_READ b1");  // the default cursor has no SELECT prepared
  EXPECT_EQ(retcode(), DM_BAD_CMD);
  EXPECT_EQ(dm_dbms("BUFFER_DEFAULT 25"), 0);
  EXPECT_EQ(c->buffer_default, 25);
  // A negative size is refused, while leaving the number out sets the default back to 0.
  dm_dbms("BUFFER_DEFAULT -1");
  EXPECT_EQ(retcode(), DM_BAD_ARGS);
  EXPECT_EQ(dm_dbms("BUFFER_DEFAULT"), 0);
  EXPECT_EQ(c->buffer_default, 0);
}

TEST_F(Dispatch, BrowseAndUpdateThroughTheDefaultCursor) {
  dbm_connection *c = trn.connect("c1");
  c->flags |= DBM_CONN_CURSORS2;
  // Static so that the handler can use it without a capture, and so that the pointer it hands out
  // stays valid after it returns.
  static char generated[] = "update t set a = 1 where current";
  trn.on(DBM_OP_UPDATE, [](dbm_engine &e) {
    e.io_text = generated;
    e.io_len = 0;
    return 0;
  });
  // UPDATE needs a cursor in browse mode, which only the BROWSE statement below sets up.
  dm_dbms("UPDATE t");
  EXPECT_EQ(retcode(), DM_BAD_ARGS);  // not browsing yet
  trn.clear();
  EXPECT_EQ(dm_dbms("BROWSE select a from t"), 0);
  EXPECT_EQ(c->default_cursor->mode_flags & DBM_MODE_BROWSE, DBM_MODE_BROWSE);
  EXPECT_EQ(dm_dbms("UPDATE t"), 0);
  // The engine's statement ran as SQL (prepared, as no op 9 is offered).
  EXPECT_EQ(trn.statement_ops(), (std::vector<int>{DBM_OP_BROWSE, DBM_OP_UPDATE, DBM_OP_PREPARE, DBM_OP_EXECUTE}));
  EXPECT_EQ(trn.calls_of(DBM_OP_PREPARE)[0].arg, generated);
}

TEST_F(Dispatch, PrintHandsTheFileToTheLocalPrintCommand) {
  EXPECT_EQ(dm_dbms("PRINT /tmp/out.txt"), 0);
  EXPECT_EQ(shown().printed, (std::vector<std::string>{"/tmp/out.txt"}));
}

TEST_F(Dispatch, BinaryDeclaresVariables) {
  // b has 3 occurrences of length 100. c gives neither and gets 1 occurrence of length 255.
  EXPECT_EQ(dm_dbms("BINARY b[3](100), c"), 0);
  EXPECT_EQ(dm_bin_max_occur("b"), 3);
  EXPECT_EQ(dm_bin_length("b"), 100);
  EXPECT_EQ(dm_bin_max_occur("c"), 1);
  EXPECT_EQ(dm_bin_length("c"), 255);
  // A length takes one number, so a pair is refused, and so is the empty name before the comma
  // below.
  dm_dbms("BINARY d(10,2)");
  EXPECT_EQ(retcode(), DM_BAD_ARGS);
  dm_dbms("BINARY , e");
  EXPECT_EQ(retcode(), DM_BAD_ARGS);
  // BINARY with no list drops the variables declared so far, and an unknown name has 0
  // occurrences.
  EXPECT_EQ(dm_dbms("BINARY"), 0);
  EXPECT_EQ(dm_bin_max_occur("b"), 0);
}

}  // namespace
}  // namespace fw::dbms::test

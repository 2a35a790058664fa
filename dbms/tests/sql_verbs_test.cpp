// SQL, QUERY and RUN; the word reader and keyword lookup; binary variables;
// status variables.
#include <cstring>

#include "dbms/tests/dbms_fixture.h"

namespace fw::dbms::test {
namespace {

// Runs statements against a test engine that records its operations, so the tests can compare
// which calls a verb led to and in what order.
class SqlVerbs : public DbmsTest {
 protected:
  // The init handler is set before trn.install(), so that the capabilities are there when the
  // engine is initialized.
  void install(int caps, int autocommit) {
    trn.on(DBM_OP_INIT, [caps](dbm_engine &e) {
      e.caps = caps;
      e.max_cursors = 0x7fff;
      return 0;
    });
    ASSERT_EQ(trn.install(), 0);
    trn.record()->autocommit = autocommit;
    trn.connect("tc");
    // Forgets the calls made by installing and connecting; what is recorded from here on belongs
    // to the statement under test.
    trn.clear();
  }
  TestEngine trn{"trn"};
};

TEST_F(SqlVerbs, ImmediateOrPreparedByVerbAndCapability) {
  const int P = DBM_OP_PREPARE, X = DBM_OP_EXECUTE, I = DBM_OP_EXEC_IMMEDIATE, C = DBM_OP_AUTOCOMMIT_COMMIT,
            D = DBM_OP_DESC_COUNT;
  // With the capability, RUN goes to the engine in one immediate call, and so does SQL unless its
  // first word is SELECT. QUERY is prepared and executed even then, and without the capability SQL
  // and RUN are too. Autocommit adds a commit at the end.
  const struct {
    int caps;
    int autocommit;
    const char *statement;
    std::vector<int> ops;
  } cases[] = {
      {DBM_CAP_EXEC_IMMEDIATE, 0, "SQL insert into t values (1)", {I}},
      {DBM_CAP_EXEC_IMMEDIATE, 0, "SQL select a from t", {P, X, D}},
      {DBM_CAP_EXEC_IMMEDIATE, 0, "SQL   select a from t", {P, X, D}},  // the word reader skips blanks
      {DBM_CAP_EXEC_IMMEDIATE, 0, "SQL selected_rows()", {I}},       // SELECTED is no SELECT
      {DBM_CAP_EXEC_IMMEDIATE, 0, "QUERY insert into t values (1)", {P, X}},
      {DBM_CAP_EXEC_IMMEDIATE, 0, "RUN select a from t", {I}},
      {DBM_CAP_EXEC_IMMEDIATE, 1, "RUN delete from t", {I, C}},
      {0, 0, "SQL insert into t values (1)", {P, X}},
      {0, 0, "RUN delete from t", {P, X}},
      {0, 1, "RUN delete from t", {P, X, C}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.statement);
    // Every case starts from a fresh manager, since capabilities are fixed at install. The error
    // hook is set again after the reset.
    fw::dbms::reset();
    state().ui.show_error = record_error;
    ASSERT_EQ(dm_dbi_init(), 0);
    install(c.caps, c.autocommit);
    EXPECT_EQ(dm_dbms(c.statement), 0);
    EXPECT_EQ(trn.statement_ops(), c.ops);
    // The engine must get the text without the verb and the blanks after it: "SQL   select a from
    // t" arrives as "select a from t".
    const char *text = std::strchr(c.statement, ' ') + 1;
    while (*text == ' ') ++text;
    auto runs = trn.calls_of(c.ops[0]);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arg, text);
    // The default cursor does not keep the text.
    EXPECT_EQ(trn.record()->cur_conn->default_cursor->stmt_text, nullptr);
  }
}

TEST_F(SqlVerbs, NotDoneHereGoesOnToPrepareAndExecute) {
  install(DBM_CAP_EXEC_IMMEDIATE, 0);
  // With this answer the engine declines the immediate call. It counts as no error: the same
  // statement is then prepared and executed.
  trn.answer(DBM_OP_EXEC_IMMEDIATE, 11);
  EXPECT_EQ(dm_dbms("SQL exec proc1"), 0);
  EXPECT_EQ(trn.statement_ops(),
            (std::vector<int>{DBM_OP_EXEC_IMMEDIATE, DBM_OP_PREPARE, DBM_OP_EXECUTE}));
}

TEST_F(SqlVerbs, ChecksAndOutcomes) {
  install(DBM_CAP_EXEC_IMMEDIATE, 0);
  trn.answer(DBM_OP_EXEC_IMMEDIATE, DM_END_OF_PROC);
  EXPECT_EQ(dm_dbms("RUN do it"), 0);
  EXPECT_EQ(retcode(), 0);  // the end of a procedure is success here
  trn.answer(DBM_OP_EXEC_IMMEDIATE, DM_ABORTED);
  dm_dbms("RUN do it");
  EXPECT_EQ(retcode(), DM_ABORTED);
  ASSERT_EQ(dm_dbms("DECLARE k CURSOR FOR select a from t"), 0);
  // SQL does not accept a cursor named in a WITH clause, even one that is declared.
  dm_dbms("WITH CURSOR k SQL delete from t");
  EXPECT_EQ(retcode(), DM_KEYWORD);
  // The connection still exists here; the cleared flag alone makes the verb refuse.
  trn.record()->cur_conn->flags &= ~DBM_CONN_CONNECTED;
  dm_dbms("SQL delete from t");
  EXPECT_EQ(retcode(), DM_NOTLOGGEDON);
  // dm_sql runs a whole text as the SQL verb.
  trn.record()->default_conn->flags |= DBM_CONN_CONNECTED;
  trn.clear();
  // Replaces the DM_ABORTED answer from above, which would otherwise make dm_sql fail.
  trn.answer(DBM_OP_EXEC_IMMEDIATE, 0);
  EXPECT_EQ(dm_sql("delete from t"), 0);
  EXPECT_EQ(trn.statement_ops(), (std::vector<int>{DBM_OP_EXEC_IMMEDIATE}));
}

// Digits and underscores belong to a word, so select_1 is read as one word of 8 characters, and
// the cursor moves past the blanks that follow it.
TEST(Words, ReadWordUpperCasesAndKeeps31) {
  const char *p = "  select_1 * from";
  int n = 0;
  EXPECT_STREQ(dbm_read_word(&p, &n), "SELECT_1");
  EXPECT_EQ(n, 8);
  EXPECT_STREQ(p, "* from");
  std::string long_word(40, 'k');
  long_word += " next";
  p = long_word.c_str();
  EXPECT_EQ(std::strlen(dbm_read_word(&p, &n)), 31u);
  EXPECT_EQ(n, 31);
  EXPECT_STREQ(p, "next");  // the rest of the word is skipped
}

// The result is the code stored in the table and not the row's index: BETA_X is row 2 and gives 5.
// Whole words are compared, so BETA does not match beta_x.
TEST(Words, KeywordLookupRestoresTheCursorOnAMiss) {
  const dbm_keyword table[] = {{"ALPHA", 0}, {"BETA", 2}, {"BETA_X", 5}, {"GAMMA", 3}};
  const char *p = "beta_x rest";
  EXPECT_EQ(dbm_lookup_keyword(&p, table, 4), 5);
  EXPECT_STREQ(p, "rest");
  p = "alpha";
  EXPECT_EQ(dbm_lookup_keyword(&p, table, 4), 0);  // codes may be 0
  p = "delta rest";
  EXPECT_EQ(dbm_lookup_keyword(&p, table, 4), -1);
  EXPECT_STREQ(p, "delta rest");
  // A text that does not start with a word is a miss like any other.
  p = "= x";
  EXPECT_EQ(dbm_lookup_keyword(&p, table, 4), -1);
  std::string k31 = std::string(31, 'A');
  const dbm_keyword longer[] = {{k31.c_str(), 9}};
  // Of the 35 letters 31 are compared and the other 4 skipped, so the cursor still ends up at
  // "tail".
  std::string text = std::string(35, 'a') + " tail";
  p = text.c_str();
  EXPECT_EQ(dbm_lookup_keyword(&p, longer, 1), 9);  // searched with its first 31 characters
  EXPECT_STREQ(p, "tail");
}

TEST_F(SqlVerbs, BinaryOccurrences) {
  install(0, 0);
  ASSERT_EQ(dm_dbms("BINARY b[3](100)"), 0);
  // Reading does not create an occurrence; before dm_bin_create_occur there is no buffer to
  // return.
  EXPECT_EQ(dm_bin_get_occur("b", 3), nullptr);
  char *data = dm_bin_create_occur("b", 3);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(dm_bin_get_occur("b", 3), data);
  EXPECT_EQ(dm_bin_get_dlength("b", 3), 0);
  // A length beyond the declared element size is cut down to it, here from 500 to 100.
  dm_bin_set_dlength("b", 3, 500);
  EXPECT_EQ(dm_bin_get_dlength("b", 3), 100);
  std::memset(data, 'x', 103);  // elem_size + 3 bytes are the caller's
  dm_bin_set_dlength("b", 3, 42);
  EXPECT_EQ(dm_bin_get_dlength("b", 3), 42);
  // Occurrences run from 1 to 3, so both 4 and 0 are refused.
  EXPECT_EQ(dm_bin_create_occur("b", 4), nullptr);
  EXPECT_EQ(dm_bin_create_occur("b", 0), nullptr);
  EXPECT_EQ(dm_bin_create_occur("nosuch", 1), nullptr);
  EXPECT_EQ(dm_bin_delete_occur("b", 3), 2);
  EXPECT_EQ(dm_bin_get_occur("b", 3), nullptr);
  EXPECT_EQ(dm_bin_get_dlength("b", 3), 0);
  dbm_bin_var *v = dbm_bin_find("b");
  ASSERT_NE(v, nullptr);
  // Occurrence 1 was never created, so it counts as missing although the variable itself exists.
  EXPECT_EQ(dbm_bin_occ_missing(v, 1), 1);
  ASSERT_EQ(dm_dbms("BINARY b(10)"), 0);  // a new declaration replaces the old
  EXPECT_EQ(dm_bin_max_occur("b"), 1);
  EXPECT_EQ(dm_bin_length("b"), 10);
}

TEST_F(SqlVerbs, StatusVariableStorage) {
  // Occurrence -1 writes the first one, as the read of occurrence 1 shows. Otherwise the range is
  // 1 to 20, and 0 and 21 are refused.
  EXPECT_EQ(dbm_var_set_int(DBM_VAR_RETCODE, -1, 53255), 0);
  EXPECT_STREQ(dbm_var_text(DBM_VAR_RETCODE, 1), "53255");
  EXPECT_EQ(dbm_var_set_int(DBM_VAR_RETCODE, 0, 1), -1);
  EXPECT_EQ(dbm_var_set_int(DBM_VAR_RETCODE, 21, 1), -1);
  EXPECT_EQ(dbm_var_set_str(DBM_VAR_ENGERRMSG, 20, "last"), 0);
  // The text is stored as given; reading it as a number takes the leading digits, so "42abc" gives
  // 42.
  EXPECT_EQ(dbm_var_set_str(DBM_VAR_TM_OCC, 1, "42abc"), 0);
  EXPECT_EQ(dbm_var_int(DBM_VAR_TM_OCC, 1), 42);
  EXPECT_EQ(dbm_var_set_str(DBM_VAR_TM_OCC, 1, ""), 0);
  EXPECT_STREQ(dbm_var_text(DBM_VAR_TM_OCC, 1), "");
  EXPECT_EQ(dbm_var_set_int(DBM_VAR_ENGRETURN, 1, -7), 0);
  char buf[20];
  // The same variable can be read as a field by its @dm name; the result is the length of the
  // text, 2 for "-7".
  ASSERT_EQ(sm_n_getfield(buf, "@dmengreturn"), 2);
  EXPECT_STREQ(buf, "-7");
  // A registration reset as start-up does it.
  registration_reset();
  EXPECT_STREQ(dbm_var_text(DBM_VAR_TM_INITIALIZED, 1), "0");
  // RETCODE held 53255 until the reset, so this shows that old values are dropped.
  EXPECT_STREQ(dbm_var_text(DBM_VAR_RETCODE, 1), "0");
}

TEST_F(SqlVerbs, FunctionListAndLimits) {
  reg_func_entry *row = reg_lookup(PROTO_FUNC, "dm_getdbitext");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->implementation, REG_IMPL_NATIVE);
  EXPECT_EQ(row->flags, REG_F_EXPR | REG_F_STRING);
  row = reg_lookup(PROTO_FUNC, "dm_set_onevent");
  EXPECT_EQ(row->flags, REG_F_EXPR | REG_F_DISCARD);
  row = reg_lookup(PROTO_FUNC, "dm_is_engine");
  EXPECT_EQ(row->flags, REG_F_EXPR);
  // The limit setters return the value now in force: 0, 5000 and -1 all end up as 1000, while 20
  // is taken as it is.
  EXPECT_EQ(dm_set_max_rows_per_fetch(0), 1000);
  EXPECT_EQ(dm_set_max_rows_per_fetch(5000), 1000);
  EXPECT_EQ(dm_set_max_rows_per_fetch(20), 20);
  EXPECT_EQ(dm_set_max_fetches(-1), 1000);
  // This setter returns the previous setting instead, so the second call gives back the 1 set by
  // the first.
  EXPECT_EQ(dm_convert_empty(1), 0);
  EXPECT_EQ(dm_convert_empty(0), 1);
  EXPECT_EQ(dm_set_trace_import(1), 1);
  EXPECT_EQ(dm_get_trace_import(), 1);
}

}  // namespace
}  // namespace fw::dbms::test

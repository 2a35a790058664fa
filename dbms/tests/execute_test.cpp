// Prepare (statement prefixes, RPC, SELECT, the row buffer) and execute
// over statements with several results: SET modes, NEXT, autocommit and
// return values.
#include <cstdio>
#include <cstring>

#include "dbms/tests/screen_fixture.h"

namespace fw::dbms::test {
namespace {

// Builds the scripted results the fake engine plays back, one for each execute op: a single column
// and n rows, so rows_of("name", 2) holds r1 and r2. The column's name picks the screen field its
// values land in. The tests declare cursor k, run statements through dm_dbms and then read fields,
// cursor flags and the logged engine ops to see how far execution went.
Result rows_of(const char *column, int n, const char *prefix = "r") {
  Result r{{{column, DBM_T_CHAR, 12}}, {}};
  for (int i = 1; i <= n; ++i) r.rows.push_back({std::string(prefix) + std::to_string(i)});
  return r;
}
const Result kNoRows{};  // a statement that returns no rows

class Execute : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    rec()->caps |= DBM_CAP_MULTI_ROW_FETCH;
  }
  // Looked up by name at each use, so that a test need not hold a pointer across a CLOSE CURSOR.
  dbm_cursor *k() { return dbm_find_cursor("k"); }
  void declare(const char *statement = "SELECT name FROM t") {
    ASSERT_EQ(dm_dbms((std::string("DECLARE CURSOR k FOR ") + statement).c_str()), 0);
  }
};

const dbm_keyword kPrefixes[] = {{"OUTCALL", DBM_CUR_OUTPUT_CALL}};

TEST_F(Execute, PrepareReadsTheFirstWord) {
  rec()->stmt_prefixes = kPrefixes;
  rec()->stmt_prefix_count = 1;
  // SELECT is found in either letter case and stays in the text. RPC and the engine's own prefix
  // OUTCALL are cut off with the blanks after them, so "RPC  myproc 1" is prepared as "myproc 1".
  // SELECTED shows that the whole first word has to match.
  struct Case {
    const char *statement, *prepared;
    int flags;
  } cases[] = {
      {"select a from t", "select a from t", DBM_CUR_SELECT},
      {"RPC  myproc 1", "myproc 1", DBM_CUR_RPC},
      {"SELECTED x", "SELECTED x", 0},
      {"OUTCALL proc2", "proc2", DBM_CUR_OUTPUT_CALL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    eng.clear();
    // On the first pass there is no k yet, so the answer is not checked.
    dm_dbms("CLOSE CURSOR k");  // prefix bits stay with a cursor
    declare(c.statement);
    EXPECT_EQ(eng.calls_of(DBM_OP_PREPARE)[0].arg, c.prepared);
    EXPECT_EQ(k()->flags & (DBM_CUR_SELECT | DBM_CUR_RPC | DBM_CUR_OUTPUT_CALL), c.flags);
    EXPECT_TRUE(k()->flags & DBM_CUR_STMT);
  }
  // An RPC statement prepared before leaves no mark on the next one.
  declare("RPC p1");
  declare("update t set a = 1");
  EXPECT_FALSE(k()->flags & DBM_CUR_RPC);
}

TEST_F(Execute, PreparingAgainClosesTheStatementAndTheBufferSizeGoesOnce) {
  ASSERT_EQ(dm_dbms("BUFFER_DEFAULT 50"), 0);
  declare();
  eng.clear();
  declare("SELECT qty FROM t");
  // Declaring k again reuses the cursor: its old statement has to be closed before the new one is
  // prepared.
  EXPECT_EQ(eng.statement_ops(), (std::vector<int>{DBM_OP_CLOSE_STMT, DBM_OP_PREPARE}));
  EXPECT_EQ(k()->buffer_rows, 50);
  ASSERT_EQ(dm_dbms("DECLARE CURSOR j FOR SELECT 1"), 0);
  auto sizes = eng.calls_of(DBM_OP_ROW_BUFFER);
  ASSERT_EQ(sizes.size(), 1u);  // k had it already
  EXPECT_EQ(sizes[0].arg, "50");
  EXPECT_EQ(sizes[0].cursor, "j");
}

TEST_F(Execute, StopAtFetchGoesOnOnlyWhenRowsRanOut) {
  // The first result fills the ten occurrences: execute stops there.
  Results full(eng, {rows_of("name", 12), rows_of("single", 1, "s")});
  declare();
  EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
  EXPECT_EQ(retcode(), 0);
  EXPECT_EQ(value("single"), "");
  EXPECT_TRUE(k()->flags & DBM_CUR_MORE);
  // NEXT runs the next result.
  EXPECT_EQ(dm_dbms("NEXT k"), 0);
  EXPECT_EQ(value("single"), "s1");
  dm_dbms("NEXT k");
  // Both results are used up, and a further NEXT reports the end through the return code.
  EXPECT_EQ(retcode(), DM_END_OF_PROC);
  // A first result that runs out goes on to the next.
  Results short_first(eng, {rows_of("name", 2), rows_of("single", 1, "t")});
  EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
  EXPECT_EQ(value("single"), "t1");
}

TEST_F(Execute, ExecuteAllRunsEveryResult) {
  // The result without rows in the middle must not end the run. Rows 11 and 12 of the first never
  // reach the screen, since execute moves on once the ten occurrences are full.
  Results r(eng, {rows_of("name", 12), kNoRows, rows_of("single", 1, "s")});
  declare();
  ASSERT_EQ(dm_dbms("WITH CURSOR k SET EXECUTE_ALL"), 0);
  EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
  EXPECT_EQ(value("name", 10), "r10");
  EXPECT_EQ(value("single"), "s1");
  EXPECT_EQ(eng.calls_of(DBM_OP_EXECUTE).size(), 3u);
}

// A result without rows counts as a step too: the first EXECUTE uses it up and leaves name empty.
// NEXT then takes one result at a time, even where the rows run out and the default mode would go
// on.
TEST_F(Execute, SingleStepStopsAfterEachResult) {
  Results r(eng, {kNoRows, rows_of("name", 2), rows_of("single", 1, "s")});
  declare();
  ASSERT_EQ(dm_dbms("WITH CURSOR k SET SINGLE_STEP"), 0);
  EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
  EXPECT_EQ(eng.calls_of(DBM_OP_EXECUTE).size(), 1u);
  EXPECT_EQ(value("name"), "");
  EXPECT_EQ(dm_dbms("NEXT k"), 0);
  // The statement itself returns 0; that the rows ran out shows only in the return code.
  EXPECT_EQ(retcode(), DM_NO_MORE_ROWS);
  EXPECT_EQ(value("name", 2), "r2");
  EXPECT_EQ(value("single"), "");
  EXPECT_EQ(dm_dbms("NEXT k"), 0);
  EXPECT_EQ(value("single"), "s1");
  // SET with no word: back to STOP_AT_FETCH.
  ASSERT_EQ(dm_dbms("WITH CURSOR k SET"), 0);
  EXPECT_EQ(k()->exec_mode, 0);
}

TEST_F(Execute, SetWordsTheManagerDoesNotKnowGoToTheEngine) {
  declare();
  dm_dbms("WITH CURSOR k SET FAST_FORWARD");
  EXPECT_EQ(retcode(), DM_BAD_CMD);  // the engine left the answer as it was
  ASSERT_EQ(eng.calls_of(DBM_OP_SET_KEYWORD).size(), 1u);
  EXPECT_EQ(eng.calls_of(DBM_OP_SET_KEYWORD)[0].arg, "FAST_FORWARD");
  // The manager puts DM_BAD_CMD into io_len before the call and takes the answer from there. An
  // engine that does not know the word leaves it, which makes the statement fail; one that accepts
  // it writes 0, as the handler below does.
  EXPECT_EQ(eng.calls_of(DBM_OP_SET_KEYWORD)[0].io_len, DM_BAD_CMD);
  eng.on(DBM_OP_SET_KEYWORD, [](dbm_engine &e) {
    e.io_len = 0;
    return 0;
  });
  EXPECT_EQ(dm_dbms("WITH CURSOR k SET FAST_FORWARD"), 0);
  ASSERT_EQ(dm_dbms("WITH CURSOR k SET KEEP_WITH_LOCKS"), 0);
  EXPECT_EQ(k()->exec_mode, 3);
}

// Three runs with autocommit on: a finished update is committed right after its execute op, a
// failed execute is not, and neither is a SELECT with rows still waiting.
TEST_F(Execute, AutocommitAfterASuccessfulStatementOnly) {
  rec()->autocommit = 1;
  {
    Results r(eng, {kNoRows});
    declare("UPDATE t SET a = 1");
    eng.clear();
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
    EXPECT_EQ(eng.statement_ops(), (std::vector<int>{DBM_OP_EXECUTE, DBM_OP_AUTOCOMMIT_COMMIT}));
  }
  eng.clear();
  eng.answer(DBM_OP_EXECUTE, DM_ABORTED);
  dm_dbms("EXECUTE k");
  EXPECT_TRUE(eng.calls_of(DBM_OP_AUTOCOMMIT_COMMIT).empty());
  // A SELECT that filled the fields returns before any commit.
  Results r(eng, {rows_of("name", 12)});
  declare();
  eng.clear();
  EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
  EXPECT_TRUE(eng.calls_of(DBM_OP_AUTOCOMMIT_COMMIT).empty());
}

TEST_F(Execute, ReturnValuesGoToTheirFields) {
  // Static because the handler only hands out the address; the manager reads the value after the
  // handler has returned.
  static int32_t total = 42;
  static char text[] = "hello";
  eng.on(DBM_OP_COLUMN_COUNT, [](dbm_engine &e) {
    e.io_index = 3;
    return 0;
  });
  eng.on(DBM_OP_COLUMN_NAME, [](dbm_engine &e) {
    // io_index comes in as the value's number, counted from 1, and goes out as a length, so the
    // name has to be picked before the switch overwrites it. The answer consists of the type in
    // io_handled, the address in io_arg and the length: 4 for the integer, 6 for "hello" with its
    // null.
    const char *names[] = {"total", "single", "name"};
    std::snprintf(e.io_text, 32, "%s", names[e.io_index - 1]);
    e.io_len = int(std::strlen(e.io_text));
    switch (e.io_index) {
      case 1: e.io_handled = DBM_T_INT; e.io_arg = &total; e.row_pos = 4; e.io_index = 4; break;
      case 2: e.io_handled = DBM_T_CHAR; e.io_arg = text; e.row_pos = 6; e.io_index = 6; break;
      default: e.io_handled = DBM_T_CHAR; e.io_arg = nullptr; e.row_pos = 0; e.io_index = 0;  // absent
    }
    return 0;
  });
  // Filled beforehand, so that the empty field below proves the absent value was written as null
  // and not just skipped.
  sm_i_putfield("name", 1, "old");
  declare("RPC proc1");
  EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
  EXPECT_EQ(value("total"), "42");
  EXPECT_EQ(value("single"), "hello");
  EXPECT_EQ(value("name"), "");  // no value: null
}

// Return values are placed all or none: the first is read without trouble, but since the second
// fails, total keeps its 7.
TEST_F(Execute, AFailingReturnValuePlacesNone) {
  static int32_t total = 42;
  eng.on(DBM_OP_COLUMN_COUNT, [](dbm_engine &e) {
    e.io_index = 2;
    return 0;
  });
  eng.on(DBM_OP_COLUMN_NAME, [](dbm_engine &e) {
    // The int() makes both returns the same type, which a lambda without a declared return type
    // needs.
    if (e.io_index == 2) return int(DM_DESC_COL);  // the second fails
    std::snprintf(e.io_text, 32, "total");
    e.io_len = 5;
    e.io_handled = DBM_T_INT;
    e.io_arg = &total;
    e.row_pos = 4;
    e.io_index = 4;
    return 0;
  });
  sm_i_putfield("total", 1, "7");
  declare("RPC proc1");
  EXPECT_EQ(dm_dbms("EXECUTE k"), 0);  // execute keeps its own result
  EXPECT_EQ(value("total"), "7");
  dbm_engine *e = rec();
  // dbm_place_return_values works on the engine's current cursor, so a direct call has to set it
  // first. Its own answer shows the DM_DESC_COL that EXECUTE does not return.
  e->cur_cursor = k();
  EXPECT_EQ(dbm_place_return_values(), DM_DESC_COL);
  EXPECT_EQ(value("total"), "7");
}

}  // namespace
}  // namespace fw::dbms::test

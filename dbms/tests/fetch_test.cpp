// Executing SELECT statements into the arrays of a screen: rows wanted,
// batches, the first occurrence and row, running totals, clearing.
#include "dbms/tests/screen_fixture.h"

namespace fw::dbms::test {
namespace {

// Builds a scripted result of n rows under a name column and a qty column. Rows count from 1 and
// carry their number in both values, so names(3) gives n1/10, n2/20 and n3/30, and a test can tell
// from a field which row landed in it.
Result names(int n) {
  Result r{{{"name", DBM_T_CHAR, 12}, {"qty", DBM_T_INT, 4}}, {}};
  for (int i = 1; i <= n; ++i) r.rows.push_back({"n" + std::to_string(i), std::to_string(i * 10)});
  return r;
}

class Fetch : public ScreenTest {};

TEST_F(Fetch, RowsFillTheArraysFromTheFirstOccurrence) {
  rec()->caps |= DBM_CAP_MULTI_ROW_FETCH;
  Results r(eng, {names(4)});
  // All ten occurrences start out as "old", so the empty fifth and sixth in the check below prove
  // that the fetch clears the occurrences past its last row, not just that nothing was written
  // there.
  fill("name", 10, "old");
  ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT name, qty FROM t"), 0);
  EXPECT_EQ(dm_dbms("EXECUTE k"), 0);  // rows ran out: an outcome, no error
  EXPECT_EQ(retcode(), DM_NO_MORE_ROWS);
  EXPECT_TRUE(shown().errors.empty());
  EXPECT_EQ(column("name", 6), (std::vector<std::string>{"n1", "n2", "n3", "n4", "", ""}));
  EXPECT_EQ(column("qty", 4), (std::vector<std::string>{"10", "20", "30", "40"}));
  EXPECT_EQ(dbm_var_int(DBM_VAR_ROWCOUNT, 1), 4);
  // Ten occurrences wanted, asked in one call.
  EXPECT_EQ(r.asked().front(), 10);
}

// The first fetch asks for the smaller of MAX and the occurrences left from the starting one. With
// ten occurrences, OCCUR 3 leaves 10 - 3 + 1 = 8, MAX 5 lowers that to 5, and MAX 2 without a
// start fills occurrences 1 and 2.
TEST_F(Fetch, FirstOccurrenceAndLimits) {
  rec()->caps |= DBM_CAP_MULTI_ROW_FETCH;
  struct Case {
    const char *setup;
    int want;                 // rows asked by the first fetch
    std::vector<std::string> names;
  } cases[] = {
      {"OCCUR 3", 8, {"", "", "n1", "n2", "n3", "n4", "n5", "n6"}},
      {"OCCUR 3 MAX 5", 5, {"", "", "n1", "n2", "n3", "n4", "n5", ""}},
      {"OCCUR MAX 2", 2, {"n1", "n2", "", "", "", "", "", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setup);
    // Thirty rows are more than any case takes, so the row count asked for comes from the fields
    // and MAX, not from the end of the data.
    Results r(eng, {names(30)});
    fill("name", 10, "");
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT name, qty FROM t"), 0);
    ASSERT_EQ(dm_dbms((std::string("WITH CURSOR k ") + c.setup).c_str()), 0);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
    EXPECT_EQ(r.asked().front(), c.want);
    EXPECT_EQ(column("name", 8), c.names);
    // Each round declares k anew, so the cursor with its OCCUR and MAX settings is closed before
    // the next one.
    ASSERT_EQ(dm_dbms("CLOSE CURSOR k"), 0);
  }
}

TEST_F(Fetch, LimitsOfOneFetch) {
  rec()->caps |= DBM_CAP_MULTI_ROW_FETCH;
  // The setters answer the limit now in force: 5000 is held to 1000, 0 gives 1000 as well, and 3
  // is taken as it is. The 3 set last is the one the fetch below works with.
  EXPECT_EQ(dm_set_max_rows_per_fetch(5000), 1000);
  EXPECT_EQ(dm_set_max_rows_per_fetch(0), 1000);
  EXPECT_EQ(dm_set_max_rows_per_fetch(3), 3);
  EXPECT_EQ(dm_set_max_fetches(0), 1000);
  Results r(eng, {names(7)});
  ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT name, qty FROM t"), 0);
  dm_dbms("EXECUTE k");
  // Seven rows come as 3, 3 and 1. After them three of the ten occurrences are still free, so the
  // fourth call asks for 3 again and meets the end of the data.
  EXPECT_EQ(r.asked(), (std::vector<int>{3, 3, 3, 3}));  // the last finds no more
  EXPECT_EQ(column("name", 8), (std::vector<std::string>{"n1", "n2", "n3", "n4", "n5", "n6", "n7", ""}));
}

TEST_F(Fetch, WithoutMultiRowFetchOneRowPerCall) {
  // Unlike the tests above, this one does not add DBM_CAP_MULTI_ROW_FETCH, so each call asks for a
  // single row: three calls bring rows and a fourth finds the end.
  Results r(eng, {names(3)});
  ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT name, qty FROM t"), 0);
  dm_dbms("EXECUTE k");
  EXPECT_EQ(r.asked(), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(column("name", 3), (std::vector<std::string>{"n1", "n2", "n3"}));
}

TEST_F(Fetch, StartRowSkipsRowsAndRunningTotalsCount) {
  // The same numbers are expected from an engine with running row counts and from one without, so
  // the manager has to level out the difference before it sets ROWCOUNT.
  for (int caps : {int(DBM_CAP_MULTI_ROW_FETCH), DBM_CAP_MULTI_ROW_FETCH | DBM_CAP_RUNNING_ROW_COUNT}) {
    SCOPED_TRACE(caps);
    rec()->caps = caps;
    dm_set_max_rows_per_fetch(2);
    Results r(eng, {names(20)});
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT name, qty FROM t"), 0);
    ASSERT_EQ(dm_dbms("WITH CURSOR k START 4"), 0);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
    EXPECT_EQ(retcode(), 0);  // the fields are full
    EXPECT_EQ(column("name", 10).front(), "n4");
    EXPECT_EQ(column("name", 10).back(), "n13");
    EXPECT_EQ(r.asked().front(), 2);  // three rows skipped in batches of two
    // START 4 passes over three rows and the ten occurrences take n4 to n13, so 3 + 10 = 13 rows
    // leave the engine, while ROWCOUNT below counts just the ten that reached the screen.
    EXPECT_EQ(r.delivered(), 13);
    EXPECT_EQ(dbm_var_int(DBM_VAR_ROWCOUNT, 1), 10);
    ASSERT_EQ(dm_dbms("CLOSE CURSOR k"), 0);
  }
}

TEST_F(Fetch, AColumnWithoutAFieldIsSkipped) {
  rec()->caps |= DBM_CAP_MULTI_ROW_FETCH;
  // The row holds a value for both columns. "x" has no field to go to and is dropped, and this
  // must not shift "one" away from its own column.
  Results r(eng, {{{{"nofield", DBM_T_CHAR, 8}, {"single", DBM_T_CHAR, 20}}, {{"x", "one"}}}});
  ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT nofield, single FROM t"), 0);
  dm_dbms("EXECUTE k");
  EXPECT_EQ(value("single"), "one");
  // No column with a field: nothing is fetched at all.
  Results none(eng, {{{{"nofield", DBM_T_CHAR, 8}}, {{"x"}}}});
  ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT nofield FROM t"), 0);
  EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
  EXPECT_TRUE(none.asked().empty());
}

TEST_F(Fetch, NullsEmptyTheirOccurrence) {
  // The second row is NULL. Its occurrence held "old" before, so the empty text expected there
  // shows that a NULL overwrites the field instead of leaving it alone.
  Results r(eng, {{{{"name", DBM_T_CHAR | DBM_T_NULLABLE, 12}}, {{"a"}, {std::nullopt}, {"c"}}}});
  fill("name", 3, "old");
  ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT name FROM t"), 0);
  dm_dbms("EXECUTE k");
  EXPECT_EQ(column("name", 3), (std::vector<std::string>{"a", "", "c"}));
}

// A second EXECUTE normally reuses the column list built by the first. With
// DBM_CAP_DESCRIBE_EACH_EXECUTE the engine is asked again, so DBM_OP_DESC_COUNT is seen twice
// instead of once.
TEST_F(Fetch, ASecondExecuteKeepsTheColumnsUnlessTheEngineAsks) {
  for (int caps : {0, int(DBM_CAP_DESCRIBE_EACH_EXECUTE)}) {
    SCOPED_TRACE(caps);
    rec()->caps = caps;
    Results r(eng, {names(1)});
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT name, qty FROM t"), 0);
    // Calls recorded so far are dropped here, so the count of describe calls below covers the two
    // EXECUTEs alone.
    eng.clear();
    dm_dbms("EXECUTE k");
    // This pointer is only compared, never followed: after a new describe the list it points to
    // may be gone, which is why the comparison is limited to the round without the capability.
    dbm_column *first = dbm_find_cursor("k")->columns;
    Results again(eng, {names(2)});
    dm_dbms("EXECUTE k");
    EXPECT_EQ(eng.calls_of(DBM_OP_DESC_COUNT).size(), caps ? 2u : 1u);
    if (!caps) { EXPECT_EQ(dbm_find_cursor("k")->columns, first); }
    EXPECT_EQ(column("name", 3), (std::vector<std::string>{"n1", "n2", ""}));
    ASSERT_EQ(dm_dbms("CLOSE CURSOR k"), 0);
  }
}

TEST_F(Fetch, DeclareConnectionCursorAndExecuteFillTheScreen) {
  rec()->caps |= DBM_CAP_MULTI_ROW_FETCH | DBM_CAP_MULTI_CONNECTION | DBM_CAP_CONCURRENT_CONNECT;
  rec()->conn_opt_mask = 0x1ff;
  Results r(eng, {names(12)});
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION shop WITH DATABASE=stock"), 0);
  ASSERT_EQ(dm_dbms("WITH CONNECTION shop DECLARE CURSOR k FOR SELECT name, qty FROM t"), 0);
  // OCCUR 2 MAX 4 puts four rows into occurrences 2 to 5, so 1 and 6 stay empty. Twelve rows are
  // on offer, so MAX ends the fetch and not the data, and the return code is 0 instead of
  // DM_NO_MORE_ROWS.
  ASSERT_EQ(dm_dbms("WITH CURSOR k OCCUR 2 MAX 4"), 0);
  EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
  EXPECT_EQ(retcode(), 0);
  EXPECT_EQ(column("name", 6), (std::vector<std::string>{"", "n1", "n2", "n3", "n4", ""}));
  EXPECT_EQ(column("qty", 6), (std::vector<std::string>{"", "10", "20", "30", "40", ""}));
  EXPECT_EQ(eng.calls_of(DBM_OP_FETCH)[0].connection, "shop");
  EXPECT_EQ(dbm_var_int(DBM_VAR_ROWCOUNT, 1), 4);
}

TEST_F(Fetch, ColumnNamesFollowTheConnectionsCaseMode) {
  Results r(eng, {{{{"NAME", DBM_T_CHAR, 12}}, {{"upper"}}}});
  // The engine reports the column as NAME. The lower case mode turns it into "name" before the
  // field is looked up, so the value reaches the field of that name.
  rec()->cur_conn->case_mode = DBM_CASE_LOWER;
  ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT NAME FROM t"), 0);
  dm_dbms("EXECUTE k");
  EXPECT_STREQ(dbm_find_cursor("k")->columns->name, "name");
  EXPECT_EQ(value("name"), "upper");
}

TEST_F(Fetch, BufferSizesThatOverflowAreOutOfMemory) {
  rec()->caps |= DBM_CAP_MULTI_ROW_FETCH;
  Results r(eng, {names(3)});
  eng.on(DBM_OP_BIND_COLUMN, [](dbm_engine &e) {
    // The size is changed while the column is being bound, before its buffer is sized: 10 rows of
    // 1,073,741,824 bytes are 10,737,418,240, far beyond a 32-bit int. The statement must end in
    // SM_MALLOC and leave no column list on the cursor.
    static_cast<dbm_column *>(e.io_arg)->elem_size = 0x40000000;  // ten rows of it overflow
    return 0;
  });
  ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT name FROM t"), 0);
  dm_dbms("EXECUTE k");
  EXPECT_EQ(retcode(), SM_MALLOC);
  EXPECT_EQ(dbm_find_cursor("k")->columns, nullptr);
}

}  // namespace
}  // namespace fw::dbms::test

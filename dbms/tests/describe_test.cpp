// OCCUR, START and DESCRIBE, and the DESCRIBE list offered to the engine.
#include "dbms/tests/dbms_fixture.h"
#include "dbms/tests/test_results.h"

namespace fw::dbms::test {
namespace {

// The tests share one starting point: engine trn is installed, connection c1 is open and cursor k
// is declared, so statements prefixed WITH CURSOR k have a cursor to change. k() finds it by name
// at each use.
class Describe : public DbmsTest {
 protected:
  void SetUp() override {
    DbmsTest::SetUp();
    ASSERT_EQ(eng.install(), 0);
    eng.connect("c1");
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT a, b FROM t"), 0);
  }
  dbm_cursor *k() { return dbm_find_cursor("k"); }
  TestEngine eng{"trn"};
};

TEST_F(Describe, Occur) {
  // code is the expected return code. first and max count only when it is 0, so the refused rows
  // leave them 0.
  struct Case {
    const char *text;
    int code, first, max;
  } cases[] = {
      {"OCCUR", 0, 1, 2147483647},   {"OCCUR -", 0, -1, 2147483647},
      {"OCCUR 3 MAX 10", 0, 3, 10},  {"OCCUR MAX 5", 0, -1, 5},
      {"OCCUR CURRENT", 0, -1, 2147483647}, {"OCCUR -4", 0, -4, 2147483647},
      {"OCCUR 2.7", 0, 2, 2147483647},
      {"OCCUR 3 10", DM_KEYWORD, 0, 0}, {"OCCUR 2 MAX 0", DM_BAD_ARGS, 0, 0},
      {"OCCUR 2 MAX", DM_KEYWORD, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // 7 is a value no row expects, so it shows whether a statement wrote the field. "OCCUR 3 10"
    // must leave both at 7, while "OCCUR MAX 5" must turn them into -1 and 5.
    k()->first_occ = 7;
    k()->max_rows = 7;
    dm_dbms((std::string("WITH CURSOR k ") + c.text).c_str());
    EXPECT_EQ(retcode(), c.code);
    EXPECT_EQ(k()->first_occ, c.code ? 7 : c.first);
    EXPECT_EQ(k()->max_rows, c.code ? 7 : c.max);
  }
}

TEST_F(Describe, Start) {
  ASSERT_EQ(dm_dbms("WITH CURSOR k START 4"), 0);
  EXPECT_EQ(k()->start_row, 4);
  ASSERT_EQ(dm_dbms("WITH CURSOR k START 0"), 0);
  EXPECT_EQ(k()->start_row, 0);
  // Without a number the start row is 1, while an explicit 0 above is kept as 0.
  ASSERT_EQ(dm_dbms("WITH CURSOR k START"), 0);
  EXPECT_EQ(k()->start_row, 1);
  ASSERT_EQ(dm_dbms("CLOSE CURSOR k"), 0);
  ASSERT_EQ(dm_dbms("CLOSE CURSOR"), 0);  // the default cursor
  dm_dbms("START 2");
  EXPECT_EQ(retcode(), DM_NO_CURSOR);
  dm_dbms("OCCUR 2");
  EXPECT_EQ(retcode(), DM_NO_CURSOR);
  dm_dbms("DESCRIBE a");
  EXPECT_EQ(retcode(), DM_NO_CURSOR);
}

TEST_F(Describe, MalformedListsAreDropped) {
  for (const char *text : {"DESCRIBE a CHAR 0", "DESCRIBE a, CHAR", "DESCRIBE a CHAR, b",
                           "DESCRIBE a CHAR -2"}) {
    SCOPED_TRACE(text);
    // A good list goes on first, so the null afterwards proves that the malformed statement
    // removed it.
    ASSERT_EQ(dm_dbms("WITH CURSOR k DESCRIBE x"), 0);
    dm_dbms((std::string("WITH CURSOR k ") + text).c_str());
    EXPECT_EQ(retcode(), DM_BAD_ARGS);
    EXPECT_EQ(k()->describe_list, nullptr);
  }
  ASSERT_EQ(dm_dbms("WITH CURSOR k DESCRIBE x"), 0);
  ASSERT_EQ(dm_dbms("WITH CURSOR k DESCRIBE"), 0);
  EXPECT_EQ(k()->describe_list, nullptr);
}

TEST_F(Describe, TheListIsOfferedToTheEngineFirst) {
  struct Offer {
    std::string name, type;
    int length, index_len;
  };
  std::vector<Offer> offers;
  // The fields must be copied before the answer is written, because the same io_ fields carry both
  // the offer and the reply.
  eng.on(DBM_OP_DESCRIBE, [&offers](dbm_engine &e) {
    offers.push_back({e.io_text, e.io_arg ? static_cast<const char *>(e.io_arg) : "", e.io_index, e.io_len});
    e.io_len = 1;
    e.io_index = 10;
    e.io_index2 = 10;
    e.io_handled = DBM_T_CHAR;  // taken, and the column's type
    return 0;
  });
  // The result set gives column a a length of 8, so the 10 checked below can only come from
  // describing it.
  Results results(eng, {{{{"a", DBM_T_CHAR, 8}, {"bee", DBM_T_CHAR, 8}}, {}}});
  ASSERT_EQ(dm_dbms("WITH CURSOR k DESCRIBE a CHAR 10 bee ? 5"), 0);
  // Only the calls made by EXECUTE should be counted; the handler set above stays in place.
  eng.clear();
  dm_dbms("EXECUTE k");
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0].name, "a");
  EXPECT_EQ(offers[0].type, "CHAR");
  EXPECT_EQ(offers[0].length, 10);
  EXPECT_EQ(offers[0].index_len, 1);
  // Column 2 ("?" type) is described by the engine itself; op 31 is not asked.
  EXPECT_TRUE(eng.calls_of(DBM_OP_DESC_COUNT).empty());
  auto own = eng.calls_of(DBM_OP_DESC_COLUMN);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].io_index, 2);
  ASSERT_NE(k()->columns, nullptr);
  EXPECT_STREQ(k()->columns->name, "a");
  EXPECT_EQ(k()->columns->length, 10);
  ASSERT_NE(k()->columns->next, nullptr);
  EXPECT_STREQ(k()->columns->next->name, "bee");
}

}  // namespace
}  // namespace fw::dbms::test

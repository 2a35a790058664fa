// The built-in engine through DBMS statements: a cursor with host
// variables, a select into arrays, engine errors, the transaction faults,
// and paging through the row store.
#include <cstdio>
#include <string>
#include <utility>

#include "dbms/tests/trn_fixture.h"

namespace fw::dbms::test {
namespace {

TEST_F(TrnTest, InsertThroughACursorAndSelectIntoArrays) {
  ASSERT_EQ(run("RUN CREATE TABLE stock (name CHAR(12), qty INTEGER)"), 0);
  ASSERT_EQ(run("DECLARE CURSOR ins FOR INSERT INTO stock VALUES (:n, :q)"), 0);
  ASSERT_EQ(run("EXECUTE ins USING 'bolt', 12"), 0);
  EXPECT_EQ(dbm_var_int(DBM_VAR_ROWCOUNT, 1), 1);
  ASSERT_EQ(run("EXECUTE ins USING n = 'nut', q = 7"), 0);
  ASSERT_EQ(run("COMMIT"), 0);
  ASSERT_EQ(run("SQL SELECT name, qty FROM stock ORDER BY qty"), 53256);  // fields left empty
  EXPECT_EQ(value("name", 1), "nut");
  EXPECT_EQ(value("name", 2), "bolt");
  EXPECT_EQ(value("qty", 1), "7");
  EXPECT_EQ(value("qty", 2), "12");
  EXPECT_EQ(value("qty", 3), "");
  EXPECT_EQ(dbm_var_int(DBM_VAR_ROWCOUNT, 1), 2);

  EXPECT_NE(run("SQL SELECT * FROM missing"), 0);
  EXPECT_STREQ(dbm_var_text(DBM_VAR_ENGERRMSG, 1), "No such table");
  EXPECT_NE(dbm_var_int(DBM_VAR_ENGERRCODE, 1), 0);
}

// A quoted literal with colons is compared as it stands.
TEST_F(TrnTest, QuotedLiteralsWithColonsFindTheirRows) {
  ASSERT_EQ(run("RUN CREATE TABLE tod (name CHAR(12), qty INTEGER)"), 0);
  ASSERT_EQ(run("RUN INSERT INTO tod VALUES ('08:30:15', 1)"), 0);
  ASSERT_EQ(run("RUN INSERT INTO tod VALUES ('0830', 2)"), 0);
  for (const auto &c : {std::pair{"'08:30:15'", "1"}, std::pair{"'0830'", "2"}}) {
    EXPECT_EQ(run(std::string("SQL SELECT qty FROM tod WHERE name = ") + c.first), 53256) << c.first;
    EXPECT_EQ(value("qty", 1), c.second) << c.first;
    ASSERT_EQ(sm_i_putfield("qty", 1, ""), 0);
  }
}

TEST_F(TrnTest, OpsTheEngineLacksAreRefused) {
  for (const char *statement : {"DECLARE TRANSACTION tx", "SAVE sp1", "PREPARE_COMMIT"}) {
    EXPECT_EQ(run(statement), 53257) << statement;
  }
  // Nothing to do, so nothing refused: BEGIN (a transaction is always open).
  EXPECT_EQ(run("BEGIN"), 0);
}

// DROP DATABASE removes a database file, never another file it is given.
TEST_F(TrnTest, DropDatabaseSparesAForeignFile) {
  std::string foreign = temp_name("txt");
  FILE *f = std::fopen(foreign.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a database", f);
  std::fclose(f);
  ASSERT_EQ(run("WITH ENGINE trn DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'"), 0);
  EXPECT_NE(run("RUN DROP DATABASE '" + foreign + "'"), 0);
  f = std::fopen(foreign.c_str(), "r");
  EXPECT_NE(f, nullptr);
  if (f) std::fclose(f);
  std::string other = temp_name("db");
  ASSERT_EQ(run("RUN CREATE DATABASE '" + other + "'"), 0);
  EXPECT_EQ(run("RUN DROP DATABASE '" + other + "'"), 0);
  EXPECT_EQ(std::fopen(other.c_str(), "r"), nullptr);
}

class RowStoreTest : public TrnTest {
 protected:
  void SetUp() override {
    TrnTest::SetUp();
    ASSERT_EQ(run("RUN CREATE TABLE t (qty INTEGER)"), 0);
    ASSERT_EQ(run("DECLARE CURSOR ins FOR INSERT INTO t VALUES (:q)"), 0);
    for (int i = 1; i <= 25; ++i) ASSERT_EQ(run("EXECUTE ins USING " + std::to_string(i)), 0);
  }
};

// 25 rows paged ten at a time through the row store.
TEST_F(RowStoreTest, PagesBothWays) {
  ASSERT_EQ(run("STORE FILE"), 0);
  ASSERT_EQ(run("SQL SELECT qty FROM t ORDER BY qty"), 0);
  EXPECT_EQ(qtys(), "1,2,3,4,5,6,7,8,9,10");
  EXPECT_EQ(run("CONTINUE_UP"), 53256);
  EXPECT_EQ(qtys(), "1,2,3,4,5,6,7,8,9,10");
  ASSERT_EQ(run("CONTINUE"), 0);
  EXPECT_EQ(qtys(), "11,12,13,14,15,16,17,18,19,20");
  run("CONTINUE");
  EXPECT_EQ(qtys(), "21,22,23,24,25,,,,,");
  ASSERT_EQ(run("CONTINUE_UP"), 0);
  EXPECT_EQ(qtys(), "11,12,13,14,15,16,17,18,19,20");
  ASSERT_EQ(run("CONTINUE_TOP"), 0);
  EXPECT_EQ(qtys(), "1,2,3,4,5,6,7,8,9,10");
  run("CONTINUE_BOTTOM");
  EXPECT_EQ(qtys(), "16,17,18,19,20,21,22,23,24,25");
}

// Without a row store the engine cannot scroll back.
TEST_F(RowStoreTest, WithoutAStoreOnlyForwardPaging) {
  ASSERT_EQ(run("SQL SELECT qty FROM t ORDER BY qty"), 0);
  ASSERT_EQ(run("CONTINUE"), 0);
  EXPECT_EQ(qtys(), "11,12,13,14,15,16,17,18,19,20");
  EXPECT_EQ(run("CONTINUE_UP"), 53255);
  EXPECT_EQ(run("CONTINUE_TOP"), 53255);
  EXPECT_EQ(run("SET_BUFFER -1"), 53254);
}

// The last page was full, so the end of the rows was not known: CONTINUE
// past it says so and leaves that page shown, with and without a store.
TEST_F(RowStoreTest, ContinuePastAFullLastPageKeepsItShown) {
  ASSERT_EQ(run("RUN DELETE FROM t WHERE qty > 20"), 0);
  for (bool store : {false, true}) {
    SCOPED_TRACE(store);
    if (store) { ASSERT_EQ(run("STORE FILE"), 0); }
    ASSERT_EQ(run("SQL SELECT qty FROM t ORDER BY qty"), 0);
    ASSERT_EQ(run("CONTINUE"), 0);
    EXPECT_EQ(qtys(), "11,12,13,14,15,16,17,18,19,20");
    EXPECT_EQ(run("CONTINUE"), 53256);
    EXPECT_EQ(qtys(), "11,12,13,14,15,16,17,18,19,20");
    EXPECT_EQ(dbm_var_int(DBM_VAR_ROWCOUNT, 1), 0);
    if (store) {
      ASSERT_EQ(run("CONTINUE_UP"), 0);
      EXPECT_EQ(qtys(), "1,2,3,4,5,6,7,8,9,10");
    }
  }
}

// A store named in the statement is a new private file: an existing file is
// neither truncated nor deleted when the store closes.
TEST_F(RowStoreTest, AStoreFileNeverTakesAnExistingFile) {
  std::string foreign = temp_name("txt");
  FILE *f = std::fopen(foreign.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("keep me", f);
  std::fclose(f);
  EXPECT_EQ(run("STORE FILE '" + foreign + "'"), 32850);
  std::string own = temp_name("rows");
  ASSERT_EQ(run("STORE FILE '" + own + "'"), 0);
  ASSERT_EQ(run("SQL SELECT qty FROM t"), 0);
  ASSERT_EQ(run("STORE"), 0);
  EXPECT_EQ(std::fopen(own.c_str(), "r"), nullptr);  // the store's own file is gone
  f = std::fopen(foreign.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char text[16] = "";
  ASSERT_NE(std::fgets(text, sizeof text, f), nullptr);
  std::fclose(f);
  EXPECT_STREQ(text, "keep me");
}

}  // namespace
}  // namespace fw::dbms::test

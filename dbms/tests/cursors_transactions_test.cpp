// Cursors (numbers, limits, DECLARE and CLOSE), named transactions, the
// transaction verbs, AUTOCOMMIT and the questions about cursors.
#include <cstring>

#include "dbms/tests/dbms_fixture.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"

namespace fw::dbms::test {
namespace {

// Runs cursor and transaction statements through dm_dbms, then checks the engine's record and the
// operations the engine was asked for. SetUp installs the engine and opens c1, whose default
// cursor exists before a test declares anything. The record is the shared state: it holds the
// current connection and cursor, the numbers in use and the list of transactions. Tests call
// eng.clear() before a step so that the calls they check come from that step alone.
class Cursors : public DbmsTest {
 protected:
  void SetUp() override {
    DbmsTest::SetUp();
    ASSERT_EQ(eng.install(), 0);
    c1 = eng.connect("c1");
  }
  dbm_engine *rec() { return eng.record(); }
  TestEngine eng{"trn"};
  dbm_connection *c1 = nullptr;
};

// One bit stands for each number, lowest bit first: number 9 is bit 1 of byte 1.
bool number_taken(const dbm_engine *e, int n) { return e->cursor_ids[n / 8] & (1 << (n % 8)); }

TEST_F(Cursors, NumbersAndNames) {
  EXPECT_EQ(c1->default_cursor->number, 0);
  EXPECT_TRUE(number_taken(rec(), 0));
  ASSERT_EQ(dm_dbms("DECLARE CURSOR a FOR select 1"), 0);
  ASSERT_EQ(dm_dbms("DECLARE b CURSOR FOR select 2"), 0);
  dbm_cursor *a = dbm_find_cursor("a"), *b = dbm_find_cursor("b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->number, 1);
  EXPECT_EQ(b->number, 2);
  EXPECT_EQ(c1->cursors, b);  // newest first
  EXPECT_EQ(a->start_row, 1);
  EXPECT_EQ(a->first_occ, 1);
  EXPECT_EQ(a->max_rows, 2147483647);
  EXPECT_EQ(eng.calls_of(DBM_OP_PREPARE)[0].io_index, 1);
  ASSERT_EQ(dm_dbms("CLOSE CURSOR a"), 0);
  EXPECT_FALSE(number_taken(rec(), 1));
  // The default cursor and b are left.
  EXPECT_EQ(rec()->cursor_count, 2);
  ASSERT_EQ(dm_dbms("DECLARE CURSOR c FOR select 3"), 0);
  EXPECT_EQ(dbm_find_cursor("c")->number, 1);  // the lowest free one
  // A second connection's default cursor takes the next number and its name.
  dbm_connection *c2 = eng.connect("c2");
  // Numbers are shared by the engine's connections: 0 is c1's default cursor, 1 is c and 2 is b,
  // so 3 is the lowest free one.
  EXPECT_EQ(c2->default_cursor->number, 3);
  EXPECT_STREQ(c2->default_cursor->name, "default_cursor3");
  dm_dbms("CLOSE CURSOR nosuch");
  EXPECT_EQ(retcode(), DM_NO_CURSOR);
  // Freeing a prepared cursor releases the engine's statement.
  eng.clear();
  ASSERT_EQ(dm_dbms("CLOSE CURSOR b"), 0);
  ASSERT_EQ(eng.calls_of(DBM_OP_FREE_STMT).size(), 1u);
  EXPECT_EQ(eng.calls_of(DBM_OP_FREE_STMT)[0].cursor, "b");
}

TEST_F(Cursors, CloseCursorForms) {
  ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR select 1"), 0);
  // Naming the cursor both in the WITH clause and after the verb is refused, even when the names
  // agree. The cursor stays open, and the next statement closes it.
  dm_dbms("WITH CURSOR k CLOSE CURSOR k");
  EXPECT_EQ(retcode(), DM_BAD_ARGS);
  ASSERT_EQ(dm_dbms("WITH CURSOR k CLOSE CURSOR"), 0);
  EXPECT_EQ(dbm_find_cursor("k"), nullptr);
  ASSERT_EQ(dm_dbms("CLOSE CURSOR default_cursor"), 0);
  EXPECT_EQ(c1->default_cursor, nullptr);
  // Without a name the statement falls back on the default cursor, which has just been closed.
  dm_dbms("CLOSE CURSOR");
  EXPECT_EQ(retcode(), DM_NO_CURSOR);
}

TEST_F(Cursors, DeclareCursorFailures) {
  dm_dbms("DECLARE CURSOR k USING x");
  EXPECT_EQ(retcode(), DM_KEYWORD);
  eng.answer(DBM_OP_PREPARE, DM_PARSE_ERROR);
  dm_dbms("DECLARE CURSOR k FOR selct");
  EXPECT_EQ(retcode(), DM_PARSE_ERROR);
  EXPECT_EQ(dbm_find_cursor("k"), nullptr);  // closed again
  eng.answer(DBM_OP_PREPARE, 0);
  // A cursor of that name on another connection stays as it is.
  ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR select 1"), 0);
  dbm_cursor *k = dbm_find_cursor("k");
  eng.connect("c2");
  // Cursor names are looked up across connections, so k is found on c1 although the statement
  // names c2. The refusal leaves its record and its text alone.
  dm_dbms("WITH CONNECTION c2 DECLARE CURSOR k FOR select 2");
  EXPECT_EQ(retcode(), DM_BAD_ARGS);
  EXPECT_EQ(dbm_find_cursor("k"), k);
  EXPECT_STREQ(k->stmt_text, "select 1");
  // An empty statement only declares.
  eng.clear();
  ASSERT_EQ(dm_dbms("DECLARE CURSOR e"), 0);
  EXPECT_NE(dbm_find_cursor("e"), nullptr);
  EXPECT_TRUE(eng.calls_of(DBM_OP_PREPARE).empty());
}

TEST_F(Cursors, TheEnginesCursorLimit) {
  rec()->max_cursors = 1;  // the default cursor and one more
  ASSERT_EQ(dm_dbms("DECLARE CURSOR a FOR select 1"), 0);
  // Numbers 0 and 1 are taken, so b would need number 2, past the limit of 1.
  dm_dbms("DECLARE CURSOR b FOR select 2");
  EXPECT_EQ(retcode(), DM_MANY_CURSORS);
}

TEST_F(Cursors, QuestionsChangeNothing) {
  dbm_connection *c2 = eng.connect("c2");
  rec()->cur_conn = c2;
  dbm_set_current_engine(rec());
  ASSERT_EQ(dm_dbms("WITH CONNECTION c2 DECLARE CURSOR k FOR select 1"), 0);
  // k lives on c2 while c1 is current again. The questions below have to find it without leaving
  // the record pointed at c2, which the last two checks confirm.
  rec()->cur_conn = c1;
  dbm_cursor *cur = rec()->cur_cursor;
  EXPECT_EQ(dm_is_cursor("k"), 1);
  EXPECT_EQ(dm_is_cursor("nosuch"), 0);
  EXPECT_STREQ(dm_cursor_connection("k"), "c2");
  EXPECT_STREQ(dm_cursor_connection(""), "c1");  // the default connection
  // An unknown cursor gives an empty string, not a null pointer.
  EXPECT_STREQ(dm_cursor_connection("nosuch"), "");
  EXPECT_STREQ(dm_cursor_engine("k"), "trn");
  EXPECT_STREQ(dm_cursor_engine(""), "trn");
  EXPECT_EQ(dm_cursor_consistent("k"), 0);  // not on the default connection
  EXPECT_EQ(dm_cursor_consistent(""), 1);
  EXPECT_EQ(rec()->cur_conn, c1);
  EXPECT_EQ(rec()->cur_cursor, cur);
}

TEST_F(Cursors, Handles) {
  // Static arrays can be used in the handlers without a capture, and the pointers handed out stay
  // valid after a handler returns.
  static const char kConn[4] = {1, 2, 3, 4};
  static const char kStmt[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  // The handler answers with the address of the handle in io_arg and its size in bytes in
  // io_index.
  eng.on(DBM_OP_CONN_HANDLE, [](dbm_engine &e) {
    e.io_arg = const_cast<char *>(kConn);
    e.io_index = 4;
    return 0;
  });
  eng.on(DBM_OP_STMT_HANDLE, [](dbm_engine &e) {
    e.io_arg = e.cur_cursor && std::strcmp(e.cur_cursor->name, "k") == 0 ? const_cast<char *>(kStmt) : nullptr;
    e.io_index = 8;
    return 0;
  });
  ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR select 1"), 0);
  dbm_connection *c2 = eng.connect("c2");
  // With c2 current, asking for c1's handle shows that the engine sees c1 during the call and that
  // c2 is current again afterwards.
  rec()->cur_conn = c2;
  dbm_cursor *cur = rec()->cur_cursor;
  char buf[8] = {};
  EXPECT_EQ(dm_get_db_conn_handle("c1", buf, 4), 0);
  EXPECT_EQ(std::memcmp(buf, kConn, 4), 0);
  EXPECT_EQ(eng.calls_of(DBM_OP_CONN_HANDLE)[0].connection, "c1");
  char other[8] = {};
  // A buffer of 8 bytes is refused for a handle of 4, so a larger size does not do in place of the
  // exact one.
  EXPECT_EQ(dm_get_db_handle("c1", other, 8), -4);
  EXPECT_EQ(std::memcmp(other, "\0\0\0\0\0\0\0\0", 8), 0);  // nothing copied
  // The codes tell the failures apart: -1 for no buffer, -2 for an unknown name, -3 when the
  // engine gives no handle and -4 for a size that does not match.
  EXPECT_EQ(dm_get_db_conn_handle("c1", nullptr, 4), -1);
  EXPECT_EQ(dm_get_db_conn_handle("nosuch", buf, 4), -2);
  EXPECT_EQ(dm_get_db_cursor_handle("k", buf, 8), 0);
  EXPECT_EQ(std::memcmp(buf, kStmt, 8), 0);
  EXPECT_EQ(dm_get_db_cursor_handle("nosuch", buf, 8), -2);
  EXPECT_EQ(dm_get_db_cursor_handle("default_cursor", buf, 8), -3);  // no handle given
  EXPECT_EQ(rec()->cur_conn, c2);
  EXPECT_EQ(rec()->cur_cursor, cur);
}

// Adds no state of its own: the transaction tests get the same engine and the open connection c1.
class Transactions : public Cursors {};

TEST_F(Transactions, NamedTransactionsAndTheirVerbs) {
  ASSERT_EQ(dm_dbms("DECLARE TRANSACTION t1"), 0);
  // A new transaction goes to the head of the list and becomes the current one.
  EXPECT_EQ(rec()->cur_tran, rec()->tran_list);
  dm_dbms("DECLARE TRANSACTION t1");
  EXPECT_EQ(retcode(), DM_BAD_ARGS);
  dm_dbms("DECLARE TRANSACTION t2 WITH x");
  EXPECT_EQ(retcode(), DM_KEYWORD);
  eng.clear();
  ASSERT_EQ(dm_dbms("BEGIN t1"), 0);
  // BEGIN with a declared name also makes that transaction the default.
  EXPECT_STREQ(rec()->default_tran->name, "t1");
  ASSERT_EQ(dm_dbms("SAVE t1"), 0);
  ASSERT_EQ(dm_dbms("COMMIT t1"), 0);
  EXPECT_EQ(rec()->default_tran, nullptr);  // the default transaction is done
  // COMMIT cleared only the default. The record of t1 is still in the list, so later verbs find it
  // by name.
  ASSERT_EQ(dm_dbms("ROLLBACK t1"), 0);
  ASSERT_EQ(dm_dbms("PREPARE_COMMIT t1"), 0);
  // Verbs with a declared name use the _TRAN operations; the unnamed forms further down use plain
  // ones such as DBM_OP_COMMIT.
  EXPECT_EQ(eng.statement_ops(), (std::vector<int>{DBM_OP_BEGIN_TRAN, DBM_OP_SAVEPOINT_TRAN, DBM_OP_COMMIT_TRAN,
                                                   DBM_OP_ROLLBACK_TRAN, DBM_OP_PREPARE_COMMIT_TRAN}));
  // Unnamed: the first word goes to the engine, a second names a cursor.
  eng.clear();
  ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR select 1"), 0);
  ASSERT_EQ(dm_dbms("COMMIT work k"), 0);
  ASSERT_EQ(dm_dbms("BEGIN"), 0);
  auto commit = eng.calls_of(DBM_OP_COMMIT);
  ASSERT_EQ(commit.size(), 1u);
  EXPECT_EQ(commit[0].arg, "work");
  EXPECT_EQ(commit[0].cursor, "k");
  EXPECT_EQ(eng.calls_of(DBM_OP_BEGIN)[0].arg, "");
  // "work" is passed on without a lookup, but the second word has to be an existing cursor.
  dm_dbms("ROLLBACK work nosuch");
  EXPECT_EQ(retcode(), DM_NO_CURSOR);
  // The cursor may be given once. After WITH CURSOR a second word is an error, here DM_KEYWORD,
  // where CLOSE CURSOR answers DM_BAD_ARGS.
  dm_dbms("WITH CURSOR k ROLLBACK work k");
  EXPECT_EQ(retcode(), DM_KEYWORD);
  // TRANSACTION makes one the default without an engine call.
  eng.clear();
  ASSERT_EQ(dm_dbms("TRANSACTION t1"), 0);
  EXPECT_STREQ(rec()->default_tran->name, "t1");
  EXPECT_TRUE(eng.statement_ops().empty());
  dm_dbms("TRANSACTION t9");
  EXPECT_EQ(retcode(), DM_NO_TRANSACTION);
  dm_dbms("CLOSE TRANSACTION t9");
  EXPECT_EQ(retcode(), DM_NO_TRANSACTION);
  ASSERT_EQ(dm_dbms("CLOSE TRANSACTION t1"), 0);
  EXPECT_EQ(rec()->tran_list, nullptr);
  // Closing the default transaction clears the pointer too, which would otherwise point to a freed
  // record.
  EXPECT_EQ(rec()->default_tran, nullptr);
}

// The number is the option's place in opt_values: the value of ISOLATION goes to slot 0, and
// READONLY, given without a value, leaves slot 1 null.
const dbm_keyword kTranOptions[] = {{"ISOLATION", 0}, {"READONLY", 1}};

TEST_F(Transactions, OptionsOfTheEngineAndCloseAll) {
  rec()->tran_opts = kTranOptions;
  rec()->tran_opt_count = 2;
  ASSERT_EQ(dm_dbms("DECLARE TRANSACTION t1 FOR ISOLATION 'serial' READONLY"), 0);
  dbm_transaction *t = rec()->tran_list;
  EXPECT_STREQ(t->opt_values[0], "serial");
  EXPECT_EQ(t->opt_values[1], nullptr);
  dm_dbms("DECLARE TRANSACTION t2 FOR SPEED fast");
  EXPECT_EQ(retcode(), DM_BAD_ARGS);
  EXPECT_NE(rec()->tran_list, t);  // the record stays
  // An engine error during the closing is handed back to the caller. Once the engine answers 0, a
  // second run succeeds and leaves the list empty.
  eng.answer(DBM_OP_CLOSE_TRAN, DM_ABORTED);
  dm_dbms("CLOSE_ALL_TRANSACTIONS");
  EXPECT_EQ(retcode(), DM_ABORTED);
  eng.answer(DBM_OP_CLOSE_TRAN, 0);
  EXPECT_EQ(dm_dbms("CLOSE_ALL_TRANSACTIONS"), 0);
  EXPECT_EQ(rec()->tran_list, nullptr);
}

TEST_F(Transactions, Autocommit) {
  // AUTOCOMMIT without a word means ON.
  ASSERT_EQ(dm_dbms("AUTOCOMMIT"), 0);
  EXPECT_EQ(rec()->autocommit, 1);
  ASSERT_EQ(dm_dbms("AUTOCOMMIT OFF"), 0);
  EXPECT_EQ(rec()->autocommit, 0);
  dm_dbms("AUTOCOMMIT MAYBE");
  EXPECT_EQ(retcode(), DM_BAD_ARGS);
  // With this capability the switch is passed to the engine as an operation of its own, once for
  // ON and once for OFF.
  rec()->caps |= DBM_CAP_NATIVE_AUTOCOMMIT;
  eng.clear();
  eng.answer(DBM_OP_AUTOCOMMIT_ON, DM_ABORTED);  // not returned
  EXPECT_EQ(dm_dbms("AUTOCOMMIT ON"), 0);
  EXPECT_EQ(dm_dbms("AUTOCOMMIT OFF"), 0);
  EXPECT_EQ(eng.statement_ops(), (std::vector<int>{DBM_OP_AUTOCOMMIT_ON, DBM_OP_AUTOCOMMIT_OFF}));
  // A select in progress refuses it unless the application allows it always.
  ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT a FROM t"), 0);
  // The core properties have to be registered before the application's property can be set. The
  // resets are repeated at the end because the fixture's TearDown does not touch the properties.
  fw::props::registry_reset();
  fw::props::app_reset();
  ASSERT_EQ(register_core_props(), 0);
  int app = prop_id_of_app();
  ASSERT_EQ(sm_prop_set_int(app, PR_ALWAYS_ALLOW_AUTOCOMMIT, 0), 0);
  dm_dbms("AUTOCOMMIT ON");
  EXPECT_EQ(retcode(), DM_BAD_CMD);
  ASSERT_EQ(sm_prop_set_int(app, PR_ALWAYS_ALLOW_AUTOCOMMIT, 1), 0);
  EXPECT_EQ(dm_dbms("AUTOCOMMIT ON"), 0);
  fw::props::registry_reset();
  fw::props::app_reset();
}

}  // namespace
}  // namespace fw::dbms::test

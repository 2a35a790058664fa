// DECLARE CONNECTION and its options, the pool, CLOSE CONNECTION and USE.
#include <cstring>

#include "dbms/connect_options.h"
#include "dbms/tests/dbms_fixture.h"
#include "foundation/registers.h"

namespace fw::dbms::test {
namespace {

std::vector<int> g_tm_ops;  // what the transaction manager's hook heard
// Records the op alone and returns 0, so the connection work goes on as usual.
int tm_hook(int op, int, int, int, void *) {
  g_tm_ops.push_back(op);
  return 0;
}

// Options of the engine's own, accepted in DECLARE CONNECTION beside the general ones and read
// back with dbm_conn_eng_option.
const dbm_keyword kOdbcOptions[] = {{"DATASOURCE", 0}, {"LOGIN_TIMEOUT", 1}};

// Fixture with an engine that allows several connections at once. Tests change its record through
// rec() to try other limits, and compare the logged ops with what each statement should have
// caused.
class Connections : public DbmsTest {
 protected:
  void SetUp() override {
    DbmsTest::SetUp();
    g_tm_ops.clear();
    // The hook is a global pointer, so TearDown has to clear it again.
    edit_change_hook = tm_hook;
    eng.on(DBM_OP_INIT, [](dbm_engine &e) {
      e.max_cursors = 0x7fff;
      e.caps = DBM_CAP_MULTI_CONNECTION | DBM_CAP_CONCURRENT_CONNECT;
      // One bit per general option, as in 1u << DBM_COPT_DATABASE; 0x1ff permits options 0 to 8.
      e.conn_opt_mask = 0x1ff;
      e.conn_opts = kOdbcOptions;
      e.conn_opt_count = 2;
      return 0;
    });
    ASSERT_EQ(eng.install(), 0);
  }
  void TearDown() override {
    // Cleared before the base tear-down, so that clean-up done there is not reported to this
    // test's hook.
    edit_change_hook = nullptr;
    DbmsTest::TearDown();
  }
  dbm_engine *rec() { return eng.record(); }
  int connections() {
    int n = 0;
    for (dbm_connection *c = rec()->conn_list; c; c = c->next) ++n;
    return n;
  }
  TestEngine eng{"odbc"};
};

TEST_F(Connections, DeclareWithOptionsConnectsAndSelects) {
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1 WITH USER=scott, PASSWORD='ti ger', DATABASE=sales, "
                    "SERVER=\"srv\", TIMEOUT=30, DATASOURCE=dsn1"),
            0);
  // The engine is initialised, then connected, and then told the server and the database, in that
  // order.
  EXPECT_EQ(eng.statement_ops(), (std::vector<int>{DBM_OP_INIT, DBM_OP_CONNECT, DBM_OP_SELECT_SERVER,
                                                   DBM_OP_SELECT_DATABASE}));
  // The quotes are removed but the blank inside them stays, so the password is one word, "ti ger".
  EXPECT_EQ(eng.calls_of(DBM_OP_CONNECT)[0].words, (std::vector<std::string>{"scott", "ti ger"}));
  EXPECT_EQ(eng.calls_of(DBM_OP_CONNECT)[0].connection, "c1");
  EXPECT_EQ(eng.calls_of(DBM_OP_SELECT_SERVER)[0].arg, "srv");
  EXPECT_EQ(eng.calls_of(DBM_OP_SELECT_DATABASE)[0].arg, "sales");
  dbm_connection *c = dbm_find_connection("c1");
  ASSERT_NE(c, nullptr);
  // The mask keeps the three low flags, which record how far the connect sequence got.
  EXPECT_EQ(c->flags & 7, DBM_CONN_CONNECTED | DBM_CONN_SERVER | DBM_CONN_DATABASE);
  EXPECT_EQ(c->timeout, 30);
  EXPECT_STREQ(c->database, "sales");
  // Option names are matched without regard to case.
  EXPECT_STREQ(dbm_conn_option(c, "user"), "scott");
  EXPECT_EQ(dbm_conn_option(c, "PASSWORD"), nullptr);  // never handed out
  EXPECT_EQ(dbm_conn_option(c, "nosuch"), nullptr);
  EXPECT_STREQ(dbm_conn_eng_option(c, "DATASOURCE"), "dsn1");
  EXPECT_EQ(dbm_conn_eng_option(c, "LOGIN_TIMEOUT"), nullptr);
  ASSERT_NE(c->default_cursor, nullptr);
  EXPECT_STREQ(c->default_cursor->name, "");
  EXPECT_EQ(rec()->default_conn, c);
  EXPECT_EQ(rec()->open_count, 1);
  EXPECT_EQ(g_tm_ops, std::vector<int>{EDIT_CHANGE_CONNECT});
  EXPECT_EQ(dm_is_connection("c1"), 1);
  EXPECT_EQ(dm_is_connection("c9"), 0);
}

TEST_F(Connections, ForFormReadsOptionsWithoutValues) {
  // USER is followed by another option, so it has no value.
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1 FOR USER PASSWORD pw1 DATABASE db"), 0);
  // USER was named without a value, so it still takes the first place as an empty word. Without
  // that, the password would move into the user's place.
  EXPECT_EQ(eng.calls_of(DBM_OP_CONNECT)[0].words, (std::vector<std::string>{"", "pw1"}));
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION c2 FOR DATABASE db USER u1"), 0);
  // With just a user one word is passed, and with neither option there are none.
  EXPECT_EQ(eng.calls_of(DBM_OP_CONNECT)[1].words, std::vector<std::string>{"u1"});
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION c3"), 0);
  EXPECT_TRUE(eng.calls_of(DBM_OP_CONNECT)[2].words.empty());
}

TEST_F(Connections, BadStatementsLeaveNoConnection) {
  struct Case {
    const char *text;
    int code;
  } cases[] = {
      {"DECLARE CONNECTION c1 USING x", DM_KEYWORD},
      {"DECLARE CONNECTION c1 WITH NOSUCH=1", DM_BAD_ARGS},
      {"DECLARE CONNECTION c1 WITH DATABASE db", DM_BAD_ARGS},        // no "="
      {"DECLARE CONNECTION c1 WITH DATABASE=db USER=u", DM_BAD_ARGS}, // no comma
      {"DECLARE CONNECTION c1 WITH CURSORS=3", DM_BAD_ARGS},
      {"DECLARE CONNECTION c1 FOR SECURE maybe", DM_BAD_ARGS},
      {"DECLARE CONNECTION c1 FOR SECURE SECURE", DM_BAD_ARGS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    dm_dbms(c.text);
    // The result is read from the return-code register, which holds the code of the statement just
    // run.
    EXPECT_EQ(retcode(), c.code);
    EXPECT_EQ(connections(), 0);
    EXPECT_EQ(rec()->cur_conn, nullptr);
    // The failed name must not stay selected: with no earlier connection, both the current and the
    // default one remain null.
    EXPECT_EQ(rec()->default_conn, nullptr);
  }
  // All these errors are found while the statement is read, before the engine is asked to connect.
  EXPECT_TRUE(eng.calls_of(DBM_OP_CONNECT).empty());
}

TEST_F(Connections, AnOptionOutsideTheMaskIsRefused) {
  // Leaves out the USER bit, so the statement fails on its second option although DATABASE is
  // permitted.
  rec()->conn_opt_mask = (1u << DBM_COPT_DATABASE) | (1u << DBM_COPT_PASSWORD);
  dbm_connection *c0 = eng.connect("c0");
  dm_dbms("DECLARE CONNECTION c1 WITH DATABASE=x, USER=u");
  EXPECT_EQ(retcode(), DM_BAD_ARGS);
  EXPECT_EQ(connections(), 1);
  EXPECT_EQ(rec()->cur_conn, c0);
  // The earlier connection c0 is still both current and default after the refusal.
  EXPECT_EQ(rec()->default_conn, c0);
}

// SECURE without a value counts as yes. CURSORS accepts 1 or 2, and only 2 sets a flag.
TEST_F(Connections, SecureAndCursorsOptions) {
  struct Case {
    const char *options;
    int flags;
  } cases[] = {{"FOR SECURE", DBM_CONN_SECURE}, {"FOR SECURE Yes", DBM_CONN_SECURE},
               {"FOR SECURE no", 0},            {"WITH CURSORS=2", DBM_CONN_CURSORS2},
               {"WITH CURSORS=1", 0}};
  int n = 0;
  for (const Case &c : cases) {
    std::string name = "s" + std::to_string(++n);
    ASSERT_EQ(dm_dbms(("DECLARE CONNECTION " + name + " " + c.options).c_str()), 0) << c.options;
    // Compares just these two flags, since a connected entry has others set as well.
    EXPECT_EQ(dbm_find_connection(name.c_str())->flags & (DBM_CONN_SECURE | DBM_CONN_CURSORS2), c.flags)
        << c.options;
  }
}

TEST_F(Connections, TakenNamesAndSingleConnectionEngines) {
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
  dm_dbms("DECLARE CONNECTION c1");
  EXPECT_EQ(retcode(), DM_ALREADY_ON);
  // Without the multi-connection capability even a new name is refused while c1 is open.
  rec()->caps &= ~DBM_CAP_MULTI_CONNECTION;
  dm_dbms("DECLARE CONNECTION c2");
  EXPECT_EQ(retcode(), DM_ALREADY_ON);
  // Several connections may be declared now, but the concurrent capability is missing, so the
  // second is still refused while c1 is connected.
  rec()->caps = DBM_CAP_MULTI_CONNECTION;  // one connected at a time
  dm_dbms("DECLARE CONNECTION c2");
  EXPECT_EQ(retcode(), DM_ALREADY_ON);
  EXPECT_EQ(connections(), 1);
}

TEST_F(Connections, AFailedConnectIsUndoneAndItsPasswordMasked) {
  dbm_connection *c0 = eng.connect("c0");
  eng.answer(DBM_OP_CONNECT, DM_LOGON_DENIED);
  dm_dbms("DECLARE CONNECTION c1 WITH USER=u, PASSWORD=hunter22, DATABASE=d");
  EXPECT_EQ(retcode(), DM_LOGON_DENIED);
  EXPECT_EQ(connections(), 1);
  EXPECT_EQ(rec()->cur_conn, c0);
  // The one cursor left is the default cursor of c0.
  EXPECT_EQ(rec()->cursor_count, 1);  // the failed one's default cursor is gone
  ASSERT_EQ(shown().errors.size(), 1u);
  // The shown statement keeps its other options readable and replaces just the password with
  // asterisks.
  EXPECT_NE(shown().errors[0].find("WITH USER=u, PASSWORD=********, DATABASE=d"), std::string::npos)
      << shown().errors[0];
  // A failure after the connect disconnects again; it is never pooled.
  eng.answer(DBM_OP_CONNECT, 0);
  eng.answer(DBM_OP_SELECT_DATABASE, DM_ABORTED);
  // There is room in the pool, so the count of 0 below shows that a half-made connection is not
  // pooled even when it could be.
  dm_set_conn_pool_size(5);
  eng.clear();
  dm_dbms("DECLARE CONNECTION c1 WITH DATABASE=d");
  EXPECT_EQ(retcode(), DM_ABORTED);
  EXPECT_EQ(eng.statement_ops(), (std::vector<int>{DBM_OP_CONNECT, DBM_OP_SELECT_SERVER,
                                                   DBM_OP_SELECT_DATABASE, DBM_OP_DISCONNECT}));
  EXPECT_EQ(connections(), 1);
  EXPECT_EQ(rec()->open_count, 1);
  EXPECT_EQ(state().pooled, 0);
}

TEST_F(Connections, NoClearPasswordIsKeptOnceConnected) {
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1 WITH USER=u, PASSWORD=tiger7"), 0);
  dbm_connection *c = dbm_find_connection("c1");
  ASSERT_NE(c->opt_values[DBM_COPT_PASSWORD], nullptr);
  // rfind with position 0 matches only at the very start, so this checks the prefix.
  EXPECT_EQ(std::string(c->opt_values[DBM_COPT_PASSWORD]).rfind("sha256:", 0), 0u);
  EXPECT_EQ(std::string(c->opt_values[DBM_COPT_PASSWORD]).find("tiger7"), std::string::npos);
  // The words passed to the connect op are cleared afterwards, both the count and the two slots.
  EXPECT_EQ(rec()->arg_count, 0);
  EXPECT_EQ(rec()->arg_vec[0], nullptr);
  EXPECT_EQ(rec()->arg_vec[1], nullptr);
  const char *work = work_buffer();
  // Searches the full kWorkHalf bytes and does not stop at a terminator, since an old password
  // could lie behind one.
  EXPECT_EQ(std::string(work, kWorkHalf).find("tiger7"), std::string::npos);
  // The digest is salted: the same password gives another digest in
  // another process, and never the bare SHA-256 of the password.
  std::string d1 = password_digest("tiger7");
  // Within one process the digest repeats, which lets a later DECLARE be compared with a pooled
  // connection without keeping the password.
  EXPECT_EQ(d1, c->opt_values[DBM_COPT_PASSWORD]);
  // Dropping the mark makes the next digest use a new salt, as a new process would.
  fw::dbms::state().pw_salted = false;
  EXPECT_NE(password_digest("tiger7"), d1);
}

TEST_F(Connections, PoolReusesAConnectionWithTheSameOptions) {
  EXPECT_EQ(dm_set_conn_pool_size(1), 1);
  // A negative size is ignored and the call returns the size in force, still 1.
  EXPECT_EQ(dm_set_conn_pool_size(-3), 1);
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1 WITH USER=u, PASSWORD=pw, DATASOURCE=dsn"), 0);
  dbm_connection *first = dbm_find_connection("c1");
  ASSERT_EQ(dm_dbms("CLOSE CONNECTION c1"), 0);
  EXPECT_EQ(state().pooled, 1);
  EXPECT_TRUE(first->flags & DBM_CONN_POOLED);
  // Pooling renames the connection with a number in front, which frees the name c1. Lookups pass
  // over pooled entries, so neither name is found.
  EXPECT_EQ(std::string(first->name), "0x00000000_c1");
  EXPECT_EQ(dm_is_connection("c1"), 0);
  EXPECT_EQ(dm_is_connection("0x00000000_c1"), 0);
  EXPECT_EQ(rec()->cur_conn, nullptr);
  EXPECT_EQ(eng.calls_of(DBM_OP_POOL_ENTER).size(), 1u);
  EXPECT_TRUE(eng.calls_of(DBM_OP_DISCONNECT).empty());
  // The transaction manager hears of a disconnect although the engine's connection stays open.
  EXPECT_EQ(g_tm_ops, (std::vector<int>{EDIT_CHANGE_CONNECT, EDIT_CHANGE_DISCONNECT}));

  eng.clear();
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION c2 WITH USER=u, PASSWORD=pw, DATASOURCE=dsn"), 0);
  EXPECT_TRUE(eng.statement_ops().empty());  // neither op 2 nor op 3
  // The same record comes back under the new name, so the pointer taken before the close is still
  // good.
  EXPECT_EQ(dbm_find_connection("c2"), first);
  EXPECT_FALSE(first->flags & DBM_CONN_POOLED);
  EXPECT_EQ(state().pooled, 0);
  EXPECT_EQ(connections(), 1);
  EXPECT_NE(first->default_cursor, nullptr);

  // Another password makes a new connection; the pooled one stays.
  ASSERT_EQ(dm_dbms("CLOSE CONNECTION c2"), 0);
  eng.clear();
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION c3 WITH USER=u, PASSWORD=other, DATASOURCE=dsn"), 0);
  // The digest of "other" does not match the pooled one, so the full connect sequence runs.
  EXPECT_EQ(eng.statement_ops(), (std::vector<int>{DBM_OP_CONNECT, DBM_OP_SELECT_SERVER,
                                                   DBM_OP_SELECT_DATABASE}));
  EXPECT_NE(dbm_find_connection("c3"), first);
  EXPECT_EQ(state().pooled, 1);
  // Options of the engine's own count too.
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION c4 WITH USER=u, PASSWORD=pw, DATASOURCE=other"), 0);
  EXPECT_EQ(state().pooled, 1);
}

TEST_F(Connections, TrimmingDisconnectsTheOldestFirst) {
  dm_set_conn_pool_size(3);
  // Each connection has its own database, so none can be reused in place of another.
  for (const char *n : {"a", "b", "c"}) ASSERT_EQ(dm_dbms((std::string("DECLARE CONNECTION ") + n + " WITH DATABASE=" + n).c_str()), 0);
  // The closing order b, a, c sets the age in the pool, not the order of declaring; the names get
  // the numbers 0, 1 and 2.
  ASSERT_EQ(dm_dbms("CLOSE CONNECTION b"), 0);
  ASSERT_EQ(dm_dbms("CLOSE CONNECTION a"), 0);
  ASSERT_EQ(dm_dbms("CLOSE CONNECTION c"), 0);
  EXPECT_EQ(state().pooled, 3);
  eng.clear();
  EXPECT_EQ(dm_set_conn_pool_size(1), 1);
  auto ops = eng.calls_of(DBM_OP_DISCONNECT);
  ASSERT_EQ(ops.size(), 2u);
  // Going from three to one removes b and then a, and leaves c, the last one closed.
  EXPECT_EQ(ops[0].connection, "0x00000000_b");
  EXPECT_EQ(ops[1].connection, "0x00000001_a");
  EXPECT_EQ(state().pooled, 1);
  // A close with a full pool trims before pooling.
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION d WITH DATABASE=d"), 0);
  eng.clear();
  ASSERT_EQ(dm_dbms("CLOSE CONNECTION d"), 0);
  ASSERT_EQ(eng.calls_of(DBM_OP_DISCONNECT).size(), 1u);
  // The pool holds one entry, so c has to leave before d can enter, and the count stays 1.
  EXPECT_EQ(eng.calls_of(DBM_OP_DISCONNECT)[0].connection, "0x00000002_c");
  EXPECT_EQ(state().pooled, 1);
  // Shutdown sets the size to 0 and empties the pool.
  EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_SHUTDOWN, 0, nullptr), 0);
  EXPECT_EQ(state().pooled, 0);
}

TEST_F(Connections, ClosingWhileNamedTransactionsExist) {
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
  ASSERT_EQ(dm_dbms("DECLARE TRANSACTION t1"), 0);
  dm_dbms("CLOSE CONNECTION c1");
  // An open named transaction blocks closing one connection as well as closing them all.
  EXPECT_EQ(retcode(), DM_TRAN_PEND);
  dm_dbms("CLOSE_ALL_CONNECTIONS");
  EXPECT_EQ(retcode(), DM_TRAN_PEND);
  ASSERT_EQ(dm_dbms("CLOSE TRANSACTION t1"), 0);
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION c2"), 0);
  eng.clear();
  EXPECT_EQ(dm_dbms("CLOSE_ALL_CONNECTIONS"), 0);
  // Both c1 and c2 are disconnected, which also shows that the two refused closes left c1 open.
  EXPECT_EQ(eng.calls_of(DBM_OP_DISCONNECT).size(), 2u);
  EXPECT_EQ(connections(), 0);
  EXPECT_EQ(rec()->open_count, 0);
  dm_dbms("CLOSE CONNECTION c1");
  EXPECT_EQ(retcode(), DM_BAD_ARGS);
}

TEST_F(Connections, UseSelectsADatabase) {
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1 WITH SERVER=s"), 0);
  eng.clear();
  ASSERT_EQ(dm_dbms("USE other"), 0);
  EXPECT_STREQ(dbm_find_connection("c1")->database, "other");
  // USE selects the server again before the database, so a failure at the server step, as tested
  // below, ends the statement.
  EXPECT_EQ(eng.statement_ops(), (std::vector<int>{DBM_OP_SELECT_SERVER, DBM_OP_SELECT_DATABASE}));
  EXPECT_EQ(eng.calls_of(DBM_OP_SELECT_DATABASE)[0].arg, "other");
  dm_dbms("USE");
  EXPECT_EQ(retcode(), DM_BAD_ARGS);
  dm_dbms("USE db nosuch");
  EXPECT_EQ(retcode(), DM_BAD_ARGS);
  eng.answer(DBM_OP_SELECT_SERVER, DM_ABORTED);
  dm_dbms("USE third");
  EXPECT_EQ(retcode(), DM_ABORTED);
}

TEST_F(Connections, CursorLimitOfTheEngine) {
  // The default cursor of c1 already uses up this limit, so c2 cannot get its own and fails before
  // the engine is asked to connect.
  rec()->max_cursors = 0;  // one cursor in all
  ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
  dm_dbms("DECLARE CONNECTION c2");
  EXPECT_EQ(retcode(), DM_MANY_CURSORS);
  EXPECT_EQ(connections(), 1);
  EXPECT_TRUE(eng.calls_of(DBM_OP_CONNECT).size() == 1u);
}

}  // namespace
}  // namespace fw::dbms::test

// One database shared by several processes: writers take turns, readers see
// committed rows only, a writer at work keeps the others waiting no longer
// than the lock wait, and what a dead writer left is undone by whoever comes
// next. The other processes are the test helper, started through the OS
// layer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "dbms/sqlengine/storage.h"
#include "dbms/sqlengine/tests/sql_fixture.h"
#include "foundation/tests/support/test_support.h"

namespace {

bool exists(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

class Sharing : public ::testing::Test {
 protected:
  fw::test::TempDir tmp_{"trnshare"};
  std::string path;
  trn_database *db = nullptr;

  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    trn_engine_reset();
    path = tmp_ / "shared.db";
  }
  void TearDown() override {
    if (db) trn_close(db);
    trn_engine_reset();
  }
  // A fresh database with the table the helper writes.
  void create() {
    for (const char *p : {"", "j0", "j1", "q"}) std::remove((tmp_ / (std::string(p) + "shared.db")).c_str());
    trn_database *sys = nullptr;
    ASSERT_EQ(trn_open(&sys, "@SYSTEM"), 0);
    ASSERT_EQ(run(sys, "CREATE DATABASE '" + path + "'"), 0);
    ASSERT_EQ(trn_open(&db, path.c_str()), 0);
    ASSERT_EQ(run(db, "CREATE TABLE t (w INT, n INT)"), 0);
    ASSERT_EQ(trn_close(db), 0);
    db = nullptr;
  }
  static int run(trn_database *on, const std::string &sql, sqltest::rows *out = nullptr) {
    trn_statement *st = nullptr;
    int rc = trn_stmt_new(on, &st, "");
    if (!rc) rc = trn_prepare(st, sql.c_str());
    if (!rc) rc = trn_execute(st, nullptr);
    if (!rc && out) rc = sqltest::Db::fetch_all(st, out);
    if (st) trn_stmt_free(st);
    return rc;
  }
  sqltest::rows query(const std::string &sql) {
    sqltest::rows out;
    int rc = run(db, sql, &out);
    if (rc) return {"error " + std::to_string(rc)};
    return out;
  }
  // The helper makes its temporary directory inside ours: one that dies
  // on purpose never removes its own.
  long start(const std::string &args) {
    fw::test::EnvGuard tmp_env("TMP", tmp_.path().c_str());
    rt_process_info info{};
    std::string cmd = std::string("\"") + FW_TRN_HELPER + "\" " + args;
    return rt_create_process(cmd.c_str(), nullptr, &info) ? info.pid : -1;
  }
  std::string quoted(const std::string &p) const { return "\"" + p + "\""; }
  // Waits for a file the helper writes when it is ready.
  static bool wait_for(const std::string &file) {
    for (int i = 0; i < 60000 && !exists(file); ++i) rt_os_sleep_ms(5);
    return exists(file);
  }
};

TEST_F(Sharing, TwoWritersAndAReaderKeepEveryCommittedRow) {
  // The three start their work together: each says it is ready and waits
  // for the go, so they overlap however slowly the machine starts processes
  // (under Wine, on a loaded machine, seconds apart). Many rows each give
  // the lock plenty of hand-overs in a few rounds.
  const int kRounds = 3, kRows = 60;
  for (int round = 0; round < kRounds; ++round) {
    create();
    const std::string tag = std::to_string(round);
    const std::string go = tmp_ / ("go" + tag);
    const std::string ready[3] = {tmp_ / ("w1." + tag), tmp_ / ("w2." + tag), tmp_ / ("r." + tag)};
    const std::string barrier[3] = {" " + quoted(ready[0]) + " " + quoted(go), " " + quoted(ready[1]) + " " + quoted(go),
                                    " " + quoted(ready[2]) + " " + quoted(go)};
    long w1 = start("write " + quoted(path) + " 1 " + std::to_string(kRows) + barrier[0]);
    long w2 = start("write " + quoted(path) + " 2 " + std::to_string(kRows) + barrier[1]);
    long r = start("read " + quoted(path) + " 20" + barrier[2]);
    ASSERT_GT(w1, 0);
    ASSERT_GT(w2, 0);
    ASSERT_GT(r, 0);
    for (const std::string &f : ready) ASSERT_TRUE(wait_for(f)) << f;
    { std::FILE *f = std::fopen(go.c_str(), "wb"); ASSERT_NE(f, nullptr); std::fclose(f); }
    EXPECT_EQ(rt_wait_process(w1), 0) << "round " << round;
    EXPECT_EQ(rt_wait_process(w2), 0) << "round " << round;
    EXPECT_EQ(rt_wait_process(r), 0) << "round " << round;
    ASSERT_EQ(trn_open(&db, path.c_str()), 0) << "round " << round;
    sqltest::rows expected;
    for (int w : {1, 2})
      for (int n = 1; n <= kRows; ++n) expected.push_back(std::to_string(w) + "|" + std::to_string(n));
    ASSERT_EQ(query("SELECT w, n FROM t ORDER BY w, n"), expected) << "round " << round;
    ASSERT_EQ(trn_close(db), 0);
    db = nullptr;
    trn_engine_reset();
  }
}

TEST_F(Sharing, AWriterAtWorkKeepsOthersOutUntilItCommits) {
  create();
  ASSERT_EQ(trn_open(&db, path.c_str()), 0);
  trn_set_lock_wait(20);
  std::string ready = tmp_ / "ready", go = tmp_ / "go";
  long h = start("hold " + quoted(path) + " " + quoted(ready) + " " + quoted(go));
  ASSERT_GT(h, 0);
  ASSERT_TRUE(wait_for(ready));
  // Its row is not committed: neither read nor written over, nor opened.
  EXPECT_EQ(query("SELECT w, n FROM t"), (sqltest::rows{"error 46"}));
  EXPECT_EQ(run(db, "INSERT INTO t VALUES (1, 1)"), TRN_E_LOCKED);
  trn_database *other = nullptr;
  EXPECT_EQ(trn_open(&other, path.c_str()), TRN_E_LOCKED);
  char text[200];
  trn_error_text(TRN_E_LOCKED, text, sizeof text);
  EXPECT_NE(std::string(text).find("locked"), std::string::npos) << text;
  // Once it commits, its row is there and the others go on.
  { std::FILE *f = std::fopen(go.c_str(), "wb"); ASSERT_NE(f, nullptr); std::fclose(f); }
  EXPECT_EQ(rt_wait_process(h), 0);
  EXPECT_EQ(query("SELECT w, n FROM t"), (sqltest::rows{"99|1"}));
  EXPECT_EQ(run(db, "INSERT INTO t VALUES (1, 1)"), 0);
  EXPECT_EQ(trn_commit(db), 0);
  EXPECT_EQ(query("SELECT COUNT(*) FROM t"), (sqltest::rows{"2"}));
}

// Writers that wait for a writer at work get the lock in the order they
// asked for it: each asks only once the one before is waiting (it holds a
// ticket of the queue beside the database), and the rows come out in that
// order.
TEST_F(Sharing, WaitersAreServedInTheirOrderOfArrival) {
  create();
  const int kWaiters = 4;
  std::vector<long> waiters;
  for (int w = 1; w <= kWaiters; ++w) {
    const std::string opened = tmp_ / ("opened" + std::to_string(w)), go = tmp_ / ("go" + std::to_string(w));
    waiters.push_back(start("queue " + quoted(path) + " " + std::to_string(w) + " " + quoted(opened) + " " +
                            quoted(go)));
    ASSERT_GT(waiters.back(), 0);
    ASSERT_TRUE(wait_for(opened));
  }
  std::string ready = tmp_ / "ready", go = tmp_ / "go";
  long h = start("hold " + quoted(path) + " " + quoted(ready) + " " + quoted(go));
  ASSERT_GT(h, 0);
  ASSERT_TRUE(wait_for(ready));
  // The tickets taken so far, from the queue file's first four bytes.
  const std::string queue = tmp_ / "qshared.db";
  auto tickets = [&] {
    std::FILE *f = std::fopen(queue.c_str(), "rb");
    unsigned char b[4] = {};
    if (f) {
      if (std::fread(b, 1, 4, f) != 4) b[3] = 0;
      std::fclose(f);
    }
    return int(b[0]) << 24 | int(b[1]) << 16 | int(b[2]) << 8 | int(b[3]);
  };
  for (int w = 1; w <= kWaiters; ++w) {
    const std::string go_w = tmp_ / ("go" + std::to_string(w));
    { std::FILE *f = std::fopen(go_w.c_str(), "wb"); ASSERT_NE(f, nullptr); std::fclose(f); }
    for (int i = 0; i < 60000 && tickets() < w; ++i) rt_os_sleep_ms(5);
    ASSERT_EQ(tickets(), w) << "writer " << w << " is not waiting";
  }
  { std::FILE *f = std::fopen(go.c_str(), "wb"); ASSERT_NE(f, nullptr); std::fclose(f); }
  EXPECT_EQ(rt_wait_process(h), 0);
  for (long p : waiters) EXPECT_EQ(rt_wait_process(p), 0);
  ASSERT_EQ(trn_open(&db, path.c_str()), 0);
  EXPECT_EQ(query("SELECT w FROM t"), (sqltest::rows{"99", "1", "2", "3", "4"}));
}

TEST_F(Sharing, WhatADeadWriterLeftIsUndoneByTheNextConnection) {
  create();
  // Open before the writer starts: the undo happens on this connection's
  // next statement, not on an open.
  ASSERT_EQ(trn_open(&db, path.c_str()), 0);
  ASSERT_EQ(run(db, "INSERT INTO t VALUES (1, 1)"), 0);
  ASSERT_EQ(trn_commit(db), 0);
  std::string ready = tmp_ / "ready", go = tmp_ / "go";
  long h = start("hold " + quoted(path) + " " + quoted(ready) + " " + quoted(go) + " die");
  ASSERT_GT(h, 0);
  EXPECT_EQ(rt_wait_process(h), 0);
  ASSERT_TRUE(exists(ready));
  EXPECT_EQ(query("SELECT w, n FROM t"), (sqltest::rows{"1|1"}));
  EXPECT_EQ(run(db, "INSERT INTO t VALUES (2, 1)"), 0);
  ASSERT_EQ(trn_commit(db), 0);
  ASSERT_EQ(trn_close(db), 0);
  db = nullptr;
  trn_engine_reset();
  ASSERT_EQ(trn_open(&db, path.c_str()), 0);
  EXPECT_EQ(query("SELECT w, n FROM t ORDER BY w"), (sqltest::rows{"1|1", "2|1"}));
}

}  // namespace

// A process killed at random points of a stream of write transactions
// leaves a database that holds every committed transaction and nothing of
// the one it was in the middle of.
// POSIX only: the writer is a forked copy of the test killed with a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dbms/sqlengine/storage.h"
#include "dbms/sqlengine/trn.h"
#include "foundation/os/os.h"

namespace {

struct item_pair {
  int32_t n = 0, j = 0;
  trn_column_item items[2] = {};
  trn_item_list list{2, items};
  item_pair() {
    std::strcpy(items[0].name, "n");
    std::strcpy(items[1].name, "j");
    for (auto &it : items) {
      it.type = TRN_INTEGER;
      it.length = 4;
    }
    items[0].value = &n;
    items[1].value = &j;
  }
};

int run_sql(trn_database *db, const char *text) {
  trn_statement *st = nullptr;
  int rc = trn_stmt_new(db, &st, "");
  if (!rc) rc = trn_prepare(st, text);
  if (!rc) rc = trn_execute(st, nullptr);
  trn_stmt_free(st);
  return rc;
}

int32_t counter_value(trn_database *db) {
  trn_cursor *c = trn_cursor_open(db, "k", nullptr);
  if (!c) return -1;
  int32_t v = -1;
  trn_column_item it{};
  std::strcpy(it.name, "v");
  it.type = TRN_INTEGER;
  it.length = 4;
  it.value = &v;
  trn_item_list l{1, &it};
  int rc = trn_cursor_fetch(c, &l);
  trn_cursor_close(c);
  return rc ? -1 : v;
}

// One transaction n: rows (n, 0..2) come, row (n - 3, 1) goes, the counter
// becomes n.
bool transaction(trn_database *db, int32_t n) {
  if (trn_journal_stmt_begin(db)) return false;
  trn_cursor *c = trn_cursor_open(db, "r", nullptr);
  if (!c) return false;
  item_pair p;
  while (trn_cursor_fetch(c, &p.list) == 0)
    if (p.n == n - 3 && p.j == 1 && trn_row_delete(c)) return false;
  for (int j = 0; j < 3; ++j) {
    p.n = n;
    p.j = j;
    if (trn_row_insert(c, &p.list)) return false;
  }
  trn_cursor_close(c);
  trn_cursor *k = trn_cursor_open(db, "k", nullptr);
  if (!k || trn_cursor_fetch(k, nullptr)) return false;
  int32_t v = n;
  trn_column_item it{};
  std::strcpy(it.name, "v");
  it.type = TRN_INTEGER;
  it.length = 4;
  it.value = &v;
  trn_item_list l{1, &it};
  if (trn_row_update(k, &l)) return false;
  trn_cursor_close(k);
  return trn_journal_stmt_end(db) == 0 && trn_commit(db) == 0;
}

// The killed writer never removes the temporary directory it makes: it makes
// it inside `tmp`, which the test removes.
[[noreturn]] void child(const std::string &path, const std::string &tmp, int report) {
  setenv("TMPDIR", tmp.c_str(), 1);
  unsetenv("TMP");
  trn_database *db = nullptr;
  if (trn_open(&db, path.c_str())) _exit(2);
  for (int32_t n = counter_value(db) + 1;; ++n) {
    if (!transaction(db, n)) _exit(3);
    if (write(report, &n, sizeof n) != sizeof n) _exit(4);
  }
}

// The rows the table must hold after transaction `last`.
std::vector<std::pair<int, int>> expected_rows(int last) {
  std::vector<std::pair<int, int>> rows;
  for (int m = 1; m <= last; ++m)
    for (int j = 0; j < 3; ++j)
      if (j != 1 || m > last - 3) rows.emplace_back(m, j);
  return rows;
}

TEST(KillTest, EveryCommittedTransactionSurvivesAndNoOtherChange) {
  trn_engine_reset();
  std::string dir = std::string(fw::os::temp_dir()) + "/";
  std::string path = dir + "killdb";
  const std::string child_tmp = dir + "writers";
  std::filesystem::create_directory(child_tmp);
  struct Cleanup {
    std::string d;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(d, ec);
    }
  } cleanup{child_tmp};
  std::mt19937 rng(12345);
  const int kRounds = 300, kFreshEvery = 30;
  int kills_inside = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (round % kFreshEvery == 0) {
      for (const char *p : {"", "j1", "j0"}) std::remove((dir + p + "killdb").c_str());
      trn_database *sys = nullptr;
      ASSERT_EQ(trn_open(&sys, "@SYSTEM"), 0);
      ASSERT_EQ(run_sql(sys, ("create database '" + path + "'").c_str()), 0);
      trn_database *db = nullptr;
      ASSERT_EQ(trn_open(&db, path.c_str()), 0);
      ASSERT_EQ(run_sql(db, "create table r (n integer, j integer)"), 0);
      ASSERT_EQ(run_sql(db, "create table k (v integer)"), 0);
      ASSERT_EQ(run_sql(db, "insert into k values (0)"), 0);
      ASSERT_EQ(trn_close(db), 0);
      // Syncing is on, as it is by default: commits reach the disk.
      EXPECT_GT(trn_sync_count(), 0);
      trn_engine_reset();
    }
    trn_database *db = nullptr;
    ASSERT_EQ(trn_open(&db, path.c_str()), 0);
    int32_t before = counter_value(db);
    ASSERT_EQ(trn_close(db), 0);
    trn_engine_reset();

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      child(path, child_tmp, fds[1]);
    }
    close(fds[1]);
    // The kill falls at a random point once the stream runs, however loaded
    // the machine is: wait for the first commit report before timing it.
    int32_t reported = before, n;
    if (read(fds[0], &n, sizeof n) == sizeof n) reported = n;
    usleep(std::uniform_int_distribution<int>(0, 3000)(rng));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;
    while (read(fds[0], &n, sizeof n) == sizeof n) reported = n;
    close(fds[0]);

    ASSERT_EQ(trn_open(&db, path.c_str()), 0) << "round " << round;
    int32_t last = counter_value(db);
    ASSERT_TRUE(last == reported || last == reported + 1)
        << "round " << round << ": counter " << last << ", reported " << reported;
    if (last > before) ++kills_inside;
    std::vector<std::pair<int, int>> rows;
    trn_cursor *c = trn_cursor_open(db, "r", nullptr);
    ASSERT_NE(c, nullptr) << "round " << round << ": error " << trn_error();
    item_pair p;
    while (trn_cursor_fetch(c, &p.list) == 0) rows.emplace_back(p.n, p.j);
    ASSERT_EQ(trn_error(), TRN_E_NOMORE);
    trn_cursor_close(c);
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(rows, expected_rows(last)) << "round " << round;
    // The catalog is sound: every table loads with its columns.
    EXPECT_EQ(trn_table_ncols(db, "r"), 2);
    EXPECT_EQ(trn_table_ncols(db, "k"), 1);
    EXPECT_EQ(trn_table_ncols(db, "syskeys"), 6);
    ASSERT_EQ(trn_close(db), 0);
    trn_engine_reset();
  }
  // Most kills fell in the middle of the transaction stream.
  EXPECT_GT(kills_inside, kRounds / 2);
  for (const char *p : {"", "j1", "j0"}) std::remove((dir + p + "killdb").c_str());
}

}  // namespace

// The journal against crashes and damage: every state a crash can leave is
// brought back to the last commit, a journal that does not check out is
// refused with the files left as they are, a rollback gives a dropped table
// back, and commits reach the disk.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbms/sqlengine/storage.h"
#include "dbms/sqlengine/tests/sql_fixture.h"

namespace {

using bytes = std::vector<unsigned char>;

bytes read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(f), {});
}
void write_file(const std::string &path, const bytes &b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

class Journal : public sqltest::Db {
 protected:
  std::string j1() const {
    size_t slash = path.rfind('/');
    return path.substr(0, slash + 1) + "j1" + path.substr(slash + 1);
  }
  // What the tables hold, as one text.
  std::string dump() {
    std::string out;
    for (const char *q : {"SELECT a, s FROM t ORDER BY a", "SELECT b FROM u ORDER BY b", "SELECT x FROM d ORDER BY x",
                          "SELECT tname, keytype FROM syskeys ORDER BY tname"}) {
      for (const std::string &r : query(q)) out += r + ",";
      out += ";";
    }
    return out;
  }
  void reopen() {
    trn_close(db);
    db = nullptr;
    trn_engine_reset();
    ASSERT_EQ(trn_open(&db, path.c_str()), 0);
  }
  // Tables t (two pages of rows), u, and d with a key; committed.
  void fill() {
    exec_all({"CREATE TABLE t (a INT, s CHAR(40))", "CREATE TABLE u (b INT)",
              "CREATE TABLE d (x INT NOT NULL PRIMARY KEY)"});
    for (int i = 0; i < 30; ++i) ASSERT_EQ(exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 'r')"), 0);
    exec_all({"INSERT INTO u VALUES (1)", "INSERT INTO u VALUES (2)", "INSERT INTO d VALUES (7)"});
    ASSERT_EQ(trn_commit(db), 0);
  }
  // A transaction over all of them: a drop, inserts onto new pages, an
  // update and a delete.
  void change() {
    exec_all({"DROP TABLE d", "UPDATE t SET s = 'z' WHERE a < 10", "DELETE FROM u WHERE b = 2",
              "INSERT INTO u VALUES (9)"});
    for (int i = 30; i < 60; ++i) ASSERT_EQ(exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 'n')"), 0);
  }
};

int32_t get_long(const bytes &f, size_t at) {
  uint32_t m = uint32_t(f[at] & 0x7F) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3];
  return (f[at] & 0x80) ? -int32_t(m) : int32_t(m);
}

// Every page of the file belongs to at most one chain: a table's, a
// catalog's or the free list.
std::string page_owners_clash(const bytes &f) {
  std::vector<int> owner(f.size() / 1024 + 1, 0);
  int chain = 0;
  auto walk = [&](int32_t page) -> std::string {
    ++chain;
    for (int steps = 0; page != 0; ++steps) {
      if (page < 0 || size_t(page) + 4 > f.size() || steps > int(owner.size())) return "bad link";
      int &o = owner[size_t(page) / 1024];
      if (o) return "page " + std::to_string(page) + " in two chains";
      o = chain;
      page = get_long(f, size_t(page));
    }
    return "";
  };
  std::vector<int32_t> firsts = {get_long(f, 12), 1024};
  for (int32_t page = 64; page; page = get_long(f, size_t(page))) {
    int count = (f[size_t(page) + 4] & 0x7F) << 8 | f[size_t(page) + 5];
    for (int i = 0; i < count; ++i) {
      size_t slot = size_t(page) + 6 + 49 * size_t(i);
      int32_t seek = get_long(f, slot + 43);
      if (f[slot] == 0 && seek != 64 && seek != 1024) firsts.push_back(seek);
    }
  }
  for (int32_t first : firsts)
    if (std::string e = walk(first); !e.empty()) return e;
  return "";
}

struct crash_state {
  bytes file, journal;
  bool committed;
};
std::vector<crash_state> *g_states;
std::string g_file, g_journal;
bool g_committed;

// A crash right after this record: every page change the journal already
// covers may have reached the file.
void take_state(trn_database *db) {
  trn_db_flush_pages(db);
  g_states->push_back({read_file(g_file), read_file(g_journal), g_committed});
}

TEST_F(Journal, EveryStateACrashLeavesComesBackToTheLastCommit) {
  trn_set_sync(0);  // the order of the writes is the point here, not the disk
  fill();
  const std::string before = dump();
  std::vector<crash_state> states;
  g_states = &states;
  g_file = path;
  g_journal = j1();
  g_committed = false;
  trn_storage().journal_written = take_state;
  change();
  // The commit record is the one that makes the change stay.
  trn_storage().journal_written = [](trn_database *db) {
    long size = long(read_file(g_journal).size());
    g_committed = g_committed || read_file(g_journal)[size_t(size - 5)] == 'C';
    take_state(db);
  };
  ASSERT_EQ(trn_commit(db), 0);
  trn_storage().journal_written = nullptr;
  const std::string after = dump();
  ASSERT_NE(before, after);
  ASSERT_GT(states.size(), 100u);
  for (size_t k = 0; k < states.size(); ++k) {
    trn_close(db);
    db = nullptr;
    trn_engine_reset();
    write_file(path, states[k].file);
    write_file(j1(), states[k].journal);
    ASSERT_EQ(trn_open(&db, path.c_str()), 0) << "after record " << k;
    ASSERT_EQ(dump(), states[k].committed ? after : before) << "after record " << k;
    trn_db_flush_pages(db);
    ASSERT_EQ(page_owners_clash(read_file(path)), "") << "after record " << k;
  }
  // The last record cut short: not an interrupted write the engine can
  // tell from damage, so nothing is done to either file.
  const crash_state &mid = states[states.size() / 2];
  trn_close(db);
  db = nullptr;
  trn_engine_reset();
  bytes cut(mid.journal.begin(), mid.journal.end() - 2);
  write_file(path, mid.file);
  write_file(j1(), cut);
  EXPECT_EQ(trn_open(&db, path.c_str()), TRN_E_BADJOURNAL);
  EXPECT_EQ(read_file(path), mid.file);
  EXPECT_EQ(read_file(j1()), cut);
}

// The pages a transaction added to the end of the file may be missing when
// the older pages that link to them were written (a crash of the machine
// keeps no order among unsynced writes): the undo keeps the links, so it
// gives the file those pages back, empty.
TEST_F(Journal, AnUndoGivesBackThePagesTheFileLostAtItsEnd) {
  trn_set_sync(0);
  fill();
  const std::string before = dump();
  const size_t old_size = read_file(path).size();
  static bytes unfinished;  // the journal as it was before the commit record
  static bool committed;
  g_journal = j1();
  unfinished.clear();
  committed = false;
  trn_storage().journal_written = [](trn_database *) { unfinished = read_file(g_journal); };
  change();
  trn_storage().journal_written = [](trn_database *) {
    bytes j = read_file(g_journal);
    committed = committed || j[j.size() - 5] == 'C';
    if (!committed) unfinished = j;
  };
  ASSERT_EQ(trn_commit(db), 0);
  trn_storage().journal_written = nullptr;
  bytes file = read_file(path);
  ASSERT_GT(file.size(), old_size);  // the change grew the file
  file.resize(old_size);
  trn_close(db);
  db = nullptr;
  trn_engine_reset();
  write_file(path, file);
  write_file(j1(), unfinished);
  ASSERT_EQ(trn_open(&db, path.c_str()), 0);
  EXPECT_EQ(dump(), before);
  trn_db_flush_pages(db);
  EXPECT_EQ(page_owners_clash(read_file(path)), "");
  EXPECT_EQ(read_file(path).size() % 1024, 0u);
}

TEST_F(Journal, ADamagedJournalIsRefusedAndBothFilesStayAsTheyAre) {
  fill();
  ASSERT_EQ(exec("UPDATE u SET b = 5"), 0);
  ASSERT_EQ(exec("INSERT INTO u VALUES (3)"), 0);
  trn_db_flush_pages(db);
  const bytes file = read_file(path), journal = read_file(j1());
  // Offsets of the last record: its start from the trailer, its type, and
  // for a row record the offset and length fields.
  size_t last = size_t(journal[journal.size() - 2]) << 8 | journal[journal.size() - 1];
  ASSERT_EQ(journal[last], 'c');
  size_t insert = size_t(journal[last - 2]) << 8 | journal[last - 1];
  while (journal[insert] != 'I') insert = size_t(journal[insert - 2]) << 8 | journal[insert - 1];
  struct damage {
    const char *what;
    bytes journal;
  };
  std::vector<damage> cases;
  auto with = [&](const char *what, auto change) {
    bytes j = journal;
    change(j);
    cases.push_back({what, j});
  };
  with("unknown record type", [](bytes &j) { j[13] = 'Z'; });
  with("last record cut short", [](bytes &j) { j.resize(j.size() - 3); });
  with("a new record cut short", [](bytes &j) { j.insert(j.end(), {'I', 0}); });
  with("length past the file", [&](bytes &j) { j[insert + 5] = 0x03; });
  with("trailer names another record", [&](bytes &j) { j[j.size() - 1] ^= 1; });
  with("row offset in a page head", [&](bytes &j) {
    j[insert + 3] &= 0xFC;
    j[insert + 4] = 2;
  });
  with("garbage header", [](bytes &j) { j[0] = 'X'; });
  for (const damage &d : cases) {
    trn_close(db);
    db = nullptr;
    trn_engine_reset();
    write_file(path, file);
    write_file(j1(), d.journal);
    EXPECT_EQ(trn_open(&db, path.c_str()), TRN_E_BADJOURNAL) << d.what;
    EXPECT_EQ(read_file(path), file) << d.what;
    EXPECT_EQ(read_file(j1()), d.journal) << d.what;
  }
  char text[200];
  trn_error_text(TRN_E_BADJOURNAL, text, sizeof text);
  EXPECT_EQ(std::string(text).find("Internal"), std::string::npos) << text;
  // The journal as it was undoes the unfinished transaction.
  write_file(j1(), journal);
  ASSERT_EQ(trn_open(&db, path.c_str()), 0);
  EXPECT_EQ(query("SELECT b FROM u ORDER BY b"), (sqltest::rows{"1", "2"}));
}

// A journal whose last transaction is finished is not read through at the
// next open (after a large transaction that took long and much memory):
// damage among its older records goes unseen and the database opens.
TEST_F(Journal, AFinishedJournalIsNotReadThroughAtOpen) {
  fill();
  ASSERT_EQ(exec("UPDATE u SET b = 5"), 0);
  ASSERT_EQ(trn_commit(db), 0);
  trn_close(db);
  db = nullptr;
  trn_engine_reset();
  bytes journal = read_file(j1());
  ASSERT_GT(journal.size(), 20u);
  journal[13] = 'Z';  // the record after the first begin, long committed
  write_file(j1(), journal);
  ASSERT_EQ(trn_open(&db, path.c_str()), 0);
  EXPECT_EQ(query("SELECT b FROM u ORDER BY b"), (sqltest::rows{"5", "5"}));
}

TEST_F(Journal, AReadOnlyOpenNeverShowsAnUnfinishedTransaction) {
  fill();
  ASSERT_EQ(exec("DELETE FROM u"), 0);
  trn_db_flush_pages(db);
  const bytes file = read_file(path), journal = read_file(j1());
  trn_close(db);
  db = nullptr;
  trn_engine_reset();
  write_file(path, file);
  write_file(j1(), journal);
  // What a read-only open does with the journal it finds.
  FILE *f = rt_fopen(path.c_str(), RT_FOPEN_RB);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(trn_journal_recover(nullptr, f, j1().c_str(), 0), -1);
  EXPECT_EQ(trn_error(), TRN_E_UNRECOVERED);
  rt_fclose(f);
  EXPECT_EQ(read_file(path), file);
  EXPECT_EQ(read_file(j1()), journal);
  // Opened for writing, the transaction is undone and the journal says so.
  ASSERT_EQ(trn_open(&db, path.c_str()), 0);
  EXPECT_EQ(query("SELECT b FROM u ORDER BY b"), (sqltest::rows{"1", "2"}));
}

TEST_F(Journal, RollbackGivesADroppedTableBackWithItsRowsAndKeys) {
  fill();
  ASSERT_EQ(exec("DROP TABLE d"), 0);
  EXPECT_EQ(query("SELECT x FROM d"), (sqltest::rows{"error 24"}));
  // New pages for u while d's pages are free: they must not be d's.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(exec("INSERT INTO u VALUES (" + std::to_string(100 + i) + ")"), 0);
  ASSERT_EQ(trn_rollback(db), 0);
  EXPECT_EQ(query("SELECT x FROM d"), (sqltest::rows{"7"}));
  EXPECT_EQ(query("SELECT COUNT(*) FROM u"), (sqltest::rows{"2"}));
  EXPECT_EQ(query("SELECT tname, keytype FROM syskeys"), (sqltest::rows{"d|P"}));
  // Both tables grow apart after that, and across a reopen.
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(exec("INSERT INTO u VALUES (" + std::to_string(100 + i) + ")"), 0);
    ASSERT_EQ(exec("INSERT INTO d VALUES (" + std::to_string(1000 + i) + ")"), 0);
  }
  ASSERT_EQ(trn_commit(db), 0);
  reopen();
  EXPECT_EQ(query("SELECT COUNT(*), MIN(x), MAX(x) FROM d"), (sqltest::rows{"301|7|1299"}));
  EXPECT_EQ(query("SELECT COUNT(*), MIN(b), MAX(b) FROM u"), (sqltest::rows{"302|1|399"}));
  // A committed drop gives its pages to the next table.
  ASSERT_EQ(exec("DROP TABLE d"), 0);
  ASSERT_EQ(trn_commit(db), 0);
  EXPECT_EQ(query("SELECT x FROM d"), (sqltest::rows{"error 24"}));
  EXPECT_EQ(query("SELECT tname FROM syskeys"), sqltest::rows{});
}

TEST_F(Journal, CommitsReachTheDiskWhenSyncingIsOn) {
  exec_all({"CREATE TABLE t (a INT, s CHAR(40))"});
  ASSERT_EQ(trn_commit(db), 0);
  for (int on : {1, 0}) {
    trn_set_sync(on);
    long before = trn_sync_count();
    ASSERT_EQ(exec("INSERT INTO t VALUES (1, 'x')"), 0);
    ASSERT_EQ(trn_commit(db), 0);
    // The journal before the page, the page before the commit record, and
    // the commit record.
    if (on) EXPECT_GE(trn_sync_count() - before, 3) << "syncing on";
    else EXPECT_EQ(trn_sync_count(), before) << "syncing off";
  }
  // The journal is synced once for the pages a commit writes, not once per
  // statement or page: a long transaction costs the syncs of a short one.
  trn_set_sync(1);
  long syncs[2] = {0, 0};
  for (int rows : {1, 400}) {
    long before = trn_sync_count();
    for (int i = 0; i < rows; ++i) ASSERT_EQ(exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 'long')"), 0);
    ASSERT_EQ(trn_commit(db), 0);
    syncs[rows > 1] = trn_sync_count() - before;
  }
  EXPECT_EQ(syncs[1], syncs[0]);
  EXPECT_EQ(query("SELECT COUNT(*) FROM t"), (sqltest::rows{"403"}));
}

}  // namespace

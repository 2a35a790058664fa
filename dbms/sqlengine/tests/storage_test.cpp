// Database files, catalog, rows and the journal, through the call interface
// and the storage layer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbms/sqlengine/storage.h"
#include "dbms/sqlengine/trn.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/os/os_internal.h"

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

// Gives each test a database file of its own, plus the paths of its journals: "j1" for the current
// one and "j0" for the one before. The sql helper runs a single statement and does not commit, so
// the tests decide where a transaction ends.
class Storage : public ::testing::Test {
 protected:
  std::string dir, name, path;
  std::string j1() const { return dir + "j1" + name; }
  std::string j0() const { return dir + "j0" + name; }
  void SetUp() override {
    trn_engine_reset();
    dir = std::string(fw::os::temp_dir()) + "/";
    // The counter is static and outlives each fixture object, so no two tests of one run share a
    // file.
    name = "db" + std::to_string(counter++);
    path = dir + name;
  }
  void TearDown() override {
    trn_engine_reset();
    for (const std::string &p : {path, j1(), j0()}) std::remove(p.c_str());
  }
  trn_database *open_db() {
    trn_database *db = nullptr;
    EXPECT_EQ(trn_open(&db, path.c_str()), 0);
    return db;
  }
  // Takes a statement through creation, prepare and execute, and returns the first nonzero code.
  // The statement is freed after a failed prepare too; the early return covers the case where
  // there is none to free.
  int sql(trn_database *db, const char *text) {
    trn_statement *st = nullptr;
    if (int rc = trn_stmt_new(db, &st, "")) return rc;
    int rc = trn_prepare(st, text);
    if (!rc) rc = trn_execute(st, nullptr);
    trn_stmt_free(st);
    return rc;
  }
  void create_db() {
    trn_database *sys = nullptr;
    ASSERT_EQ(trn_open(&sys, "@SYSTEM"), 0);
    ASSERT_EQ(sql(sys, ("create database '" + path + "'").c_str()), 0);
  }
  static int counter;
};
int Storage::counter = 0;

// Reads every live row's integer column `col` of a table.
std::vector<int32_t> ints(trn_database *db, const char *table, const char *col) {
  std::vector<int32_t> out;
  trn_cursor *c = trn_cursor_open(db, table, nullptr);
  // A table that cannot be opened gives -999, which differs from the empty vector of a table
  // without rows. NULL is reported as -1, so a stored -1 would look the same.
  if (!c) return {-999};
  int32_t v = 0;
  trn_column_item it{};
  std::strcpy(it.name, col);
  it.type = TRN_INTEGER;
  it.length = 4;
  it.value = &v;
  trn_item_list l{1, &it};
  while (trn_cursor_fetch(c, &l) == 0) out.push_back(it.indicator == -1 ? -1 : v);
  trn_cursor_close(c);
  return out;
}

// The bytes of a new database, written out from the file format.
bytes expected_new_file() {
  // Three pages of 1024 bytes: the header with the first systabs page at 64, then two pages of
  // syscols. A page starts with a 4-byte link to the next and a 2-byte slot count, so its rows
  // begin at 6.
  bytes f(3072, 0);
  auto s16 = [&](int at, int v) { f[at] = uint8_t(v >> 8); f[at + 1] = uint8_t(v); };
  auto s32 = [&](int at, int32_t v) { for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (24 - 8 * i)); };
  auto name = [&](int at, const char *n) { std::memcpy(&f[at], n, std::strlen(n)); };
  std::memcpy(&f[0], "TRN ", 4);
  s16(4, 1); s16(6, 1); s16(10, 1024); s32(16, 64);
  s16(64 + 4, 5);
  struct { const char *n; int c; int32_t seek; } tabs[] = {
      {"systabs", 4, 64}, {"syscols", 4, 1024}, {"syskeys", 6, 0}, {"syskeycols", 4, 0}, {"sysrkeycols", 4, 0}};
  int at = 64 + 6;
  // A systabs row is 1 + 34 + 4 + 4 + 6 = 49 bytes, which puts ncols at 39 and seek at 43. The
  // three key tables have seek 0: they own no page yet.
  for (auto &t : tabs) { name(at + 1, t.n); s16(at + 39, t.c); s32(at + 43, t.seek); at += 49; }
  struct { const char *t, *c; int type, len; } cols[] = {
      {"systabs", "tname", 106, 32}, {"systabs", "ttype", 101, 2}, {"systabs", "ncols", 101, 2},
      {"systabs", "seek", 102, 4}, {"syscols", "tname", 106, 32}, {"syscols", "cname", 106, 32},
      {"syscols", "ctype", 101, 2}, {"syscols", "length", 101, 2}, {"syskeys", "tname", 106, 32},
      {"syskeys", "keyno", 102, 4}, {"syskeys", "resolved", 106, 1}, {"syskeys", "hasreflist", 106, 1},
      {"syskeys", "rtname", 106, 32}, {"syskeys", "keytype", 106, 1}, {"syskeycols", "tname", 106, 32},
      {"syskeycols", "keyno", 102, 4}, {"syskeycols", "position", 102, 4}, {"syskeycols", "cname", 106, 32},
      {"sysrkeycols", "tname", 106, 32}, {"sysrkeycols", "keyno", 102, 4},
      {"sysrkeycols", "position", 102, 4}, {"sysrkeycols", "cname", 106, 32}};
  // The 22 column rows take 77 bytes each. 6 + 13 * 77 = 1007 fits the page and a fourteenth would
  // not, so the first page holds 13 and links to 2048, which holds the other 9.
  s32(1024, 2048); s16(1024 + 4, 13); s16(2048 + 4, 9);
  for (int i = 0; i < 22; ++i) {
    int base = i < 13 ? 1024 + 6 + 77 * i : 2048 + 6 + 77 * (i - 13);
    name(base + 1, cols[i].t); name(base + 35, cols[i].c); s16(base + 69, cols[i].type); s16(base + 73, cols[i].len);
  }
  return f;
}

TEST_F(Storage, NewDatabaseIsTheThreeInitialPagesAndOpenCloseKeepsIt) {
  create_db();
  bytes f = read_file(path);
  ASSERT_EQ(f.size(), 3072u);
  EXPECT_EQ(f, expected_new_file());
  trn_database *db = open_db();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(trn_close(db), 0);
  EXPECT_EQ(read_file(path), f);
  // header, "B" at 8, "C" at 13
  bytes j = {'T', 'R', 'N', 'J', 0, 1, 0, 1, 'B', 0, 0, 0, 8, 'C', 0, 0, 0, 13};
  // Each of the two records is a type letter and four bytes ending in its own offset; the close
  // commits the transaction that the open began.
  EXPECT_EQ(read_file(j1()), j);
  // There was no journal to keep: the first open made no "j0".
  EXPECT_FALSE(std::ifstream(j0()).good());
  // The second open keeps the first journal as "j0".
  db = open_db();
  EXPECT_EQ(read_file(j0()), j);
  trn_close(db);
  trn_database *sys = nullptr;
  trn_open(&sys, "@SYSTEM");
  EXPECT_EQ(sql(sys, ("create database '" + path + "'").c_str()), TRN_E_DBEXISTS);
}

TEST(JournalName, EitherSeparatorEndsTheDirectory) {
  // The prefix goes right after the last separator of either kind: a/b\c becomes a/b\j1c. A lone
  // backslash in first place is not taken as a directory, so \sales becomes j1\sales.
  struct { const char *path; const char *name; } cases[] = {
      {"data\\sales", "data\\j1sales"}, {"sales", "j1sales"}, {"/tmp/x/sales", "/tmp/x/j1sales"},
      {"\\sales", "j1\\sales"}, {"a/b\\c", "a/b\\j1c"}};
  for (auto &c : cases) {
    char *n = trn_journal_name(c.path, 1);
    EXPECT_STREQ(n, c.name) << c.path;
    std::free(n);
  }
}

TEST_F(Storage, InsertAndCommitWriteTheJournalRecordsInOrder) {
  create_db();
  trn_database *db = open_db();
  // one integer and two chars: 1 + 6 + 7 + 7 = 21 bytes
  ASSERT_EQ(sql(db, "create table t (a integer, b char(5), c char(5))"), 0);
  // The records of an open transaction reach the file in batches.
  ASSERT_EQ(trn_journal_flush(db), 0);
  // Marks the end of what is already written, so that the loop sees only the records of the insert
  // and the commit.
  long before = long(read_file(j1()).size());
  ASSERT_EQ(sql(db, "insert into t values (7, 'x', 'y')"), 0);
  ASSERT_EQ(trn_commit(db), 0);
  bytes j = read_file(j1());
  std::string types;
  std::vector<int> sizes;
  for (long at = before; at < long(j.size());) {
    char type = char(j[size_t(at)]);
    int size = 5;
    if (type == 'A') size = 9;
    if (type == 'I' || type == 'M') size = 11 + (j[size_t(at) + 5] << 8 | j[size_t(at) + 6]);
    types += type;
    sizes.push_back(size);
    // trailer holds the record's own offset
    EXPECT_EQ(long(j[size_t(at + size - 1)] | j[size_t(at + size - 2)] << 8), at & 0xffff);
    at += size;
  }
  // The statement is bracketed by b and c, the transaction ends with C, and a B for the next one
  // follows at once.
  EXPECT_EQ(types, "bAIMMcCB");
  EXPECT_EQ(sizes, (std::vector<int>{5, 9, 32, 13, 15, 5, 5, 5}));
  // Committed: the row is in the database file itself.
  trn_close(db);
  db = open_db();
  EXPECT_EQ(ints(db, "t", "a"), std::vector<int32_t>{7});
}

TEST_F(Storage, RollbackUndoesInsertsDeletesAndUpdates) {
  create_db();
  trn_database *db = open_db();
  ASSERT_EQ(sql(db, "create table t (a integer)"), 0);
  ASSERT_EQ(sql(db, "insert into t values (1)"), 0);
  ASSERT_EQ(trn_commit(db), 0);
  ASSERT_EQ(sql(db, "insert into t values (2)"), 0);
  ASSERT_EQ(sql(db, "insert into t values (3)"), 0);
  ASSERT_EQ(sql(db, "update t set a = 10"), 0);
  // The same row now has two updates, so the undo must work from the newest change back to the
  // oldest to arrive at the state of the commit.
  ASSERT_EQ(sql(db, "update t set a = 20"), 0);
  EXPECT_EQ(ints(db, "t", "a"), (std::vector<int32_t>{20, 20, 20}));
  ASSERT_EQ(trn_rollback(db), 0);
  EXPECT_EQ(ints(db, "t", "a"), std::vector<int32_t>{1});
  ASSERT_EQ(sql(db, "delete from t"), 0);
  EXPECT_TRUE(ints(db, "t", "a").empty());
  ASSERT_EQ(trn_rollback(db), 0);
  EXPECT_EQ(ints(db, "t", "a"), std::vector<int32_t>{1});
  // Rollback right after a rollback changes nothing.
  ASSERT_EQ(trn_rollback(db), 0);
  EXPECT_EQ(ints(db, "t", "a"), std::vector<int32_t>{1});
  trn_close(db);
}

TEST_F(Storage, FailingStatementIsUndoneAndEarlierOnesStay) {
  create_db();
  trn_database *db = open_db();
  ASSERT_EQ(sql(db, "create table t (a integer not null, b integer)"), 0);
  ASSERT_EQ(sql(db, "insert into t values (1, 1)"), 0);
  ASSERT_EQ(sql(db, "insert into t values (null, 2)"), TRN_E_NOTNULL);
  // An update that fails on its first row leaves every row as it was.
  ASSERT_EQ(sql(db, "insert into t values (2, 2)"), 0);
  ASSERT_EQ(sql(db, "update t set a = null"), TRN_E_NOTNULL);
  EXPECT_EQ(ints(db, "t", "a"), (std::vector<int32_t>{1, 2}));
  ASSERT_EQ(trn_journal_flush(db), 0);
  bytes j = read_file(j1());
  // An undone statement leaves the record r, which starts 5 bytes before the end of the file;
  // undoing a whole transaction is recorded with a capital R.
  EXPECT_EQ(j[j.size() - 5], 'r');
  ASSERT_EQ(trn_commit(db), 0);
  trn_close(db);
  db = open_db();
  EXPECT_EQ(ints(db, "t", "a"), (std::vector<int32_t>{1, 2}));
}

TEST_F(Storage, CreateTableRecordsEveryKeyForm) {
  create_db();
  trn_database *db = open_db();
  ASSERT_EQ(sql(db, "create table p (k integer not null primary key, n char(4) not null, unique (n))"), 0);
  // Table q does not exist, yet the statement succeeds and the key is recorded; its resolved
  // column then reads n, as it does for the key that refers to p.
  ASSERT_EQ(sql(db, "create table c (x integer, y char(4), foreign key (x, y) references p (k, n), "
                    "foreign key (x) references q (z))"), 0);
  // Key numbers start again at 1 for every table, so the two keys of p and the two of c give 1, 2,
  // 1, 2. Positions in turn count within one key.
  EXPECT_EQ(ints(db, "syskeys", "keyno"), (std::vector<int32_t>{1, 2, 1, 2}));
  EXPECT_EQ(ints(db, "syskeycols", "position"), (std::vector<int32_t>{1, 1, 1, 2, 1}));
  EXPECT_EQ(ints(db, "sysrkeycols", "position"), (std::vector<int32_t>{1, 2, 1}));
  trn_cursor *c = trn_cursor_open(db, "syskeys", nullptr);
  ASSERT_NE(c, nullptr);
  std::string seen;
  while (trn_cursor_fetch(c, nullptr) == 0) {
    // The offsets come from the column widths, each plus a 2-byte indicator: tname 1, keyno 35,
    // resolved 41, hasreflist 44, rtname 47 with its indicator at 79, keytype 81.
    const unsigned char *r = c->row->image;
    // tname, keyno, resolved, hasreflist, rtname, keytype
    seen += std::string(reinterpret_cast<const char *>(r + 1)) + ":" + char(r[41]) +
            char(r[44]) + ":" + std::string(reinterpret_cast<const char *>(r + 47), strnlen((const char *)r + 47, 32)) +
            (r[79] ? "(null)" : "") + ":" + char(r[81]) + " ";
  }
  trn_cursor_close(c);
  EXPECT_EQ(seen, "p:nn:(null):P p:nn:(null):U c:ny:p:F c:ny:q:F ");
  ASSERT_EQ(trn_close(db), 0);
}

TEST_F(Storage, DropTableFreesItsPagesAndTheNameCanBeUsedAgain) {
  create_db();
  trn_database *db = open_db();
  ASSERT_EQ(sql(db, "create table t (a integer not null primary key)"), 0);
  ASSERT_EQ(sql(db, "insert into t values (1)"), 0);
  trn_table *t = trn_table_get(db, "t");
  ASSERT_NE(t, nullptr);
  int32_t first = t->first_page;
  EXPECT_EQ(sql(db, "drop table systabs"), TRN_E_CATALOGNAME);
  ASSERT_EQ(sql(db, "drop table t"), 0);
  EXPECT_TRUE(ints(db, "syskeys", "keyno").empty());
  EXPECT_EQ(trn_table_get(db, "t"), nullptr);
  EXPECT_EQ(trn_error(), TRN_E_NOTABLE);
  ASSERT_EQ(sql(db, "create table t (b integer)"), 0);
  ASSERT_EQ(sql(db, "insert into t values (5)"), 0);
  EXPECT_EQ(trn_table_get(db, "t")->first_page, first);
  EXPECT_EQ(ints(db, "t", "b"), std::vector<int32_t>{5});
  trn_close(db);
}

TEST_F(Storage, RowsFollowTheSlotRuleAcrossPages) {
  create_db();
  trn_database *db = open_db();
  // 1 + (4 + 2) + (40 + 2) = 49 bytes: 20 rows a page
  ASSERT_EQ(sql(db, "create table t (a integer, s char(40))"), 0);
  // 20 rows of 49 bytes take 980 of the 1018 bytes after the page header, so 45 rows spread over
  // three pages as 20, 20 and 5.
  for (int i = 0; i < 45; ++i)
    ASSERT_EQ(sql(db, ("insert into t values (" + std::to_string(i) + ", 'x')").c_str()), 0);
  trn_table *t = trn_table_get(db, "t");
  unsigned char head[6];
  trn_commit(db);
  // Read straight from the file, which is why the commit comes first; before it the page may exist
  // only in a buffer.
  ASSERT_EQ(trn_file_read(db->stream, t->first_page, head, 6), 0);
  EXPECT_EQ(trn_get_short(head + 4), 20);
  EXPECT_EQ(ints(db, "t", "a").size(), 45u);
  // the widest row: a payload of 1017 bytes, one row a page
  EXPECT_EQ(sql(db, "create table w (s char(1016))"), TRN_E_ROWLEN);
  // 1 + 1015 + 2 = 1018 bytes is exactly what a page leaves after its 6-byte header; CHAR(1016) is
  // one byte too many.
  ASSERT_EQ(sql(db, "create table w (s char(1015))"), 0);
  ASSERT_EQ(sql(db, "insert into w values ('a')"), 0);
  ASSERT_EQ(sql(db, "insert into w values ('b')"), 0);
  trn_cursor *c = trn_cursor_open(db, "w", nullptr);
  int rows = 0;
  while (trn_cursor_fetch(c, nullptr) == 0) ++rows;
  trn_cursor_close(c);
  EXPECT_EQ(rows, 2);
  trn_close(db);
}

// Rows of odd lengths (CHAR(2) makes 1 + 2 + 2 = 5 bytes): the column maps
// kept after a cursor's row image are still 16-bit aligned, so the stores
// into them are sound wherever the machine needs that.
TEST_F(Storage, CursorColumnMapsAreAlignedForOddRows) {
  create_db();
  trn_database *db = open_db();
  ASSERT_EQ(sql(db, "create table p (c char(2))"), 0);
  ASSERT_EQ(sql(db, "create table q (c char(2), d char(4))"), 0);
  for (const char *table : {"p", "q"}) {
    SCOPED_TRACE(table);
    // Guards the test itself: with an even row length the maps could be aligned by luck. Here the
    // lengths are 5 and 11.
    ASSERT_EQ(trn_row_length(trn_table_get(db, table)) % 2, 1);
    trn_cursor *c = trn_cursor_open(db, table, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c->out_map.index) % alignof(int16_t), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c->in_map.index) % alignof(int16_t), 0u);
    trn_cursor_close(c);
  }
  trn_close(db);
}

TEST_F(Storage, SortedTemporaryTableReturnsKeyOrder) {
  create_db();
  trn_database *db = open_db();
  int32_t a = 0, b = 0;
  trn_column_item cols[2] = {};
  std::strcpy(cols[0].name, "a"); cols[0].type = TRN_INTEGER; cols[0].length = 4; cols[0].value = &a;
  // position gives the rank of the sort key and direction its sense: a ascending first, then b
  // descending within equal a.
  cols[0].direction = 1; cols[0].position = 0;
  std::strcpy(cols[1].name, "b"); cols[1].type = TRN_INTEGER; cols[1].length = 4; cols[1].value = &b;
  cols[1].direction = -1; cols[1].position = 1;
  trn_item_list list{2, cols};
  trn_cursor *c = trn_table_temp(db, &list);
  ASSERT_NE(c, nullptr);
  int data[][2] = {{2, 1}, {1, 1}, {2, 5}, {1, 9}, {0, 0}};
  for (auto &d : data) {
    a = d[0];
    b = d[1];
    ASSERT_EQ(trn_row_insert(c, &list), 0);
  }
  ASSERT_EQ(trn_cursor_rewind(c, 0, 0), 0);
  std::vector<std::pair<int, int>> got;
  while (trn_cursor_fetch(c, &list) == 0) got.emplace_back(a, b);
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 0}, {1, 9}, {1, 1}, {2, 5}, {2, 1}}));
  EXPECT_EQ(trn_cursor_rewind(c, -1, 0), -1);
  EXPECT_EQ(trn_error(), TRN_E_UNSUPPORTED);
  trn_cursor_close(c);
  trn_close(db);
}

TEST_F(Storage, ReadOnlyDatabaseWarnsAndRefusesWrites) {
  create_db();
  trn_database *db = open_db();
  ASSERT_EQ(sql(db, "create table t (a integer)"), 0);
  trn_close(db);
  chmod(path.c_str(), 0444);
#ifdef _WIN32
  // Root (and Wine run by root) writes read-only files all the same.
  if (FILE *probe = std::fopen(path.c_str(), "r+b")) {
    std::fclose(probe);
    chmod(path.c_str(), 0644);
    GTEST_SKIP() << "running with rights that ignore file modes";
  }
  db = open_db();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(trn_warning(), TRN_E_READONLY);
  EXPECT_EQ(sql(db, "insert into t values (1)"), TRN_E_READONLY);
  trn_close(db);
#else
  if (geteuid() != 0) {
    db = open_db();
    ASSERT_NE(db, nullptr);
    // The open itself succeeds and only leaves a warning; the refusal comes with the first write.
    EXPECT_EQ(trn_warning(), TRN_E_READONLY);
    EXPECT_EQ(sql(db, "insert into t values (1)"), TRN_E_READONLY);
    trn_close(db);
  } else {
    // Root writes read-only files: check as an unprivileged user in a child.
    chmod(dir.c_str(), 0755);
    // Runs in a child process because giving up root cannot be taken back. The group is changed
    // before the user, as the right to do so goes with the user. The exit codes 10 to 13 tell
    // which step failed.
    EXPECT_EXIT(
        {
          if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(10);
          trn_engine_reset();
          trn_database *ro = nullptr;
          if (trn_open(&ro, path.c_str()) != 0 || !ro) std::_Exit(11);
          if (trn_warning() != TRN_E_READONLY) std::_Exit(12);
          if (sql(ro, "insert into t values (1)") != TRN_E_READONLY) std::_Exit(13);
          trn_close(ro);
          fw::os::detail::reset_private_dir();  // _Exit skips the cleanup at exit
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    chmod(dir.c_str(), 0700);
  }
#endif
  chmod(path.c_str(), 0644);
}

// Damaged files open with error 18 or fail cleanly on first use.
TEST_F(Storage, DamagedFilesAreRefused) {
  struct damage { const char *what; int at; bytes with; };
  // Each case overwrites a few bytes of a good file at the given offset. 1024 is stored as 0 0 4
  // 0, so the syscols case points the second page back to the first, and 0 1 0 0 is 65536, far
  // beyond the 3072 bytes of the file.
  const damage cases[] = {
      {"magic", 0, {'X'}},
      {"page size", 10, {0x02, 0x00}},
      {"systabs links to itself", 64, {0, 0, 0, 64}},
      {"syscols loops", 2048, {0, 0, 4, 0}},
      {"link past the end", 1024, {0, 1, 0, 0}},
      {"slot count too big", 64 + 4, {0x7f, 0x00}},
      {"free list loops", 12, {0, 0, 4, 0}},
  };
  for (const damage &d : cases) {
    bytes f = expected_new_file();
    // One overwritten spot is not enough for this case, as the page at 2048 has no onward link in
    // a new file.
    if (std::string(d.what) == "free list loops") {
      // free list head -> 1024, whose link -> 2048, whose link -> 1024
      f[2048 + 2] = 4;
    }
    std::copy(d.with.begin(), d.with.end(), f.begin() + d.at);
    write_file(path, f);
    trn_database *db = nullptr;
    EXPECT_EQ(trn_open(&db, path.c_str()), TRN_E_BADDB) << d.what;
    EXPECT_EQ(db, nullptr);
    std::remove((j1()).c_str());
  }
  // Catalog rows out of range: ncols of a table larger than its columns.
  bytes f = expected_new_file();
  // syskeys is the third row of systabs, and byte 40 of a row is the low half of ncols. The
  // database still opens; the wrong count comes to light when a cursor is opened on the table.
  f[64 + 6 + 49 * 2 + 40] = 99;  // syskeys claims 99 columns
  write_file(path, f);
  trn_database *db = open_db();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(trn_cursor_open(db, "syskeys", nullptr), nullptr);
  EXPECT_EQ(trn_error(), TRN_E_BADDB);
  trn_close(db);
  // A file too short for its header.
  write_file(path, bytes{'T', 'R', 'N'});
  EXPECT_EQ(trn_open(&db, path.c_str()), TRN_E_BADDB);
}

// A journal left by a process that died inside a transaction is undone
// before the database is used; a damaged one refuses the open.
TEST_F(Storage, OpenUndoesAnInterruptedTransaction) {
  create_db();
  trn_database *db = open_db();
  ASSERT_EQ(sql(db, "create table t (a integer)"), 0);
  ASSERT_EQ(sql(db, "insert into t values (1)"), 0);
  ASSERT_EQ(trn_commit(db), 0);
  ASSERT_EQ(sql(db, "insert into t values (2)"), 0);
  ASSERT_EQ(sql(db, "update t set a = 3"), 0);
  // The uncommitted pages reach the file, as when buffers move on.
  trn_db_flush_pages(db);
  // Both files are copied before the close, because the close ends the transaction properly and
  // would leave nothing to recover.
  bytes file = read_file(path), journal = read_file(j1());
  trn_close(db);
  // Put back the state of the moment the process died.
  write_file(path, file);
  write_file(j1(), journal);
  // A damaged journal: an unknown record type in the middle.
  bytes bad = journal;
  // The first record, B, takes bytes 8 to 12, so byte 13 is the type of the second one.
  bad[13] = 'Z';
  write_file(j1(), bad);
  EXPECT_EQ(trn_open(&db, path.c_str()), TRN_E_BADJOURNAL);
  // A refused journal must leave the database bytes as they were, with no half-finished undo.
  EXPECT_EQ(read_file(path), file);
  // The journal as it was: the transaction is undone, its rollback recorded.
  write_file(j1(), journal);
  db = open_db();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(ints(db, "t", "a"), std::vector<int32_t>{1});
  // The offset in the new record is the journal's length before it, in 16 bits, high byte first;
  // both calls of size() are evaluated before the insertion.
  journal.insert(journal.end(), {'R', 0, 0, uint8_t(journal.size() >> 8), uint8_t(journal.size())});
  EXPECT_EQ(read_file(j0()), journal);
  trn_close(db);
}

TEST_F(Storage, AnOpenWithoutJournalKeepsTheEarlierOneAndAFailedOpenLeavesTheHandle) {
  create_db();
  // The journal of an earlier open, with no newer one beside the database.
  bytes earlier = {'T', 'R', 'N', 'J', 0, 1, 0, 1, 'B', 0, 0, 0, 8};
  write_file(j0(), earlier);
  trn_database *db = open_db();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(read_file(j0()), earlier);
  // The shared row buffer lives while a database is open.
  EXPECT_NE(trn_state().row_buffer, nullptr);
  EXPECT_EQ(trn_close(db), 0);
  EXPECT_EQ(trn_state().row_buffer, nullptr);
  // An address that is only compared and never followed. It shows that a failed open does not
  // write to the caller's handle, not even a null.
  trn_database *const marker = reinterpret_cast<trn_database *>(&earlier);
  trn_database *handle = marker;
  EXPECT_EQ(trn_open(&handle, (path + ".missing/x").c_str()), TRN_E_FILE);
  EXPECT_EQ(handle, marker);
}

TEST_F(Storage, TheUndoPutsRowsBackThroughASnapshotOfThePageBuffers) {
  create_db();
  trn_database *db = open_db();
  ASSERT_EQ(sql(db, "create table t (a integer)"), 0);
  ASSERT_EQ(trn_commit(db), 0);
  ASSERT_EQ(sql(db, "insert into t values (1)"), 0);
  // Collects by hand the page buffers that the tables hold; the snapshot has to contain the same
  // ones in the same order.
  std::vector<trn_page_buffer *> held;
  for (trn_table *t = trn_storage().tables; t; t = t->next)
    if (t->page) held.push_back(t->page);
  ASSERT_GE(held.size(), 3u);  // systabs, syscols, t
  trn_page_snapshot *snap = trn_page_buffers_snapshot();
  ASSERT_NE(snap, nullptr);
  EXPECT_EQ(std::vector<trn_page_buffer *>(snap->buffers, snap->buffers + snap->count), held);
  trn_page_buffers_release(snap);
  // Without memory for the snapshot the rollback undoes nothing, and can
  // be asked again.
  fw::mem::fail_next_allocations(1);
  // The failed allocation is met before any row is put back, so the inserted row is still there
  // and the transaction stays open for the second rollback.
  EXPECT_EQ(trn_rollback(db), TRN_E_NOMEM);
  fw::mem::fail_next_allocations(0);
  EXPECT_EQ(ints(db, "t", "a"), std::vector<int32_t>{1});
  EXPECT_EQ(trn_rollback(db), 0);
  EXPECT_TRUE(ints(db, "t", "a").empty());
  trn_close(db);
}

}  // namespace

// trn_bench: the same work on the built-in engine and on SQLite, timed side
// by side, with the ratio of the two (Trn time / SQLite time) and the rows
// per second of each side for every task.
//
//   trn_bench [--reps N] [--mode synced|nosync|both] [DIRECTORY]
//
// Like is compared with like: SQLite keeps a rollback journal
// (journal_mode=DELETE) and builds no index (automatic_index=OFF), as Trn
// has none. With synced commits Trn reaches the disk at every commit and
// SQLite runs with synchronous=FULL; with syncing off (TRN_SYNC=0) SQLite
// runs with synchronous=OFF. Each timed task runs N times (3 by default)
// and the fastest run counts, which damps the noise of a shared machine;
// the DELETE runs once, since it changes the table it reads.
//
// Rows per second count the rows a task writes, or the rows of the tables
// it reads (for the 1,000 x 1,000 join, the million row pairs it weighs).
// Work files go to DIRECTORY (default /tmp).
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dbms/sqlengine/storage.h"
#include "dbms/sqlengine/trn.h"
#include "foundation/os/os.h"
#include "tools/common/tool_usage.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The steady clock never steps back, so a change of the system time during a run cannot distort a
// result.
double seconds(const std::function<void()> &work) {
  auto start = clock_type::now();
  work();
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// std::exit does not unwind the stack, so ~Trn, ~Lite and the file removal at the end of run_mode
// are skipped. Work files stay behind after a failure; the constructors remove an old database
// file before they create a new one.
[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "trn_bench: %s\n", what.c_str());
  std::exit(1);
}

// ---- built-in engine

struct Trn {
  trn_database *db = nullptr;

  // The new database is created through a connection to @SYSTEM, since db can only be opened once
  // its file exists.
  explicit Trn(const std::string &path) {
    std::remove(path.c_str());
    trn_database *sys = nullptr;
    trn_open(&sys, "@SYSTEM");
    run_on(sys, "CREATE DATABASE '" + path + "'");
    if (trn_open(&db, path.c_str())) die("cannot open " + path);
  }
  ~Trn() { trn_close(db); }

  // Static, with the connection passed in, because the constructor needs it on the system
  // connection before db is open. Each step runs only while rc is 0, so rc keeps the first failure
  // for the message.
  static long run_on(trn_database *d, const std::string &sql) {
    trn_statement *st = nullptr;
    int rc = trn_stmt_new(d, &st, "");
    if (!rc) rc = trn_prepare(st, sql.c_str());
    if (!rc) rc = trn_execute(st, nullptr);
    // The call takes neither connection nor statement, so the count is read right after the
    // execute, before other engine calls.
    long rows = trn_rows_affected();
    if (st) trn_stmt_free(st);
    if (rc) die("engine error " + std::to_string(rc) + " in: " + sql);
    return rows;
  }
  // One statement and its commit; the rows it changed.
  long exec(const std::string &sql) {
    long rows = run_on(db, sql);
    if (int rc = trn_commit(db)) die("commit error " + std::to_string(rc));
    return rows;
  }

  // Inserts rows of integers through one prepared statement.
  void insert_ints(const std::string &table, int columns, int count,
                   const std::function<int32_t(int, int)> &value, bool commit_each) {
    // Builds one named parameter per column: for three columns the text ends in VALUES (:v0, :v1,
    // :v2).
    std::string sql = "INSERT INTO " + table + " VALUES (";
    for (int c = 0; c < columns; ++c) sql += (c ? ", :v" : ":v") + std::to_string(c);
    sql += ")";
    trn_statement *st = nullptr;
    if (trn_stmt_new(db, &st, "") || trn_prepare(st, sql.c_str())) die("prepare " + sql);
    std::vector<int32_t> vals(static_cast<size_t>(columns));
    std::vector<int16_t> ind(static_cast<size_t>(columns), 0);
    // The items hold the addresses of elements of vals and ind, so neither vector may be resized
    // after this. Bound once, the same list serves every row: the loop only overwrites vals before
    // each execute.
    std::vector<trn_host_item> items(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
      items[size_t(c)] = trn_host_item{TRN_INTEGER, 4, &vals[size_t(c)], &ind[size_t(c)], ""};
    trn_host_list list{int16_t(columns), int16_t(columns), items.data()};
    for (int i = 0; i < count; ++i) {
      for (int c = 0; c < columns; ++c) vals[size_t(c)] = value(i, c);
      if (int rc = trn_execute(st, &list)) die("insert error " + std::to_string(rc));
      if (commit_each && trn_commit(db)) die("commit error");
    }
    trn_stmt_free(st);
    // Without commit_each this is the commit that ends the single transaction holding all the
    // rows.
    if (trn_commit(db)) die("commit error");
  }

  // Runs a query and reads every row; the number of rows.
  long query(const std::string &sql, int columns) {
    // Every result column is fetched into a 4-byte integer, so the query must yield exactly
    // `columns` integer columns whose values fit in an int32_t.
    trn_statement *st = nullptr;
    int rc = trn_stmt_new(db, &st, "");
    if (!rc) rc = trn_prepare(st, sql.c_str());
    if (!rc) rc = trn_execute(st, nullptr);
    if (rc) die("engine error " + std::to_string(rc) + " in: " + sql);
    std::vector<int32_t> vals(static_cast<size_t>(columns));
    std::vector<int16_t> ind(static_cast<size_t>(columns), 0);
    std::vector<trn_host_item> items(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
      items[size_t(c)] = trn_host_item{TRN_INTEGER, 4, &vals[size_t(c)], &ind[size_t(c)], ""};
    trn_host_list list{int16_t(columns), int16_t(columns), items.data()};
    long n = 0;
    while ((rc = trn_fetch(st, &list)) == 0) ++n;
    // The loop stops at any non-zero code; only TRN_E_NOMORE means that the rows simply ran out.
    if (rc != TRN_E_NOMORE) die("fetch error " + std::to_string(rc));
    trn_stmt_free(st);
    return n;
  }
};

// ---- SQLite

struct Lite {
  sqlite3 *db = nullptr;
  Lite(const std::string &path, bool synced) {
    std::remove(path.c_str());
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) die("cannot open " + path);
    exec("PRAGMA journal_mode=DELETE");
    exec(synced ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
    exec("PRAGMA automatic_index=OFF");
  }
  ~Lite() { sqlite3_close(db); }
  long exec(const std::string &sql) {
    char *err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) die(std::string("sqlite: ") + err);
    return sqlite3_changes(db);
  }
  void insert_ints(const std::string &table, int columns, int count,
                   const std::function<int32_t(int, int)> &value, bool commit_each) {
    std::string sql = "INSERT INTO " + table + " VALUES (";
    for (int c = 0; c < columns; ++c) sql += c ? ", ?" : "?";
    sql += ")";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    // With commit_each no transaction is opened, and autocommit then makes every inserted row a
    // transaction of its own.
    if (!commit_each) exec("BEGIN");
    for (int i = 0; i < count; ++i) {
      // SQLite numbers parameters from 1, hence c + 1.
      for (int c = 0; c < columns; ++c) sqlite3_bind_int(st, c + 1, value(i, c));
      if (sqlite3_step(st) != SQLITE_DONE) die("sqlite insert");
      // A stepped statement must be reset before new values can be bound to it.
      sqlite3_reset(st);
    }
    if (!commit_each) exec("COMMIT");
    sqlite3_finalize(st);
  }
  long query(const std::string &sql, int columns) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
    long n = 0;
    // Being volatile, sink keeps the compiler from dropping the column reads, so SQLite also
    // delivers every value, as Trn does by filling the host variables.
    volatile long sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++n;
      for (int c = 0; c < columns; ++c) sink = sink + sqlite3_column_int(st, c);
    }
    sqlite3_finalize(st);
    return n;
  }
};

// Times are in seconds. limit is not owned and print dereferences it, so it must point to a
// lasting string and be "" rather than null when there is no remark.
struct Result {
  std::string task;
  double trn, lite;
  double rows;        // rows written, or rows of the tables read
  const char *limit;  // the engine's own strategy that costs time here
};

// Spreads row numbers over 0 to 99999 in a repeatable way, so both engines get the same data. The
// product is unsigned because it is meant to wrap: 1 gives 35761, and 2 gives 5308871522, wrapped
// to 1013904226, so 4226.
int32_t scramble(int i) { return int32_t((uint32_t(i) * 2654435761u) % 100000u); }

struct Options {
  int reps = 3;
  bool synced = true, nosync = true;
  std::string dir = "/tmp";
};

// The fastest of `reps` runs of each side; `run(side, rep)` does one run.
template <typename Run>
void timed(std::vector<Result> &out, const Options &o, const std::string &task, double rows, const char *limit,
           Run run, int reps = 0) {
  // Zero stands for the number of runs given in the options.
  if (reps == 0) reps = o.reps;
  double best_t = 1e30, best_l = 1e30;
  for (int r = 0; r < reps; ++r) {
    // The sides take turns within each repetition, so a slow spell of the machine tends to hit
    // both. Side 0 is Trn and side 1 is SQLite.
    best_t = std::min(best_t, seconds([&] { run(0, r); }));
    best_l = std::min(best_l, seconds([&] { run(1, r); }));
  }
  out.push_back({task, best_t, best_l, rows, limit});
}

const char *const kCopies = "every FROM table is read whole and copied into a temporary table";
const char *const kJoin = "no index: nested loops over the filtered copies";
const char *const kSort = "sorted on disk through a temporary table with a 64 KB sort budget";

std::vector<Result> run_mode(const Options &o, bool synced) {
  std::string tag = synced ? "s" : "n";
  std::string trn_path = o.dir + "/trn_bench_" + tag + ".db", lite_path = o.dir + "/trn_bench_" + tag + ".sqlite";
  // Set before Trn opens its database below. It changes the environment of the whole process, so
  // each mode sets it anew.
  rt_putenv(synced ? "TRN_SYNC=1" : "TRN_SYNC=0");
  std::vector<Result> results;
  {
    // The enclosing block closes both databases before their files are removed below.
    Trn t(trn_path);
    Lite l(lite_path, synced);
    auto both_exec = [&](const std::string &sql) {
      t.exec(sql);
      l.exec(sql);
    };
    // Each repetition gets its own empty tables, created outside the timing, so a later run does
    // not insert into a table that an earlier one filled.
    for (int r = 0; r < o.reps; ++r) {
      both_exec("CREATE TABLE ins" + std::to_string(r) + " (a INT, b INT, c INT)");
      both_exec("CREATE TABLE one" + std::to_string(r) + " (a INT, b INT)");
    }
    const char *schema[] = {"CREATE TABLE big (a INT, b INT, g INT)", "CREATE TABLE j1 (a INT, b INT)",
                            "CREATE TABLE j2 (a INT, c INT)", "CREATE TABLE j3 (c INT, d INT)"};
    for (const char *s : schema) both_exec(s);
    // In big, a is unique, b is scattered and g runs from 0 to 99 with 1,000 rows for each value.
    // Two-column tables use only the first two.
    auto row3 = [](int i, int c) { return c == 0 ? i : c == 1 ? scramble(i) : i % 100; };

    timed(results, o, "10,000 inserts in one transaction", 10000, "", [&](int side, int r) {
      if (side == 0) t.insert_ints("ins" + std::to_string(r), 3, 10000, row3, false);
      else l.insert_ints("ins" + std::to_string(r), 3, 10000, row3, false);
    });
    timed(results, o, "1,000 single-row transactions", 1000, "", [&](int side, int r) {
      if (side == 0) t.insert_ints("one" + std::to_string(r), 2, 1000, row3, true);
      else l.insert_ints("one" + std::to_string(r), 2, 1000, row3, true);
    });

    t.insert_ints("big", 3, 100000, row3, false);
    l.insert_ints("big", 3, 100000, row3, false);
    // 7919 shares no factor with 1000, so the first column holds each of 0 to 999 once, in mixed
    // order: rows 0, 1, 2 give 0, 919, 838. Every join key thus matches exactly one row, and both
    // joins below return 100 rows.
    auto jrow = [](int i, int c) { return c == 0 ? int32_t((uint32_t(i) * 7919u) % 1000u) : i % 1000; };
    for (const char *j : {"j1", "j2", "j3"}) {
      t.insert_ints(j, 2, 1000, jrow, false);
      l.insert_ints(j, 2, 1000, jrow, false);
    }

    auto query = [&](const char *task, double rows, const std::string &sql, int columns, const char *limit) {
      long n[2] = {0, 0};
      timed(results, o, task, rows, limit, [&](int side, int) {
        n[side] = side == 0 ? t.query(sql, columns) : l.query(sql, columns);
      });
      // Only the number of rows is compared, not their values; a difference ends the whole
      // benchmark.
      if (n[0] != n[1]) die(std::string(task) + ": row counts differ");
    };
    query("full-scan SELECT with a predicate, 100,000 rows", 100000,
          "SELECT a, b FROM big WHERE b < 5000 AND g > 10", 2, kCopies);
    query("point query by key column a, 100,000 rows", 100000, "SELECT a, b, g FROM big WHERE a = 54321", 3,
          kCopies);
    query("1,000 x 1,000 join, selective predicate", 1e6,
          "SELECT j1.a, j2.c FROM j1, j2 WHERE j1.a = j2.a AND j2.c < 100", 2, kJoin);
    query("3-way join of 1,000-row tables", 3000,
          "SELECT j1.b, j2.c, j3.d FROM j1, j2, j3 WHERE j1.b < 100 AND j1.a = j2.a AND j2.c = j3.c", 3,
          kJoin);
    // The sum must fit the 4-byte host variable: g from 11 to 99, 1,000 rows each, adds up to
    // 4,895,000. Larger tables or values need this checked again, also for SUM(b) below.
    query("COUNT(*) and SUM over 100,000 rows", 100000, "SELECT COUNT(*), SUM(g) FROM big WHERE g > 10", 2, "");
    query("GROUP BY with aggregates, 100,000 rows", 100000,
          "SELECT g, COUNT(*), SUM(b), MAX(a) FROM big GROUP BY g", 4, kSort);
    query("ORDER BY, 100,000 rows", 100000, "SELECT a, b FROM big ORDER BY b", 2, kSort);

    auto change = [&](const char *task, const std::string &sql, int reps) {
      long n[2] = {0, 0};
      timed(
          results, o, task, 0, "",
          [&](int side, int) { n[side] = side == 0 ? t.exec(sql) : l.exec(sql); }, reps);
      if (n[0] != n[1]) die(std::string(task) + ": changed row counts differ");
      // The row count is known only after the statement has run, so timed is given 0 and the entry
      // it has just appended is filled in here.
      results.back().rows = double(n[0]);
    };
    // g is left alone, so every repetition changes the same 10,000 rows.
    change("UPDATE of 10% of 100,000 rows", "UPDATE big SET b = b + 1 WHERE g < 10", 0);
    // Kept last because it removes 50,000 rows of big, which the tasks above expect to be
    // complete.
    change("DELETE of half of 100,000 rows (one run)", "DELETE FROM big WHERE g >= 50", 1);
  }
  std::remove(trn_path.c_str());
  // The name is allocated for the caller, who frees it; null means there is nothing to remove.
  if (char *journal = trn_journal_name(trn_path.c_str(), 1)) {
    std::remove(journal);
    std::free(journal);
  }
  std::remove(lite_path.c_str());
  return results;
}

void print(const char *title, const std::vector<Result> &results) {
  std::printf("\n%s\n", title);
  // The widths must match those of the row format below. A ratio under 1 means Trn was faster: 0.2
  // s against 0.1 s prints 2.00.
  std::printf("%-50s %9s %9s %7s %11s %11s\n", "task", "Trn s", "SQLite s", "ratio", "Trn rows/s", "SQLite r/s");
  for (const Result &r : results)
    std::printf("%-50s %9.4f %9.4f %7.2f %11.0f %11.0f%s%s\n", r.task.c_str(), r.trn, r.lite, r.trn / r.lite,
                r.rows / r.trn, r.rows / r.lite, *r.limit ? "  " : "", r.limit);
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage("usage: trn_bench [--reps N] [--mode synced|nosync|both] [DIRECTORY]\nTimes the same work on the built-in engine and on SQLite, with the ratio of the two\nand the rows per second of each; work files go to DIRECTORY.\n");
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option given last without its value fails this test and ends in the usage message below.
    if (a == "--reps" && i + 1 < argc) {
      // atoi gives 0 for text that is not a number. At least one run is needed, or timed would
      // report its 1e30 starting values.
      o.reps = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--mode" && i + 1 < argc) {
      std::string m = argv[++i];
      // An unknown word leaves both flags false, which the check below catches.
      o.synced = m == "synced" || m == "both";
      o.nosync = m == "nosync" || m == "both";
      if (!o.synced && !o.nosync) die("--mode takes synced, nosync or both");
    } else if (!a.empty() && a[0] == '-') {
      die("usage: trn_bench [--reps N] [--mode synced|nosync|both] [DIRECTORY]");
    } else {
      o.dir = a;
    }
  }
  std::vector<Result> synced, nosync;
  // All measuring is done before any table is printed, so a failure in the second mode also loses
  // the results of the first.
  if (o.synced) synced = run_mode(o, true);
  if (o.nosync) nosync = run_mode(o, false);
  if (o.synced) print("Synced commits: Trn syncing on, SQLite synchronous=FULL", synced);
  if (o.nosync) print("Syncing off: Trn with TRN_SYNC=0, SQLite synchronous=OFF", nosync);
  return 0;
}

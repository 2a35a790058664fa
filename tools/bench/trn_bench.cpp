// trn_bench: the same work on the built-in engine and on SQLite (a file
// database, journal_mode=DELETE, synchronous=NORMAL, no indexes), timed in
// one run, with the ratio of the two for each task.
//
//   trn_bench [DIRECTORY]      work files go to DIRECTORY (default /tmp)
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dbms/sqlengine/trn.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds(const std::function<void()> &work) {
  auto start = clock_type::now();
  work();
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "trn_bench: %s\n", what.c_str());
  std::exit(1);
}

// ---- built-in engine

struct Trn {
  trn_database *db = nullptr;

  explicit Trn(const std::string &path) {
    std::remove(path.c_str());
    trn_database *sys = nullptr;
    trn_open(&sys, "@SYSTEM");
    run_on(sys, "CREATE DATABASE '" + path + "'");
    if (trn_open(&db, path.c_str())) die("cannot open " + path);
  }
  ~Trn() { trn_close(db); }

  static void run_on(trn_database *d, const std::string &sql) {
    trn_statement *st = nullptr;
    int rc = trn_stmt_new(d, &st, "");
    if (!rc) rc = trn_prepare(st, sql.c_str());
    if (!rc) rc = trn_execute(st, nullptr);
    if (st) trn_stmt_free(st);
    if (rc) die("engine error " + std::to_string(rc) + " in: " + sql);
  }
  void exec(const std::string &sql) { run_on(db, sql); }

  // Inserts rows of integers through one prepared statement.
  void insert_ints(const std::string &table, int columns, int count,
                   const std::function<int32_t(int, int)> &value, bool commit_each) {
    std::string sql = "INSERT INTO " + table + " VALUES (";
    for (int c = 0; c < columns; ++c) sql += (c ? ", :v" : ":v") + std::to_string(c);
    sql += ")";
    trn_statement *st = nullptr;
    if (trn_stmt_new(db, &st, "") || trn_prepare(st, sql.c_str())) die("prepare " + sql);
    std::vector<int32_t> vals(static_cast<size_t>(columns));
    std::vector<int16_t> ind(static_cast<size_t>(columns), 0);
    std::vector<trn_host_item> items(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
      items[size_t(c)] = trn_host_item{TRN_INTEGER, 4, &vals[size_t(c)], &ind[size_t(c)], ""};
    trn_host_list list{int16_t(columns), int16_t(columns), items.data()};
    for (int i = 0; i < count; ++i) {
      for (int c = 0; c < columns; ++c) vals[size_t(c)] = value(i, c);
      if (int rc = trn_execute(st, &list)) die("insert error " + std::to_string(rc));
      if (commit_each) trn_commit(db);
    }
    trn_stmt_free(st);
    trn_commit(db);
  }

  // Runs a query and reads every row; the number of rows.
  long query(const std::string &sql, int columns) {
    trn_statement *st = nullptr;
    if (trn_stmt_new(db, &st, "") || trn_prepare(st, sql.c_str()) || trn_execute(st, nullptr))
      die("engine error " + std::to_string(trn_execute(st, nullptr)) + " in: " + sql);
    std::vector<int32_t> vals(static_cast<size_t>(columns));
    std::vector<int16_t> ind(static_cast<size_t>(columns), 0);
    std::vector<trn_host_item> items(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
      items[size_t(c)] = trn_host_item{TRN_INTEGER, 4, &vals[size_t(c)], &ind[size_t(c)], ""};
    trn_host_list list{int16_t(columns), int16_t(columns), items.data()};
    long n = 0;
    int rc;
    while ((rc = trn_fetch(st, &list)) == 0) ++n;
    if (rc != TRN_E_NOMORE) die("fetch error " + std::to_string(rc));
    trn_stmt_free(st);
    return n;
  }
};

// ---- SQLite

struct Lite {
  sqlite3 *db = nullptr;
  explicit Lite(const std::string &path) {
    std::remove(path.c_str());
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) die("cannot open " + path);
    exec("PRAGMA journal_mode=DELETE");
    exec("PRAGMA synchronous=NORMAL");
    exec("PRAGMA automatic_index=OFF");
  }
  ~Lite() { sqlite3_close(db); }
  void exec(const std::string &sql) {
    char *err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) die(std::string("sqlite: ") + err);
  }
  void insert_ints(const std::string &table, int columns, int count,
                   const std::function<int32_t(int, int)> &value, bool commit_each) {
    std::string sql = "INSERT INTO " + table + " VALUES (";
    for (int c = 0; c < columns; ++c) sql += c ? ", ?" : "?";
    sql += ")";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    if (!commit_each) exec("BEGIN");
    for (int i = 0; i < count; ++i) {
      for (int c = 0; c < columns; ++c) sqlite3_bind_int(st, c + 1, value(i, c));
      if (sqlite3_step(st) != SQLITE_DONE) die("sqlite insert");
      sqlite3_reset(st);
    }
    if (!commit_each) exec("COMMIT");
    sqlite3_finalize(st);
  }
  long query(const std::string &sql, int columns) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
    long n = 0;
    volatile long sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++n;
      for (int c = 0; c < columns; ++c) sink = sink + sqlite3_column_int(st, c);
    }
    sqlite3_finalize(st);
    return n;
  }
};

struct Result {
  const char *task;
  double trn, lite;
  const char *limit;  // the engine's own limit that costs time here
};

int32_t scramble(int i) { return int32_t((uint32_t(i) * 2654435761u) % 100000u); }

}  // namespace

int main(int argc, char **argv) {
  std::string dir = argc > 1 ? argv[1] : "/tmp";
  std::string trn_path = dir + "/trn_bench.db", lite_path = dir + "/trn_bench.sqlite";
  std::vector<Result> results;
  {
    Trn t(trn_path);
    Lite l(lite_path);
    const char *schema[] = {"CREATE TABLE ins (a INT, b INT, c INT)", "CREATE TABLE one (a INT, b INT)",
                            "CREATE TABLE big (a INT, b INT, g INT)", "CREATE TABLE j1 (a INT, b INT)",
                            "CREATE TABLE j2 (a INT, c INT)"};
    for (const char *s : schema) {
      t.exec(s);
      l.exec(s);
    }
    t.exec("CREATE TABLE dummy (x INT)");  // the engine commits around CREATE TABLE
    auto row3 = [](int i, int c) { return c == 0 ? i : c == 1 ? scramble(i) : i % 100; };

    results.push_back({"10,000 inserts in one transaction",
                       seconds([&] { t.insert_ints("ins", 3, 10000, row3, false); }),
                       seconds([&] { l.insert_ints("ins", 3, 10000, row3, false); }), ""});
    results.push_back({"1,000 single-row transactions",
                       seconds([&] { t.insert_ints("one", 2, 1000, row3, true); }),
                       seconds([&] { l.insert_ints("one", 2, 1000, row3, true); }), ""});

    t.insert_ints("big", 3, 100000, row3, false);
    l.insert_ints("big", 3, 100000, row3, false);
    auto jrow = [](int i, int c) { return c == 0 ? int32_t((uint32_t(i) * 7919u) % 1000u) : i % 1000; };
    t.insert_ints("j1", 2, 1000, jrow, false);
    l.insert_ints("j1", 2, 1000, jrow, false);
    t.insert_ints("j2", 2, 1000, jrow, false);
    l.insert_ints("j2", 2, 1000, jrow, false);

    auto both = [&](const char *task, const std::string &sql, int columns, const char *limit) {
      long nt = 0, nl = 0;
      double a = seconds([&] { nt = t.query(sql, columns); });
      double b = seconds([&] { nl = l.query(sql, columns); });
      if (nt != nl) die(std::string(task) + ": row counts differ");
      results.push_back({task, a, b, limit});
    };
    both("full-scan SELECT with a predicate, 100,000 rows", "SELECT a, b FROM big WHERE b < 5000 AND g > 10", 2,
         "every FROM table is copied through a temporary table first");
    both("1,000 x 1,000 join, selective predicate",
         "SELECT j1.a, j2.c FROM j1, j2 WHERE j1.a = j2.a AND j2.c < 100", 2,
         "no indexes: nested loops over the filtered copies");
    both("GROUP BY with aggregates, 100,000 rows", "SELECT g, COUNT(*), SUM(b), MAX(a) FROM big GROUP BY g", 4,
         "grouping sorts the rows on disk with a 64 KB sort budget");
    both("ORDER BY, 100,000 rows", "SELECT a, b FROM big ORDER BY b", 2,
         "rows sorted on disk with a 64 KB sort budget");
  }
  std::remove(trn_path.c_str());
  std::remove(lite_path.c_str());
  std::printf("%-50s %10s %10s %8s\n", "task", "Trn s", "SQLite s", "ratio");
  for (const Result &r : results)
    std::printf("%-50s %10.4f %10.4f %8.2f%s%s\n", r.task, r.trn, r.lite, r.trn / r.lite, *r.limit ? "  " : "",
                r.limit);
  return 0;
}

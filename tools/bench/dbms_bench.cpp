// dbms_bench: the built-in engine through its call interface and through
// DBMS statements of the database manager, the same work timed both ways,
// with the ratio of the two for each task.
//
//   dbms_bench [DIRECTORY]      work files go to DIRECTORY (default /tmp)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "dbms/dbms.h"
#include "dbms/manager.h"
#include "dbms/sqlengine/trn.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "tools/bench/array_screen.h"
#include "tools/common/tool_usage.h"

namespace {

constexpr int kInserts = 10000;
constexpr int kScanRows = 100000;
// Rows per page: the occurrences of each array on the page screen.
constexpr int kPage = 1000;
// Elements each array shows; the rest of its occurrences scroll.
constexpr int kShown = 10;

double seconds(const std::function<void()> &work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "dbms_bench: %s\n", what.c_str());
  std::exit(1);
}

void run_on(trn_database *d, const std::string &sql) {
  trn_statement *st = nullptr;
  int rc = trn_stmt_new(d, &st, "");
  if (!rc) rc = trn_prepare(st, sql.c_str());
  if (!rc) rc = trn_execute(st, nullptr);
  if (st) trn_stmt_free(st);
  if (rc) die("engine error " + std::to_string(rc) + " in: " + sql);
}

void make_database(const std::string &path) {
  std::remove(path.c_str());
  trn_database *sys = nullptr;
  if (trn_open(&sys, "@SYSTEM")) die("cannot open the system database");
  run_on(sys, "CREATE DATABASE '" + path + "'");
  trn_close(sys);
  trn_database *db = nullptr;
  if (trn_open(&db, path.c_str())) die("cannot open " + path);
  run_on(db, "CREATE TABLE ins (a INT, b INT, c INT)");
  run_on(db, "CREATE TABLE big (a INT, b INT, g INT)");
  trn_close(db);
}

int32_t scramble(int i) { return int32_t((uint32_t(i) * 2654435761u) % 100000u); }

// The engine's call interface: one INSERT executed per row, one commit.
void api_inserts(trn_database *db, const char *table, int count) {
  trn_statement *st = nullptr;
  std::string sql = std::string("INSERT INTO ") + table + " VALUES (:a, :b, :c)";
  if (trn_stmt_new(db, &st, "") || trn_prepare(st, sql.c_str())) die("prepare");
  int32_t v[3];
  int16_t ind[3] = {0, 0, 0};
  trn_host_item items[3];
  for (int c = 0; c < 3; ++c) items[c] = trn_host_item{TRN_INTEGER, 4, &v[c], &ind[c], ""};
  trn_host_list list{3, 3, items};
  for (int i = 0; i < count; ++i) {
    v[0] = i;
    v[1] = scramble(i);
    v[2] = i % 100;
    if (int rc = trn_execute(st, &list)) die("insert error " + std::to_string(rc));
  }
  trn_stmt_free(st);
  trn_commit(db);
}

long api_scan(trn_database *db) {
  trn_statement *st = nullptr;
  if (trn_stmt_new(db, &st, "") || trn_prepare(st, "SELECT a, b FROM big") || trn_execute(st, nullptr))
    die("scan");
  int32_t v[2];
  int16_t ind[2] = {0, 0};
  trn_host_item items[2] = {{TRN_INTEGER, 4, &v[0], &ind[0], ""}, {TRN_INTEGER, 4, &v[1], &ind[1], ""}};
  trn_host_list list{2, 2, items};
  long n = 0;
  int rc;
  while ((rc = trn_fetch(st, &list)) == 0) ++n;
  if (rc != TRN_E_NOMORE) die("fetch error " + std::to_string(rc));
  trn_stmt_free(st);
  return n;
}

void statement(const std::string &text, bool end_ok = false) {
  dm_dbms_noexp(text.c_str());
  long rc = dbm_var_int(DBM_VAR_RETCODE, 1);
  if (rc != 0 && !(end_ok && rc == DM_NO_MORE_ROWS)) die("rc " + std::to_string(rc) + " in: " + text);
}

void dbms_inserts(const char *table, int count) {
  statement(std::string("DECLARE CURSOR ins FOR INSERT INTO ") + table + " VALUES (:a, :b, :c)");
  for (int i = 0; i < count; ++i)
    statement("EXECUTE ins USING " + std::to_string(i) + ", " + std::to_string(scramble(i)) + ", " +
              std::to_string(i % 100));
  statement("COMMIT");
  statement("CLOSE CURSOR ins");
}

// The page screen, "pa" and "pb" of kPage occurrences each, made current.
void open_page_screen() {
  const std::string error = fw::bench::open_array_screen({{2, "pa"}, {20, "pb"}}, {12, kShown, kPage});
  if (!error.empty()) die(error);
}

// Pages of kPage rows into the two arrays of the page screen; the rows seen.
long dbms_scan() {
  statement("DECLARE CURSOR scan FOR SELECT a, b FROM big");
  statement("WITH CURSOR scan ALIAS pa, pb");
  statement("EXECUTE scan", true);
  long rows = dbm_var_int(DBM_VAR_ROWCOUNT, 1);
  // The first page fills every occurrence, the scrolled-off ones too.
  char last[32] = "";
  if (rows != kPage || sm_i_getfield(last, "pa", kPage) < 0 || !*last)
    die("the first page holds " + std::to_string(rows) + " rows");
  for (;;) {
    dm_dbms_noexp("CONTINUE scan");
    long rc = dbm_var_int(DBM_VAR_RETCODE, 1);
    if (rc == DM_NO_MORE_ROWS) break;
    if (rc != 0) die("CONTINUE: " + std::to_string(rc));
    rows += dbm_var_int(DBM_VAR_ROWCOUNT, 1);
  }
  statement("CLOSE CURSOR scan");
  return rows;
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage("usage: dbms_bench [DIRECTORY]\nTimes the same work on the built-in engine through its call interface and through\nDBMS statements, with the ratio of the two; work files go to DIRECTORY (/tmp).\n");
  std::string dir = argc > 1 ? argv[1] : "/tmp";
  std::string path = dir + "/dbms_bench.db";
  make_database(path);

  dm_dbi_init();
  for (const app_engine_row *row = app_db_engines(); row && row->name; ++row)
    if (dm_init(row->name, row->support, row->integer, row->text) != 0) die("engine " + std::string(row->name));
  dm_dbi_init_2();
  open_page_screen();

  // The scanned table, filled once through the engine.
  trn_database *db = nullptr;
  if (trn_open(&db, path.c_str())) die("cannot open " + path);
  api_inserts(db, "big", kScanRows);

  double api_ins = seconds([&] { api_inserts(db, "ins", kInserts); });
  long api_rows = 0;
  double api_sc = seconds([&] { api_rows = api_scan(db); });
  trn_close(db);

  // The manager's connection opens after the engine's own handle closed; the
  // built-in engine is made the default one, as it is not the first set up.
  statement("WITH ENGINE trn");
  statement("DECLARE CONNECTION c1 WITH DATABASE='" + path + "'");
  double dm_ins = seconds([&] { dbms_inserts("ins", kInserts); });
  long dm_rows = 0;
  double dm_sc = seconds([&] { dm_rows = dbms_scan(); });
  if (api_rows != kScanRows || dm_rows != kScanRows)
    die("rows differ: " + std::to_string(api_rows) + " and " + std::to_string(dm_rows));
  statement("CLOSE CONNECTION c1");
  dm_reset(nullptr);
  std::remove(path.c_str());

  std::printf("%-58s %10s %10s %8s\n", "task", "engine s", "DBMS s", "ratio");
  std::printf("%-58s %10.4f %10.4f %8.2f\n", "10,000 inserts, one INSERT cursor executed with USING", api_ins, dm_ins,
              dm_ins / api_ins);
  std::printf("%-58s %10.4f %10.4f %8.2f\n", "full-scan SELECT, 100,000 rows, 1,000-row pages", api_sc, dm_sc,
              dm_sc / api_sc);
  return 0;
}

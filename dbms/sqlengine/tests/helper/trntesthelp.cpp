// A program the built-in engine's tests start as other processes, through
// the OS layer's process call, to share a database with them:
//   write <db> <writer> <count>     inserts rows (writer, 1..count) into t,
//                                   each in its own committed transaction
//   read <db> <rounds>              opens the database <rounds> times and
//                                   checks that each writer's rows are 1..k
//                                   with no gap (only committed rows show)
//   hold <db> <ready> <go> [die]    inserts (99, 1) and lets its pages reach
//                                   the file, writes <ready>, then commits
//                                   once <go> exists; with "die" it ends at
//                                   once instead, as if killed
// Exit status 0 when all went well; otherwise the engine error, or 100 for a
// gap or a wrong row.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dbms/sqlengine/storage.h"
#include "dbms/sqlengine/trn.h"
#include "foundation/os/os.h"
#include "tools/common/tool_usage.h"

namespace {

int run(trn_database *db, const std::string &sql, std::vector<std::pair<int, int>> *rows = nullptr) {
  trn_statement *st = nullptr;
  int rc = trn_stmt_new(db, &st, "");
  if (!rc) rc = trn_prepare(st, sql.c_str());
  if (!rc) rc = trn_execute(st, nullptr);
  if (!rc && rows) {
    int32_t v[2] = {0, 0};
    int16_t ind[2] = {0, 0};
    trn_host_item items[2] = {{TRN_INTEGER, 4, &v[0], &ind[0], ""}, {TRN_INTEGER, 4, &v[1], &ind[1], ""}};
    trn_host_list out{2, 2, items};
    while ((rc = trn_fetch(st, &out)) == 0) rows->emplace_back(v[0], v[1]);
    if (rc == TRN_E_NOMORE) rc = 0;
  }
  if (st) trn_stmt_free(st);
  return rc;
}

bool exists(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

int fail(const char *what, int rc) {
  std::fprintf(stderr, "trntesthelp: %s: error %d\n", what, rc);
  return rc ? rc : 100;
}

int write(const char *path, int writer, int count) {
  trn_database *db = nullptr;
  if (int rc = trn_open(&db, path)) return fail("open", rc);
  for (int i = 1; i <= count; ++i) {
    std::string sql = "INSERT INTO t VALUES (" + std::to_string(writer) + ", " + std::to_string(i) + ")";
    if (int rc = run(db, sql)) return fail("insert", rc);
    if (int rc = trn_commit(db)) return fail("commit", rc);
  }
  return trn_close(db);
}

int read(const char *path, int rounds) {
  for (int r = 0; r < rounds; ++r) {
    trn_database *db = nullptr;
    if (int rc = trn_open(&db, path)) return fail("open", rc);
    std::vector<std::pair<int, int>> rows;
    if (int rc = run(db, "SELECT w, n FROM t ORDER BY w, n", &rows)) return fail("select", rc);
    std::map<int, int> last;
    for (auto [w, n] : rows)
      if (n != ++last[w]) return fail("a committed row is missing or repeated", 0);
    if (int rc = trn_close(db)) return fail("close", rc);
  }
  return 0;
}

int hold(const char *path, const char *ready, const char *go, bool die) {
  trn_database *db = nullptr;
  if (int rc = trn_open(&db, path)) return fail("open", rc);
  if (int rc = run(db, "INSERT INTO t VALUES (99, 1)")) return fail("insert", rc);
  trn_db_flush_pages(db);
  if (FILE *f = std::fopen(ready, "wb")) std::fclose(f);
  if (die) std::_Exit(0);  // no commit, no close
  while (!exists(go)) rt_os_sleep_ms(5);
  if (int rc = trn_commit(db)) return fail("commit", rc);
  return trn_close(db);
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage("usage: trntesthelp write DB WRITER COUNT | read DB ROUNDS | hold DB READY GO [die]\nA helper the tests of the built-in engine start as other processes sharing a\ndatabase with them.\n");
  if (argc < 3) return 64;
  const std::string cmd = argv[1];
  if (cmd == "write" && argc == 5) return write(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (cmd == "read" && argc == 4) return read(argv[2], std::atoi(argv[3]));
  if (cmd == "hold" && (argc == 5 || argc == 6)) return hold(argv[2], argv[3], argv[4], argc == 6);
  return 64;
}

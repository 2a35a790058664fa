// Fuzz target: the built-in SQL engine's lexer, parser and name resolution,
// one statement prepared against a small database.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbms/sqlengine/trn.h"

namespace {

trn_database *g_db = nullptr;
std::string g_path;

// The database and its journals go when the fuzzer ends.
void remove_database() {
  const size_t slash = g_path.rfind('/');
  std::remove(g_path.c_str());
  for (const char *j : {"j0", "j1"})
    std::remove((g_path.substr(0, slash + 1) + j + g_path.substr(slash + 1)).c_str());
}

int run(trn_database *on, const char *sql) {
  trn_statement *st = nullptr;
  int rc = trn_stmt_new(on, &st, "");
  if (!rc) rc = trn_prepare(st, sql);
  if (!rc) rc = trn_execute(st, nullptr);
  if (st) trn_stmt_free(st);
  return rc;
}

// A database with two related tables, so names resolve and joins plan.
bool open_database() {
  g_path = "/tmp/fw-fuzz-sql-" + std::to_string(getpid()) + ".db";
  const std::string &path = g_path;
  remove_database();
  std::atexit(remove_database);
  trn_database *sys = nullptr;
  if (trn_open(&sys, "@SYSTEM") != 0) return false;
  if (run(sys, ("CREATE DATABASE '" + path + "'").c_str()) != 0) return false;
  if (trn_open(&g_db, path.c_str()) != 0) return false;
  run(g_db, "CREATE TABLE t (a INTEGER NOT NULL, b CHAR(20), c FLOAT, d DATE, PRIMARY KEY (a))");
  run(g_db, "CREATE TABLE u (a INTEGER, e SMALLINT, f CHAR(8))");
  run(g_db, "INSERT INTO t VALUES (1, 'x', 1.5, '2020/01/02')");
  run(g_db, "COMMIT WORK");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = open_database();
  if (!ready) return 0;
  const std::string sql(reinterpret_cast<const char *>(data), size);
  trn_statement *st = nullptr;
  if (trn_stmt_new(g_db, &st, "") != 0) return 0;
  trn_prepare(st, sql.c_str());
  trn_stmt_free(st);
  trn_clear_error();
  return 0;
}

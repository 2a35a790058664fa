// Fuzz target: the built-in SQL engine end to end. Each input is one
// statement, prepared and executed against a small database whose tables
// have a column of every type, its rows fetched, and then rolled back, so
// every input starts from the same data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/sqlengine/storage.h"
#include "dbms/sqlengine/trn.h"
#include "foundation/os/os.h"

namespace {

trn_database *g_db = nullptr;
std::string g_path;
long g_inputs = 0;

std::string journal(int digit) {
  const size_t slash = g_path.rfind('/');
  return g_path.substr(0, slash + 1) + "j" + char('0' + digit) + g_path.substr(slash + 1);
}

// The database and its journals go when the fuzzer ends.
void remove_database() {
  std::remove(g_path.c_str());
  std::remove(journal(0).c_str());
  std::remove(journal(1).c_str());
}

int run(trn_database *on, const char *sql) {
  trn_statement *st = nullptr;
  int rc = trn_stmt_new(on, &st, "");
  if (!rc) rc = trn_prepare(st, sql);
  if (!rc) rc = trn_execute(st, nullptr);
  if (st) trn_stmt_free(st);
  return rc;
}

const char *const kSetup[] = {
    "CREATE TABLE t (a INT NOT NULL, b CHAR(20), c FLOAT, d DOUBLE, e DATETIME, g LONG, PRIMARY KEY (a))",
    "CREATE TABLE u (a INT, b CHAR(8) NOT NULL, c DOUBLE, UNIQUE (b), FOREIGN KEY (a) REFERENCES t (a))",
    "INSERT INTO t VALUES (1, 'x', 1.5, 2.25, '2020/01/02 03:04:05', 7)",
    "INSERT INTO t VALUES (2, NULL, -0.5, NULL, '1999/12/31 23:59:59', NULL)",
    "INSERT INTO t VALUES (3, 'zz', NULL, 1E300, NULL, -2147483647)",
    "INSERT INTO u VALUES (1, 'p', 0.125)",
    "INSERT INTO u VALUES (NULL, 'q', NULL)",
    "INSERT INTO u VALUES (3, 'r', -4)",
};

// A database of two related tables with every column type and some NULLs.
bool open_database() {
  g_path = std::string(fw::os::temp_dir()) + "/fuzz-sql.db";
  remove_database();
  std::atexit(remove_database);
  trn_set_lock_wait(0);  // nothing else uses it
  trn_set_sync(0);       // the disk is not what is fuzzed
  trn_database *sys = nullptr;
  if (trn_open(&sys, "@SYSTEM") != 0) return false;
  if (run(sys, ("CREATE DATABASE '" + g_path + "'").c_str()) != 0) return false;
  if (trn_open(&g_db, g_path.c_str()) != 0) return false;
  for (const char *s : kSetup)
    if (run(g_db, s) != 0) return false;
  return trn_commit(g_db) == 0;
}

// Every host variable gets a text that reads as a number and as nothing else.
int execute(trn_statement *st) {
  std::vector<trn_host_item> items(st->hostvars.count);
  static char text[] = "2";
  static int16_t ind = 0;
  for (trn_host_item &h : items) h = trn_host_item{TRN_CHAR, 1, text, &ind, ""};
  trn_host_list in{int16_t(items.size()), int16_t(items.size()), items.data()};
  return trn_execute(st, items.empty() ? nullptr : &in);
}

void fetch_all(trn_statement *st) {
  trn_host_list probe{0, 0, nullptr};
  trn_describe(st, &probe);
  std::vector<trn_host_item> items(size_t(probe.count > 0 ? probe.count : 0));
  std::vector<std::vector<char>> buffers(items.size());
  std::vector<int16_t> ind(items.size());
  trn_host_list out{int16_t(items.size()), int16_t(items.size()), items.data()};
  trn_describe(st, &out);
  for (size_t i = 0; i < items.size(); ++i) {
    trn_host_item &h = items[i];
    if (h.type < TRN_SMALLINT || h.type > TRN_CHAR) h.type = TRN_CHAR;
    if (h.length < 0 || h.length > 1024) h.length = 1024;
    buffers[i].assign(size_t(h.length) + sizeof(trn_calendar) + 16, 0);
    h.value = buffers[i].data();
    h.indicator = &ind[i];
  }
  for (int n = 0; n < 10000 && trn_fetch(st, &out) == 0; ++n) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = open_database();
  if (!ready) return 0;
  const std::string sql(reinterpret_cast<const char *>(data), size);
  trn_statement *st = nullptr;
  if (trn_stmt_new(g_db, &st, "") != 0) return 0;
  // Files named by the input are not the fuzzer's to make or remove.
  if (trn_prepare(st, sql.c_str()) == 0 && st->body->kind != SK_CREATE_DB && st->body->kind != SK_DROP_DB &&
      execute(st) == 0)
    fetch_all(st);
  trn_stmt_free(st);
  // Back to the same data for the next input; a fresh journal now and then.
  if (trn_rollback(g_db) != 0) std::abort();
  if (++g_inputs % 1000 == 0) {
    if (trn_close(g_db) != 0 || trn_open(&g_db, g_path.c_str()) != 0) std::abort();
  }
  trn_clear_error();
  return 0;
}

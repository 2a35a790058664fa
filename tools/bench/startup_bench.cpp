// startup_bench: how long formwork takes to show the sample application's
// first screen, and how long a query takes to fill a 100-row scrolling
// array. A program, not a test: it prints the numbers.
//
//   startup_bench [RUNS]        RUNS start-ups (20 by default)
//
// Start-up: formwork runs on the sample in a pseudo-terminal of 24x80 with
// TERM=xterm and the run-time files of the build (../share beside this
// program); the time is from just before it is started to the last byte of
// its first refresh, the output before it falls silent waiting for a key.
// Then the same start-up under the model driver (no terminal), to the first
// dump of the main screen. The bytes written for the first screen and for a
// Tab to the next field are counted.
// The query: "SQL SELECT" of 100 rows into three arrays of 10 elements
// scrolling to 100 occurrences, on the built-in engine, and on SQLite
// through ODBC where the build wrote its data source.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "dbms/dbms.h"
#include "dbms/manager.h"
#include "dbms/sqlengine/trn.h"
#include "executive/field_values.h"
#include "tools/bench/array_screen.h"
#include "tools/common/tool_usage.h"

namespace {

using Clock = std::chrono::steady_clock;

// The refresh has ended when the output has been silent this long.
constexpr int kSilenceMs = 400;
constexpr int kRows = 100;      // rows of the query, occurrences of each array
constexpr int kShown = 10;      // elements each array shows
constexpr int kQueries = 200;   // queries timed for the average

[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "startup_bench: %s\n", what.c_str());
  std::exit(1);
}

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// One start-up: the milliseconds to the last byte of the first refresh.
// The output until it falls silent; the time of its last byte in `last`.
std::string read_until_silent(int master, Clock::time_point &last) {
  std::string seen;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, kSilenceMs) <= 0) break;
    char buf[8192];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    last = Clock::now();
    seen.append(buf, size_t(n));
  }
  return seen;
}

struct StartUp {
  double ms;            // to the last byte of the first refresh
  size_t screen_bytes;  // the bytes of the first screen
  size_t tab_bytes;     // the bytes a Tab to the next field writes
};

StartUp one_start(const std::string &bin, const std::string &share, const std::string &work) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 24;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) die("no pseudo-terminal");
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=xterm", "SMVARS=" + share + "/smvars.bin",
                                  "SMPATH=" + share, "SMFLIBS=demo.lib", "SMINITVORL=accounts"};
  std::vector<char *> envp;
  for (std::string &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string program = bin + "/formwork";
  char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>("main"), nullptr};
  const Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid < 0) die("cannot fork");
  if (pid == 0) {
    close(master);
    if (login_tty(slave) != 0 || chdir(work.c_str()) != 0) _exit(127);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  close(slave);
  Clock::time_point last = start, after_tab = start;
  const std::string seen = read_until_silent(master, last);
  std::string tab;
  if (write(master, "\t", 1) == 1) tab = read_until_silent(master, after_tab);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  if (seen.find("Name of the customer") == std::string::npos)
    die("the first screen did not appear; the output was:\n" + seen);
  return {ms_between(start, last), seen.size(), tab.size()};
}

// One start-up under the model driver: the milliseconds from the start to
// the first dump of the main screen (its labels, box and widgets made).
double one_model_start(const std::string &bin, const std::string &share, const std::string &work) {
  const std::string input = work + "/model_in.txt", dump = work + "/model_dump.jsonl";
  std::ofstream(input) << "dump main\nkey EXIT\n";
  unlink(dump.c_str());
  std::vector<std::string> env = {"PATH=/usr/bin:/bin",   "SMTERM=model",          "SMVARS=" + share + "/smvars.bin",
                                  "SMPATH=" + share,      "SMFLIBS=demo.lib",      "SMINITVORL=accounts",
                                  "FW_PI_DRIVER=model",   "FW_PI_INPUT=" + input,  "FW_PI_DUMP=" + dump};
  std::vector<char *> envp;
  for (std::string &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string program = bin + "/formwork";
  char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>("main"), nullptr};
  const Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid < 0) die("cannot fork");
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || chdir(work.c_str()) != 0) _exit(127);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  // The dump line is written whole and flushed: its newline ends the wait.
  Clock::time_point seen{};
  int status = 0;
  for (;;) {
    std::ifstream in(dump);
    std::string line;
    if (std::getline(in, line) && !in.eof()) {
      seen = Clock::now();
      break;
    }
    if (waitpid(pid, &status, WNOHANG) == pid) die("formwork ended before its first dump (status " +
                                                   std::to_string(WEXITSTATUS(status)) + ")");
    usleep(200);
  }
  waitpid(pid, &status, 0);
  std::ifstream in(dump);
  std::string line;
  std::getline(in, line);
  if (line.find("\"label\":\"main\"") == std::string::npos || line.find("Ada Lovelace") == std::string::npos)
    die("the model driver's first dump is not the main screen: " + line);
  return ms_between(start, seen);
}

// The three arrays the query fills: kShown elements shown, kRows occurrences.
void open_array_screen() {
  const std::string error =
      fw::bench::open_array_screen({{2, "oid"}, {20, "item"}, {40, "qty"}}, {16, kShown, kRows});
  if (!error.empty()) die(error);
}

// An empty database of the built-in engine.
void make_trn_database(const std::string &path) {
  trn_database *sys = nullptr;
  trn_statement *st = nullptr;
  if (trn_open(&sys, "@SYSTEM")) die("cannot open the system database");
  const std::string sql = "CREATE DATABASE '" + path + "'";
  int rc = trn_stmt_new(sys, &st, "");
  if (!rc) rc = trn_prepare(st, sql.c_str());
  if (!rc) rc = trn_execute(st, nullptr);
  if (st) trn_stmt_free(st);
  trn_close(sys);
  if (rc) die("cannot make " + path);
}

void statement(const std::string &text) {
  dm_dbms_noexp(text.c_str());
  long rc = dbm_var_int(DBM_VAR_RETCODE, 1);
  if (rc != 0) die("rc " + std::to_string(rc) + " in: " + text);
}

// The table of the query on the current connection, kRows rows and as many
// again that the query leaves out.
void fill_table() {
  statement("RUN CREATE TABLE lines (oid INTEGER, item CHAR(16), qty INTEGER, kept INTEGER)");
  statement("BEGIN");
  for (int i = 0; i < 2 * kRows; ++i)
    statement("RUN INSERT INTO lines VALUES (" + std::to_string(1000 + i) + ", 'item " + std::to_string(i) + "', " +
              std::to_string(i % 7 + 1) + ", " + std::to_string(i % 2) + ")");
  statement("COMMIT");
}

// The average milliseconds of one query filling the arrays.
double time_query() {
  const std::string sql = "SQL SELECT oid, item, qty FROM lines WHERE kept = 0 ORDER BY oid";
  statement(sql);  // once before the clock: the first statement prepares the engine's caches
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kQueries; ++i) statement(sql);
  const double ms = ms_between(start, Clock::now()) / kQueries;
  char last[32] = "";
  if (dbm_var_int(DBM_VAR_ROWCOUNT, 1) != kRows || sm_i_getfield(last, "oid", kRows) < 0 ||
      std::string(last) != std::to_string(1000 + 2 * kRows - 2))
    die("the query did not fill the arrays (" + std::to_string(dbm_var_int(DBM_VAR_ROWCOUNT, 1)) + " rows, last " +
        last + ")");
  return ms;
}

std::string directory_of(const char *path) {
  char resolved[4096];
  ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
  std::string p = n > 0 ? std::string(resolved, size_t(n)) : std::string(path);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage("usage: startup_bench [RUNS]\nTimes formwork from its start to the first screen of the sample in a\npseudo-terminal (RUNS start-ups, 20 by default), and a query filling scrolling arrays.\n");
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  if (runs < 1) die("usage: startup_bench [RUNS]");
  const std::string bin = directory_of(argv[0]), share = bin + "/../share";
  char pattern[] = "/tmp/fwbenchXXXXXX";
  if (!mkdtemp(pattern)) die("cannot make a work directory");
  const std::string work = pattern;

  std::vector<double> starts;
  StartUp bytes{};
  for (int i = 0; i < runs; ++i) {
    bytes = one_start(bin, share, work);
    starts.push_back(bytes.ms);
  }
  std::sort(starts.begin(), starts.end());
  std::printf("start-up to the first screen drawn (%d runs): median %.1f ms, fastest %.1f ms, slowest %.1f ms\n",
              runs, starts[starts.size() / 2], starts.front(), starts.back());
  std::printf("bytes to the terminal: first screen %zu, a Tab to the next field %zu\n", bytes.screen_bytes,
              bytes.tab_bytes);
  std::vector<double> model;
  for (int i = 0; i < runs; ++i) model.push_back(one_model_start(bin, share, work));
  std::sort(model.begin(), model.end());
  const double model_median = model[model.size() / 2];
  std::printf("start-up to the first dump under the model driver (%d runs): median %.1f ms, fastest %.1f ms, "
              "slowest %.1f ms (%.2f times the character display)\n",
              runs, model_median, model.front(), model.back(), model_median / starts[starts.size() / 2]);

  // The driver manager reads where its lists are once, as it starts.
  const bool have_sqlite = bool(std::ifstream(share + "/odbcinst.ini"));
  if (have_sqlite) {
    std::ofstream(work + "/odbc.ini") << "[fwbench]\nDriver=FwDemoSQLite\nDatabase=" << work << "/bench.sqlite\n";
    setenv("ODBCSYSINI", share.c_str(), 1);
    setenv("ODBCINI", (work + "/odbc.ini").c_str(), 1);
  }
  dm_dbi_init();
  for (const app_engine_row *row = app_db_engines(); row && row->name; ++row)
    if (dm_init(row->name, row->support, row->integer, row->text) != 0) die("engine " + std::string(row->name));
  dm_dbi_init_2();
  open_array_screen();

  const std::string trn_db = work + "/bench.db";
  make_trn_database(trn_db);
  statement("WITH ENGINE trn");
  statement("DECLARE CONNECTION t WITH DATABASE='" + trn_db + "'");
  fill_table();
  std::printf("query filling a %d-row scrolling array, built-in engine: %.3f ms\n", kRows, time_query());
  statement("CLOSE CONNECTION t");

  if (have_sqlite) {
    statement("WITH ENGINE odbc");
    statement("DECLARE CONNECTION s WITH DATASOURCE=fwbench");
    fill_table();
    std::printf("query filling a %d-row scrolling array, SQLite through ODBC: %.3f ms\n", kRows, time_query());
    statement("CLOSE CONNECTION s");
  } else {
    std::printf("SQLite through ODBC: no data source (the build found no SQLite ODBC driver)\n");
  }
  dm_reset(nullptr);
  const std::string cmd = "rm -rf '" + work + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "startup_bench: could not remove %s\n", work.c_str());
  return 0;
}

// report_bench: a listing of ROWS rows (10,000 by default) with a page
// header carrying the page number, run by fwreport on the built-in engine
// and, where the build wrote the sample's ODBC driver list, on SQLite
// through ODBC; to text, to PostScript and (where the PDF library is built)
// to PDF. Beside each, a peer on the same rows fetched with fwsql: `pr -l 66`
// for text, `enscript` for PostScript, `enscript | ps2pdf` for PDF. A program,
// not a test: one line per output with both pages per second and their ratio.
//
//   report_bench [ROWS]
//
// Each figure is the best of three runs of the whole program (start-up,
// query, output), the peers' fetch included.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "dbms/dbms.h"
#include "dbms/manager.h"
#include "dbms/sqlengine/trn.h"
#include "tools/common/tool_usage.h"

// Builds a report library and a filled `items` table in a temporary directory, then times fwreport
// against shell pipelines that print the same rows. main sets the environment and calls
// Bench::library() first, since the programs started later inherit the one and open the other. It
// fills the databases in-process, closes those connections, and times each peer through
// best_seconds(). Bench::line() then runs fwreport for an engine and output kind and prints it
// beside the stored peer figures. A failed setup step or fwreport run ends the program through
// die(), while a failed peer only loses its lines.
extern char **environ;

namespace {

constexpr const char *kUsage =
    "usage: report_bench [ROWS]\n"
    "Runs a listing of ROWS rows (10000 by default) with a page header and page\n"
    "number through fwreport on the built-in engine, and on SQLite through ODBC\n"
    "where the build wrote the sample's driver list, to text, PostScript and PDF;\n"
    "beside each, the same rows fetched with fwsql through pr -l 66, enscript, and\n"
    "enscript with ps2pdf. Prints pages per second of both and their ratio.\n";

constexpr int kRuns = 3;

// The listing: "head" (title and page number) on every page, "row" once per
// row of the query.
constexpr const char *kScreen = R"(S: bench
file version 1876 type 0 lock 0 format 256
record 1 screen
  item rows 4 cols 70 attr 0x0000 sflags2 0x80 border-attr 0x0007 sflags 0x00000000 wkind 1
record 10 field-table
  item first-record-fields 5 elements 5 edited-fields 5 edit-bytes 0
record 11 fields
  item elements 1 row-step 0 col-step 0 row 0 col 56 attr 0x0007 length 6 flags0 0x00 flags1 0x80 flags2 0x00 numbers 1
    edit 1 "pn"
    binding placement 0 value 1 context 0 source "" init "" update ""
  item elements 1 row-step 0 col-step 0 row 1 col 0 attr 0x0007 length 8 flags0 0x00 flags1 0x80 flags2 0x00 numbers 2
    edit 1 "id"
  item elements 1 row-step 0 col-step 0 row 1 col 10 attr 0x0007 length 24 flags0 0x00 flags1 0x80 flags2 0x00 numbers 3
    edit 1 "name"
  item elements 1 row-step 0 col-step 0 row 1 col 36 attr 0x0007 length 8 flags0 0x00 flags1 0x80 flags2 0x00 numbers 4
    edit 1 "qty"
  item elements 1 row-step 0 col-step 0 row 1 col 46 attr 0x0007 length 12 flags0 0x00 flags1 0x80 flags2 0x00 numbers 5
    edit 1 "price"
record 20 texts
  item row 0 col 0 attr 0x0007 text "Listing of items"
  item row 0 col 50 attr 0x0007 text "Page"
  item row 0 col 64 attr 0x0007 text "<<head"
  item row 1 col 64 attr 0x0007 text "<<row"
record 30 screen-edits
  item
    report-stream
      report 0 0x00000000 "listing"
      format 0 0x00000000 "f"
      list 0
      action 20 0x00000000
      prop action string 0 area "head"
      detail 4 0x00000000 "d"
      prop detail string 0 sql_statement "select id, name, qty, price from items order by id"
      prop detail int 1 detail_type 15
      action 20 0x00000000
      prop action string 0 area "row"
end
)";

// Fed to fwsql on its standard input. The select has to match the sql_statement in kScreen, or the
// two sides would lay out different rows.
constexpr const char *kQuery = "select id, name, qty, price from items order by id;\n";

[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "report_bench: %s\n", what.c_str());
  std::exit(1);
}

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool exists(const std::string &path) { return bool(std::ifstream(path)); }

// Prefers the link to the running executable, which holds even when argv[0] has no directory.
// /opt/fw/bin/report_bench gives /opt/fw/bin, and a name without a slash gives a dot.
std::string directory_of(const char *path) {
  char resolved[4096];
  ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
  std::string p = n > 0 ? std::string(resolved, size_t(n)) : std::string(path);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

// Runs a program with the bench's environment, its standard error into
// `errors`; the exit status.
int run(const std::vector<std::string> &args, const std::string &errors) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so args[0] must be a path to the program. `environ` is read
  // here, at each start, so the child sees the variables main has set by then.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) die("cannot start " + args[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) die("lost " + args[0]);
  // A program ended by a signal has no exit status; 128 stands for it, so callers comparing with 0
  // see a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Calls `work` kRuns times and keeps the shortest time, which leaves out runs slowed by other load
// or a cold file cache. `work` must be repeatable, and it has to report its own failures because
// its result is ignored.
template <typename F>
double best_seconds(F &&work) {
  double best = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (s < best) best = s;
  }
  return best;
}

// Matches do not overlap, as the search resumes after the end of each one. `what` must not be
// empty: the search position would then never advance.
size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Pages of an output by its kind: form feeds of a text (a last page
// without one counts), "%%Page:" comments of PostScript, page objects of PDF,
// 66-line pages of pr, pdfinfo's count of a PDF.
int pages_of(const std::string &kind, const std::string &path) {
  const std::string text = slurp(path);
  if (kind == "text") {
    size_t n = count_of(text, "\f");
    // One more page is counted when something other than line ends follows the last form feed. In
    // "a\fb\n" the b is at 2 and the form feed at 1, so the count is 1 + 1 = 2; in "a\fb\f\n" both
    // positions are 3 and it stays 2. Line ends alone give 0.
    if (!text.empty() && text.find_last_not_of("\r\n") != text.rfind('\f')) ++n;
    return static_cast<int>(n);
  }
  // pr fills its last page up with blank lines, so the line count divides evenly: 132 lines are 2
  // pages.
  if (kind == "pr") return static_cast<int>(count_of(text, "\n") / 66);
  if (kind == "ps") return static_cast<int>(count_of(text, "%%Page:"));
  // PDF: as pdfinfo counts them (a peer's pages may sit in compressed
  // object streams).
  const std::string command = "pdfinfo '" + path + "' 2>/dev/null";
  // Stays 0 when pdfinfo cannot be run or prints no count, which callers take as no output.
  int pages = 0;
  if (FILE *in = popen(command.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, in))
      if (std::strncmp(line, "Pages:", 6) == 0) pages = std::atoi(line + 6);
    pclose(in);
  }
  return pages;
}

// The outcome is read from DBM_VAR_RETCODE right after the call, before another statement can
// replace it. Anything but 0 ends the program, so later steps can rely on the earlier ones.
void statement(const std::string &text) {
  dm_dbms_noexp(text.c_str());
  const long rc = dbm_var_int(DBM_VAR_RETCODE, 1);
  if (rc != 0) die("rc " + std::to_string(rc) + " in: " + text);
}

// The table of the listing on the current connection.
void fill_items(int rows) {
  statement("RUN CREATE TABLE items (id INTEGER, name CHAR(24), qty INTEGER, price CHAR(12))");
  statement("BEGIN");
  for (int i = 1; i <= rows; ++i) {
    char price[16];
    // Row 1 gets the price 37.01 and quantity 2; row 100 gets 3700 % 1000 = 700, so 700.00, and
    // quantity 100 % 50 + 1 = 1. The values depend on the row number alone, so both engines hold
    // the same data.
    std::snprintf(price, sizeof price, "%d.%02d", (i * 37) % 1000, i % 100);
    statement("RUN INSERT INTO items VALUES (" + std::to_string(i) + ", 'Item number " + std::to_string(i) + "', " +
              std::to_string(i % 50 + 1) + ", '" + price + "')");
  }
  statement("COMMIT");
}

// CREATE DATABASE runs as a statement on "@SYSTEM", since the new database does not exist yet.
// Each step runs only while `rc` is 0, and the result is judged after the statement and then the
// handle are released.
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

// One comparison pipeline and its result. `command` must write `file`, and `kind` picks how
// pages_of() counts it. `pages` is 0 if the peer failed; main then skips line(), whose ratio would
// otherwise divide by zero.
struct Peer {
  std::string name, command, kind, file;
  double seconds = 0;
  int pages = 0;
};

// The paths and steps shared by the runs; `bin`, `share` and `work` must be set before library()
// or line() is called.
struct Bench {
  std::string bin, share, work;
  bool pdf = false;

  std::string path(const std::string &name) const { return work + "/" + name; }

  void library() {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // f2asc reads it.
    std::ofstream(path("bench.txt")) << kScreen;
    const std::string errors = path("errors.txt");
    // run() empties errors.txt at each start and the chain stops at the first failure, so slurp()
    // reads the messages of the tool that failed.
    if (run({bin + "/f2asc", "-bf", path("bench.txt"), path("bench")}, errors) != 0 ||
        run({bin + "/fwlib", "create", path("bench.lib")}, errors) != 0 ||
        run({bin + "/fwlib", "add", path("bench.lib"), path("bench"), "bench"}, errors) != 0)
      die("cannot build the listing's library: " + slurp(errors));
  }

  // One output of fwreport against its peer's.
  void line(const char *engine, const std::vector<std::string> &connect, const char *what, const std::string &driver,
            const std::string &kind, const Peer &peer) {
    const std::string out = path(std::string("out.") + kind), errors = path("errors.txt");
    std::vector<std::string> args = {bin + "/fwreport", "-l", path("bench.lib")};
    // Each statement becomes its own -d argument, in order: the engine has to be chosen before the
    // connection is declared.
    for (const std::string &c : connect) args.insert(args.end(), {"-d", c});
    args.push_back("bench!listing driver=" + driver + " overwrite output=" + out);
    const double seconds = best_seconds([&] {
      if (run(args, errors) != 0) die(std::string("fwreport failed (") + what + ", " + engine + "): " + slurp(errors));
    });
    const int pages = pages_of(kind, out);
    if (pages < 1) die(std::string("no pages in the ") + what + " output");
    // Each side uses its own page count, since the two need not split the rows into equal pages.
    // 200 pages in 0.5 s give 400 pages/s; against a peer's 200 pages/s the ratio is 2.00, so
    // above 1 fwreport is faster.
    const double ours = pages / seconds, theirs = peer.pages / peer.seconds;
    std::printf("%-10s %-17s fwreport %6d pages %7.3f s %8.0f pages/s | %-16s %6d pages %7.3f s %8.0f pages/s | "
                "ratio %.2f\n",
                what, engine, pages, seconds, ours, peer.name.c_str(), peer.pages, peer.seconds, theirs,
                ours / theirs);
  }
};

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (rows < 1 || argc > 2) return fw::tools::wrong_use(kUsage);
  Bench b;
  b.bin = directory_of(argv[0]);
  b.share = b.bin + "/../share";
  b.pdf = exists(b.bin + "/ZorPDF32.dll");
  char pattern[] = "/tmp/fwrepbenchXXXXXX";
  if (!mkdtemp(pattern)) die("cannot make a work directory");
  b.work = pattern;
  setenv("SMVARS", (b.share + "/smvars.bin").c_str(), 1);
  setenv("SMPATH", b.share.c_str(), 1);
  setenv("TERM", "xterm", 1);
  b.library();

  // The databases, filled here; the driver manager reads its lists once.
  const bool have_sqlite = exists(b.share + "/odbcinst.ini");
  if (have_sqlite) {
    std::ofstream(b.path("odbc.ini")) << "[fwbench]\nDriver=FwDemoSQLite\nDatabase=" << b.path("bench.sqlite") << "\n";
    setenv("ODBCSYSINI", b.share.c_str(), 1);
    setenv("ODBCINI", b.path("odbc.ini").c_str(), 1);
  }
  dm_dbi_init();
  for (const app_engine_row *row = app_db_engines(); row && row->name; ++row)
    if (dm_init(row->name, row->support, row->integer, row->text) != 0) die("engine " + std::string(row->name));
  dm_dbi_init_2();
  const std::string trn_db = b.path("bench.db");
  make_trn_database(trn_db);
  statement("WITH ENGINE trn");
  statement("DECLARE CONNECTION t WITH DATABASE='" + trn_db + "'");
  fill_items(rows);
  // Closed before fwsql and fwreport open the same database from their own processes.
  statement("CLOSE CONNECTION t");
  if (have_sqlite) {
    statement("WITH ENGINE odbc");
    statement("DECLARE CONNECTION s WITH DATASOURCE=fwbench");
    fill_items(rows);
    statement("CLOSE CONNECTION s");
  }
  dm_reset(nullptr);

  // The peers: the rows fetched with fwsql, then laid out.
  std::ofstream(b.path("query.sql")) << kQuery;
  const std::string fetch = "'" + b.bin + "/fwsql' '" + trn_db + "' < '" + b.path("query.sql") + "'";
  // The order matters: the loop below picks the output name, driver and kind by index, so text,
  // PostScript and PDF must keep these places. The peers read the built-in engine's database, and
  // their figures serve for the SQLite lines too.
  std::vector<Peer> peers = {
      {"pr -l 66", fetch + " | pr -l 66 > '" + b.path("peer.pr") + "'", "pr", b.path("peer.pr")},
      {"enscript", fetch + " | enscript -q -p '" + b.path("peer.ps") + "'", "ps", b.path("peer.ps")},
      {"enscript|ps2pdf", fetch + " | enscript -q -p - | ps2pdf - '" + b.path("peer.pdf") + "'", "pdf",
       b.path("peer.pdf")},
  };
  for (Peer &p : peers) {
    bool failed = false;
    // `failed` stays set: after one failed run the remaining ones skip the command, and the short
    // times this gives are not used because `pages` becomes 0.
    p.seconds = best_seconds([&] { failed = failed || std::system(p.command.c_str()) != 0; });
    p.pages = !failed && exists(p.file) ? pages_of(p.kind, p.file) : 0;
  }

  struct Engine {
    const char *name;
    std::vector<std::string> connect;
  };
  std::vector<Engine> engines = {
      {"built-in engine", {"WITH ENGINE trn", "DECLARE CONNECTION c WITH DATABASE='" + trn_db + "'"}}};
  if (have_sqlite) engines.push_back({"SQLite (ODBC)", {"WITH ENGINE odbc", "DECLARE CONNECTION c WITH DATASOURCE=fwbench"}});
  std::printf("%d rows, best of %d runs\n", rows, kRuns);
  for (const Engine &e : engines) {
    for (size_t i = 0; i < peers.size(); ++i) {
      static const char *const what[] = {"text", "PostScript", "PDF"};
      static const char *const driver[] = {"text", "postscript", "pdf"};
      static const char *const kind[] = {"text", "ps", "pdf"};
      if (i == 2 && !b.pdf) {
        std::printf("PDF: no PDF library in this build\n");
        continue;
      }
      const Peer &p = peers[i];
      if (p.pages < 1) {
        std::printf("%s: the peer (%s) gave no pages\n", what[i], p.name.c_str());
        continue;
      }
      b.line(e.name, e.connect, what[i], driver[i], kind[i], p);
    }
  }
  if (!have_sqlite) std::printf("SQLite through ODBC: no data source (the build found no SQLite ODBC driver)\n");
  const std::string cmd = "rm -rf '" + b.work + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "report_bench: could not remove %s\n", b.work.c_str());
  return 0;
}

// fwdbms: DBMS statements from standard input, without a screen.
//
//   fwdbms < statements
//
// The database manager starts as the program's start-up starts it (the
// built-in engines, then the engine libraries of the ini file). Each
// non-empty line of standard input is run as one DBMS statement, without
// colon expansion, and followed by a line "rc=N rows=M" with @dmretcode and
// @dmrowcount. A failure's error-box text goes to standard error instead of
// a box. At the end of the input the engines are reset as at shutdown and
// the status is 0.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/app.h"
#include "dbms/dbms.h"
#include "dbms/manager.h"
#include "foundation/messages.h"
#include "tools/common/tool_usage.h"

namespace {

constexpr const char *kUsage =
    "usage: fwdbms < STATEMENTS   runs each line of standard input as a DBMS statement and\n"
    "                             prints \"rc=N rows=M\" after it (@dmretcode, @dmrowcount)\n"
    "Error texts go to standard error. SMMSGS names the message file to read, when set.\n"
    "Status 0 once the input has been read to its end, 2 for a wrong use or when an\n"
    "engine cannot be registered.\n";

// The box's text with its line breaks ("%N") as line ends.
void print_error(const char *text) {
  std::string out;
  for (const char *c = text ? text : ""; *c; ++c) {
    if (c[0] == '%' && c[1] == 'N') {
      out += '\n';
      ++c;
    } else {
      out += *c;
    }
  }
  std::fprintf(stderr, "%s\n", out.c_str());
  std::fflush(stderr);
}

// The message sets of the program and of the database manager, when a
// message file is named; without one messages show their numbers.
void load_messages() {
  const char *file = std::getenv("SMMSGS");
  if (!file || !*file) return;
  sm_d_msg_read("SM", 8, 0);
  sm_d_msg_read("DM", 13, 0);
}

bool start_database_manager() {
  dm_dbi_init();
  dm_set_error_display(print_error);
  for (const app_engine_row *row = app_db_engines(); row && row->name; ++row) {
    int msg = dm_init(row->name, row->support, row->integer, row->text);
    if (msg != 0) {
      std::fprintf(stderr, "fwdbms: %s %s\n", sm_msg_get(DM_INIT_ERROR), sm_msg_get(msg));
      return false;
    }
  }
  dm_dbi_init_2();
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  if (argc > 1) return fw::tools::wrong_use(kUsage);
  load_messages();
  if (!start_database_manager()) return 2;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    dm_dbms_noexp(line.c_str());
    std::printf("rc=%ld rows=%ld\n", dbm_var_int(DBM_VAR_RETCODE, 1), dbm_var_int(DBM_VAR_ROWCOUNT, 1));
    std::fflush(stdout);
  }
  // As at shutdown: the pool emptied and every engine reset, which closes
  // (and so commits) what is still connected.
  dbm_dbi_hook(6, 0, nullptr);
  return 0;
}

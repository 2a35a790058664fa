// fwreport: the engine without a terminal, for running reports.
//
//   fwreport [-l LIBRARY]... [-m MODULE]... [-d STATEMENT]... [-p INVOCATION]... [INVOCATION]...
//
// The engine starts as formwork starts from its setup file (SMVARS): the
// messages, the libraries of SMFLIBS, the database engines, the transaction
// manager and the report writer, with a terminal that draws nothing and
// reads no key; a question answers No, so an existing output file needs the
// "overwrite" option. Each -l opens a library, each -d runs a DBMS statement
// and each -m makes a script module public, in that order. Then each
// invocation runs as sm_rw_runreport runs it; after them each -p invocation
// plays a metafile (its first word the file) as sm_rw_play_metafile plays
// it, so one command can write a metafile and play it. After a failed run
// the report writer's last
// message goes to standard error, "%N" made line ends. The status is 0 when
// every run succeeded, 1 when one failed, 2 for a wrong use or a start-up
// that cannot begin.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "dbms/dbms.h"
#include "executive/local_data_blocks.h"
#include "foundation/hooks/presentation.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/library.h"
#include "foundation/startup/startup.h"
#include "report/engine/errors.h"
#include "report/engine/rw_runner.h"
#include "report/report.h"
#include "report/report_state.h"
#include "tm/tm.h"
#include "script/vorl_modules.h"
#include "tools/common/tool_usage.h"

namespace {

constexpr const char *kUsage =
    "usage: fwreport [-l LIBRARY]... [-m MODULE]... [-d STATEMENT]... [-p INVOCATION]...\n"
    "                [INVOCATION]...\n"
    "Starts the engine from its setup file (SMVARS) without a terminal, opens each\n"
    "-l library, runs each -d DBMS statement, makes each -m script module public,\n"
    "then runs each report invocation (as sm_rw_runreport does), then plays each -p\n"
    "invocation's metafile, its first word, onto the output its options name (as\n"
    "sm_rw_play_metafile does). At least one invocation is needed. A question answers\n"
    "No: an existing output file needs the \"overwrite\" option. The message of a\n"
    "failed run goes to standard error.\n"
    "Status 0 when every run succeeded, 1 when one failed, 2 for a wrong use or a\n"
    "start-up that cannot begin.\n";

// The answer of a message box's No button.
constexpr int kNo = 7;

// The terminal: nothing drawn, no key ever waiting (a key read finds the
// end of input).
int quiet_terminal(int code, int, void *) { return code == PI_IO_GETKEY || code == PI_IO_GETKEY_RAW ? -1 : 0; }

int answer_no(const char *, const char *, int, const char *) { return kNo; }

// A message with its line breaks ("%N") as line ends.
void print_message(const char *text) {
  std::string out;
  for (const char *c = text ? text : ""; *c; ++c) {
    if (c[0] == '%' && c[1] == 'N') {
      out += '\n';
      ++c;
    } else {
      out += *c;
    }
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  std::fprintf(stderr, "%s\n", out.c_str());
  std::fflush(stderr);
}

struct Options {
  std::vector<std::string> libraries, modules, statements, invocations, plays;
};

bool read_options(int argc, char **argv, Options &o) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a.size() != 2 || a[0] != '-') break;
    if (i + 1 >= argc) return false;
    switch (a[1]) {
      case 'l': o.libraries.push_back(argv[++i]); break;
      case 'm': o.modules.push_back(argv[++i]); break;
      case 'd': o.statements.push_back(argv[++i]); break;
      case 'p': o.plays.push_back(argv[++i]); break;
      default: return false;
    }
  }
  for (; i < argc; ++i) o.invocations.push_back(argv[i]);
  return !o.invocations.empty() || !o.plays.empty();
}

void shut_down() {
  sm_jresetcrt();
  sm_l_close_all();
}

// The libraries, statements and modules of the command line; false when
// one of them cannot be had.
bool prepare(const Options &o) {
  for (const std::string &l : o.libraries) {
    if (sm_l_open(l.c_str()) < 0) {
      std::fprintf(stderr, "fwreport: the library %s cannot be opened\n", l.c_str());
      return false;
    }
  }
  for (const std::string &d : o.statements) {
    if (dm_dbms_noexp(d.c_str()) != 0) {
      std::fprintf(stderr, "fwreport: the statement failed: %s\n", d.c_str());
      return false;
    }
  }
  for (const std::string &m : o.modules) {
    // Quoted, so that a path with blanks stays one module name.
    const std::string name = "\"" + m + "\"";
    if (sm_vorlpublic(name.c_str()) != 0) {
      std::fprintf(stderr, "fwreport: %s cannot be made public\n", m.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  Options options;
  if (!read_options(argc, argv, options)) return fw::tools::wrong_use(kUsage);
  rt_fill_hooks();
  term_driver_hook = quiet_terminal;
  if (rt_init() != 0) {
    shut_down();
    return 2;
  }
  // Without its system library the report writer does not start, and a
  // run would do nothing and still succeed.
  if (!rw_hook) {
    std::fprintf(stderr, "fwreport: the report writer cannot start (its library zuvrw5.lib is not found)\n");
    shut_down();
    return 2;
  }
  app_install_functions();
  sm_ldb_init();
  dm_dbi_init_2();
  dm_dbi6_init();
  fw::report::state().ui.message_box = answer_no;
  if (!prepare(options)) {
    shut_down();
    return 2;
  }
  bool failed = false;
  for (const std::string &invocation : options.invocations) {
    if (sm_rw_runreport(invocation.c_str()) == 0) continue;
    failed = true;
    if (const char *message = sm_rw_error_message()) print_message(message);
  }
  for (const std::string &play : options.plays) {
    if (sm_rw_play_metafile(play.c_str()) == 0) continue;
    failed = true;
    if (const char *message = sm_rw_error_message()) print_message(message);
  }
  shut_down();
  return failed ? 1 : 0;
}

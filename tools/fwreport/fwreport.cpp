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
// invocation runs as the report writer runs it from a script; after them
// each -p invocation plays a metafile (its first word the file), so one
// command can write a metafile and play it. A failed run prints the report
// writer's message ("%N" made line ends) and a line of ours naming the
// cause and what to do; when the report could not run at all, the output
// file the run made is removed. A driver
// nobody registered is refused before the run. The status is 0 when every
// run succeeded, 1 when one failed, 2 for a wrong use or a start-up that
// cannot begin.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "bridges/bridges.h"
#include "dbms/dbms.h"
#include "executive/local_data_blocks.h"
#include "foundation/hooks/messages.h"
#include "foundation/hooks/presentation.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/library.h"
#include "foundation/library/file_search.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/streams/record_file.h"
#include "foundation/startup/startup.h"
#include "report/engine/errors.h"
#include "report/engine/invocation.h"
#include "report/engine/rw_runner.h"
#include "report/output/drivers.h"
#include "report/report.h"
#include "report/report_state.h"
#include "tm/tm.h"
#include "script/vorl_modules.h"
#include "tools/common/tool_usage.h"

namespace {

constexpr const char *kUsage =
    "usage: fwreport [-l LIBRARY]... [-m MODULE]... [-d STATEMENT]... [-p PLAY]...\n"
    "                [INVOCATION]...\n"
    "Runs reports without a terminal. The engine starts from its setup file (SMVARS,\n"
    "with SMFLIBS and SMPATH, as formwork does); each -l opens a library, each -d runs\n"
    "a database statement, each -m makes a script module public; then each INVOCATION\n"
    "runs, then each -p PLAY. At least one INVOCATION or -p is needed.\n"
    "\n"
    "An invocation is one argument (quote it):  FILE!REPORT(ARGUMENTS) OPTION=VALUE ...\n"
    "  FILE         the report file: a member of an open library, or a file on SMPATH\n"
    "  !REPORT      the report of that file to run; without it, the file's main report\n"
    "  (ARGUMENTS)  values for the report's parameters, separated by commas\n"
    "Common options:\n"
    "  output=FILE        the output file (needed unless a device file names a spooler)\n"
    "  driver=NAME        text (the default), postscript, pdf, html, xml, rwmetafile\n"
    "  overwrite          replace an output file that is there (else the run fails)\n"
    "  append             add to an output file that is there\n"
    "  lines=N columns=N  page length in lines and width in characters\n"
    "  paper_size=WxHin   page size, such as 8.5x11in or 210x297mm; portrait, landscape\n"
    "  leftmargin=L rightmargin=L topmargin=L bottommargin=L   such as 0.5in, 10mm, 2\n"
    "  frompage=N topage=N   only those pages\n"
    "  nowarnings showwarnings   hide or show the report's warnings\n"
    "A PLAY is a file written with driver=rwmetafile and the options of the output to\n"
    "play it onto:  -p 'monthly.rwm driver=pdf output=monthly.pdf'\n"
    "\n"
    "Printing each format:\n"
    "  text         lp FILE\n"
    "  postscript   lp FILE, or view it with gs or any PostScript viewer\n"
    "  pdf          lp FILE, or any PDF viewer\n"
    "  html         open it in a web browser and print from there\n"
    "  xml          data for other programs, not for printing\n"
    "  rwmetafile   play it with -p onto postscript or pdf and print that\n"
    "\n"
    "Example, the sample's customer list as PDF:\n"
    "  SMVARS=build/share/smvars.bin SMFLIBS=demo.lib fwreport -d 'WITH ENGINE trn' \\\n"
    "    -d \"WITH ENGINE trn DECLARE CONNECTION demo WITH DATABASE='orders.db'\" \\\n"
    "    'custlist!custlist driver=pdf output=customers.pdf overwrite'\n"
    "\n"
    "A failed run says why on standard error; one that could not start (a report\n"
    "file or report not found, no connection for its query) leaves no output file\n"
    "behind, and an output file that was there stays as it was. Status 0 when every\n"
    "run succeeded, 1 when one failed, 2 for a wrong use or a start-up that cannot begin.\n";

// The answer of a message box's No button.
constexpr int kNo = 7;

// The terminal: nothing drawn, no key ever waiting (a key read finds the
// end of input).
int quiet_terminal(int code, int, void *) { return code == PI_IO_GETKEY || code == PI_IO_GETKEY_RAW ? -1 : 0; }

// The question of the run, when one was asked: only "Output file exists,
// overwrite?" is, for an output that is there.
bool g_asked = false;

int answer_no(const char *, const char *, int, const char *) {
  g_asked = true;
  return kNo;
}

// The engine's own messages of the run (a report file not found, a query
// that failed): kept, and printed when the run fails.
std::vector<std::string> g_messages;

int keep_message(const char *text, int, int number) {
  if (text && *text) {
    g_messages.emplace_back(text);
  } else if (const char *found = number > 0 ? sm_msgfind(number) : nullptr) {
    g_messages.emplace_back(found);
  }
  return 0;
}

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

// What an invocation names, read as the report writer reads it; `parsed`
// false when it does not parse (the run then says which word is wrong).
struct Named {
  bool parsed = false;
  std::string file, report, driver, output;
  bool replaces = false;  // overwrite or append given
  bool output_there = false;
};

Named read_invocation(const std::string &text) {
  Named n;
  int count = 0;
  char **words = nullptr;
  if (rw_invocation_split(text.c_str(), 0, &count, &words) != 0) return n;
  rw_invocation record{};
  if (rw_invocation_parse(count, words, &record, 0) == RW_PARSE_OK) {
    n.parsed = true;
    n.file = record.file_name ? record.file_name : "";
    n.report = record.report_name ? record.report_name : "";
    n.driver = record.driver ? record.driver : "";
    n.output = record.output ? record.output : "";
    n.replaces = record.overwrite == 1 || record.append == 1;
  }
  rw_invocation_free(&record);
  rw_words_free(count, words);
  if (!n.output.empty()) n.output_there = sm_file_exists(n.output.c_str()) != 0;
  return n;
}

std::string driver_names() {
  std::string names;
  for (const rwd_driver_entry *e = fw::report::state().drivers.head; e; e = e->next) {
    if (std::strcmp(e->name, "default") == 0) continue;
    names += names.empty() ? "" : ", ";
    names += e->name;
  }
  return names;
}

// A driver nobody registered would quietly give text: refused instead.
bool driver_known(const Named &n) {
  if (n.driver.empty() || rwd_driver_lookup(n.driver.c_str())) return true;
  std::fprintf(stderr, "fwreport: there is no report driver \"%s\"; the drivers are %s\n", n.driver.c_str(),
               driver_names().c_str());
  return false;
}

bool report_file_found(const std::string &file) {
  if (file.empty()) return true;
  cfile *s = cf_open_object(file.c_str(), CF_TYPE_SCREEN, CF_MODE_READ);
  if (!s) return false;
  cf_close(s, 0);
  return true;
}

bool said(const char *text) {
  for (const std::string &m : g_messages)
    if (m.find(text) != std::string::npos) return true;
  const char *last = sm_rw_error_message();
  return last && std::strstr(last, text);
}

// After a failed run: the engine's messages and the report writer's, then
// the cause as we can tell it and what to do about it. True when the cause
// is one that kept the report from running at all, so that what the run
// wrote is nothing worth keeping; a run that failed part way (a subreport,
// a procedure) keeps its output for a look.
bool explain_failure(const Named &n, bool play) {
  for (const std::string &m : g_messages) print_message(m.c_str());
  if (const char *message = sm_rw_error_message()) print_message(message);
  if (!n.parsed) return false;
  auto message_said = [](int number) { return said(rw_message_text(number) + std::strlen("Message: ")); };
  std::string cause;
  if (g_asked && n.output_there && !n.replaces) {
    cause = "the output file " + n.output + " is there already: add the option overwrite to replace it (or append)";
  } else if (n.output.empty() && message_said(RW_M_NO_OUTPUT)) {
    cause = "the invocation names no output: add output=FILE";
  } else if (play) {
    // A metafile that cannot be read is named by the report writer.
  } else if (!report_file_found(n.file)) {
    cause = "the report file " + n.file +
            " is not found: open the library that holds it with -l (or name it in SMFLIBS), or give its path";
  } else if (message_said(RW_M_NO_REPORT) && !said("Subreport:")) {
    cause = "the report file " + n.file + " has no report named " + n.report +
            ": give one of its reports after \"!\", or none for its main report";
  } else if (!dm_is_connection("") && (message_said(RW_M_BAD_QUERY) || message_said(RW_M_BAD_CURSOR))) {
    cause = "no database connection is open: declare one with -d, such as -d 'WITH ENGINE trn' -d \"WITH ENGINE "
            "trn DECLARE CONNECTION c WITH DATABASE='orders.db'\"";
  }
  if (!cause.empty()) std::fprintf(stderr, "fwreport: %s\n", cause.c_str());
  std::fflush(stderr);
  return !cause.empty();
}

// One run (an invocation, or a play when `play`): true when it succeeded.
// A run that could not start leaves no output file that was not there
// before.
bool run_one(const std::string &text, bool play) {
  const Named n = read_invocation(text);
  if (n.parsed && !driver_known(n)) return false;
  g_asked = false;
  g_messages.clear();
  const int rc = play ? sm_rw_play_metafile(text.c_str()) : sm_rw_runreport(text.c_str());
  if (rc == 0) return true;
  const bool did_not_run = explain_failure(n, play);
  if (did_not_run && !n.output.empty() && !n.output_there) sm_file_remove(n.output.c_str());
  return false;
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
  // The screens' web properties (an HTML page's head markup and body
  // attributes), as formwork has them.
  web_register_props();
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
  web_hook_prop_callback();
  fw::report::state().ui.message_box = answer_no;
  if (!prepare(options)) {
    shut_down();
    return 2;
  }
  // The engine's messages are kept for a failed run's explanation, not
  // drawn on the terminal that shows nothing.
  msg_hooks.show = keep_message;
  bool failed = false;
  for (const std::string &invocation : options.invocations) failed = !run_one(invocation, false) || failed;
  for (const std::string &play : options.plays) failed = !run_one(play, true) || failed;
  shut_down();
  return failed ? 1 : 0;
}

// Running reports: arguments, report instances, the statuses that called
// functions answer, the runner's entries and its messages, the report
// events, and the safety of colon-expanded action targets.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/chart_render.h"
#include "display/display.h"
#include "executive/field_values.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/hooks/events.h"
#include "foundation/hooks/report_events.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "platform/chart_engine/chart_engine.h"
#include "report/engine/errors.h"
#include "report/engine/format.h"
#include "report/engine/invocation.h"
#include "report/engine/rw_execute.h"
#include "report/engine/rw_instance.h"
#include "report/engine/rw_output.h"
#include "report/engine/rw_runner.h"
#include "report/engine/rw_widgets.h"
#include "report/output/drivers.h"
#include "report/tests/instance_double.h"
#include "report/tests/report_fixture.h"
#include "script/registry.h"
// Last: on Windows it brings the system headers, whose macros the engine's
// headers must not meet.
#include "foundation/tests/support/test_support.h"

namespace {

using fwreport::slurp;

// The texts of an argument list, in order.
std::vector<std::string> texts(rw_stack_node *list) {
  std::vector<std::string> out;
  for (rw_stack_node *n = list; n; n = n->next) out.push_back(*static_cast<char **>(n->copy));
  return out;
}

// What rw_answer answers, and what it was called with.
int g_answer = 0;
std::vector<std::string> g_calls;
int rw_answer(const char *text) {
  g_calls.push_back(text ? text : "");
  return g_answer;
}

// The report events: sub-operation, index and, for a start, the type name
// and display name.
struct Event {
  int sub;
  int index;
  std::string type, name;
  bool operator==(const Event &o) const { return sub == o.sub && index == o.index && type == o.type && name == o.name; }
};
std::vector<Event> g_events;
int record_event(int cls, int sub, void *object, int value) {
  if (cls != EXE_EV_REPORT || (sub != 6 && sub != 7)) return 0;
  Event e{sub, value, "", ""};
  if (sub == 6) {
    const auto *o = static_cast<const exe_ev_report_object *>(object);
    e.type = o->type_name;
    e.name = o->name;
  }
  g_events.push_back(e);
  return 0;
}

int g_remote_calls = 0;
std::string g_remote_service;
int remote_service(int request, void *data) {
  ++g_remote_calls;
  if (request == RW_REMOTE_REQUEST) g_remote_service = static_cast<rw_remote_request *>(data)->service;
  return 0;
}

class RunTest : public fwreport::FormatScreensTest {
 protected:
  void SetUp() override {
    FormatScreensTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_screens());
    rwd_drivers_init();
    g_answer = 0;
    g_calls.clear();
    g_events.clear();
    g_remote_calls = 0;
    reg_func_entry row{"rw_answer", fw::script::reg_fn(&rw_answer), REG_IMPL_NATIVE, 0, 0, 0};
    int count = 1;
    sm_install(CONTROL_FUNC, &row, &count);
  }
  void TearDown() override {
    exe_event_hook = nullptr;
    FormatScreensTest::TearDown();
  }
  std::string out(const std::string &name) { return dir_.path() + "/" + name; }
  // Runs "run_reports!REPORT ... output=FILE" and gives what the file holds.
  std::string run(const std::string &report, int *rc, const std::string &options = "") {
    const std::string file = out(report + ".txt");
    const std::string text = "run_reports!" + report + " output=" + file + " overwrite" + options;
    *rc = sm_rw_runreport(text.c_str());
    return slurp(file);
  }
  std::string shown_text() const {
    std::string all;
    for (const fwreport::Shown &s : fwreport::shown()) all += s.text + "\n";
    return all;
  }
  fw::test::TempDir dir_{"rwrun"};
};

// Parenthesised words are evaluated, plain words taken as written; an
// evaluation error ends the list where it happened.
TEST_F(RunTest, ArgumentsAreEvaluatedOnlyInParentheses) {
  struct Case {
    const char *text;
    std::vector<std::string> values;
    bool error;
  } cases[] = {
      {"( 1+1, 'x' )", {"2", "x"}, false},
      {"a b", {"a", "b"}, false},
      {"(3*4)", {"12"}, false},
      {"  ( 'a b' , 5 ) ", {"a b", "5"}, false},
      {"(1, 2+, 3)", {"1"}, true},
  };
  for (const Case &c : cases) {
    fwreport::shown().clear();
    rw_error_reset();
    rw_stack_node *list = rw_arguments_parse(c.text);
    EXPECT_EQ(texts(list), c.values) << c.text;
    EXPECT_EQ(shown_text().find("Error occurred in report parameter evaluation.") != std::string::npos, c.error)
        << c.text << ": " << shown_text();
    rw_arguments_free(list);
  }
  EXPECT_EQ(rw_arguments_parse(nullptr), nullptr);
}

// Two arguments for three parameters: the third field keeps its text; a
// parameter whose field is missing fails the assignment.
TEST_F(RunTest, ArgumentsFillTheParametersInOrder) {
  rw_handle format = rw_format_open("run_reports", RW_FMT_BY_INSTANCE, 0);
  ASSERT_NE(format, 0);
  ASSERT_EQ(sm_n_putfield("p3", "kept"), 0);
  rw_component *first = rw_find_report(nullptr, rw_format_tree(format));
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "first");
  rw_stack_node *args = rw_arguments_parse("(10, 'two', 3, 4)");
  rw_stack_node *two = rw_arguments_parse("A B");
  EXPECT_EQ(rw_arguments_assign(two, first->lists[RWL_PARAMS]), 0);
  EXPECT_STREQ(sm_n_fptr("p1"), "A");
  EXPECT_STREQ(sm_n_fptr("p2"), "B");
  EXPECT_STREQ(sm_n_fptr("p3"), "kept");
  EXPECT_EQ(rw_arguments_assign(args, first->lists[RWL_PARAMS]), 0);
  EXPECT_STREQ(sm_n_fptr("p1"), "10");
  EXPECT_STREQ(sm_n_fptr("p3"), "3");
  // Parameters of another report name no field of this screen.
  rw_component *missing = rw_component_alloc(RWC_NAME);
  ASSERT_EQ(rw_component_set_name(missing, "nosuchfield"), 0);
  EXPECT_EQ(rw_arguments_assign(two, missing), 1);
  EXPECT_NE(shown_text().find("Parameter destination field not found."), std::string::npos) << shown_text();
  rw_tree_free(&missing);
  rw_arguments_free(args);
  rw_arguments_free(two);
  rw_format_close(format);
}

TEST_F(RunTest, FindReportByNameOrTheFirst) {
  rw_handle format = rw_format_open("run_reports", RW_FMT_BY_INSTANCE, 0);
  ASSERT_NE(format, 0);
  rw_component *root = rw_format_tree(format);
  EXPECT_EQ(rw_find_report("", root), root);
  EXPECT_STREQ(rw_find_report("callproc", root)->name, "callproc");
  EXPECT_EQ(rw_find_report("nosuch", root), nullptr);
  rw_format_close(format);
}

// A subreport's reserved lines and indent: a caller with less height left
// lends what it has; nothing reserved in an unlimited caller is unlimited.
TEST_F(RunTest, ASubreportsSpaceComesFromItsReserveAndItsCaller) {
  const std::string file = out("space.txt");
  const std::string text = "run_reports output=" + file;
  int count = 0;
  char **words = nullptr;
  ASSERT_EQ(rw_invocation_split(text.c_str(), 0, &count, &words), 0);
  rw_invocation record{};
  ASSERT_EQ(rw_invocation_parse(count, words, &record, 0), RW_PARSE_OK);
  rw_words_free(count, words);
  const rw_handle output = rw_output_open(0, &record);
  ASSERT_NE(output, 0);
  const rw_handle origin = rw_report_new("run_reports", RW_MODE_RUNREPORT, 0, 0, output);
  ASSERT_NE(origin, 0);
  const rw_handle caller = rw_report_start(origin, "first");
  ASSERT_NE(caller, 0);
  struct Case {
    int caller_left;  // twips; -1 unlimited
    const char *reserve, *indent;
    int remaining, indented;
  } cases[] = {
      {3 * 240, "5", nullptr, 3 * 240, 0},
      {3 * 240, "2", "3", 2 * 240, 3 * 144},
      {-1, "5", nullptr, 5 * 240, 0},
      {-1, nullptr, nullptr, -1, 0},
      {3 * 240, nullptr, "1", 3 * 240, 144},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.reserve ? c.reserve : "(none)") + " reserved");
    static_cast<rw_report_instance *>(rw_handle_get(RW_H_REPORT, caller))->remaining = c.caller_left;
    const rw_handle sub = rw_report_start(caller, "skip");
    ASSERT_NE(sub, 0);
    EXPECT_EQ(rw_report_parent(sub), caller);
    rw_report_set_space(sub, c.indent, c.reserve);
    EXPECT_EQ(rw_report_remaining(sub), c.remaining);
    EXPECT_EQ(rw_report_indent(sub), c.indented);
    // Height the subreport uses is taken from its caller's too.
    rw_report_consume(sub, 240, 0);
    EXPECT_EQ(rw_report_remaining(caller), c.caller_left > 0 ? c.caller_left - 240 : c.caller_left);
    EXPECT_EQ(rw_report_did_output(sub, 0), 1);
    EXPECT_EQ(rw_report_did_output(sub, 0), 0);
    rw_report_end(sub);
  }
  EXPECT_EQ(rw_report_format_in_chain(caller, "run_reports"), 1);
  EXPECT_EQ(rw_report_format_in_chain(caller, "elsewhere"), 0);
  rw_report_end(caller);
  rw_report_free(origin);
  rw_output_close(output);
  rw_invocation_free(&record);
}

// The statuses a called function or procedure answers, by what the run
// gives and prints.
TEST_F(RunTest, CalledFunctionsStatusesSteerTheRun) {
  struct Case {
    const char *report;
    int answer;
    int rc;
    std::vector<std::string> printed, not_printed;
    const char *message;
  } cases[] = {
      // The Instance stops; the next one runs.
      {"skip", SM_RW_SKIP, 0, {"Beta"}, {"Alpha"}, nullptr},
      {"skip", SM_RW_OK, 0, {"Alpha", "Beta"}, {}, nullptr},
      // The second Format ends the report; the third does not run.
      {"endreport", SM_RW_ENDREPORT, 0, {"One"}, {"Two", "Three"}, nullptr},
      {"endreport", SM_RW_ENDRUN, 0, {"One"}, {"Two", "Three"}, nullptr},
      {"endreport", SM_RW_DIDOUTPUT, -1, {"One"}, {"Two", "Three"}, "Unexpected value returned by CALL."},
      {"endreport", 9, -1, {"One"}, {"Three"}, "Unexpected value returned by CALL."},
      {"endreport", SM_RW_ERROR, -1, {"One"}, {"Three"}, "Abnormal termination."},
      // A procedure's positive answer skips the rest of its Instance only.
      {"callproc", 3, 0, {"Beta"}, {"Alpha"}, nullptr},
      {"callproc", -5, 0, {}, {"Alpha", "Beta"}, nullptr},
      {"callproc", -1, -1, {}, {"Alpha", "Beta"}, "Abnormal termination."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.report) + " answering " + std::to_string(c.answer));
    fwreport::shown().clear();
    g_answer = c.answer;
    int rc = 99;
    const std::string text = run(c.report, &rc);
    EXPECT_EQ(rc, c.rc);
    for (const std::string &p : c.printed) EXPECT_NE(text.find(p), std::string::npos) << text;
    for (const std::string &p : c.not_printed) EXPECT_EQ(text.find(p), std::string::npos) << text;
    if (c.message) {
      EXPECT_NE(shown_text().find(c.message), std::string::npos) << shown_text();
    } else {
      EXPECT_EQ(shown_text(), "");
    }
  }
  EXPECT_EQ(g_calls.size(), sizeof cases / sizeof cases[0]);
}

// A value expanded into a Call's target is one literal of the call text,
// and the call layer does not expand what it holds a second time.
TEST_F(RunTest, AValueInACallTargetIsOneLiteral) {
  struct Case {
    const char *value;
    const char *call;
  } cases[] = {
      {"x y", "rw_answer \"x y\""},
      {":p2", "rw_answer \":p2\""},
      {"a\"b", "rw_answer \"a\\\"b\""},
      {"12", "rw_answer 12"},
  };
  for (const Case &c : cases) {
    g_calls.clear();
    int rc = 99;
    const std::string args = std::string("('") + c.value + "', 'secret')";
    const std::string file = out("callarg.txt");
    const std::string text = "run_reports!callarg" + args + " output=" + file + " overwrite";
    rc = sm_rw_runreport(text.c_str());
    EXPECT_EQ(rc, 0) << shown_text();
    EXPECT_EQ(g_calls, (std::vector<std::string>{c.call, c.call})) << c.value;
  }
}

// An Instance with one_per_page ends the page after its actions.
TEST_F(RunTest, OnePerPageEndsThePageAfterTheInstance) {
  int rc = 99;
  const std::string text = run("perpage", &rc, " lines=10");
  EXPECT_EQ(rc, 0);
  const size_t alpha = text.find("Alpha"), beta = text.find("Beta");
  ASSERT_NE(alpha, std::string::npos) << text;
  ASSERT_NE(beta, std::string::npos) << text;
  const size_t feed = text.find('\f', alpha);
  EXPECT_LT(feed, beta) << text;
}

// The end of a report ends its page: the footer prints under a header that
// printed, never alone on a page of its own (after one_per_page, or when
// the report printed nothing).
TEST_F(RunTest, TheReportsEndPrintsTheFooterOnlyUnderAHeader) {
  struct Case {
    const char *report;
    const char *text;
  } cases[] = {
      {"paged", "Top\nAlpha\n\n\n\nBottom\n\fTop\nBeta\n\n\n\nBottom\n"},
      {"blank", ""},
  };
  for (const Case &c : cases) {
    int rc = 99;
    const std::string text = run(c.report, &rc, " lines=6");
    EXPECT_EQ(rc, 0) << c.report << ": " << shown_text();
    EXPECT_EQ(text, c.text) << c.report;
  }
}

// A subreport that reserves lines fills what it did not use with blank
// lines at its end, so that its caller goes on below the reserved height.
TEST_F(RunTest, ASubreportFillsTheLinesItReserved) {
  int rc = 99;
  const std::string text = run("reserving", &rc, " lines=20");
  EXPECT_EQ(rc, 0) << shown_text();
  EXPECT_EQ(text, "One\n\n\nTwo\n");
}

// After subreports of another file (opened once, used again) the caller's
// own fields are the ones its next action sees.
TEST_F(RunTest, AfterASubreportOfAnotherFileTheCallersFieldsAreCurrent) {
  const std::string file = out("callafter.txt");
  const std::string text = "run_reports!callafter('v1') output=" + file;
  EXPECT_EQ(sm_rw_runreport(text.c_str()), 0) << shown_text();
  const std::string printed = slurp(file);
  const size_t first = printed.find("Other");
  ASSERT_NE(first, std::string::npos) << printed;
  EXPECT_NE(printed.find("Other", first + 1), std::string::npos) << printed;
  EXPECT_EQ(g_calls, std::vector<std::string>{"rw_answer \"v1\""});
}

// A report name that is not there fails with its message, which stays
// readable until a run succeeds.
TEST_F(RunTest, AnUnknownReportFailsAndASuccessClearsTheMessage) {
  int rc = 99;
  run("nosuch", &rc);
  EXPECT_EQ(rc, -1);
  EXPECT_NE(shown_text().find("Named report not found."), std::string::npos) << shown_text();
  ASSERT_NE(sm_rw_error_message(), nullptr);
  EXPECT_NE(std::string(sm_rw_error_message()).find("Named report not found."), std::string::npos);
  const std::string text = run("first", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(sm_rw_error_message(), nullptr);
  EXPECT_NE(text.find("Hello"), std::string::npos) << text;
}

// Without a report name the first Report runs, with its arguments.
TEST_F(RunTest, NoReportNameRunsTheFirstReport) {
  const std::string file = out("first.txt");
  const std::string text = "run_reports('x1', 2*3) output=" + file;
  ASSERT_EQ(sm_rw_runreport(text.c_str()), 0) << shown_text();
  const std::string printed = slurp(file);
  EXPECT_NE(printed.find("Hello"), std::string::npos) << printed;
  EXPECT_NE(printed.find("x1"), std::string::npos) << printed;
  EXPECT_NE(printed.find("6"), std::string::npos) << printed;
}

// A remote run: without a three-tier service message 82, with one the
// request goes there.
TEST_F(RunTest, ARemoteRunNeedsAThreeTierService) {
  EXPECT_EQ(sm_rw_runreport("run_reports!first service=x"), -1);
  EXPECT_NE(shown_text().find("Remote arg specified when not in 3-tier version."), std::string::npos)
      << shown_text();
  fw::report::state().runner.remote_hook = remote_service;
  EXPECT_EQ(sm_rw_runreport("run_reports!first remote"), 0);
  EXPECT_EQ(g_remote_calls, 1);
  EXPECT_EQ(g_remote_service, "sm_run_report");
  fw::report::state().runner.remote_hook = nullptr;
}

// The script statements reach the runner through control code 42, and the
// running flag is up only while a report runs.
TEST_F(RunTest, ControlCode42RunsReports) {
  const std::string file = out("code42.txt");
  std::string text = "run_reports!first output=" + file;
  EXPECT_EQ(rw_control_callback(RW_OP_RUN, 1, const_cast<char *>(text.c_str())), 0);
  EXPECT_NE(slurp(file).find("Hello"), std::string::npos);
  EXPECT_EQ(rw_report_running, 0);
  std::string bad = "run_reports!nosuch output=" + file + " overwrite";
  EXPECT_EQ(rw_control_callback(RW_OP_RUN, 1, const_cast<char *>(bad.c_str())), -1);
}

// The running flag during a run, seen from a called function.
int g_running_seen = -1;
int see_running(const char *) {
  g_running_seen = rw_report_running;
  return 0;
}
TEST_F(RunTest, TheRunningFlagIsUpDuringARun) {
  reg_func_entry row{"rw_answer", fw::script::reg_fn(&see_running), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(CONTROL_FUNC, &row, &count);
  int rc = 99;
  run("skip", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(g_running_seen, 1);
  EXPECT_EQ(rw_report_running, 0);
}

// What a called function changes of the busy indicator and of the chart
// engine's state is put back when the run ends.
int g_busy_to = 0, g_charts_to = 0;
int flip_busy_and_charts(const char *text) {
  g_calls.push_back(text ? text : "");
  sm_delay_cursor(g_busy_to);
  chart_engine_control(g_charts_to);
  return 0;
}
TEST_F(RunTest, ARunPutsBackTheBusyIndicatorAndTheChartEngine) {
  fw::display::chart_reset();
  chart_engine_install(chart_recording_engine());
  rt_putenv(("IPT=" + dir_.path()).c_str());
  reg_func_entry row{"rw_answer", fw::script::reg_fn(&flip_busy_and_charts), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(CONTROL_FUNC, &row, &count);
  struct Case {
    int busy, charts;
  } cases[] = {{1, 0}, {0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE("busy " + std::to_string(c.busy) + ", charts " + std::to_string(c.charts));
    sm_delay_cursor(c.busy);
    ASSERT_EQ(chart_engine_control(c.charts), c.charts);
    g_busy_to = !c.busy;
    g_charts_to = !c.charts;
    g_calls.clear();
    int rc = 99;
    run("skip", &rc);
    EXPECT_EQ(rc, 0) << shown_text();
    EXPECT_EQ(g_calls, std::vector<std::string>{"rw_answer"});
    EXPECT_EQ(sm_delay_cursor(-1), c.busy);
    EXPECT_EQ(chart_engine_running(), c.charts);
  }
  sm_delay_cursor(0);
  chart_engine_control(0);
  fw::display::chart_reset();
  chart_engine_install(nullptr);
  rt_putenv("IPT=");
}

// Every component run is bracketed by the report events: its type name,
// its display name and its index.
TEST_F(RunTest, ComponentsSendBeginAndEndEvents) {
  exe_event_hook = record_event;
  int rc = 99;
  run("first", &rc);
  EXPECT_EQ(rc, 0);
  const std::vector<Event> want = {
      {6, 1, "Report", "first"}, {6, 0, "Format", "f"},   {6, 5, "Instance", "i"}, {6, 20, "Print", "hello"},
      {7, 20, "", ""},           {6, 20, "Print", "params"}, {7, 20, "", ""},       {7, 5, "", ""},
      {7, 0, "", ""},            {7, 1, "", ""},
  };
  EXPECT_EQ(g_events, want);
}

// Mode 5 (rwrun): the RWOPTIONS text is merged into the invocation, and
// the field holds its old text after the run.
TEST_F(RunTest, RwrunMergesRwoptionsAndLeavesItAsItWas) {
  fwtest::library()["rwcaller"] = [] {
    scr_record *s = fwtest::new_screen();
    fwtest::add_field(s, 1, 1, 30, 1, "RWOPTIONS");
    return s;
  };
  ASSERT_EQ(sm_r_window("rwcaller", 0, 0), 0);
  ASSERT_EQ(sm_n_putfield("RWOPTIONS", "overwrite"), 0);
  const std::string file = out("rwrun.txt");
  std::ofstream(file) << "old";
  // Without "overwrite" the question whether to replace the file answers No.
  fw::report::state().ui.message_box = [](const char *, const char *, int, const char *) { return 7; };
  const std::string text = "run_reports!first " + file;
  EXPECT_EQ(rw_run_rwrun(text.c_str()), 0) << shown_text();
  EXPECT_NE(slurp(file).find("Hello"), std::string::npos);
  EXPECT_STREQ(sm_n_fptr("RWOPTIONS"), "overwrite");
  EXPECT_EQ(fw::report::state().host.rwoptions_taken, "");
  // Without the option the existing file stays.
  ASSERT_EQ(sm_n_putfield("RWOPTIONS", ""), 0);
  std::ofstream(file) << "old";
  EXPECT_EQ(rw_run_rwrun(text.c_str()), -1);
  EXPECT_EQ(slurp(file), "old");
}

}  // namespace

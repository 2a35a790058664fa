// Details with data: the rows of a Function Detail through group headers
// and footers, pre-break calls, one row per page and repeat suppression;
// the statements that SQL, Cursor, TM and Receive Details send, with the
// report cursors and TM scopes they take and the guards on both.
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "script/vorl_call.h"
#include "script/vorl_modules.h"
#include "foundation/registers.h"
#include "report/engine/errors.h"
#include "report/engine/rw_detail.h"
#include "report/engine/rw_runner.h"
#include "report/output/drivers.h"
#include "report/tests/instance_double.h"
#include "report/tests/report_fixture.h"
#include "dbms/manager.h"
#include "script/registry.h"
// Last: on Windows it brings the system headers, whose macros the engine's
// headers must not meet.
#include "foundation/tests/support/test_support.h"

namespace {

using fwreport::slurp;

// The rows "feed" puts into the fields, one per call.
struct Row {
  const char *country, *city, *name, *grp;
};
std::vector<Row> g_rows;
// The text of the word-wrapped array "memo" for each row, when set.
std::vector<std::string> g_memos;
size_t g_next = 0;
int feed(const char *) {
  if (g_next >= g_rows.size()) return 3;
  if (g_next < g_memos.size()) sm_n_pwrap("memo", g_memos[g_next].c_str());
  const Row &r = g_rows[g_next++];
  if (!r.name) return 3;  // this Detail's rows end here; the next one goes on after it
  sm_n_putfield("country", r.country);
  sm_n_putfield("city", r.city);
  sm_n_putfield("name", r.name);
  sm_n_putfield("grp", r.grp);
  sm_n_putfield("nm", r.name);
  return 0;
}

// Rows for an outer Detail that only names, in "sel", the field the next
// subreport's Group breaks on.
std::vector<const char *> g_sels;
size_t g_sel_next = 0;
int feedsel(const char *) {
  if (g_sel_next >= g_sels.size()) return 3;
  sm_n_putfield("sel", g_sels[g_sel_next++]);
  return 0;
}

// One row for each Detail that opens on it: a row, then the end.
bool g_one_given = false;
int feed_one(const char *) {
  g_one_given = !g_one_given;
  return g_one_given ? 0 : 3;
}

std::vector<std::string> g_marks;
int mark(const char *text) {
  g_marks.push_back(text ? text : "");
  return 0;
}

// The database interface: every statement, and the row count it leaves.
std::vector<std::string> g_statements;
int g_rows_per_query = 0;  // rows each execute finds; each CONTINUE takes one
int g_left = 0;
int g_failing = -1;  // the statement number that fails; -1 none
int fake_dbi(int op, int, void *data) {
  const std::string text = data ? static_cast<const char *>(data) : "";
  if (op == 4) return -3;
  g_statements.push_back(text);
  if (static_cast<int>(g_statements.size()) - 1 == g_failing) return -1;
  if (text.find("xecute") != std::string::npos || text.find("EXECUTE") != std::string::npos ||
      text.rfind("select", 0) == 0) {
    g_left = g_rows_per_query;
  } else if (text.find("CONTINUE") != std::string::npos) {
    g_left = g_left > 0 ? g_left - 1 : 0;
  }
  dbm_var_set_int(DBM_VAR_ROWCOUNT, 1, g_left > 0 ? 1 : 0);
  return 0;
}

std::vector<std::string> g_tm;
int g_tm_rows = 0;
int g_tm_left = 0;
int fake_tm_command(const char *command) {
  g_tm.push_back(command);
  const std::string c = command;
  if (c.rfind("VIEW", 0) == 0) g_tm_left = g_tm_rows;
  if (c.rfind("CONTINUE", 0) == 0 && g_tm_left > 0) --g_tm_left;
  // The view's rows arrive in the fields by the manager's own binding.
  if (g_tm_left > 0) sm_n_putfield("name", ("c" + std::to_string(g_tm_rows - g_tm_left + 1)).c_str());
  return 0;
}
int fake_tm_inquire(int) { return g_tm_left; }

// The lines of a text output, trailing blanks and page feeds dropped, empty
// lines kept.
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string kept;
    for (char c : line)
      if (c != '\f' && c != '\r') kept += c;
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    out.push_back(kept);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// The lines of each page (pages end with a page feed; an empty last page
// is none).
std::vector<std::vector<std::string>> page_lines(const std::string &text) {
  std::vector<std::vector<std::string>> out;
  size_t at = 0;
  for (size_t feed = text.find('\f'); feed != std::string::npos; feed = text.find('\f', at)) {
    out.push_back(lines(text.substr(at, feed - at)));
    at = feed + 1;
  }
  if (at < text.size() && !lines(text.substr(at)).empty()) out.push_back(lines(text.substr(at)));
  return out;
}

class DetailTest : public fwreport::FormatScreensTest {
 protected:
  void SetUp() override {
    FormatScreensTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_screens());
    rwd_drivers_init();
    g_rows.clear();
    g_memos.clear();
    g_next = 0;
    g_one_given = false;
    g_sels.clear();
    g_sel_next = 0;
    g_marks.clear();
    g_statements.clear();
    g_tm.clear();
    g_rows_per_query = 0;
    g_failing = -1;
    g_tm_rows = 0;
    reg_func_entry rows[] = {
        {"feed", fw::script::reg_fn(&feed), REG_IMPL_NATIVE, 0, 0, 0},
        {"mark", fw::script::reg_fn(&mark), REG_IMPL_NATIVE, 0, 0, 0},
        {"feed_one", fw::script::reg_fn(&feed_one), REG_IMPL_NATIVE, 0, 0, 0},
        {"feedsel", fw::script::reg_fn(&feedsel), REG_IMPL_NATIVE, 0, 0, 0},
    };
    int count = 4;
    sm_install(CONTROL_FUNC, rows, &count);
  }
  void TearDown() override {
    fw::registers::reset();
    FormatScreensTest::TearDown();
  }
  void install_dbi() { cfg_set_db_shutdown_hook(fake_dbi); }
  void install_tm() {
    reg_func_entry rows[] = {
        {"sm_tm_command(s)", fw::script::reg_fn(&fake_tm_command), REG_IMPL_NATIVE, 0, 0, 0},
        {"sm_tm_inquire(i)", fw::script::reg_fn(&fake_tm_inquire), REG_IMPL_NATIVE, 0, 0, 0},
    };
    int count = 2;
    sm_install(PROTO_FUNC, rows, &count);
  }
  std::vector<std::string> run(const std::string &report, int *rc, const std::string &options = "",
                               const std::string &arguments = "") {
    const std::string file = dir_.path() + "/" + report + ".txt";
    const std::string text = "detail_reports!" + report + arguments + " output=" + file + " overwrite" + options;
    *rc = sm_rw_runreport(text.c_str());
    return lines(slurp(file));
  }
  std::string shown_text() const {
    std::string all;
    for (const fwreport::Shown &s : fwreport::shown()) all += s.text + "\n";
    return all;
  }
  fw::test::TempDir dir_{"rwdetail"};
};

// A new town prints the town footer and header; a new country the town
// footer, the country footer, the country header and the town header. The
// first row opens every group without footers; the end closes them all.
TEST_F(DetailTest, GroupsBreakOutermostFirstAndCloseInnermostFirst) {
  g_rows = {{"Aland", "Xa", "n1", ""}, {"Aland", "Xa", "n2", ""}, {"Aland", "Yb", "n3", ""}, {"Borg", "Zc", "n4", ""}};
  int rc = 99;
  const std::vector<std::string> got = run("geo", &rc);
  EXPECT_EQ(rc, 0) << shown_text();
  const std::vector<std::string> want = {
      "Country Aland", "  Town  Xa", "    n1",        "    n2",      "  Town end", "  Town  Yb",
      "    n3",        "  Town end", "Country end",   "Country Borg", "  Town  Zc", "    n4",
      "  Town end",    "Country end",
  };
  EXPECT_EQ(got, want);
}

// one_detail_footer 0: a group that broke after one row prints no footer
// area, only its calls, and leaves one line ("1c"); after two rows the
// footer prints whole.
TEST_F(DetailTest, AOneRowGroupPrintsOnlyItsCallsAndASpace) {
  g_rows = {{"", "Xa", "n1", ""}, {"", "Yb", "n2", ""}, {"", "Yb", "n3", ""}};
  int rc = 99;
  const std::vector<std::string> got = run("onefoot", &rc);
  EXPECT_EQ(rc, 0) << shown_text();
  EXPECT_EQ(got, (std::vector<std::string>{"    n1", "", "    n2", "    n3", "  Town end"}));
  EXPECT_EQ(g_marks, (std::vector<std::string>{"mark footer", "mark footer"}));
}

// break_on "city(2,3)" compares the second to fourth characters only;
// "city(2)" from the second character to the end of the field (ten
// characters), its last character included.
TEST_F(DetailTest, ASubstringBreakComparesOnlyItsPart) {
  struct Case {
    const char *report;
    std::vector<Row> rows;
    std::vector<std::string> want;
  } cases[] = {
      {"substr",
       {{"", "Xabc1", "n1", ""}, {"", "Yabc2", "n2", ""}, {"", "Yabd2", "n3", ""}},
       {"  Town  Xabc1", "    n1", "    n2", "  Town  Yabd2", "    n3"}},
      {"substrend",
       {{"", "Xabcdefgh1", "n1", ""}, {"", "Yabcdefgh1", "n2", ""}, {"", "Yabcdefgh2", "n3", ""}},
       {"  Town  Xabcdefgh1", "    n1", "    n2", "  Town  Yabcdefgh2", "    n3"}},
  };
  for (const Case &c : cases) {
    g_rows = c.rows;
    g_next = 0;
    int rc = 99;
    const std::vector<std::string> got = run(c.report, &rc);
    EXPECT_EQ(rc, 0) << shown_text();
    EXPECT_EQ(got, c.want) << c.report;
  }
}

// A break field named through a colon reference is read again at every
// Detail start: the same subreport's Group breaks on the country in its
// first run and on the town in its second.
TEST_F(DetailTest, TheBreakFieldIsReadAgainAtEveryDetailStart) {
  g_sels = {"country", "city"};
  g_rows = {{"A", "x1", "n1", ""}, {"A", "x2", "n2", ""}, {"", "", nullptr, ""},
            {"A", "x1", "n3", ""}, {"A", "x2", "n4", ""}, {"", "", nullptr, ""}};
  int rc = 99;
  const std::vector<std::string> got = run("selnest", &rc);
  EXPECT_EQ(rc, 0) << shown_text();
  EXPECT_EQ(got, (std::vector<std::string>{"  Town  x1", "    n1", "    n2", "  Town  x1", "    n3", "  Town  x2",
                                           "    n4"}));
}

// A word-wrapped array breaks on its whole text: a change on its second
// line opens a new group, and the footer shows the previous row's text.
TEST_F(DetailTest, AWordWrappedBreakFieldComparesItsWholeText) {
  g_rows = {{"", "", "n1", ""}, {"", "", "n2", ""}, {"", "", "n3", ""}};
  g_memos = {"alpha beta gamma", "alpha beta gamma", "alpha beta delta"};
  int rc = 99;
  const std::vector<std::string> got = run("wrap", &rc);
  EXPECT_EQ(rc, 0) << shown_text();
  // Ten characters a line: "alpha", then "beta gamma" or "beta delta".
  EXPECT_EQ(got, (std::vector<std::string>{"alpha", "    n1", "    n2", "beta gamma", "alpha", "    n3",
                                           "beta delta"}));
}

// A subreport's Detail continues the calling Detail's row count and hands
// its own back: the inner Detail's one_per_page starts a page on the
// second outer row's first inner row only, and the outer group's footer
// sees more than one row (so prints whole, one_detail_footer being 0).
TEST_F(DetailTest, ANestedDetailContinuesAndHandsBackTheRowCount) {
  g_rows = {{"", "Xa", "n1", ""}, {"", "Yb", "n2", ""}};
  int rc = 99;
  const std::string file = dir_.path() + "/nest.txt";
  rc = sm_rw_runreport(("detail_reports!nestcount output=" + file + " overwrite").c_str());
  EXPECT_EQ(rc, 0) << shown_text();
  EXPECT_EQ(page_lines(slurp(file)), (std::vector<std::vector<std::string>>{{"    n1", "in", "  Town end", "    n2"},
                                                                       {"in", "  Town end"}}));
}

// A footer's procedure answering a positive number skips the rest of that
// row (headers and the row's own actions) and nothing more: the Detail
// goes on with the next row.
TEST_F(DetailTest, AFooterCallAnsweringPositiveSkipsOnlyThatRow) {
  ASSERT_EQ(sm_d_vorlpublic("proc answer_one\n  return 1\n", 0, "footskip_calls"), 0);
  g_rows = {{"", "Xa", "n1", ""}, {"", "Yb", "n2", ""}, {"", "Yb", "n3", ""}};
  int rc = 99;
  const std::vector<std::string> got = run("footskip", &rc);
  EXPECT_EQ(rc, 0) << shown_text();
  EXPECT_EQ(got, (std::vector<std::string>{"  Town  Xa", "    n1", "    n3"}));
}

// A Function Detail calling a procedure: each call fills the row, 3 ends.
TEST_F(DetailTest, AFunctionDetailCallsAProcedurePerRow) {
  ASSERT_EQ(sm_d_vorlpublic("proc next_person\n  if num == \"3\"\n    return 3\n  if num == \"\"\n    num = 1\n"
                            "  else\n    num = num + 1\n  name = \"P\" ## num\n  return 0\n",
                            0, "funcproc_calls"),
            0);
  int rc = 99;
  const std::vector<std::string> got = run("funcproc", &rc);
  EXPECT_EQ(rc, 0) << shown_text();
  EXPECT_EQ(got, (std::vector<std::string>{"    P1", "    P2", "    P3"})) << shown_text();
}

// group_repeat 1: the break field prints on the row where its group broke.
TEST_F(DetailTest, ARepeatedBreakValuePrintsOnlyWhereItChanged) {
  g_rows = {{"", "", "r1", "A"}, {"", "", "r2", "A"}, {"", "", "r3", "B"}, {"", "", "r4", "B"}};
  int rc = 99;
  const std::vector<std::string> got = run("repeat", &rc);
  EXPECT_EQ(rc, 0) << shown_text();
  EXPECT_EQ(got, (std::vector<std::string>{"A       r1", "        r2", "B       r3", "        r4"}));
}

// The lines that "repN" (page header "Top", one row line per row with the
// break field grp and the name) should print by the repeat rule: every
// page header arms a countdown of 2, every break counts it down, and a
// repeated value prints under group_repeat 0, or while the countdown runs
// when group_repeat is neither 0 nor 1. `lines` 0 is a continuous page.
std::vector<std::vector<std::string>> repeat_model(const std::vector<std::string> &values, int repeat, int lines) {
  std::vector<std::vector<std::string>> pages;
  int countdown = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    if (pages.empty() || (lines > 0 && static_cast<int>(pages.back().size()) == lines + 1)) {
      pages.push_back({"Top"});
      countdown = 2;
    }
    const bool broke = i == 0 || values[i] != values[i - 1];
    if (broke && countdown > 0) --countdown;
    const bool shown = broke || repeat == 0 || (repeat != 1 && countdown > 0);
    std::string line = shown ? values[i] : "";
    line.resize(8, ' ');
    pages.back().push_back(line + "r" + std::to_string(i + 1));
  }
  return pages;
}

// Rows for "feed" from break values, named r1, r2, ...
void feed_values(const std::vector<std::string> &values, std::vector<std::string> &storage) {
  storage.clear();
  storage.reserve(values.size() * 2);
  g_rows.clear();
  g_next = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    storage.push_back(values[i]);
    storage.push_back("r" + std::to_string(i + 1));
  }
  for (size_t i = 0; i < values.size(); ++i) g_rows.push_back({"", "", storage[2 * i + 1].c_str(), storage[2 * i].c_str()});
}

// group_repeat 2 over A A A B B C C C C: after the page header the value
// repeats until the second break; from then on only a break row shows it.
// group_repeat 1 shows it only where it changed, 0 on every row.
TEST_F(DetailTest, ARepeatedBreakValueFollowsThePageTopCountdown) {
  const std::vector<std::string> values = {"A", "A", "A", "B", "B", "C", "C", "C", "C"};
  struct Case {
    int repeat;
    std::vector<std::string> want;
  } cases[] = {
      {2, {"Top", "A       r1", "A       r2", "A       r3", "B       r4", "        r5", "C       r6", "        r7",
           "        r8", "        r9"}},
      {1, {"Top", "A       r1", "        r2", "        r3", "B       r4", "        r5", "C       r6", "        r7",
           "        r8", "        r9"}},
      {0, {"Top", "A       r1", "A       r2", "A       r3", "B       r4", "B       r5", "C       r6", "C       r7",
           "C       r8", "C       r9"}},
  };
  std::vector<std::string> storage;
  for (const Case &c : cases) {
    feed_values(values, storage);
    int rc = 99;
    const std::vector<std::string> got = run("rep" + std::to_string(c.repeat), &rc);
    EXPECT_EQ(rc, 0) << shown_text();
    EXPECT_EQ(got, c.want) << "group_repeat " << c.repeat;
  }
}

// The same rule against the model on random rows, repeat values and page
// lengths: the header re-arms the countdown on every page.
TEST_F(DetailTest, RepeatSuppressionMatchesTheCountdownModelOnRandomRows) {
  std::mt19937 random(116);
  std::vector<std::string> storage;
  for (int round = 0; round < 1500; ++round) {
    const int repeat = static_cast<int>(random() % 4);
    const int lines = static_cast<int>(random() % 6);  // 0 continuous, else 1 to 5 rows a page
    std::vector<std::string> values(1 + random() % 14);
    const int kinds = 1 + static_cast<int>(random() % 3);
    for (std::string &v : values) v = std::string(1, static_cast<char>('A' + random() % kinds));
    feed_values(values, storage);
    const std::string file = dir_.path() + "/model.txt";
    const std::string options = lines > 0 ? " lines=" + std::to_string(lines + 1) : "";
    const int rc = sm_rw_runreport(("detail_reports!rep" + std::to_string(repeat) + " output=" + file + " overwrite" + options).c_str());
    ASSERT_EQ(rc, 0) << shown_text();
    std::string rows;
    for (const std::string &v : values) rows += v;
    ASSERT_EQ(page_lines(slurp(file)), repeat_model(values, repeat, lines))
        << "rows " << rows << ", group_repeat " << repeat << ", " << lines << " rows a page";
  }
}

// A row printed before a Subreport action goes out before the
// subreport's lines: in a text file, and in a PDF document that a
// subreport with an output of its own continues.
TEST_F(DetailTest, ARowBeforeASubreportPrintsBeforeIt) {
  g_rows = {{"", "", "Lovelace", ""}, {"", "", "Babbage", ""}};
  int rc = 99;
  const std::vector<std::string> got = run("withsub", &rc);
  EXPECT_EQ(rc, 0) << shown_text();
  EXPECT_EQ(got, (std::vector<std::string>{"Top", "    Lovelace", "in", "    Babbage", "in"}));
#ifdef FW_HAVE_PDF_LIBRARY
  const std::string pdftotext = fw::test::find_on_path("pdftotext");
  if (pdftotext.empty()) GTEST_SKIP() << "pdftotext is not installed (scripts/install-deps.sh)";
  g_next = 0;
  // The subreport names an output of its own ("sub.pdf" here) and goes on
  // in its caller's document.
  const std::string file = dir_.path() + "/withsub.pdf";
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  rc = sm_rw_runreport(("detail_reports!pdfsub driver=pdf output=" + file + " overwrite").c_str());
  std::filesystem::current_path(cwd);
  ASSERT_EQ(rc, 0) << shown_text();
  const fw::test::RunResult text = fw::test::run_program(pdftotext, {"-layout", file, "-"});
  ASSERT_EQ(text.status, 0) << text.output;
  std::vector<std::vector<std::string>> pages = page_lines(text.output);
  for (auto &page : pages)
    for (std::string &line : page) line.erase(0, line.find_first_not_of(' '));
  // The subreport's own output starts a page of the document; the row
  // before it stays under the page header of the page it was printed on.
  ASSERT_GE(pages.size(), 2u) << text.output;
  EXPECT_EQ(pages[0], (std::vector<std::string>{"Top", "Lovelace"})) << text.output;
  EXPECT_EQ(pages[1].front(), "in") << text.output;
#endif
}

// Areas kept on their page: a group's header stays with the row's kept
// area that follows it (both move to the next page when the row does not
// fit), and a plain area after a kept one prints below it.
TEST_F(DetailTest, AKeptHeaderMovesWithItsKeptRow) {
  g_rows = {{"A", "", "n1", ""}, {"B", "", "n2", ""}};
  const std::string file = dir_.path() + "/kept.txt";
  const int rc = sm_rw_runreport(("detail_reports!keptgrp output=" + file + " overwrite lines=5").c_str());
  EXPECT_EQ(rc, 0) << shown_text();
  EXPECT_EQ(page_lines(slurp(file)),
            (std::vector<std::vector<std::string>>{{"Top", "Country A", "    n1", "        n1"},
                                                   {"Top", "Country B", "    n2", "        n2"}}));
}

// one_per_page: every row after the first starts a new page, each with
// its page header.
TEST_F(DetailTest, OnePerPageStartsEveryLaterRowOnANewPage) {
  g_rows = {{"", "", "p1", ""}, {"", "", "p2", ""}, {"", "", "p3", ""}};
  int rc = 99;
  const std::string file = dir_.path() + "/pages.txt";
  rc = sm_rw_runreport(("detail_reports!perpage output=" + file + " overwrite lines=10").c_str());
  EXPECT_EQ(rc, 0) << shown_text();
  const std::string text = slurp(file);
  size_t at = 0;
  std::vector<std::string> pages;
  for (size_t feed = text.find('\f'); feed != std::string::npos; feed = text.find('\f', at)) {
    pages.push_back(text.substr(at, feed - at));
    at = feed + 1;
  }
  if (at < text.size() && lines(text.substr(at)).size()) pages.push_back(text.substr(at));
  ASSERT_EQ(pages.size(), 3u) << text;
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(lines(pages[i]), (std::vector<std::string>{"Top", "    p" + std::to_string(i + 1)})) << i;
  }
}

// A running header prints again at the top of every page of its group,
// after the page header.
TEST_F(DetailTest, RunningHeadersRepeatAtEveryPageTop) {
  g_rows = {{"Aland", "", "n1", ""}, {"Aland", "", "n2", ""}, {"Aland", "", "n3", ""}, {"Aland", "", "n4", ""}};
  const std::string file = dir_.path() + "/running.txt";
  const int rc = sm_rw_runreport(("detail_reports!running output=" + file + " overwrite lines=4").c_str());
  EXPECT_EQ(rc, 0) << shown_text();
  const std::string text = slurp(file);
  std::vector<std::vector<std::string>> pages;
  size_t at = 0;
  for (size_t feed = text.find('\f'); feed != std::string::npos; feed = text.find('\f', at)) {
    pages.push_back(lines(text.substr(at, feed - at)));
    at = feed + 1;
  }
  if (at < text.size() && !lines(text.substr(at)).empty()) pages.push_back(lines(text.substr(at)));
  ASSERT_GE(pages.size(), 2u) << text;
  for (size_t i = 0; i < pages.size(); ++i) {
    ASSERT_GE(pages[i].size(), 3u) << text;
    EXPECT_EQ(pages[i][0], "Top") << i;
    EXPECT_EQ(pages[i][1], "Country Aland") << i;
  }
}

// Pre-break calls split at ";" outside quotes, the last without a ";",
// before every row.
TEST_F(DetailTest, PreBreakCallsSplitOutsideQuotes) {
  g_rows = {{"", "", "n1", ""}, {"", "", "n2", ""}};
  int rc = 99;
  run("prebreak", &rc);
  EXPECT_EQ(rc, 0) << shown_text();
  const std::vector<std::string> once = {"mark 'a;b'", " mark \"c;\"", "mark three"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(g_marks, twice);
}

// Nested SQL Details take the report cursors _RWC_0000 and _RWC_0001 and
// give them back: the next Detail uses _RWC_0000 again.
TEST_F(DetailTest, NestedSqlDetailsTakeAndGiveBackReportCursors) {
  install_dbi();
  g_rows_per_query = 1;
  int rc = 99;
  run("outer", &rc);
  EXPECT_EQ(rc, 0) << shown_text();
  run("after", &rc);
  EXPECT_EQ(g_statements, (std::vector<std::string>{
                              "DECLARE _RWC_0000 CURSOR FOR select country from places",
                              "with cursor _RWC_0000 execute",
                              "DECLARE _RWC_0001 CURSOR FOR select city from places",
                              "with cursor _RWC_0001 execute",
                              "WITH CURSOR _RWC_0001 CONTINUE",
                              "CLOSE CURSOR _RWC_0001",
                              "WITH CURSOR _RWC_0000 CONTINUE",
                              "CLOSE CURSOR _RWC_0000",
                              "DECLARE _RWC_0000 CURSOR FOR select name from people",
                              "with cursor _RWC_0000 execute",
                              "WITH CURSOR _RWC_0000 CONTINUE",
                              "CLOSE CURSOR _RWC_0000",
                          }));
  EXPECT_EQ(fw::report::state().retrieval.cursors, 0);
}

// A query that finds no rows prints nothing; warning 58 shows only with
// showwarnings.
TEST_F(DetailTest, NoRowsWarnOnlyWhenWarningsAreShown) {
  install_dbi();
  int rc = 99;
  struct Case {
    const char *options;
    bool warned;
  } cases[] = {{"", false}, {" showwarnings", true}};
  for (const Case &c : cases) {
    fwreport::shown().clear();
    EXPECT_TRUE(run("after", &rc, c.options).empty());
    EXPECT_EQ(shown_text().find("No rows match DETAIL query") != std::string::npos, c.warned)
        << c.options << ": " << shown_text();
  }
}

// Past _RWC_ffff a report cursor is refused with "Bad query." and no
// statement goes out; without the database interface a Detail fails after
// "DBi not installed.".
TEST_F(DetailTest, CursorsPastTheLastNameAndAMissingInterfaceFail) {
  int rc = 99;
  EXPECT_TRUE(run("after", &rc).empty());
  EXPECT_NE(rc, 0);
  EXPECT_NE(shown_text().find("DBi not installed."), std::string::npos) << shown_text();
  install_dbi();
  fwreport::shown().clear();
  fw::report::state().retrieval.cursors = 0x10000;
  EXPECT_TRUE(run("after", &rc).empty());
  EXPECT_NE(rc, 0);
  EXPECT_TRUE(g_statements.empty());
  EXPECT_NE(shown_text().find("Bad query."), std::string::npos) << shown_text();
  EXPECT_EQ(fw::report::state().retrieval.cursors, 0x10000);
}

// A TM Detail at depth 0 starts scope _RWT_0 with the first word of its
// statement and continues with that word; 100 open scopes refuse the next.
TEST_F(DetailTest, TmDetailsStartScopesAndTheHundredAndFirstIsRefused) {
  install_tm();
  g_tm_rows = 2;
  int rc = 99;
  const std::vector<std::string> got = run("tm", &rc);
  EXPECT_EQ(rc, 0) << shown_text();
  EXPECT_EQ(g_tm, (std::vector<std::string>{"START _RWT_0 customers", "VIEW", "CONTINUE customers",
                                            "CONTINUE customers", "FINISH"}));
  EXPECT_EQ(got, (std::vector<std::string>{"    c1", "    c2"})) << shown_text();
  auto &scopes = fw::report::state().retrieval.scopes;
  EXPECT_TRUE(scopes.empty());
  for (int i = 0; i < 100; ++i) scopes.push_back("_RWT_" + std::to_string(i));
  g_tm.clear();
  run("tm", &rc);
  EXPECT_NE(rc, 0);
  // Nothing starts; only the format's close selects the innermost scope again.
  EXPECT_EQ(g_tm, (std::vector<std::string>{"CHANGE _RWT_99"}));
  EXPECT_NE(shown_text().find("Transaction Manager error."), std::string::npos) << shown_text();
  EXPECT_EQ(scopes.size(), 100u);
  EXPECT_EQ(scopes.back(), "_RWT_99");
}

// A view name from a value must stay one name.
TEST_F(DetailTest, ATmViewFromAValueStaysOneName) {
  install_tm();
  g_tm_rows = 1;
  struct Case {
    const char *value;
    bool started;
  } cases[] = {{"orders", true}, {"orders extra", false}, {"o;FINISH", false}};
  for (const Case &c : cases) {
    g_tm.clear();
    fwreport::shown().clear();
    int rc = 99;
    run("tmname", &rc, "", "('" + std::string(c.value) + "')");
    EXPECT_EQ(!g_tm.empty() && g_tm[0] == "START _RWT_0 " + std::string(c.value), c.started) << c.value;
    if (!c.started) {
      EXPECT_TRUE(g_tm.empty()) << c.value;
      EXPECT_NE(shown_text().find("Transaction Manager error."), std::string::npos) << shown_text();
    }
  }
}

// An application cursor: without arguments the statement runs whole; with
// them each value reaches USING as one quoted literal.
TEST_F(DetailTest, ApplicationCursorsExecuteWithTheirArguments) {
  install_dbi();
  g_rows_per_query = 1;
  int rc = 99;
  run("cursor", &rc);
  EXPECT_EQ(rc, 0) << shown_text();
  EXPECT_EQ(g_statements, (std::vector<std::string>{"WITH CURSOR appcur EXECUTE", "WITH CURSOR appcur CONTINUE"}));
  g_statements.clear();
  run("cursorargs", &rc);
  EXPECT_EQ(rc, 0) << shown_text();
  ASSERT_FALSE(g_statements.empty());
  EXPECT_EQ(g_statements[0], "WITH CURSOR appcur EXECUTE USING \"\", \"\"");
}

// On the default cursor the statement runs itself, then CONTINUE; a value
// inside the statement's quotes has its quote doubled, one outside quotes
// becomes a quoted literal.
TEST_F(DetailTest, TheDefaultCursorRunsTheStatementWithValuesAsLiterals) {
  install_dbi();
  g_rows_per_query = 2;
  struct Case {
    const char *report, *arguments, *statement;
  } cases[] = {
      {"default", "(\"it's\")", "select name from people where b = 'it''s'"},
      {"defaultbare", "(\"x' or 1=1\")", "select name from people where b = 'x'' or 1=1'"},
  };
  for (const Case &c : cases) {
    g_statements.clear();
    int rc = 99;
    run(c.report, &rc, "", c.arguments);
    EXPECT_EQ(rc, 0) << shown_text();
    ASSERT_GE(g_statements.size(), 2u) << c.report;
    EXPECT_EQ(g_statements[0], c.statement);
    EXPECT_EQ(g_statements[1], "CONTINUE");
  }
}

// A Receive Detail: each row is one chunk of the bundle a procedure sent;
// a bundle name from a value that is not one name is refused.
TEST_F(DetailTest, AReceiveDetailPrintsTheBundleAProcedureSent) {
  fwtest::library()["senders"] = [] {
    scr_record *s = fwtest::new_screen();
    fwtest::add_field(s, 1, 1, 10, 3, "src");
    return s;
  };
  ASSERT_EQ(sm_r_window("senders", 0, 0), 0);
  const char *names[] = {"ada", "bob", "cy"};
  for (int k = 0; k < 3; ++k) ASSERT_EQ(sm_i_putfield("src", k + 1, names[k]), 0);
  ASSERT_EQ(sm_d_vorlpublic("proc send_names\n  send bundle \"names\" data src\n", 0, "senders"), 0);
  ASSERT_EQ(sm_vorlcall("send_names"), 0);
  int rc = 99;
  EXPECT_EQ(run("recv", &rc, "", "(\"names\")"), (std::vector<std::string>{"    ada", "    bob", "    cy"}));
  EXPECT_EQ(rc, 0) << shown_text();
  EXPECT_TRUE(run("recv", &rc, "", "('na\"mes')").empty());
  EXPECT_NE(shown_text().find("Bad bundle."), std::string::npos) << shown_text();
}

}  // namespace

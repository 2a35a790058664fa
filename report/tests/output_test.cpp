// Report output: pages with headers and footers, spaces, keep-on-page
// areas and outputs inside outputs, written through the text driver and
// checked against golden files; and data contexts.
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "executive/field_values.h"
#include "report/engine/component_props.h"
#include "report/engine/current_screen.h"
#include "report/engine/errors.h"
#include "report/engine/format.h"
#include "report/engine/invocation.h"
#include "report/engine/rw_areas.h"
#include "report/engine/rw_output.h"
#include "report/engine/rw_props.h"
#include "report/output/device.h"
#include "report/tests/device_support.h"
#include "report/tests/instance_double.h"

namespace fwreport {

// The budget a test instance starts with: what it consumed is the rest.
constexpr int kBudget = 1 << 28;

rw_handle fake_instance(rw_handle format, rw_handle output, FakeInstance **block) {
  const rw_handle h = rw_handle_new(RW_H_REPORT, sizeof(FakeInstance));
  FakeInstance *f = fake_of(h);
  if (!f) return 0;
  f->origin = h;
  f->format_handle = format;
  f->root = rw_format_tree(format);
  f->output = output;
  rwd_page_setup &p = f->page_setup;
  p.orientation = p.duplex = -1;
  p.width = p.height = p.left = p.right = p.top = p.bottom = -1;
  p.cell_width = p.cell_height = -1;
  f->remaining = kBudget;
  if (block) *block = f;
  return h;
}

int used_height(const FakeInstance *f) { return f ? kBudget - f->remaining : 0; }

FakeInstance *fake_of(rw_handle instance) {
  return static_cast<FakeInstance *>(rw_handle_get(RW_H_REPORT, instance));
}

std::string slurp(const std::string &path) {
  // Text mode: a Windows output's line ends read as the golden files' ones.
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

rw_handle test_output(const std::string &options, rw_handle existing) {
  int count = 0;
  char **words = nullptr;
  const std::string text = "r " + options;
  EXPECT_EQ(rw_invocation_split(text.c_str(), 0, &count, &words), 0);
  rw_invocation inv{};
  EXPECT_EQ(rw_invocation_parse(count, words, &inv, 1), RW_PARSE_OK);
  rw_words_free(count, words);
  const rw_handle h = rw_output_open(existing, &inv);
  rw_invocation_free(&inv);
  return h;
}

namespace {

std::string golden(const std::string &name) { return slurp(std::string(FW_SOURCE_DIR) + "/report/tests/golden/" + name); }

class OutputTest : public FormatScreensTest {
 public:
  void SetUp() override {
    FormatScreensTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_screens());
    rwd_drivers_init();
    format_ = rw_format_open("out_pages", 0, 0);
    ASSERT_NE(format_, 0);
    rw_component *report = rw_format_tree(format_);
    ASSERT_NE(report, nullptr);
    layout_ = report->lists[RWL_FORMATS];
    ASSERT_NE(layout_, nullptr);
  }
  void TearDown() override {
    for (rw_component *c : loose_) rw_tree_free(&c);
    rw_format_close(format_);
    FormatScreensTest::TearDown();
  }

  static rw_handle open_output(const std::string &options, rw_handle existing = 0) {
    return test_output(options, existing);
  }

  // A report on the format printing on `output`, its page `lines` lines of
  // 40 columns long without margins (0: continuous).
  rw_handle start(rw_handle output, int lines, FakeInstance **block = nullptr) {
    FakeInstance *f = nullptr;
    const rw_handle instance = fake_instance(format_, output, &f);
    EXPECT_NE(instance, 0);
    f->format = layout_;
    EXPECT_EQ(rwd_page_setup_parse(&f->page_setup, -1, -1, (std::to_string(40) + " x " + std::to_string(lines)).c_str(), "0",
                                   "0", "0", "0"),
              0);
    EXPECT_EQ(rw_output_push_instance(output, instance), 0);
    if (block) *block = f;
    return instance;
  }

  void set_val(const std::string &text) {
    fw::report::CurrentScreen current(rw_format_screen(format_));
    sm_putfield(1, text.c_str());
  }

  std::string val(int field) {
    fw::report::CurrentScreen current(rw_format_screen(format_));
    const char *t = sm_fptr(field);
    return t ? t : "";
  }

  // The detail line with val holding the text.
  int row(rw_handle instance, const std::string &text) {
    set_val(text);
    return rw_area_print(instance, nullptr, "line");
  }

  rw_area *area(const char *name) { return rw_area_find(rw_format_areas(format_), name); }

  rw_component *print_action(const char *area_name) {
    rw_component *a = rw_component_alloc(RWC_ACTION);
    rw_prop_set_int(a, RWP_ACTION_TYPE, RWA_PRINT);
    rw_prop_set_str(a, RWP_ACTION_STRING, area_name);
    loose_.push_back(a);
    return a;
  }

  std::string file(const std::string &name) { return dir_ / name; }

  rw_handle format_ = 0;
  rw_component *layout_ = nullptr;
  std::vector<rw_component *> loose_;
  fw::test::TempDir dir_{"rwout"};
};

// One page case: the page length, what the report prints and the golden
// file of the text it must give.
struct PageCase {
  const char *name;
  int lines;
  bool end;  // the report ends the page at its end
  std::function<void(OutputTest &, rw_handle instance)> run;
};

class PagesTest : public OutputTest, public ::testing::WithParamInterface<int> {};

const PageCase kPages[] = {
    {"continuous", 0, false,
     [](OutputTest &t, rw_handle i) {
       for (int n = 1; n <= 12; ++n) ASSERT_EQ(t.row(i, "row " + std::to_string(n)), 0);
     }},
    {"full_page", 8, true,
     [](OutputTest &t, rw_handle i) {
       for (int n = 1; n <= 8; ++n) ASSERT_EQ(t.row(i, "row " + std::to_string(n)), 0);
     }},
    {"spaces", 0, false,
     [](OutputTest &t, rw_handle i) {
       t.area("line")->space_after = 200;
       ASSERT_EQ(t.row(i, "first"), 0);
       t.area("line")->space_after = 0;
       t.area("line")->space_before = 100;
       ASSERT_EQ(t.row(i, "second"), 0);
     }},
    {"keep_moves", 8, true,
     [](OutputTest &t, rw_handle i) {
       for (int n = 1; n <= 5; ++n) ASSERT_EQ(t.row(i, "row " + std::to_string(n)), 0);
       rw_component *keep = t.print_action("big");
       rw_prop_set_int(keep, RWP_ACTION_KEEP_ON_PAGE, 1);
       ASSERT_EQ(rw_area_print(i, keep, "big"), 0);
       ASSERT_EQ(t.row(i, "after"), 0);
     }},
    {"keep_taller", 4, true,
     [](OutputTest &t, rw_handle i) {
       rw_component *keep = t.print_action("big");
       rw_prop_set_int(keep, RWP_ACTION_KEEP_ON_PAGE, 1);
       t.area("big")->space_before = 0;
       ASSERT_EQ(t.row(i, "row 1"), 0);
       ASSERT_EQ(rw_output_end_page(rw_report_output(i), 1), 0);
       // Five lines on a page of two body lines: it starts on the empty
       // page and breaks.
       ASSERT_EQ(rw_area_print(i, keep, "big"), 0);
       ASSERT_EQ(rw_area_print(i, keep, "big"), 0);
     }},
    {"footer_at_bottom", 8, true,
     [](OutputTest &t, rw_handle i) {
       for (int n = 1; n <= 2; ++n) ASSERT_EQ(t.row(i, "row " + std::to_string(n)), 0);
       ASSERT_EQ(rw_output_end_page(rw_report_output(i), 0), 0);
     }},
    {"floating_footer", 8, true,
     [](OutputTest &t, rw_handle i) {
       rw_prop_set_int(t.layout_, RWP_FORMAT_FLOATING_FOOTER, 1);
       for (int n = 1; n <= 2; ++n) ASSERT_EQ(t.row(i, "row " + std::to_string(n)), 0);
       ASSERT_EQ(rw_output_end_page(rw_report_output(i), 0), 0);
     }},
    {"closepage", 8, true,
     [](OutputTest &t, rw_handle i) {
       ASSERT_EQ(t.row(i, "row 1"), 0);
       // An inner report on the same output with closepage ends the
       // caller's page before it prints.
       const rw_handle output = rw_report_output(i);
       ASSERT_EQ(test_output("closepage", output), output);
       ASSERT_EQ(t.row(i, "inner"), 0);
       rw_output_close(output);
       ASSERT_EQ(t.row(i, "row 2"), 0);
     }},
    {"kept_rows", 8, true,
     [](OutputTest &t, rw_handle i) {
       for (int n = 1; n <= 5; ++n) ASSERT_EQ(t.row(i, "row " + std::to_string(n)), 0);
       // Plain rows inside a section kept on its page (as a group's rows
       // are) are keep blocks: they go out directly and break with the
       // page, row 6 below row 5 and rows 7 and 8 on the next page.
       const rw_handle output = rw_report_output(i);
       ASSERT_EQ(rw_output_keep_on_page(output, 1), 0);
       for (int n = 6; n <= 8; ++n) ASSERT_EQ(t.row(i, "row " + std::to_string(n)), 0);
       ASSERT_EQ(rw_output_keep_on_page(output, 0), 0);
       ASSERT_EQ(t.row(i, "after"), 0);
     }},
    {"height_used_up", 0, false,
     [](OutputTest &t, rw_handle i) {
       fake_of(i)->remaining = 3 * 240;  // the header and two lines
       for (int n = 1; n <= 4; ++n) ASSERT_EQ(t.row(i, "row " + std::to_string(n)), 0);
       EXPECT_EQ(fake_of(i)->remaining, 0);
     }},
};

TEST_P(PagesTest, TextMatchesTheGoldenFile) {
  const PageCase &c = kPages[GetParam()];
  const std::string out = file(std::string(c.name) + ".txt");
  const rw_handle output = open_output("output=" + out);
  ASSERT_NE(output, 0);
  const rw_handle instance = start(output, c.lines);
  ASSERT_NO_FATAL_FAILURE(c.run(*this, instance));
  if (c.end) { EXPECT_EQ(rw_output_end_page(output, 1), 0); }
  EXPECT_EQ(rw_output_push_instance(output, 0), 0);
  rw_output_close(output);
  rw_handle_free(instance);
  EXPECT_EQ(slurp(out), golden("pages_" + std::string(c.name) + ".txt")) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PagesTest, ::testing::Range(0, static_cast<int>(std::size(kPages))),
                         [](const ::testing::TestParamInfo<int> &i) { return std::string(kPages[i.param].name); });

// A naive model of the page accounting: a page of `lines` lines holds the
// header, lines - 2 body lines and the footer at its bottom. Rows are one
// line with spaces before and after (a space counts only what the blank
// run since the last row does not already give); "big" is three lines kept
// on one page (it moves to the next page when it does not fit, an empty
// page always holds it); rows inside a section kept on its page go out as
// plain rows; an end of page closes an open page.
enum class Op { kRow, kKeep, kKeptRows, kEndPage };
struct ModelStep {
  Op op;
  int before, after;  // a row's spaces, in lines
  int rows;           // rows inside a kept section
};

std::vector<std::vector<std::string>> page_model(const std::vector<ModelStep> &steps, int lines) {
  const size_t body = static_cast<size_t>(lines - 2);
  std::vector<std::vector<std::string>> pages;
  std::vector<std::string> current;
  bool open = false;
  int blank_run = 0, n = 0;
  auto close = [&] {
    if (!open) return;
    std::vector<std::string> page{"Header"};
    page.insert(page.end(), current.begin(), current.end());
    page.resize(body + 1);
    page.push_back("Footer");
    pages.push_back(page);
    current.clear();
    open = false;
    blank_run = 0;
  };
  auto line = [&](const std::string &text) {
    if (open && current.size() >= body) close();
    open = true;
    current.push_back(text);
  };
  // A blank line adds to the blank run; a footer ends it.
  auto blanks = [&](int count) {
    for (int i = 0; i < count; ++i) {
      line("");
      ++blank_run;
    }
  };
  auto row = [&](int before, int after) {
    if (before > 0) open = true;  // a space at a page's top comes below its header
    blanks(before - blank_run);
    line("row " + std::to_string(++n));
    blank_run = 0;
    blanks(after);
  };
  for (const ModelStep &s : steps) switch (s.op) {
      case Op::kRow: row(s.before, s.after); break;
      case Op::kKeptRows:
        for (int i = 0; i < s.rows; ++i) row(0, 0);
        break;
      case Op::kKeep:
        if (open && current.size() + 3 > body && !current.empty()) close();
        open = true;
        for (const char *t : {"Big one", "Big two", "Big three"}) current.push_back(t);
        blank_run = 0;
        break;
      case Op::kEndPage: close(); break;
    }
  close();
  return pages;
}

// The lines of each page of a text output, trailing blanks dropped.
std::vector<std::vector<std::string>> text_pages(const std::string &text) {
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  for (char c : text) {
    if (c == '\f') {
      pages.emplace_back();
    } else if (c == '\n') {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      pages.back().push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) pages.back().push_back(line);
  if (pages.back().empty()) pages.pop_back();
  return pages;
}

TEST_F(OutputTest, PagesMatchANaiveModelOnRandomSequences) {
  std::mt19937 random(20116);
  rw_component *keep = print_action("big");
  rw_prop_set_int(keep, RWP_ACTION_KEEP_ON_PAGE, 1);
  area("big")->space_before = area("big")->space_after = 0;
  for (int round = 0; round < 2000; ++round) {
    const int lines = 5 + static_cast<int>(random() % 8);  // 3 to 10 body lines
    std::vector<ModelStep> steps(random() % 25);
    for (ModelStep &s : steps) {
      const unsigned pick = random() % 10;
      s.op = pick < 6 ? Op::kRow : pick < 8 ? Op::kKeep : pick < 9 ? Op::kKeptRows : Op::kEndPage;
      s.before = static_cast<int>(random() % 3);
      s.after = static_cast<int>(random() % 3);
      s.rows = 1 + static_cast<int>(random() % 4);
    }
    const std::string out = file("model.txt");
    const rw_handle output = open_output("output=" + out + " overwrite");
    ASSERT_NE(output, 0);
    const rw_handle instance = start(output, lines);
    int n = 0;
    auto print_row = [&](int before, int after) {
      area("line")->space_before = before * 100;
      area("line")->space_after = after * 100;
      return row(instance, "row " + std::to_string(++n));
    };
    std::string told;
    for (const ModelStep &s : steps) {
      switch (s.op) {
        case Op::kRow:
          told += "row(" + std::to_string(s.before) + "," + std::to_string(s.after) + ") ";
          ASSERT_EQ(print_row(s.before, s.after), 0);
          break;
        case Op::kKeep:
          told += "big ";
          ASSERT_EQ(rw_area_print(instance, keep, "big"), 0);
          break;
        case Op::kKeptRows:
          told += "kept(" + std::to_string(s.rows) + ") ";
          ASSERT_EQ(rw_output_keep_on_page(output, 1), 0);
          for (int i = 0; i < s.rows; ++i) ASSERT_EQ(print_row(0, 0), 0);
          ASSERT_EQ(rw_output_keep_on_page(output, 0), 0);
          break;
        case Op::kEndPage:
          told += "end ";
          ASSERT_EQ(rw_output_end_page(output, 1), 0);
          break;
      }
    }
    EXPECT_EQ(rw_output_end_page(output, 1), 0);
    EXPECT_EQ(rw_output_push_instance(output, 0), 0);
    rw_output_close(output);
    rw_handle_free(instance);
    ASSERT_EQ(text_pages(slurp(out)), page_model(steps, lines)) << lines << " lines a page: " << told;
  }
}

// Each page's header (a copy of the footer's page number) and footer show
// its own number, also on a page that a kept section moved to: the
// section's saved fields, swapped in while that header prints, hold no
// page number.
TEST_F(OutputTest, EachPageShowsItsNumberAlsoWhereAKeptSectionMoved) {
  rw_format_close(format_);
  format_ = rw_format_open("out_pageno", 0, 0);
  ASSERT_NE(format_, 0);
  layout_ = rw_format_tree(format_)->lists[RWL_FORMATS];
  rw_component *keep = print_action("big");
  rw_prop_set_int(keep, RWP_ACTION_KEEP_ON_PAGE, 1);
  area("big")->space_before = area("big")->space_after = 0;
  const std::string out = file("pageno.txt");
  const rw_handle output = open_output("output=" + out);
  ASSERT_NE(output, 0);
  const rw_handle instance = start(output, 8);
  for (int n = 1; n <= 5; ++n) ASSERT_EQ(row(instance, "row " + std::to_string(n)), 0);
  ASSERT_EQ(rw_area_print(instance, keep, "big"), 0);  // does not fit below row 5
  ASSERT_EQ(rw_area_print(instance, keep, "big"), 0);  // fits below the first
  ASSERT_EQ(rw_area_print(instance, keep, "big"), 0);  // moves to page 3
  EXPECT_EQ(rw_output_end_page(output, 1), 0);
  EXPECT_EQ(rw_output_push_instance(output, 0), 0);
  rw_output_close(output);
  rw_handle_free(instance);
  const std::vector<std::vector<std::string>> pages = text_pages(slurp(out));
  ASSERT_EQ(pages.size(), 3u) << slurp(out);
  for (size_t p = 0; p < pages.size(); ++p) {
    ASSERT_FALSE(pages[p].empty());
    EXPECT_EQ(pages[p].front(), "Page  " + std::to_string(p + 1)) << slurp(out);
    EXPECT_EQ(pages[p].back(), "Footer  " + std::to_string(p + 1)) << slurp(out);
  }
}

TEST_F(OutputTest, AHeaderAndFooterTallerThanThePageWarnOnceAndNothingLoops) {
  rw_set_warning_threshold(RW_SEV_WARNING);  // warnings on
  rw_handle output = open_output("output=" + file("tall.txt"));
  ASSERT_NE(output, 0);
  const rw_handle instance = start(output, 1);  // one line for header, footer and body
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(row(instance, "row " + std::to_string(n)), 0);
  EXPECT_EQ(rw_output_end_page(output, 1), 0);
  rw_output_push_instance(output, 0);
  rw_output_close(output);
  rw_handle_free(instance);
  int warned = 0;
  for (const Shown &s : shown()) warned += s.text.find("Page header or footer cannot fit on page.") != std::string::npos;
  EXPECT_EQ(warned, 1);
  // Each row brings a page with its header; the rows themselves find no
  // room below it.
  const std::string text = slurp(file("tall.txt"));
  EXPECT_EQ(text.find("row"), std::string::npos) << text;
  EXPECT_NE(text.find("Header"), std::string::npos) << text;
  // A footer ends only a page whose header printed: no page of a footer
  // alone.
  size_t at = 0;
  for (size_t end = text.find('\f'); at < text.size(); end = text.find('\f', at)) {
    const std::string page = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (page.find("Footer") != std::string::npos) {
      EXPECT_NE(page.find("Header"), std::string::npos) << text;
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
}

// At its end an output hands its position and page-header Format on to the
// next one only when its invocation said append.
TEST_F(OutputTest, HandOverWithAppendOnly) {
  for (const bool append : {true, false}) {
    SCOPED_TRACE(append ? "append" : "no append");
    const std::string path = file(append ? "append.txt" : "plain.txt");
    const rw_handle output = open_output("output=" + path + (append ? " append" : ""));
    ASSERT_NE(output, 0);
    const rw_handle instance = start(output, 0);
    for (int n = 1; n <= 2; ++n) ASSERT_EQ(row(instance, "row " + std::to_string(n)), 0);
    rw_output_handover(output);
    EXPECT_EQ(*static_cast<int *>(rwd_handover_get(RWD_HANDOVER_VPOS)), append ? 3 * 240 : 0);
    auto *tree = static_cast<rw_component *>(rwd_handover_get(RWD_HANDOVER_TREE));
    if (append) {
      ASSERT_NE(tree, nullptr);
      EXPECT_NE(tree, layout_);  // a copy: the format closes before the next output
      EXPECT_EQ(tree->kind, RWC_FORMAT);
      ASSERT_NE(tree->lists[RWL_HEADER], nullptr);
      EXPECT_STREQ(rw_prop_get_str(tree->lists[RWL_HEADER], RWP_ACTION_STRING), "head");
    } else {
      EXPECT_EQ(tree, nullptr);
    }
    rw_output_push_instance(output, 0);
    rw_output_close(output);
    rw_handle_free(instance);
  }
}

// The page's orientation: the report's own (the Format's, which a Format
// always states) wins over the invocation's "portrait" or "landscape"; the
// invocation's counts only where the report leaves it unset. Landscape
// pages run down the paper's width.
TEST_F(OutputTest, TheReportsOrientationWinsOverTheInvocations) {
  struct Case {
    const char *option;
    int report;  // the instance's orientation, -1 unset
    int usable;  // twips
  };
  const int letter_width = 12240, letter_height = 15840;
  for (const Case &c : {Case{"landscape", -1, letter_width}, Case{"portrait", -1, letter_height},
                        Case{"", -1, letter_height}, Case{"landscape", SM_RW_PORTRAIT, letter_height},
                        Case{"portrait", SM_RW_LANDSCAPE, letter_width}, Case{"", SM_RW_LANDSCAPE, letter_width}}) {
    SCOPED_TRACE(std::string(c.option) + ", report " + std::to_string(c.report));
    // PostScript: the text driver would add a bottom margin of its own.
    const rw_handle output = open_output("driver=postscript paper_size=8.5x11in topmargin=0 bottommargin=0 " +
                                         std::string(c.option) + " output=" + file("orientation.ps") + " overwrite");
    ASSERT_NE(output, 0);
    FakeInstance *f = nullptr;
    const rw_handle instance = fake_instance(format_, output, &f);
    ASSERT_NE(instance, 0);
    f->format = layout_;
    f->page_setup.orientation = c.report;
    ASSERT_EQ(rw_output_push_instance(output, instance), 0);
    EXPECT_EQ(rw_output_usable_height(output), c.usable);
    rw_output_push_instance(output, 0);
    rw_output_close(output);
    rw_handle_free(instance);
  }
}

// Data contexts: snapshots of fields swapped in while a footer prints.
class ContextsTest : public OutputTest {
 public:
  rw_component *group_with_foot(std::initializer_list<const char *> areas) {
    rw_component *g = rw_component_alloc(RWC_GROUP);
    loose_.push_back(g);
    rw_component **link = &g->lists[RWL_FOOT];
    for (const char *a : areas) {
      rw_component *action = rw_component_alloc(RWC_ACTION);
      rw_prop_set_int(action, RWP_ACTION_TYPE, RWA_PRINT);
      rw_prop_set_str(action, RWP_ACTION_STRING, a);
      *link = action;
      link = &action->next;
    }
    return g;
  }
  void set(int field, const std::string &text) {
    fw::report::CurrentScreen current(rw_format_screen(format_));
    sm_putfield(field, text.c_str());
  }
  std::vector<std::string> fields() { return {val(1), val(2), val(3)}; }
};

TEST_F(ContextsTest, AGroupFooterShowsTheLastRowOfItsGroup) {
  const std::string out = file("group.txt");
  const rw_handle output = open_output("output=" + out);
  ASSERT_NE(output, 0);
  const rw_handle instance = start(output, 0);
  rw_component *group = group_with_foot({"line"});
  ASSERT_EQ(row(instance, "last"), 0);
  const rw_handle context = rw_context_take(instance, group);
  ASSERT_NE(context, 0);
  set_val("next");  // the next group's first row has arrived
  rw_context_swap(context);
  EXPECT_EQ(rw_action_execute(instance, group->lists[RWL_FOOT]), 0);
  rw_context_swap(context);
  rw_context_free(context);
  EXPECT_EQ(val(1), "next");
  EXPECT_EQ(rw_area_print(instance, nullptr, "line"), 0);
  rw_output_push_instance(output, 0);
  rw_output_close(output);
  rw_handle_free(instance);
  EXPECT_EQ(slurp(out), "Header\nlast\nlast\nnext\n");
}

// Which fields a snapshot keeps: val on the group's footer line, pc by its
// page context anywhere on the screen, gc by its group context.
TEST_F(ContextsTest, EachKindKeepsItsOwnFields) {
  struct Case {
    bool page;
    std::vector<std::string> swapped;  // val, pc, gc after the swap
  };
  const Case cases[] = {
      {true, {"v2", "p1", "g2"}},   // the page footer shows no field: only pc
      {false, {"v1", "p2", "g1"}},  // the group footer shows val; gc is a group field
  };
  const rw_handle instance = fake_instance(format_, 0, nullptr);
  rw_component *group = group_with_foot({"line"});
  for (const Case &c : cases) {
    set(1, "v1");
    set(2, "p1");
    set(3, "g1");
    const rw_handle context = rw_context_take(instance, c.page ? layout_ : group);
    ASSERT_NE(context, 0);
    set(1, "v2");
    set(2, "p2");
    set(3, "g2");
    rw_context_swap(context);
    EXPECT_EQ(fields(), c.swapped) << (c.page ? "page" : "group");
    rw_context_swap(context);
    EXPECT_EQ(fields(), (std::vector<std::string>{"v2", "p2", "g2"}));
    rw_context_free(context);
  }
  EXPECT_EQ(rw_context_take(instance, print_action("line")), 0);  // neither a Group nor a Format
  rw_handle_free(instance);
}

TEST_F(ContextsTest, TwoSwapsRestoreFieldsSavedTwiceAndGroupStates) {
  FakeInstance *f = nullptr;
  const rw_handle instance = fake_instance(format_, 0, &f);
  rw_component *outer = group_with_foot({"line", "line"});  // val is saved twice
  rw_component *inner = group_with_foot({});
  outer->next = inner;
  loose_.pop_back();
  f->groups = outer;
  outer->brk.flags = 1;
  inner->brk.flags = 2;
  set(1, "saved");
  const rw_handle group_context = rw_context_take(instance, outer);
  const rw_handle page_context = rw_context_take(instance, layout_);
  ASSERT_NE(group_context, 0);
  ASSERT_NE(page_context, 0);
  set(1, "now");
  outer->brk.flags = 10;
  inner->brk.flags = 20;
  rw_context_swap(group_context);
  EXPECT_EQ(val(1), "saved");
  rw_context_swap(page_context);
  EXPECT_EQ(std::make_pair(outer->brk.flags, inner->brk.flags), std::make_pair(1u, 2u));
  rw_context_swap(page_context);
  rw_context_swap(group_context);
  EXPECT_EQ(val(1), "now");
  EXPECT_EQ(std::make_pair(outer->brk.flags, inner->brk.flags), std::make_pair(10u, 20u));
  rw_context_free(group_context);
  rw_context_free(page_context);
  f->groups = nullptr;
  rw_handle_free(instance);
}

}  // namespace
}  // namespace fwreport

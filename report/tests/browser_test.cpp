// The report browser: the invocation it builds from the dialog, the report
// list of a chosen file, the arguments kept between openings, and its menu
// on the system bar.
#include <cstring>
#include <string>
#include <vector>

#include "display/menu_internal.h"
#include "display/menus.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/screen_open.h"
#include "foundation/library.h"
#include "foundation/library/library_state.h"
#include "fw_test_paths.h"
#include "report/engine/invocation.h"
#include "report/report.h"
#include "report/tests/report_fixture.h"
#include "report/viewer/browser.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace {

using fw::report::BrowseChoice;

// The words the invocation tokenizer makes of a text, and the file, report
// and argument text it then reads from the first.
struct Parsed {
  std::vector<std::string> words;
  // Stay empty when the invocation does not parse or does not name the part.
  std::string file, report, args;
};

// Runs a text through the two steps, split and parse, and copies everything out, so that the tests
// compare plain strings and own no C memory.
Parsed parse(const std::string &text) {
  Parsed p;
  int count = 0;
  char **words = nullptr;
  EXPECT_EQ(rw_invocation_split(text.c_str(), 0, &count, &words), 0);
  for (int i = 0; i < count; ++i) p.words.push_back(words[i]);
  // Zeroed because rw_invocation_free below also runs when there were no words and the parse was
  // skipped.
  rw_invocation inv{};
  if (count > 0 && rw_invocation_parse(count, words, &inv, 0) == RW_PARSE_OK) {
    p.file = inv.file_name ? inv.file_name : "";
    p.report = inv.report_name ? inv.report_name : "";
    p.args = inv.argument_text ? inv.argument_text : "";
  }
  // Both frees come after the last copy, since the strings in p were taken from this memory.
  rw_invocation_free(&inv);
  rw_words_free(count, words);
  return p;
}

TEST(BrowseInvocation, BuiltFromTheDialogsChoice) {
  // The table below holds references to these vectors, so they must outlive it. The second
  // argument is escaped first, because the invocation takes arguments in the stored form.
  const std::vector<std::string> none, two = {"3005", fw::report::browse_escape("a\"b")};
  const struct {
    const char *what, *file, *report;
    const std::vector<std::string> &args;
    int no_warnings, send_group;
    const char *expected;
    // The group left in the choice afterwards: browse_invocation writes it back, turning 0 and 7
    // into 1, the view group.
    int stored_group;
  } cases[] = {
      {"plain file, main report", "custlist", "(main)", none, 0, 1, "\"custlist\" view", 1},
      {"no report named", "custlist", "", none, 0, 1, "\"custlist\" view", 1},
      {"a named report", "demo", "custlist", none, 0, 1, "\"demo!custlist\" view", 1},
      {"a blank in the file", "my file", "r", none, 0, 1, "\"'my file'!r\" view", 1},
      {"a tab in the file", "my\tfile", "(main)", none, 0, 1, "\"'my\tfile'\" view", 1},
      {"arguments", "inv", "invoice", two, 0, 1, "\"inv!invoice(3005,a\\\"b)\" view", 1},
      {"warnings off, printed", "f", "(main)", none, 1, 2, "\"f\" nowarnings print", 2},
      {"printed to a file", "f", "(main)", none, 0, 3, "\"f\" printtofile", 3},
      {"send group 0", "f", "(main)", none, 0, 0, "\"f\" view", 1},
      {"send group 7", "f", "(main)", none, 0, 7, "\"f\" view", 1},
      {"no file", "", "(main)", none, 0, 1, "\"\" view", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh choice for each row, and not const, since the call may change its send group.
    BrowseChoice choice{c.file, c.report, c.args.data(), static_cast<int>(c.args.size()), c.no_warnings,
                        c.send_group};
    EXPECT_EQ(fw::report::browse_invocation(choice), c.expected);
    EXPECT_EQ(choice.send_group, c.stored_group);
  }
}

// A quote or backslash in a file or report name stays in the name: it
// neither ends the first word nor adds options.
TEST(BrowseInvocation, QuotesInNamesAddNoOptions) {
  // Each name holds a character that has a meaning in the invocation syntax; the first two also
  // carry option words that would take effect if the quote ended the name.
  const struct {
    const char *file, *report;
  } cases[] = {
      {"evil\" output=/tmp/x overwrite \"", "(main)"},
      {"lib", "r\" printtofile \""},
      {"dir\\sub\\f\"", "(main)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    BrowseChoice choice{c.file, c.report, nullptr, 0, 0, 1};
    const Parsed p = parse(fw::report::browse_invocation(choice));
    // Exactly the name and "view". Had a quote closed the first word early, the words after it,
    // such as overwrite, would be counted here as well.
    ASSERT_EQ(p.words.size(), 2u);
    EXPECT_EQ(p.words[1], "view");
    // With the main report the parsed file name must equal the input. With a named report the
    // check is on the first word itself, where file and report are still joined by "!".
    if (std::strcmp(c.report, "(main)") == 0) {
      EXPECT_EQ(p.file, c.file);
    } else {
      EXPECT_EQ(p.words[0], std::string(c.file) + "!" + c.report);
    }
  }
}

// The report runner reads back the file and report the dialog chose.
TEST(BrowseInvocation, TheRunnerReadsBackTheChosenFileAndReport) {
  // The main report is the absence of a name, so "(main)" reads back as an empty report.
  const struct {
    const char *file, *report, *file_read, *report_read;
  } cases[] = {
      {"custlist", "(main)", "custlist", ""},
      {"my file", "(main)", "my file", ""},
      {"my\tfile", "monthly", "my\tfile", "monthly"},
      {"dir\\f", "monthly", "dir\\f", "monthly"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    BrowseChoice choice{c.file, c.report, nullptr, 0, 0, 1};
    const Parsed p = parse(fw::report::browse_invocation(choice));
    EXPECT_EQ(p.file, c.file_read);
    EXPECT_EQ(p.report, c.report_read);
  }
}

// Quotes and backslashes each gain a backslash: the six characters of c:\tmp are stored as seven.
// The same table is used in both directions, so the two functions must be exact inverses on it.
TEST(BrowseInvocation, ArgumentsAreStoredEscapedAndReadBackPlain) {
  const struct {
    const char *plain, *stored;
  } cases[] = {
      {"abc", "abc"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"c:\\tmp", "c:\\\\tmp"},
      {"", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(fw::report::browse_escape(c.plain), c.stored);
    EXPECT_EQ(fw::report::browse_unescape(c.stored), c.plain);
  }
}

// The browser on the report writer's system library as the build makes it,
// with the report format screens of the fixtures.
class BrowserTest : public fwreport::FormatScreensTest {
 protected:
  // The search path has to change before rw_init, which opens the report writer's system library,
  // and the old path has to be saved before that.
  void SetUp() override {
    FormatScreensTest::SetUp();
    open_screens();
    saved_path_ = fw::library::state().search.start_path;
    fw::library::state().search.start_path = FW_SHARE_DIR;
    ASSERT_EQ(rw_init(), 0);
  }
  // The path lives in shared library state, so it is put back before the base class takes down the
  // rest.
  void TearDown() override {
    fw::library::state().search.start_path = saved_path_;
    FormatScreensTest::TearDown();
  }
  // A field that cannot be read gives an empty string, the same as an empty field. Occurrences
  // count from 1.
  static std::string field(const char *name, int occurrence = 1) {
    const char *t = sm_i_fptr(name, occurrence);
    return t ? t : "";
  }
  // Reads the drop-down's items from number 1 up to the first null; their count is not asked for.
  static std::vector<std::string> list_items() {
    std::vector<std::string> items;
    const int id = sm_prop_id("smrwrpt");
    for (int i = 1;; ++i) {
      const char *t = sm_prop_get_m_str(id, PR_DROP_DOWN_DATA, i);
      if (!t) break;
      items.push_back(t);
    }
    return items;
  }
  std::string saved_path_;
};

// A file that cannot be read and an empty file name both still leave "(main)" to choose, but the
// unknown file also makes the list inactive.
TEST_F(BrowserTest, TheReportListHoldsMainAndTheNamedReports) {
  ASSERT_EQ(sm_r_at_cur("brwbin"), 0);
  const struct {
    const char *file;
    std::vector<std::string> items;
    // 1 for active, 0 for inactive, -1 where the state is not checked.
    int active;
  } cases[] = {
      {"brwlist", {"(main)", "first", "third"}, 1},
      {"no_such_format", {"(main)"}, 0},
      {"", {"(main)"}, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    sm_n_putfield("smrwfile", c.file);
    // The result is 1 in all three cases, so it does not tell whether the file was found.
    EXPECT_EQ(sm_rw_browse_dropdown(), 1);
    EXPECT_EQ(list_items(), c.items);
    EXPECT_EQ(field("smrwrpt"), "(main)");
    if (c.active >= 0) {
      // A drop-down list is inactive by being protected from the cursor.
      EXPECT_EQ(sm_prop_get_int(sm_prop_id("smrwrpt"), PR_FOCUS_PROTECTION), 1 - c.active);
    }
  }
}

// The state is filled before the screen opens, because opening is what copies it into the fields.
TEST_F(BrowserTest, TheDialogComesBackAsItWasLeft) {
  fw::report::BrowserState &b = fw::report::state().browser;
  b.report_file = "brwlist";
  b.report_name = "third";
  b.send_group = 3;
  b.no_warnings = 1;
  ASSERT_EQ(sm_r_at_cur("brwbin"), 0);
  EXPECT_EQ(field("smrwfile"), "brwlist");
  EXPECT_EQ(sm_isselected("sendgrp", 3), 1);
  // Group 1 is what an unknown group falls back to, so this shows that the kept 3 was really used.
  EXPECT_EQ(sm_isselected("sendgrp", 1), 0);
  EXPECT_EQ(sm_prop_get_int(sm_prop_id("nowarnings"), PR_SELECTED), 1);
  EXPECT_EQ(sm_prop_get_int(sm_prop_id("printer_setup"), PR_ACTIVE), 1);
  EXPECT_EQ(list_items(), (std::vector<std::string>{"(main)", "first", "third"}));
  EXPECT_EQ(field("smrwrpt"), "third");
  // The screen must be closed and opened again for the changed report name to be looked at.
  sm_close_window();
  // A report the file no longer has gives way to its main report.
  b.report_name = "gone";
  ASSERT_EQ(sm_r_at_cur("brwbin"), 0);
  EXPECT_EQ(field("smrwrpt"), "(main)");
}

TEST_F(BrowserTest, ArgumentsSurviveTheScreenEscapedInBetween) {
  ASSERT_EQ(sm_r_at_cur("brwargs"), 0);
  sm_i_putfield("args", 1, "say \"hi\"");
  sm_i_putfield("args", 2, "c:\\tmp");
  // Counted while the arguments screen is still open, so one window fewer means that this one
  // closed.
  const int before = sm_wcount();
  EXPECT_EQ(sm_rw_browse_args_save(), 0);
  EXPECT_EQ(sm_wcount(), before - 1) << "OK closes the screen";
  // The kept arguments are in escaped form, and only the two filled occurrences are kept, not the
  // empty ones after them.
  EXPECT_EQ(fw::report::state().browser.args, (std::vector<std::string>{"say \\\"hi\\\"", "c:\\\\tmp"}));
  ASSERT_EQ(sm_r_at_cur("brwargs"), 0);
  // Opening the screen again removes the escapes; without that, each save would add another layer.
  EXPECT_EQ(field("args", 1), "say \"hi\"");
  EXPECT_EQ(field("args", 2), "c:\\tmp");
  EXPECT_EQ(field("args", 3), "");
}

TEST_F(BrowserTest, AtMostFiftyArgumentsOfSeventyNineCharacters) {
  ASSERT_EQ(sm_r_at_cur("brwargs"), 0);
  const std::string long_one(79, 'x');
  // Every text is one or two characters over the limit: 79 letters and then the number, so 80
  // characters for 9 and 81 for 10.
  for (int i = 1; i <= 50; ++i) sm_i_putfield("args", i, (long_one + std::to_string(i)).c_str());
  EXPECT_EQ(sm_rw_browse_args_save(), 0);
  const std::vector<std::string> &args = fw::report::state().browser.args;
  ASSERT_EQ(args.size(), 50u);
  for (const std::string &a : args) EXPECT_LE(a.size(), 79u) << a;
}

// The "Report" menu goes on the system bar before its last item; at exit
// its script goes and the report writer's library is closed.
TEST_F(BrowserTest, TheReportMenuSitsBeforeTheBarsLastItem) {
  // Starts from an empty menu state, with the real menu manager in its slot; the old slot value is
  // put back at the end.
  fw::display::menu_reset();
  menu_hook_fn saved = menu_manager_slot;
  menu_manager_slot = menu_manager;
  ASSERT_GE(sm_l_open_syslib("zuvrun5.lib"), 0);
  ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, "smsysmen"), 0);
  const char *script = "smsysmen", *bar = "sm_main_menu";
  const int before = sm_menu_get_int(MNL_APPLIC, script, bar, MN_NUM_ITEMS);
  // With at least two items there is a last one and something before it, so the position of the
  // new item means something.
  ASSERT_GT(before, 1);
  // Items are numbered from 0.
  auto item = [&](int number, int prop) {
    // A missing text becomes "(none)", which keeps null out of std::string and shows up clearly in
    // a failure.
    const char *t = sm_mnitem_get_str(MNL_APPLIC, script, bar, number, prop);
    return std::string(t ? t : "(none)");
  };
  const std::string last = item(before - 1, MNI_NAME);
  // SetUp already ran this through rw_init, but before the bar was loaded here. This second call
  // finds the bar, and the count below shows that it adds a single item.
  ASSERT_EQ(rwv_browser_init(), 0);
  const int after = sm_menu_get_int(MNL_APPLIC, script, bar, MN_NUM_ITEMS);
  // With 5 items before there are 6 after: the old last item moves from number 4 to 5 and the
  // report item takes 4.
  ASSERT_EQ(after, before + 1);
  EXPECT_EQ(item(after - 1, MNI_NAME), last);
  EXPECT_EQ(item(after - 2, MNI_NAME), "rwmenu");
  EXPECT_EQ(item(after - 2, MNI_LABEL), "Report");
  EXPECT_EQ(item(after - 2, MNI_SUBMENU), "smrwapp");
  EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, script, bar, "rwmenu", MNI_ACTIVE), 1);
  EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, script, bar, "rwmenu", MNI_TYPE), MI_SUBMENU);
  const char *title = sm_menu_get_str(MNL_APPLIC, "rwedmenu", "smrwapp", MN_TITLE);
  EXPECT_STREQ(title ? title : "(none)", "Report");
  for (const char *name : {"viewer", "browser", "printer_setup"})
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "rwedmenu", "smrwapp", name, MNI_ACTIVE), 1) << name;

  // Undoes both the menu and the library: the script's title can no longer be read, and the handle
  // rw_init stored becomes -1.
  rwv_browser_exit();
  EXPECT_EQ(sm_menu_get_str(MNL_APPLIC, "rwedmenu", "smrwapp", MN_TITLE), nullptr);
  EXPECT_EQ(fw::report::state().host.syslib, -1);
  menu_manager_slot = saved;
  fw::display::menu_reset();
}

}  // namespace


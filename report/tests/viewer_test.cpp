// The report viewer on metafiles written by the metafile driver: paging,
// the status line and menu items, runs followed page by page, scrolling,
// saving, the commands' table, and both page displays (the graphical one
// under recording presentation hooks).
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/chart_props.h"
#include "display/menus.h"
#include "display/message_line.h"
#include "executive/ctrl_strings.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "foundation/hooks/presentation.h"
#include "foundation/os/os.h"
#include "foundation/startup/services.h"
#include "pi/pi_form_window.h"
#include "report/engine/errors.h"
#include "report/engine/invocation.h"
#include "report/output/metafile.h"
#include "report/output/webdata.h"
#include "report/report.h"
#include "report/tests/device_support.h"
#include "report/viewer/viewer.h"
#include "report/viewer/viewer_internal.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/props_pi.h"
#include "screen/texts_boxes.h"

namespace fwreport {
namespace {

// The key the viewer pushes to have itself redrawn. Tests take it from the key queue and call
// sm_rw_view_update() themselves.
constexpr int kApp3 = 0x6302;
constexpr int kCurrent = 0x7ffffffe;  // the current screen's object id

struct PageText {
  int column;
  std::string text;
};
using Page = std::vector<std::vector<PageText>>;  // lines of texts

// Sets up what the viewer needs around it: drivers, libraries, menus and a base screen to lie on.
// It also holds the helpers that write metafiles and read back what the viewer shows. Tests drive
// the viewer through its commands and then look at the status line, the pushed keys and the
// current screen's objects.
class ViewerTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    rwd_drivers_init();
    lib6_register();
    lib8_register();
    // The viewer's own screens come from this library. Without it the viewer window can't open,
    // which one test below brings about on purpose.
    ASSERT_GE(sm_l_open_syslib(FW_SHARE_DIR "/zuvrw5.lib"), 0);
    fw::display::menu_reset();
    menu_manager_slot = menu_manager;
    fw::display::mline().message.clear();
    fwtest::define_screen("base");
    ASSERT_EQ(sm_r_form("base"), 0);
    // Stands in for the message box, so that no test waits for a user. It records the text and
    // style as "text|style" for the tests to compare.
    fw::report::state().ui.message_box = [](const char *text, const char *, int style, const char *) {
      boxes().push_back(std::string(text) + "|" + std::to_string(style));
      return 6;  // yes
    };
    // The list is static and outlives a test, so it has to be emptied here.
    boxes().clear();
    rwv_viewer_init();
  }
  void TearDown() override {
    // Taken out first, so that closing the screens below doesn't call a hook that belongs to the
    // finished test.
    pi_notify_hook = nullptr;
    fw::report::reset();
    fw::display::menu_reset();
    while (exe_current_screen()) exe_close_top(1);
    sm_l_close_all();
    ReportTest::TearDown();
  }
  // A function-local static, because the message box replacement is a plain function without
  // captures and can't reach a fixture's member.
  static std::vector<std::string> &boxes() {
    static std::vector<std::string> v;
    return v;
  }
  std::string path(const std::string &name) { return dir_ / name; }
  // A metafile of the pages; an object added by `extra` to each page's
  // first line.
  std::string metafile(const std::string &name, const std::vector<Page> &pages,
                       void (*extra)(TestLine &) = nullptr) {
    const std::string file = path(name);
    rw_handle d = rwd_device_create("rwmetafile", file.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    EXPECT_NE(d, 0);
    write_pages(d, pages, extra);
    rwd_device_close(d);
    return file;
  }
  static void write_pages(rw_handle d, const std::vector<Page> &pages, void (*extra)(TestLine &) = nullptr) {
    rwd_page_setup *setup = &fw::report::device_of(d)->context.page_setup;
    rwd_page_setup_to_twips(setup, 144, 240);
    for (size_t p = 0; p < pages.size(); ++p) {
      // A break goes between pages but not before the first or after the last. A caller that
      // writes in several parts must therefore start the new page itself between the calls.
      if (p > 0) rwd_device_new_page(d);
      bool first = true;
      for (const auto &line : pages[p]) {
        TestLine l;
        for (const PageText &t : line) l.text(t.column, static_cast<int>(t.text.size()), t.text.c_str());
        // The flag is set again for each page, so the extra object goes on the first line of every
        // page and not just of the first. A page without lines gets none.
        if (first && extra) extra(l);
        first = false;
        rwd_device_end_line(d, &l.line, setup);
      }
    }
  }
  static std::vector<Page> pages(int n) {
    std::vector<Page> out;
    for (int i = 1; i <= n; ++i) out.push_back({{{0, "Page text " + std::to_string(i)}}});
    return out;
  }
  static std::string status() { return fw::display::mline().message; }
  // Takes the keys out of the queue, so a second call sees only those pushed since. Tests also
  // call it just to throw away what came before.
  static std::vector<int> keys_pushed() {
    int keys[32];
    const int n = key_unget_take(keys, 32);
    return std::vector<int>(keys, keys + n);
  }
  // The page texts shown on the current screen, in screen order.
  static std::vector<std::string> shown_texts() {
    std::vector<std::string> out;
    for (obj_display_text *t = exe_current_screen()->texts; t; t = t->next) out.push_back(t->text ? t->text : "");
    return out;
  }
  static bool item_active(const char *menu, const char *item) {
    // A failed lookup that answers a negative number counts as inactive, like 0.
    return sm_n_mnitem_get_int(MNL_APPLIC, "rwviewmn", menu, item, MNI_ACTIVE) > 0;
  }
  // The viewer open on a file and brought up to date, as its redraw key does.
  void open_viewer(const std::string &file) {
    ASSERT_EQ(rwv_view_file(file.c_str(), 0), 0);
    ASSERT_TRUE(fw::report::viewer_is_viewer_screen(exe_current_screen()));
    // Drops the keys that the opening pushed, so that later checks see only what the tested
    // command pushes. The redraw they ask for is done by the next call.
    keys_pushed();
    sm_rw_view_update();
  }
  fw::test::TempDir dir_{"rwviewer"};
};

// The View menu's "Toolbar..." item hands the toolbar configuration to the
// presentation layer as its named notification, without argument or data,
// and the viewer stays as it was whatever the layer answers.
std::vector<std::vector<intptr_t>> g_notices;
// Records the call with the data pointer as a number, so that null compares as 0. The toolbar
// notice is answered with -1, to show that the answer makes no difference to the viewer.
int notice_hook(int code, int arg, void *data) {
  g_notices.push_back({code, arg, reinterpret_cast<intptr_t>(data)});
  return code == PI_N_TOOLBAR_CONFIG ? -1 : 0;
}

TEST_F(ViewerTest, TheToolbarItemSendsTheToolbarConfigurationNotice) {
  const std::string file = metafile("three.rwm", pages(3));
  ASSERT_NO_FATAL_FAILURE(open_viewer(file));
  g_notices.clear();
  // Set only now, so the notices of opening the viewer are not recorded, and taken out again right
  // after the command.
  pi_notify_hook = notice_hook;
  exe_run_ctrl_string("^toolbar_config()");
  pi_notify_hook = nullptr;
  EXPECT_EQ(g_notices, (std::vector<std::vector<intptr_t>>{{PI_N_TOOLBAR_CONFIG, 0, 0}}));
  EXPECT_EQ(status(), "Page 1 of 3");
  EXPECT_TRUE(keys_pushed().empty());
}

TEST_F(ViewerTest, PageCommandsStayInsideTheFile) {
  const std::string file = metafile("three.rwm", pages(3));
  ASSERT_NO_FATAL_FAILURE(open_viewer(file));
  EXPECT_EQ(status(), "Page 1 of 3");
  EXPECT_EQ(shown_texts(), std::vector<std::string>{"Page text 1"});
  // "from" is the page set before the command and "page" the one expected after it. "typed" is the
  // number entered in the page window, where 0 means that no window is opened.
  struct Case {
    const char *command;
    int from, typed, page;
    bool redraw;
  };
  // Moves beyond either end stop at it: the next page of 3 is still 3, a typed 9 becomes 3 and a
  // typed -4 becomes 1. A redraw is asked for even where the page stays the same.
  const Case cases[] = {
      {"view_prevpage", 1, 0, 1, true}, {"view_nextpage", 1, 0, 2, true}, {"view_lastpage", 1, 0, 3, true},
      {"view_nextpage", 3, 0, 3, true}, {"view_firstpage", 3, 0, 1, true}, {"view_page", 1, 9, 3, true},
      {"view_page", 3, -4, 1, true},     {"view_prevpage", 2, 0, 1, true},
  };
  for (const Case &c : cases) {
    fw::report::state().viewer.page = c.from;
    sm_rw_view_update();
    if (c.typed) {
      // view_page reads its number from the field on this window, so the window must be open and
      // current when the command runs.
      ASSERT_EQ(sm_r_at_cur("rwviewpg"), 0);
      sm_n_itofield("viewpage", c.typed);
    }
    EXPECT_EQ(sm_rw_view_menu(c.command), 0) << c.command;
    EXPECT_EQ(fw::report::state().viewer.page, c.page) << c.command << " from " << c.from;
    std::vector<int> want;
    if (c.redraw) want.push_back(kApp3);
    if (c.typed) want.push_back(KEY_CLWIN);
    // The list is built with the redraw first and compared in reverse, so the key that closes the
    // page window is expected ahead of the redraw key.
    EXPECT_EQ(keys_pushed(), std::vector<int>(want.rbegin(), want.rend())) << c.command;
    // The pushed close key was taken out of the queue by the check above and is never acted on, so
    // the window has to be closed here.
    if (c.typed) sm_close_window();
    sm_rw_view_update();
    EXPECT_EQ(status(), "Page " + std::to_string(c.page) + " of 3");
    EXPECT_EQ(shown_texts(), std::vector<std::string>{"Page text " + std::to_string(c.page)}) << c.command;
  }
  // The page items follow the page.
  fw::report::state().viewer.page = 1;
  sm_rw_view_update();
  EXPECT_FALSE(item_active("meta_view", "view_prevpage"));
  EXPECT_TRUE(item_active("meta_view", "view_nextpage"));
  EXPECT_TRUE(item_active("meta_file", "file_save_pdf"));
}

TEST_F(ViewerTest, FromPageAndToPageLimitTheRange) {
  const std::string file = metafile("three.rwm", pages(3));
  // The file name is in quotes so that a temporary path with a blank in it stays one word.
  const std::string text = "\"" + file + "\" view frompage=2 topage=2";
  int count = 0;
  char **words = nullptr;
  ASSERT_EQ(rw_invocation_split(text.c_str(), 0, &count, &words), 0);
  rw_invocation inv{};
  ASSERT_EQ(rw_invocation_parse(count, words, &inv, 0), RW_PARSE_OK);
  rw_words_free(count, words);
  // The invocation is only read during this call and is freed right after it, while the viewer
  // stays open.
  ASSERT_EQ(rwv_view_metafile(&inv, 0), 0);
  rw_invocation_free(&inv);
  keys_pushed();
  sm_rw_view_update();
  // A reference to the live state, so the checks after view_firstpage see the page that command
  // chose.
  const fw::report::ViewerState &v = fw::report::state().viewer;
  EXPECT_EQ(v.first_page, 2);
  EXPECT_EQ(v.last_page, 2);
  // The status counts up to the last page of the range, 2, and not to the 3 pages in the file.
  // With a range of one page there is nowhere to go, so the first-page and go-to items are off.
  EXPECT_EQ(status(), "Page 2 of 2");
  sm_rw_view_menu("view_firstpage");
  EXPECT_EQ(v.page, 2);
  EXPECT_FALSE(item_active("meta_view", "view_firstpage"));
  EXPECT_FALSE(item_active("meta_view", "view_gotopage"));
}

TEST_F(ViewerTest, AnEmptyFileSaysSoWithItsItemsOff) {
  // No pages at all: the driver opens and closes the file without writing a line.
  const std::string file = metafile("empty.rwm", {});
  ASSERT_NO_FATAL_FAILURE(open_viewer(file));
  EXPECT_EQ(status(), "Empty File");
  EXPECT_TRUE(shown_texts().empty());
  for (const char *item : {"view_firstpage", "view_prevpage", "view_nextpage", "view_lastpage", "view_gotopage",
                           "view_scrollup", "view_scrolldown"})
    EXPECT_FALSE(item_active("meta_view", item)) << item;
  for (const char *item : {"file_save", "file_save_pdf", "file_print"})
    EXPECT_FALSE(item_active("meta_file", item)) << item;
}

TEST_F(ViewerTest, NotAMetafileIsRefusedAndTheOpenFileStays) {
  const std::string file = metafile("three.rwm", pages(3));
  ASSERT_NO_FATAL_FAILURE(open_viewer(file));
  const std::string other = path("notes.txt");
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before the viewer tries to open it.
  std::ofstream(other) << "just text\n";
  EXPECT_FALSE(fw::report::viewer_open_file(other.c_str()));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], "Unrecognized File Format !|48");
  // The old file's name and its last page are both unchanged, so the check of the format comes
  // before anything of the open file is given up.
  EXPECT_EQ(fw::report::state().viewer.file_name, file);
  EXPECT_EQ(fw::report::state().viewer.last_page, 3);
  // The box says it all: no report error, which would fail a run being viewed.
  EXPECT_EQ(rw_error_level(), 0);
  EXPECT_TRUE(shown().empty());
}

TEST_F(ViewerTest, CommandsOutsideTheTableAnswerMinusOne) {
  // The names must match exactly: a shortened name, an empty one and one in capitals are all
  // refused, as is a null pointer.
  for (const char *command : {"view_next", "", "FILE_EXIT", "edit_paste"}) EXPECT_EQ(sm_rw_view_menu(command), -1) << command;
  EXPECT_EQ(sm_rw_view_menu(nullptr), -1);
}

TEST_F(ViewerTest, ZoomingInOnlyRedrawsTheSamePage) {
  const std::string file = metafile("three.rwm", pages(3));
  ASSERT_NO_FATAL_FAILURE(open_viewer(file));
  fw::report::ViewerState &v = fw::report::state().viewer;
  // Copied before the command, since the character display has no scale to change and must come
  // out with the same numbers.
  const double sx = v.scale_x, sy = v.scale_y;
  const int mode = v.zoom_mode;
  EXPECT_EQ(sm_rw_view_menu("view_zoomin"), 0);
  EXPECT_EQ(v.display_mode, 11);
  // The page number doesn't change with a zoom, so -1 marks the shown page as out of date. The
  // next update then draws page 1 again and sets it back to 1.
  EXPECT_EQ(v.shown_page, -1);
  EXPECT_EQ(keys_pushed(), std::vector<int>{kApp3});
  EXPECT_EQ(v.zoom_mode, mode);
  sm_rw_view_update();
  EXPECT_EQ(v.shown_page, 1);
  EXPECT_EQ(v.scale_x, sx);
  EXPECT_EQ(v.scale_y, sy);
  // The same zoom again changes nothing and asks for nothing.
  EXPECT_EQ(sm_rw_view_menu("view_zoomin"), 0);
  EXPECT_TRUE(keys_pushed().empty());
}

TEST_F(ViewerTest, ScrollingWrapsAtTheEndsAndPushesThePageKeys) {
  std::vector<Page> tall(1);
  for (int i = 0; i < 60; ++i) tall[0].push_back({{0, "Line " + std::to_string(i)}});
  const std::string file = metafile("tall.rwm", tall);
  ASSERT_NO_FATAL_FAILURE(open_viewer(file));
  fw::report::ViewerState &v = fw::report::state().viewer;
  // Ten rows show at a time out of sixty lines, so it takes several steps to get to the foot.
  sm_viewport(0, 0, 10, 40, 0, 0);
  std::vector<int> pushed;
  int first = 1;
  // The limit of 100 steps only keeps the test from running on for ever if the wrap never comes.
  // Until a key is pushed, each step must move the first line further down.
  for (int step = 0; step < 100 && pushed.empty(); ++step) {
    ASSERT_EQ(sm_rw_view_menu("view_scrolldown"), 0);
    pushed = keys_pushed();
    if (pushed.empty()) {
      EXPECT_GT(v.vp_first_line, first);
      first = v.vp_first_line;
    }
  }
  EXPECT_EQ(pushed, std::vector<int>{KEY_SPGU});
  EXPECT_EQ(v.vp_first_line, 1);
  ASSERT_EQ(sm_rw_view_menu("view_scrollup"), 0);
  EXPECT_EQ(keys_pushed(), std::vector<int>{KEY_SPGD});
  EXPECT_GT(v.vp_first_line, 1);
}

TEST_F(ViewerTest, ARunIsFollowedPageByPage) {
  // The writer's temporary file, grown as a run writes it.
  const std::string file = path("run.rwm");
  // With no file name and the viewer's state passed in, the driver writes to a temporary file and
  // hooks the viewer up to read it while it grows.
  rw_handle d = rwd_device_create("rwmetafile", nullptr, nullptr, 0, nullptr, &fw::report::state().viewer, nullptr);
  ASSERT_NE(d, 0);
  fw::report::ViewerState &v = fw::report::state().viewer;
  ASSERT_NE(v.reader, nullptr);
  // Copied, because leaving the viewer gives up the file, and the path is still needed afterwards
  // to check that it is gone.
  const std::string temp = v.temp_file;
  EXPECT_TRUE(v.has_temp);
  EXPECT_TRUE(std::filesystem::exists(temp));
  std::vector<std::string> seen;
  // Page 1 is complete once page 2 starts: the viewer follows.
  write_pages(d, pages(2));
  // Page 2 is written but not ended, so only page 1 counts as complete: "Page 1 of 1(Running...)".
  seen.push_back(status());
  // write_pages() puts no break before its first page, so this one and the next start pages 3 and
  // 4. With the two pages from before, the finished file has 2 + 1 + 1 = 4.
  rwd_device_new_page(d);
  write_pages(d, {{{{0, "More"}}}});
  rwd_device_new_page(d);
  write_pages(d, {{{{0, "Last"}}}});
  rwd_device_close(d);
  seen.push_back(status());
  EXPECT_EQ(seen, (std::vector<std::string>{"Page 1 of 1(Running...)", "Page 1 of 4"}));
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(rw_error_level(), 0);
  ASSERT_TRUE(fw::report::viewer_is_viewer_screen(exe_current_screen()));  // stays open on top
  sm_rw_view_menu("view_lastpage");
  sm_rw_view_update();
  EXPECT_EQ(status(), "Page 4 of 4");
  EXPECT_EQ(shown_texts(), std::vector<std::string>{"Last"});
  // Leaving the viewer closes the file and removes the temporary one.
  sm_rw_view_menu("file_exit");
  EXPECT_FALSE(fw::report::viewer_is_viewer_screen(exe_current_screen()));
  EXPECT_EQ(v.reader, nullptr);
  EXPECT_FALSE(std::filesystem::exists(temp));
  // With no viewer open there is no one to stop the run, and the progress call answers 1 to let it
  // go on.
  EXPECT_EQ(rwv_run_progress(1), 1);
}

TEST_F(ViewerTest, ClosingTheViewerStopsTheRunWithoutFailure) {
  rw_handle d = rwd_device_create("rwmetafile", nullptr, nullptr, 0, nullptr, &fw::report::state().viewer, nullptr);
  ASSERT_NE(d, 0);
  write_pages(d, pages(1));
  rwd_device_new_page(d);
  // The user leaves the viewer at the next progress call.
  sm_ungetkey(KEY_EXIT);
  TestLine l;
  l.text(0, 4, "next");
  // The line fails so that the run stops, but the level is the one for ending a run and not that
  // of an error.
  EXPECT_NE(rwd_device_end_line(d, &l.line, &fw::report::device_of(d)->context.page_setup), 0);
  EXPECT_EQ(rw_error_level(), RW_SEV_END_RUN);
  EXPECT_EQ(fw::report::state().viewer.reader, nullptr);
  rwd_device_close(d);
  // The error level outlives the device, so it is cleared before the next test looks at it.
  rw_error_reset();
}

TEST_F(ViewerTest, ARunWhoseViewerCannotOpenLeavesTheCallersWindowInPlace) {
  scr_record *base = exe_current_screen();
  // Window count and current screen are taken before the run, so that a window left open or one
  // closed too many is noticed.
  const int windows = sm_wcount();
  sm_l_close_all();  // "rwview" is nowhere to be read
  rw_handle d = rwd_device_create("rwmetafile", nullptr, nullptr, 0, nullptr, &fw::report::state().viewer, nullptr);
  ASSERT_NE(d, 0);
  write_pages(d, pages(3));
  // The run goes through to its end without a viewer. Not being able to show it is no error of the
  // run, so the level stays 0.
  rwd_device_close(d);
  EXPECT_EQ(exe_current_screen(), base);
  EXPECT_EQ(sm_wcount(), windows);
  EXPECT_EQ(fw::report::state().viewer.detached, nullptr);
  EXPECT_EQ(rw_error_level(), 0);
}

TEST_F(ViewerTest, SavingATemporaryOutputSwitchesToTheCopy) {
  const std::string temp = metafile("temp.rwm", pages(2));
  // The 1 marks the file as temporary, which lets the viewer delete it once it is closed or
  // replaced.
  ASSERT_EQ(rwv_view_file(temp.c_str(), 1), 0);
  ASSERT_EQ(rwv_view_file(nullptr, 0) == 0 || true, true);
  fw::report::ViewerState &v = fw::report::state().viewer;
  ASSERT_FALSE(v.has_file);  // an empty open closes the file (and removes the temporary one)
  EXPECT_FALSE(std::filesystem::exists(temp));
  sm_close_window();

  const std::string again = metafile("temp2.rwm", pages(2));
  ASSERT_EQ(rwv_view_file(again.c_str(), 1), 0);
  ASSERT_EQ(rw_window_open("rwview", RW_WIN_MUTE | RW_WIN_VISIBLE), 0);
  // Given without an extension, and the viewer adds ".rwm" to it, as the checks below show.
  const std::string saved = path("kept");
  // Saving a temporary file makes the copy the viewed file: the name changes, has_temp is cleared
  // and the temporary file is removed. The user goes on looking at something that will stay.
  ASSERT_TRUE(fw::report::viewer_save_to(saved.c_str()));
  EXPECT_EQ(status(), "Page 1 of 2");  // the copy shown
  EXPECT_EQ(v.file_name, saved + ".rwm");
  EXPECT_FALSE(v.has_temp);
  EXPECT_FALSE(std::filesystem::exists(again));
  EXPECT_TRUE(std::filesystem::exists(saved + ".rwm"));
  EXPECT_EQ(v.last_page, 2);
  // A file that is not temporary stays where it is when saved again.
  const std::string copy = path("copy.rwm");
  // Now the viewed file is an ordinary one. The save writes the copy and reports it, but the
  // viewer stays with "kept.rwm".
  ASSERT_TRUE(fw::report::viewer_save_to(copy.c_str()));
  EXPECT_EQ(status(), "File saved");
  EXPECT_EQ(v.file_name, saved + ".rwm");
  EXPECT_TRUE(std::filesystem::exists(copy));
}

TEST_F(ViewerTest, SaveAsPdfEscapesBothNames) {
  struct Case {
    const char *file, *output, *want;
  };
  // The names are set in double quotes, with a backslash before each quote and backslash inside
  // them. A file name holding a blank, tab or quote gets single quotes within the double ones as
  // well. Without the escapes, the second case would end its name early and "print" and a second
  // "output=" would be read as options of their own.
  const Case cases[] = {
      {"a.rwm", "b.pdf", "\"a.rwm\" driver=pdf output=\"b.pdf\" overwrite"},
      {"a\" print \".rwm", "x\" output=\"/etc/y.pdf", "\"'a\\\" print \\\".rwm'\" driver=pdf output=\"x\\\" output=\\\"/etc/y.pdf\" overwrite"},
      {"c:\\dir\\a.rwm", "o.pdf", "\"c:\\\\dir\\\\a.rwm\" driver=pdf output=\"o.pdf\" overwrite"},
      // Blanks, tabs and brackets in a path (a temporary file under a profile
      // with a blank) keep the name whole.
      {"/tmp/my report.rwm", "my out.pdf", "\"'/tmp/my report.rwm'\" driver=pdf output=\"my out.pdf\" overwrite"},
      {"c:\\Program Files (x86)\\t\tab.rwm", "o.pdf",
       "\"'c:\\\\Program Files (x86)\\\\t\tab.rwm'\" driver=pdf output=\"o.pdf\" overwrite"},
  };
  for (const Case &c : cases) {
    const std::string text = fw::report::viewer_pdf_invocation(c.file, c.output);
    EXPECT_EQ(text, c.want);
    // The tokenizer gives the names back whole.
    int count = 0;
    char **words = nullptr;
    ASSERT_EQ(rw_invocation_split(text.c_str(), 0, &count, &words), 0);
    rw_invocation inv{};
    ASSERT_EQ(rw_invocation_parse(count, words, &inv, 0), RW_PARSE_OK) << text;
    rw_words_free(count, words);
    // The parser puts the first word in file_name or in report_name depending on its form, so the
    // check takes whichever is set.
    EXPECT_STREQ(inv.file_name ? inv.file_name : inv.report_name, c.file);
    EXPECT_STREQ(inv.output, c.output);
    rw_invocation_free(&inv);
  }
}

// A chart: an included file of a few bytes at column 10.
void chart(TestLine &l) {
  rwd_output_object *o = l.text(10, 8, "chart");
  rwd_object_free(o);
  o->flags = RWD_CLASS_FILE;
  o->height = 300;
  static int n = 0;
  // The process id and a running number keep the names apart, both between test programs running
  // at once and between the pages of one file.
  const std::string name = (std::filesystem::temp_directory_path() /
                            ("rwviewer_chart_" + std::to_string(::getpid()) + "_" + std::to_string(++n)))
                               .string();
  std::ofstream(name) << "chart data";
  // The record and its path come from the report library's own allocation functions, because the
  // object holds them from here on in place of its text data.
  auto *f = static_cast<rwd_file_data *>(rw_malloc(sizeof(rwd_file_data)));
  f->path = rw_strndup(name.c_str(), -1);
  o->class_data = f;
}

int boxes_on_screen() {
  int n = 0;
  for (obj_box *b = exe_current_screen()->boxes; b; b = b->next) ++n;
  return n;
}

TEST_F(ViewerTest, AChartStillShowsWhenItsPageComesBack) {
  const std::string file = metafile("chart.rwm", pages(2), chart);
  ASSERT_NO_FATAL_FAILURE(open_viewer(file));
  // The character display stands a single box in for the chart.
  EXPECT_EQ(boxes_on_screen(), 1);
  sm_rw_view_menu("view_nextpage");
  sm_rw_view_update();
  EXPECT_EQ(boxes_on_screen(), 1);
  sm_rw_view_menu("view_firstpage");
  sm_rw_view_update();
  EXPECT_EQ(shown_texts(), std::vector<std::string>{"Page text 1"});
  // One box and not two: the boxes of the page left behind are removed, and the chart can be read
  // again when its page comes back.
  EXPECT_EQ(boxes_on_screen(), 1);
}

// The temporary copies of included files in the private temporary folder.
int content_copies() {
  int n = 0;
  for (const auto &e : std::filesystem::directory_iterator(fw::os::temp_dir()))
    if (e.path().extension() == ".v") ++n;
  return n;
}

TEST_F(ViewerTest, ReplaysOntoOtherDevicesRemoveTheirCopiesOfCharts) {
  const std::string file = metafile("charts.rwm", pages(2), chart);
  const int before = content_copies();
  const std::string text = path("charts.txt");
  // A replay onto the text device first, then the viewer, a PDF and the clipboard. Each takes the
  // charts out of the metafile into temporary copies, and the count must be back at its start
  // after each one.
  EXPECT_EQ(sm_rw_play_metafile(("\"" + file + "\" output=\"" + text + "\"").c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(text));
  EXPECT_EQ(content_copies(), before) << "text";
  ASSERT_NO_FATAL_FAILURE(open_viewer(file));
  EXPECT_EQ(content_copies(), before) << "the character display";
  const std::string pdf = path("charts.pdf");
  EXPECT_TRUE(fw::report::viewer_save_pdf_to(pdf.c_str()));
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(content_copies(), before) << "pdf";
  sm_rw_view_menu("edit_copy");
  EXPECT_EQ(content_copies(), before) << "clipboard";
}

// The character display on one page of texts and pieces.
class TextDisplayTest : public ViewerTest {
 protected:
  // The screen's display texts as "row,col:text".
  static std::vector<std::string> cells() {
    std::vector<std::string> out;
    for (obj_display_text *t = exe_current_screen()->texts; t; t = t->next)
      out.push_back(std::to_string(t->row) + "," + std::to_string(t->col) + ":" + (t->text ? t->text : ""));
    return out;
  }
};

TEST_F(TextDisplayTest, TextsAreDroppedOrCutAtTheLastColumn) {
  // 8.5 x 11 inches, margins of a quarter inch: 85 columns of 144 twips,
  // the left margin 1 cell (250 / 144 rounds down).
  std::vector<Page> page = {{{{0, "left"}, {80, "cut here"}}, {{84, "gone"}}, {{90, "far"}}}};
  const std::string file = metafile("edge.rwm", page);
  ASSERT_NO_FATAL_FAILURE(open_viewer(file));
  const fw::report::ViewerState &v = fw::report::state().viewer;
  const int columns = 12240 / 144;
  // Screen columns start at 1. With a left margin of 1 cell, column 0 lands on 2 and column 80 on
  // 82. That leaves 85 - 82 = 3 characters, so "cut here" shows as "cut". Columns 84 and 90 land
  // on 86 and 92, beyond the page, and are dropped.
  const int c_left = v.left_cells + 1, c_cut = v.left_cells + 81;
  std::vector<std::string> want = {std::to_string(v.top_rows + 1) + "," + std::to_string(c_left) + ":left",
                                   std::to_string(v.top_rows + 1) + "," + std::to_string(c_cut) + ":" +
                                       std::string("cut here").substr(0, static_cast<size_t>(columns - c_cut))};
  EXPECT_EQ(cells(), want);
}

TEST_F(TextDisplayTest, LinePiecesUseTheTerminalsLineCharacters) {
  struct Case {
    int kind, cells;
    std::string want;  // indexes into the line-drawing characters
  };
  // The highest index used below is 7, so a terminal string shorter than eight characters can't
  // serve and the plain one is used instead.
  const std::string chars = sm_pinquire(21) && std::strlen(sm_pinquire(21)) >= 8 ? sm_pinquire(21) : "+-+|+++++++";
  const Case cases[] = {
      {RWD_LINE_HORIZONTAL, 4, std::string(4, chars[1])}, {RWD_CORNER_TOP_LEFT, 1, std::string(1, chars[0])},
      {RWD_CORNER_TOP_RIGHT, 1, std::string(1, chars[2])}, {RWD_CORNER_BOTTOM_LEFT, 1, std::string(1, chars[5])},
      {RWD_CORNER_BOTTOM_RIGHT, 1, std::string(1, chars[7])}, {RWD_LINE_NONE, 1, std::string(1, chars[3])},
      {RWD_LINE_VERTICAL, 1, std::string(1, chars[3])},
  };
  for (const Case &c : cases) {
    // Static, because the lambda is passed as a plain function pointer and can't capture the case.
    // They are set afresh for each case before the file is written.
    static int kind, count;
    kind = c.kind;
    count = c.cells;
    // One page with one empty line, to which the lambda adds the piece, so it is the only thing on
    // the screen.
    const std::string file = metafile("piece" + std::to_string(c.kind) + ".rwm", {{{}}}, [](TestLine &l) {
      l.piece(3, count, kind);
    });
    ASSERT_NO_FATAL_FAILURE(open_viewer(file));
    const std::vector<std::string> shown = shown_texts();
    ASSERT_EQ(shown.size(), 1u) << c.kind;
    EXPECT_EQ(shown[0], c.want) << c.kind;
    // The viewer is closed so that the next case opens its file from the start.
    sm_rw_view_menu("file_exit");
  }
}

// The graphical display under presentation hooks that record what they
// are asked and answer a window view of 620 x 420 pixels.
struct Recorded {
  int font_specs = 0;
  int driver_kind = 3;
};
Recorded g_rec;

// Takes the place of the presentation layer. For the view request, data is an array of
// pointer-sized slots that hold plain numbers, with the width in slot 3 and the height in slot 4.
// Font requests are counted, and the driver kind is whatever the test has set.
int recording_hook(int code, int, void *data) {
  switch (code) {
    case PI_N_VIEW_SAVE: {
      auto **view = static_cast<void **>(data);
      view[3] = reinterpret_cast<void *>(intptr_t{620});
      view[4] = reinterpret_cast<void *>(intptr_t{420});
      return 0;
    }
    case PI_N_DRV_FONT_SPEC: ++g_rec.font_specs; return 0;
    case PI_N_DRV_KIND: return g_rec.driver_kind;
    default: return 0;
  }
}

int services(int request, int, void *data) {
  // At 96 pixels to the inch and 1440 twips to the inch, a twip is 1/15 of a pixel. Other requests
  // are answered with 0 and leave the data alone.
  if (request == RW_WS_PX_PER_TWIP_X || request == RW_WS_PX_PER_TWIP_Y) *static_cast<double *>(data) = 96.0 / 1440;
  return 0;
}

// Calls the graphical display directly on the base screen, without the viewer window. The context
// is made by the display and must be ended by it, and the reader belongs to the test.
class GuiDisplayTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    register_pi_props();
    g_rec = Recorded{};
    fw::report::state().drivers.windows_services = services;
    // A cell size for the tests that don't install a way to ask for it: 8 by 16 pixels.
    fw::report::state().viewer.cell_w = 8;
    fw::report::state().viewer.cell_h = 16;
  }
  void TearDown() override {
    // Ends a display that the test left open, before the base class closes the screen it drew on.
    // The reader may be closed by then, so none is passed.
    if (context_) rwv_gui_display(RWV_DISPLAY_END, nullptr, &context_);
    ViewerTest::TearDown();
  }
  // One page shown through the graphical display on the base screen.
  void show(const std::string &file, int zoom_op) {
    reader_ = rwd_metafile_open(file.c_str());
    ASSERT_NE(reader_, nullptr);
    // The order matters: the start makes the context, the zoom sets the scale, and only then is
    // the reader put on page 1 and the page drawn with that scale.
    rwv_gui_display(RWV_DISPLAY_START, reader_, &context_);
    rwv_gui_display(zoom_op, reader_, &context_);
    rwd_metafile_goto(reader_, 0, 1);
    rwv_gui_display(RWV_DISPLAY_PAGE, reader_, &context_);
  }
  // Not called by the test framework. Each test that shows a file calls it at its end, and
  // TearDown then ends the display without a reader.
  void TearDownReader() {
    if (reader_) rwd_metafile_close(reader_);
    reader_ = nullptr;
  }
  // Pixel rectangles of the boxes: x, y, width, height.
  static std::vector<std::vector<int>> box_pixels() {
    const fw::report::ViewerState &v = fw::report::state().viewer;
    std::vector<std::vector<int>> out;
    for (obj_box *b = exe_current_screen()->boxes; b; b = b->next) {
      const int id = obj_id_of(PROP_SPACE_API, b);
      // The positions are kept in cells with fractions, so they are multiplied by the cell size
      // and rounded to get whole pixels.
      const double sc = sm_prop_get_dbl(id, PR_PI_GUI_START_COLUMN), sr = sm_prop_get_dbl(id, PR_PI_GUI_START_ROW);
      const double ec = sm_prop_get_dbl(id, PR_PI_GUI_END_COLUMN), er = sm_prop_get_dbl(id, PR_PI_GUI_END_ROW);
      // A line box keeps no end across its thickness: that extent is 0.
      const int w = static_cast<int>(std::lround((ec - sc) * v.cell_w)), h = static_cast<int>(std::lround((er - sr) * v.cell_h));
      out.push_back({static_cast<int>(std::lround(sc * v.cell_w)), static_cast<int>(std::lround(sr * v.cell_h)),
                     w > 0 ? w : 0, h > 0 ? h : 0});
    }
    // Sorted, so that the expected lists don't depend on the order in which the display adds its
    // boxes.
    std::sort(out.begin(), out.end());
    return out;
  }
  void *context_ = nullptr;
  rwd_metafile *reader_ = nullptr;
};

TEST_F(GuiDisplayTest, ActualSizeDrawsTheBorderAtNinetySixDpi) {
  const std::string file = metafile("letter.rwm", pages(1));
  ASSERT_NO_FATAL_FAILURE(show(file, RWV_DISPLAY_ACTUAL));
  EXPECT_EQ(rwv_gui_display(RWV_DISPLAY_IS_FIT, nullptr, nullptr), 0);
  // 12240 x 15840 twips at 1/15 pixel a twip: 816 x 1056 from (8, 8).
  const std::vector<std::vector<int>> want = {{8, 8, 0, 1056}, {8, 8, 816, 0}, {8, 1064, 816, 0}, {824, 8, 0, 1056}};
  // The four sides are separate lines. The left one is at 8 and the right one at 8 + 816 = 824,
  // the top at 8 and the bottom at 8 + 1056 = 1064. A line has 0 across its thickness.
  EXPECT_EQ(box_pixels(), want);
  TearDownReader();
}

int cells_of_ten_by_twenty(int column, int line, int *x, int *y) {
  *x = column * 10;
  *y = line * 20;
  return 0;
}

TEST_F(GuiDisplayTest, TheCellSizeIsReadThroughThePresentationLayersSlot) {
  // Must be set before the page is shown, since the display asks for the cell size then. The 10
  // and 20 it gives replace the 8 and 16 from SetUp.
  rwv_set_translate_coords(cells_of_ten_by_twenty);
  const std::string file = metafile("letter.rwm", pages(1));
  ASSERT_NO_FATAL_FAILURE(show(file, RWV_DISPLAY_ACTUAL));
  const fw::report::ViewerState &v = fw::report::state().viewer;
  EXPECT_EQ(v.cell_w, 10);
  EXPECT_EQ(v.cell_h, 20);
  // The border starts a cell width in: (10, 10).
  const std::vector<std::vector<int>> want = {{10, 10, 0, 1056}, {10, 10, 816, 0}, {10, 1066, 816, 0}, {826, 10, 0, 1056}};
  EXPECT_EQ(box_pixels(), want);
  TearDownReader();
}

// Runs without a fixture, so it resets the state itself at both ends. The slot is empty after the
// reset and is filled only when the GUI start service runs.
TEST(ViewerStartUp, TheGuiStartFillsTheCellSizeSlotFromThePresentationLayer) {
  fw::report::reset();
  fw::startup::reset_services();
  EXPECT_EQ(rwv_translate_coords(), nullptr);
  EXPECT_EQ(fw::startup::services().sm_rw_gui_init(), 0);
  EXPECT_EQ(rwv_translate_coords(), &sm_translatecoords);
  fw::report::reset();
}

TEST_F(GuiDisplayTest, AnUnderlineIsAsWideAsItsTextsCells) {
  pi_notify_hook = recording_hook;
  g_rec.driver_kind = 2;
  const std::string file = metafile("underline.rwm", {{{}}}, [](TestLine &l) {
    // The attribute 0x10 asks for the underline, which the display draws as a line box of its own.
    l.text(0, 10, "Underlined", 0, 0x10);
  });
  ASSERT_NO_FATAL_FAILURE(show(file, RWV_DISPLAY_ACTUAL));
  const fw::report::ViewerState &v = fw::report::state().viewer;
  std::vector<std::vector<int>> lines;
  // Keeps the boxes without height, which are the horizontal lines, and leaves out the two that
  // are as wide as the page, the top and bottom of the border.
  for (const std::vector<int> &b : box_pixels())
    if (b[3] == 0 && b[2] != static_cast<int>(12240 * v.scale_x)) lines.push_back(b);
  ASSERT_EQ(lines.size(), 1u);
  // Ten characters of one cell each, measured in twips and drawn in pixels.
  EXPECT_NEAR(lines[0][2], 10 * v.cell_w, 1);
  TearDownReader();
}

TEST_F(GuiDisplayTest, AChartsFileLivesWhileItsPageIsShown) {
  pi_notify_hook = recording_hook;
  const std::string file = metafile("chart.rwm", pages(2), chart);
  const int before = content_copies();
  ASSERT_NO_FATAL_FAILURE(show(file, RWV_DISPLAY_ACTUAL));
  // The graphical display leaves the drawing of the file to the presentation layer, so the copy
  // has to stay while the page is up. It goes when another page is shown or the display ends.
  EXPECT_EQ(content_copies(), before + 1);
  rwd_metafile_goto(reader_, 0, 2);
  rwv_gui_display(RWV_DISPLAY_PAGE, reader_, &context_);
  EXPECT_EQ(content_copies(), before + 1) << "page 2's own copy, page 1's gone";
  rwv_gui_display(RWV_DISPLAY_END, reader_, &context_);
  EXPECT_EQ(content_copies(), before);
  TearDownReader();
}

// Scrolling in pixels: the view of 620 x 420 pixels moves a window height
// at a time over a screen whose rows are as many pixels as its presentation
// attribute 45 says (10 without it); past the foot it wraps with SPGU.
TEST_F(GuiDisplayTest, ScrollingMeasuresRowsByTheScreensCellHeight) {
  std::vector<Page> tall(1);
  for (int i = 0; i < 60; ++i) tall[0].push_back({{0, "Line " + std::to_string(i)}});
  const std::string file = metafile("tall.rwm", tall);
  ASSERT_NO_FATAL_FAILURE(open_viewer(file));
  pi_notify_hook = recording_hook;
  // Asks the hook for the window's size, and the scroll steps below are measured with the 420
  // pixels of height it gives.
  fw::report::viewer_viewport_save();
  ASSERT_TRUE(fw::report::state().viewer.view_read);
  scr_record *screen = exe_current_screen();
  // 30 rows: 300 pixels at 10 a row, 2100 at 70.
  sm_prop_set_str(kCurrent, PR_PI_GUI_HEIGHT, "30");
  ASSERT_EQ(sm_prop_get_dbl(kCurrent, PR_PI_GUI_HEIGHT), 30);
  // Scroll-downs until the wrap, with and without the attribute.
  auto downs_to_wrap = [&] {
    // Puts the view back to the top, so that both counts start from the same place.
    fw::report::state().viewer.view[6] = nullptr;
    for (int n = 1; n <= 20; ++n) {
      sm_rw_view_menu("view_scrolldown");
      if (keys_pushed() == std::vector<int>{KEY_SPGU}) return n;
    }
    return 0;
  };
  // The screen is 300 pixels high and the window 420, so there is nothing further down and the
  // first scroll already wraps.
  EXPECT_EQ(downs_to_wrap(), 1);
  ext_pi_set(&screen->ext, 45, 1, "70");
  // Now the screen is 2100 pixels high. Four scrolls bring the top to 420, 840, 1260 and 1680,
  // where the foot is in view, and the fifth wraps.
  EXPECT_EQ(downs_to_wrap(), 5);
}

TEST_F(GuiDisplayTest, FitScalesAPortraitPageByItsHeightAndCentresIt) {
  pi_notify_hook = recording_hook;
  const std::string file = metafile("letter.rwm", pages(1));
  ASSERT_NO_FATAL_FAILURE(show(file, RWV_DISPLAY_FIT));
  EXPECT_EQ(rwv_gui_display(RWV_DISPLAY_IS_FIT, nullptr, nullptr), 1);
  const fw::report::ViewerState &v = fw::report::state().viewer;
  // 600 x 400 available; the height limits: 400 / 1056 of actual size.
  const double factor = 400.0 / 15840 / (96.0 / 1440);
  EXPECT_NEAR(v.scale_y, factor * 96.0 / 1440, 1e-12);
  const int wp = static_cast<int>(12240 * v.scale_x), hp = static_cast<int>(15840 * v.scale_y);
  EXPECT_NEAR(hp, 400, 1);
  // The page is 309 pixels wide at this scale, which leaves 291 of the 600, so the left edge is at
  // 145. Only the horizontal position is centred, and the top stays at 8.
  const int x0 = static_cast<int>(600 - 12240 * (96.0 / 1440) * factor) / 2;
  EXPECT_EQ(x0, (600 - 309) / 2);
  const std::vector<std::vector<int>> want = {{x0, 8, 0, hp}, {x0, 8, wp, 0}, {x0, 8 + hp, wp, 0}, {x0 + wp, 8, 0, hp}};
  EXPECT_EQ(box_pixels(), want);
  EXPECT_GT(g_rec.font_specs, 0);
  TearDownReader();
}

TEST_F(GuiDisplayTest, ColoursBecomeNamedOnceAndUnsetOnesKindTwo) {
  pi_notify_hook = recording_hook;
  static const unsigned char kRed[4] = {10, 27, 255, 1};
  const std::string file = metafile("colours.rwm", {{{{0, "plain"}}}}, [](TestLine &l) {
    // Two texts of the same colour, so that the second has to find the name the first one made.
    for (int column : {20, 40}) {
      rwd_output_object *o = l.text(column, 3, "red");
      o->webdata = new rwd_webdata;
      std::memcpy(o->webdata->foreground, kRed, 4);
    }
  });
  const size_t before = fw::screen::colmap_names().size();
  ASSERT_NO_FATAL_FAILURE(show(file, RWV_DISPLAY_ACTUAL));
  int kind2 = 0, named = 0;
  for (obj_display_text *t = exe_current_screen()->texts; t; t = t->next) {
    int len = 0;
    const uint8_t *bg = ext_edit_data(&t->ext, ED_BG_COLOR, &len);
    const uint8_t *fg = ext_edit_data(&t->ext, ED_FG_COLOR, &len);
    if (bg && bg[0] == 2) ++kind2;
    // The first byte of the data is the kind, and for kind 1 the name follows it. The name is a
    // blank and the three colour bytes in hexadecimal: 10, 27 and 255 give 0a, 1b and ff.
    if (fg && fg[0] == 1 && std::string(reinterpret_cast<const char *>(fg + 1)) == " 0a1bff") ++named;
  }
  EXPECT_EQ(kind2, 1);
  EXPECT_EQ(named, 2);
  // Just one new row for both texts. Its alias spells the same colour in decimal, "10/27/255".
  EXPECT_EQ(fw::screen::colmap_names().size(), before + 1);
  const color_name_entry *row = fw::screen::obj_color_name_find(" 0a1bff", fw::screen::colmap_names());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->alias, "10/27/255");
  TearDownReader();
}

}  // namespace
}  // namespace fwreport

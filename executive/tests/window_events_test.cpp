// Who hears of windows opening, closing and changing places: the screen-event
// hook, the splitter hook, the event hook and the report writer; resident
// screens kept between opens; screen files found through the search path.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "executive/event_hooks.h"
#include "executive/tests/exe_fixture.h"
#include "executive/window_select.h"
#include "foundation/hooks/events.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/hooks/splitter.h"
#include "foundation/library/file_search.h"
#include "foundation/os/os.h"
#include "screen/form_readers.h"
#include "screen/resident_forms.h"
#include "script/registry.h"

using namespace fwtest;

namespace {

std::vector<std::pair<int, std::string>> &screen_events() {
  static std::vector<std::pair<int, std::string>> v;
  return v;
}
int note_screen_event(int op, int flags, int, int, const char *name) {
  if (op == TM_SCREEN_EVENT) screen_events().emplace_back(flags, name ? name : "");
  return 0;
}

int splitter_answers = 0;
std::vector<int> &splitter_ops() {
  static std::vector<int> v;
  return v;
}
int splitter(int op, int, void *) {
  splitter_ops().push_back(op);
  if (op == SPLIT_OP_CLOSING && splitter_answers > 0) {
    --splitter_answers;
    return 1;
  }
  return 0;
}

std::vector<std::string> &events() {
  static std::vector<std::string> v;
  return v;
}
int note_event(int cls, int sub, void *object, int) {
  if (cls == EXE_EV_CTRL || cls == -1)
    events().push_back(std::to_string(cls) + ":" + std::to_string(sub) + ":" +
                       (object ? static_cast<const char *>(object) : ""));
  return 0;
}

std::vector<int> &rw_ops() {
  static std::vector<int> v;
  return v;
}
int report_writer(int op, int, void *) {
  rw_ops().push_back(op);
  return 0;
}

}  // namespace

class WindowEvents : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    screen_events().clear();
    splitter_ops().clear();
    events().clear();
    rw_ops().clear();
    splitter_answers = 0;
  }
  // Opens "base", marks "kept" to be kept between opens, opens it over base
  // and closes it again: the next open of "kept" comes from its kept record.
  void keep_and_close_once() {
    define_screen("base");
    define_screen("kept");
    ASSERT_EQ(sm_r_window("base", 0, 0), 0);
    char name[] = "kept";
    char *names[] = {name};
    ASSERT_EQ(sm_svscreen(names, 1), 0);
    ASSERT_EQ(sm_r_window("kept", 2, 2), 0);
    first_kept_ = exe_current_screen();
    EXPECT_EQ(sm_close_window(), 0);
  }
  scr_record *first_kept_ = nullptr;
  void TearDown() override {
    tm_screen_event_hook = nullptr;
    splitter_hook = nullptr;
    rw_hook = nullptr;
    exe_set_event_hook(nullptr);
    fw::screen::resident_reset();
    ExecTest::TearDown();
  }
};

TEST_F(WindowEvents, ClosingAndSelectingTellTheScreenEventHook) {
  define_screen("A");
  define_screen("B");
  define_screen("C");
  ASSERT_EQ(sm_r_window("A", 0, 0), 0);
  ASSERT_EQ(sm_r_window("B", 2, 2), 0);
  ASSERT_EQ(sm_r_window("C", 4, 4), 0);
  tm_screen_event_hook = &note_screen_event;
  EXPECT_EQ(sm_wselect(1), 1);  // B comes to the top
  EXPECT_EQ(sm_wdeselect(), 0);
  EXPECT_EQ(sm_close_window(), 0);  // C goes, B is shown again
  using E = std::pair<int, std::string>;
  // Selecting and deselecting run the screens' own exit and entry
  // processing, so the hook hears only of the screen left; closing tells
  // it of both.
  EXPECT_EQ(screen_events(), (std::vector<E>{{272, "C"}, {272, "B"}, {16, "C"}, {384, "B"}}));
}

TEST_F(WindowEvents, SplitterHookLetsTheCloseLoopGoOn) {
  define_screen("A");
  define_screen("B");
  define_screen("C");
  ASSERT_EQ(sm_r_window("A", 0, 0), 0);
  ASSERT_EQ(sm_r_window("B", 2, 2), 0);
  ASSERT_EQ(sm_r_window("C", 4, 4), 0);
  splitter_hook = &splitter;
  splitter_answers = 1;  // one pane more closes with the window
  EXPECT_EQ(exe_close_top(0), 0);
  EXPECT_EQ(exe_screen_count(), 1);
  EXPECT_EQ(std::count(splitter_ops().begin(), splitter_ops().end(), SPLIT_OP_CLOSING), 2);
  EXPECT_EQ(exe_close_top(0), -1);  // only the base form is left
  EXPECT_EQ(exe_screen_count(), 1);
}

TEST_F(WindowEvents, ControlStringsAndTheTopLoopAreTold) {
  define_screen("main");
  exe_set_event_hook(&note_event);
  rw_hook = &report_writer;
  play({KEY_EXIT});
  EXPECT_EQ(sm_jtop("main"), 0);
  ASSERT_FALSE(events().empty());
  EXPECT_EQ(events()[0], "-1:0:main");
  // Told first that the loop starts; later of the screen started, its
  // contents freed and, last, the screen itself closed.
  ASSERT_GE(rw_ops().size(), 2u);
  EXPECT_EQ(rw_ops().front(), RW_OP_TOP);
  EXPECT_EQ(rw_ops()[rw_ops().size() - 2], RW_OP_FREEING);
  EXPECT_EQ(rw_ops().back(), RW_OP_SCREEN_CLOSED);
  events().clear();
  define_screen("other");
  exe_run_ctrl_string("  other");
  EXPECT_EQ(events(), (std::vector<std::string>{"3:0:  other", "3:1:"}));
}

// What a control string that closes its own screen sees after the close:
// the screen off the stack, its record and fields still there, the report
// writer not yet told; it is freed once the control string is over.
struct SelfClose {
  scr_record *screen = nullptr;
  bool alive_after = true;
  size_t closed_told = 0;
  std::string field_after;
};
SelfClose &self_close() {
  static SelfClose v;
  return v;
}
int close_own_screen(const char *) {
  SelfClose &c = self_close();
  c.screen = exe_current_screen();
  const int32_t serial = c.screen->serial;
  EXPECT_EQ(sm_close_screen(), 0);
  c.alive_after = exe_window_alive(serial);
  c.closed_told = static_cast<size_t>(std::count(rw_ops().begin(), rw_ops().end(), RW_OP_SCREEN_CLOSED));
  // The record the caller holds is whole: its name and first field.
  c.field_after = std::string(c.screen->name) + ":" + std::to_string(c.screen->elem_table[0]->field->elems[0].number);
  return 0;
}

TEST_F(WindowEvents, AScreenClosedWhileInUseIsFreedWhenItsUsersReturn) {
  define_screen("base");
  define_screen("W");
  reg_func_entry row{"close_own_screen", fw::script::reg_fn(&close_own_screen), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(CONTROL_FUNC, &row, &count);
  ASSERT_EQ(sm_r_window("base", 0, 0), 0);
  ASSERT_EQ(sm_r_window("W", 2, 2), 0);
  rw_hook = &report_writer;
  self_close() = {};
  exe_run_ctrl_string("^close_own_screen");
  EXPECT_FALSE(self_close().alive_after);
  EXPECT_EQ(self_close().closed_told, 0u);
  EXPECT_EQ(self_close().field_after, "W:1");
  EXPECT_EQ(std::count(rw_ops().begin(), rw_ops().end(), RW_OP_SCREEN_CLOSED), 1);
  EXPECT_STREQ(exe_current_screen()->name, "base");

  // Held twice (a command inside a control string): freed at the last
  // release only; a screen closed while nobody holds it goes at once.
  ASSERT_EQ(sm_r_window("W", 2, 2), 0);
  rw_ops().clear();
  scr_record *w = exe_current_screen();
  ffile_screen_hold(w);
  ffile_screen_hold(w);
  EXPECT_EQ(sm_close_screen(), 0);
  ffile_screen_release(w);
  EXPECT_EQ(std::count(rw_ops().begin(), rw_ops().end(), RW_OP_SCREEN_CLOSED), 0);
  EXPECT_STREQ(w->name, "W");
  ffile_screen_release(w);
  EXPECT_EQ(std::count(rw_ops().begin(), rw_ops().end(), RW_OP_SCREEN_CLOSED), 1);
  ASSERT_EQ(sm_r_window("W", 2, 2), 0);
  EXPECT_EQ(sm_close_screen(), 0);
  EXPECT_EQ(std::count(rw_ops().begin(), rw_ops().end(), RW_OP_SCREEN_CLOSED), 2);
}

TEST_F(WindowEvents, ResidentScreenReopensFromItsKeptRecord) {
  ASSERT_NO_FATAL_FAILURE(keep_and_close_once());
  ASSERT_EQ(sm_r_window("kept", 2, 2), 0);
  EXPECT_EQ(exe_current_screen(), first_kept_);  // the same record, not read again
  EXPECT_EQ(opened(), (std::vector<std::string>{"base", "kept"}));
}

// What the kept record holds beside its fields survives the close: its
// control strings, its field names and the occurrences kept off screen.
TEST_F(WindowEvents, ResidentScreenKeepsItsBindingsNamesAndStores) {
  define_screen("base");
  library()["kept"] = []() {
    scr_record *s = new_screen(20, 40);
    fld_record *roll = add_field(s, 4, 0, 5, 3, "roll");
    fld_make_scrolling(roll, 10, 0, 0);
    exe_set_screen_ctrl(s, KEY_XMIT, "other");
    return s;
  };
  ASSERT_EQ(sm_r_window("base", 0, 0), 0);
  char name[] = "kept";
  char *names[] = {name};
  ASSERT_EQ(sm_svscreen(names, 1), 0);
  ASSERT_EQ(sm_r_window("kept", 2, 2), 0);
  ASSERT_EQ(sm_i_putfield("roll", 8, "eight"), 0);
  EXPECT_EQ(sm_close_window(), 0);
  ASSERT_EQ(sm_r_window("kept", 2, 2), 0);
  EXPECT_EQ(opened(), (std::vector<std::string>{"base", "kept"}));
  const char *bound = sm_getjctrl(KEY_XMIT, 0);
  ASSERT_NE(bound, nullptr);
  EXPECT_STREQ(bound, "other");
  char value[32] = "";
  EXPECT_GE(sm_i_getfield(value, "roll", 8), 0);
  EXPECT_STREQ(value, "eight");
}

TEST_F(WindowEvents, ScreenFilePathsAndTheCurrentDirectory) {
  const char *tmp = sm_tmpnam();
  ASSERT_NE(tmp, nullptr);
  const std::string path = tmp;
  FILE *f = rt_fopen(path.c_str(), RT_FOPEN_W);
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  rt_fclose(f);
  const std::string dir = path.substr(0, path.find_last_of("/\\"));
  const std::string leaf = path.substr(dir.size() + 1);

  // Found as given, and through the search list by its name alone.
  const char *full = sm_fi_path(path.c_str());
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(std::string(full), path);
  cf_set_start_path(dir.c_str());
  full = sm_fi_path(leaf.c_str());
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(std::string(full), path);
  FILE *opened_file = sm_fi_open(leaf.c_str());
  ASSERT_NE(opened_file, nullptr);
  EXPECT_EQ(std::fgetc(opened_file), 'x');
  rt_fclose(opened_file);
  cf_set_start_path(nullptr);
  EXPECT_EQ(sm_fi_path("no-such-file-anywhere.scr"), nullptr);
  std::remove(path.c_str());

  // A directory that is the current one comes off; another stays.
  char cwd[FN_MAX + 1];
  ASSERT_NE(sm_getcwd(cwd, sizeof cwd), nullptr);
  std::string here = std::string(cwd) + rt_path_separator() + "form.scr";
  std::vector<char> buffer(here.begin(), here.end());
  buffer.push_back('\0');
  EXPECT_EQ(exe_fi_strip_cwd(buffer.data()), 1);
  EXPECT_STREQ(buffer.data(), "form.scr");
  std::string elsewhere = dir + rt_path_separator() + "form.scr";
  std::vector<char> other(elsewhere.begin(), elsewhere.end());
  other.push_back('\0');
  EXPECT_EQ(exe_fi_strip_cwd(other.data()), 0);
  EXPECT_EQ(std::string(other.data()), elsewhere);
  EXPECT_EQ(exe_fi_strip_cwd(nullptr), -1);
}

// A kept screen reopens through the screen readers, which end the screen
// below as the executive does: the screen-event hook hears of its exit.
TEST_F(WindowEvents, AKeptWindowOpenedOverAScreenTellsTheHookOfItsExit) {
  ASSERT_NO_FATAL_FAILURE(keep_and_close_once());
  tm_screen_event_hook = &note_screen_event;
  ASSERT_EQ(sm_r_window("kept", 2, 2), 0);
  using E = std::pair<int, std::string>;
  ASSERT_FALSE(screen_events().empty());
  EXPECT_EQ(screen_events().front(), (E{272, "base"}));
}

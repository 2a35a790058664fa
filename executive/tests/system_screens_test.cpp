// The executive's own dialogs as the system library holds them: the
// goto-form dialog, the system command window and the system menu.
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "executive/input_loop.h"
#include "executive/window_size.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/library.h"
#include "foundation/library/library.h"

using namespace fwtest;

namespace {

std::vector<std::string> &spawned() {
  static std::vector<std::string> v;
  return v;
}
int spawn_recorder(int code, int arg, void *data) {
  if (code == PI_IO_SPAWN) {
    spawned().push_back(data ? static_cast<const char *>(data) : "");
    return 0;
  }
  return fake_terminal(code, arg, data);
}

std::vector<int> keys_of(const std::string &text) { return std::vector<int>(text.begin(), text.end()); }

}  // namespace

class SystemScreens : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    spawned().clear();
    lib6_register();
    lib8_register();
    ASSERT_GT(sm_l_open((std::string(FW_SHARE_DIR) + "/zuvrun5.lib").c_str()), 0);
    ASSERT_GT(sm_l_open((std::string(FW_SHARE_DIR) + "/demo.lib").c_str()), 0);
    ASSERT_EQ(sm_jform("main"), 0);
  }
  void TearDown() override {
    while (exe_current_screen()) exe_close_top(1);
    sm_l_close_all();
    ExecTest::TearDown();
  }
  // A screen's name without the library it was read from.
  static std::string bare(const scr_record *s) {
    std::string n = s && s->name ? s->name : "";
    size_t cut = n.find_last_of("/\\");
    return cut == std::string::npos ? n : n.substr(cut + 1);
  }
  std::string top_name() { return bare(exe_current_screen()); }
};

TEST_F(SystemScreens, GotoFormOpensTheScreenTypedAsAWindow) {
  std::vector<int> keys = keys_of("detail");
  keys.push_back(KEY_TAB);
  keys.push_back('1');  // as a window
  keys.push_back(KEY_XMIT);
  play(keys);
  exe_run_ctrl_string("^km_goform");
  EXPECT_EQ(top_name(), "detail");
  ASSERT_NE(exe_current_screen()->next, nullptr);
  EXPECT_EQ(bare(exe_current_screen()->next), "main");
  EXPECT_EQ(exe_screen_count(), 2);  // the dialog closed
}

TEST_F(SystemScreens, GotoFormLeftWithExitOpensNothing) {
  std::vector<int> keys = keys_of("detail");
  keys.push_back(KEY_EXIT);
  play(keys);
  EXPECT_EQ(km_goform("km_goform"), -1);
  EXPECT_EQ(top_name(), "main");
  EXPECT_EQ(exe_screen_count(), 1);
}

TEST_F(SystemScreens, SystemCommandRunsWhatWasTyped) {
  term_driver_hook = &spawn_recorder;
  std::vector<int> keys = keys_of("ls");
  keys.push_back(KEY_XMIT);
  play(keys);
  EXPECT_EQ(km_system("km_system"), 0);
  ASSERT_EQ(spawned().size(), 1u);
  EXPECT_EQ(spawned()[0], "ls");
  EXPECT_EQ(top_name(), "main");

  play({KEY_EXIT});
  EXPECT_EQ(km_system("km_system"), 0);
  EXPECT_EQ(spawned().size(), 1u);  // left without a command
}

TEST_F(SystemScreens, SystemMenuOpensOverTheWindow) {
  play({KEY_SYSMN, KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB, KEY_NL});  // "close"
  EXPECT_EQ(sm_input(IN_AUTO), KEY_CLWIN);
  EXPECT_EQ(top_name(), "main");
}

namespace {
std::vector<std::string> &tops() {
  static std::vector<std::string> v;
  return v;
}
// Hands out the next key and notes the screen on top while it is read.
int play_noting_top() {
  const scr_record *s = exe_current_screen();
  std::string n = s && s->name ? s->name : "";
  size_t cut = n.find_last_of("/\\");
  tops().push_back(cut == std::string::npos ? n : n.substr(cut + 1));
  return play_next();
}
}  // namespace

// HELP in the window mode shows the mode's keys; any key closes that help
// and the mode goes on until EXIT.
TEST_F(SystemScreens, HelpInTheWindowModeShowsItsKeys) {
  playback().assign({KEY_HELP, 'x', KEY_EXIT});
  reg_func_entry row{"play", fw::script::reg_fn(&play_noting_top), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(PLAY_FUNC, &row, &count);
  tops().clear();
  EXPECT_EQ(sm_winsize(), 0);
  EXPECT_EQ(tops(), (std::vector<std::string>{"main", "kmviewhl", "main"}));
  EXPECT_EQ(top_name(), "main");
}

namespace {
std::vector<int> &counts() {
  static std::vector<int> v;
  return v;
}
int play_noting_count() {
  counts().push_back(exe_screen_count());
  return play_next();
}
}  // namespace

// The help of the window mode closes alone: the mode's five markers over
// the window stay open (and are moved again by the next key).
TEST_F(SystemScreens, HelpInTheWindowModeLeavesItsMarkers) {
  playback().assign({KEY_HELP, 'x', KEY_RARR, KEY_EXIT});
  reg_func_entry row{"play", fw::script::reg_fn(&play_noting_count), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(PLAY_FUNC, &row, &count);
  counts().clear();
  EXPECT_EQ(sm_winsize(), 0);
  EXPECT_EQ(counts(), (std::vector<int>{6, 7, 6, 6}));
  EXPECT_EQ(exe_screen_count(), 1);
  EXPECT_EQ(top_name(), "main");
}

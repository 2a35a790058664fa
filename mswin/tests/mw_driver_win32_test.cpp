// The Windows driver's start-up, entry, event step, keys, timer and spawn,
// under Wine's null display driver.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/registers.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "pi/pi.h"
#include "pi/pi_ops.h"
#include "pi/pi_queue.h"

namespace {

class MwDriver : public ::testing::Test {
 protected:
  void TearDown() override { finish(); }
  // Starts the driver on an ini file of the given text.
  int start(const std::string &ini, int show) {
    finish();
    std::ofstream(ini_file(), std::ios::binary) << ini;
    fw::mswin::set_text(mw_globals_get()->ini_path, ini_file().c_str());
    sm_mw_save_main_args(GetModuleHandleA(nullptr), nullptr, nullptr, show);
    int argc = 1;
    char prog[] = "test.exe";
    char *args[] = {prog, nullptr};
    char **argv = args;
    pi_startup_rec rec{&argc, &argv};
    started_ = true;
    return mw_driver_entry(PI_OP_INIT, 0, &rec);
  }
  void finish() {
    if (started_) mw_cleanup();
    started_ = false;
    cfg_set_ini_name(nullptr);
    mw_globals_reset();
    pi_queue_clear();
  }
  std::string ini_file() const { return dir_ / "app.ini"; }
  std::string ini_text() const {
    std::stringstream s;
    s << std::ifstream(ini_file(), std::ios::binary).rdbuf();
    return s.str();
  }
  HWND frame() const { return static_cast<HWND>(mw_globals_get()->frame); }
  // Runs the steps until the queue holds n entries (n 0: until nothing
  // more comes), then takes the queue's entries.
  std::vector<int> queued(int n) {
    while ((n == 0 || pi_queue_count() < n) && mw_event_step(0)) {
    }
    std::vector<int> out;
    while (pi_queue_count() > 0) out.push_back(pi_queue_pop());
    return out;
  }
  fw::test::TempDir dir_{"mwdrv"};
  bool started_ = false;
};

TEST_F(MwDriver, InitMakesClassesFrameAndClient) {
  ASSERT_EQ(start("[Stelmaran Options]\nFrameTitle=Orders\n", SW_SHOWNORMAL), 0);
  WNDCLASSA wc;
  for (const char *name : {"zuvframe", "zuvform", "zuvdlg"})
    EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), name, &wc)) << name;
  char text[64] = {};
  ASSERT_TRUE(IsWindow(frame()));
  GetClassNameA(frame(), text, sizeof text);
  EXPECT_STREQ(text, "zuvframe");
  GetWindowTextA(frame(), text, sizeof text);
  EXPECT_STREQ(text, "Orders");
  HWND client = static_cast<HWND>(mw_globals_get()->mdi_client);
  EXPECT_EQ(GetParent(client), frame());
  EXPECT_EQ(GetDlgCtrlID(client), 1);
  GetClassNameA(client, text, sizeof text);
  EXPECT_STREQ(text, "MDIClient");
  EXPECT_EQ(rt_get_mdi_client(), client);
  EXPECT_TRUE(mw_globals_get()->flags & MW_F_3D_FORMS);
  EXPECT_GT(mw_globals_get()->metrics->check_box_size, 0);
}

TEST_F(MwDriver, StartupPlacement) {
  struct Case {
    const char *ini;
    int show;
    bool visible, iconic, zoomed;
  } cases[] = {
      {"StartupState=Minimized\n", SW_SHOWNORMAL, true, true, false},
      {"StartupState=MAXIMIZED\n", SW_SHOWNORMAL, true, false, true},
      {"StartupState=Max\n", SW_SHOWNORMAL, true, true, false},
      {"StartupSize=Normal\nNormalSize=400 300\nNormalPosition=20 30\n", SW_SHOWNORMAL, true, false, false},
      {"StartupState=Maximized\n", 0, false, false, false},  // show command 0 places nothing
  };
  for (const Case &c : cases) {
    ASSERT_EQ(start(std::string("[Stelmaran Options]\n") + c.ini, c.show), 0);
    SCOPED_TRACE(c.ini);
    EXPECT_EQ(IsWindowVisible(frame()) != 0, c.visible);
    EXPECT_EQ(IsIconic(frame()) != 0, c.iconic);
    EXPECT_EQ(IsZoomed(frame()) != 0, c.zoomed);
    if (c.iconic) EXPECT_NE(GetActiveWindow(), frame());
  }
  WINDOWPLACEMENT wp{sizeof wp};
  start("[Stelmaran Options]\nNormalSize=400 300\nNormalPosition=20 30\n", SW_SHOWNORMAL);
  GetWindowPlacement(frame(), &wp);
  EXPECT_EQ(wp.rcNormalPosition.left, 20);
  EXPECT_EQ(wp.rcNormalPosition.top, 30);
  EXPECT_EQ(wp.rcNormalPosition.right - wp.rcNormalPosition.left, 400);
  EXPECT_EQ(wp.rcNormalPosition.bottom - wp.rcNormalPosition.top, 300);
}

TEST_F(MwDriver, PlacementWrittenBackOnlyForKeysThatExist) {
  ASSERT_EQ(start("[Stelmaran Options]\nSaveStateOnExit=Yes\nNormalPosition=1 2\nStartupState=Normal\n", SW_SHOWNORMAL),
            0);
  SetWindowPos(frame(), nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  finish();
  const std::string text = ini_text();
  EXPECT_NE(text.find("NormalPosition=40 50"), std::string::npos) << text;
  EXPECT_NE(text.find("StartupState=Normal"), std::string::npos) << text;
  EXPECT_EQ(text.find("NormalSize"), std::string::npos) << text;
  EXPECT_EQ(text.find("IconPosition"), std::string::npos) << text;
}

void send_keys(std::initializer_list<std::pair<WORD, bool>> keys) {
  std::vector<INPUT> in;
  for (auto [vk, up] : keys) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    in.push_back(i);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

TEST_F(MwDriver, TypedKeysReachTheInputQueue) {
  ASSERT_EQ(start("[Stelmaran Options]\n", SW_SHOWNORMAL), 0);
  SetForegroundWindow(frame());
  SetFocus(frame());
  queued(0);
  pi_queue_clear();
  EXPECT_EQ(mw_event_step(0), 0);  // nothing queued: at once
  send_keys({{VK_CONTROL, false}, {VK_TAB, false}, {VK_TAB, true}, {VK_CONTROL, true}});
  EXPECT_EQ(queued(3), (std::vector<int>{0, 0x09, 0x05}));
  send_keys({{VK_SHIFT, false}, {VK_F5, false}, {VK_F5, true}, {VK_SHIFT, true}});
  EXPECT_EQ(queued(3), (std::vector<int>{0, 0x74, 0x03}));
  send_keys({{VK_MENU, false}, {'X', false}, {'X', true}, {VK_MENU, true}});
  EXPECT_EQ(queued(1), (std::vector<int>{0x5803}));
  send_keys({{VK_CAPITAL, false}, {VK_CAPITAL, true}});
  queued(0);
  send_keys({{VK_MENU, false}, {'X', false}, {'X', true}, {VK_MENU, true}, {VK_CAPITAL, false}, {VK_CAPITAL, true}});
  EXPECT_EQ(queued(1), (std::vector<int>{0x5803}));
  send_keys({{'A', false}, {'A', true}});
  EXPECT_EQ(queued(1), (std::vector<int>{'a'}));
}

TEST_F(MwDriver, TimerStartsOnceAndEndsATimedWait) {
  ASSERT_EQ(start("[Stelmaran Options]\n", 0), 0);
  fw::mswin::state().timer_period_ms = 40;
  EXPECT_EQ(mw_driver_entry(PI_OP_TIMER_START, -1, nullptr), -2);
  EXPECT_EQ(mw_driver_entry(PI_OP_TIMER_TEST, 0, nullptr), 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_TIMER_START, 2, nullptr), 0);  // 200 ms: five periods
  EXPECT_EQ(mw_driver_entry(PI_OP_TIMER_START, 5, nullptr), -7);
  EXPECT_EQ(mw_driver_entry(PI_OP_TIMER_TEST, 0, nullptr), -1);
  while (mw_driver_entry(PI_OP_TIMER_TEST, 0, nullptr) == -1) mw_driver_entry(PI_OP_EVENT_STEP, 1, nullptr);
  EXPECT_EQ(mw_globals_get()->timer->id, 0u);
  ASSERT_EQ(mw_driver_entry(PI_OP_TIMER_START, 3000, nullptr), 0);
  EXPECT_EQ(mw_driver_entry(PI_OP_TIMER_START, 0, nullptr), 0);
  EXPECT_EQ(mw_driver_entry(PI_OP_TIMER_TEST, 0, nullptr), 0);
  EXPECT_EQ(mw_driver_entry(PI_OP_TIMER_START, 0, nullptr), 0);
}

TEST_F(MwDriver, SpawnAnswersTheExitCode) {
  ASSERT_EQ(start("[Stelmaran Options]\n", SW_SHOWNORMAL), 0);
  SetForegroundWindow(frame());
  char command[] = "cmd /c exit 3";
  EXPECT_EQ(mw_driver_entry(PI_OP_SPAWN, 1, command), 3);
  EXPECT_TRUE(IsWindowEnabled(frame()));
  char missing[] = "no-such-program-here /x";
  EXPECT_EQ(mw_driver_entry(PI_OP_SPAWN, 1, missing), -1);
  EXPECT_TRUE(IsWindowEnabled(frame()));
  // An unquoted path with blanks starts the whole path, never its first word.
  const std::string dir = dir_ / "with blank";
  CreateDirectoryA(dir.c_str(), nullptr);
  char cmd_exe[MAX_PATH];
  SearchPathA(nullptr, "cmd", ".exe", MAX_PATH, cmd_exe, nullptr);
  ASSERT_TRUE(CopyFileA(cmd_exe, (dir + "\\x.exe").c_str(), FALSE));
  std::string line = dir + "\\x.exe /c exit 5";
  EXPECT_EQ(mw_spawn(line.c_str(), 1), 5);
}

TEST_F(MwDriver, EntryAnswers) {
  ASSERT_EQ(start("[Stelmaran Options]\n", 0), 0);
  for (int op : {0x0002, 0x0003, 0x000F, 0x0305, 0x0311, 0x0317, 0x0603, 0x0703, 0x080D, 0x0A01, 0x0C04, 0x0C0D,
                 0x0C16, 0x0C18, 0x0E02, 0x8001, 0x8006, 0x800E, 0xC001, 0xC002, 0xC003, 0xC004, 0xC005, 0xC006,
                 0xC007, 0xC009, 0xC00A, 0xC00B, 0xC00C, 0xC00F, 0x0A04, 0x1104}) {
    void *untouched = &op;
    EXPECT_EQ(mw_driver_entry(op, 0, &untouched), 0) << std::hex << op;
    EXPECT_EQ(untouched, &op);
  }
  struct Fixed {
    int op, arg, answer;
  } fixed[] = {{0x031C, 0, 1}, {0x0416, 0, -14}, {0x0417, 0, -14}, {0x041C, 0, 0}, {0x0A02, 0, 0},
               {0x0A03, 0, 0}, {0x0420, 4, 1},   {0x0420, 3, 0},   {0x0C17, 0, 3}, {0x0E01, 0, 1},
               {0x1000, 8, 0}, {0x1101, 0, 0},   {0x1107, 0, 0}};
  for (const Fixed &f : fixed) EXPECT_EQ(mw_driver_entry(f.op, f.arg, nullptr), f.answer) << std::hex << f.op;
  int property[2] = {30, 0};
  EXPECT_EQ(mw_driver_entry(PI_OP_FRAME_TITLE, 0, property), 1);
  HWND out = nullptr;
  mw_driver_entry(PI_OP_FRAME_WINDOW, 0, &out);
  EXPECT_EQ(out, frame());
  struct {
    int flags;
    void *hook;
    unsigned char state[4];
  } help{7, nullptr, {1, 2, 3, 4}};
  EXPECT_EQ(mw_driver_entry(PI_OP_HELP_HOOK_REC, 0, &help), 1);
  EXPECT_EQ(help.flags, 0);
  EXPECT_NE(help.hook, nullptr);
  EXPECT_EQ(help.state[3], 0);
  pi_key_table_data keys{nullptr};
  EXPECT_EQ(mw_driver_entry(PI_OP_KEY_TABLE, 0, &keys), 77);
  EXPECT_EQ(mw_driver_entry(PI_OP_FORM_STATE, 0, nullptr), 0);
}

}  // namespace

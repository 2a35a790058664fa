// The Windows driver's start-up, entry, event step, keys, timer and spawn,
// under Wine's null display driver.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/hooks/presentation.h"
#include "foundation/hooks/splitter.h"
#include "executive/executive.h"
#include "foundation/registers.h"
#include "mswin/mw_user_api.h"
#include "foundation/tests/support/test_support.h"
#include "fw_test_paths.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/services_table.h"
#include "mswin/tests/dib_canvas.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_ops.h"
#include "pi/pi_queue.h"
#include "pi/pi_splitters.h"
#include "screen/fonts.h"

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

// The entry's arguments are kept by the driver and, whole, for the runtime.
TEST_F(MwDriver, TheEntrysArgumentsReachTheRuntime) {
  char command_line[] = "orders -x";
  sm_mw_save_main_args(GetModuleHandleA(nullptr), nullptr, command_line, SW_SHOWMINIMIZED);
  EXPECT_EQ(sm_mw_get_instance(), GetModuleHandleA(nullptr));
  EXPECT_EQ(sm_mw_get_cmd_show(), SW_SHOWMINIMIZED);
  const rt_main_args *args = rt_main_args_get();
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(args->instance, GetModuleHandleA(nullptr));
  EXPECT_EQ(args->previous_instance, nullptr);
  EXPECT_EQ(args->command_line, command_line);
  EXPECT_EQ(args->show_command, SW_SHOWMINIMIZED);
  rt_main_args_set(nullptr);
  EXPECT_EQ(rt_main_args_get(), nullptr);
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
    if (c.iconic) { EXPECT_NE(GetActiveWindow(), frame()); }
  }
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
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
  // The frame-property request as the layer sends it: the title is read.
  pi_frame_prop_value title{0, 0, nullptr};
  pi_frame_prop_request property{30, &title};
  EXPECT_EQ(mw_driver_entry(PI_OP_FRAME_TITLE, 0, &property), 1);
  EXPECT_NE(title.text, nullptr);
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

// WM_COMMAND ids that reach the frame, kept by a subclass of the test's own.
std::vector<int> &frame_commands() {
  static std::vector<int> ids;
  return ids;
}
WNDPROC g_frame_proc = nullptr;
std::vector<int> &frame_system_commands() {
  static std::vector<int> ids;
  return ids;
}
LRESULT CALLBACK record_commands(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) frame_commands().push_back(LOWORD(wp));
  if (m == WM_SYSCOMMAND) {
    frame_system_commands().push_back(static_cast<int>(wp & 0xFFF0));
    // The close is seen, not carried out: the frame stays for the test.
    if ((wp & 0xFFF0) == SC_CLOSE) return 0;
  }
  return CallWindowProcA(g_frame_proc, w, m, wp, lp);
}

TEST_F(MwDriver, AcceleratorsSendTheirCommandsToTheFrame) {
  ASSERT_EQ(start("[Stelmaran Options]\n", SW_SHOWNORMAL), 0);
  ASSERT_NE(mw_globals_get()->accelerators, nullptr);
  g_frame_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(frame(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record_commands)));
  SetForegroundWindow(frame());
  SetFocus(frame());
  queued(0);
  pi_queue_clear();
  frame_commands().clear();
  send_keys({{VK_SHIFT, false}, {VK_INSERT, false}, {VK_INSERT, true}, {VK_SHIFT, true}});
  send_keys({{VK_CONTROL, false}, {VK_INSERT, false}, {VK_INSERT, true}, {VK_CONTROL, true}});
  send_keys({{VK_SHIFT, false}, {VK_DELETE, false}, {VK_DELETE, true}, {VK_SHIFT, true}});
  for (WORD letter : {'X', 'C', 'V'})
    send_keys({{VK_CONTROL, false}, {letter, false}, {letter, true}, {VK_CONTROL, true}});
  // Insert alone is the engine's key; it also marks the end of the run.
  send_keys({{VK_INSERT, false}, {VK_INSERT, true}});
  EXPECT_EQ(queued(3), (std::vector<int>{0, VK_INSERT, 0x01}));
  EXPECT_EQ(frame_commands(), (std::vector<int>{23, 25, 21, 21, 25, 23}));
  EXPECT_EQ(CopyAcceleratorTableA(static_cast<HACCEL>(mw_globals_get()->accelerators), nullptr, 0), 6);
}

int editor_hook(int, void *) { return 0; }

TEST_F(MwDriver, AnUnnamedScreenUnderTheExecutiveHookGetsTheKeysOfAccelerators) {
  ASSERT_EQ(start("[Stelmaran Options]\n", SW_SHOWNORMAL), 0);
  g_frame_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(frame(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record_commands)));
  SetForegroundWindow(frame());
  SetFocus(frame());
  queued(0);
  pi_queue_clear();
  frame_commands().clear();
  ASSERT_EQ(pi_current_screen(), nullptr);
  exe_set_open_hook(editor_hook, EXE_HOOK_EXECUTIVE);
  send_keys({{VK_SHIFT, false}, {VK_INSERT, false}, {VK_INSERT, true}, {VK_SHIFT, true}});
  send_keys({{VK_INSERT, false}, {VK_INSERT, true}});
  const std::vector<int> keys = queued(6);
  exe_set_open_hook(nullptr, EXE_HOOK_EXECUTIVE);
  EXPECT_EQ(keys, (std::vector<int>{0, VK_INSERT, 0x03, 0, VK_INSERT, 0x01}));
  EXPECT_EQ(frame_commands(), std::vector<int>{});
}

TEST_F(MwDriver, AltF4ClosesTheFrameWithoutQueuingAKey) {
  ASSERT_EQ(start("[Stelmaran Options]\n", SW_SHOWNORMAL), 0);
  g_frame_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(frame(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record_commands)));
  SetForegroundWindow(frame());
  SetFocus(frame());
  queued(0);
  pi_queue_clear();
  frame_system_commands().clear();
  send_keys({{VK_MENU, false}, {VK_F4, false}, {VK_F4, true}, {VK_MENU, true}});
  // Insert marks the end of the run.
  send_keys({{VK_INSERT, false}, {VK_INSERT, true}});
  EXPECT_EQ(queued(3), (std::vector<int>{0, VK_INSERT, 0x01}));
  EXPECT_EQ(frame_system_commands(), std::vector<int>{SC_CLOSE});
}

// The message filter of menus and context help: F1 in an open menu asks the
// frame for the item's help; with a help file, Shift+F1 is eaten, and in
// help mode outside menus a left press is eaten and its release asks the
// window for its help.
TEST_F(MwDriver, TheMessageFilterServesHelpInMenusAndInHelpMode) {
  ASSERT_EQ(start("[Stelmaran Options]\n", SW_SHOWNORMAL), 0);
  ASSERT_NE(mw_globals_get()->msg_filter_hook, nullptr);
  queued(0);
  HWND w = frame();
  auto posted = [](HWND to, UINT message) {
    MSG m;
    bool found = false;
    while (PeekMessageA(&m, to, message, message, PM_REMOVE)) found = true;
    return found;
  };
  auto filter = [w](UINT message, WPARAM wp, int code) {
    MSG m{w, message, wp, 0, 0, {0, 0}};
    return CallMsgFilterA(&m, code) != 0;
  };
  BYTE keys[256] = {};
  SetKeyboardState(keys);
  // Without a help file.
  EXPECT_FALSE(filter(WM_KEYDOWN, VK_F1, MSGF_MENU));
  EXPECT_TRUE(posted(w, 0x464)) << "F1 in a menu";
  EXPECT_FALSE(filter(WM_KEYDOWN, VK_F1, MSGF_DIALOGBOX));
  EXPECT_FALSE(posted(w, 0x464)) << "F1 outside menus";
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  EXPECT_FALSE(filter(WM_KEYDOWN, VK_F1, MSGF_MENU)) << "Shift+F1 without a help file";
  posted(w, 0x464);
  // With a help file.
  mw_globals *g = mw_globals_get();
  char help[] = "app.hlp";
  char *saved = g->help_file;
  g->help_file = help;
  EXPECT_TRUE(filter(WM_KEYDOWN, VK_F1, MSGF_MENU)) << "Shift+F1 is eaten, in menus too";
  EXPECT_TRUE(filter(WM_KEYDOWN, VK_F1, 4196));
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  EXPECT_FALSE(filter(WM_KEYDOWN, VK_F1, 4196)) << "Shift+Ctrl+F1";
  keys[VK_SHIFT] = keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  posted(w, 0x464);
  // Help mode: presses eaten, the release goes on and asks for help.
  EXPECT_FALSE(filter(WM_LBUTTONDOWN, MK_LBUTTON, 4196)) << "not in help mode";
  g->flags |= MW_F_HELP_MODE;
  EXPECT_TRUE(filter(WM_LBUTTONDOWN, MK_LBUTTON, 4196));
  EXPECT_TRUE(filter(WM_LBUTTONDBLCLK, MK_LBUTTON, 4196));
  EXPECT_TRUE(filter(WM_NCLBUTTONDOWN, HTCAPTION, 4196));
  EXPECT_FALSE(filter(WM_NCLBUTTONDOWN, HTMENU, 4196)) << "the menu bar";
  EXPECT_FALSE(filter(WM_LBUTTONUP, 0, 4196));
  EXPECT_TRUE(posted(w, 0x466));
  EXPECT_FALSE(filter(WM_LBUTTONDOWN, MK_LBUTTON, MSGF_MENU)) << "in a menu";
  EXPECT_FALSE(filter(WM_LBUTTONDOWN, MK_LBUTTON, 32769));
  g->flags &= ~MW_F_HELP_MODE;
  g->help_file = saved;
}

TEST_F(MwDriver, TheApplicationIconIsDrawnFromItsTextSource) {
  ASSERT_EQ(start("[Stelmaran Options]\n", 0), 0);
  HICON icon = static_cast<HICON>(mw_globals_get()->app_icon);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(frame(), GCLP_HICON)), icon);
  // The colours the source gives, by character, and its rows of pixels.
  std::ifstream source(FW_SOURCE_DIR "/mswin/resources/zuvicon.txt");
  std::map<char, COLORREF> colours;
  std::vector<std::string> rows;
  bool pixels = false;
  for (std::string line; std::getline(source, line);) {
    unsigned rgb = 0;
    char c = 0;
    if (pixels) rows.push_back(line);
    else if (line == "pixels") pixels = true;
    else if (std::sscanf(line.c_str(), "colour %c %x", &c, &rgb) == 2)
      colours[c] = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  ASSERT_EQ(rows.size(), 32u);
  // Drawn on white at its own size: transparent pixels stay white, the
  // others take their character's colour.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 32, 32};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL));
  int checked = 0;
  for (int y = 0; y < 32; y += 3)
    for (int x = 0; x < 32; x += 3) {
      const char c = rows[y][x];
      const COLORREF want = c == '.' ? RGB(255, 255, 255) : colours.at(c);
      EXPECT_EQ(GetPixel(dc, x, y), want) << x << "," << y << " '" << c << "'";
      ++checked;
    }
  EXPECT_EQ(checked, 121);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(MwDriver, TheSupportLibraryRunsWithTheDriver) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc;
  ASSERT_EQ(start("[Stelmaran Options]\n", SW_SHOWNORMAL), 0);
  // Registered with the driver's classes, the driver's globals in the table.
  EXPECT_TRUE(GetClassInfoA(instance, "zuvsplitter", &wc));
  EXPECT_EQ(mw_services_table[MW_SVC_GLOBALS], mw_globals_get());
  EXPECT_EQ(mw_services_table[MW_SVC_EDITOR_FLAG], &core_editor_flag);
  for (int slot : {MW_SVC_FORM_DESTROY, MW_SVC_IMG_RELEASE, MW_SVC_IMG_GET_SIZE, MW_SVC_SCREEN_OF_WINDOW,
                   MW_SVC_IS_MDI_CHILD, MW_SVC_IMG_LOAD, MW_SVC_IMG_DRAW, MW_SVC_SPLITTER_INSTALL})
    EXPECT_NE(mw_services_table[slot], nullptr) << slot;
  // The window test the library is given.
  auto is_mdi_child = reinterpret_cast<int (*)(void *)>(mw_services_table[MW_SVC_IS_MDI_CHILD]);
  HWND child = CreateMDIWindowA("zuvform", "child", 0, 0, 0, 200, 100,
                                static_cast<HWND>(mw_globals_get()->mdi_client), instance, 0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(is_mdi_child(child), 1);
  EXPECT_EQ(is_mdi_child(frame()), 0);
  EXPECT_EQ(is_mdi_child(nullptr), 0);
  // Its registration put the presentation layer's splitter handler in the
  // core's hook.
  EXPECT_EQ(splitter_hook, pi_splitter_hook);
  // The splitter ops go to the library, which refuses a request without a
  // frameset.
  int request[8] = {};
  for (int op : {PI_OP_SPLIT_CREATE, PI_OP_SPLIT_CREATE_EXT, PI_OP_SPLIT_GET_SIZES, PI_OP_SPLIT_SET_SIZES})
    EXPECT_EQ(mw_driver_entry(op, 0, request), -1) << std::hex << op;
  // The toolbar flag word is stored for the library.
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLBAR_FLAG, 5, nullptr), 0);
  EXPECT_EQ(reinterpret_cast<intptr_t>(mw_services_table[MW_SVC_TOOLBAR_FLAG]), 5);
  mw_driver_entry(PI_OP_TOOLBAR_FLAG, 1, nullptr);
  // The clean-up at exit ends the library, which lets go of its class.
  finish();
  EXPECT_FALSE(GetClassInfoA(instance, "zuvsplitter", &wc));
}

}  // namespace

// ---- fonts, the GDI cache and colours on the display ----
std::vector<int> &listed_fonts() {
  static std::vector<int> records;
  return records;
}
int keep_font(int record, int) {
  listed_fonts().push_back(record);
  return 0;
}
int take_first_font(int record, int) {
  listed_fonts().push_back(record);
  return 1;
}

TEST_F(MwDriver, FontDescriptionsBecomeCachedFonts) {
  ASSERT_EQ(start("[Stelmaran Fonts]\nApplicationFont=Marlett-12-bold\n", 0), 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_FONTS_INIT, 0, nullptr), 0);
  const int dpi = GetDeviceCaps(static_cast<HDC>(mw_globals_get()->info_dc), LOGPIXELSY);
  struct Case {
    const char *spec;
    int found, height, weight, italic;
  } cases[] = {
      {"Marlett-10-bold", 1, -(dpi * 10 / 72), 700, 0},
      {"Marlett-9.5-italic", 1, -(dpi * 9 / 72), 400, 1},  // the tenth is dropped
      {"Marlett", 1, 0, 400, 0},
      {"No Such Face-10", 0, 0, 0, 0},
      {"", 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    mw_logfont lf{};
    EXPECT_EQ(mw_font_spec_to_logfont(&lf, c.spec), c.found) << c.spec;
    if (!c.found) continue;
    EXPECT_STREQ(lf.face, "Marlett") << c.spec;
    EXPECT_EQ(lf.height, c.height) << c.spec;
    EXPECT_EQ(lf.weight, c.weight) << c.spec;
    EXPECT_EQ(lf.italic, c.italic) << c.spec;
    EXPECT_EQ(lf.quality, PROOF_QUALITY) << c.spec;
  }
  // The application font came from the cache, and its cell is measured.
  void *app = mw_globals_get()->app_font;
  EXPECT_EQ(mw_gdi_in_use(MW_GDI_FONT), 1);
  void *again = mw_font_from_spec("Marlett-12-bold");
  EXPECT_EQ(again, app);
  uint16_t cell[2] = {0, 0};
  EXPECT_EQ(mw_driver_entry(PI_OP_FONT_CELL, 0, cell), 0);
  EXPECT_GT(cell[0], 0);
  EXPECT_GT(cell[1], 0);
  int avg = 0, height = 0, widest = 0;
  ASSERT_EQ(mw_font_metrics(102, again, &avg, &height, &widest), 0);
  EXPECT_EQ(avg, cell[0]);
  EXPECT_GE(widest, avg);
  // A stock name gives the stock object, outside the cache.
  ASSERT_EQ(start("[Stelmaran Fonts]\nSystemFont=ansi_fixed_font\n", 0), 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_FONTS_INIT, 0, nullptr), 0);
  EXPECT_EQ(mw_globals_get()->app_font, GetStockObject(ANSI_FIXED_FONT));
  EXPECT_EQ(mw_gdi_count(MW_GDI_FONT), 0);
}

// The report viewer's texts come as "SYSTEM_FONT-2.8" or with no face at all:
// a stock name is its stock object's face, a nameless description the
// window's typeface, each at the size given (too small a size still one pixel).
TEST_F(MwDriver, StockAndNamelessDescriptionsTakeTheirTypefaceAtTheSize) {
  ASSERT_EQ(start("[Stelmaran Fonts]\nApplicationFont=Marlett-12-bold\n", 0), 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_FONTS_INIT, 0, nullptr), 0);
  HDC ic = static_cast<HDC>(mw_globals_get()->info_dc);
  ASSERT_NE(ic, nullptr);
  const int dpi = GetDeviceCaps(ic, LOGPIXELSY);
  auto pixels = [dpi](int points) { return dpi * points / 72 ? -(dpi * points / 72) : -1; };
  // Wine's raster Courier makes ANSI_FIXED_FONT's face one that takes no size.
  const char *courier = "Z:\\usr\\share\\wine\\fonts\\coure.fon";
  const bool raster = AddFontResourceExA(courier, FR_PRIVATE, nullptr) > 0;
  LOGFONTA system{}, fixed{};
  ASSERT_EQ(GetObjectA(GetStockObject(SYSTEM_FONT), sizeof system, &system), static_cast<int>(sizeof system));
  ASSERT_EQ(GetObjectA(GetStockObject(ANSI_FIXED_FONT), sizeof fixed, &fixed), static_cast<int>(sizeof fixed));
  mw_logfont tahoma{};
  ASSERT_EQ(mw_font_spec_to_logfont(&tahoma, "Tahoma-8"), 1);
  void *window = mw_font_acquire(&tahoma);
  ASSERT_NE(window, nullptr);
  // A stock face that is only raster fonts cannot take a size: the window's typeface does.
  std::string system_face = system.lfFaceName;
  struct Kinds {
    bool any = false, scalable = false;
  } kinds;
  EnumFontsA(
      ic, system.lfFaceName,
      [](const LOGFONTA *, const TEXTMETRICA *, DWORD type, LPARAM data) -> int {
        auto *k = reinterpret_cast<Kinds *>(data);
        k->any = true;
        if (!(type & RASTER_FONTTYPE)) k->scalable = true;
        return 1;
      },
      reinterpret_cast<LPARAM>(&kinds));
  if (kinds.any && !kinds.scalable) system_face = "Marlett";
  struct Case {
    const char *spec;
    void *window;
    std::string face;
    int height, weight, italic;
  } cases[] = {
      {"SYSTEM_FONT-2.8", nullptr, system_face, pixels(2), 400, 0},
      {"system_font-10-bold", nullptr, system_face, pixels(10), 700, 0},
      {"SYSTEM_FONT", nullptr, system.lfFaceName, static_cast<int>(system.lfHeight), 400, 0},  // its own size
      {"-2.8", nullptr, "Marlett", pixels(2), 400, 0},    // the application font's face
      {"-10-italic", window, "Tahoma", pixels(10), 400, 1},  // the window's own font
      {"-0.5", nullptr, "Marlett", -1, 400, 0},
      {"ANSI_FIXED_FONT", nullptr, fixed.lfFaceName, static_cast<int>(fixed.lfHeight), 400, 0},
  };
  for (const Case &c : cases) {
    mw_logfont lf{};
    ASSERT_EQ(mw_font_spec_to_logfont_in(&lf, c.spec, c.window), 1) << c.spec;
    EXPECT_EQ(lf.face, c.face) << c.spec;
    EXPECT_EQ(lf.height, c.height) << c.spec;
    EXPECT_EQ(lf.weight, c.weight) << c.spec;
    EXPECT_EQ(lf.italic, c.italic) << c.spec;
  }
  if (raster) {
    mw_logfont lf{};
    ASSERT_EQ(mw_font_spec_to_logfont(&lf, "ANSI_FIXED_FONT-6"), 1);
    EXPECT_STREQ(lf.face, "Marlett");
    EXPECT_EQ(lf.height, pixels(6));
    RemoveFontResourceExA(courier, FR_PRIVATE, nullptr);
  }
  // The fonts made are that small: a 2-point text is shorter than the
  // application font's lines.
  int app_height = 0;
  ASSERT_EQ(mw_font_metrics(102, mw_globals_get()->app_font, nullptr, &app_height, nullptr), 0);
  for (const char *spec : {"SYSTEM_FONT-2.8", "-2.8"}) {
    void *small = mw_font_from_spec(spec);
    ASSERT_NE(small, nullptr) << spec;
    int height = 0;
    ASSERT_EQ(mw_font_metrics(102, small, nullptr, &height, nullptr), 0) << spec;
    EXPECT_LT(height, app_height / 2) << spec;
    EXPECT_LE(height, 6) << spec;
  }
  mw_font_release(&tahoma);
}

TEST_F(MwDriver, FontListsGiveFamiliesAndRasterSizes) {
  ASSERT_EQ(start("[Stelmaran Options]\n", 0), 0);
  // Wine lists no raster font of its own: its raster Courier is added for
  // this process, where Wine keeps it.
  const char *courier = "Z:\\usr\\share\\wine\\fonts\\coure.fon";
  const bool raster = AddFontResourceExA(courier, FR_PRIVATE, nullptr) > 0;
  struct Case {
    const char *spec;
    bool sizes;  // raster sizes expected, else the answer
    int answer;
  } cases[] = {{"Courier", true, 0}, {"Marlett-10", false, 0}, {"No Such Face", false, -1}};
  for (const Case &c : cases) {
    if (c.sizes && !raster) continue;
    listed_fonts().clear();
    const int record = obj_font_new();
    obj_font_set_attr(record, FONT_A_DEVICE, 0, c.spec);
    const int n = mw_driver_entry(PI_OP_FONT_LIST, record, reinterpret_cast<void *>(keep_font));
    obj_font_free(record);
    if (!c.sizes) {
      EXPECT_EQ(n, c.answer) << c.spec;
      EXPECT_TRUE(listed_fonts().empty()) << c.spec;
      continue;
    }
    ASSERT_GT(n, 0) << c.spec;
    ASSERT_EQ(static_cast<int>(listed_fonts().size()), n);
    std::vector<int> sizes;
    for (int h : listed_fonts()) {
      int size = 0;
      obj_font_get_attr(h, FONT_A_SIZE, &size, nullptr);
      EXPECT_GT(size, 0);
      EXPECT_EQ(size % 10, 0);
      EXPECT_EQ(std::count(sizes.begin(), sizes.end(), size), 0) << size;
      sizes.push_back(size);
      obj_font_free(h);
    }
  }
  // Families: a callback that stops at once still hears of every family.
  listed_fonts().clear();
  const int all = mw_driver_entry(PI_OP_FONT_LIST, 0, reinterpret_cast<void *>(take_first_font));
  EXPECT_GT(all, 1);
  ASSERT_EQ(listed_fonts().size(), 1u);
  const char *face = nullptr;
  obj_font_get_attr(listed_fonts()[0], FONT_A_NAME, nullptr, &face);
  ASSERT_NE(face, nullptr);
  EXPECT_NE(face[0], '\0');
  obj_font_free(listed_fonts()[0]);
  if (raster) RemoveFontResourceExA(courier, FR_PRIVATE, nullptr);
}

TEST_F(MwDriver, ColourOpsAndTheMissingPalette) {
  ASSERT_EQ(start("[Stelmaran Options]\nPaletteUse=Full\n[Stelmaran PaletteColors]\nred=10/20/30\n", 0), 0);
  // Wine's display has no palette: colours stay plain.
  EXPECT_EQ(mw_palette_in_use(), 0);
  EXPECT_EQ(mw_palette_create(), -14);
  struct Case {
    const char *text;
    int answer;
  } cases[] = {{"1/2/3", 1}, {"Highlight", 1}, {"highlight", 0}, {"1/2", 0}};
  for (const Case &c : cases)
    EXPECT_EQ(mw_driver_entry(PI_OP_COLOR_CHECK, 0, const_cast<char *>(c.text)), c.answer) << c.text;
  uint16_t table[48] = {};
  EXPECT_EQ(mw_driver_entry(PI_OP_BASIC_COLORS, 16, table), 0);
  EXPECT_EQ(table[12], 10 * 256);
  EXPECT_EQ(table[13], 20 * 256);
  EXPECT_EQ(table[14], 30 * 256);
  uint32_t colour = 0;
  ASSERT_EQ(mw_sys_color_by_name("Highlight", &colour), 1);
  EXPECT_EQ(colour, GetSysColor(COLOR_HIGHLIGHT));
  // A brush pair from the cache, released and compacted away.
  mw_brush_pair pair{};
  ASSERT_NE(mw_brush_pair_make(RGB(10, 20, 30), &pair, 0), nullptr);
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectA(pair.brush[0], sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(10, 20, 30));
  mw_brush_pair_release(0, &pair);
  mw_gdi_compact();
  EXPECT_EQ(mw_gdi_count(MW_GDI_BRUSH), 0);
}

// Children of the MDI client, one beyond its right edge; the client scrolled
// to the right. Destroying that child scrolls the client back to the start:
// the remaining child fits, or none is left.
TEST_F(MwDriver, DestroyingAChildScrollsTheClientBackWhenTheRestFits) {
  HWND client = nullptr;
  // The client's own fitting of its scroll bars to the children.
  using CalcFn = void(WINAPI *)(HWND, INT);
  auto calc = reinterpret_cast<CalcFn>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("user32.dll"), "CalcChildScroll")));
  ASSERT_NE(calc, nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefMDIChildProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "mwtestchild";
  RegisterClassA(&wc);
  auto pump = [] {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  };
  auto child = [&](int x, int y, DWORD style) {
    MDICREATESTRUCTA cs{"mwtestchild", "child", GetModuleHandleA(nullptr), x, y, 120, 80, style, 0};
    return reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&cs)));
  };
  struct Case {
    const char *what;
    bool keep_one;
  } cases[] = {{"no child left", false}, {"one child left", true}};
  for (const Case &c : cases) {
    // A fresh frame and client each time.
    ASSERT_EQ(start("[Stelmaran Options]\n", SW_SHOWNORMAL), 0);
    client = static_cast<HWND>(mw_globals_get()->mdi_client);
    RECT cr{};
    GetClientRect(client, &cr);
    HWND kept = c.keep_one ? child(0, 0, WS_VISIBLE | WS_CAPTION) : nullptr;
    HWND beyond = child(cr.right + 200, 0, WS_VISIBLE | WS_CAPTION);
    ASSERT_TRUE(beyond) << c.what;
    calc(client, SB_BOTH);
    pump();
    ASSERT_TRUE(GetWindowLongPtrA(client, GWL_STYLE) & WS_HSCROLL) << c.what;
    SendMessageA(client, WM_HSCROLL, SB_BOTTOM, 0);
    ASSERT_GT(GetScrollPos(client, SB_HORZ), 0) << c.what;
    SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(beyond), 0);
    EXPECT_FALSE(IsWindow(beyond)) << c.what;
    EXPECT_EQ(GetScrollPos(client, SB_HORZ), 0) << c.what;
    // The children are back where they started.
    if (kept) {
      RECT r{};
      GetWindowRect(kept, &r);
      MapWindowPoints(nullptr, client, reinterpret_cast<POINT *>(&r), 2);
      EXPECT_EQ(r.left, 0) << c.what;
      SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(kept), 0);
    }
    calc(client, SB_BOTH);
    pump();
    EXPECT_FALSE(GetWindowLongPtrA(client, GWL_STYLE) & WS_HSCROLL) << c.what;
  }
}

// A 32-bit DIB to draw into, white at the start.
using Canvas = fw::test::DibCanvas;

TEST_F(MwDriver, EtchedLinesAndEdgesUseTheThreeDColours) {
  ASSERT_EQ(start("[Stelmaran Options]\n", 0), 0);
  mw_3d_colors_init();
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  ASSERT_NE(shadow, light);
  Canvas c(60, 40);
  SetBkColor(c.dc, RGB(1, 2, 3));
  // An etched horizontal line at y 10: shadow above, highlight on it.
  const int line[4] = {5, 10, 45, 10};
  mw_draw_3d_border(c.dc, line, 1);
  EXPECT_EQ(c.at(20, 9), shadow);
  EXPECT_EQ(c.at(20, 10), light);
  EXPECT_EQ(c.at(20, 11), RGB(255, 255, 255));
  EXPECT_EQ(GetBkColor(c.dc), RGB(1, 2, 3));  // restored
  // A raised edge round {10, 20, 30, 30}: highlight top and left, shadow
  // right and bottom, one pixel outside the rectangle.
  const int box[4] = {10, 20, 30, 30};
  mw_draw_raised_edge(c.dc, box);
  EXPECT_EQ(c.at(15, 19), light);
  EXPECT_EQ(c.at(9, 25), light);
  EXPECT_EQ(c.at(30, 25), shadow);
  EXPECT_EQ(c.at(15, 30), shadow);
  EXPECT_EQ(c.at(15, 25), RGB(255, 255, 255));
  mw_draw_sunken_edge(c.dc, box);
  EXPECT_EQ(c.at(15, 19), shadow);
  EXPECT_EQ(c.at(30, 25), light);
}

TEST_F(MwDriver, BoxTitlesBreakTheLineAndUnderlineTheirMnemonic) {
  ASSERT_EQ(start("[Stelmaran Options]\n", 0), 0);
  const COLORREF ink = RGB(0, 0, 0), ground = RGB(0, 200, 0);
  auto draw = [&](Canvas &c, const char *title, int mnemonic) {
    RECT line{0, 10, c.width, 11};
    FillRect(c.dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(c.dc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(c.dc, ink);
    SetBkColor(c.dc, ground);
    const int rect[4] = {10, 3, c.width - 10, 20};
    return mw_draw_box_title(c.dc, rect, title, mnemonic, 1);
  };
  Canvas plain(120, 24), marked(120, 24), amp(120, 24);
  ASSERT_GT(draw(plain, "Ab", -1), 0);
  ASSERT_GT(draw(marked, "Ab", 0), 0);
  ASSERT_GT(draw(amp, "A&b", -1), 0);
  // The line shows on both sides and is broken behind the title.
  EXPECT_EQ(plain.at(2, 10), ink);
  EXPECT_EQ(plain.at(110, 10), ink);
  EXPECT_GT(plain.count(ground, 10, 10, 40, 11), 0);
  // The mnemonic adds its underline and no visible ampersand: the text is as
  // wide as the plain one.
  EXPECT_EQ(marked.count(ground, 0, 10, 120, 11), plain.count(ground, 0, 10, 120, 11));
  EXPECT_GT(marked.count(ink, 0, 0, 120, 10) + marked.count(ink, 0, 11, 120, 24),
            plain.count(ink, 0, 0, 120, 10) + plain.count(ink, 0, 11, 120, 24));
  // An ampersand of the title shows as one character.
  EXPECT_GT(amp.count(ground, 0, 0, 120, 24), plain.count(ground, 0, 0, 120, 24));
}

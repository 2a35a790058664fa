// Desktop services of the window driver under Wine's null display driver:
// the message output window, the help hook on the HtmlHelpA stand-in and
// on a help viewer's window, the documentation index, and screen printing
// on a PostScript printer whose port is a file.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "executive/executive.h"
#include "foundation/inquire.h"
#include "foundation/registers.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/dialogs/mw_help.h"
#include "mswin/dialogs/mw_output.h"
#include "mswin/dialogs/mw_print.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/tests/tools/wine_printer.h"
#include "pi/access/window_stack.h"
#include "pi/pi_form.h"
#include "pi/pi_io.h"
#include "pi/pi_queue.h"
#include "pi/pi_status.h"

namespace {

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) out.push_back(text.substr(from, at - from));
  return out;
}

// Delivers what is queued for this thread; false when nothing was.
bool deliver_one() {
  MSG m;
  if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) return false;
  TranslateMessage(&m);
  DispatchMessageA(&m);
  return true;
}

// ---- the output window ----

// The texts the edit control was given to insert.
struct Inserts {
  WNDPROC old = nullptr;
  std::vector<std::string> pieces;
};
Inserts g_inserts;
LRESULT CALLBACK recording_edit(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == EM_REPLACESEL && lp && *reinterpret_cast<const char *>(lp))
    g_inserts.pieces.emplace_back(reinterpret_cast<const char *>(lp));
  return CallWindowProcA(g_inserts.old, w, m, wp, lp);
}

class MwOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    mw_globals_reset();
    fw::mswin::set_text(mw_globals_get()->app_name, "Orders");
    was_started_ = rt_started;
    rt_started = 1;  // the screen manager runs: output goes to the window
    g_inserts = Inserts{};
  }
  void TearDown() override {
    mw_output_close();
    rt_started = was_started_;
    mw_globals_reset();
  }
  static mw_output_rec *rec() { return mw_output_record(); }
  static HWND window() { return static_cast<HWND>(mw_globals_get()->output_window); }
  static HWND edit() { return static_cast<HWND>(rec()->edit); }
  // Until the window took the flush it posted.
  static void wait_flushed() {
    while (rec()->flush_posted)
      if (!deliver_one()) FAIL() << "the flush was noted as posted, but nothing is queued";
  }
  static std::string edit_text() {
    std::string text(GetWindowTextLengthA(edit()) + 1, '\0');
    text.resize(GetWindowTextA(edit(), text.data(), static_cast<int>(text.size())));
    return text;
  }
  int was_started_ = 0;
};

TEST_F(MwOutput, CollectedTextOpensTheWindowWithLinesAsWritten) {
  mw_output_collect("first line\nsecond");
  mw_output_collect(" half\r\nthird\n");
  EXPECT_EQ(window(), nullptr) << "collecting alone shows nothing";
  mw_output_flush();
  ASSERT_NE(window(), nullptr);
  wait_flushed();
  char title[128] = {};
  GetWindowTextA(window(), title, sizeof title);
  EXPECT_STREQ(title, "Output Messages From Orders");
  char cls[64] = {};
  GetClassNameA(window(), cls, sizeof cls);
  EXPECT_STREQ(cls, "Output Messages From ");
  EXPECT_TRUE(IsWindowVisible(window()));
  ASSERT_NE(edit(), nullptr);
  EXPECT_TRUE(GetWindowLongA(edit(), GWL_STYLE) & ES_READONLY);
  // A lone line feed is a line end, a carriage return and line feed one too.
  EXPECT_EQ(edit_text(), "first line\r\nsecond half\r\nthird\r\n");
  EXPECT_EQ(SendMessageA(edit(), EM_GETLINECOUNT, 0, 0), 4);
  EXPECT_EQ(rec()->insert_pos, static_cast<int>(edit_text().size()));
  EXPECT_EQ(rec()->pending_count, 0);
  // The edit control covers the client area and one pixel more all round.
  RECT client{}, inner{};
  GetClientRect(window(), &client);
  GetWindowRect(edit(), &inner);
  MapWindowPoints(HWND_DESKTOP, window(), reinterpret_cast<POINT *>(&inner), 2);
  EXPECT_EQ(inner.left, -1);
  EXPECT_EQ(inner.top, -1);
  EXPECT_EQ(inner.right, client.right + 1);
  EXPECT_EQ(inner.bottom, client.bottom + 1);
}

TEST_F(MwOutput, TwoThousandCharactersReachTheEditControlInPiecesOfAtMost511) {
  ASSERT_EQ(mw_output_show("%s", "start\n"), 6);
  wait_flushed();
  ASSERT_NE(edit(), nullptr);
  g_inserts.old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(edit(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_edit)));
  std::string burst;
  for (int i = 0; burst.size() < 2000; ++i) burst += "line " + std::to_string(i) + " of the burst\n";
  burst.resize(2000);
  mw_output_collect(burst.c_str());
  mw_output_flush();
  wait_flushed();
  std::string want = "start\r\n", got;
  for (char c : burst) want += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_GT(g_inserts.pieces.size(), 4u);
  for (const std::string &p : g_inserts.pieces) {
    EXPECT_LE(p.size(), 511u);
    got += p;
  }
  EXPECT_EQ("start\r\n" + got, want);
  EXPECT_EQ(edit_text(), want);
  EXPECT_EQ(rec()->insert_pos, static_cast<int>(want.size()));
}

TEST_F(MwOutput, AFullEditControlLosesItsOldestTextNotTheNew) {
  ASSERT_EQ(mw_output_show("%s", "x"), 1);
  wait_flushed();
  SendMessageA(edit(), EM_SETLIMITTEXT, 3000, 0);
  std::string block(400, 'a');
  block += "\n";
  for (int i = 0; i < 12; ++i) {
    block[0] = static_cast<char>('A' + i);
    mw_output_show("%s", block.c_str());
    wait_flushed();
  }
  const std::string text = edit_text();
  EXPECT_LE(text.size(), 3000u);
  ASSERT_GE(text.size(), 402u);
  // The last block is there whole, at the end.
  EXPECT_EQ(text.substr(text.size() - 402), "L" + std::string(399, 'a') + "\r\n");
  EXPECT_EQ(text.find('A'), std::string::npos);
  EXPECT_EQ(rec()->pending_count, 0);
  EXPECT_EQ(rec()->insert_pos, static_cast<int>(text.size()));
}

TEST_F(MwOutput, LongFormattedTextIsShownWhole) {
  const std::string big(5000, 'q');
  EXPECT_EQ(mw_output_show("<%s|%d>", big.c_str(), 7), 5004);
  wait_flushed();
  EXPECT_EQ(edit_text(), "<" + big + "|7>");
}

// ---- help ----

class MwHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    mw_globals_reset();
    log_ = dir_ / "help.log";
    SetEnvironmentVariableA("FW_HH_LOG", log_.c_str());
    standin_dir_ = std::filesystem::path(FW_HHCTRL_STANDIN).parent_path().string();
    fw::mswin::help_reset(standin_dir_.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableA("FW_HH_LOG", nullptr);
    fw::mswin::help_reset(nullptr);
    mw_globals_reset();
  }
  static void help_file(const char *name) { fw::mswin::set_text(mw_globals_get()->help_file, name); }
  std::vector<std::string> logged() const { return lines_of(fw::test::slurp(log_)); }
  fw::test::TempDir dir_{"mwhelp"};
  std::string log_, standin_dir_;
};

TEST_F(MwHelp, WithoutAHelpFileThereIsNoHelp) {
  EXPECT_EQ(sm_mw_winhelp_hook("42"), -1);
  EXPECT_EQ(fw::mswin::help_engine(), MW_HELP_UNDECIDED);
}

// Extensions find the hook by name in the program's exports.
TEST_F(MwHelp, TheHookIsFoundByNameInTheProgramsExports) {
  const auto found = reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA(nullptr), "sm_mw_winhelp_hook"));
  EXPECT_EQ(found, reinterpret_cast<void *>(&sm_mw_winhelp_hook));
}

TEST_F(MwHelp, CompiledHelpFilesGoToHtmlHelp) {
  help_file("app.CHM");
  EXPECT_EQ(sm_mw_winhelp_hook("42"), 0);
  EXPECT_EQ(fw::mswin::help_engine(), MW_HELP_HTML);
  EXPECT_EQ(sm_mw_winhelp_hook("  "), 0);
  EXPECT_EQ(sm_mw_winhelp_hook(nullptr), 0);
  EXPECT_EQ(sm_mw_winhelp_hook("Printing"), 0);
  help_file("app.chm>main");
  EXPECT_EQ(sm_mw_winhelp_hook("7"), 0);
  EXPECT_EQ(logged(), (std::vector<std::string>{"15|app.CHM|42", "0|app.CHM|-", "0|app.CHM|-", "0|app.CHM|Printing",
                                                "15|app.chm>main|7"}));
}

TEST_F(MwHelp, AWindowOrTopicAfterTheExtensionIsStillHtmlHelp) {
  help_file("app.chm>main");
  EXPECT_EQ(sm_mw_winhelp_hook("Printing"), 0);
  EXPECT_EQ(logged(), std::vector<std::string>{"0|app.chm>main|Printing"});
}

TEST_F(MwHelp, AMissingHtmlHelpLibraryAnswersMinusOneForGood) {
  fw::test::TempDir empty{"mwnohh"};
  fw::mswin::help_reset(empty.path().c_str());
  help_file("app.chm");
  EXPECT_EQ(sm_mw_winhelp_hook("42"), -1);
  EXPECT_EQ(fw::mswin::help_engine(), MW_HELP_NONE);
  // The library there now is not loaded: the first answer holds.
  ASSERT_TRUE(CopyFileA(FW_HHCTRL_STANDIN, (empty / "hhctrl.ocx").c_str(), FALSE));
  for (const char *topic : {"42", "  ", "Printing"}) EXPECT_EQ(sm_mw_winhelp_hook(topic), -1) << topic;
  EXPECT_TRUE(logged().empty());
}

// The help viewer stand-in, started for a test and closed after it.
class Viewer {
 public:
  explicit Viewer(const std::string &log) {
    const std::string event_name = "fw-winhelp-ready-" + std::to_string(GetCurrentProcessId());
    ready_ = CreateEventA(nullptr, TRUE, FALSE, event_name.c_str());
    std::string command = "\"" + std::string(FW_WINHELP_VIEWER) + "\" \"" + log + "\" " + event_name;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (!ready_ || !CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_))
      return;
    HANDLE both[2] = {ready_, pi_.hProcess};
    up_ = WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0;
  }
  ~Viewer() {
    if (pi_.hProcess) {
      if (HWND w = FindWindowA("MS_WINHELP", nullptr)) PostMessageA(w, WM_CLOSE, 0, 0);
      WaitForSingleObject(pi_.hProcess, INFINITE);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
    if (ready_) CloseHandle(ready_);
  }
  bool up() const { return up_; }

 private:
  HANDLE ready_ = nullptr;
  PROCESS_INFORMATION pi_{};
  bool up_ = false;
};

TEST_F(MwHelp, OtherHelpFilesGoToTheHelpViewersWindow) {
  Viewer viewer(log_);
  ASSERT_TRUE(viewer.up());
  help_file("app.chmx");
  EXPECT_EQ(sm_mw_winhelp_hook("42"), 0);
  EXPECT_EQ(fw::mswin::help_engine(), MW_HELP_WINHELP);
  EXPECT_EQ(sm_mw_winhelp_hook("  "), 0);
  EXPECT_EQ(sm_mw_winhelp_hook("Printing"), 0);
  EXPECT_EQ(logged(), (std::vector<std::string>{"1|app.chmx|42", "3|app.chmx|-", "261|app.chmx|Printing"}));
}

// ---- the documentation index ----

class MwHelpIndex : public pitest::PiTest {
 protected:
  void TearDown() override {
    mw_globals_reset();
    PiTest::TearDown();
  }
  static std::vector<std::string> &shown() { return fwtest::messages(); }
};

TEST_F(MwHelpIndex, TheQuitTagDoesNothing) {
  pi_help_request q{nullptr, nullptr, "SM_RESERVED_QUIT_TAG"};
  EXPECT_EQ(mw_help_index(&q, 0), 0);
  EXPECT_TRUE(shown().empty());
}

TEST_F(MwHelpIndex, WithoutTheInstalledIndexTheMessageIsShown) {
  // The installation directory of the tests has no "docs\index.htm" file.
  pi_help_request q{nullptr, nullptr, "edBasics"};
  EXPECT_EQ(mw_help_index(&q, 0), 0);
  EXPECT_EQ(shown(), std::vector<std::string>{"Help files not installed."});
}

// ---- screen printing ----

constexpr const char *kPrinter = "FW Screen PostScript";

// The wide screen's form window, with a black frame drawn on it that marks
// its edges on paper.
int driver(int op, int arg, void *data) {
  if (op == PI_OP_EVENT_STEP && arg == 1) {
    ADD_FAILURE() << "the layer blocked";
    return 0;
  }
  return mw_driver_entry(op, arg, data);
}

class MwPrintScreen : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    const char *to = std::getenv("FW_PRINT_SCREEN_OUT");
    out_ = to && *to ? std::string(to) : dir_ / "screen.ps";
    std::error_code ec;
    std::filesystem::remove(out_, ec);
    std::string step;
    ASSERT_TRUE(fw::wine_printer::add(kPrinter, out_.c_str(), &step)) << step;
    ASSERT_TRUE(start(driver));
    fwtest::define_screen("wide", {}, 6, 230);
    ASSERT_TRUE(open_base());
    ASSERT_TRUE(open_screen("wide"));
    form_ = static_cast<HWND>(mw_form_hwnd(pi_form_of(screen_)));
    ASSERT_NE(form_, nullptr);
  }
  // Paints the form and marks its edges black.
  void mark_edges() {
    RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT r{};
    GetClientRect(form_, &r);
    HDC dc = GetDC(form_);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (RECT edge : {RECT{0, 0, r.right, 8}, RECT{0, r.bottom - 8, r.right, r.bottom}, RECT{0, 0, 8, r.bottom},
                      RECT{r.right - 8, 0, r.right, r.bottom}})
      FillRect(dc, &edge, black);
    ReleaseDC(form_, dc);
  }
  static std::vector<std::string> &shown() { return fwtest::messages(); }
  std::string out_;
  HWND form_ = nullptr;
};

TEST_F(MwPrintScreen, AFormWiderThanThePagePrintsOnOnePage) {
  // Wider than the printable width at the printer's resolution (the frame
  // made wide enough to hold it).
  SetWindowPos(frame(), nullptr, 0, 0, 2100, 600, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(form_, nullptr, 0, 0, 1900, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  pi_event_drain();
  mark_edges();
  HDC printer = CreateDCA("WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(printer, nullptr);
  RECT client{};
  GetClientRect(form_, &client);
  HDC screen = GetDC(form_);
  const double dots = static_cast<double>(GetDeviceCaps(printer, LOGPIXELSX)) / GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(form_, screen);
  ASSERT_GT(client.right * dots, GetDeviceCaps(printer, HORZRES)) << "the form is not wider than the page";
  DeleteDC(printer);

  EXPECT_EQ(sm_mw_PrintScreen(0, 0), 1);
  EXPECT_TRUE(shown().empty()) << shown().front();
  const std::string ps = fw::test::slurp(out_);
  ASSERT_EQ(ps.rfind("%!PS-Adobe", 0), 0u) << ps.substr(0, 100);
  EXPECT_NE(ps.find("%%Pages: 1"), std::string::npos);
  EXPECT_NE(ps.find("Quorvex Screen Print"), std::string::npos);
  // The form's size for the host's check of the rendered page.
  std::ofstream(out_ + ".size") << client.right << " " << client.bottom << "\n";
}

TEST_F(MwPrintScreen, ACancelledDialogPrintsNothing) {
  // The print dialog is cancelled as soon as it is made.
  static HHOOK hook = nullptr;
  static int dialogs = 0;
  dialogs = 0;
  hook = SetWindowsHookExA(
      WH_CBT,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        if (code == HCBT_CREATEWND) {
          char cls[16] = {};
          GetClassNameA(reinterpret_cast<HWND>(wp), cls, sizeof cls);
          if (std::string(cls) == "#32770") {
            ++dialogs;
            PostMessageA(reinterpret_cast<HWND>(wp), WM_COMMAND, IDCANCEL, 0);
          }
        }
        return CallNextHookEx(hook, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const int r = sm_mw_PrintScreen(0, 1);
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(shown().empty());
  EXPECT_FALSE(std::filesystem::exists(out_));
}

TEST_F(MwPrintScreen, TheMdiClientAndTheFramePrintToo) {
  for (int what : {1, 2}) {
    std::error_code ec;
    std::filesystem::remove(out_, ec);
    EXPECT_EQ(sm_mw_PrintScreen(what, 0), 1) << what;
    EXPECT_NE(fw::test::slurp(out_).find("%%Pages: 1"), std::string::npos) << what;
  }
  EXPECT_TRUE(shown().empty());
}

TEST_F(MwPrintScreen, WithoutTheWindowTheMessageIsShownAndNothingPrinted) {
  mw_globals *g = mw_globals_get();
  void *client = g->mdi_client;
  g->mdi_client = nullptr;
  const int r = sm_mw_PrintScreen(1, 0);
  g->mdi_client = client;
  EXPECT_EQ(r, -1);
  EXPECT_EQ(shown(), std::vector<std::string>{"Cannot get handle of screen."});
  EXPECT_FALSE(std::filesystem::exists(out_)) << "a page that failed is not printed";
}

// Without any printer, in a prefix of the test's own (the shared ones keep
// theirs): the default printer and the print dialog each answer their
// negative code, show no message and print nothing.
class MwPrintScreenNoPrinter : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (!mwtest::in_private_prefix()) GTEST_SKIP() << "runs in a prefix of its own (private_prefix_test.sh)";
    // Every printer of the copied prefix taken away, and the default with them.
    DWORD needed = 0, count = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (needed && EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &count)) {
      auto *info = reinterpret_cast<PRINTER_INFO_4A *>(buffer.data());
      for (DWORD i = 0; i < count; ++i) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterA(info[i].pPrinterName, &h, &access)) << info[i].pPrinterName;
        EXPECT_TRUE(DeletePrinter(h)) << info[i].pPrinterName;
        ClosePrinter(h);
      }
    }
    WriteProfileStringA("windows", "device", nullptr);
    needed = count = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
    ASSERT_EQ(needed, 0u) << "a printer is left";
    ASSERT_TRUE(start(driver));
    ASSERT_TRUE(open_base());
  }
};

TEST_F(MwPrintScreenNoPrinter, EachWayAnswersItsNegativeCodeAndNoMessage) {
  // Any dialog that comes up is cancelled at once.
  static HHOOK hook = nullptr;
  hook = SetWindowsHookExA(
      WH_CBT,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        if (code == HCBT_CREATEWND) {
          char cls[16] = {};
          GetClassNameA(reinterpret_cast<HWND>(wp), cls, sizeof cls);
          if (std::string(cls) == "#32770") PostMessageA(reinterpret_cast<HWND>(wp), WM_COMMAND, IDCANCEL, 0);
        }
        return CallNextHookEx(hook, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const int by_default = sm_mw_PrintScreen(0, 0);
  const int prompted = sm_mw_PrintScreen(0, 1);
  UnhookWindowsHookEx(hook);
  // No default printer: PDERR_NODEFAULTPRN; none at all behind the dialog:
  // PDERR_NODEVICES, or the dialog's missing default.
  EXPECT_EQ(by_default, -4104);
  EXPECT_TRUE(prompted == -4103 || prompted == -4104) << prompted;
  // Wine's own dialog code may tell the user (its boxes are cancelled above);
  // what matters is the answer, no message of ours and nothing printed.
  EXPECT_TRUE(fwtest::messages().empty()) << fwtest::messages().front();
  EXPECT_TRUE(IsWindowEnabled(static_cast<HWND>(mw_globals_get()->frame)));
}

}  // namespace

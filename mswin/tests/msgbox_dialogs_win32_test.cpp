// The message dialog and the file dialog under Wine: each modal dialog is
// met when it is initialised (a hook on the test thread's window
// procedures), read and answered by posting to its controls, so the
// driver's op returns when the dialog ends.
// The engine's test fixtures first: the core's key names clash with
// windows.h macros.
#include "pi/tests/pi_fixture.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "display/file_box.h"
#include "foundation/hooks/host.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/agent/mw_agent.h"
#include "mswin/dialogs/mw_dialogs.h"
#include "mswin/mswin.h"
#include "mswin/mw_cursors.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_forms.h"
#include "mswin/tests/driver_start.h"
#include "pi/access/window_stack.h"
#include "pi/pi_form.h"
#include "pi/pi_queue.h"
#include "pi/pi_status.h"
#include "screen/properties/property_ids.h"
#include "screen/screen_state.h"

namespace {


// Called with each dialog window of the test thread once it is initialised.
std::function<void(HWND)> g_on_dialog;

LRESULT CALLBACK after_proc(int code, WPARAM wp, LPARAM lp) {
  const auto *m = reinterpret_cast<const CWPRETSTRUCT *>(lp);
  if (code == HC_ACTION && m->message == WM_INITDIALOG && g_on_dialog) g_on_dialog(m->hwnd);
  return CallNextHookEx(nullptr, code, wp, lp);
}

RECT rect_in(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
  return r;
}

std::string text_of(HWND w) {
  char buf[256] = {};
  GetWindowTextA(w, buf, sizeof buf);
  return buf;
}

void click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

// Host hook calls seen, with the frame's enabled state at each.
struct HostSeen {
  int calls = 0;
  void *frame = nullptr;
  std::vector<bool> enabled;
};
HostSeen g_host;
int host_hook(int op, int, void *data) {
  if (op != RT_HOST_MODAL) return 0;
  ++g_host.calls;
  g_host.frame = data ? *static_cast<void **>(data) : nullptr;
  g_host.enabled.push_back(IsWindowEnabled(static_cast<HWND>(mw_globals_get()->frame)) != FALSE);
  return 0;
}

class MwDialogs : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(start(mwtest::refusing_driver, mwtest::kIni, false));
    ASSERT_TRUE(open_base());
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, after_proc, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook_, nullptr);
    pi_queue_clear();
  }
  void TearDown() override {
    if (hook_) UnhookWindowsHookEx(hook_);
    g_on_dialog = nullptr;
    rt_set_host_hook(nullptr);
    g_host = HostSeen{};
    set_behaviour(0x40000 | 0x20000, 0);
    fw::display::filebox_reset();
    ScreenTest::TearDown();
  }
  static void set_behaviour(uint32_t bits, int on) {
    uint32_t &word = fw::screen::state().app.behaviour;
    word = on ? word | bits : word & ~bits;
  }
  HWND base_window() const { return static_cast<HWND>(mw_form_hwnd(pi_form_of(pi_current_screen()))); }

  // A message record of our own with the given buttons (number, label).
  struct Message {
    pi_msgbox_rec rec{};
    std::vector<std::string> keep;
    Message(const char *text, const char *title, std::vector<std::pair<int, std::string>> buttons, int def = 0) {
      keep.reserve(2 + buttons.size());
      keep.push_back(text);
      keep.push_back(title);
      rec.own_dialog = 1;
      rec.kind = PI_MSG_INFO;
      rec.text = keep[0].data();
      rec.title = keep[1].data();
      rec.default_button = def;
      for (size_t i = 0; i < buttons.size(); ++i) {
        keep.push_back(buttons[i].second);
        rec.buttons[i] = {1, buttons[i].first, 0, keep.back().data()};
      }
    }
  };

  HHOOK hook_ = nullptr;
};

TEST_F(MwDialogs, OwnButtonsAreLaidOutUnderTheTextAndAnswerTheirNumber) {
  Message m("Save the order?", "Orders", {{3, "OK"}, {5, "Cancel"}}, 1);
  struct Seen {
    HWND dialog = nullptr;
    RECT text{}, client{}, ok{}, cancel{};
    std::string caption, ok_label;
    bool frame_enabled = true, ok_default = false;
  } seen;
  g_on_dialog = [&](HWND d) {
    HWND ok = GetDlgItem(d, 3), cancel = GetDlgItem(d, 5), text = GetDlgItem(d, 0xFFFF);
    if (!ok || !cancel || !text || seen.dialog) return;
    seen.dialog = d;
    GetClientRect(d, &seen.client);
    seen.text = rect_in(d, text);
    seen.ok = rect_in(d, ok);
    seen.cancel = rect_in(d, cancel);
    seen.caption = text_of(d);
    seen.ok_label = text_of(ok);
    seen.frame_enabled = IsWindowEnabled(frame()) != FALSE;
    seen.ok_default = (GetWindowLongPtrA(cancel, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
    click(cancel);
  };
  ASSERT_EQ(mw_driver_entry(PI_OP_MSGBOX_SHOW, PI_MSG_INFO, &m.rec), 0);
  ASSERT_NE(seen.dialog, nullptr) << "no dialog with the two buttons came up";
  EXPECT_EQ(seen.caption, "Orders");
  EXPECT_EQ(seen.ok_label, "OK");
  EXPECT_TRUE(seen.ok_default) << "the default button (1) is Cancel";
  EXPECT_FALSE(seen.frame_enabled) << "the frame is disabled while the dialog runs";
  EXPECT_TRUE(IsWindowEnabled(frame()));
  EXPECT_TRUE(IsWindowEnabled(base_window()));
  const LONG base = GetDialogBaseUnits();
  const int slack = LOWORD(base) / 2 + 1;  // positions and sizes pass through dialog units
  const int ok_w = seen.ok.right - seen.ok.left, cancel_w = seen.cancel.right - seen.cancel.left;
  EXPECT_GE(ok_w, 70);
  EXPECT_GE(cancel_w, 70);
  EXPECT_NEAR(seen.cancel.left - seen.ok.right, 16, slack);
  EXPECT_EQ(seen.ok.top, seen.cancel.top);
  EXPECT_GE(seen.ok.top, seen.text.bottom) << "the row is below the text";
  // A narrow text: the row is centred in the dialog and the text starts with it.
  EXPECT_NEAR(seen.ok.left - seen.client.left, seen.client.right - seen.cancel.right, 2 * slack);
  EXPECT_NEAR(seen.text.left, seen.ok.left, slack);
  EXPECT_EQ(pi_queue_count(), 1);
  EXPECT_EQ(pi_queue_pop(), '0' + 5);
}

TEST_F(MwDialogs, WideTextCentresTheRowUnderItAndTheTitleDefaultsToTheApplications) {
  fw::mswin::set_text(mw_globals_get()->frame_title, "Order Entry");
  Message m("A long line of text that is wider than the two buttons below it are together", "", {{1, "Yes"}, {2, "No"}});
  RECT text{}, yes{}, no{};
  std::string caption;
  g_on_dialog = [&](HWND d) {
    HWND y = GetDlgItem(d, 1), n = GetDlgItem(d, 2), t = GetDlgItem(d, 0xFFFF);
    if (!y || !n || !t || !caption.empty()) return;
    text = rect_in(d, t);
    yes = rect_in(d, y);
    no = rect_in(d, n);
    caption = text_of(d);
    click(y);
  };
  ASSERT_EQ(mw_driver_entry(PI_OP_MSGBOX_SHOW, PI_MSG_PLAIN, &m.rec), 0);
  EXPECT_EQ(caption, "Order Entry");
  const int slack = LOWORD(GetDialogBaseUnits()) / 2 + 1;
  EXPECT_GT(text.right - text.left, no.right - yes.left);
  EXPECT_NEAR((text.left + text.right) / 2, (yes.left + no.right) / 2, 2 * slack);
  EXPECT_EQ(pi_queue_pop(), '0' + 1);
}

TEST_F(MwDialogs, YesFromTheSystemBoxQueuesTheYesTextsFirstCharacter) {
  const std::string old_yes = sm_pinquire(P_YES) ? sm_pinquire(P_YES) : "";
  sm_pset(P_YES, "Jawohl");
  rt_set_host_hook(host_hook);
  pi_msgbox_rec rec{};
  std::string text = "Delete the order?", title = "Orders";
  rec.own_dialog = 0;
  rec.text = text.data();
  rec.title = title.data();
  bool answered = false;
  g_on_dialog = [&](HWND d) {
    if (HWND yes = GetDlgItem(d, IDYES); yes && !answered) {
      answered = true;
      click(yes);
    }
  };
  ASSERT_EQ(mw_driver_entry(PI_OP_MSGBOX_SHOW, PI_MSG_QUESTION, &rec), 0);
  sm_pset(P_YES, old_yes.c_str());
  EXPECT_TRUE(answered) << "the system box came up with a Yes button";
  EXPECT_EQ(pi_queue_pop(), 'J');
  // The host hook heard the modal state begin (frame still enabled) and end
  // (frame not yet enabled again), with the frame's window.
  EXPECT_EQ(g_host.calls, 2);
  EXPECT_EQ(g_host.frame, mw_globals_get()->frame);
  EXPECT_EQ(g_host.enabled, (std::vector<bool>{true, false}));
  EXPECT_TRUE(IsWindowEnabled(frame()));
}

TEST_F(MwDialogs, BothCentringOptionsCentreOnTheTopForm) {
  HWND form = base_window();
  ASSERT_NE(form, nullptr);
  // The form away from the frame's centre, so the two references differ.
  SetWindowPos(form, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT fr{}, fm{}, screen{};
  GetWindowRect(form, &fr);
  GetWindowRect(frame(), &fm);
  mw_display_area(nullptr, &screen);
  ASSERT_NE((fr.left + fr.right) / 2, (fm.left + fm.right) / 2);
  const struct {
    int form, frame;
    HWND reference;
  } cases[] = {{1, 1, form}, {1, 0, form}, {0, 1, frame()}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "form " << c.form << " frame " << c.frame);
    // The behaviour word's bits behind msgbox_center_form and msgbox_center_frame.
    set_behaviour(0x40000, c.form);
    set_behaviour(0x20000, c.frame);
    RECT ref{}, got{};
    GetWindowRect(c.reference, &ref);
    Message m("Centred", "Where", {{1, "OK"}});
    g_on_dialog = [&](HWND d) {
      if (HWND ok = GetDlgItem(d, 1); ok && got.right == 0) {
        GetWindowRect(d, &got);
        click(ok);
      }
    };
    ASSERT_EQ(mw_driver_entry(PI_OP_MSGBOX_SHOW, PI_MSG_PLAIN, &m.rec), 0);
    const int w = got.right - got.left, h = got.bottom - got.top;
    ASSERT_GT(w, 0);
    int x = (ref.left + ref.right - w) / 2, y = (ref.top + ref.bottom - h) / 2;
    x = std::max<int>(screen.left, std::min<int>(x, screen.right - w));
    y = std::max<int>(screen.top, std::min<int>(y, screen.bottom - h));
    EXPECT_EQ(got.left, x);
    EXPECT_EQ(got.top, y);
    EXPECT_EQ(pi_queue_pop(), '1');
  }
}

TEST_F(MwDialogs, NestedModalStatesGiveBackEachOnesOwnStateAndTheFrameOnlyAtTheEnd) {
  ShowWindow(frame(), SW_SHOWNORMAL);
  HWND form = base_window();
  ASSERT_NE(form, nullptr);
  SetActiveWindow(frame());
  SetFocus(form);
  ASSERT_EQ(GetFocus(), form);
  mw_wait_cursor(nullptr, 1);
  rt_set_host_hook(host_hook);
  mw_globals *g = mw_globals_get();

  // The outer dialog (a print dialog, say) and the window it focuses.
  EXPECT_NE(mw_app_modal(1), nullptr);
  EXPECT_FALSE(IsWindowEnabled(frame()));
  EXPECT_EQ(mw_wait_cursor(nullptr, 2), 0) << "no wait cursor over a dialog";
  HWND dialog = CreateWindowExA(0, "EDIT", "outer", WS_POPUP | WS_VISIBLE, 10, 10, 200, 60, frame(), nullptr,
                                nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  SetActiveWindow(dialog);
  SetFocus(dialog);
  ASSERT_EQ(GetFocus(), dialog);
  mw_wait_cursor(nullptr, 1);  // the outer dialog's own work turned it on

  // A message box over it comes and goes.
  EXPECT_EQ(mw_app_modal(1), dialog) << "owned by the dialog that was active";
  EXPECT_EQ(mw_wait_cursor(nullptr, 2), 0);
  SetFocus(nullptr);
  mw_app_modal(0);
  EXPECT_FALSE(IsWindowEnabled(frame())) << "the outer dialog still runs";
  EXPECT_NE(g->flags & MW_F_ENABLING, 0u);
  EXPECT_NE(g->flags & MW_F_FRAME_DISABLED, 0u);
  EXPECT_EQ(GetFocus(), dialog);
  EXPECT_EQ(mw_wait_cursor(nullptr, 2), 1) << "the inner leave put back the outer dialog's cursor";

  // The outer dialog ends.
  mw_wait_cursor(nullptr, 0);
  DestroyWindow(dialog);
  mw_app_modal(0);
  EXPECT_TRUE(IsWindowEnabled(frame()));
  EXPECT_EQ(g->flags & (MW_F_ENABLING | MW_F_FRAME_DISABLED), 0u);
  EXPECT_EQ(GetFocus(), form);
  EXPECT_EQ(mw_wait_cursor(nullptr, 2), 1) << "the wait cursor of before the first dialog";
  // Two enters, and one leave that enabled the frame again.
  EXPECT_EQ(g_host.calls, 3);
  EXPECT_EQ(g_host.enabled, (std::vector<bool>{true, false, false}));
  // A leave without an enter changes nothing.
  EnableWindow(frame(), FALSE);
  mw_app_modal(0);
  EXPECT_FALSE(IsWindowEnabled(frame()));
  EXPECT_EQ(g_host.calls, 3);
  EnableWindow(frame(), TRUE);
  mw_wait_cursor(nullptr, 0);
}

class MwFileDialog : public MwDialogs {
 protected:
  // Runs the open dialog on `pattern` in the test folder; `act` answers it.
  int run(int flags, const char *pattern, std::function<void(HWND)> act) {
    const std::string initial = dir_.path();
    req_ = fbx_gui_request{&path_, &directory_, initial.c_str(), pattern, "Pick one", 0};
    bool acted = false;
    g_on_dialog = [&](HWND d) {
      HWND outer = (GetWindowLongPtrA(d, GWL_STYLE) & WS_CHILD) ? GetParent(d) : d;
      if (acted || !GetDlgItem(outer, IDOK)) return;
      // With check boxes, wait for the hook's dialog to have added them.
      if ((flags & 0x30) && !GetDlgItem(outer, 16) && !GetDlgItem(outer, 32)) return;
      acted = true;
      act(outer);
    };
    const int r = mw_driver_entry(PI_OP_FILE_DIALOG, flags, &req_);
    EXPECT_TRUE(acted) << "the file dialog came up";
    return r;
  }
  // Types a name into the dialog's file-name box and presses OK.
  static void type_and_ok(HWND d, const char *name) {
    HWND edit = GetDlgItem(d, 1152);  // edt1
    if (HWND combo = GetDlgItem(d, 1148)) {  // cmb13: its edit may sit deeper
      edit = nullptr;
      EnumChildWindows(
          combo,
          [](HWND w, LPARAM found) {
            char name[16] = {};
            GetClassNameA(w, name, sizeof name);
            if (lstrcmpiA(name, "Edit") != 0) return TRUE;
            *reinterpret_cast<HWND *>(found) = w;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&edit));
    }
    if (!edit) {
      ADD_FAILURE() << "no file-name box";
      click(GetDlgItem(d, IDCANCEL));
      return;
    }
    PostMessageA(edit, EM_SETSEL, 0, -1);
    for (const char *c = name; *c; ++c) PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(*c), 1);
    click(GetDlgItem(d, IDOK));
  }
  void TearDown() override {
    sm_ffree(path_);
    sm_ffree(directory_);
    MwDialogs::TearDown();
  }
  char *path_ = nullptr, *directory_ = nullptr;
  fbx_gui_request req_{};
};

TEST_F(MwFileDialog, ATypedNameGivesPathAndDirectoryAndTheWaitCursorAfter) {
  std::ofstream(dir_ / "orders.txt") << "1\n";
  mw_wait_cursor(nullptr, 0);
  std::vector<std::string> types;
  const int r = run(0, "*.txt", [&](HWND d) {
    HWND combo = GetDlgItem(d, 1136);  // cmb1, the file types
    const int n = combo ? static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0)) : 0;
    for (int i = 0; i < n; ++i) {
      char buf[128] = {};
      SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
      types.push_back(buf);
    }
    type_and_ok(d, "orders.txt");
  });
  ASSERT_EQ(r, 0);
  EXPECT_EQ(types, (std::vector<std::string>{"Text Files (*.txt)", "All Files (*.*)"}));
  ASSERT_NE(path_, nullptr);
  ASSERT_NE(directory_, nullptr);
  const std::string path = path_, dir = directory_;
  ASSERT_GT(path.size(), std::strlen("orders.txt"));
  EXPECT_EQ(path.substr(path.size() - 11), "\\orders.txt");
  EXPECT_EQ(dir, path.substr(0, path.size() - 10));
  EXPECT_NE(GetFileAttributesA(path_), INVALID_FILE_ATTRIBUTES) << path;
  EXPECT_EQ(mw_wait_cursor(nullptr, 2), 1) << "the wait cursor is on after a choice";
  EXPECT_TRUE(IsWindowEnabled(frame()));
}

TEST_F(MwFileDialog, CancelAnswersMinus16WithNoOutputs) {
  path_ = static_cast<char *>(sm_fmalloc(4));  // replaced by null, not kept
  char *stale = path_;
  const int r = run(0, "*.*", [](HWND d) { click(GetDlgItem(d, IDCANCEL)); });
  EXPECT_EQ(r, -16);
  EXPECT_EQ(path_, nullptr);
  EXPECT_EQ(directory_, nullptr);
  sm_ffree(stale);
  EXPECT_TRUE(IsWindowEnabled(frame()));
}

TEST_F(MwFileDialog, CheckBoxesShowTheCaptionsAndExcludeEachOther) {
  std::ofstream(dir_ / "notes.txt") << "1\n";
  ASSERT_EQ(fbx_set_check_labels("Read & Write", "Re&ad", 1), 0);
  std::string first, second;
  const int r = run(0x30, "*.txt", [&](HWND d) {
    first = text_of(GetDlgItem(d, 16));
    second = text_of(GetDlgItem(d, 32));
    click(GetDlgItem(d, 16));
    click(GetDlgItem(d, 32));
    type_and_ok(d, "notes.txt");
  });
  ASSERT_EQ(r, 0);
  EXPECT_EQ(first, "Read && Write");
  EXPECT_EQ(second, "Re&ad");
  EXPECT_EQ(req_.buttons, 32) << "the second click unticked the first box";
}

// The text of a tree item.
std::string item_text(HWND tree, HTREEITEM item) {
  char buf[MAX_PATH] = {};
  TVITEMA it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  return buf;
}

// The child of `parent` (expanded first) whose text is `name` or, for a
// drive, holds it ("(C:)").
HTREEITEM child_named(HWND tree, HTREEITEM parent, const std::string &name) {
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
  for (auto c = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
       c; c = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(c)))) {
    const std::string text = item_text(tree, c);
    if (lstrcmpiA(text.c_str(), name.c_str()) == 0) return c;
    if (name.size() == 2 && name[1] == ':' && text.find("(" + name + ")") != std::string::npos) return c;
  }
  return nullptr;
}

// Selects a folder in the browser's tree as a user would open it: My
// Computer, the drive, then each folder of the path.
bool select_folder(HWND tree, const std::string &path) {
  auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  HTREEITEM at = nullptr;
  // My Computer is the root's child that holds the drive.
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  std::vector<std::string> parts;
  for (size_t from = 0; from <= path.size();) {
    const size_t to = std::min(path.find('\\', from), path.size());
    if (to > from) parts.push_back(path.substr(from, to - from));
    from = to + 1;
  }
  for (auto c = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
       c && !at; c = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(c))))
    at = parts.empty() ? nullptr : child_named(tree, c, parts[0]);
  for (size_t i = 1; at && i < parts.size(); ++i) at = child_named(tree, at, parts[i]);
  return at && SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(at));
}

// The folder browser, driven through its window: the folder opened in its
// tree and OK pressed; Cancel keeps what the directory output held.
TEST_F(MwFileDialog, TheFolderDialogGivesTheChosenFolderAndCancelKeepsTheOutput) {
  std::string folder = dir_ / "orders";
  std::replace(folder.begin(), folder.end(), '/', '\\');
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  struct Seen {
    bool acted = false, frame_enabled = true, selected = false;
    std::string title;
  } seen;
  bool cancel = false;
  g_on_dialog = [&](HWND d) {
    // The browser's tree (its items are filled when the dialog starts).
    HWND tree = GetDlgItem(d, 0x3741);
    if (seen.acted || !tree || !GetDlgItem(d, IDOK)) return;
    seen.acted = true;
    seen.title = text_of(GetDlgItem(d, 0x3742));
    seen.frame_enabled = IsWindowEnabled(frame()) != FALSE;
    if (cancel) {
      click(GetDlgItem(d, IDCANCEL));
      return;
    }
    seen.selected = select_folder(tree, folder);
    click(GetDlgItem(d, IDOK));
  };
  req_ = fbx_gui_request{nullptr, &directory_, nullptr, nullptr, "Pick a folder", 0};
  EXPECT_EQ(mw_driver_entry(PI_OP_FOLDER_DIALOG, 0, &req_), 1);
  ASSERT_TRUE(seen.acted) << "the folder browser came up";
  EXPECT_TRUE(seen.selected) << "the folder was found in the tree";
  EXPECT_EQ(seen.title, "Pick a folder");
  EXPECT_FALSE(seen.frame_enabled) << "the frame is disabled while the browser runs";
  EXPECT_TRUE(IsWindowEnabled(frame()));
  ASSERT_NE(directory_, nullptr);
  EXPECT_EQ(lstrcmpiA(directory_, folder.c_str()), 0) << directory_ << " for " << folder;

  // Cancelled: 1 all the same, and the output is left as it was.
  char *kept = directory_;
  seen = Seen{};
  cancel = true;
  EXPECT_EQ(mw_driver_entry(PI_OP_FOLDER_DIALOG, 0, &req_), 1);
  EXPECT_TRUE(seen.acted);
  EXPECT_EQ(directory_, kept);
  EXPECT_TRUE(IsWindowEnabled(frame()));
}

// The file dialog of a Windows 3.1 system, in a prefix of the test's own
// that tells the program so (private_prefix_test.sh win31): the old dialog,
// with the check boxes at their fixed places in its font's units.
class MwFileDialogOldStyle : public MwFileDialog {
 protected:
  void SetUp() override {
    if (!mwtest::in_private_prefix()) GTEST_SKIP() << "runs in a prefix of its own (private_prefix_test.sh win31)";
    MwFileDialog::SetUp();
  }
};

TEST_F(MwFileDialogOldStyle, CheckBoxesSitAtTheOldDialogsPlacesAndStillWork) {
  ASSERT_EQ(LOBYTE(LOWORD(GetVersion())), 3) << "the prefix does not give Windows 3.1";
  std::ofstream(dir_ / "notes.txt") << "1\n";
  ASSERT_EQ(fbx_set_check_labels("Read & Write", "Re&ad", 1), 0);
  RECT first{}, second{}, expected[2]{};
  bool explorer = true;
  std::string caption;
  const int r = run(0x30, "*.txt", [&](HWND d) {
    // The explorer dialog's file-name combo box (cmb13) is not there.
    explorer = GetDlgItem(d, 1148) != nullptr || GetParent(GetDlgItem(d, 16)) != d;
    first = rect_in(d, GetDlgItem(d, 16));
    second = rect_in(d, GetDlgItem(d, 32));
    caption = text_of(GetDlgItem(d, 16));
    TEXTMETRICA tm{};
    HDC dc = GetDC(d);
    HGDIOBJ was = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(d, WM_GETFONT, 0, 0)));
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, was);
    ReleaseDC(d, dc);
    const int ax = tm.tmAveCharWidth, cy = tm.tmHeight;
    for (int i = 0; i < 2; ++i) {
      const int y = (i == 0 ? 66 : 78) * cy / 8;
      expected[i] = RECT{208 * ax / 4, y, 208 * ax / 4 + 50 * ax / 4, y + 12 * cy / 8};
    }
    click(GetDlgItem(d, 16));
    click(GetDlgItem(d, 32));
    type_and_ok(d, "notes.txt");
  });
  ASSERT_EQ(r, 0);
  EXPECT_FALSE(explorer) << "the old dialog, with the boxes its own children";
  EXPECT_EQ(caption, "Read && Write");
  for (int i = 0; i < 2; ++i) {
    const RECT &got = i == 0 ? first : second;
    SCOPED_TRACE(i);
    EXPECT_EQ(got.left, expected[i].left);
    EXPECT_EQ(got.top, expected[i].top);
    EXPECT_EQ(got.right, expected[i].right);
    EXPECT_EQ(got.bottom, expected[i].bottom);
  }
  EXPECT_EQ(req_.buttons, 32) << "the clicks reached the boxes through the hook";
  ASSERT_NE(path_, nullptr);
  const std::string path = path_;
  EXPECT_EQ(path.substr(path.size() - 10), "\\notes.txt");
}

// The test agent's window callback: (code, the window's id) per call.
std::vector<std::pair<int, int>> g_agent_told;
void agent_told(int code, void *window) { g_agent_told.push_back({code, GetDlgCtrlID(static_cast<HWND>(window))}); }

TEST_F(MwFileDialog, TheAgentsWindowCallbackIsToldOfEachCheckBox) {
  sm_qap_set_window_callback(agent_told);
  for (const auto &[flags, told] : {std::pair{0x30, std::vector<std::pair<int, int>>{{1012, 16}, {1013, 32}}},
                                    std::pair{0x20, std::vector<std::pair<int, int>>{{1013, 32}}},
                                    std::pair{0x00, std::vector<std::pair<int, int>>{}}}) {
    SCOPED_TRACE(flags);
    g_agent_told.clear();
    EXPECT_EQ(run(flags, "*.*", [](HWND d) { click(GetDlgItem(d, IDCANCEL)); }), -16);
    EXPECT_EQ(g_agent_told, told);
  }
  sm_qap_set_window_callback(nullptr);
}

}  // namespace

// zuvmfc32.dll as the window driver uses it: its exports, the windows it
// answers for, the status bar's share of the frame, the splitter class and
// handler.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "platform/zuvmfc32/services_slots.h"
#include "platform/zuvmfc32/zuvmfc32.h"

namespace {

// A services table of the test's own: the splitter-install slot counts its calls.
int g_installs = 0;
void count_install() { ++g_installs; }

struct Table {
  void *slots[MW_SVC_COUNT] = {};
  Table() { slots[MW_SVC_SPLITTER_INSTALL] = reinterpret_cast<void *>(count_install); }
};

// A frame with a status bar child, both the test's windows.
class SupportLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    g_installs = 0;
    sm_PiMfcInitToolBar(table.slots);
    frame = CreateWindowA("STATIC", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    bar = CreateWindowA("STATIC", "bar", WS_CHILD | WS_VISIBLE, 0, 370, 600, 22, frame, nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame && bar);
    ShowWindow(frame, SW_SHOWNOACTIVATE);  // a bar counts only while it can be seen
  }
  void TearDown() override {
    if (IsWindow(frame)) DestroyWindow(frame);
    sm_PiMfcCleanUp(table.slots);
  }
  int area_height() {
    RECT r{0, 0, 600, 400};
    EXPECT_EQ(sm_PiMfcGetClientRect(&r, table.slots), 1);
    return r.bottom - r.top;
  }
  Table table;
  HWND frame = nullptr, bar = nullptr;
};

TEST(SupportLibraryExports, EveryNameTheDriverCalls) {
  HMODULE dll = GetModuleHandleA("zuvmfc32.dll");
  ASSERT_NE(dll, nullptr) << "the test program does not import zuvmfc32.dll";
  for (const char *name :
       {"sm_PiMfcInitToolBar", "sm_PiMfcCleanUp", "sm_PiMfcPreTranslateMessage", "sm_PiMfcToolBarProcessOnIdle",
        "sm_PiMfcNotify", "sm_PiMfcSysColorChange", "sm_PiMfcCreateToolBar", "sm_PiMfcDestroyToolBar",
        "sm_PiMfcDisplayToolBar", "sm_PiMfcHideToolBar", "sm_PiMfcCreateTBSeparator", "sm_PiMfcCreateTBbutton",
        "sm_PiMfcCreateTBToggle", "sm_PiMfcDeleteTool", "sm_PiMfcSetButtonChecked", "sm_PiMfcSetButtonActive",
        "sm_PiMfcChangeButtonImage", "sm_PiMfcChangeButtonTips", "sm_PiMfcChangeButtonLabel",
        "sm_PiMfcSyncToolBar", "sm_PiMfcToolBarGetInfo", "sm_PiMfcToolBarSetInfo", "sm_PiMwGetToolBarToolTip",
        "sm_PiMwRegisterSplitter", "sm_PiMwSplitterCreate", "sm_PiMwSplitterDestroy", "sm_PiMwSplitterCreateExt",
        "sm_PiMwSplitterDestroyExt", "sm_PiMwSplitterCreateFIP", "sm_PiMwSplitterDestroyFIP",
        "sm_PiMwSplitterGetPane", "sm_PiMwSplitterRecalcLayout", "sm_PiMwSplitterGetSizes",
        "sm_PiMwSplitterSetSizes", "sm_PiMfcAddStatusBar", "sm_PiMfcStatusBarWndProc", "sm_PiMfcGetClientRect",
        "sm_PiMwFloatToolBar", "sm_PiMwShowToolBar"})
    EXPECT_NE(GetProcAddress(dll, name), nullptr) << name;
}

TEST_F(SupportLibrary, MessagesOfOtherWindowsAreNotTaken) {
  MSG msg{frame, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
  EXPECT_EQ(sm_PiMfcPreTranslateMessage(&msg, table.slots), 0);
  NMHDR header{frame, 7, TTN_GETDISPINFOA};
  EXPECT_EQ(sm_PiMfcNotify(frame, 7, reinterpret_cast<LPARAM>(&header), table.slots), 0);
  EXPECT_EQ(sm_PiMfcStatusBarWndProc(frame, WM_SIZE, 0, 0), 0);
  EXPECT_EQ(sm_PiMfcStatusBarWndProc(bar, WM_SIZE, 0, 0), 0) << "not registered yet";
  EXPECT_EQ(sm_PiMwGetToolBarToolTip(table.slots), nullptr);
}

TEST_F(SupportLibrary, StatusBarTakesItsHeightOffTheFrameWhileShown) {
  EXPECT_EQ(area_height(), 400);
  EXPECT_EQ(sm_PiMfcAddStatusBar(bar, table.slots), 0);
  EXPECT_EQ(sm_PiMfcAddStatusBar(bar, table.slots), 0);  // once only
  EXPECT_EQ(area_height(), 378);
  ShowWindow(bar, SW_HIDE);
  EXPECT_EQ(area_height(), 400);
  ShowWindow(bar, SW_SHOW);
  EXPECT_EQ(area_height(), 378);
  // A destroyed bar is forgotten (also by the idle work), and so is one
  // after the clean-up.
  DestroyWindow(bar);
  sm_PiMfcToolBarProcessOnIdle(table.slots);
  EXPECT_EQ(area_height(), 400);
  EXPECT_EQ(sm_PiMfcAddStatusBar(bar, table.slots), -1) << "no window";
}

TEST_F(SupportLibrary, CleanUpLetsGoOfTheBarWithoutDestroyingIt) {
  sm_PiMfcAddStatusBar(bar, table.slots);
  sm_PiMfcCleanUp(table.slots);
  EXPECT_TRUE(IsWindow(bar));
  EXPECT_EQ(area_height(), 400);
}

TEST_F(SupportLibrary, ColourChangeRepaintsTheBar) {
  sm_PiMfcAddStatusBar(bar, table.slots);
  UpdateWindow(frame);
  ValidateRect(bar, nullptr);
  RECT dirty{};
  ASSERT_FALSE(GetUpdateRect(bar, &dirty, FALSE));
  sm_PiMfcSysColorChange();
  EXPECT_TRUE(GetUpdateRect(bar, &dirty, FALSE));
}

TEST_F(SupportLibrary, SplitterRegistrationInstallsTheHandlerAndTheClass) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  EXPECT_EQ(sm_PiMwRegisterSplitter(instance, table.slots), 0);
  WNDCLASSA wc{};
  EXPECT_TRUE(GetClassInfoA(instance, "zuvsplitter", &wc));
  EXPECT_EQ(g_installs, 1);
  sm_PiMfcCleanUp(table.slots);
  EXPECT_FALSE(GetClassInfoA(instance, "zuvsplitter", &wc));
  // A table without the service registers the class alone.
  Table empty;
  empty.slots[MW_SVC_SPLITTER_INSTALL] = nullptr;
  EXPECT_EQ(sm_PiMwRegisterSplitter(instance, empty.slots), 0);
  EXPECT_EQ(g_installs, 1);
}

TEST_F(SupportLibrary, NoFormIsPutInASplitterPane) {
  HWND drawing = frame;
  int record = 0;
  EXPECT_EQ(sm_PiMwSplitterCreateFIP(&record, &drawing, table.slots), nullptr);
  EXPECT_EQ(drawing, nullptr);
  EXPECT_EQ(sm_PiMwSplitterDestroyFIP(frame), 0);
  EXPECT_TRUE(IsWindow(frame)) << "a window that is no pane is the driver's to destroy";
}

}  // namespace

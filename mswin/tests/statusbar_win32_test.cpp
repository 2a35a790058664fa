// The frame's status bar under Wine's null display driver: panes laid out
// from the engine's status bar sections, the Caps Lock indicator typed with
// SendInput, and a status text set twice that repaints nothing the second
// time.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "display/status_bar.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_statusbar.h"
#include "mswin/tests/dib_canvas.h"
#include "pi/pi_ops.h"
#include "pi/pi_status.h"

namespace {

class MwStatusBar : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(start(mw_driver_entry));
    install_hooks();
    if (!sbar_current()) {
      ASSERT_EQ(sbar_init(), 0);
      own_bar_ = true;
    }
    ASSERT_NE(bar(), nullptr);
  }
  void TearDown() override {
    stop_driver();
    if (own_bar_) sbar_free();
    ScreenTest::TearDown();
  }
  static HWND bar() { return static_cast<HWND>(mw_globals_get()->status_bar); }
  // Sections [message, caps, num], laid out by the driver.
  static void three_sections() {
    ASSERT_EQ(sm_sb_insert(1, SBS_CAPS, 0), 1);
    ASSERT_EQ(sm_sb_insert(2, SBS_NUM, 0), 2);
  }
  static void pump() {
    while (mw_event_step(0)) {
    }
  }
  static void press(WORD vk) {
    INPUT in[2] = {};
    for (int i = 0; i < 2; ++i) {
      in[i].type = INPUT_KEYBOARD;
      in[i].ki.wVk = vk;
      in[i].ki.dwFlags = i ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(2, in, sizeof(INPUT));
    pump();
  }
  static std::string text_of(HWND w) {
    char text[512] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
  }

  bool own_bar_ = false;
};

TEST_F(MwStatusBar, IsTheSubclassedCommonControlAtTheFramesBottom) {
  char name[64] = {};
  GetClassNameA(bar(), name, sizeof name);
  EXPECT_STREQ(name, STATUSCLASSNAMEA);
  EXPECT_EQ(GetDlgCtrlID(bar()), MW_STATUSBAR_ID);
  EXPECT_EQ(GetParent(bar()), frame());
  EXPECT_TRUE(IsWindowVisible(bar()));
  EXPECT_NE(GetWindowLongPtrA(bar(), GWL_STYLE) & SBARS_SIZEGRIP, 0);
  // The MDI client ends where the bar begins.
  RECT b{}, c{};
  GetWindowRect(bar(), &b);
  GetWindowRect(static_cast<HWND>(mw_globals_get()->mdi_client), &c);
  EXPECT_GT(b.bottom - b.top, 0);
  EXPECT_LE(c.bottom, b.top);
}

TEST_F(MwStatusBar, SectionsMessageCapsAndNumAreThePanes) {
  three_sections();
  int edges[8] = {};
  ASSERT_EQ(SendMessageA(bar(), SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)), 3);
  int borders[3] = {};
  SendMessageA(bar(), SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  RECT rc{};
  GetClientRect(bar(), &rc);
  // The indicators sit at the right end, before the sizing grip; in the
  // fixed font both are as wide; the message pane takes the rest.
  EXPECT_EQ(edges[2], rc.right - borders[1] - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(edges[2] - edges[1], edges[1] - edges[0]);
  EXPECT_GT(edges[0], rc.right / 2);
  EXPECT_LT(edges[0], edges[1]);
}

TEST_F(MwStatusBar, CapsLockTypedShowsCap) {
  three_sections();
  SetForegroundWindow(frame());
  SetFocus(frame());
  pump();
  const bool was_on = (GetKeyState(VK_CAPITAL) & 1) != 0;
  press(VK_CAPITAL);
  EXPECT_STREQ(sm_sb_gettext(1), was_on ? "" : "CAP");
  EXPECT_STREQ(sm_sb_gettext(2), "");  // the num section is left alone
  press(VK_CAPITAL);
  EXPECT_STREQ(sm_sb_gettext(1), was_on ? "CAP" : "");
}

struct StatusText {
  std::string text;
  std::vector<uint32_t> attrs;
  pi_status_seg segment{};
  pi_status_rec rec{};
  pi_status_pending pending{};
  pi_status_request request{};
  explicit StatusText(const std::string &t) : text(t), attrs(t.size(), 7) {
    segment = {0, static_cast<int32_t>(t.size()), 7};
    rec.capacity = rec.length = static_cast<int32_t>(t.size());
    rec.text = text.data();
    rec.attrs = attrs.data();
    rec.segment_capacity = rec.segment_count = 1;
    rec.segments = &segment;
    pending = {0, static_cast<int32_t>(t.size()), &rec};
    request = {nullptr, &pending};
  }
};

// Paints of the bar, counted by a procedure over the driver's.
int g_paints = 0;
WNDPROC g_bar_proc = nullptr;
LRESULT CALLBACK counting_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) ++g_paints;
  return CallWindowProcA(g_bar_proc, w, m, wp, lp);
}

TEST_F(MwStatusBar, TheSameStatusTextTwiceRepaintsNothing) {
  g_bar_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(bar(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting_proc)));
  StatusText ready("Ready for input");
  ASSERT_EQ(mw_driver_entry(PI_OP_STATUS_SET, 0, &ready.request), 0);
  EXPECT_EQ(text_of(bar()), "Ready for input");
  UpdateWindow(bar());
  g_paints = 0;
  StatusText again("Ready for input");
  ASSERT_EQ(mw_driver_entry(PI_OP_STATUS_SET, 0, &again.request), 0);
  UpdateWindow(bar());
  EXPECT_EQ(g_paints, 0);
  EXPECT_FALSE(GetUpdateRect(bar(), nullptr, FALSE));
  // A changed text paints again.
  StatusText other("Ready for output");
  ASSERT_EQ(mw_driver_entry(PI_OP_STATUS_SET, 0, &other.request), 0);
  UpdateWindow(bar());
  EXPECT_GE(g_paints, 1);
  EXPECT_EQ(text_of(bar()), "Ready for output");
  SetWindowLongPtrA(bar(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_bar_proc));
}

TEST_F(MwStatusBar, ClickColumnIsNoneWithoutAClick) {
  EXPECT_EQ(SendMessageA(bar(), MW_SBM_CLICK_COLUMN, 0, 0), 0);
  // The preferred height answers from the font.
  EXPECT_GT(HIWORD(SendMessageA(bar(), MW_SBM_PREFERRED_SIZE, 0, 0)), 0);
}

}  // namespace

namespace {

TEST_F(MwStatusBar, TheOwnClassAnswersThePartMessagesItself) {
  mw_statusbar_settings s{};
  s.back = RGB(192, 192, 192);
  s.height = -1;
  s.shadow_width = 2;
  s.style = MW_SB_SYSTEM_COLORS;
  s.font = "SYSTEM_FIXED_FONT";
  s.initial_text = "Own";
  HWND w = CreateWindowExA(0, "zuvmessagetext", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 300, 24, frame(), nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(w, nullptr);
  mw_statusbar_init init{&s, nullptr};
  ASSERT_EQ(SendMessageA(w, MW_SBM_INIT, 0, reinterpret_cast<LPARAM>(&init)), 0);
  EXPECT_EQ(text_of(w), "Own");
  int borders[3] = {};
  EXPECT_TRUE(SendMessageA(w, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders)));
  EXPECT_EQ(borders[0], 2);
  EXPECT_EQ(borders[1], 2);
  EXPECT_EQ(borders[2], 2 * 2 + 2);
  const int edges[2] = {150, 290};
  EXPECT_TRUE(SendMessageA(w, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges)));
  int back[4] = {};
  EXPECT_EQ(SendMessageA(w, SB_GETPARTS, 1, reinterpret_cast<LPARAM>(back)), 2);
  EXPECT_EQ(back[0], 150);
  EXPECT_EQ(back[1], 0);  // at most wParam edges copied
  RECT r{};
  EXPECT_TRUE(SendMessageA(w, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(r.left, 150 + 6);
  EXPECT_EQ(r.right, 290);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.bottom, 24 - 2);
  // Client size less the shadow, and the preferred size with it.
  EXPECT_EQ(SendMessageA(w, MW_SBM_CLIENT_SIZE, 0, 0), MAKELONG(300 - 4, 24 - 4));
  TEXTMETRICA tm{};
  HDC dc = GetDC(w);
  SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
  GetTextMetricsA(dc, &tm);
  ReleaseDC(w, dc);
  EXPECT_EQ(SendMessageA(w, MW_SBM_PREFERRED_SIZE, 3, 0), MAKELONG(3 * tm.tmMaxCharWidth + 4, tm.tmHeight + 4));
  UpdateWindow(w);  // painted without a fault
  DestroyWindow(w);
}

// The edge bits of the style pick the edges drawn around a pane (none picked:
// all four); the etched-in bit swaps highlight and shadow.
TEST_F(MwStatusBar, TheOwnClassDrawsTheEdgesItsStylePicks) {
  constexpr COLORREF kLight = RGB(255, 0, 0), kDark = RGB(0, 0, 255), kNone = RGB(255, 255, 255);
  struct Case {
    uint16_t style;
    COLORREF top, right, bottom, left;
  } cases[] = {
      {0, kLight, kDark, kDark, kLight},
      {MW_SB_EDGE_TOP | MW_SB_EDGE_LEFT, kLight, kNone, kNone, kLight},
      {MW_SB_EDGE_BOTTOM, kNone, kNone, kDark, kNone},
      {MW_SB_EDGE_RIGHT | MW_SB_ETCHED_IN, kNone, kLight, kNone, kNone},
      {MW_SB_EDGE_BITS | MW_SB_ETCHED_IN, kDark, kLight, kLight, kDark},
  };
  const int width = 300, height = 24;
  for (const Case &c : cases) {
    mw_statusbar_settings s{};
    s.back = RGB(192, 192, 192);
    s.highlight = kLight;
    s.shadow = kDark;
    s.height = -1;
    s.shadow_width = 1;
    s.style = c.style;
    s.font = "SYSTEM_FIXED_FONT";
    HWND w = CreateWindowExA(0, "zuvmessagetext", nullptr, WS_CHILD, 0, 0, width, height, frame(), nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
    mw_statusbar_init init{&s, nullptr};
    ASSERT_EQ(SendMessageA(w, MW_SBM_INIT, 0, reinterpret_cast<LPARAM>(&init)), 0);
    const int edge = width, kind = 0;
    SendMessageA(w, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&edge));
    SendMessageA(w, MW_SBM_KINDS, 1, reinterpret_cast<LPARAM>(&kind));
    fw::test::DibCanvas canvas(width, height);
    SendMessageA(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc), PRF_CLIENT);
    // The pane spans the bar less the one-pixel border at the top, bottom
    // and left; its right end is the part's edge.
    const int mid_x = width / 2, mid_y = height / 2;
    EXPECT_EQ(canvas.at(mid_x, 1), c.top) << "style " << c.style;
    EXPECT_EQ(canvas.at(width - 1, mid_y), c.right) << "style " << c.style;
    EXPECT_EQ(canvas.at(mid_x, height - 2), c.bottom) << "style " << c.style;
    EXPECT_EQ(canvas.at(1, mid_y), c.left) << "style " << c.style;
    DestroyWindow(w);
  }
}

}  // namespace

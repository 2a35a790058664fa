// Form windows of the Windows driver, under Wine's null display driver:
// screens opened through the presentation layer become MDI children or
// dialog windows; enabling, moving, the close command and the GDI cache.
// The engine's test fixtures first: the core's key names clash with
// windows.h macros.
#include "pi/tests/pi_fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "executive/screen_open.h"
#include "foundation/hooks/presentation.h"
#include "foundation/keys_video.h"
#include "foundation/registers.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_cursors.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_frame.h"
#include "mswin/mw_widgets.h"
#include "mswin/tests/dib_canvas.h"
#include "mswin/tests/driver_start.h"
#include "pi/access/window_stack.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_boxes.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_records.h"
#include "pi/pi_updates.h"
#include "pi/pi_state.h"
#include "screen/colour_tables.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "screen/texts_boxes.h"

namespace {

// The core's CLWIN and EXIT keys (its key header clashes with windows.h).
constexpr int kCloseWindow = 256, kExit = 259;

// The driver under the presentation layer; a blocking event step would wait
// for a user, so none is taken.
int g_form_paints = 0;  // PI_OP_NOTE_FORM_PAINT notes seen
HICON g_layer_icon = nullptr;  // what the layer answers to the icon query
HWND g_focus_when_made = nullptr;  // the focus when the last form window was announced
int driver(int op, int arg, void *data) {
  if (op == PI_OP_NOTE_FORM_PAINT) ++g_form_paints;
  if (op == PI_OP_NOTE_FORM_WINDOW) g_focus_when_made = GetFocus();
  if (op == PI_OP_NOTE_ICON_QUERY && g_layer_icon) static_cast<pi_icon_query *>(data)->icon = g_layer_icon;
  if (mwtest::refuse_blocking(op, arg)) return 1;
  return mw_driver_entry(op, arg, data);
}

class MwForms : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(start(driver, ini()));
    for (const char *name : {"base", "one", "two"}) fwtest::define_screen(name, {}, 10, 40);
    define_screens();
    ASSERT_TRUE(open_base());
  }
  void TearDown() override {
    g_layer_icon = nullptr;
    ScreenTest::TearDown();
  }
  virtual std::string ini() const { return "[Stelmaran Options]\n"; }
  virtual void define_screens() {}
  static HWND client() { return static_cast<HWND>(mw_globals_get()->mdi_client); }
  static HWND window_of(scr_record *s) { return static_cast<HWND>(mw_form_hwnd(pi_form_of(s))); }
  scr_record *open(const char *name, bool dialog = false) {
    EXPECT_EQ(sm_r_window(name, 0, 0), 0);
    scr_record *s = pi_current_screen();
    if (dialog) s->sflags |= SF_DIALOG;  // as the layer marks a stacked dialog
    pi_sync_flush();
    return s;
  }
  void close() {
    ASSERT_EQ(sm_close_window(), 0);
    pi_sync_flush();
  }
  static std::string text_of(HWND w) {
    char text[256] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
  }
  static std::string class_of(HWND w) {
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
  }
  static std::vector<int> queued() {
    std::vector<int> out;
    while (pi_queue_count() > 0) out.push_back(pi_queue_pop());
    return out;
  }
};

TEST_F(MwForms, ScreensOpenAsMdiChildrenWithTheirTitles) {
  scr_record *one = open("one");
  // The base form of this fixture is a top-level window owned by the frame
  // (its window options); the one opened above it is an MDI child.
  HWND base = window_of(pi_base_window());
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(GetWindow(base, GW_OWNER), frame());
  mw_window_info top{};
  EXPECT_EQ(mw_classify_window(base, &top), pi_base_window());
  EXPECT_EQ(top.class_code, -300);
  for (scr_record *s : {one}) {
    HWND w = window_of(s);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(class_of(w), "zuvform");
    EXPECT_EQ(GetParent(w), client());
    char title[256] = {};
    pi_form_title(pi_form_of(s), title, sizeof title);
    EXPECT_EQ(text_of(w), title);
    mw_window_info info{};
    EXPECT_EQ(mw_classify_window(w, &info), s);
    EXPECT_EQ(info.class_code, -200);
    EXPECT_EQ(info.object_kind, 0);
    EXPECT_EQ(mw_screen_of_window(w), s);
  }
  HWND w = window_of(one);
  EXPECT_TRUE(IsWindowVisible(w));
  close();
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(MwForms, ADialogDisablesTheFrameAndTheFormsBelowUntilItCloses) {
  scr_record *one = open("one");
  scr_record *two = open("two", true);
  HWND dialog = window_of(two);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(class_of(dialog), "zuvdlg");
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), frame());
  EXPECT_FALSE(IsWindowEnabled(frame()));
  EXPECT_FALSE(IsWindowEnabled(window_of(one)));
  EXPECT_FALSE(IsWindowEnabled(window_of(pi_base_window())));
  EXPECT_TRUE(IsWindowEnabled(dialog));
  // The close box of a form under the dialog does nothing.
  SendMessageA(window_of(one), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(queued().empty());
  close();
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowEnabled(frame()));
  EXPECT_TRUE(IsWindowEnabled(window_of(one)));
  EXPECT_TRUE(IsWindowEnabled(window_of(pi_base_window())));
}

// A function key pressed on a form reaches the core as its logical key
// through the driver's key tables, and the program waits on for the next.
TEST_F(MwForms, AFunctionKeyOnAFormReachesTheCoreAsItsKey) {
  constexpr int kPf4 = 0x6001 + 4 * 256, kUarr = 283;
  pi_notify_hook(PI_N_KEY_TABLES, 0, nullptr);  // no key file named: the driver's tables
  scr_record *one = open("one");
  SetForegroundWindow(frame());
  SetFocus(window_of(one));
  ASSERT_TRUE(PostMessageA(window_of(one), WM_KEYDOWN, VK_F4, 0x003E0001));
  EXPECT_EQ(sm_getkey(), kPf4);
  ASSERT_TRUE(PostMessageA(window_of(one), WM_KEYDOWN, VK_UP, 0x01480001));
  EXPECT_EQ(sm_getkey(), kUarr);
  EXPECT_EQ(pi_queue_count(), 0);
  fw::keys_video::reset();
}

TEST_F(MwForms, TheCloseBoxOfTheCurrentFormQueuesGotoFormAndCloseWindow) {
  scr_record *one = open("one");
  queued();
  SendMessageA(window_of(one), WM_SYSCOMMAND, SC_CLOSE, 0);
  const std::vector<int> keys = queued();
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back(), kCloseWindow);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), PI_KEY_GOTO_FORM), 1);
  EXPECT_TRUE(IsWindow(window_of(one)));  // the engine decides
}

TEST_F(MwForms, MovesAndTheDesktop) {
  scr_record *one = open("one");
  HWND w = window_of(one);
  pi_form_rec *f = pi_form_of(one);
  auto *r = static_cast<mw_form_rec *>(pi_get_driver_data(f));
  ASSERT_NE(r, nullptr);
  pi_geometry_request q{f, 30, 40};
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_MOVE, 0, &q), 0);
  q = {f, 0, 0};
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_GET_POS, 1, &q), 0);
  EXPECT_EQ(q.x, 30);
  EXPECT_EQ(q.y, 40);
  // A minimised form is placed once: the second request leaves its normal
  // position alone.
  ShowWindow(w, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(w));
  r->flags &= ~MW_FORM_PLACED;
  q = {f, 60, 70};
  mw_driver_entry(PI_OP_FORM_MOVE, 0, &q);
  q = {f, 90, 95};
  mw_driver_entry(PI_OP_FORM_MOVE, 0, &q);
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  GetWindowPlacement(w, &wp);
  EXPECT_EQ(wp.rcNormalPosition.left, 60);
  EXPECT_EQ(wp.rcNormalPosition.top, 70);
  // The desktop outside the editing environment.
  int16_t size[4] = {0, 0, 0, 0};
  core_editor_flag = 0;
  mw_driver_entry(PI_OP_DESKTOP_SIZE, 0, size);
  EXPECT_EQ(size[0], -1);
  EXPECT_EQ(size[1], -1);
  mw_driver_entry(PI_OP_DESKTOP_SIZE, 1, size);
  EXPECT_EQ(size[0], GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(size[1], GetSystemMetrics(SM_CYSCREEN));
  // The form's origin is always (0, 0), whatever the request held.
  int16_t origin[2] = {17, -4};
  EXPECT_EQ(mw_driver_entry(PI_OP_FORM_ORIGIN, 0, origin), 0);
  EXPECT_EQ(origin[0], 0);
  EXPECT_EQ(origin[1], 0);
}

// Where a moved form window lies as the layer is told: on each axis the
// client origin less half its distance to the outer corner, both in the MDI
// client's coordinates (from the window's own rectangles).
POINT told_position(HWND w, HWND mdi_client) {
  WINDOWINFO info{};
  info.cbSize = sizeof info;
  GetWindowInfo(w, &info);
  POINT corners[2] = {{info.rcWindow.left, info.rcWindow.top}, {info.rcClient.left, info.rcClient.top}};
  MapWindowPoints(nullptr, mdi_client, corners, 2);
  return POINT{corners[1].x - (corners[1].x - corners[0].x) / 2, corners[1].y - (corners[1].y - corners[0].y) / 2};
}

// A form window moved by anyone tells the layer its new position and
// scroll positions; moves of a minimised or invisible window are not told.
TEST_F(MwForms, AMovedFormTellsTheLayerItsPosition) {
  scr_record *one = open("one");
  HWND w = window_of(one);
  pi_form_rec *f = pi_form_of(one);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(GetParent(w), client());
  ASSERT_TRUE(IsWindowVisible(w));
  one->win_row = one->win_col = 0;
  ASSERT_TRUE(SetWindowPos(w, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  POINT p = told_position(w, client());
  EXPECT_EQ(f->left_offset, p.x);
  EXPECT_EQ(f->top_offset, p.y);
  // Between the outer corner asked for and the client origin: the caption
  // makes the vertical distance larger.
  EXPECT_GE(f->left_offset, 30);
  EXPECT_GT(f->top_offset, 40);
  // Not scrolled: the viewport is the position in cells.
  ASSERT_GT(f->cell_width, 0);
  ASSERT_GT(f->cell_height, 0);
  EXPECT_EQ(one->win_col, p.x / f->cell_width);
  EXPECT_EQ(one->win_row, p.y / f->cell_height);
  // Minimised: neither the move to the icon's place nor a later one is told.
  ShowWindow(w, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(w));
  SetWindowPos(w, nullptr, 70, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(f->left_offset, p.x);
  EXPECT_EQ(f->top_offset, p.y);
  // Restored at its normal place, it is told again.
  ShowWindow(w, SW_RESTORE);
  ASSERT_FALSE(IsIconic(w));
  ASSERT_TRUE(SetWindowPos(w, nullptr, 12, 14, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  p = told_position(w, client());
  EXPECT_EQ(f->left_offset, p.x);
  EXPECT_EQ(f->top_offset, p.y);
  // Hidden: not told.
  ShowWindow(w, SW_HIDE);
  ASSERT_TRUE(SetWindowPos(w, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  EXPECT_EQ(f->left_offset, p.x);
  EXPECT_EQ(f->top_offset, p.y);
}

// A dialog form lies outside the MDI client; its position is told in the
// MDI client's coordinates all the same.
TEST_F(MwForms, AMovedDialogTellsItsPositionInTheMdiClientsCoordinates) {
  open("one");
  scr_record *two = open("two", true);
  HWND dialog = window_of(two);
  pi_form_rec *f = pi_form_of(two);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(class_of(dialog), "zuvdlg");
  ASSERT_TRUE(IsWindowVisible(dialog));
  POINT origin{0, 0};
  ClientToScreen(client(), &origin);
  ASSERT_TRUE(SetWindowPos(dialog, nullptr, origin.x + 200, origin.y + 150, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  const POINT p = told_position(dialog, client());
  EXPECT_EQ(f->left_offset, p.x);
  EXPECT_EQ(f->top_offset, p.y);
  EXPECT_GE(f->left_offset, 200);
  EXPECT_GT(f->top_offset, 150);
  // Hidden: not told.
  ShowWindow(dialog, SW_HIDE);
  ASSERT_TRUE(SetWindowPos(dialog, nullptr, origin.x + 20, origin.y + 10, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  EXPECT_EQ(f->left_offset, p.x);
  EXPECT_EQ(f->top_offset, p.y);
  ShowWindow(dialog, SW_SHOW);
}

// The form's own scroll bars for contents of a requested size (op 0x0318
// stores it, op 0x031A applies it): a bar appears when the contents are
// larger on its axis, and a vertical bar can make room for a horizontal one.
TEST_F(MwForms, ScrollBarsFollowTheRequestedContentsSize) {
  scr_record *one = open("one");
  HWND w = window_of(one);
  pi_form_rec *f = pi_form_of(one);
  SetWindowPos(w, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  pi_geometry_request none{f, 1, 1};
  mw_driver_entry(PI_OP_FORM_SET_SIZE, 0, &none);
  mw_driver_entry(PI_OP_FORM_REAPPLY_SIZE, 0, f);
  RECT full{};
  GetClientRect(w, &full);
  const int cw = full.right, ch = full.bottom;
  const int bw = GetSystemMetrics(SM_CXVSCROLL) - 1, bh = GetSystemMetrics(SM_CYHSCROLL) - 1;
  ASSERT_GT(cw, 50);
  ASSERT_GT(ch, 60);
  struct Case {
    const char *what;
    int width, height;
    int h_max, h_page, v_max, v_page;  // max 0 and page 0: no bar
  } cases[] = {
      {"smaller", cw - 10, ch - 10, 0, 0, 0, 0},
      {"wider", cw + 100, 10, cw + 99, cw, 0, 0},
      {"taller", 10, ch + 50, 0, 0, ch + 49, ch},
      {"taller, the bar leaves too little width", cw - 5, ch + 50, cw - 6, cw - bw, ch + 49, ch - bh},
  };
  for (const Case &c : cases) {
    // Each case starts without bars.
    pi_geometry_request q{f, 1, 1};
    mw_driver_entry(PI_OP_FORM_SET_SIZE, 0, &q);
    mw_driver_entry(PI_OP_FORM_REAPPLY_SIZE, 0, f);
    q = {f, static_cast<int16_t>(c.width), static_cast<int16_t>(c.height)};
    ASSERT_EQ(mw_driver_entry(PI_OP_FORM_SET_SIZE, 0, &q), 0);
    ASSERT_EQ(mw_driver_entry(PI_OP_FORM_REAPPLY_SIZE, 0, f), 0);
    SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0}, v{sizeof v, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    GetScrollInfo(w, SB_HORZ, &h);
    GetScrollInfo(w, SB_VERT, &v);
    EXPECT_EQ(h.nMax, c.h_max) << c.what;
    EXPECT_EQ(static_cast<int>(h.nPage), c.h_page) << c.what;
    EXPECT_EQ(v.nMax, c.v_max) << c.what;
    EXPECT_EQ(static_cast<int>(v.nPage), c.v_page) << c.what;
  }
  // Without a form record the op answers -2.
  EXPECT_EQ(mw_driver_entry(PI_OP_FORM_REAPPLY_SIZE, 0, nullptr), -2);
}

// Scrolling: the op moves the contents and the thumb; a line step is one
// cell of the form's font; the position stays within the range.
TEST_F(MwForms, ScrollingMovesTheContentsByCellsAndPages) {
  scr_record *one = open("one");
  HWND w = window_of(one);
  pi_form_rec *f = pi_form_of(one);
  auto *r = static_cast<mw_form_rec *>(pi_get_driver_data(f));
  SetWindowPos(w, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT cr{};
  GetClientRect(w, &cr);
  const int content_height = cr.bottom + 400;
  pi_geometry_request q{f, 10, static_cast<int16_t>(content_height)};
  mw_driver_entry(PI_OP_FORM_SET_SIZE, 0, &q);
  mw_driver_entry(PI_OP_FORM_REAPPLY_SIZE, 0, f);
  // A child window (as a field's or label's) moves with the contents.
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 5, 100, 20, 10, w, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(child, nullptr);
  auto child_at = [&] {
    RECT cr2{};
    GetWindowRect(child, &cr2);
    MapWindowPoints(HWND_DESKTOP, w, reinterpret_cast<POINT *>(&cr2), 2);
    return POINT{cr2.left, cr2.top};
  };
  q = {f, 0, 30};
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_SCROLL_TO, 0, &q), 0);
  pi_geometry_request got{f, 0, 0};
  mw_driver_entry(PI_OP_FORM_GET_SCROLL, 0, &got);
  EXPECT_EQ(got.x, 0);
  EXPECT_EQ(got.y, -30);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 30);
  EXPECT_EQ(child_at().x, 5);
  EXPECT_EQ(child_at().y, 70);
  ASSERT_GT(r->char_height, 0);
  struct Step {
    WORD code;
    int expected;
  } steps[] = {
      {SB_LINEDOWN, 30 + r->char_height},
      {SB_LINEUP, 30},
      {SB_PAGEUP, 0},  // held at 0
      {SB_LINEUP, 0},
  };
  for (const Step &st : steps) {
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(st.code, 0), 0);
    mw_driver_entry(PI_OP_FORM_GET_SCROLL, 0, &got);
    EXPECT_EQ(-got.y, st.expected) << st.code;
    EXPECT_EQ(r->scroll_y, st.expected) << st.code;
    EXPECT_EQ(child_at().y, 100 - st.expected) << st.code;
  }
  // Paging down stops where the contents' end meets the client's bottom edge.
  RECT now{};
  GetClientRect(w, &now);
  for (int i = 0; i < 6; ++i) SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  EXPECT_EQ(r->scroll_y, content_height - now.bottom);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), r->scroll_y);
  DestroyWindow(child);
  // A minimised form is not scrolled.
  ShowWindow(w, SW_MINIMIZE);
  q = {f, 0, 10};
  EXPECT_EQ(mw_driver_entry(PI_OP_FORM_SCROLL_TO, 0, &q), -2);
}

// A driver window with a negative id (a tab deck's) takes its control
// colours from its drawing node, always with a transparent background; one
// without a node gets the default answer.
TEST_F(MwForms, ANegativeIdWindowTakesTheColoursOfItsNode) {
  scr_record *one = open("one");
  HWND w = window_of(one);
  auto *r = static_cast<mw_form_rec *>(pi_get_driver_data(pi_form_of(one)));
  ASSERT_TRUE(w && r);
  HWND deck = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 50, 20, w,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(-4)), GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(deck, nullptr);
  ASSERT_EQ(GetDlgCtrlID(deck), -4);
  mw_draw_node *n = mw_draw_node_new(11, nullptr, r, nullptr);
  ASSERT_NE(n, nullptr);
  n->window = deck;
  n->pen.color = RGB(200, 0, 0);
  n->brush = mw_logbrush{MW_BS_SOLID, RGB(0, 0, 160), 0};
  mw_set_window_prop(deck, 0, n);
  HDC dc = GetDC(deck);
  auto ask = [&] {
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, RGB(1, 2, 3));
    return SendMessageA(w, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(deck));
  };
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectA(reinterpret_cast<HBRUSH>(ask()), sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(0, 0, 160));
  EXPECT_EQ(GetTextColor(dc), RGB(200, 0, 0));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  // A hollow node answers the null brush.
  n->brush = mw_logbrush{MW_BS_NULL, 0, 0};
  EXPECT_EQ(ask(), reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  // No node: the default procedure's answer, the context left as it was.
  mw_remove_window_prop(deck, 0);
  const LRESULT def = DefMDIChildProcA(w, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(deck));
  EXPECT_EQ(ask(), def);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  ReleaseDC(deck, dc);
  mw_draw_node_free(n);
  EXPECT_FALSE(IsWindow(deck));
}

// Op 0x0319 sizes the window for a client size measured without scroll
// bars: a form scrolled under its vertical bar gets the bar's width on top,
// so that the client beside the bar has the size asked; an MDI child never
// grows beyond the MDI client.
TEST_F(MwForms, ResizingGivesTheClientSizeAsked) {
  scr_record *one = open("one");
  HWND w = window_of(one);
  pi_form_rec *f = pi_form_of(one);
  auto *r = static_cast<mw_form_rec *>(pi_get_driver_data(f));
  auto client_size = [&] {
    RECT cr{};
    GetClientRect(w, &cr);
    return std::pair<int, int>(cr.right, cr.bottom);
  };
  pi_geometry_request small{f, 1, 1};
  mw_driver_entry(PI_OP_FORM_SET_SIZE, 0, &small);
  mw_driver_entry(PI_OP_FORM_REAPPLY_SIZE, 0, f);
  pi_geometry_request q{f, 220, 130};
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_RESIZE, 0, &q), 0);
  EXPECT_EQ(client_size(), std::make_pair(220, 130));
  EXPECT_NE(r->flags & MW_FORM_SIZED, 0u);
  EXPECT_EQ(mw_globals_get()->flags & MW_F_RESIZING, 0u);
  // Tall contents, scrolled: the vertical bar stays, beside a client of the
  // width asked.
  pi_geometry_request tall{f, 10, 1000};
  mw_driver_entry(PI_OP_FORM_SET_SIZE, 0, &tall);
  mw_driver_entry(PI_OP_FORM_REAPPLY_SIZE, 0, f);
  pi_geometry_request to{f, 0, 30};
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_SCROLL_TO, 0, &to), 0);
  ASSERT_NE(GetWindowLongPtrA(w, GWL_STYLE) & WS_VSCROLL, 0);
  q = {f, 240, 150};
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_RESIZE, 0, &q), 0);
  EXPECT_NE(GetWindowLongPtrA(w, GWL_STYLE) & WS_VSCROLL, 0);
  EXPECT_EQ(client_size(), std::make_pair(240, 150));
  // Far too large: the MDI client's size.
  q = {f, 5000, 5000};
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_RESIZE, 0, &q), 0);
  RECT wr{}, area{};
  GetWindowRect(w, &wr);
  GetClientRect(client(), &area);
  EXPECT_EQ(wr.right - wr.left, area.right);
  EXPECT_EQ(wr.bottom - wr.top, area.bottom);
  EXPECT_EQ(mw_driver_entry(PI_OP_FORM_RESIZE, 0, nullptr), -2);
}

// The client size read back, scroll bars taken off, and asked for again
// (as the layout pass does after each size change) leaves the window as it
// is, with wide, tall or both kinds of contents: it never shrinks by a bar
// a round.
TEST_F(MwForms, TheClientSizeReadBackKeepsTheWindowsSize) {
  scr_record *one = open("one");
  HWND w = window_of(one);
  pi_form_rec *f = pi_form_of(one);
  struct Case {
    const char *what;
    int16_t width, height;  // the contents
  } cases[] = {{"wide", 2000, 10}, {"tall", 10, 2000}, {"wide and tall", 2000, 2000}};
  for (const Case &c : cases) {
    pi_geometry_request q{f, 1, 1};
    mw_driver_entry(PI_OP_FORM_SET_SIZE, 0, &q);
    mw_driver_entry(PI_OP_FORM_REAPPLY_SIZE, 0, f);
    SetWindowPos(w, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    q = {f, c.width, c.height};
    mw_driver_entry(PI_OP_FORM_SET_SIZE, 0, &q);
    mw_driver_entry(PI_OP_FORM_REAPPLY_SIZE, 0, f);
    RECT before{};
    GetWindowRect(w, &before);
    pi_geometry_request client{f, 0, 0};
    ASSERT_EQ(mw_driver_entry(PI_OP_FORM_GET_CSIZE, 0, &client), 0) << c.what;
    const pi_geometry_request first = client;
    for (int round = 0; round < 4; ++round) {
      ASSERT_EQ(mw_driver_entry(PI_OP_FORM_RESIZE, 0, &client), 0) << c.what;
      mw_driver_entry(PI_OP_FORM_REAPPLY_SIZE, 0, f);
      ASSERT_EQ(mw_driver_entry(PI_OP_FORM_GET_CSIZE, 0, &client), 0) << c.what;
    }
    RECT after{};
    GetWindowRect(w, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left) << c.what;
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top) << c.what;
    EXPECT_EQ(client.x, first.x) << c.what;
    EXPECT_EQ(client.y, first.y) << c.what;
  }
}

// The frame: its title through the frame-property op, and its Close box,
// which asks the engine to end (CLAPP) and writes the placement back
// without destroying the frame.
class MwFrame : public MwForms {
  std::string ini() const override {
    return "[Stelmaran Options]\nSaveStateOnExit=Yes\nNormalPosition=1 1\n";
  }
};

TEST_F(MwFrame, TheTitlePropertySetsAndReadsTheFrameText) {
  for (const char *title : {"Orders", "", "A much longer title of the frame"}) {
    pi_frame_prop_value value{0, 0, title};
    pi_frame_prop_request req{30, &value};
    EXPECT_EQ(mw_driver_entry(PI_OP_FRAME_TITLE, 1, &req), 1);
    EXPECT_EQ(text_of(frame()), title);
    pi_frame_prop_value read{0, 0, nullptr};
    pi_frame_prop_request get{30, &read};
    mw_driver_entry(PI_OP_FRAME_TITLE, 0, &get);
    ASSERT_NE(read.text, nullptr);
    EXPECT_STREQ(read.text, title);
  }
}

TEST_F(MwFrame, TheCloseBoxQueuesCloseApplicationAndSavesThePlacement) {
  queued();
  SetWindowPos(frame(), nullptr, 40, 50, 500, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageA(frame(), WM_CLOSE, 0, 0);
  const std::vector<int> keys = queued();
  EXPECT_EQ(keys, std::vector<int>{0x102});
  EXPECT_TRUE(IsWindow(frame()));
  char text[64] = {};
  GetPrivateProfileStringA("Stelmaran Options", "NormalPosition", "", text, sizeof text,
                           mw_globals_get()->ini_path);
  EXPECT_STREQ(text, "40 50");
}

// Two monitors (side by side on one X screen of Xorg's dummy driver, made
// by mswin/tests/x11/multi_monitor_test.sh, which sets FW_EXPECT_MONITORS): the
// driver's multi-monitor flag is set and a form window spanning both is
// painted once per monitor, each call clipped to its part. On a display of
// one monitor the test is skipped.
using MwMultiMonitor = MwForms;

struct PaintPart {
  std::vector<RECT> parts;
};
void record_part(HDC, const RECT *part, void *data) { static_cast<PaintPart *>(data)->parts.push_back(*part); }

TEST_F(MwMultiMonitor, AFormSpanningTwoMonitorsPaintsOncePerMonitor) {
  const int monitors = GetSystemMetrics(SM_CMONITORS);
  if (const char *expect = std::getenv("FW_EXPECT_MONITORS")) {
    ASSERT_EQ(monitors, std::atoi(expect));
  }
  if (monitors < 2) GTEST_SKIP() << "the display has one monitor";
  EXPECT_NE(mw_globals_get()->flags & MW_F_MULTI_MONITOR, 0u);
  HWND w = window_of(pi_base_window());
  ASSERT_NE(w, nullptr);
  MONITORINFO first{};
  first.cbSize = sizeof first;
  GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &first);
  const int edge = first.rcMonitor.right;
  SetWindowPos(w, nullptr, edge - 150, 100, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // The window's own painting announces each call.
  UpdateWindow(w);
  g_form_paints = 0;
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(g_form_paints, 2);
  // The parts: side by side, meeting at the monitors' edge, together the client.
  RECT cr{};
  GetClientRect(w, &cr);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  PaintPart got;
  HDC dc = GetDC(w);
  EXPECT_EQ(mw_paint_per_monitor(dc, &cr, record_part, &got), 2);
  ReleaseDC(w, dc);
  ASSERT_EQ(got.parts.size(), 2u);
  std::sort(got.parts.begin(), got.parts.end(), [](const RECT &a, const RECT &b) { return a.left < b.left; });
  EXPECT_EQ(got.parts[0].left, 0);
  EXPECT_EQ(got.parts[0].right, edge - origin.x);
  EXPECT_EQ(got.parts[1].left, edge - origin.x);
  EXPECT_EQ(got.parts[1].right, cr.right);
  // The display area of a window is its nearest monitor's.
  SetWindowPos(w, nullptr, edge + 20, 100, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT area{};
  mw_display_area(w, &area);
  EXPECT_EQ(area.left, edge);
  int width = 0, height = 0;
  mw_display_size(w, &width, &height);
  EXPECT_EQ(width, area.right - area.left);
  EXPECT_EQ(height, area.bottom - area.top);
}

class MwFormsKeepInMdi : public MwForms {
  std::string ini() const override { return "[Stelmaran Options]\nKeepInMDI=Yes\n"; }
};

TEST_F(MwFormsKeepInMdi, AMoveOutsideTheClientStaysInside) {
  scr_record *one = open("one");
  pi_form_rec *f = pi_form_of(one);
  // Hiding lets the next move place the window anew.
  mw_driver_entry(PI_OP_FORM_HIDE, 0, f);
  pi_geometry_request q{f, -50, -50};
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_MOVE, 0, &q), 0);
  q = {f, 7, 7};
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_GET_POS, 1, &q), 0);
  EXPECT_EQ(q.x, 0);
  EXPECT_EQ(q.y, 0);
}

TEST_F(MwForms, OpeningAndClosingAScreenLeavesNoBrushOrFontInUse) {
  const int brushes = mw_gdi_in_use(MW_GDI_BRUSH), fonts = mw_gdi_in_use(MW_GDI_FONT);
  int most = 0;
  for (int i = 0; i < 100; ++i) {
    open("one");
    most = std::max(most, mw_gdi_count(MW_GDI_BRUSH));
    close();
  }
  EXPECT_EQ(mw_gdi_in_use(MW_GDI_BRUSH), brushes);
  EXPECT_EQ(mw_gdi_in_use(MW_GDI_FONT), fonts);
  // Freed records compact the cache: it does not grow with the openings.
  EXPECT_LE(most, brushes + 2);
}

// Boxes and lines of a form, drawn by the form's nodes into a 32-bit DIB:
// a titled box (etched on the 3-D form), an etched line and a hollow box of
// a plain style whose frame inverts what lies below it.
class MwBoxes : public MwForms {
 protected:
  void SetUp() override {
    styles_ = fw::screen::tables().styles;
    fw::screen::tables().styles.push_back({"plain", 14});
    MwForms::SetUp();
  }
  void define_screens() override {
    fwtest::library()["shapes"] = [this]() {
      scr_record *s = fwtest::new_screen(12, 60);
      titled_ = scr_box_new(s, 1, 2, 6, 30, 7);
      titled_->bflags = (titled_->bflags & ~BF_KIND_BITS) | BF_BOX;
      ext_edit_set_str(&titled_->ext, 70, "Group");
      line_ = scr_box_new(s, 8, 2, 8, 30, 7);
      line_->bflags &= ~BF_KIND_BITS;
      hollow_ = scr_box_new(s, 1, 40, 6, 55, 7);
      hollow_->bflags = (hollow_->bflags & ~BF_KIND_BITS) | BF_BOX;
      ext_edit_set_str(&hollow_->ext, 88, "plain");
      return s;
    };
    fwtest::library()["framed"] = [this]() {
      scr_record *s = fwtest::new_screen(12, 60);
      framed_ = fwtest::add_field(s, 3, 5, 12, 1, "framed", WT_CHECK);
      const uint8_t frame_flag[4] = {0, 0, 0x08, 0};  // a frame around the field's area
      ext_edit_set_keyed(&framed_->ext, ED_PI, 1, frame_flag, 4);
      return s;
    };
  }
  void TearDown() override {
    MwForms::TearDown();
    fw::screen::tables().styles = styles_;
  }
  static mw_draw_node *node_of(obj_box *b) {
    return static_cast<mw_draw_node *>(pi_graphic_driver_data(pi_graphic_record(b)));
  }
  // The form's nodes drawn over a plain background; pixels as COLORREFs.
  struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  };
  static Picture draw(mw_form_rec *r, COLORREF background, int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    HBRUSH fill = CreateSolidBrush(background);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, fill);
    DeleteObject(fill);
    wc_draw_nodes(r, nullptr, dc);
    GdiFlush();
    p.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t v = static_cast<const uint32_t *>(bits)[static_cast<size_t>(y) * width + x];
        p.pixels[static_cast<size_t>(y) * width + x] = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
      }
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return p;
  }
  std::vector<fw::screen::style_name_entry> styles_;
  obj_box *titled_ = nullptr, *line_ = nullptr, *hollow_ = nullptr;
  fld_record *framed_ = nullptr;
};

// The frame of a field's area is a node of the form that knows its field:
// drawn around the field, and not drawn while the field is hidden.
TEST_F(MwBoxes, TheFrameOfAHiddenFieldIsNotDrawn) {
  scr_record *s = open("framed");
  auto *r = static_cast<mw_form_rec *>(pi_get_driver_data(pi_form_of(s)));
  auto *fn = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, framed_));
  ASSERT_TRUE(r && fn && fn->area);
  auto *n = static_cast<mw_draw_node *>(fn->area->driver_data);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->field_record, &fn->slots[0]);
  // The layer's measuring pass places the frame around the field's widget.
  ASSERT_EQ(pi_measure_form(pi_form_of(s)), 0);
  ASSERT_GT(n->width, 0);
  ASSERT_GT(n->height, 0);
  const COLORREF white = RGB(255, 255, 255);
  auto drawn = [&] {
    const Picture p = draw(r, white, n->x + n->width + 8, n->y + n->height + 8);
    int count = 0;
    for (COLORREF c : p.pixels) count += c != white;
    return count;
  };
  const Picture shown = draw(r, white, n->x + n->width + 8, n->y + n->height + 8);
  const int mid = n->y + n->height / 2;  // the left edge, plain or etched
  EXPECT_TRUE(shown.at(n->x, mid) != white || shown.at(n->x - 1, mid) != white);
  EXPECT_EQ(shown.at(n->x + n->width / 2, n->y + n->height / 2), white);
  EXPECT_GT(drawn(), 0);
  framed_->tag_bits |= FLD_HIDDEN;
  EXPECT_EQ(drawn(), 0);
  framed_->tag_bits &= ~FLD_HIDDEN;
  EXPECT_GT(drawn(), 0);
}

TEST_F(MwBoxes, TitledBoxEtchedLineAndInvertedHollowFrame) {
  scr_record *s = open("shapes");
  auto *r = static_cast<mw_form_rec *>(pi_get_driver_data(pi_form_of(s)));
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->flags & MW_FORM_3D);
  mw_draw_node *box = node_of(titled_), *line = node_of(line_), *hollow = node_of(hollow_);
  ASSERT_TRUE(box && line && hollow);
  ASSERT_GT(r->char_width, 0);
  ASSERT_GT(r->char_height, 0);
  // The form's list holds every node once.
  std::vector<mw_draw_node *> listed;
  for (auto *n = static_cast<mw_draw_node *>(r->nodes); n; n = n->next) listed.push_back(n);
  ASSERT_EQ(listed.size(), 3u);
  for (mw_draw_node *n : {box, line, hollow}) EXPECT_EQ(std::count(listed.begin(), listed.end(), n), 1);
  EXPECT_EQ(line->height, 0);  // a horizontal line has no height
  // The hollow box: no colours of its own, so no fill and a frame that
  // inverts the background.
  hollow->foreground = hollow->background = nullptr;
  mw_draw_node_release_colors(hollow);
  mw_draw_node_colors(hollow);
  EXPECT_EQ(hollow->raster_mode, MW_R2_NOTMERGEPEN);
  EXPECT_EQ(hollow->brush.style, static_cast<uint32_t>(MW_BS_NULL));
  EXPECT_EQ(hollow->pen.style, static_cast<uint32_t>(MW_PS_SOLID));  // "plain" is no 3-D style

  const COLORREF ground = RGB(0, 96, 0);
  const Picture p = draw(r, ground, 60 * r->char_width, 12 * r->char_height);
  const COLORREF shadow = mw_3d_color(2), light = mw_3d_color(0);
  ASSERT_NE(shadow, light);

  // The etched line: the shadow row above the highlight row.
  const int lx = line->x + line->width / 2;
  EXPECT_EQ(p.at(lx, line->y - 1), shadow);
  EXPECT_EQ(p.at(lx, line->y), light);

  // The titled box: its top edge sits half a character lower and is broken
  // behind the title, which is drawn there.
  const int top = box->y + r->char_height / 2;
  EXPECT_EQ(p.at(box->x + 2, top - 1), shadow);
  EXPECT_EQ(p.at(box->x + box->width - 3, top - 1), shadow);
  int edge = 0, cleared = 0;
  for (int x = box->x + r->char_width; x < box->x + box->width - r->char_width; ++x) {
    if (p.at(x, top - 1) == shadow) ++edge;
    for (int y = box->y; y < box->y + r->char_height; ++y) cleared += p.at(x, y) != ground && p.at(x, y) != shadow;
  }
  EXPECT_LT(edge, box->width - 2 * r->char_width - 8);
  EXPECT_GT(cleared, 0);

  // The hollow frame inverts the background; its inside stays.
  const COLORREF inverted = RGB(255, 255 - 96, 255);
  EXPECT_EQ(p.at(hollow->x, hollow->y + hollow->height / 2), inverted);
  EXPECT_EQ(p.at(hollow->x + hollow->width / 2, hollow->y), inverted);
  EXPECT_EQ(p.at(hollow->x + hollow->width / 2, hollow->y + hollow->height / 2), ground);
}

// The same form on a real desktop (mswin/tests/x11/boxes_shot_test.sh gives
// the two file names): the window is painted, the places of the box, its
// title and the line go to the "ready" file in screen coordinates, and the
// window stays until the "go" file appears, while the test script takes
// and reads its screenshot. Skipped without those names.
TEST_F(MwBoxes, ShownOnTheDesktop) {
  const char *ready = std::getenv("FW_SHOT_READY"), *go = std::getenv("FW_SHOT_GO");
  if (!ready || !go) GTEST_SKIP() << "run on a desktop by mswin/tests/x11/boxes_shot_test.sh";
  SetWindowPos(frame(), HWND_TOP, 20, 20, 900, 600, SWP_SHOWWINDOW);
  scr_record *s = open("shapes");
  HWND w = window_of(s);
  auto *r = static_cast<mw_form_rec *>(pi_get_driver_data(pi_form_of(s)));
  ASSERT_TRUE(w && r);
  SetWindowPos(w, HWND_TOP, 10, 10, 62 * r->char_width, 14 * r->char_height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  POINT o{0, 0};
  ClientToScreen(w, &o);
  mw_draw_node *box = node_of(titled_), *line = node_of(line_);
  ASSERT_TRUE(box && line);
  auto hex = [](COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return std::string(text);
  };
  {
    std::ofstream out(std::string(ready) + ".new");
    out << o.x + box->x << ' ' << o.y + box->y << ' ' << box->width << ' ' << box->height << ' '
        << o.x + line->x << ' ' << o.y + line->y << ' ' << line->width << ' ' << r->char_width << ' '
        << r->char_height << ' ' << hex(mw_3d_color(2)) << ' ' << hex(mw_3d_color(0)) << '\n';
  }
  ASSERT_TRUE(MoveFileA((std::string(ready) + ".new").c_str(), ready));
  // Messages go on (the window's surface reaches the X server) until the
  // script has read the screen.
  while (GetFileAttributesA(go) == INVALID_FILE_ATTRIBUTES) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

// The form window paints itself (erasing and drawing, as for WM_PAINT)
// into a DIB of the caller's: its background brush, the etched line's two
// colours, the top edge broken behind the title and the hollow frame
// inverting the background.
TEST_F(MwBoxes, TheFormWindowPaintsItsBoxesIntoADib) {
  scr_record *s = open("shapes");
  HWND w = window_of(s);
  auto *r = static_cast<mw_form_rec *>(pi_get_driver_data(pi_form_of(s)));
  ASSERT_TRUE(w && r);
  SetWindowPos(w, nullptr, 0, 0, 62 * r->char_width, 14 * r->char_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  mw_draw_node *box = node_of(titled_), *line = node_of(line_), *hollow = node_of(hollow_);
  ASSERT_TRUE(box && line && hollow);
  hollow->foreground = hollow->background = nullptr;
  mw_draw_node_release_colors(hollow);
  mw_draw_node_colors(hollow);
  RECT cr{};
  GetClientRect(w, &cr);
  ASSERT_GE(cr.right, hollow->x + hollow->width);
  fw::test::DibCanvas canvas(cr.right, cr.bottom, 0x123456);
  g_form_paints = 0;
  SendMessageA(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc), PRF_CLIENT | PRF_ERASEBKGND);
  EXPECT_EQ(g_form_paints, 1);
  // A 3-D form without a colour of its own is erased with the button face.
  const COLORREF ground = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(canvas.at(cr.right - 2, cr.bottom - 2), ground);
  const COLORREF shadow = mw_3d_color(2), light = mw_3d_color(0);
  const int lx = line->x + line->width / 2;
  EXPECT_EQ(canvas.at(lx, line->y - 1), shadow);
  EXPECT_EQ(canvas.at(lx, line->y), light);
  const int top = box->y + r->char_height / 2;
  EXPECT_EQ(canvas.at(box->x + 2, top - 1), shadow);
  const int inner = box->width - 2 * r->char_width;
  EXPECT_LT(canvas.count(shadow, box->x + r->char_width, top - 1, box->x + box->width - r->char_width, top), inner - 8);
  const COLORREF inverted = RGB(255 - GetRValue(ground), 255 - GetGValue(ground), 255 - GetBValue(ground));
  EXPECT_EQ(canvas.at(hollow->x, hollow->y + hollow->height / 2), inverted);
  EXPECT_EQ(canvas.at(hollow->x + hollow->width / 2, hollow->y + hollow->height / 2), ground);
}

TEST_F(MwBoxes, BoxOpsAnswerTheNodesRectangleAndKind) {
  scr_record *s = open("shapes");
  auto *r = static_cast<mw_form_rec *>(pi_get_driver_data(pi_form_of(s)));
  ASSERT_NE(r, nullptr);
  struct Case {
    obj_box *box;
    int variant;  // the line's drawing variant: 2 in 3-D; boxes 0
    int top, side;
  };
  const Case cases[] = {{titled_, 0, r->char_height + 1, 2}, {line_, 2, 0, 0}, {hollow_, 0, 1, 1}};
  for (const Case &c : cases) {
    pi_box_rec *b = pi_graphic_record(c.box);
    pi_box_kind_request kind{b, -1};
    mw_driver_entry(PI_OP_BOX_KIND, 0, &kind);
    EXPECT_EQ(kind.variant, c.variant);
    pi_box_rect_request q{};
    q.box = b;
    ASSERT_EQ(mw_driver_entry(PI_OP_BOX_GET_RECT, 0, &q), 0);
    mw_draw_node *n = node_of(c.box);
    EXPECT_EQ(q.x, n->x);
    EXPECT_EQ(q.y, n->y);
    EXPECT_EQ(q.width, n->width);
    EXPECT_EQ(q.top, c.top);
    EXPECT_EQ(q.left, c.side);
    EXPECT_EQ(q.bottom, c.side);
  }
  // Closing the form frees its nodes and leaves no brush in use.
  const int brushes = mw_gdi_in_use(MW_GDI_BRUSH);
  close();
  EXPECT_LE(mw_gdi_in_use(MW_GDI_BRUSH), brushes);
}


// Stacked windows opened while the ini file makes them dialogs
// ("StackedWindowType" Dialog, sent to the layer as its start-up does): each
// is a modal "zuvdlg" window above the frame and the forms below it;
// closing one enables the forms below again.
// A form that keeps its window (presentation bit 0x40000), once sized by
// the driver: op 0x0319 leaves the window alone and lays the contents out
// for the extent of the form's objects, its scroll bars reaching to it.
TEST_F(MwBoxes, ResizingAFormThatKeepsItsWindowTakesTheObjectsExtent) {
  scr_record *s = open("shapes");
  pi_form_rec *f = pi_form_of(s);
  auto *r = static_cast<mw_form_rec *>(pi_get_driver_data(f));
  HWND w = window_of(s);
  ASSERT_TRUE(r && w);
  SetWindowPos(w, nullptr, 0, 0, 120, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  int ew = 0, eh = 0;
  ASSERT_EQ(pi_form_extent(f, &ew, &eh), 0);
  RECT cr{};
  GetClientRect(w, &cr);
  ASSERT_GT(ew, cr.right);
  ASSERT_GT(eh, cr.bottom);
  f->state |= PI_FS_TAG31;
  r->flags |= MW_FORM_SIZED;
  RECT before{};
  GetWindowRect(w, &before);
  pi_geometry_request q{f, 400, 300};
  EXPECT_EQ(mw_driver_entry(PI_OP_FORM_RESIZE, 0, &q), 0);
  RECT after{};
  GetWindowRect(w, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  SCROLLINFO h{sizeof h, SIF_RANGE, 0, 0, 0, 0, 0}, v{sizeof v, SIF_RANGE, 0, 0, 0, 0, 0};
  GetScrollInfo(w, SB_HORZ, &h);
  GetScrollInfo(w, SB_VERT, &v);
  EXPECT_EQ(h.nMax, ew - 1);
  EXPECT_EQ(v.nMax, eh - 1);
  EXPECT_EQ(mw_globals_get()->flags & MW_F_RESIZING, 0u);
  f->state &= ~PI_FS_TAG31;
}

class MwStackedDialogs : public MwForms {
 protected:
  std::string ini() const override { return "[Stelmaran Options]\nStackedWindowType=Dialog\n"; }
};

TEST_F(MwStackedDialogs, EachStackedWindowDisablesTheFrameAndTheFormsBelow) {
  ASSERT_EQ(mw_driver_entry(PI_OP_OPTIONS, 0, fw::pi::state().driver_options), 0);
  ASSERT_NE(fw::pi::state().driver_options->flags & 0x4, 0u);
  HWND base = window_of(pi_base_window());
  scr_record *one = open("one");
  HWND first = window_of(one);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(class_of(first), "zuvdlg");
  EXPECT_FALSE(IsWindowEnabled(frame()));
  EXPECT_FALSE(IsWindowEnabled(base));
  scr_record *two = open("two");
  HWND second = window_of(two);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(class_of(second), "zuvdlg");
  EXPECT_FALSE(IsWindowEnabled(first));
  EXPECT_FALSE(IsWindowEnabled(base));
  EXPECT_TRUE(IsWindowEnabled(second));
  close();
  // The first dialog is on top again: enabled, and still modal.
  EXPECT_TRUE(IsWindowEnabled(first));
  EXPECT_FALSE(IsWindowEnabled(base));
  EXPECT_FALSE(IsWindowEnabled(frame()));
  close();
  EXPECT_TRUE(IsWindowEnabled(base));
  EXPECT_TRUE(IsWindowEnabled(frame()));
}

// Screens with settings of their own: no Close item (window option 0x10), a
// cursor and an icon, their own 3-D look, passed over when the active form
// is chosen.
class MwFormSettings : public MwForms {
 protected:
  void define_screens() override {
    auto screen = [](std::function<void(scr_record *)> set) {
      return [set]() {
        scr_record *s = fwtest::new_screen(10, 40);
        set(s);
        return s;
      };
    };
    fwtest::library()["noclose"] = screen([](scr_record *s) {
      const uint8_t flags[4] = {0x04, 0, 0, 0};
      ext_edit_set_keyed(&s->ext, ED_PI, 1, flags, 4);
    });
    fwtest::library()["iconic"] = screen([](scr_record *s) {
      ext_pi_set(&s->ext, 28, 1, "IDI_WARNING");
      ext_pi_set(&s->ext, 7, 1, "IDC_HAND");
    });
    fwtest::library()["flat"] = screen([](scr_record *s) {
      const uint8_t off = 2;
      ext_edit_set(&s->ext, 91, &off, 1);
    });
    fwtest::library()["raised"] = screen([](scr_record *s) {
      const uint8_t on = 1;
      ext_edit_set(&s->ext, 91, &on, 1);
    });
    fwtest::library()["passed"] = screen([](scr_record *s) { s->sflags_second |= 0x8; });
    fwtest::library()["three"] = screen([](scr_record *) {});
    fwtest::library()["memo"] = screen([](scr_record *s) { fwtest::add_field(s, 2, 2, 20, 3, "memo", WT_MULTILINE); });
    // The screen's font as its font property names it; without device
    // classes the name reaches the driver as it stands.
    fwtest::library()["bigfont"] = screen([](scr_record *s) {
      obj_font_prop_set(obj_ref{OBJ_SCREEN, s}, PR_FONT_NAME, "Marlett-24-bold");
    });
    fwtest::library()["nofont"] = screen([](scr_record *s) {
      obj_font_prop_set(obj_ref{OBJ_SCREEN, s}, PR_FONT_NAME, "No Such Face-24");
    });
  }
  static mw_form_rec *record_of(scr_record *s) { return static_cast<mw_form_rec *>(pi_get_driver_data(pi_form_of(s))); }
  static HICON icon_of(HWND w, WPARAM which) {
    return reinterpret_cast<HICON>(SendMessageA(w, WM_GETICON, which, 0));
  }
  static bool icon_alive(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return false;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return true;
  }
};

TEST_F(MwFormSettings, OptionNoCloseIgnoresTheCloseCommand) {
  scr_record *s = open("noclose");
  HWND w = window_of(s);
  ASSERT_NE(w, nullptr);
  uint32_t options = 0;
  pi_form_state_flags(&options, pi_form_of(s));
  ASSERT_NE(options & PI_WO_10, 0u);
  queued();
  SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(queued().empty());
  EXPECT_TRUE(IsWindow(w));
}

// The form's cursor and icon are loaded with its window; the icon of a
// minimised form comes from the layer in front of the driver first, then
// the form's own, then the system's application icon.
TEST_F(MwFormSettings, AFormWindowHasItsCursorAndIcons) {
  scr_record *s = open("iconic");
  HWND w = window_of(s);
  mw_form_rec *r = record_of(s);
  ASSERT_TRUE(w && r);
  EXPECT_EQ(r->cursor, LoadCursor(nullptr, IDC_HAND));
  ASSERT_NE(r->icon, nullptr);
  EXPECT_NE(icon_of(w, ICON_SMALL), nullptr);
  EXPECT_NE(icon_of(w, ICON_BIG), nullptr);
  EXPECT_EQ(mw_form_icon(w), r->icon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(w, WM_QUERYDRAGICON, 0, 0)), r->icon);
  HICON layer = CopyIcon(LoadIcon(nullptr, IDI_QUESTION));
  g_layer_icon = layer;
  EXPECT_EQ(mw_form_icon(w), layer);
  g_layer_icon = nullptr;
  // A form without an icon of its own.
  HWND plain = window_of(open("one"));
  EXPECT_EQ(mw_form_icon(plain), LoadIcon(nullptr, IDI_APPLICATION));
  DestroyIcon(layer);

  // The cursor: the help or wait cursor while one is on, else the form's
  // own in its client area.
  RECT cr{};
  GetClientRect(w, &cr);
  const LPARAM client_hit = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), client_hit);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
  mw_driver_entry(PI_OP_WAIT_CURSOR, 1, nullptr);
  EXPECT_EQ(SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), client_hit), 1);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
  mw_driver_entry(PI_OP_WAIT_CURSOR, 0, nullptr);
}

// Every close destroys the form's icon and the two its window showed: a
// hundred openings leave none behind.
TEST_F(MwFormSettings, ClosingAFormDestroysItsIcons) {
  for (int i = 0; i < 100; ++i) {
    scr_record *s = open("iconic");
    HWND w = window_of(s);
    ASSERT_NE(w, nullptr);
    const HICON icons[] = {static_cast<HICON>(record_of(s)->icon), icon_of(w, ICON_SMALL), icon_of(w, ICON_BIG)};
    for (HICON icon : icons) ASSERT_TRUE(icon && icon_alive(icon)) << i;
    close();
    for (HICON icon : icons) ASSERT_FALSE(icon_alive(icon)) << i;
  }
}

TEST_F(MwFormSettings, TheThreeDLookFollowsTheScreensOwnSetting) {
  struct Case {
    const char *screen;
    bool global, look;
  } cases[] = {{"one", true, true},    {"flat", true, false},  {"raised", true, true},
               {"one", false, false},  {"flat", false, false}, {"raised", false, true}};
  for (const Case &c : cases) {
    mw_globals *g = mw_globals_get();
    g->flags = c.global ? g->flags | MW_F_3D_FORMS : g->flags & ~MW_F_3D_FORMS;
    scr_record *s = open(c.screen);
    mw_form_rec *r = record_of(s);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((r->flags & MW_FORM_3D) != 0, c.look) << c.screen << c.global;
    // The 3-D op computes the same again.
    r->flags ^= MW_FORM_3D;
    EXPECT_EQ(mw_driver_entry(PI_OP_FORM_3D, 0, pi_form_of(s)), 0);
    EXPECT_EQ((r->flags & MW_FORM_3D) != 0, c.look) << c.screen << c.global;
    close();
  }
}

// When op 0x031D changes the 3-D look it reads the screen's display and
// colour settings again before making the brushes: a background colour and
// a font set meanwhile take effect. An unchanged look reads nothing.
TEST_F(MwFormSettings, ChangingTheThreeDLookReadsTheScreensSettingsAgain) {
  mw_globals_get()->flags |= MW_F_3D_FORMS;
  scr_record *s = open("one");
  pi_form_rec *f = pi_form_of(s);
  mw_form_rec *r = record_of(s);
  ASSERT_TRUE(r && (r->flags & MW_FORM_3D));
  const std::string background("\1" "10/20/30", 10);
  ASSERT_EQ(ext_edit_set(&s->ext, ED_BG_COLOR, background.data(), static_cast<int>(background.size())), 0);
  ASSERT_EQ(ext_pi_set(&s->ext, 4, 1, "Marlett-12"), 0);
  EXPECT_EQ(mw_driver_entry(PI_OP_FORM_3D, 0, f), 0);
  EXPECT_EQ(pi_form_display_prop(f, PI_DISP_FONT), nullptr);
  EXPECT_NE(r->background.desc[0].color, RGB(10, 20, 30));
  const uint8_t flat = 2;
  ASSERT_EQ(ext_edit_set(&s->ext, 91, &flat, 1), 0);
  EXPECT_EQ(mw_driver_entry(PI_OP_FORM_3D, 0, f), 0);
  EXPECT_EQ(r->flags & MW_FORM_3D, 0u);
  EXPECT_STREQ(pi_form_display_prop(f, PI_DISP_FONT), "Marlett-12");
  EXPECT_EQ(r->background.desc[0].color, RGB(10, 20, 30));
}

// A form with a font setting of its own measures with that font: it comes
// from the GDI cache, op 0x0316 builds it again without a second use, and
// closing the form gives it back. A face that is not installed leaves the
// application font.
TEST_F(MwFormSettings, AFormTakesTheFontOfItsFontSetting) {
  const int fonts_before = mw_gdi_in_use(MW_GDI_FONT);
  void *app = mw_globals_get()->app_font;
  scr_record *s = open("bigfont");
  mw_form_rec *r = record_of(s);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->font, nullptr);
  EXPECT_NE(r->font, app);
  EXPECT_STREQ(r->font_desc.face, "Marlett");
  EXPECT_EQ(r->font_desc.weight, 700);
  const int dpi = GetDeviceCaps(static_cast<HDC>(mw_globals_get()->info_dc), LOGPIXELSY);
  EXPECT_EQ(r->font_desc.height, -(dpi * 24 / 72));
  EXPECT_EQ(mw_font_of_object(100, r), r->font);
  // The cell is the font's own, measured on a screen context.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(r->font));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int app_width = 0, app_height = 0;
  ASSERT_EQ(mw_font_metrics(102, app, &app_width, &app_height, nullptr), 0);
  EXPECT_GE(r->char_height, tm.tmHeight);
  EXPECT_LE(r->char_height, tm.tmHeight + tm.tmExternalLeading + 1);
  EXPECT_GT(r->char_height, app_height);
  pi_geometry_request cell{pi_form_of(s), 0, 0};
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_CELL_SIZE, 0, &cell), 0);
  EXPECT_EQ(cell.y, r->char_height);
  EXPECT_EQ(cell.x, r->char_width);
  EXPECT_EQ(mw_gdi_in_use(MW_GDI_FONT), fonts_before + 1);
  // Built again: the same cached font, still one use.
  void *font = r->font;
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_FONT, 0, pi_form_of(s)), 0);
  EXPECT_EQ(r->font, font);
  int uses = -1;
  for (int i = 0; i < mw_gdi_count(MW_GDI_FONT); ++i) {
    void *handle = nullptr;
    int n = 0;
    if (mw_gdi_entry(MW_GDI_FONT, i, &n, &handle) == 0 && handle == font) uses = n;
  }
  EXPECT_EQ(uses, 1);
  close();
  EXPECT_EQ(mw_gdi_in_use(MW_GDI_FONT), fonts_before);
  // No such face: the application font and its cell.
  scr_record *plain = open("nofont");
  r = record_of(plain);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->font, nullptr);
  EXPECT_EQ(mw_font_of_object(100, r), app);
  EXPECT_EQ(r->char_height, app_height);
  EXPECT_EQ(r->char_width, app_width);
  EXPECT_EQ(mw_gdi_in_use(MW_GDI_FONT), fonts_before);
}

// A new form window takes the focus from the window that had it when it is
// made, unless its screen is passed over when the active form is chosen
// (showing it later may still activate it as the top of the stack).
TEST_F(MwFormSettings, ANewFormTakesTheFocusUnlessItIsPassedOver) {
  ASSERT_NE(GetActiveWindow(), nullptr);
  HWND one = window_of(open("one"));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(g_focus_when_made, one);
  HWND passed = window_of(open("passed"));
  ASSERT_NE(passed, nullptr);
  EXPECT_NE(g_focus_when_made, passed);
  // The focus stays with the first form: on it, or on its current text
  // field's window, where the caret op put it.
  EXPECT_TRUE(g_focus_when_made == one || IsChild(one, g_focus_when_made)) << g_focus_when_made;
}

}  // namespace

// A multi-line text control that scrolled by itself clears its node's
// pending top line, so the layer asks for it again; other notifications
// leave it.
TEST_F(MwFormSettings, TextScrollNotificationClearsThePendingTopLine) {
  scr_record *s = open("memo");
  HWND w = window_of(s);
  auto *r = static_cast<pi_field_rec *>(pi_field_record(pi_screen_field_element(s, 1, 1)));
  ASSERT_TRUE(w && r && r->node);
  ASSERT_EQ(r->widget_kind, PI_WK_MULTI_TEXT);
  mw_field_rec *f = mw_field_of(r);
  ASSERT_NE(f, nullptr);
  // A plain edit control stands in for the field's text control.
  const int id = r->element->number;
  ASSERT_GT(id, 0);
  HWND control = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_MULTILINE, 0, 0, 60, 40, w,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(control, nullptr);
  mw_set_window_prop(control, 0, f);
  pi_node_set_pending_top(r, 2, 3);
  ASSERT_NE(r->node->flags & PI_NF_VISIBLE_ASKED, 0u);
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, EN_HSCROLL), reinterpret_cast<LPARAM>(control));
  EXPECT_NE(r->node->flags & PI_NF_VISIBLE_ASKED, 0u) << "a horizontal scroll keeps it";
  EXPECT_EQ(SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, EN_VSCROLL), reinterpret_cast<LPARAM>(control)), 0);
  EXPECT_EQ(r->node->flags & PI_NF_VISIBLE_ASKED, 0u);
  mw_remove_window_prop(control, 0);
  DestroyWindow(control);
}

// Enabling an MDI form as the top: the sibling screens linked below it are
// stacked directly behind it, and a form hidden while minimised with the
// driver's state bit set is shown again (still minimised) and the bit
// cleared.
TEST_F(MwFormSettings, EnablingAnMdiFormStacksItsSiblingsAndShowsItWhenAsked) {
  scr_record *one = open("one");
  scr_record *two = open("two");
  scr_record *three = open("three");
  HWND w1 = window_of(one), w2 = window_of(two), w3 = window_of(three);
  ASSERT_TRUE(w1 && w2 && w3);
  ASSERT_EQ(GetParent(w3), client());
  three->sflags |= SF_SIBLING;  // two and three are linked
  two->sflags |= SF_SIBLING;    // and one below them
  SetWindowPos(w2, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_NE(GetWindow(w3, GW_HWNDNEXT), w2);
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_ENABLE, 0, pi_form_of(three)), 0);
  EXPECT_EQ(GetWindow(w3, GW_HWNDNEXT), w2);
  EXPECT_EQ(GetWindow(w2, GW_HWNDNEXT), w1);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client(), WM_MDIGETACTIVE, 0, 0)), w3);
  // Enabling the active child again keeps it the active one.
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_ENABLE, 0, pi_form_of(three)), 0);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client(), WM_MDIGETACTIVE, 0, 0)), w3);

  pi_form_rec *f = pi_form_of(three);
  ShowWindow(w3, SW_MINIMIZE);
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_HIDE, 0, f), 0);
  ASSERT_FALSE(IsWindowVisible(w3));
  pi_form_set_flag10(f, 1);
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_ENABLE, 0, f), 0);
  EXPECT_TRUE(IsWindowVisible(w3));
  EXPECT_TRUE(IsIconic(w3));
  EXPECT_EQ(pi_form_flag10(f), 0);
}

// A dialog made the enabled top leaves the activation alone while the focus
// is in a window that is none of the driver's (a message box, say).
TEST_F(MwStackedDialogs, EnablingTheTopLeavesAForeignFocusAlone) {
  ASSERT_EQ(mw_driver_entry(PI_OP_OPTIONS, 0, fw::pi::state().driver_options), 0);
  scr_record *one = open("one");
  HWND dialog = window_of(one);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(class_of(dialog), "zuvdlg");
  HWND foreign = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(foreign, nullptr);
  SetActiveWindow(foreign);
  SetFocus(foreign);
  ASSERT_EQ(GetFocus(), foreign);
  EnableWindow(dialog, FALSE);
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_ENABLE, 0, pi_form_of(one)), 0);
  EXPECT_EQ(GetActiveWindow(), foreign);
  EXPECT_FALSE(IsWindowEnabled(dialog));
  DestroyWindow(foreign);
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_ENABLE, 0, pi_form_of(one)), 0);
  EXPECT_TRUE(IsWindowEnabled(dialog));
  EXPECT_EQ(GetActiveWindow(), dialog);
}

// With the system's snap to the default button on, placing a top-level form
// for the first time moves the mouse pointer to the centre of its current
// field's widget.
class MwSnapForms : public MwForms {
 protected:
  void define_screens() override {
    fwtest::library()["base"] = [] {
      scr_record *s = fwtest::new_screen(10, 40);
      fwtest::add_field(s, 3, 5, 12, 1, "agree", WT_CHECK);
      return s;
    };
  }
  void TearDown() override {
    SystemParametersInfoA(SPI_SETSNAPTODEFBUTTON, snap_was_, nullptr, 0);
    MwForms::TearDown();
  }
  BOOL snap_was_ = FALSE;
};

TEST_F(MwSnapForms, PlacingAFormSnapsThePointerToItsCurrentWidget) {
  SystemParametersInfoA(SPI_GETSNAPTODEFBUTTON, 0, &snap_was_, 0);
  scr_record *base = pi_base_window();
  HWND w = window_of(base);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(GetParent(w), client());
  ASSERT_NE(base->cur_elem, nullptr);
  mw_field_rec *f = mw_field_of(static_cast<pi_field_rec *>(pi_field_record(base->cur_elem)));
  ASSERT_TRUE(f && f->window);
  auto *r = static_cast<mw_form_rec *>(pi_get_driver_data(pi_form_of(base)));
  struct Case {
    BOOL snap;
    bool moved;
  } cases[] = {{FALSE, false}, {TRUE, true}};
  for (const Case &c : cases) {
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSNAPTODEFBUTTON, c.snap, nullptr, 0));
    SetCursorPos(1, 1);
    r->flags &= ~MW_FORM_PLACED;
    pi_geometry_request q{pi_form_of(base), 40, 30};
    ASSERT_EQ(mw_driver_entry(PI_OP_FORM_MOVE, 0, &q), 0);
    RECT cr{};
    GetWindowRect(static_cast<HWND>(f->window), &cr);
    POINT at{};
    GetCursorPos(&at);
    if (c.moved) {
      EXPECT_EQ(at.x, (cr.left + cr.right) / 2);
      EXPECT_EQ(at.y, (cr.top + cr.bottom) / 2);
    } else {
      EXPECT_EQ(at.x, 1);
      EXPECT_EQ(at.y, 1);
    }
  }
}

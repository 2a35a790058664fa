// The slider class and the list-box routines under Wine's null display
// driver: sliders made directly from their creation record, list boxes
// through driver records of their own.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/memory.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_pending.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_widget_kinds.h"
#include "mswin/widgets/mw_slider.h"
#include "pi/pi_field.h"

namespace {

// One control notification as the parent received it: WM_COMMAND packs the control's id in the low
// word of wParam and the code in the high word, and lParam is the control's window.
struct Command {
  int id, code;
  HWND from;
};
// Global because the window procedure has no way to reach the fixture. SetUp empties it, so a test
// sees only its own notifications.
std::vector<Command> g_commands;

// Menu and accelerator commands come with a zero lParam, so the test on it lets only notifications
// from controls into the record.
LRESULT CALLBACK parent_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND && lp) g_commands.push_back({LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)});
  return DefWindowProcA(w, m, wp, lp);
}

class Parent : public testing::Test {
 protected:
  void SetUp() override {
    g_commands.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = parent_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MwSliderListParent";
    // The class stays registered for the life of the process, so a later test's call fails because
    // the name exists and the earlier registration serves. The window created next is what gets
    // checked.
    RegisterClassA(&wc);
    parent_ = CreateWindowExA(0, wc.lpszClassName, "parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 400, 400,
                              nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(parent_, nullptr);
    ShowWindow(parent_, SW_SHOWNORMAL);
  }
  void TearDown() override {
    // Destroying the parent destroys its child windows too, so sliders and list boxes made by a
    // test need no cleanup of their own.
    if (parent_) DestroyWindow(parent_);
  }
  HWND parent_ = nullptr;
};

// ---- sliders ----

class Slider : public Parent {
 protected:
  void SetUp() override {
    Parent::SetUp();
    // Runs before each slider test, so within one process the call has to return 1 for a class
    // that is already registered as well.
    ASSERT_EQ(mw_slider_register_class(nullptr, GetModuleHandleA(nullptr)), 1);
  }
  // Returns null when the slider refuses its creation record. The record is a local whose address
  // is handed over as the creation parameter, so it is valid only during this call. The control id
  // 7 is what the parent later sees in its notifications.
  HWND make(float minimum, float maximum, int decimals, bool horizontal, int width = 200, int height = 60) {
    mw_slider_params p{minimum, maximum, decimals, 16, horizontal ? static_cast<uint32_t>(MW_SLIDER_HORIZONTAL) : 0u};
    HWND w = CreateWindowExA(0, "QuorvexSlider", nullptr, WS_CHILD | WS_VISIBLE, 10, 10, width, height, parent_,
                             reinterpret_cast<HMENU>(7), GetModuleHandleA(nullptr), &p);
    if (w) SendMessageA(w, MW_SLM_CONFIGURE, 1, decimals);  // the value shown, as the kind's init does
    return w;
  }
  static HWND edit(HWND s) { return reinterpret_cast<HWND>(SendMessageA(s, MW_SLM_GET_EDIT, 0, 0)); }
  static HWND bar(HWND s) { return GetDlgItem(s, MW_SLIDER_BAR_ID); }
  // The buffer starts zeroed, so a window without text gives an empty string; text beyond 63
  // characters is cut.
  static std::string text(HWND w) {
    char t[64] = {};
    GetWindowTextA(w, t, sizeof t);
    return t;
  }
  // The bar moved to `pos` by a drag, as the trackbar reports it.
  static void drag(HWND s, int pos, bool vertical = false) {
    // TBM_SETPOS moves the bar without notifying anyone, so the scroll message has to be sent by
    // hand afterwards. That message has only 16 bits for the position: -20 on a vertical slider
    // travels as 65516.
    SendMessageA(bar(s), TBM_SETPOS, TRUE, pos);
    SendMessageA(s, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(bar(s)));
  }
  static void end_scroll(HWND s, bool vertical = false) {
    SendMessageA(s, vertical ? WM_VSCROLL : WM_HSCROLL, SB_ENDSCROLL, reinterpret_cast<LPARAM>(bar(s)));
  }
  // The trackbar's raw position, not the value shown: a vertical slider showing 13 answers -13.
  static LRESULT pos(HWND s) { return SendMessageA(bar(s), TBM_GETPOS, 0, 0); }
};

// Two decimals turn the range 0 to 1 into 100 steps of 0.01, so bar position 50 reads .50. Text is
// written without a leading zero.
TEST_F(Slider, ZeroToOneWithTwoDecimalsShowsHalfInTheMiddle) {
  HWND s = make(0, 1, 2, true);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(edit(s), nullptr);
  EXPECT_EQ(GetDlgCtrlID(edit(s)), MW_SLIDER_EDIT_ID);
  EXPECT_EQ(SendMessageA(bar(s), TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessageA(bar(s), TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(text(edit(s)), ".00");
  drag(s, 50);
  EXPECT_EQ(text(edit(s)), ".50");
  // The slider's own text is its edit child's.
  EXPECT_EQ(text(s), ".50");
  // A change while the focus was elsewhere tells the parent (code 2) and
  // moves the focus to the edit child; the end of the scroll is code 1.
  ASSERT_FALSE(g_commands.empty());
  EXPECT_EQ(g_commands.back().id, 7);
  EXPECT_EQ(g_commands.back().code, MW_SLN_CHANGED);
  EXPECT_EQ(g_commands.back().from, s);
  EXPECT_EQ(GetFocus(), edit(s));
  g_commands.clear();
  SendMessageA(s, WM_HSCROLL, SB_ENDSCROLL, reinterpret_cast<LPARAM>(bar(s)));
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0].code, MW_SLN_ENDSCROLL);
}

// The range is cut to 25000 positions, each worth 100000 / 25000 = 4. Position 1 therefore shows 4
// and position 25000 shows exactly 100000. The full 100000 would not fit in the 16-bit position of
// a scroll message.
TEST_F(Slider, WideRangeStepsByFourAndEndsExactly) {
  HWND s = make(0, 100000, 0, true);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SendMessageA(bar(s), TBM_GETRANGEMAX, 0, 0), 25000);
  drag(s, 25000);
  EXPECT_EQ(text(edit(s)), "100000");
  drag(s, 1);
  EXPECT_EQ(text(edit(s)), "4");
}

// A new slider starts at its minimum, so the text is right before any scroll takes place.
TEST_F(Slider, NegativeMinimumShowsWithoutLeadingZero) {
  HWND s = make(-0.05f, 1, 2, true);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(text(edit(s)), "-.05");
}

// A tenth of this range is half a step, so the page has to be held to at least one or the bar
// would never move. The scroll goes straight to the slider, without the trackbar having moved
// itself first.
TEST_F(Slider, PageStepOnANarrowRangeMovesByOne) {
  HWND s = make(0, 5, 0, true);
  ASSERT_NE(s, nullptr);
  SendMessageA(s, WM_HSCROLL, SB_PAGEDOWN, reinterpret_cast<LPARAM>(bar(s)));
  EXPECT_EQ(pos(s), 1);
  EXPECT_EQ(text(edit(s)), "1");
  SendMessageA(s, WM_HSCROLL, SB_PAGEUP, reinterpret_cast<LPARAM>(bar(s)));
  EXPECT_EQ(pos(s), 0);
}

// The trackbar moves itself on a key or a channel click before it reports
// the scroll; the bar still moves once, by the slider's own step.
TEST_F(Slider, TrackbarKeysAndClicksMoveOnceByTheSlidersStep) {
  // The positions run 0, 1, 11, 10. If the trackbar's own move counted on top of the slider's
  // step, the first key would already end at 2.
  HWND s = make(0, 100, 0, true);
  ASSERT_NE(s, nullptr);
  SendMessageA(bar(s), WM_KEYDOWN, VK_RIGHT, 0);
  SendMessageA(bar(s), WM_KEYUP, VK_RIGHT, 0);
  EXPECT_EQ(pos(s), 1);
  EXPECT_EQ(text(edit(s)), "1");
  SendMessageA(bar(s), WM_KEYDOWN, VK_NEXT, 0);
  SendMessageA(bar(s), WM_KEYUP, VK_NEXT, 0);
  EXPECT_EQ(pos(s), 11);  // a page is a tenth of the range
  SendMessageA(bar(s), WM_KEYDOWN, VK_LEFT, 0);
  SendMessageA(bar(s), WM_KEYUP, VK_LEFT, 0);
  EXPECT_EQ(pos(s), 10);
  EXPECT_EQ(text(edit(s)), "10");
}

// A refused record shows as a null window. The cases are a maximum below the minimum, a bound of
// 3e9 that a signed 32-bit integer cannot hold, and 1e6 with four decimals, which would scale to
// 1e10.
TEST_F(Slider, RefusedBounds) {
  EXPECT_EQ(make(2, 1, 0, true), nullptr);
  EXPECT_EQ(make(0, 3e9f, 0, true), nullptr);
  EXPECT_EQ(make(0, 1e6f, 4, true), nullptr);
}

// Setting the edit child's text stands in for typing. The bar is held to its range, so 7 puts it
// at 100, but the text is left as typed; .25 gives 0.25 * 100 = 25.
TEST_F(Slider, TypingAboveTheMaximumMovesTheBarAndKeepsTheText) {
  HWND s = make(0, 1, 2, true);
  ASSERT_NE(s, nullptr);
  SetWindowTextA(edit(s), "7");
  EXPECT_EQ(pos(s), 100);
  EXPECT_EQ(text(edit(s)), "7");
  SetWindowTextA(edit(s), ".25");
  EXPECT_EQ(pos(s), 25);
  EXPECT_EQ(text(edit(s)), ".25");
  // Clearing the text writes the minimum.
  SetWindowTextA(edit(s), "");
  EXPECT_EQ(pos(s), 0);
  EXPECT_EQ(text(edit(s)), ".00");
}

// Bar positions are the negated values: 10 to 20 runs from -20 at the top to -10 at the bottom.
// Dragging to -20 therefore shows 20, and typing 13 moves the bar to -13.
TEST_F(Slider, VerticalSliderHasItsMaximumAtTheTop) {
  HWND s = make(10, 20, 0, false, 80, 200);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(GetWindowLongA(bar(s), GWL_STYLE) & TBS_VERT);
  // The trackbar's top is its range minimum, which stands for the maximum.
  EXPECT_EQ(SendMessageA(bar(s), TBM_GETRANGEMIN, 0, 0), -20);
  EXPECT_EQ(SendMessageA(bar(s), TBM_GETRANGEMAX, 0, 0), -10);
  EXPECT_EQ(text(edit(s)), "10");
  drag(s, -20, true);
  EXPECT_EQ(text(edit(s)), "20");
  // Typing counts once the scroll has ended.
  end_scroll(s, true);
  SetWindowTextA(edit(s), "13");
  EXPECT_EQ(pos(s), -13);
  // The edit child sits at the left, the bar to its right.
  RECT e{}, b{};
  GetWindowRect(edit(s), &e);
  GetWindowRect(bar(s), &b);
  EXPECT_LE(b.left, e.right);
  EXPECT_GT(b.right, e.right);
}

// wParam selects what lParam carries: 3 takes the address of a float for the maximum, 1 takes the
// number of decimals itself. With two decimals a maximum of 50 gives 50 * 100 = 5000 positions;
// with none it gives 50, and the text loses its fraction.
TEST_F(Slider, ConfiguringChangesTheRangeAndTheText) {
  HWND s = make(0, 1, 2, true);
  ASSERT_NE(s, nullptr);
  float maximum = 50;
  SendMessageA(s, MW_SLM_CONFIGURE, 3, reinterpret_cast<LPARAM>(&maximum));
  EXPECT_EQ(SendMessageA(bar(s), TBM_GETRANGEMAX, 0, 0), 5000);
  SendMessageA(s, MW_SLM_CONFIGURE, 1, 0);
  EXPECT_EQ(SendMessageA(bar(s), TBM_GETRANGEMAX, 0, 0), 50);
  EXPECT_EQ(text(edit(s)), "0");
}

TEST_F(Slider, LayoutPutsTheTextAboveTheBarAndTheTrackbarIsSubclassed) {
  HWND s = make(0, 100, 0, true, 200, 60);
  ASSERT_NE(s, nullptr);
  // The layout message answers with the edit height it really used, which can be less than the
  // height asked for.
  EXPECT_EQ(SendMessageA(s, MW_SLM_LAYOUT, 20, 0), 20);
  EXPECT_EQ(SendMessageA(s, MW_SLM_EDIT_HEIGHT, 0, 0), 20);
  RECT e{}, b{};
  GetWindowRect(edit(s), &e);
  GetWindowRect(bar(s), &b);
  EXPECT_EQ(b.top, e.bottom - 1);  // the trackbar overlaps the edit by a pixel
  EXPECT_EQ(SendMessageA(s, MW_SLM_LAYOUT, 500, 0), 60);  // held to the client height
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(bar(s), GWLP_WNDPROC)), mw_slider_trackbar_proc);
  // Painting through the subclass works.
  InvalidateRect(bar(s), nullptr, TRUE);
  // UpdateWindow sends the paint directly instead of leaving it in the queue, so the subclass
  // procedure runs before the test goes on.
  UpdateWindow(bar(s));
  // A font change lays out again later, once.
  SendMessageA(s, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_VAR_FONT)), FALSE);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(s, WM_GETFONT, 0, 0)), GetStockObject(ANSI_VAR_FONT));
  MSG m;
  int relayouts = 0;
  // The relayout is posted, so it shows up only here. Dispatching inside the loop means that a
  // relayout which posted another would be counted too.
  while (PeekMessageA(&m, s, 0, 0, PM_REMOVE)) {
    if (m.message == MW_SLM_RELAYOUT) ++relayouts;
    DispatchMessageA(&m);
  }
  EXPECT_EQ(relayouts, 1);
}

// ---- list boxes ----

struct PaintCounter {
  // The procedure that counting_proc replaced. It must be set before the window gets its next
  // message, since each one is passed on to it.
  WNDPROC old = nullptr;
  int paints = 0;
};
PaintCounter g_paint;
// The paint still has to reach the list box: only its own handling validates the window, and
// without that Windows would keep producing WM_PAINT and pump would not end.
LRESULT CALLBACK counting_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) ++g_paint.paints;
  return CallWindowProcA(g_paint.old, w, m, wp, lp);
}

// Holds the three driver records a list box needs as members, so each test starts with them
// zeroed.
class List : public Parent {
 protected:
  // A list box of `items` items "item N" with its driver record.
  void make(LONG selection_style, int items, int rows = 10) {
    // The record and the field point at each other because some routines are handed the field and
    // others the record, and each has to find its counterpart.
    record_.widget_kind = PI_WK_LIST_BOX;
    record_.driver_data = &field_;
    field_.record = &record_;
    field_.extra = &extra_;
    const int h = 16;
    HWND w = CreateWindowExA(0, "listbox", nullptr,
                             WS_CHILD | WS_VISIBLE | 0x00800100 | WS_VSCROLL | selection_style, 0, 0, 200,
                             rows * h + 2, parent_, reinterpret_cast<HMENU>(9), GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
    SendMessageA(w, LB_SETITEMHEIGHT, 0, h);
    field_.window = w;
    for (int i = 0; i < items; ++i)
      SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(i + 1)).c_str()));
    // The strings went straight to the control, past the driver's routines, so the driver's own
    // count has to be set to match.
    extra_.count = items;
    RECT item{}, client{};
    SendMessageA(w, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    GetClientRect(w, &client);
    // Sizes are measured from the control itself. The number of visible rows counts whole rows
    // only: a client height of 160 with rows of 16 gives 10, the page that held scrolling is
    // measured against.
    extra_.row_width = item.right - item.left;
    extra_.row_height = item.bottom - item.top;
    extra_.visible = client.bottom / extra_.row_height;
    // Items count from zero, so -1 cannot be mistaken for one.
    extra_.held_caret = -1;
  }
  HWND w() const { return static_cast<HWND>(field_.window); }
  // LB_GETTEXT takes no buffer size, so items read here must stay shorter than 64 characters.
  std::string item(int i) const {
    char t[64] = {};
    SendMessageA(w(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(t));
    return t;
  }
  LRESULT top() const { return SendMessageA(w(), LB_GETTOPINDEX, 0, 0); }
  // Empties the queue for every window of this thread. WM_PAINT is produced only when nothing else
  // is waiting, so pending paints are delivered here as well.
  void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  pi_field_rec record_{};
  mw_field_rec field_{};
  mw_list_extra extra_{};
};

TEST_F(List, InsertingThreeLinesAtTwoPutsTheTextThreeTimesAtIndexOne) {
  make(LBS_MULTIPLESEL, 4);
  EXPECT_EQ(wc_list_lines(&field_, 2, 3, "new  "), 0);
  EXPECT_EQ(extra_.count, 7);
  EXPECT_EQ(item(0), "item 1");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(item(i), "new") << i;
  EXPECT_EQ(item(4), "item 2");
  EXPECT_EQ(wc_list_lines(&field_, 2, -3, nullptr), 0);
  EXPECT_EQ(extra_.count, 4);
  EXPECT_EQ(item(1), "item 2");
  EXPECT_EQ(extra_.iDisable, 0);
  EXPECT_EQ(extra_.held_region, nullptr);
}

// The index counts from zero here, unlike the line numbers of wc_list_lines. A list box has no
// message to change an item's text in place, so the selection has to survive a replacement. An
// index past the end returns 0 and adds nothing.
TEST_F(List, ReplacingAnItemKeepsItsSelection) {
  make(LBS_MULTIPLESEL, 4);
  SendMessageA(w(), LB_SETSEL, TRUE, 2);
  wc_list_set_item(&field_, 2, "changed   ");
  EXPECT_EQ(item(2), "changed");
  EXPECT_GT(SendMessageA(w(), LB_GETSEL, 2, 0), 0);
  EXPECT_EQ(wc_list_set_item(&field_, 40, "beyond"), 0);
  EXPECT_EQ(SendMessageA(w(), LB_GETCOUNT, 0, 0), 4);
}

// With ten rows showing, going from 0 to 50 is more than a page and waits for the release, while
// 50 to 53 is carried out under the hold. The near scroll leaves a held region, which the release
// must give up.
TEST_F(List, WhileHeldAFarScrollWaitsForTheReleaseAndANearOneIsAtOnce) {
  make(LBS_MULTIPLESEL, 100);
  mw_list_hold_redraw(1, &field_);
  mw_list_set_top(&field_, 50);  // more than a page
  EXPECT_EQ(top(), 0);
  mw_list_hold_redraw(0, &field_);
  EXPECT_EQ(top(), 50);
  mw_list_hold_redraw(1, &field_);
  mw_list_set_top(&field_, 53);  // within a page
  EXPECT_EQ(top(), 53);
  EXPECT_EQ(extra_.iDisable, 1);
  EXPECT_NE(extra_.held_region, nullptr);
  mw_list_hold_redraw(0, &field_);
  EXPECT_EQ(top(), 53);
  EXPECT_EQ(extra_.held_region, nullptr);
}

TEST_F(List, AThousandInsertionsUnderOneHoldPaintOnce) {
  make(LBS_MULTIPLESEL, 0);
  // Delivers the paints left over from creating the windows, which would otherwise be counted
  // below.
  pump();
  g_paint.paints = 0;
  g_paint.old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(w(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting_proc)));
  mw_list_hold_redraw(1, &field_);
  for (int i = 1; i <= 1000; ++i) {
    // Line i is one past the current last item, so each call appends. Pumping after each one gives
    // a paint that slipped through the hold the chance to be counted.
    wc_list_lines(&field_, i, 1, "row");
    pump();
  }
  EXPECT_EQ(g_paint.paints, 0);
  mw_list_hold_redraw(0, &field_);
  pump();
  EXPECT_EQ(g_paint.paints, 1);
  EXPECT_EQ(SendMessageA(w(), LB_GETCOUNT, 0, 0), 1000);
  SetWindowLongPtrA(w(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_paint.old));
}

// iDisable counts the holds that took effect. Skipping depends on the mouse capture at the time of
// the hold, so the release has to go by what its hold did and not by the capture it finds.
TEST_F(List, AReleaseActsExactlyWhenItsHoldActedWhateverTheCapture) {
  make(0, 20);  // a single-selection list: holds under the capture are skipped
  // Held without the capture, released with it: the release still acts.
  mw_list_hold_redraw(1, &field_);
  EXPECT_EQ(extra_.iDisable, 1);
  SetCapture(w());
  mw_list_hold_redraw(0, &field_);
  EXPECT_EQ(extra_.iDisable, 0);
  EXPECT_EQ(extra_.held_region, nullptr);
  // Held with the capture (skipped), released without it: nothing, and the
  // count never goes below zero.
  mw_list_hold_redraw(1, &field_);
  EXPECT_EQ(extra_.iDisable, 0);
  ReleaseCapture();
  mw_list_hold_redraw(0, &field_);
  EXPECT_EQ(extra_.iDisable, 0);
  EXPECT_EQ(extra_.held_region, nullptr);
  // Nested: the outer acts, the inner under the capture is skipped.
  mw_list_hold_redraw(1, &field_);
  SetCapture(w());
  mw_list_hold_redraw(1, &field_);
  ReleaseCapture();
  // Releases pair with holds from the innermost outwards. This one belongs to the skipped hold, so
  // the count stays at 1 although the capture is gone; the next one belongs to the outer hold and
  // brings it to 0.
  mw_list_hold_redraw(0, &field_);
  EXPECT_EQ(extra_.iDisable, 1);
  mw_list_hold_redraw(0, &field_);
  EXPECT_EQ(extra_.iDisable, 0);
  EXPECT_EQ(extra_.held_region, nullptr);
  // A stray release changes nothing.
  mw_list_hold_redraw(0, &field_);
  EXPECT_EQ(extra_.iDisable, 0);
}

// The last argument is 1 to select and 0 to clear. On a single-selection list a clear leaves item
// 2 selected, and only selecting another item moves the selection.
TEST_F(List, ClearingTheStateOfASingleSelectionListKeepsItsItem) {
  make(0, 5);
  wc_list_set_state(&field_, 2, 1);
  EXPECT_EQ(SendMessageA(w(), LB_GETCURSEL, 0, 0), 2);
  wc_list_set_state(&field_, 2, 0);
  EXPECT_EQ(SendMessageA(w(), LB_GETCURSEL, 0, 0), 2);
  wc_list_set_state(&field_, 3, 1);
  EXPECT_EQ(SendMessageA(w(), LB_GETCURSEL, 0, 0), 3);
}

TEST_F(List, MultipleSelectionStatesFollowTheOp) {
  make(LBS_MULTIPLESEL, 5);
  wc_list_set_state(&field_, 1, 1);
  wc_list_set_state(&field_, 3, 1);
  EXPECT_EQ(SendMessageA(w(), LB_GETSELCOUNT, 0, 0), 2);
  wc_list_set_state(&field_, 1, 0);
  EXPECT_EQ(SendMessageA(w(), LB_GETSELCOUNT, 0, 0), 1);
  EXPECT_GT(SendMessageA(w(), LB_GETSEL, 3, 0), 0);
}

// Items 0 and 4 are reported as 1 and 5. The anchor moves into the record's value and is zeroed in
// the list, so it is handed out once.
TEST_F(List, TheSelectionRecordListsItemsFromOneAndTakesTheAnchor) {
  make(LBS_EXTENDEDSEL, 6);
  SendMessageA(w(), LB_SETSEL, TRUE, 0);
  SendMessageA(w(), LB_SETSEL, TRUE, 4);
  extra_.anchor = 5;
  pi_list_selection q{&record_, 0, nullptr, 0};
  ASSERT_EQ(wc_list_sel_save(&q, 0), 0);
  ASSERT_EQ(q.count, 2);
  ASSERT_NE(q.occurrences, nullptr);
  EXPECT_EQ(q.occurrences[0], 1);
  EXPECT_EQ(q.occurrences[1], 5);
  EXPECT_EQ(q.value, 5);
  EXPECT_EQ(extra_.anchor, 0);
  // With 1 as the second argument the call ends the record's use: the array pointer is nulled and
  // the count returns to zero.
  ASSERT_EQ(wc_list_sel_save(&q, 1), 0);
  EXPECT_EQ(q.occurrences, nullptr);
  EXPECT_EQ(q.count, 0);
  // A single-selection list without a selection reports none.
  pi_list_selection none{nullptr, 3, nullptr, 9};
  // The count of 3 and the value of 9 set beforehand must both be overwritten, so a caller does
  // not read stale numbers as a selection.
  ASSERT_EQ(wc_list_sel_save(&none, 0), 0);
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(none.value, 0);
}

// The style goes in with neither selection bit and must come back with LBS_MULTIPLESEL alone.
// Under that style each click toggles its own item, so both clicks count; with LBS_EXTENDEDSEL a
// plain click would replace the earlier selection.
TEST_F(List, AListInNoGroupTakesSeveralClicks) {
  pi_field_rec r{};
  r.widget_kind = PI_WK_LIST_BOX;
  mw_field_rec f{};
  f.record = &r;
  mw_field_binding b{&f, nullptr, &r, 1, nullptr};
  uint32_t style = 0x00800100;
  ASSERT_EQ(wc_list_style(&b, nullptr, &style, nullptr), 0);
  EXPECT_EQ(style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL), static_cast<uint32_t>(LBS_MULTIPLESEL));
  make(LBS_MULTIPLESEL, 5);
  for (int i : {1, 3}) {
    RECT rc{};
    SendMessageA(w(), LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rc));
    // Two pixels inside the item's rectangle, so the click lands on that row and not on its edge.
    SendMessageA(w(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.left + 2, rc.top + 2));
    SendMessageA(w(), WM_LBUTTONUP, 0, MAKELPARAM(rc.left + 2, rc.top + 2));
  }
  EXPECT_EQ(SendMessageA(w(), LB_GETSELCOUNT, 0, 0), 2);
}

TEST_F(List, TheCaretOpScrollsToTheColumnInAverageWidths) {
  make(LBS_MULTIPLESEL | WS_HSCROLL, 5);
  // A wide extent gives the box room to scroll; without it the position could not reach ten
  // characters.
  SendMessageA(w(), LB_SETHORIZONTALEXTENT, 3000, 0);
  // The field's font is the application font here.
  mw_globals *g = mw_globals_get();
  void *saved = g->app_font;
  g->app_font = GetStockObject(DEFAULT_GUI_FONT);
  // Has to follow each change of app_font, here and when the saved font is put back.
  mw_app_font_changed();
  int avg = 0, height = 0, max = 0;
  ASSERT_EQ(mw_font_metrics(2, &record_, &avg, &height, &max), 0);
  ASSERT_GT(avg, 0);
  EXPECT_EQ(wc_list_scroll_to_column(&field_, 10), 0);
  EXPECT_EQ(GetScrollPos(w(), SB_HORZ), 10 * avg);
  // Within half a character of the column it stays.
  SendMessageA(w(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10 * avg + avg / 2 - 1), 0);
  const int kept = GetScrollPos(w(), SB_HORZ);
  EXPECT_EQ(wc_list_scroll_to_column(&field_, 10), 0);
  EXPECT_EQ(GetScrollPos(w(), SB_HORZ), kept);
  EXPECT_EQ(wc_list_scroll_to_column(&field_, 0), 0);
  EXPECT_EQ(GetScrollPos(w(), SB_HORZ), 0);
  // A column beyond what the message carries is left alone.
  EXPECT_EQ(wc_list_scroll_to_column(&field_, 70000), 0);
  EXPECT_EQ(GetScrollPos(w(), SB_HORZ), 0);
  // The globals are shared by the whole process, so the font goes back before other tests measure
  // with it.
  g->app_font = saved;
  mw_app_font_changed();
}

}  // namespace

// The multitext control under Wine's null display driver: layout, text,
// scrolling, the wheel, selection, replacement and mouse selection, with
// lines given by the test's own get-line callback and, in word-wrap mode,
// the test's own text.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mswin/mw_widgets.h"
#include "mswin/tests/dib_canvas.h"
#include "mswin/widgets/mw_multitext.h"
#include "pi/pi_edit.h"
#include "pi/pi_field.h"
#include "pi/pi_updates.h"

namespace {

// Normal mode: line i reads g_rows[i], or "line i" past them.
std::vector<std::string> g_rows;
int numbered_line(pi_field_rec *, int line, char *buffer, int width) {
  const std::string t = line < static_cast<int>(g_rows.size()) ? g_rows[line] : "line " + std::to_string(line);
  const int n = std::min<int>(width, static_cast<int>(t.size()));
  std::memcpy(buffer, t.data(), n);
  return n;
}

std::string g_text;  // the word-wrapped text
const char *read_text(pi_field_rec *, int offset, int *length) {
  const int size = static_cast<int>(g_text.size());
  if (offset < 0 || offset >= size) {
    *length = 0;
    return nullptr;
  }
  *length = std::min(*length, size - offset);
  return g_text.data() + offset;
}

struct Notes {
  std::vector<int> codes;
};
Notes *g_notes = nullptr;

LRESULT CALLBACK parent_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND && g_notes) g_notes->codes.push_back(HIWORD(wp));
  return DefWindowProcA(w, m, wp, lp);
}

class Multitext : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mt_register_class(GetModuleHandleA(nullptr)), 0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = parent_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MtTestParent";
    RegisterClassA(&wc);
    parent_ = CreateWindowA("MtTestParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    ShowWindow(parent_, SW_SHOW);
    g_notes = &notes_;
    g_rows.clear();
    mt_text_reader = read_text;
    HDC dc = GetDC(parent_);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ReleaseDC(parent_, dc);
    line_height_ = tm.tmHeight;
  }
  void TearDown() override {
    for (HWND w : made_) DestroyWindow(w);
    DestroyWindow(parent_);
    g_notes = nullptr;
    mt_text_reader = nullptr;
  }
  // A control of `rows` text rows (plus the 2-pixel inset on each side).
  HWND make(int last_line, int width, int rows, uint32_t flags = 0, DWORD style = MT_STYLE_MULTILINE,
            int pixels = 400) {
    mt_create_params p{sizeof p, last_line, numbered_line, nullptr, nullptr, width, flags};
    HWND w = CreateWindowA("QuorvexMultitext", "", WS_CHILD | WS_VISIBLE | style, 0, 0, pixels,
                           rows * line_height_ + 4, parent_, reinterpret_cast<HMENU>(7), GetModuleHandleA(nullptr), &p);
    if (w) made_.push_back(w);
    return w;
  }
  static int first(HWND w) { return static_cast<int>(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0)); }
  static std::pair<int, int> selection(HWND w) {
    DWORD a = 0, b = 0;
    SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {static_cast<int>(a), static_cast<int>(b)};
  }
  // The mouse held at a client point while the control scrolls: the first
  // move is sent, the control's re-posted moves (and any the system makes
  // for the pointer, which sits at the same point) are processed until none
  // is queued. Each processed move scrolls by a line or a column at most.
  int drag_to(HWND w, int x, int y) {
    POINT at{x, y};
    ClientToScreen(w, &at);
    SetCursorPos(at.x, at.y);
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    int moves = 1;
    MSG m;
    while (moves < 200 && PeekMessageA(&m, w, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
      const int line = first(w), column = GetScrollPos(w, SB_HORZ);
      m.lParam = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
      DispatchMessageA(&m);
      EXPECT_LE(std::abs(first(w) - line), 1);
      EXPECT_LE(std::abs(GetScrollPos(w, SB_HORZ) - column), 20);
      ++moves;
    }
    return moves;
  }
  int visible(HWND w) {
    RECT r{};
    SendMessageA(w, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    return (r.bottom - r.top) / line_height_;
  }

  HWND parent_ = nullptr;
  std::vector<HWND> made_;
  Notes notes_;
  int line_height_ = 16;
};

TEST_F(Multitext, NeedsItsCreationRecord) {
  EXPECT_EQ(CreateWindowA("QuorvexMultitext", "", WS_CHILD, 0, 0, 100, 40, parent_, nullptr,
                          GetModuleHandleA(nullptr), nullptr),
            nullptr);
}

TEST_F(Multitext, SingleLineWindowHasOneVisibleLine) {
  HWND w = make(0, 20, 5, 0, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(visible(w), 1);
  SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("a text longer than twenty characters"));
  EXPECT_EQ(SendMessageA(w, EM_GETLINECOUNT, 0, 0), 1);
  char out[64];
  EXPECT_EQ(SendMessageA(w, WM_GETTEXT, sizeof out, reinterpret_cast<LPARAM>(out)), 21);
  EXPECT_STREQ(out, "a text longer than t");
}

TEST_F(Multitext, TextLengthCountsTwoMoreALine) {
  HWND w = make(2, 10, 3);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0), 36);
  EXPECT_EQ(visible(w), 3);
  char out[64];
  SendMessageA(w, WM_GETTEXT, sizeof out, reinterpret_cast<LPARAM>(out));
  EXPECT_STREQ(out, "line 0    line 1    line 2    ");
}

TEST_F(Multitext, ScrollBarCountsInUnitsOfFourFor200000Lines) {
  HWND w = make(199999, 12, 10, 2u << MT_CREATE_VSCROLL_SHIFT, MT_STYLE_MULTILINE | WS_VSCROLL);
  ASSERT_NE(w, nullptr);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 199999 / 4);
  EXPECT_EQ(si.nPage, 2u);  // 10 lines / 4
  notes_.codes.clear();
  SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1000), 0);
  EXPECT_EQ(first(w), 4000);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 1000);
  ASSERT_FALSE(notes_.codes.empty());
  EXPECT_EQ(notes_.codes.back(), EN_VSCROLL);
  SendMessageA(w, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(first(w), 199990);
  SendMessageA(w, WM_VSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(first(w), 199981);
  // Lines out of view come from the owner at their own length.
  char out[32] = {};
  EXPECT_EQ(SendMessageA(w, WM_GETTEXT, 13, reinterpret_cast<LPARAM>(out)), 13);
  EXPECT_STREQ(out, "line 0line 1");
}

TEST_F(Multitext, WheelMovesThreeTwoOrOneLines) {
  struct Case {
    int rows, lines;
  };
  for (const Case c : {Case{10, 3}, Case{3, 2}, Case{2, 1}}) {
    HWND w = make(99, 10, c.rows);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(visible(w), c.rows);
    SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
    EXPECT_EQ(first(w), 2 * c.lines) << c.rows;
    SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(first(w), c.lines) << c.rows;
  }
  // Fewer lines than the view: line 0 stays first.
  HWND few = make(3, 10, 10);
  SendMessageA(few, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-360)), 0);
  SendMessageA(few, WM_VSCROLL, SB_BOTTOM, 0);
  SendMessageA(few, EM_LINESCROLL, 0, 5);
  EXPECT_EQ(first(few), 0);
}

TEST_F(Multitext, SelectionByOffsetsAndPositions) {
  HWND w = make(4, 10, 5);
  SendMessageA(w, EM_SETSEL, 27, 3);
  EXPECT_EQ(selection(w), std::make_pair(3, 27));
  int line = -1;
  EXPECT_EQ(SendMessageA(w, MTM_GETANCHOR, 0, reinterpret_cast<LPARAM>(&line)), 7);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(SendMessageA(w, MTM_GETCARET, 0, reinterpret_cast<LPARAM>(&line)), 3);
  EXPECT_EQ(line, 0);
  // A line outside the text puts the position at the end of the last line.
  SendMessageA(w, MTM_SETCARET, 4, 99);
  EXPECT_EQ(SendMessageA(w, MTM_GETCARET, 0, reinterpret_cast<LPARAM>(&line)), 10);
  EXPECT_EQ(line, 4);
  SendMessageA(w, EM_SETSEL, 0, -1);
  EXPECT_EQ(selection(w), std::make_pair(0, 50));
  // Rendering hooks: the control's own procedure answers -1.
  for (UINT m = MTM_HITCOLUMN; m <= MTM_MIRRORED; ++m) EXPECT_EQ(SendMessageA(w, m, 0, 0), -1) << m;
}

TEST_F(Multitext, ShowCaretScrollsTheCaretLineIntoView) {
  HWND w = make(49, 10, 5);
  SendMessageA(w, MTM_SETANCHOR, 2, 30);
  SendMessageA(w, MTM_SETCARET, 2, 30);
  SendMessageA(w, MTM_SHOWCARET, 0, 0);
  EXPECT_EQ(first(w), 26);
  SendMessageA(w, MTM_SETCARET, 0, 3);
  SendMessageA(w, MTM_SHOWCARET, 0, 0);
  EXPECT_EQ(first(w), 3);
  // After a scroll bar drag the caret stays out of view once.
  SendMessageA(w, WM_VSCROLL, SB_ENDSCROLL, 0);
  SendMessageA(w, EM_LINESCROLL, 0, 20);
  SendMessageA(w, MTM_SHOWCARET, 0, 0);
  EXPECT_EQ(first(w), 23);
  SendMessageA(w, MTM_SHOWCARET, 0, 0);
  EXPECT_EQ(first(w), 3);
}

TEST_F(Multitext, MouseSelectsAndDoubleClickTakesAWord) {
  HWND w = make(0, 30, 1, 0, 0);
  SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("alpha beta gamma"));
  SetFocus(w);
  HDC dc = GetDC(w);
  SIZE five{};
  GetTextExtentPoint32A(dc, "alpha", 5, &five);
  SIZE eight{};
  GetTextExtentPoint32A(dc, "alpha be", 8, &eight);
  ReleaseDC(w, dc);
  const int y = 2 + line_height_ / 2;
  // A press with Shift changes nothing.
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(2 + eight.cx, y));
  EXPECT_EQ(selection(w), std::make_pair(0, 0));
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2 + five.cx, y));
  EXPECT_EQ(GetCapture(), w);
  SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2 + eight.cx, y));
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(2 + eight.cx, y));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(selection(w), std::make_pair(5, 8));
  SendMessageA(w, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2 + eight.cx, y));
  EXPECT_EQ(selection(w), std::make_pair(6, 10));  // "beta", not the blanks around it
}

TEST_F(Multitext, ReplaceInNormalModeEditsTheVisibleRows) {
  HWND w = make(0, 12, 1, 0, 0);
  SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("hello world"));
  SendMessageA(w, EM_SETSEL, 6, 11);
  SendMessageA(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("there"));
  char out[32];
  SendMessageA(w, WM_GETTEXT, sizeof out, reinterpret_cast<LPARAM>(out));
  EXPECT_STREQ(out, "hello there ");
  EXPECT_EQ(selection(w), std::make_pair(6, 6));  // collapsed onto the anchor
  // Shorter: the freed row comes again from the owner, who has the new text.
  g_rows = {"there"};
  SendMessageA(w, EM_SETSEL, 0, 6);
  SendMessageA(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
  SendMessageA(w, WM_GETTEXT, sizeof out, reinterpret_cast<LPARAM>(out));
  EXPECT_STREQ(out, "there       ");
}

TEST_F(Multitext, WordWrapModeFollowsTheText) {
  g_text = "the quick brown fox jumps over the lazy dog\n";
  HWND w = make(0, 0, 4, MT_CREATE_WRAP, MT_STYLE_MULTILINE, 90);
  ASSERT_NE(w, nullptr);
  const int lines = static_cast<int>(SendMessageA(w, EM_GETLINECOUNT, 0, 0));
  ASSERT_GT(lines, 2);
  // The final new-line gives an empty last line.
  EXPECT_EQ(SendMessageA(w, EM_LINEINDEX, lines - 1, 0), static_cast<LRESULT>(g_text.size()));
  EXPECT_EQ(SendMessageA(w, EM_LINEFROMCHAR, 0, 0), 0);
  EXPECT_EQ(SendMessageA(w, EM_LINEFROMCHAR, g_text.size() - 1, 0), lines - 2);
  EXPECT_EQ(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(g_text.size()));
  // Offsets in and out.
  SendMessageA(w, EM_SETSEL, 4, 9);
  EXPECT_EQ(selection(w), std::make_pair(4, 9));
  int line = -1;
  EXPECT_EQ(SendMessageA(w, MTM_GETCARET, 0, reinterpret_cast<LPARAM>(&line)), 9);
  EXPECT_EQ(line, 0);
  // "quick" replaced by a long word in the text, then told to the control:
  // its lines are those of a control made on the new text.
  g_text.replace(4, 5, "extraordinarily");
  SendMessageA(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("extraordinarily"));
  HWND fresh = make(0, 0, 4, MT_CREATE_WRAP, MT_STYLE_MULTILINE, 90);
  const int count = static_cast<int>(SendMessageA(fresh, EM_GETLINECOUNT, 0, 0));
  ASSERT_EQ(SendMessageA(w, EM_GETLINECOUNT, 0, 0), count);
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(SendMessageA(w, EM_LINEINDEX, i, 0), SendMessageA(fresh, EM_LINEINDEX, i, 0)) << i;
  char a[128], b[128];
  SendMessageA(w, WM_GETTEXT, sizeof a, reinterpret_cast<LPARAM>(a));
  SendMessageA(fresh, WM_GETTEXT, sizeof b, reinterpret_cast<LPARAM>(b));
  EXPECT_STREQ(a, b);
}

TEST_F(Multitext, LinesInsertedAboveTheViewMoveItsFirstLine) {
  HWND w = make(19, 10, 5);
  SendMessageA(w, EM_LINESCROLL, 0, 10);
  ASSERT_EQ(first(w), 10);
  SendMessageA(w, MTM_LINES, 2, 3);  // above the view: the same lines, numbered 3 more
  EXPECT_EQ(first(w), 13);
  EXPECT_EQ(SendMessageA(w, EM_GETLINECOUNT, 0, 0), 23);
  SendMessageA(w, MTM_LINES, 0, -2);  // a deletion that ends above the view
  EXPECT_EQ(first(w), 11);
  EXPECT_EQ(SendMessageA(w, EM_GETLINECOUNT, 0, 0), 21);
  // In the view: the rows from there on are fetched again.
  g_rows.assign(13, "");
  g_rows.push_back("new 13");
  SendMessageA(w, MTM_LINES, 13, 1);
  EXPECT_EQ(first(w), 11);
  char out[64];
  SendMessageA(w, WM_GETTEXT, sizeof out, reinterpret_cast<LPARAM>(out));
  EXPECT_EQ(SendMessageA(w, EM_GETLINECOUNT, 0, 0), 22);
  const std::string all(out);
  EXPECT_NE(all.find("new 13"), std::string::npos);
}

TEST_F(Multitext, HorizontalScrollingAndDraggingLeft) {
  // A 30-character single line in a control a few characters wide.
  HWND w = make(0, 30, 1, 2u << MT_CREATE_HSCROLL_SHIFT, WS_HSCROLL, 60);
  SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abcdefghijklmnopqrstuvwxyz0123"));
  SetFocus(w);
  notes_.codes.clear();
  SendMessageA(w, WM_HSCROLL, SB_RIGHT, 0);
  ASSERT_FALSE(notes_.codes.empty());
  EXPECT_EQ(notes_.codes.back(), EN_HSCROLL);
  const int scrolled = GetScrollPos(w, SB_HORZ);
  EXPECT_GT(scrolled, 0);
  // Showing the caret at the end brings its column into view: the offset
  // goes back from the scroll bar's maximum but stays above 0.
  SendMessageA(w, MTM_SETANCHOR, 30, 0);
  SendMessageA(w, MTM_SETCARET, 30, 0);
  SendMessageA(w, MTM_SHOWCARET, 0, 0);
  EXPECT_GT(GetScrollPos(w, SB_HORZ), 0);
  EXPECT_LE(GetScrollPos(w, SB_HORZ), scrolled);
  // Pressing and moving left of the control scrolls a column per processed
  // move, re-posting the move until column 0 is in view.
  const int y = 2 + line_height_ / 2;
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, y));
  const int moves = drag_to(w, -20, y);
  EXPECT_GT(moves, 1);
  EXPECT_LT(moves, 200);  // it stops re-posting
  EXPECT_EQ(GetScrollPos(w, SB_HORZ), 0);
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-20), y));
  EXPECT_EQ(selection(w).first, 0);
}

TEST_F(Multitext, DraggingBelowScrollsALineAMoveToTheEnd) {
  HWND w = make(29, 10, 5);
  SetFocus(w);
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 4));
  const int moves = drag_to(w, 5, 5 * line_height_ + 40);
  EXPECT_GE(moves, 25);  // one line a move until line 29 is in view
  EXPECT_LT(moves, 200);
  EXPECT_EQ(first(w), 25);
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(5, 5 * line_height_ + 40));
  int line = -1;
  SendMessageA(w, MTM_GETCARET, 0, reinterpret_cast<LPARAM>(&line));
  EXPECT_EQ(line, 29);
}

uint32_t rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

TEST_F(Multitext, SelectionIsPaintedInTheHighlightColours) {
  HWND w = make(0, 12, 1, 0, 0, 200);
  SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abcdefghij"));
  SendMessageA(w, EM_SETSEL, 2, 5);
  RECT c;
  GetClientRect(w, &c);
  fw::test::DibCanvas canvas(c.right, c.bottom);
  SendMessageA(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc), PRF_CLIENT);
  SIZE two{}, five{};
  GetTextExtentPoint32A(canvas.dc, "ab", 2, &two);
  GetTextExtentPoint32A(canvas.dc, "abcde", 5, &five);
  const int x2 = 2 + two.cx, x5 = 2 + five.cx;
  const uint32_t highlight = rgb(GetSysColor(COLOR_HIGHLIGHT));
  int inside = 0, outside = 0, area = 0;
  for (int y = 2; y < 2 + line_height_; ++y)
    for (int x = 2; x < c.right - 2; ++x) {
      const bool lit = canvas.pixel(x, y) == highlight;
      if (x >= x2 && x < x5) {
        ++area;
        inside += lit;
      } else if (x < x2 - 1 || x > x5) {
        outside += lit;
      }
    }
  EXPECT_GT(inside, area / 2);  // the band is the highlight, less the letters
  EXPECT_EQ(outside, 0);
}

TEST_F(Multitext, ReplaceOpSelectsAndReplaces) {
  HWND w = make(0, 12, 1, 0, 0);
  SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abcdefghij"));
  mw_field_rec field{};
  field.window = w;
  pi_field_rec record{};
  record.driver_data = &field;
  // As long as what it replaces: the visible row is edited in place.
  pi_replace_request q{&record, "XYZ", 2, 5, 3};
  EXPECT_EQ(mw_text_replace(&q, 0), 0);
  char out[32];
  SendMessageA(w, WM_GETTEXT, sizeof out, reinterpret_cast<LPARAM>(out));
  EXPECT_STREQ(out, "abXYZfghij  ");
  // Without a window, or without a word-wrapped widget: -2.
  field.window = nullptr;
  EXPECT_EQ(mw_text_replace(&q, 0), -2);
  pi_text_line_bounds b{nullptr, 0, 0, 0};
  EXPECT_EQ(mw_text_line_bounds(&b, 0), -2);
  pi_text_line_move mv{nullptr, 1, 0, 0};
  EXPECT_EQ(mw_text_line_move(&mv, 0), -2);
}

// Random replacements in a word-wrapped control, each told to it as the
// presentation layer tells it (the field's text changed, then the selection
// and EM_REPLACESEL): after every one its lines and its visible rows are
// those of a control made afresh on the new text, measured with the same
// font.
TEST_F(Multitext, RandomReplacementsLeaveTheLinesOfAControlMadeAfresh) {
  std::mt19937 rng(1141);
  const char alphabet[] = "abcdefghijklm  \n";
  std::uniform_int_distribution<int> letter(0, sizeof alphabet - 2), count(0, 4);
  g_text.clear();
  for (int i = 0; i < 300; ++i) g_text.push_back(alphabet[letter(rng)]);
  HWND w = make(0, 0, 4, MT_CREATE_WRAP, MT_STYLE_MULTILINE, 90);
  ASSERT_NE(w, nullptr);
  auto lines_of = [](HWND control) {
    std::vector<LRESULT> starts;
    const LRESULT n = SendMessageA(control, EM_GETLINECOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) starts.push_back(SendMessageA(control, EM_LINEINDEX, i, 0));
    return starts;
  };
  auto rows_of = [](HWND control) {
    char text[1024] = {};
    SendMessageA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return std::string(text);
  };
  for (int round = 0; round < 400; ++round) {
    const int size = static_cast<int>(g_text.size());
    const int start = std::uniform_int_distribution<int>(0, size)(rng);
    const int removed = std::min(count(rng), size - start);
    std::string inserted;
    for (int n = count(rng); n > 0; --n) inserted.push_back(alphabet[letter(rng)]);
    SendMessageA(w, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(start + removed));
    g_text.replace(static_cast<size_t>(start), static_cast<size_t>(removed), inserted);
    SendMessageA(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(inserted.c_str()));
    HWND fresh = make(0, 0, 4, MT_CREATE_WRAP, MT_STYLE_MULTILINE, 90);
    ASSERT_NE(fresh, nullptr);
    // The fresh control shows the edited control's first line.
    SendMessageA(fresh, EM_LINESCROLL, 0, first(w));
    ASSERT_EQ(lines_of(w), lines_of(fresh)) << "round " << round;
    ASSERT_EQ(rows_of(w), rows_of(fresh)) << "round " << round;
    DestroyWindow(fresh);
    made_.pop_back();
  }
}

}  // namespace

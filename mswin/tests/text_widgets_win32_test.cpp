// Text widgets under Wine's null display driver: the test screen's text
// fields get their multitext windows with the styles their settings ask
// for; typing reaches the core field; the caret op moves focus and
// selection; selections are collapsed when the focus moves on; the drop
// target takes dropped text and answers the effect the paste had.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "foundation/keys_video.h"
#include "foundation/library.h"
#include "foundation/registers.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_widget_kinds.h"
#include "mswin/widgets/mw_multitext.h"
#include "mswin/widgets/mw_text_widgets.h"
#include "pi/access/window_stack.h"
#include "pi/pi_edit.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_mouse.h"
#include "pi/pi_records.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"

namespace {

// Bit 23, 0x800000, of app_compat_flags. MwTexts3DZor420 turns it on through compat(), and the
// height its test expects differs by two pixels from the one without it.
constexpr uint32_t kZor420 = 1u << 23;
// The value sm_input answers for function key n: pf(2) is 0x6001 + 2 * 256 = 0x6201, which F2
// gives. Tests queue F2 last and compare with pf(2) to know that the input before it was consumed.
constexpr int pf(int n) { return 0x6001 + n * 256; }

// Opens the "mwtexts" screen on a running driver for each test. The helpers go from a field's name
// to its first element's record, from there to the native window, and from the window to the
// control's state, so a test can compare what the core holds with what the control shows.
// Subclasses change the setup through compat() and three_d().
class MwTexts : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The compat flags are a global that outlives the test, so the old value is kept before
    // compat() adds its bits.
    saved_compat_ = app_compat_flags;
    // compat() is virtual and called from SetUp rather than a constructor, so a subclass's
    // override is the one that runs.
    app_compat_flags |= compat();
    // A wait for input blocks in the driver's own event step until the keys
    // the test sent arrive.
    ASSERT_TRUE(start(mwtest::measuring_driver));
    // Set after the driver has started and before the screen opens, so that the field windows are
    // created with the 3D setting already on.
    if (three_d()) mw_globals_get()->flags |= MW_F_3D_FORMS;
    ASSERT_TRUE(open_library(FW_MSWIN_SCREENS));
    ASSERT_TRUE(open_base(true));
    ASSERT_TRUE(open_screen("mwtexts"));
    // Clicks reach the fields through the presentation layer's mouse driver,
    // started by the core's mouse support.
    ASSERT_NO_FATAL_FAILURE(mwtest::start_core_mouse());
    // SendInput delivers keys to the foreground window's thread, so without this the keys from
    // send_keys could go elsewhere and a wait for input would not end.
    SetForegroundWindow(frame());
  }
  // The screen and driver go down first, still under the flags they were started with; the saved
  // flags come back after that.
  void TearDown() override {
    ScreenTest::TearDown();
    app_compat_flags = saved_compat_;
  }
  virtual uint32_t compat() const { return 0; }
  virtual bool three_d() const { return false; }
  // The record of the field's first element, or null when the name, the node or its slots are
  // missing. Callers that read through it without a check, such as place(), need a field that
  // exists on the screen.
  pi_field_rec *slot(const char *name) const {
    fld_record *f = fld_by_name(name, screen_);
    auto *n = f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr;
    return n && n->slots ? &n->slots[0] : nullptr;
  }
  HWND window(const char *name) const {
    mw_field_rec *f = mw_field_of(slot(name));
    return f ? static_cast<HWND>(f->window) : nullptr;
  }
  // The core's number of the field's first element, or 0 when there is none. Further elements are
  // reached by adding to it, as the click test does.
  int number(const char *name) const {
    pi_field_rec *r = slot(name);
    return r && r->element ? r->element->number : 0;
  }
  // The buffer starts zeroed, so a read that writes nothing comes back as an empty string rather
  // than as stray bytes.
  std::string value(const char *name) const {
    char buffer[512] = {};
    sm_getfield(buffer, number(name));
    return buffer;
  }
  static mt_state *state(HWND w) { return mt_state_of_window(w); }
  static LONG_PTR style_of(HWND w) { return GetWindowLongPtrA(w, GWL_STYLE); }
  // The core reads the keys waiting in the queue until PF2, which the test
  // queues last.
  static int run_input() {
    int codes[3];
    const int n = mw_vk_codes(VK_F2, 0, codes);
    // Gives up with -1 when F2 has no key codes or the queue refuses them. Entering sm_input
    // without the closing key would leave it waiting for input that never comes.
    if (n <= 0 || pi_queue_push_keys(codes, n) != 0) return -1;
    return sm_input(IN_AUTO);
  }
  // Each pair is a virtual key and whether it goes up. Unlike run_input, which pushes codes
  // straight into the queue, this takes the system's keyboard path through the focus window. One
  // SendInput call for the whole list keeps other input from falling between the keys.
  static void send_keys(const std::vector<std::pair<WORD, bool>> &keys) {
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
  // The caret op as the presentation layer sends it on a field's entry.
  int place(const char *name, int occurrence, int column, uint32_t flags = 0x18) {
    pi_caret_request q{flags, slot(name), occurrence, column, 0};
    return mw_driver_entry(PI_OP_CARET_PLACE, slot(name)->widget_kind, &q);
  }
  void select(HWND w, int from, int to) {
    SendMessageA(w, EM_SETSEL, static_cast<WPARAM>(from), to);
  }
  // EM_GETSEL writes both ends through the pointers; equal ends mean a bare caret with nothing
  // selected.
  static bool selected(HWND w) {
    DWORD a = 0, b = 0;
    SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return a != b;
  }

  uint32_t saved_compat_ = 0;
};

TEST_F(MwTexts, TextFieldsGetMultitextWindowsWithTheirStyles) {
  struct Case {
    const char *name;
    int kind;
    // Every bit in set must be on and every bit in clear must be off. Style bits in neither mask
    // are not checked.
    LONG_PTR set, clear;
    // visible is the number of rows the window has room for, lines the number of lines of text.
    // The wrapped field has room for three rows but holds one line.
    int visible, lines;
  } cases[] = {
      {"single", PI_WK_TEXT, MT_STYLE_PER_LINE, MT_STYLE_MULTILINE | MT_STYLE_RIGHT, 1, 1},
      {"multi", PI_WK_MULTI_TEXT, MT_STYLE_MULTILINE | MT_STYLE_PER_LINE, MT_STYLE_RIGHT, 3, 3},
      {"wrapped", PI_WK_MULTI_TEXT, MT_STYLE_MULTILINE, MT_STYLE_PER_LINE | WS_HSCROLL | MT_STYLE_RIGHT, 3, 1},
      {"right", PI_WK_TEXT, MT_STYLE_PER_LINE | MT_STYLE_RIGHT, MT_STYLE_MULTILINE, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = window(c.name);
    ASSERT_NE(w, nullptr);
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    EXPECT_STREQ(name, "QuorvexMultitext");
    EXPECT_EQ(slot(c.name)->widget_kind, c.kind);
    EXPECT_EQ(style_of(w) & c.set, c.set);
    EXPECT_EQ(style_of(w) & c.clear, 0);
    ASSERT_NE(state(w), nullptr);
    EXPECT_EQ(state(w)->visible_lines, c.visible);
    EXPECT_EQ(SendMessageA(w, EM_GETLINECOUNT, 0, 0), c.lines);
    // A word-wrapped control measures its lines in pixels itself.
    if (!(state(w)->flags & MT_F_WRAP)) {
      EXPECT_EQ(state(w)->line_width, pi_element_display_length(slot(c.name)->element));
    }
    EXPECT_EQ(state(w)->record, slot(c.name));
  }
  EXPECT_TRUE(state(window("wrapped"))->flags & MT_F_WRAP);
  EXPECT_FALSE(state(window("multi"))->flags & MT_F_WRAP);
  // The multi-line kind data: its lines, and as many visible.
  auto *x = static_cast<mw_text_extra *>(mw_field_of(slot("multi"))->extra);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->last_line, 2);
  EXPECT_EQ(x->visible, 3);
  EXPECT_GT(x->line_height, 0);
  // Three lines of ten characters read back with their line ends.
  EXPECT_EQ(SendMessageA(window("multi"), WM_GETTEXTLENGTH, 0, 0), 36);
  // The lines come from the core's text.
  char line[32] = {};
  // Asks the control's line callback directly. It answers 20, the full width asked for and not the
  // five letters of the word, so only the first five characters are compared.
  ASSERT_EQ(state(window("single"))->get_line(slot("single"), 0, line, 20), 20);
  EXPECT_EQ(std::string(line, 5), "Hello");
  // The visible row holds it for painting.
  ASSERT_NE(mt_row(state(window("single")), 0), nullptr);
  EXPECT_EQ(std::string(mt_row(state(window("single")), 0), 5), "Hello");
  // Painted: the text's colour differs from the background's.
  HWND w = window("single");
  // The window is painted into a memory bitmap and the pixels are read from there, so the check
  // does not depend on anything being visible on the display.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  RECT client{};
  GetClientRect(w, &client);
  // Made compatible with the screen, not with the memory DC: a new memory DC holds a 1 by 1
  // monochrome bitmap, and a bitmap matching that would have only two colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The background has to be erased before the client area is printed, since the bitmap's first
  // contents are undefined and the count below compares against the background colour.
  SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageA(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  // Sampled near the right edge at half height, which a five-letter text in a field of 20 columns
  // does not reach. The letters are then looked for in the left third.
  const COLORREF background = GetPixel(dc, client.right - 3, client.bottom / 2);
  int text_pixels = 0;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right / 3; ++x)
      if (GetPixel(dc, x, y) != background) ++text_pixels;
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EXPECT_GT(text_pixels, 10) << "background " << std::hex << background;
}

TEST_F(MwTexts, InsertedLinesRaiseTheKindDataAndTheControlsLines) {
  mw_field_rec *f = mw_field_of(slot("multi"));
  auto *x = static_cast<mw_text_extra *>(f->extra);
  // Three more lines move the last line from 2 to 5, in the field's kind data and in the control's
  // own state alike. If the two differed, the control and the driver would disagree about where
  // the text ends.
  ASSERT_EQ(mw_text_lines_changed(f, 1, 3), 0);
  EXPECT_EQ(x->last_line, 5);
  EXPECT_EQ(state(window("multi"))->last_line, 5);
}

TEST_F(MwTexts, ARightJustifiedFieldShowsItsCaretAtTheRightEnd) {
  HWND w = window("right");
  // A caret column equal to the display length stands just behind the last character cell. The
  // anchor is there too, so nothing is selected.
  const int dl = pi_element_display_length(slot("right")->element);
  EXPECT_EQ(state(w)->caret_column, dl);
  EXPECT_EQ(state(w)->anchor_column, dl);
  SendMessageA(w, MTM_SETANCHOR, 0, 0);
  SendMessageA(w, MTM_SETCARET, 0, 0);
  // Makes sure the caret really left the right end; otherwise the check after the reinit would
  // pass even if the reinit moved nothing.
  ASSERT_EQ(state(w)->caret_column, 0);
  ASSERT_EQ(mw_widget_reinit(mw_field_of(slot("right"))), 0);
  EXPECT_EQ(state(w)->caret_column, dl);
  // The restyle op puts a left-justified field's caret at its start.
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_RESTYLE, 0, slot("right")), 0);
  // The field started out right-justified; the op with 0 takes the right style off its window, and
  // the caret follows to column 0.
  EXPECT_EQ(style_of(w) & MT_STYLE_RIGHT, 0);
  EXPECT_EQ(style_of(w) & MT_STYLE_MULTILINE, 0);
  EXPECT_EQ(state(w)->caret_column, 0);
}

TEST_F(MwTexts, TypedCharactersReachTheCoreField) {
  // Emptied first, so that the value read at the end holds the typed letters and nothing else.
  ASSERT_EQ(sm_putfield(number("single"), ""), 0);
  ASSERT_EQ(sm_gofield(number("single")), 0);
  // The core's cursor move reaches the native focus with the flush. The keys below go to whichever
  // window has the focus, so this must come before them.
  pi_sync_flush();
  EXPECT_EQ(GetFocus(), window("single"));
  send_keys({{'Q', false}, {'Q', true}, {'W', false}, {'W', true}, {'E', false}, {'E', true}, {VK_F2, false},
             {VK_F2, true}});
  // F2 ends the input call after the three letters. No Shift was sent, so Q, W and E arrive as
  // "qwe".
  EXPECT_EQ(sm_input(IN_AUTO), pf(2));
  EXPECT_EQ(value("single"), "qwe");
}

TEST_F(MwTexts, TheCaretOpMovesFocusAndCaret) {
  ASSERT_EQ(place("multi", 2, 4), 0);
  HWND w = window("multi");
  EXPECT_EQ(GetFocus(), w);
  EXPECT_EQ(state(w)->caret_line, 1);
  EXPECT_EQ(state(w)->caret_column, 4);
  // The anchor moves along with the caret, so placing the caret leaves no selection behind.
  EXPECT_EQ(state(w)->anchor_column, 4);
  // With a button held the control's own selection stays.
  SendMessageA(w, MTM_SETANCHOR, 1, 0);
  SendMessageA(w, MTM_SETCARET, 6, 0);
  pi_caret_set_selection_bit(0);
  ASSERT_EQ(place("multi", 3, 2, 0x18 | 0x04), 0);
  EXPECT_EQ(state(w)->anchor_column, 1);
  EXPECT_EQ(state(w)->caret_column, 6);
  ASSERT_EQ(place("single", 1, 3), 0);
  EXPECT_EQ(GetFocus(), window("single"));
  EXPECT_EQ(state(window("single"))->caret_column, 3);
  // The caret rectangle is the caret's place with the font's height.
  pi_caret_rect_request rect{slot("single"), 0, 0, 0, 0};
  // The request's four sides start at 0, so a rectangle with some height and width can only have
  // been written by the op.
  ASSERT_EQ(mw_driver_entry(PI_OP_CARET_GET_POS, 0, &rect), 0);
  EXPECT_GT(rect.bottom, rect.top);
  EXPECT_GT(rect.right, rect.left);
  // The insert-mode op does nothing; hiding the cursor destroys the caret.
  EXPECT_EQ(mw_driver_entry(PI_OP_CARET_INSERT_MODE, 1, nullptr), 0);
  EXPECT_EQ(mw_driver_entry(PI_OP_CARET_VISIBILITY, 0, nullptr), 0);
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless the structure's size is filled in.
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
  EXPECT_EQ(info.hwndCaret, nullptr);
}

TEST_F(MwTexts, InDesignModeTheCaretOpAnswersMinusOne) {
  // Put on by hand and taken off again below. The last call then succeeds on the same screen,
  // which shows that the flag alone caused the -1.
  screen_->sflags |= SF_NOT_SHOWN;
  for (const char *name : {"single", "multi", "wrapped"}) EXPECT_EQ(place(name, 1, 0), -1) << name;
  screen_->sflags &= ~SF_NOT_SHOWN;
  EXPECT_EQ(place("single", 1, 0), 0);
}

// A click on a field's window makes that field current in the core: the
// second of three, a line of the multi-line text, the word-wrapped text.
TEST_F(MwTexts, AClickOnAFieldMakesItCurrent) {
  // The cursor starts in "single", and each case clicks a different element from the one the case
  // before left current. A click that did nothing would therefore fail its case.
  ASSERT_EQ(sm_gofield(number("single")), 0);
  pi_sync_flush();
  struct Case {
    const char *name;
    int line, element;  // the line clicked; the element it makes current (from the field's first)
  } cases[] = {{"multi", 0, 0}, {"multi", 1, 1}, {"wrapped", 0, 0}, {"single", 0, 0}, {"right", 0, 0}, {"multi", 2, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " line " + std::to_string(c.line));
    HWND w = window(c.name);
    ASSERT_NE(w, nullptr);
    const int y = state(w)->text_top + c.line * state(w)->line_height + state(w)->line_height / 2;
    const LPARAM at = MAKELPARAM(state(w)->text_left + 3, y);
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(w, WM_LBUTTONUP, 0, at);
    // The click only queues input; the core moves its cursor while it reads the queue up to F2.
    // The empty queue checked next shows that nothing was left behind.
    EXPECT_EQ(run_input(), pf(2));
    EXPECT_EQ(pi_queue_count(), 0);
    EXPECT_EQ(sm_getcurno(), number(c.name) + c.element);
    pi_sync_flush();
    EXPECT_EQ(GetFocus(), w);
  }
}

TEST_F(MwTexts, AMouseDragSelects) {
  HWND w = window("single");
  SetFocus(w);
  // A press at x 3, a move to x 60 with the button still down, and the release. The number of
  // columns this covers depends on the font, so the test asks only that the start lies before the
  // end.
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 5));
  SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 5));
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(60, 5));
  pi_text_selection s{};
  s.record = slot("single");
  EXPECT_EQ(wc_get_selection(&s), 1);
  EXPECT_LT(s.start_column, s.end_column);
  EXPECT_EQ(s.start_line, 0);
  // The clear op empties it, select-all takes everything.
  s.flags = PI_SEL_PRESENT;
  // The request is the one filled in above, so the op works on the selection just read.
  ASSERT_EQ(mw_driver_entry(PI_OP_SEL_CLEAR, 0, &s), 0);
  EXPECT_FALSE(selected(w));
  ASSERT_EQ(mw_driver_entry(PI_OP_SEL_ALL, 0, &s), 0);
  EXPECT_EQ(wc_get_selection(&s), 1);
  EXPECT_EQ(s.start_column, 0);
  // Select-all covers the field's full 20 columns, not just the letters of its text.
  EXPECT_EQ(s.end_column, 20);
  s.start_column = 2;
  s.end_column = 4;
  ASSERT_EQ(mw_driver_entry(PI_OP_SEL_SET, 0, &s), 0);
  DWORD a = 0, b = 0;
  // Read back from the control itself instead of through wc_get_selection. On a single line the
  // character offsets are the same as the columns.
  SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(b, 4u);
}

TEST_F(MwTexts, ShiftAndArrowsSelect) {
  ASSERT_EQ(sm_gofield(number("single")), 0);
  pi_sync_flush();
  ASSERT_EQ(GetFocus(), window("single"));
  // Shift stays down across two presses of the right arrow and is released before F2, so that F2
  // arrives unshifted.
  send_keys({{VK_SHIFT, false}, {VK_RIGHT, false}, {VK_RIGHT, true}, {VK_RIGHT, false}, {VK_RIGHT, true},
             {VK_SHIFT, true}, {VK_F2, false}, {VK_F2, true}});
  EXPECT_EQ(sm_input(IN_AUTO), pf(2));
  pi_sync_flush();
  pi_text_selection s{};
  s.record = slot("single");
  EXPECT_EQ(wc_get_selection(&s), 1);
  // Two arrow presses select two columns. The difference is compared, so the test does not depend
  // on the column where the caret began.
  EXPECT_EQ(s.end_column - s.start_column, 2);
}

TEST_F(MwTexts, TabbingAwayAndBackCollapsesTheFirstSelection) {
  HWND single = window("single"), multi = window("multi");
  SetFocus(single);
  select(single, 1, 4);
  ASSERT_TRUE(selected(single));
  SetFocus(multi);
  EXPECT_FALSE(selected(single));
  // A multi-line selection is remembered the same way.
  SendMessageA(multi, MTM_SETANCHOR, 0, 0);
  SendMessageA(multi, MTM_SETCARET, 5, 1);
  SetFocus(single);
  int line = -1;
  // The answer is the column, and the line comes back through the pointer; it starts at -1 to show
  // that it was written. Both end up at 0, where the anchor stood, not at the caret's 5 and 1.
  EXPECT_EQ(SendMessageA(multi, MTM_GETCARET, 0, reinterpret_cast<LPARAM>(&line)), 0);
  EXPECT_EQ(line, 0);
}

// A palette device over GDI's own palettes, so that the caret bitmap is made.
int caps(void *, int *size, int *reserved, int *res) {
  *size = 256;
  *reserved = 20;
  *res = 18;
  return 1;
}
// Hands out zeros for the system colours and reports the full count, so the result does not depend
// on the display's real palette.
int system_entries(void *, int, int count, uint32_t *out) {
  for (int i = 0; i < count; ++i) out[i] = 0;
  return count;
}
// Builds the palette with zeroed entries and ignores the colours passed in; set_entries is the
// callback that writes colours. The count may be at most 256, the room in the block, and a count
// of 0 becomes 1 because GDI makes no empty palette.
void *create_palette(void *, const uint32_t *, int count) {
  std::vector<char> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * 256);
  auto *lp = reinterpret_cast<LOGPALETTE *>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(count > 0 ? count : 1);
  return CreatePalette(lp);
}
int nearest(void *, void *palette, uint32_t rgb) {
  return static_cast<int>(GetNearestPaletteIndex(static_cast<HPALETTE>(palette), rgb));
}
int resize(void *, void *palette, int count) {
  return ResizePalette(static_cast<HPALETTE>(palette), static_cast<UINT>(count)) ? 1 : 0;
}
// Each 32-bit entry is taken as a PALETTEENTRY: red in the lowest byte, then green, blue and the
// flags. GDI's count of entries set becomes a plain 1 or 0.
int set_entries(void *, void *palette, int start, int count, const uint32_t *entries) {
  return SetPaletteEntries(static_cast<HPALETTE>(palette), static_cast<UINT>(start), static_cast<UINT>(count),
                           reinterpret_cast<const PALETTEENTRY *>(entries)) != 0 ? 1 : 0;
}
void destroy_palette(void *, void *palette) { DeleteObject(static_cast<HPALETTE>(palette)); }

TEST_F(MwTexts, ACaretOnADarkBackgroundIsInverted) {
  HWND w = window("single");
  SetFocus(w);
  // Without a palette the caret is a plain one.
  ASSERT_EQ(mw_caret_create(GetStockObject(BLACK_BRUSH), RGB(0, 0, 0), w, 2, 12), 0);
  EXPECT_EQ(mw_caret_bitmap(), nullptr);
  mw_palette_device device{};
  device.caps = caps;
  device.system_entries = system_entries;
  device.create = create_palette;
  device.nearest = nearest;
  device.resize = resize;
  device.set_entries = set_entries;
  device.destroy = destroy_palette;
  ASSERT_EQ(mw_palette_create_on(&device), 0);
  // The system draws a bitmap caret by XOR with what lies below it. A dark background gets its
  // complement: navy (0, 0, 128) with (255, 255, 127) shows white. A light one gets its own
  // colour: (255, 255, 192) with itself shows black. Either way the caret stands out.
  struct Case {
    COLORREF background, caret;
  } cases[] = {{RGB(0, 0, 0), RGB(255, 255, 255)},
               {RGB(0, 0, 128), RGB(255, 255, 127)},
               {RGB(255, 255, 255), RGB(255, 255, 255)},
               {RGB(255, 255, 192), RGB(255, 255, 192)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.background);
    HBRUSH brush = CreateSolidBrush(c.background);
    ASSERT_EQ(mw_caret_create(brush, c.background, w, 2, 12), 0);
    auto bitmap = static_cast<HBITMAP>(mw_caret_bitmap());
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Column 1, row 5 lies inside the caret of 2 by 12 pixels. The mask keeps the three colour
    // bytes.
    EXPECT_EQ(GetPixel(dc, 1, 5) & 0xFFFFFF, c.caret);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(brush);
  }
  // The caret goes before the palette, and the palette before the test returns, because the device
  // it was created on is a local variable.
  DestroyCaret();
  mw_palette_destroy();
}

// A data object with one CF_TEXT text.
class TextData final : public IDataObject {
 public:
  explicit TextData(std::string text) : text_(std::move(text)) {}
  // Gives out the two interfaces it has and counts a reference for each; for others it sets the
  // pointer to null, as COM requires.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (IsEqualIID(iid, IID_IDataObject) || IsEqualIID(iid, IID_IUnknown)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // Counts down but does not delete: the tests keep these objects on the stack. The count starts
  // at 1 for the test itself, and drop() checks that it is back at 1 afterwards.
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  // Each call allocates a new block holding the text and its NUL. With pUnkForRelease null the
  // block belongs to the receiver, who must free it.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC *f, STGMEDIUM *m) override {
    if (f->cfFormat != CF_TEXT || !(f->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, text_.size() + 1);
    std::memcpy(GlobalLock(g), text_.c_str(), text_.size() + 1);
    GlobalUnlock(g);
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = g;
    m->pUnkForRelease = nullptr;
    ++reads;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
  // Looks at the format alone; the storage medium is checked only in GetData.
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *f) override { return f->cfFormat == CF_TEXT ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override { return E_NOTIMPL; }
  ULONG refs_ = 1;
  // Counts the times the text was really handed over, so a test can tell a refused drop from one
  // that fetched the text and threw it away.
  int reads = 0;

 private:
  std::string text_;
};

// Plays the drag source's part by calling the drop target's methods directly, in the order OLE
// would, with no real drag running.
class MwDrops : public MwTexts {
 protected:
  // A drag over a field's window and its drop; the drop's effect comes back.
  DWORD drop(const char *name, TextData &data, DWORD keys, DWORD allowed, HRESULT *result = nullptr) {
    auto *target = static_cast<IDropTarget *>(mw_drop_target());
    HWND w = window(name);
    // The test moves no mouse, so the window under it is written here by hand.
    mw_globals_get()->window_under_mouse = w;
    RECT r{};
    GetWindowRect(w, &r);
    // Screen coordinates, as the drop interface takes them, four pixels inside the window's top
    // left corner.
    POINTL pt{r.left + 4, r.top + 4};
    // The effect goes in as what the source allows and comes out as the target's choice. It is set
    // again before each call, or the next one would see the previous answer as the allowed set.
    DWORD effect = allowed;
    // Entering and moving answer S_OK even over a field that refuses the drop; the refusal shows
    // in the effect and in the result of Drop.
    EXPECT_EQ(target->DragEnter(&data, keys, pt, &effect), S_OK);
    entered = effect;
    effect = allowed;
    EXPECT_EQ(target->DragOver(keys, pt, &effect), S_OK);
    effect = allowed;
    const HRESULT hr = target->Drop(&data, keys, pt, &effect);
    if (result) *result = hr;
    EXPECT_EQ(data.refs_, 1u) << "the target holds no data object after the drop";
    return effect;
  }
  DWORD entered = 0;
};

TEST_F(MwDrops, TheInterfaceAnswersItsIdentities) {
  auto *target = static_cast<IDropTarget *>(mw_drop_target());
  ASSERT_NE(target, nullptr);
  void *out = nullptr;
  // A successful query adds a reference, so each one is paired with a Release. The failed query
  // below adds none and must leave the pointer null.
  EXPECT_EQ(target->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, target);
  target->Release();
  EXPECT_EQ(target->QueryInterface(IID_IDropTarget, &out), S_OK);
  target->Release();
  EXPECT_EQ(target->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(mw_drop_target(), target) << "one object for every widget";
}

TEST_F(MwDrops, RegisteringAnswersTheHresultAndShutdownLetsTheTargetGo) {
  EXPECT_EQ(ole_register_drop_target(nullptr), E_INVALIDARG);
  ASSERT_NE(mw_drop_target(), nullptr);
  ole_revoke_drop_target();
  ole_revoke_drop_target();  // nothing left to let go
  // The next use makes a new one, with its one reference.
  auto *target = static_cast<IDropTarget *>(mw_drop_target());
  ASSERT_NE(target, nullptr);
  // The answer 2 shows that the new target held exactly one reference before; the Release puts it
  // back to that.
  EXPECT_EQ(target->AddRef(), 2u);
  EXPECT_EQ(target->Release(), 1u);
}

TEST_F(MwDrops, DroppedTextReachesTheFieldAndAnswersMove) {
  ASSERT_EQ(sm_putfield(number("single"), ""), 0);
  // The drop clicks the field at the drop point, which takes the cursor
  // there from another field.
  ASSERT_EQ(sm_gofield(number("multi")), 0);
  pi_sync_flush();
  const std::string multi = value("multi");
  TextData data("dropped");
  EXPECT_EQ(drop("single", data, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_MOVE));
  EXPECT_EQ(entered, static_cast<DWORD>(DROPEFFECT_MOVE));
  // Entering, moving and dropping together fetch the text once.
  EXPECT_EQ(data.reads, 1);
  // The drop has already answered, but its click and text are still waiting in the queue. The
  // field changes only when the core reads them here.
  EXPECT_EQ(run_input(), pf(2));
  EXPECT_EQ(sm_getcurno(), number("single"));
  EXPECT_EQ(value("single"), "dropped");
  EXPECT_EQ(value("multi"), multi) << "the field the cursor left";
}

TEST_F(MwDrops, CtrlCopies) {
  TextData data("abc");
  EXPECT_EQ(drop("single", data, MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(entered, static_cast<DWORD>(DROPEFFECT_COPY));
  // This test does not run the input, so the queued paste is thrown away.
  pi_queue_clear();
}

TEST_F(MwDrops, AnEntryProtectedFieldTakesNothing) {
  ASSERT_EQ(sm_1protect(number("prot"), PROT_ENTRY), 0);
  TextData data("gone");
  HRESULT hr = S_OK;
  EXPECT_EQ(drop("prot", data, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE, &hr), static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(entered, static_cast<DWORD>(DROPEFFECT_NONE));
  // The refusal comes before the text is fetched, and neither a click nor text is queued.
  EXPECT_EQ(data.reads, 0);
  EXPECT_EQ(pi_queue_count(), 0);
  EXPECT_EQ(value("prot").substr(0, 4), "keep");
}

TEST_F(MwDrops, ADropNearWhereTheDragStartedDropsNothing) {
  HWND w = window("single");
  RECT r{};
  GetWindowRect(w, &r);
  mw_globals *g = mw_globals_get();
  g->drag_source = w;
  // drop() lets go at left + 4 and top + 4, so this puts the press exactly move_threshold away on
  // both axes. That distance still counts as near.
  g->drag_press_x = r.left + 4 + g->move_threshold;
  g->drag_press_y = r.top + 4 - g->move_threshold;
  TextData data("nothing");
  HRESULT hr = S_OK;
  EXPECT_EQ(drop("single", data, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE, &hr), static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(data.reads, 0);
  EXPECT_EQ(pi_queue_count(), 0);
  // One pixel further it drops.
  g->drag_press_x += 1;
  EXPECT_EQ(drop("single", data, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE, &hr), static_cast<DWORD>(DROPEFFECT_MOVE));
  EXPECT_EQ(hr, S_OK);
  EXPECT_TRUE(g->drag_moved_away);
  // The globals would otherwise go on naming this window as the source of a drag.
  g->drag_source = nullptr;
  pi_queue_clear();
}

TEST_F(MwDrops, MoreThanTheFieldTakesAnswersCopy) {
  ASSERT_EQ(sm_putfield(number("long"), ""), 0);
  ASSERT_EQ(sm_gofield(number("long")), 0);
  TextData data(std::string(300, 'x'));
  // The field takes 255 of the 300 characters: the source must keep its text.
  EXPECT_EQ(drop("long", data, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_COPY));
  // On entry the answer is still a move, since Ctrl is up and both effects are allowed. Only the
  // drop compares the text's length with the field's room.
  EXPECT_EQ(entered, static_cast<DWORD>(DROPEFFECT_MOVE));
  // Every character is pasted; the field's length cuts the rest.
  int characters = 0;
  // Empties the queue by hand instead of running the input, because the count wanted is what was
  // pasted, not what the field would keep.
  while (pi_queue_count() > 0)
    if (pi_queue_pop() == 'x') ++characters;
  EXPECT_EQ(characters, 300);
  // Text that fits is moved.
  ASSERT_EQ(sm_putfield(number("long"), ""), 0);
  // Exactly the field's length, the largest text that still counts as taken whole.
  TextData fits(std::string(255, 'y'));
  EXPECT_EQ(drop("long", fits, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_MOVE));
  pi_queue_clear();
}

TEST_F(MwDrops, TheRoomLeftBesideTheFieldsTextDecidesTheMove) {
  // "single" holds "Hello" in 20 characters: 15 are free.
  ASSERT_EQ(sm_gofield(number("single")), 0);
  struct Case {
    std::string text;
    DWORD effect;
    // The text the field holds before the drop. The last case replaces it with 20 characters,
    // which leaves 20 - 20 = 0 free.
    std::string held = "Hello";
  } cases[] = {
      {std::string(15, 'a'), DROPEFFECT_MOVE},
      {std::string(20, 'b'), DROPEFFECT_COPY},
      {"two\r\nlines", DROPEFFECT_COPY},  // the second line is not this field's
      {"closed\r\n", DROPEFFECT_MOVE},
      {"abc", DROPEFFECT_NONE, std::string(20, 'f')},  // a full field takes nothing
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Put back for each case, and the queue is cleared after each drop, so the free room does not
    // depend on the cases before.
    ASSERT_EQ(sm_putfield(number("single"), c.held.c_str()), 0);
    TextData data(c.text);
    EXPECT_EQ(drop("single", data, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE), c.effect);
    pi_queue_clear();
  }
}

TEST_F(MwDrops, LineEndsOfDroppedTextArriveAsLineFeeds) {
  mw_globals *g = mw_globals_get();
  // Holds one of each kind: the pair after "a" becomes a line feed, the lone carriage return after
  // "b" stays, and the one at the very end is dropped.
  const char text[] = "a\r\nb\rc\r";
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  std::memcpy(GlobalLock(memory), text, sizeof text);
  GlobalUnlock(memory);
  g->drop_text = memory;
  pi_text_selection s{};
  EXPECT_EQ(mw_driver_entry(PI_OP_DROP_GET_TEXT, 0, &s), -1);  // no field
  s.record = slot("single");
  ASSERT_EQ(mw_driver_entry(PI_OP_DROP_GET_TEXT, 0, &s), 0);
  ASSERT_NE(s.text, nullptr);
  EXPECT_STREQ(s.text, "a\nb\rc");
  EXPECT_STREQ(s.separators, "\n");
  ASSERT_EQ(mw_driver_entry(PI_OP_DROP_FREE_TEXT, 0, &s), 0);
  EXPECT_EQ(s.text, nullptr);
  // The test owns this memory: the free op gave back only the converted text. The handle leaves
  // the globals before it is freed, so that they do not keep a dead one.
  g->drop_text = nullptr;
  GlobalFree(memory);
}

class MwTexts3D : public MwTexts {
 protected:
  bool three_d() const override { return true; }
};
class MwTexts3DZor420 : public MwTexts3D {
 protected:
  uint32_t compat() const override { return kZor420; }
};

// The outer height, with borders and client edge included, which is what the widget size of the
// presentation layer is compared with.
int window_height(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r.bottom - r.top;
}

TEST_F(MwTexts3D, ABorderedMultiLineTextHasAClientEdge) {
  HWND w = window("multi");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // The client edge takes the place of the plain border; the window must not have both.
  EXPECT_FALSE(style_of(w) & WS_BORDER);
  int width = 0, height = 0;
  ASSERT_EQ(pi_field_widget_size(slot("multi"), &width, &height), 0);
  // Without the compat bit the window is exactly as high as the presentation layer's size for the
  // field.
  EXPECT_EQ(window_height(w), height);
}

TEST_F(MwTexts3DZor420, ABorderedMultiLineTextIsTwoPixelsLarger) {
  HWND w = window("multi");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_FALSE(style_of(w) & WS_BORDER);
  int width = 0, height = 0;
  ASSERT_EQ(pi_field_widget_size(slot("multi"), &width, &height), 0);
  // With the bit on, the window is two pixels higher than the size the presentation layer reports,
  // so code that places things by that size must not take it for the window's own.
  EXPECT_EQ(window_height(w), height + 2);
}

}  // namespace

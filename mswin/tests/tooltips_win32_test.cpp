// The tooltip control under Wine's null display driver: a field with a tip
// registered once however often it is registered, the text request of a
// "%N" tip answered with two lines as wide as the wider, and the delay op.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "executive/screen_open.h"
#include "foundation/runtime_options.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_tooltips.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_ops.h"
#include "pi/pi_records.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/property_registry.h"

namespace {

// The second line is the longer one on purpose, so a tip width taken from the first line alone
// can't pass for the right one.
const std::string kShort = "Short";
const std::string kLong = "A rather longer second line";

// Each test gets a running driver and an open screen with two fields, "tipped" and "plain". The
// helpers look up a field's window and then question the real tooltip control by message, so the
// tests check what the control holds as well as what the driver returns.
class MwTooltips : public mwtest::ScreenTest {
 protected:
  // The order matters: the library entry must be in place before open_screen asks for "tips" by
  // name.
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(start(mwtest::refusing_driver));
    // The option reaches the layer through its hook.
    install_hooks();
    saved_option_ = sm_option(85, 1);
    fwtest::library()["tips"] = [] {
      scr_record *s = fwtest::new_screen(10, 40);
      fld_record *f = fwtest::add_field(s, 2, 2, 10, 1, "tipped");
      // String 119 is where the tip text comes from; "plain" is left without one as the
      // counterexample.
      ext_edit_set_str(&f->ext, 119, (kShort + "%N" + kLong).c_str());
      fwtest::add_field(s, 4, 2, 10, 1, "plain");
      return s;
    };
    ASSERT_TRUE(open_base());
    ASSERT_TRUE(open_screen("tips"));
  }
  void TearDown() override {
    stop_driver();
    // One test switches option 85 off, so the saved value is put back for whatever runs next.
    sm_option(85, saved_option_);
    ScreenTest::TearDown();
  }
  static HWND tip() { return static_cast<HWND>(mw_globals_get()->tooltip); }
  fld_record *field(const char *name) const { return fld_by_name(name, screen_); }
  // Goes from the field to its node, the node's first slot and that slot's window; a missing node,
  // slot list or record gives null.
  HWND window(const char *name) const {
    auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, field(name)));
    mw_field_rec *f = n && n->slots ? mw_field_of(&n->slots[0]) : nullptr;
    return f ? static_cast<HWND>(f->window) : nullptr;
  }
  static int tools() { return static_cast<int>(SendMessageA(tip(), TTM_GETTOOLCOUNT, 0, 0)); }
  // The tooltip control's text request as it sends it to the tool's window.
  static std::string ask(HWND w, LRESULT *answer) {
    NMTTDISPINFOA d{};
    d.hdr.hwndFrom = tip();
    // The tools are registered with TTF_IDISHWND, so a tool's id is its window handle.
    d.hdr.idFrom = reinterpret_cast<UINT_PTR>(w);
    d.hdr.code = TTN_NEEDTEXTA;
    *answer = SendMessageA(w, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&d));
    // The request starts zeroed, so a handler that sets no text reads as "", as does the callback
    // marker, which is not a real string pointer.
    return d.lpszText && d.lpszText != LPSTR_TEXTCALLBACKA ? d.lpszText : "";
  }
  // Widths depend on the font, so the text is measured in the one the control reports; with none
  // reported, the DC's default font stays selected.
  static int width_in_tip_font(const std::string &text) {
    HDC dc = GetDC(tip());
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(tip(), WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE s{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    if (old) SelectObject(dc, old);
    ReleaseDC(tip(), dc);
    return s.cx;
  }

  int saved_option_ = 0;
};

TEST_F(MwTooltips, OneTooltipWindowAndTheFieldWithATipRegisteredOnce) {
  ASSERT_NE(tip(), nullptr);
  char name[64] = {};
  GetClassNameA(tip(), name, sizeof name);
  EXPECT_STREQ(name, TOOLTIPS_CLASSA);
  HWND w = window("tipped");
  ASSERT_NE(w, nullptr);
  // The count is a baseline: later checks compare against it and don't assume how many tools the
  // screen has.
  const int registered = tools();
  EXPECT_GE(registered, 1);
  EXPECT_NE(field("tipped")->state_flags & MW_FS_TOOLTIP_RELAY, 0);
  EXPECT_EQ(field("plain")->state_flags & MW_FS_TOOLTIP_RELAY, 0);  // no tip: no tool
  // Registered again, by the op and by the window: no tool added.
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIPS_ADD, 0, field("tipped")), 0);
  wc_tooltip_add_tools(w);
  EXPECT_EQ(tools(), registered);
  TOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  ti.hwnd = w;
  ti.uId = reinterpret_cast<UINT_PTR>(w);
  EXPECT_TRUE(SendMessageA(tip(), TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&ti)));
  // TTF_SUBCLASS lets the control watch the window's mouse messages itself.
  EXPECT_EQ(ti.uFlags & (TTF_IDISHWND | TTF_SUBCLASS), static_cast<UINT>(TTF_IDISHWND | TTF_SUBCLASS));
  // Removed, the tools go; registered once more, they come back once.
  wc_tooltip_remove_tools(w);
  EXPECT_LT(tools(), registered);
  EXPECT_EQ(field("tipped")->state_flags & MW_FS_TOOLTIP_RELAY, 0);
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIPS_ADD, 0, field("tipped")), 0);
  EXPECT_EQ(tools(), registered);
}

TEST_F(MwTooltips, APercentNTipShowsTwoLinesAsWideAsTheWider) {
  LRESULT answer = 0;
  EXPECT_EQ(ask(window("tipped"), &answer), kShort + "\r\n" + kLong);
  EXPECT_EQ(answer, 1);
  const int wider = std::max(width_in_tip_font(kShort), width_in_tip_font(kLong));
  // Makes sure the second line really is the wider, or the next check would prove little.
  EXPECT_GT(wider, width_in_tip_font(kShort));
  EXPECT_EQ(SendMessageA(tip(), TTM_GETMAXTIPWIDTH, 0, 0), wider);
  // Tips switched off: the request is still answered, with no text.
  sm_option(85, 0);
  EXPECT_EQ(ask(window("tipped"), &answer), "");
  EXPECT_EQ(answer, 1);
}

TEST_F(MwTooltips, ATipTextNearTheEditLimitIsNotCut) {
  // 200 + 2 + 48 makes 250 characters, both with "%N" and with the CR LF that replaces it, far
  // beyond the 80 of the request's own szText buffer.
  const std::string a(200, 'a'), b(48, 'b');
  fld_record *f = field("tipped");
  ASSERT_EQ(ext_edit_set_str(&f->ext, 119, (a + "%N" + b).c_str()), 0);
  LRESULT answer = 0;
  EXPECT_EQ(ask(window("tipped"), &answer), a + "\r\n" + b);
  // Here the first line is the wider, the reverse of the test before.
  EXPECT_EQ(SendMessageA(tip(), TTM_GETMAXTIPWIDTH, 0, 0), width_in_tip_font(a));
}

TEST_F(MwTooltips, DelayRefusesZeroAndMinusTwoAndTakesMinusOne) {
  prop_access a{};
  a.property = 3330;
  // The refused values lie on both sides of -1, which is accepted below.
  for (int refused : {0, -2}) {
    a.ival = refused;
    EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIP_DELAY, 1, &a), -8) << refused;
  }
  a.ival = 700;
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIP_DELAY, 1, &a), 0);
  // Cleared first, so the 700 read back must come from the driver; second argument 1 sets, 0
  // reads.
  a.ival = 0;
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIP_DELAY, 0, &a), 0);
  EXPECT_EQ(a.ival, 700);
  a.ival = -1;
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIP_DELAY, 1, &a), 0);
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIP_DELAY, 0, &a), 0);
  EXPECT_NE(a.ival, 700);  // back to the default
  // The duration is the other delay.
  a.property = 3331;
  a.ival = 4000;
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIP_DELAY, 1, &a), 0);
  EXPECT_EQ(SendMessageA(tip(), TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 4000);
}

TEST_F(MwTooltips, StyleBitsReadAndSet) {
  int style = 0;
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIP_GET, 0, &style), 1);
  EXPECT_NE(style & TTS_ALWAYSTIP, 0);
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIP_SET, TTS_ALWAYSTIP | TTS_NOPREFIX, nullptr), 1);
  // The low word holds the control's own styles and must match exactly, so the set replaces those
  // bits and doesn't add to them.
  EXPECT_EQ(GetWindowLongPtrA(tip(), GWL_STYLE) & 0xFFFF, TTS_ALWAYSTIP | TTS_NOPREFIX);
  EXPECT_NE(GetWindowLongPtrA(tip(), GWL_STYLE) & WS_POPUP, 0);  // the high bits kept
}

}  // namespace

// Field windows of the Windows driver, under Wine's null display driver:
// the test screen with one field of each widget kind opens through the
// presentation layer; classes, styles, sizes, the field ops and the colour
// step are checked on the native windows.
// The engine's test fixtures first: the core's key names clash with
// windows.h macros.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "executive/field_values.h"
#include "executive/screen_open.h"
#include "foundation/library.h"
#include "foundation/memory.h"
#include "foundation/registers.h"
#include "foundation/runtime_options.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/images/mw_images.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_labels.h"
#include "mswin/mw_widgets.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/pi_colors.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_labels.h"
#include "pi/pi_records.h"
#include "pi/pi_updates.h"
#include "platform/images/tests/image_fixtures.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

namespace im = fw::test::images;

// The same bit positions as the compatibility word in app_compat_flags, which the driver reads
// while the tests run.
constexpr uint32_t kZor420 = 1u << 23, kTransparentLabels = 1u << 30;

// Runs each test against a real driver and the open screen "mwwidgets". SetUp puts the
// compatibility flags, pictures and working directory in place before the screen opens, because
// the widgets are made at that point. The helpers go from a field name to its presentation slot,
// its driver record and its native window, and the tests then send driver ops and look at that
// window.
class MwWidgets : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    saved_compat_ = app_compat_flags;
    // compat() is virtual and is called here, not in a constructor, so a derived fixture's bits
    // are the ones added.
    app_compat_flags |= compat();
    // The pictures of the test screen are found in the current directory.
    GetCurrentDirectoryA(sizeof cwd_, cwd_);
    write_pictures();
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.path().c_str()));
    // Widgets are measured in cells of 8 by 16 pixels here, whatever the
    // fonts, so that sizes are known.
    ASSERT_TRUE(start(mwtest::refusing_measuring_driver));
    ASSERT_TRUE(open_library(FW_MSWIN_SCREENS));
    ASSERT_TRUE(open_base());
    // Counted after the base is open and before the test screen is, so any rise above this number
    // comes from the screen.
    base_brushes_ = brush_uses();
    ASSERT_TRUE(open_screen("mwwidgets"));
  }
  // The order matters: the driver stops first, the image cache is checked next, and the
  // process-wide settings, the current directory and the compatibility flags, go back last so the
  // next test does not inherit them.
  void TearDown() override {
    // The test screen is closed as a session would close it: its labels
    // give their pictures back to the image cache, which outlives the test.
    stop_driver();
    EXPECT_EQ(img_cache_first(), nullptr) << "a picture was not given back";
    ScreenTest::TearDown();
    SetCurrentDirectoryA(cwd_);
    app_compat_flags = saved_compat_;
  }
  virtual uint32_t compat() const { return 0; }
  // Returns void because ASSERT macros need that. The button pictures are 20 by 12 and the label's
  // is 30 by 18, so a test can tell by size which sort a widget got.
  void write_pictures() {
    struct Picture {
      const char *name;
      int width, height;
    } pictures[] = {{"mwnormal.bmp", 20, 12}, {"mwpress.bmp", 20, 12}, {"mwgrey.bmp", 20, 12}, {"mwlabel.bmp", 30, 18}};
    for (const Picture &p : pictures)
      ASSERT_TRUE(im::write_file(dir_ / p.name, im::bmp(24, {}, im::pattern(p.width, p.height))));
  }
  HWND form_window() const { return static_cast<HWND>(mw_form_hwnd(pi_form_of(screen_))); }
  // Goes from the field's name on the test screen to its presentation node and gives the first
  // slot, or null when the field, its node or the slots are absent.
  pi_field_rec *slot(const char *name) const {
    fld_record *f = fld_by_name(name, screen_);
    auto *n = f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr;
    return n && n->slots ? &n->slots[0] : nullptr;
  }
  mw_field_rec *field(const char *name) const { return mw_field_of(slot(name)); }
  // Looked up afresh on each call, as tests destroy and create widgets again: a handle kept from
  // before a destroy no longer names the field's window.
  HWND window(const char *name) const {
    mw_field_rec *f = field(name);
    return f ? static_cast<HWND>(f->window) : nullptr;
  }
  static std::string class_of(HWND w) {
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
  }
  // The buffer holds 511 characters and a terminator, enough for the 400-character label a test
  // below sets.
  static std::string text_of(HWND w) {
    char text[512] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
  }
  static LONG_PTR style_of(HWND w) { return GetWindowLongPtrA(w, GWL_STYLE); }
  // The height of the whole window with its frame, not of its client area.
  static int height_of(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r.bottom - r.top;
  }
  // Total uses of the cached brushes.
  static int brush_uses() {
    // Walks the cache by index until the entry call returns nonzero and adds up the use counts. A
    // brush shared by two fields therefore counts twice, and a use not given back shows even when
    // the number of entries is unchanged.
    int total = 0, uses = 0;
    for (int i = 0; mw_gdi_entry(MW_GDI_BRUSH, i, &uses, nullptr) == 0; ++i) total += uses;
    return total;
  }

  char cwd_[MAX_PATH] = {};
  uint32_t saved_compat_ = 0;
  int base_brushes_ = 0;
};

TEST_F(MwWidgets, EachKindGetsItsClassAndStyle) {
  // mask selects the style bits to compare and bits is their expected value. Button and static
  // types are numbers within a type field, not separate flags, so they have to be compared under
  // BS_TYPEMASK or SS_TYPEMASK.
  struct Case {
    const char *field;
    int kind;
    const char *window_class;
    LONG_PTR mask, bits;
  } cases[] = {
      {"check", PI_WK_CHECK_BOX, "Button", BS_TYPEMASK, BS_CHECKBOX},
      {"radio", PI_WK_RADIO_BUTTON, "Button", BS_TYPEMASK, BS_RADIOBUTTON},
      {"toggle", PI_WK_TOGGLE_BUTTON, "Button", BS_TYPEMASK, BS_OWNERDRAW},
      {"plain", PI_WK_PUSH_BUTTON, "Button", BS_TYPEMASK, BS_PUSHBUTTON},
      {"defbtn", PI_WK_PUSH_BUTTON, "Button", BS_TYPEMASK, BS_DEFPUSHBUTTON},
      {"picbtn", PI_WK_PUSH_BUTTON, "Button", BS_TYPEMASK, BS_OWNERDRAW},
      {"stext", PI_WK_LABEL, "Static", SS_TYPEMASK, SS_LEFTNOWORDWRAP},
      {"drawn", PI_WK_DRAWN_LABEL, "Static", WS_DISABLED | SS_TYPEMASK, WS_DISABLED | SS_WHITERECT},
      {"option", PI_WK_OPTION_MENU, "ComboBox", 0x3, CBS_DROPDOWNLIST},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    pi_field_rec *r = slot(c.field);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->widget_kind, c.kind);
    HWND w = window(c.field);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(class_of(w), c.window_class);
    const LONG_PTR style = style_of(w);
    EXPECT_EQ(style & c.mask, c.bits);
    EXPECT_EQ(style & (WS_CHILD | WS_CLIPSIBLINGS), WS_CHILD | WS_CLIPSIBLINGS);
    // The border bit is absent for all nine fields at run time; the check box's design mode border
    // has a test of its own.
    EXPECT_EQ(style & WS_BORDER, 0);
    EXPECT_EQ(GetParent(w), form_window());
    EXPECT_EQ(GetDlgCtrlID(w), r->element->number);
    // The way back from a window to its records: the driver record, the element, and the
    // classification with the screen that owns it.
    EXPECT_EQ(mw_field_of_window(w), field(c.field));
    EXPECT_EQ(mw_window_element(w), r->element);
    EXPECT_TRUE(IsWindowVisible(w));
    mw_window_info info{};
    EXPECT_EQ(mw_classify_window(w, &info), r->element);
    EXPECT_EQ(info.class_code, 1);
    EXPECT_EQ(info.screen, screen_);
  }
  // The kind table: the first match, and no row for a kind it lacks.
  int rows = 0;
  const mw_widget_kind *table = mw_widget_kind_table(&rows);
  EXPECT_EQ(rows, 18);
  EXPECT_EQ(mw_widget_kind_find(PI_WK_COMBO_BOX), &table[6]);
  // 0x00200003 is WS_VSCROLL with CBS_DROPDOWNLIST, which is why the case table above compares the
  // low two bits for "option".
  EXPECT_EQ(mw_widget_kind_find(PI_WK_OPTION_MENU)->style, 0x00200003u);
  // The two misses differ: 17 has no row, so the result is null, while PI_WK_NONE has a row whose
  // window class is null. A caller has to test both.
  EXPECT_EQ(mw_widget_kind_find(17), nullptr);
  EXPECT_EQ(mw_widget_kind_find(PI_WK_NONE)->window_class, nullptr);
}

// The window text with trailing blanks cut.
std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

TEST_F(MwWidgets, LabelsAreTheFieldTextsWithTheirMnemonics) {
  EXPECT_EQ(trimmed(text_of(window("check"))), "Check");
  EXPECT_EQ(trimmed(text_of(window("stext"))), "Static text");
  // Op 0x41D with a mnemonic position: the mark before it, '&' doubled.
  ASSERT_EQ(sm_n_putfield("plain", "A&B"), 0);
  pi_sync_flush();
  const std::string shown = pi_field_text(slot("plain")->element, 0);
  // The place of "A&B" within the field's text is searched for rather than assumed, so the
  // expected strings hold whatever stands before it.
  const size_t at = shown.find("A&B");
  ASSERT_NE(at, std::string::npos);
  // The position counts unescaped characters: at + 2 is the B. The ampersand before it is doubled
  // and the mark follows, giving "A&&&B".
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_LABEL, static_cast<int>(at) + 2, slot("plain")), 0);
  EXPECT_EQ(trimmed(text_of(window("plain"))), shown.substr(0, at) + "A&&&B");
  // With -1 there is no mnemonic, so just the doubling is left: "A&&B".
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_LABEL, -1, slot("plain")), 0);
  EXPECT_EQ(trimmed(text_of(window("plain"))), shown.substr(0, at) + "A&&B");
  // A label of more than 255 characters once escaped is not cut.
  pi_text_request q{slot("status"), nullptr, 0, 0, 0};
  const std::string amps(200, '&');
  q.text = amps.c_str();
  // The index of the last character, 199 for a text of 200. Each ampersand doubles to give 400,
  // with no mark added.
  q.last = 199;
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_TEXT, PI_WK_LABEL, &q), 0);
  EXPECT_EQ(text_of(window("status")), std::string(400, '&'));
}

TEST_F(MwWidgets, APushButtonWithoutPicturesIsNativeAndTheDefaultLookIsItsStyle) {
  // A push button without pictures has no owner-draw block, so its default look can be kept
  // nowhere but in the window style.
  EXPECT_EQ(field("plain")->extra, nullptr);
  EXPECT_EQ(field("defbtn")->extra, nullptr);
  HWND plain = window("plain"), def = window("defbtn");
  // Setting the look twice must leave the same style as setting it once, and 0 must take it away
  // again.
  for (int show : {1, 1, 0}) {
    SCOPED_TRACE(show);
    ASSERT_EQ(mw_driver_entry(PI_OP_BUTTON_DEFAULT, show, slot("plain")), 0);
    EXPECT_EQ(style_of(plain) & BS_TYPEMASK, show ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
  }
  ASSERT_EQ(mw_driver_entry(PI_OP_BUTTON_DEFAULT, 0, slot("defbtn")), 0);
  EXPECT_EQ(style_of(def) & BS_TYPEMASK, BS_PUSHBUTTON);
  // With pictures the button is painted here and keeps the look in its state.
  auto *x = static_cast<wc_button_extra *>(field("picbtn")->extra);
  // BS_OWNERDRAW and BS_DEFPUSHBUTTON are two values of the same type field. Writing the default
  // style to a painted button would end its owner drawing, so the look is a bit in the block's
  // state.
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(mw_driver_entry(PI_OP_BUTTON_DEFAULT, 1, slot("picbtn")), 0);
  EXPECT_NE(x->state & WC_BUTTON_DEFAULT, 0u);
  EXPECT_EQ(style_of(window("picbtn")) & BS_TYPEMASK, BS_OWNERDRAW);
  ASSERT_EQ(mw_driver_entry(PI_OP_BUTTON_DEFAULT, 0, slot("picbtn")), 0);
  EXPECT_EQ(x->state & WC_BUTTON_DEFAULT, 0u);
}

// The border is decided when the window is made, so the mode is switched first and the widget then
// destroyed and created. The loop ends with run time, which leaves the screen shown as it was
// opened.
TEST_F(MwWidgets, ACheckBoxIsBorderedInDesignModeOnly) {
  pi_field_rec *r = slot("check");
  for (bool design : {true, false}) {
    SCOPED_TRACE(design ? "design mode" : "run time");
    if (design) screen_->sflags |= SF_NOT_SHOWN;
    else screen_->sflags &= ~SF_NOT_SHOWN;
    ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_DESTROY, 0, r), 0);
    // Destroying the widget clears the window in the driver record but keeps the record, so the
    // create that follows needs no new attach.
    EXPECT_EQ(field("check")->window, nullptr);
    ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_CREATE, PI_WK_CHECK_BOX, r), 0);
    HWND w = window("check");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ((style_of(w) & WS_BORDER) != 0, design);
    EXPECT_EQ(style_of(w) & BS_TYPEMASK, BS_CHECKBOX);
  }
}

TEST_F(MwWidgets, CheckStateFollowsTheCoreAndTheStateOp) {
  HWND w = window("check");
  EXPECT_EQ(SendMessageA(w, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // The op gets the new state as its argument and in the request as well; the test changes both
  // together.
  pi_state_request q{slot("check"), 1, 1};
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_STATE, 1, &q), 0);
  EXPECT_EQ(SendMessageA(w, BM_GETCHECK, 0, 0), BST_CHECKED);
  q.state = 0;
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_STATE, 0, &q), 0);
  EXPECT_EQ(SendMessageA(w, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // An owner-drawn toggle keeps the state in its owner-draw block.
  auto *x = static_cast<wc_button_extra *>(field("toggle")->extra);
  ASSERT_NE(x, nullptr);
  pi_state_request t{slot("toggle"), 1, 1};
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_STATE, 1, &t), 0);
  EXPECT_EQ(x->state & WC_BUTTON_CHECKED, static_cast<uint32_t>(WC_BUTTON_CHECKED));
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_STATE, 0, &t), 0);
  EXPECT_EQ(x->state & WC_BUTTON_CHECKED, 0u);
}

// The scroll bar ops, the caret op and the top op answer -14 for these kinds, while the scroll bar
// query answers 0: having no bar is an ordinary answer there.
TEST_F(MwWidgets, FixedAnswersForEveryWidget) {
  for (const char *name : {"check", "radio", "toggle", "plain", "picbtn", "stext", "drawn", "option"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(mw_driver_entry(PI_OP_WIDGET_VSCROLL_BAR, 1, slot(name)), -14);
    EXPECT_EQ(mw_driver_entry(PI_OP_WIDGET_HSCROLL_BAR, 0, slot(name)), -14);
    EXPECT_EQ(mw_driver_entry(PI_OP_SCROLL_BAR_QUERY, 0, slot(name)), 0);
    // Ops that do not apply to buttons and static texts.
    EXPECT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_CARET, 0, slot(name)), -14);
    EXPECT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_TOP, slot(name)->widget_kind, slot(name)), -14);
  }
}

TEST_F(MwWidgets, SizesPositionsAndVisibility) {
  pi_field_rec *r = slot("plain");
  HWND w = window("plain");
  int width = 0, height = 0;
  // The size the presentation layer computed is the reference; the driver must read the same
  // numbers back from the native window.
  ASSERT_EQ(pi_field_widget_size(r, &width, &height), 0);
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  pi_size_request size{r, 0, 0};
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_GET_SIZE, r->widget_kind, &size), 0);
  EXPECT_EQ(size.width_or_rows, width);
  EXPECT_EQ(size.height_or_cols, height);
  // Moves are in form coordinates, the form's scroll offsets taken off.
  auto *form = field("plain")->form;
  ASSERT_NE(form, nullptr);
  // The offsets are set by hand and no real scrolling takes place, so the expected numbers follow
  // from them: 40 - 5 = 35 across and 50 - 7 = 43 down.
  form->scroll_x = 5;
  form->scroll_y = 7;
  pi_geometry_request to{r, 40, 50};
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_POS, 0, &to), 0);
  RECT wr{};
  GetWindowRect(w, &wr);
  POINT p{wr.left, wr.top};
  ScreenToClient(form_window(), &p);
  EXPECT_EQ(p.x, 35);
  EXPECT_EQ(p.y, 43);
  pi_geometry_request at{r, 0, 0};
  // Reading adds the offsets back, 35 + 5 and 43 + 7, so a position survives a set followed by a
  // get on a scrolled form.
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_GET_POS, 0, &at), 0);
  EXPECT_EQ(at.x, 40);
  EXPECT_EQ(at.y, 50);
  // Relative to the outer window: the client area's offset is added.
  POINT origin{0, 0};
  ClientToScreen(form_window(), &origin);
  RECT outer{};
  GetWindowRect(form_window(), &outer);
  // The argument 1 asks for the position from the outer window's corner. The distance from that
  // corner to the client origin covers the frame and whatever else lies above or left of the
  // client area.
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_GET_POS, 1, &at), 0);
  EXPECT_EQ(at.x, 40 + origin.x - outer.left);
  EXPECT_EQ(at.y, 50 + origin.y - outer.top);
  form->scroll_x = form->scroll_y = 0;
  // Hidden and shown again.
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SHOW, 1, r), 0);
  // The two ops read their argument in opposite ways: PI_OP_WIDGET_SHOW with 1 hides the window,
  // and PI_OP_WIDGET_VISIBILITY with 0 shows it.
  EXPECT_FALSE(IsWindowVisible(w));
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_VISIBILITY, 0, r), 0);
  EXPECT_TRUE(IsWindowVisible(w));
  // Ops on a field without a driver record.
  pi_field_rec none{};
  pi_size_request orphan{&none, 0, 0};
  EXPECT_EQ(mw_driver_entry(PI_OP_WIDGET_GET_SIZE, PI_WK_PUSH_BUTTON, &orphan), -2);
  EXPECT_EQ(mw_driver_entry(PI_OP_WIDGET_REFRESH, 0, &none), -2);
}

TEST_F(MwWidgets, DetachFreesTheRecordAndAttachFailsWithoutMemory) {
  pi_field_rec *r = slot("radio");
  // The window goes before the record, and on the way back the record is attached before the
  // widget is created, because the window handle is kept in the record.
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_DESTROY, 0, r), 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_FIELD_DETACH, 0, r), 0);
  EXPECT_EQ(r->driver_data, nullptr);
  pi_size_request size{r, 0, 0};
  EXPECT_EQ(mw_driver_entry(PI_OP_WIDGET_GET_SIZE, r->widget_kind, &size), -2);
  EXPECT_EQ(mw_driver_entry(PI_OP_WIDGET_SHOW, 0, r), -2);
  // Just the next allocation fails. The attach must answer -1 and leave driver_data null, so that
  // the second attach starts from a clean slot and succeeds.
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(mw_driver_entry(PI_OP_FIELD_ATTACH, 0, r), -1);
  EXPECT_EQ(r->driver_data, nullptr);
  ASSERT_EQ(mw_driver_entry(PI_OP_FIELD_ATTACH, 0, r), 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_CREATE, PI_WK_RADIO_BUTTON, r), 0);
  EXPECT_NE(window("radio"), nullptr);
}

// Puts a colour text into a slot of the presentation colour record.
void set_color_text(char *&slot, int32_t &capacity, const char *text) {
  // The record owns its text, so the old one is released and a copy from the same allocator takes
  // its place. The capacity counts the terminator: "0/64/64" has 7 characters and gets 8.
  sm_ffree(slot);
  slot = sm_strdup(text);
  capacity = static_cast<int32_t>(std::strlen(text) + 1);
}

TEST_F(MwWidgets, ATransparentStaticTextKeepsItsBrushesBalanced) {
  // The flag is switched on with the screen already open; it takes effect at the next
  // PI_OP_WIDGET_SET_ATTR. TearDown restores the word.
  app_compat_flags |= kTransparentLabels;
  pi_field_rec *r = slot("stext");
  mw_field_rec *f = field("stext");
  HWND w = window("stext");
  ASSERT_NE(r->colors, nullptr);
  pi_color_rec *c = r->colors;
  c->flags |= 0x10;  // the background is the form's
  set_color_text(c->foreground, c->foreground_capacity, "0/64/64");
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_ATTR, 0, r), 0);
  ASSERT_EQ(f->transparent, 1);
  EXPECT_NE(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
  EXPECT_EQ(f->background.brush[0], GetStockObject(NULL_BRUSH));
  ASSERT_NE(f->foreground.brush[0], nullptr);
  // The count is taken with "0/64/64" in place, and the loop's last pass, i = 49, sets that colour
  // again. If a pass failed to release the brush it replaces, the total would grow with the
  // passes.
  const int before = brush_uses();
  for (int i = 0; i < 50; ++i) {
    set_color_text(c->foreground, c->foreground_capacity, i % 2 ? "0/64/64" : "128/0/0");
    ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_ATTR, 0, r), 0);
    ASSERT_NE(f->foreground.brush[0], nullptr);
  }
  EXPECT_EQ(brush_uses(), before);
  // Without transparent_labels it takes an opaque background again.
  app_compat_flags &= ~kTransparentLabels;
  // The record's 0x10 flag is still set, so it is the cleared switch alone that makes the field
  // opaque again. The background needs a colour of its own now that the form's is not used.
  set_color_text(c->background, c->background_capacity, "255/255/255");
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_ATTR, 0, r), 0);
  EXPECT_EQ(f->transparent, 0);
  EXPECT_EQ(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
  EXPECT_NE(f->background.brush[1], nullptr);
  EXPECT_NE(f->background.brush[1], GetStockObject(NULL_BRUSH));
}

TEST_F(MwWidgets, ClosingTheScreenReleasesEveryBrushItsFieldsHeld) {
  // Without this check the final comparison would also hold if the fields had never taken a brush.
  ASSERT_GT(brush_uses(), base_brushes_);
  ASSERT_EQ(sm_close_window(), 0);
  pi_sync_flush();
  EXPECT_EQ(brush_uses(), base_brushes_);
}

TEST_F(MwWidgets, APictureButtonIsTransparentOnlyForCheckRadioAndStatic) {
  mw_field_rec *f = field("picbtn");
  ASSERT_NE(f->picture, nullptr);
  // 20 is the width of the button pictures written by SetUp; the label's picture would give 30.
  EXPECT_EQ(f->picture->width, 20);
  EXPECT_EQ(f->transparent, 0);
  EXPECT_EQ(field("plain")->picture, nullptr);
}

// The label of the test screen's display text that starts with TEXT.
mw_label_rec *label_of_text(scr_record *s, const char *text) {
  // Compares just the first characters with the wanted text, so whatever follows that prefix in
  // the display text does not matter. Null when no text on the screen matches.
  for (obj_display_text *t = pi_screen_first_text(s); t; t = pi_text_next(t))
    if (std::strncmp(pi_text_chars(t), text, std::strlen(text)) == 0)
      return static_cast<mw_label_rec *>(pi_get_driver_data(pi_label_record(t)));
  return nullptr;
}

// 1 when the display knows the face.
int CALLBACK face_found(const LOGFONTA *, const TEXTMETRICA *, DWORD, LPARAM found) {
  *reinterpret_cast<bool *>(found) = true;
  // Zero ends the enumeration. The callback runs only if the face exists, so the caller's flag
  // stays false otherwise.
  return 0;
}

TEST_F(MwWidgets, ALabelWithItsOwnFontIsMadeInThatFont) {
  mw_label_rec *own = label_of_text(screen_, "Underlined"), *plain = label_of_text(screen_, "Plain label");
  ASSERT_TRUE(own && plain);
  // The font edits of the text became its font description.
  const auto *spec = reinterpret_cast<const char *>(ext_pi_get(&own->label->text->ext, 4, nullptr));
  // The description is checked before the display is asked for the font, so this part is tested
  // even where the face is not installed and the rest is skipped.
  ASSERT_NE(spec, nullptr);
  EXPECT_STREQ(spec, "Courier New-10-underline");
  bool installed = false;
  HDC dc = GetDC(nullptr);
  EnumFontsA(dc, "Courier New", face_found, reinterpret_cast<LPARAM>(&installed));
  const int pixels_per_inch = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  // Windows puts another face in place of one it lacks, so without Courier New the checks on the
  // font below would say nothing about the driver.
  if (!installed) GTEST_SKIP() << "the display has no Courier New";
  auto font = reinterpret_cast<HFONT>(SendMessageA(static_cast<HWND>(own->window), WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  EXPECT_NE(font, reinterpret_cast<HFONT>(SendMessageA(static_cast<HWND>(plain->window), WM_GETFONT, 0, 0)));
  LOGFONTA lf{};
  ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, "Courier New");
  // A negative lfHeight gives the character height without internal leading. At 96 pixels per inch
  // 10 points are 96 * 10 / 72 = 13, so the value is -13.
  EXPECT_EQ(lf.lfHeight, -(pixels_per_inch * 10 / 72));
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
}

TEST_F(MwWidgets, TheDrawingAreaPaintsThroughItsFunction) {
  mw_field_rec *f = field("drawn");
  auto *x = static_cast<mw_drawing_extra *>(f->extra);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->draw, nullptr);
  // With no draw function set the paint call answers 0, and it must not call through the null
  // pointer.
  EXPECT_EQ(mw_drawing_area_paint(f), 0);
  // Static, because a lambda turned into a plain function pointer cannot capture a local variable.
  static HWND painted = nullptr;
  x->draw = [](void *window, unsigned message, uintptr_t, intptr_t) -> intptr_t {
    painted = message == WM_PAINT ? static_cast<HWND>(window) : nullptr;
    // An arbitrary value, which must come back unchanged as the result of mw_drawing_area_paint.
    return 7;
  };
  EXPECT_EQ(mw_drawing_area_paint(f), 7);
  EXPECT_EQ(painted, window("drawn"));
}

// The same screen and set-up, with the zor420 bit on before any widget is made, so the first
// creation already follows its size rules.
class MwWidgetsZor420 : public MwWidgets {
 protected:
  uint32_t compat() const override { return kZor420; }
};

// The height each combo box is created with, seen by a CBT hook.
int g_combo_created_height = -1;
LRESULT CALLBACK watch_creation(int code, WPARAM wp, LPARAM lp) {
  // HCBT_CREATEWND arrives while the window is being created, so cy is the height the driver asked
  // for. The combo box picks its own height afterwards, and the finished window could not show
  // that number.
  if (code == HCBT_CREATEWND) {
    const CREATESTRUCTA *cs = reinterpret_cast<CBT_CREATEWNDA *>(lp)->lpcs;
    // A class may be given as an atom, a small number in place of a pointer. Its high word is
    // zero, and comparing it as a string would read an invalid address.
    if (HIWORD(reinterpret_cast<uintptr_t>(cs->lpszClass)) && lstrcmpiA(cs->lpszClass, "combobox") == 0)
      g_combo_created_height = cs->cy;
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(MwWidgetsZor420, AnOptionMenuIsTwoPixelsLowerAndReadsBackItsPresentationSize) {
  pi_field_rec *r = slot("option");
  int width = 0, height = 0;
  ASSERT_EQ(pi_field_widget_size(r, &width, &height), 0);
  // Set for this thread only and removed straight after the create, so the height recorded is that
  // of the option menu made in between.
  HHOOK hook = SetWindowsHookExA(WH_CBT, watch_creation, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_DESTROY, 0, r), 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_CREATE, PI_WK_OPTION_MENU, r), 0);
  UnhookWindowsHookEx(hook);
  // The driver asks for 2 pixels less than the presentation size under this option, and
  // PI_OP_WIDGET_GET_SIZE below adds the 2 again.
  EXPECT_EQ(g_combo_created_height, height - 2);
  HWND w = window("option");
  ASSERT_NE(w, nullptr);
  // A combo box's window is as high as its selection field: the size read
  // back is 2 more than the window's own height.
  pi_size_request size{r, 0, 0};
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_GET_SIZE, r->widget_kind, &size), 0);
  EXPECT_EQ(size.height_or_cols, height_of(w) + 2);
  EXPECT_EQ(size.width_or_rows, width);
  pi_place_request place{r, 10, 0, 0};
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_PLACE, r->widget_kind, &place), 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_GET_SIZE, r->widget_kind, &size), 0);
  // Placing the widget must not disturb the correction: the size is still the window's height plus
  // 2, not plus 4.
  EXPECT_EQ(size.height_or_cols, height_of(w) + 2);
  // A push button is made and read back at its presentation size.
  pi_field_rec *b = slot("plain");
  ASSERT_EQ(pi_field_widget_size(b, &width, &height), 0);
  // The correction belongs to the option menu. A push button under the same flag has its
  // presentation height both as a window and when read back.
  EXPECT_EQ(height_of(window("plain")), height);
  pi_size_request bs{b, 0, 0};
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_GET_SIZE, b->widget_kind, &bs), 0);
  EXPECT_EQ(bs.height_or_cols, height);
}

}  // namespace

namespace {

TEST_F(MwWidgets, HelpModeEnablesDisabledButtonsForTheClick) {
  HWND plain = window("plain"), check = window("check");
  for (const char *name : {"plain", "check"}) {
    // Disables the field on both sides: the bit in the element's flags and the native window. The
    // bits are cleared at the end.
    slot(name)->element->eflags[1] |= 0x02;
    EnableWindow(window(name), FALSE);
  }
  ASSERT_EQ(mw_driver_entry(PI_OP_HELP_MODE, 1, nullptr), 0);
  EXPECT_TRUE(IsWindowEnabled(plain));
  EXPECT_FALSE(IsWindowEnabled(check));  // a check box is not among the kinds
  ASSERT_EQ(mw_driver_entry(PI_OP_HELP_MODE, 0, nullptr), 0);
  // Leaving help mode disables the button again, as its element is still marked.
  EXPECT_FALSE(IsWindowEnabled(plain));
  for (const char *name : {"plain", "check"}) slot(name)->element->eflags[1] &= ~0x02;
}

}  // namespace

namespace {

TEST_F(MwWidgets, DecliningKindsAndKindsWithoutARowMakeNoWindow) {
  pi_field_rec *r = slot("stext");
  // The first two kinds have no window made for them, and 17 has no row in the kind table. From
  // the second round on, the destroy meets a field with no window and must still answer 0.
  for (int kind : {static_cast<int>(PI_WK_TAB_DECK), static_cast<int>(PI_WK_GRID_CELL), 17}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_DESTROY, 0, r), 0);
    // A result of 0 does not prove that a window exists: code that goes on to use the widget has
    // to look at the record's window.
    EXPECT_EQ(mw_driver_entry(PI_OP_WIDGET_CREATE, kind, r), 0);
    EXPECT_EQ(field("stext")->window, nullptr);
    EXPECT_EQ(field("stext")->extra, nullptr);
  }
  // The static text comes back with its kind.
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_CREATE, PI_WK_LABEL, r), 0);
  EXPECT_EQ(class_of(window("stext")), "Static");
}

}  // namespace

namespace {

TEST_F(MwWidgets, AScaleKindMakesASliderOverTheFieldsRange) {
  pi_field_rec *r = slot("stext");
  // The static text's field is borrowed: its label is destroyed, another kind is made on the same
  // record, and the label is created again at the end.
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_DESTROY, 0, r), 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_CREATE, PI_WK_SCALE, r), 0);
  HWND w = window("stext");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(class_of(w), "QuorvexSlider");
  auto *x = static_cast<mw_slider_extra *>(field("stext")->extra);
  ASSERT_NE(x, nullptr);
  // WM_USER + 6 asks the slider for its edit child. The record must hold the same window, and that
  // child must run through the driver's own window procedure.
  HWND edit = reinterpret_cast<HWND>(SendMessageA(w, WM_USER + 6, 0, 0));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(x->inner, edit);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC)), mw_widget_child_proc);
  // Equal bounds (none given) run from 0 to 100, on a vertical bar (the
  // field is no horizontal scale); the slider's text is its edit child's.
  HWND bar = GetDlgItem(w, 101);
  ASSERT_NE(bar, nullptr);
  // A vertical track bar has its minimum at the top, so the range is stored negated: 0 to 100
  // becomes -100 to 0, and the greatest value stands at the top.
  EXPECT_EQ(SendMessageA(bar, 0x0400 + 1 /* TBM_GETRANGEMIN */, 0, 0), -100);
  EXPECT_EQ(SendMessageA(bar, 0x0400 + 2 /* TBM_GETRANGEMAX */, 0, 0), 0);
  char text[32] = {}, own[32] = {};
  GetWindowTextA(edit, text, sizeof text);
  GetWindowTextA(w, own, sizeof own);
  // Asking the slider itself for its text gives the text of the edit child, blanks included.
  EXPECT_STREQ(own, text);
  EXPECT_STREQ(trimmed(text).c_str(), "Static text");
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_DESTROY, 0, r), 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_CREATE, PI_WK_LABEL, r), 0);
}

TEST_F(MwWidgets, AListKindListsTheOccurrencesAndTakesSeveralClicksOutsideAGroup) {
  pi_field_rec *r = slot("stext");
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_DESTROY, 0, r), 0);
  // The list routines follow the record's kind.
  r->widget_kind = PI_WK_LIST_BOX;
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_CREATE, PI_WK_LIST_BOX, r), 0);
  HWND w = window("stext");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(class_of(w), "ListBox");
  // Under this mask the value shows that multiple selection is on and extended selection is off.
  EXPECT_EQ(style_of(w) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL), LBS_MULTIPLESEL);
  auto *x = static_cast<mw_list_extra *>(field("stext")->extra);
  ASSERT_NE(x, nullptr);
  // The field has one occurrence, so both the driver's count and the native list have one row.
  EXPECT_EQ(x->count, 1);
  EXPECT_EQ(SendMessageA(w, LB_GETCOUNT, 0, 0), 1);
  char text[64] = {};
  // LB_GETTEXT is told no buffer size, so the buffer must be large enough beforehand; "Static
  // text" needs 12 bytes of the 64.
  SendMessageA(w, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Static text");
  EXPECT_GT(x->row_height, 0);
  EXPECT_EQ(x->iDisable, 0);
  EXPECT_EQ(x->held_region, nullptr);
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_DESTROY, 0, r), 0);
  // The kind goes back only after the list box is destroyed, since the list routines go by it, and
  // before the label is created.
  r->widget_kind = PI_WK_LABEL;
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_CREATE, PI_WK_LABEL, r), 0);
}

}  // namespace

// Labels and mouse input of the Windows driver under Wine's null display
// driver: a screen's display texts become static windows of its form window
// (styles, pictures, fonts, colours, destruction), and clicks on a widget
// window become the presentation layer's mouse packets.
// The engine's test fixtures first: the core's key names clash with
// windows.h macros.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "display/menus.h"
#include "executive/screen_open.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/images/mw_images.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_labels.h"
#include "mswin/mw_mouse.h"
#include "mswin/mw_widgets.h"
#include "mswin/mw_widget_proc.h"
#include "mswin/widgets/mw_widget_kinds.h"
#include "mswin/widgets/mw_multitext.h"
#include "mswin/widgets/mw_text_widgets.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/pi_labels.h"
#include "pi/pi_mouse.h"
#include "pi/pi_ops.h"
#include "pi/pi_records.h"
#include "platform/images/tests/image_fixtures.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "foundation/runtime_options.h"
#include "screen/texts_boxes.h"

namespace {

namespace im = fw::test::images;

// Attribute number under which define_screens stores the path of a picture in a display text's ext
// list.
constexpr int kPictureAttribute = 28;

// Global because the driver entry below is a plain function with no object to ask. A test that
// sets it must clear it again, since the value outlives the fixture.
bool g_greyed = false;  // the layer's answer to the greyed query

// Stands in front of the real driver entry. The greyed query is answered here only while g_greyed
// is set, then refuse_blocking may take the call, and what is left goes to mw_driver_entry. With
// g_greyed false the query takes the same path as other calls.
int driver(int op, int arg, void *data) {
  if (op == PI_OP_NOTE_GRAYED_QUERY && g_greyed) return 1;
  if (mwtest::refuse_blocking(op, arg)) return 1;
  return mw_driver_entry(op, arg, data);
}

// 1 when the display knows the face (Wine may have no "Courier New").
int CALLBACK face_found(const LOGFONTA *, const TEXTMETRICA *, DWORD, LPARAM found) {
  *reinterpret_cast<bool *>(found) = true;
  // Zero ends the enumeration: one match is enough.
  return 0;
}
bool face_installed(const char *face) {
  // EnumFontsA does not call back for a face it cannot find, so the initial false is then the
  // answer.
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontsA(dc, face, face_found, reinterpret_cast<LPARAM>(&found));
  ReleaseDC(nullptr, dc);
  return found;
}

// A text's own font, as a screen stores it: font edits, from which the
// font description is made when the window is made.
void name_font(obj_display_text *t, const char *face, int tenths, bool underline) {
  // The font handle is only a carrier. Its attributes are written to the text's ext list as edits
  // and the handle is freed at once, so the text keeps the edits and not the handle.
  const int h = obj_font_new();
  obj_font_set(h, FONT_A_NAME, face, FONT_A_SIZE, tenths, FONT_A_UNDERLINE, underline ? 1 : 0, 0);
  obj_font_to_edits(h, &t->ext);
  obj_font_free_any(h);
}

// Base fixture for tests that need real form windows. It starts the driver with the hook above and
// opens the base screen; a derived class registers its own screens in define_screens, and its
// tests open them by name with open().
class MwDriverScreens : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(start(driver));
    // Called from SetUp and not from a constructor, so the derived override runs. It only
    // registers builders; the screens are built when a test opens them.
    define_screens();
    ASSERT_TRUE(open_base());
    // Marks where TearDown stops closing windows.
    base_ = pi_current_screen();
  }
  void TearDown() override {
    // The windows a test opened are closed as a session closes them: their
    // labels give their pictures back to the image cache, which outlives
    // the test.
    for (int i = 0; started_ && base_ && i < 8 && pi_current_screen() && pi_current_screen() != base_; ++i) {
      // The loop is bounded at eight rounds, so a window that refuses to close cannot hang the
      // run. The started_ and base_ guards matter because gtest runs TearDown even when an
      // assertion in SetUp failed.
      EXPECT_EQ(sm_close_window(), 0);
      pi_sync_flush();
    }
    // The driver stops before the cache is looked at, so that pictures released by the stop also
    // count as given back.
    stop_driver();
    EXPECT_EQ(img_cache_first(), nullptr) << "a picture was not given back";
    mw_mouse_set_hold(0);
    menu_popup_pending_clear();  // the key reader would have cleared it
    ScreenTest::TearDown();
  }
  virtual void define_screens() {}
  // Goes from the screen to the layer's form and from there to the driver's window.
  static HWND window_of(scr_record *s) { return static_cast<HWND>(mw_form_hwnd(pi_form_of(s))); }
  scr_record *open(const char *name) {
    // A failed open is reported but not fatal, as ASSERT cannot be used in a function that returns
    // a value. The caller would then get whatever screen is current.
    EXPECT_EQ(sm_r_window(name, 0, 0), 0);
    scr_record *s = pi_current_screen();
    pi_sync_flush();
    return s;
  }
  static std::string class_of(HWND w) {
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
  }
  static std::string text_of(HWND w) {
    char text[512] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
  }
  // Two steps: the display text leads to the layer's label record, whose driver data is the
  // Windows record. Null means that the layer has no record or the driver attached nothing, so
  // tests check the result before using it.
  static mw_label_rec *label_of(obj_display_text *t) {
    pi_label_rec *l = pi_label_record(t);
    return l ? static_cast<mw_label_rec *>(pi_get_driver_data(l)) : nullptr;
  }
  // Outer size of the window, borders included. If the window is gone the rectangle stays zeroed
  // and the size reads 0 by 0.
  static SIZE size_of(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
  scr_record *base_ = nullptr;
};

// One screen with five texts: a plain one, one with a picture, a Courier New pair that differs
// only in the underline, and one that is given a larger font by its test.
class MwLabels : public MwDriverScreens {
 protected:
  void define_screens() override {
    picture_path_ = dir_ / "pic.bmp";
    // The 23 by 17 size is what the picture label's window must measure later.
    ASSERT_TRUE(im::write_file(picture_path_, im::bmp(24, {}, im::pattern(23, 17))));
    // The builder runs when "labels" is opened, so the text pointers below are null until then. It
    // captures this, so it must not run after the fixture is gone.
    fwtest::library()["labels"] = [this]() {
      scr_record *s = fwtest::new_screen(12, 60);
      plain_ = scr_display_text_new(s, 1, 2, 5, 7 | B_INHERITED, "Name:");  // the form's background
      picture_ = scr_display_text_new(s, 3, 2, 3, 7, "Pic");
      ext_pi_set(&picture_->ext, kPictureAttribute, 1, picture_path_.c_str());
      courier_ = scr_display_text_new(s, 5, 2, 6, 7, "Courier");
      name_font(courier_, "Courier New", 100, false);
      // Same text, face and size as courier_, so a difference in height between the two can only
      // come from the underline.
      underlined_ = scr_display_text_new(s, 7, 2, 6, 7, "Courier");
      name_font(underlined_, "Courier New", 100, true);
      big_ = scr_display_text_new(s, 9, 2, 7, 7, "Big one");
      return s;
    };
  }
  std::string picture_path_;
  obj_display_text *plain_ = nullptr, *picture_ = nullptr, *courier_ = nullptr, *underlined_ = nullptr,
                   *big_ = nullptr;
};

TEST_F(MwLabels, DisplayTextsBecomeStaticWindowsOfTheirForm) {
  scr_record *s = open("labels");
  HWND form = window_of(s);
  ASSERT_NE(form, nullptr);
  mw_label_rec *plain = label_of(plain_);
  ASSERT_NE(plain, nullptr);
  HWND w = static_cast<HWND>(plain->window);
  ASSERT_TRUE(IsWindow(w));
  EXPECT_EQ(class_of(w), "Static");
  EXPECT_EQ(GetParent(w), form);
  EXPECT_EQ(GetDlgCtrlID(w), 0);
  // The window property leads from the window back to its record. mw_label_destroy with flag 1
  // must cut this link.
  EXPECT_EQ(mw_get_window_prop(w, 0), plain);
  // WS_VISIBLE is masked out because showing the window is a separate matter, checked at the end
  // of this test.
  EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VISIBLE), 0x4400008C);
  EXPECT_EQ(text_of(w), "Name:");
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC)), mw_label_proc);
  // A static control without SS_NOTIFY answers HTTRANSPARENT, which lets the mouse fall through to
  // the window behind. HTCLIENT therefore shows that the label's own procedure answers and the
  // label can be hit.
  EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, 0), HTCLIENT);
  // Without a stored size the text is measured in the form's font.
  SIZE text{};
  HDC dc = GetDC(w);
  // The font has to be selected before measuring, or the extent would be that of the context's
  // default font. The old object goes back in before the context is released.
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(plain->font));
  GetTextExtentPoint32A(dc, "Name:", 5, &text);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  const SIZE got = size_of(w);
  EXPECT_EQ(got.cx, text.cx);
  EXPECT_EQ(got.cy, text.cy);
  // The layer placed it: shown at its position.
  pi_geometry_request pos{pi_label_record(plain_), 0, 0};
  ASSERT_EQ(mw_label_get_pos(&pos, 0), 0);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_GE(pos.x, 0);
  EXPECT_GT(pos.y, 0);
}

TEST_F(MwLabels, APictureLabelTakesItsPicturesSize) {
  open("labels");
  mw_label_rec *r = label_of(picture_);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->picture, nullptr);
  HWND w = static_cast<HWND>(r->window);
  // Only the child and sibling-clipping bits remain. The low style bits that the plain text label
  // carries are absent here.
  EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VISIBLE), WS_CHILD | WS_CLIPSIBLINGS);
  const SIZE got = size_of(w);
  EXPECT_EQ(got.cx, 23);
  EXPECT_EQ(got.cy, 17);
  // A picture makes the label transparent: no background of its own.
  EXPECT_TRUE(r->transparent);
  EXPECT_TRUE(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
}

TEST_F(MwLabels, AnUnderlinedCourierNewLabelIsOnePixelHigher) {
  // Without the face Windows would substitute another one, and the one-pixel rule for Courier New
  // could not be checked.
  if (!face_installed("Courier New")) GTEST_SKIP() << "the display has no Courier New";
  open("labels");
  mw_label_rec *plain = label_of(courier_), *underlined = label_of(underlined_);
  ASSERT_TRUE(plain && underlined);
  ASSERT_NE(plain->font_desc, nullptr);
  ASSERT_NE(underlined->font_desc, nullptr);
  // Shows that the underline survived the way from font edits to the description made with the
  // window.
  EXPECT_EQ(underlined->font_desc->underline, 1);
  const SIZE a = size_of(static_cast<HWND>(plain->window)), b = size_of(static_cast<HWND>(underlined->window));
  EXPECT_EQ(b.cx, a.cx);
  EXPECT_EQ(b.cy, a.cy + 1);
}

TEST_F(MwLabels, ALabelIsMeasuredInItsOwnFont) {
  scr_record *s = open("labels");
  mw_label_rec *r = label_of(big_);
  ASSERT_NE(r, nullptr);
  // The label's own font: 24 points, far from the application font.
  mw_logfont lf{};
  ASSERT_EQ(mw_font_spec_to_logfont(&lf, "Tahoma-24"), 1);
  // Acquired by description, and released by the same description in Restore below, so lf has to
  // be kept until then.
  void *own = mw_font_acquire(&lf);
  ASSERT_NE(own, nullptr);
  void *kept = r->font;
  r->font = own;
  // Puts the label's former font back when the test ends, also when a failed ASSERT returns early.
  // The screen is closed in TearDown, which comes later, so by then the label holds the font it
  // was made with.
  struct Restore {
    mw_label_rec *r;
    void *font;
    mw_logfont lf;
    ~Restore() {
      r->font = font;
      mw_font_release(&lf);
    }
  } restore{r, kept, lf};
  // Selector 103 takes a label record and finds its font, while 102 below takes a font handle
  // directly. Both ways must end at the same font.
  EXPECT_EQ(mw_font_of_object(103, r), own);
  int cw = 0, ch = 0, app_cw = 0, app_ch = 0, got_cw = 0, got_ch = 0;
  ASSERT_EQ(mw_font_metrics(102, r->font, &cw, &ch, nullptr), 0);
  ASSERT_EQ(mw_font_metrics(102, mw_globals_get()->app_font, &app_cw, &app_ch, nullptr), 0);
  // Guards the checks that follow: if both fonts had the same width, a result taken from the
  // application font would pass unnoticed.
  ASSERT_GT(cw, app_cw) << "24 points against the application font";
  ASSERT_EQ(mw_font_metrics(103, r, &got_cw, &got_ch, nullptr), 0);
  EXPECT_EQ(got_cw, cw);
  EXPECT_EQ(got_ch, ch);
  pi_label_rec *l = pi_label_record(big_);
  // Character units in the label's font, across and down.
  for (int across : {0, 1}) {
    // The operation's argument chooses the direction: 0 converts with the character width, 1 with
    // the height. With cw = 12 and ch = 29, three units give 36 and 87 pixels.
    pi_unit_request u{pi_form_of(s), nullptr, l, {3.0f, PI_UNIT_C}, 0};
    ASSERT_EQ(mw_driver_entry(PI_OP_UNITS_TO_PIXELS, across, &u), 0);
    EXPECT_EQ(u.result, 3 * (across ? ch : cw)) << across;
  }
  // The cells a width holds, in the label's characters.
  pi_object_cells_request c{3, l, static_cast<int16_t>(20 * cw), 0, 0, 0, 0};
  ASSERT_EQ(mw_driver_entry(PI_OP_OBJECT_CELLS, 0, &c), 0);
  EXPECT_EQ(c.columns, 20);
  // The text's size in the label's font, from the form's or (old sizing) the screen's context.
  SIZE text{};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(r->font));
  GetTextExtentPoint32A(dc, "Big one", 7, &text);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  for (uint32_t compat : {0u, 1u << 23}) {
    // The flag is global, so it is set only around the one call and cleared before the results are
    // compared. In the round with 0 both operations change nothing. The size must be the same in
    // both rounds.
    app_compat_flags |= compat;
    pi_text_size_request t{l, 0, 0};
    EXPECT_EQ(mw_driver_entry(PI_OP_TEXT_SIZE, 0, &t), 0);
    app_compat_flags &= ~compat;
    EXPECT_EQ(t.width, text.cx) << compat;
    EXPECT_EQ(t.height, text.cy) << compat;
  }
}

TEST_F(MwLabels, AClosingFormKeepsTheWindowsButTheyNoLongerLeadToTheRecords) {
  open("labels");
  mw_label_rec *r = label_of(plain_);
  ASSERT_NE(r, nullptr);
  HWND w = static_cast<HWND>(r->window);
  pi_label_rec *l = pi_label_record(plain_);
  // With flag 1 the window stays, but its property and procedure are taken away. Messages that
  // still arrive before the form destroys it then cannot reach a record that may already be gone.
  ASSERT_EQ(mw_label_destroy(l, 1), 0);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_EQ(mw_get_window_prop(w, 0), nullptr);
  EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC)), mw_label_proc);
  // Without the flag the window goes.
  mw_label_rec *other = label_of(courier_);
  HWND v = static_cast<HWND>(other->window);
  ASSERT_EQ(mw_label_destroy(pi_label_record(courier_), 0), 0);
  EXPECT_FALSE(IsWindow(v));
  // The record outlives its window and holds null in its place, which is how the size request
  // below can answer -2 instead of asking a dead handle.
  EXPECT_EQ(other->window, nullptr);
  pi_geometry_request size{pi_label_record(courier_), 0, 0};
  EXPECT_EQ(mw_label_get_size(&size, 0), -2);
}

TEST_F(MwLabels, ClosingTheScreenGivesEveryBrushAndFontBack) {
  // The baseline is taken with the base screen already open, so its own brushes and fonts are not
  // counted against the labels.
  const int brushes = mw_gdi_in_use(MW_GDI_BRUSH), fonts = mw_gdi_in_use(MW_GDI_FONT);
  open("labels");
  ASSERT_EQ(sm_close_window(), 0);
  // Work still pending from the close has to run before the counts are compared.
  pi_sync_flush();
  EXPECT_EQ(mw_gdi_in_use(MW_GDI_BRUSH), brushes);
  EXPECT_EQ(mw_gdi_in_use(MW_GDI_FONT), fonts);
}

// Labels and fields whose background is inherited take the form's colour,
// or inside a coloured box the box's; a transparent box passes its form's on.
class MwInheritedBackgrounds : public MwDriverScreens {
 protected:
  // Stores a colour edit as a byte 1, the text, and its terminating NUL. For "10/20/30" that is 1
  // + 8 + 1 = 10 bytes, hence size() + 1.
  static void set_background(ext_node **ext, const char *rgb) {
    const std::string text = std::string("\1") + rgb;
    ASSERT_EQ(ext_edit_set(ext, ED_BG_COLOR, text.c_str(), static_cast<int>(text.size() + 1)), 0);
  }
  // Sets the bit on each occurrence, since the attribute belongs to the element and not to the
  // field.
  static void inherit(fld_record *f) {
    for (int i = 0; i < f->n_elems; ++i) f->elems[i].attr |= B_INHERITED;
  }
  void define_screens() override {
    fwtest::library()["inherit"] = [this]() {
      scr_record *s = fwtest::new_screen(16, 70);
      set_background(&s->ext, "10/20/30");
      obj_box *box = scr_box_new(s, 6, 20, 12, 60, 7);
      // Replaces only the kind bits and keeps the other box flags.
      box->bflags = (box->bflags & ~BF_KIND_BITS) | BF_BOX;
      set_background(&box->ext, "200/100/50");
      obj_box *clear = scr_box_new(s, 6, 2, 12, 16, 7);  // no colour of its own
      clear->bflags = (clear->bflags & ~BF_KIND_BITS) | BF_BOX;
      form_label_ = scr_display_text_new(s, 1, 2, 5, 7 | B_INHERITED, "Form:");
      box_label_ = scr_display_text_new(s, 7, 22, 5, 7 | B_INHERITED, "Box:");
      clear_label_ = scr_display_text_new(s, 7, 4, 5, 7 | B_INHERITED, "Clr:");
      inherit(fwtest::add_field(s, 2, 2, 8, 1, "outer", WT_CHECK));
      inherit(fwtest::add_field(s, 9, 22, 8, 1, "inner", WT_CHECK));
      // Comes last, after the background edits and inherited bits it has to take into account are
      // in place.
      scr_colors_refresh(s);
      return s;
    };
  }
  // Looks only at the first slot, which is enough for fields of one occurrence. A missing link in
  // the chain gives null, which the callers assert on.
  static HWND field_window(scr_record *s, const char *name) {
    fld_record *f = fld_by_name(name, s);
    auto *n = f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr;
    mw_field_rec *r = n && n->slots ? mw_field_of(&n->slots[0]) : nullptr;
    return r ? static_cast<HWND>(r->window) : nullptr;
  }
  // The colour of the brush the form hands a control to paint its background.
  static COLORREF painted_background(HWND control) {
    HDC dc = GetDC(control);
    // mw_control_colors also sets the context's background colour, so GetBkColor must be read
    // after it and before the context is released.
    const auto brush = reinterpret_cast<HBRUSH>(mw_control_colors(dc, control, 0));
    const COLORREF back = GetBkColor(dc);
    ReleaseDC(control, dc);
    LOGBRUSH lb{};
    // No brush, or one that cannot be read, gives CLR_INVALID, which equals none of the colours
    // expected by the tests.
    if (!brush || GetObjectA(brush, sizeof lb, &lb) != sizeof lb) return CLR_INVALID;
    // The brush fills the control and the background colour fills the cells behind the characters.
    // If they differed, the text would stand on a patch of another colour.
    EXPECT_EQ(lb.lbColor, back);
    return lb.lbColor;
  }
  obj_display_text *form_label_ = nullptr, *box_label_ = nullptr, *clear_label_ = nullptr;
};

TEST_F(MwInheritedBackgrounds, LabelsAndFieldsPaintWithTheColourTheyInherit) {
  scr_record *s = open("inherit");
  ASSERT_NE(window_of(s), nullptr);
  // A label without a record becomes a null window in the table, so the loop reports it by name
  // instead of dereferencing null.
  struct Case {
    const char *what;
    HWND window;
    COLORREF colour;
  } cases[] = {
      {"label on the form", label_of(form_label_) ? static_cast<HWND>(label_of(form_label_)->window) : nullptr,
       RGB(10, 20, 30)},
      {"label in the box", label_of(box_label_) ? static_cast<HWND>(label_of(box_label_)->window) : nullptr,
       RGB(200, 100, 50)},
      {"label in the clear box", label_of(clear_label_) ? static_cast<HWND>(label_of(clear_label_)->window) : nullptr,
       RGB(10, 20, 30)},
      {"field on the form", field_window(s, "outer"), RGB(10, 20, 30)},
      {"field in the box", field_window(s, "inner"), RGB(200, 100, 50)},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(c.window && IsWindow(c.window)) << c.what;
    EXPECT_EQ(painted_background(c.window), c.colour) << c.what;
  }
}

// A greyed widget paints on the grey brush, a text-like one as well.
TEST_F(MwInheritedBackgrounds, AGreyedWidgetPaintsOnTheGreyBrush) {
  scr_record *s = open("inherit");
  HWND w = field_window(s, "inner");
  ASSERT_TRUE(w);
  mw_field_rec *f = mw_field_of_window(w);
  ASSERT_TRUE(f && f->record);
  // Kept so that the field has its real kind again when the screen is closed.
  const int kind = f->record->widget_kind;
  for (int as : {kind, 4}) {  // its own kind, then a text-like one
    f->record->widget_kind = static_cast<decltype(f->record->widget_kind)>(as);
    g_greyed = true;
    EXPECT_EQ(painted_background(w), GetSysColor(COLOR_BTNFACE)) << as;
    g_greyed = false;
    // Checked again after clearing g_greyed: the grey must not stick, and the field must return to
    // the colour it inherits from its box.
    EXPECT_EQ(painted_background(w), RGB(200, 100, 50)) << as;
  }
  f->record->widget_kind = kind;
}

class MwTransparentLabels : public MwLabels {
 protected:
  void SetUp() override {
    MwLabels::SetUp();
    // Set before the test opens "labels", because the labels made by that open are expected to be
    // transparent. It is cleared in TearDown as the flags are global and would carry over to later
    // tests.
    app_compat_flags |= MW_TRANSPARENT_LABELS;
  }
  void TearDown() override {
    app_compat_flags &= ~static_cast<uint32_t>(MW_TRANSPARENT_LABELS);
    MwLabels::TearDown();
  }
};

TEST_F(MwTransparentLabels, ADefaultBackgroundHasNoBrushAndTheBrushesStayBalanced) {
  open("labels");
  mw_label_rec *r = label_of(plain_);
  ASSERT_NE(r, nullptr);
  HWND w = static_cast<HWND>(r->window);
  EXPECT_TRUE(r->transparent);
  EXPECT_TRUE(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  EXPECT_EQ(r->background.brush[0], GetStockObject(NULL_BRUSH));
  // The form answers its colour message with the hollow brush.
  HDC dc = GetDC(w);
  // 12345 is a marker passed in as the third argument: getting the hollow brush back shows that
  // the function chose its own answer and did not return the marker.
  EXPECT_EQ(mw_control_colors(dc, w, 12345), reinterpret_cast<intptr_t>(GetStockObject(NULL_BRUSH)));
  ReleaseDC(w, dc);
  // Colour refreshes take and give back the same brushes.
  pi_label_rec *l = pi_label_record(plain_);
  const int brushes = mw_gdi_in_use(MW_GDI_BRUSH);
  // Repeated so that an imbalance adds up: one brush lost per refresh would show as a difference
  // of 50. The pending bits are set anew in each round, so no round relies on what the one before
  // left there.
  for (int i = 0; i < 50; ++i) {
    l->pending = PI_LU_COLORS;
    ASSERT_EQ(mw_label_set_text(l, 0), 0);
  }
  l->pending = 0;
  EXPECT_EQ(mw_gdi_in_use(MW_GDI_BRUSH), brushes);
  EXPECT_TRUE(r->transparent);
}

// Clicks on the push button window of a field, subclassed by the widget code.
class MwMouse : public MwDriverScreens {
 protected:
  void define_screens() override {
    fwtest::library()["buttons"] = [this]() {
      scr_record *s = fwtest::new_screen(12, 60);
      button_field_ = fwtest::add_field(s, 2, 2, 8, 1, "press", WT_PUSH);
      return s;
    };
  }
  // Opens "buttons" and follows its field to the button window, then puts the window at a known
  // place. The queue and the pending flag are cleared last, so that nothing left from opening the
  // screen is taken for a test's click.
  void SetUp() override {
    MwDriverScreens::SetUp();
    screen_ = open("buttons");
    ASSERT_NE(screen_, nullptr);
    HWND form = window_of(screen_);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(button_field_, nullptr);
    fld_element *e = &button_field_->elems[0];
    record_ = static_cast<pi_field_rec *>(pi_field_record(e));
    ASSERT_NE(record_, nullptr);
    ASSERT_EQ(record_->widget_kind, PI_WK_PUSH_BUTTON);
    number_ = e->number;
    mw_field_rec *f = mw_field_of(record_);
    ASSERT_NE(f, nullptr);
    button_ = static_cast<HWND>(f->window);
    ASSERT_TRUE(IsWindow(button_));
    ASSERT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(button_, GWLP_WNDPROC)), mw_widget_proc);
    // A fixed size of 80 by 24 gives the tests' client coordinates their meaning: 5,5 lies inside
    // the button and 200,5 outside.
    MoveWindow(button_, 10, 10, 80, 24, TRUE);
    ShowWindow(button_, SW_SHOWNA);
    ASSERT_EQ(pi_mouse_driver(3, nullptr), 0);  // the mouse driver is active
    pi_queue_clear();
    mw_globals_get()->flags &= ~MW_F_MOUSE_PENDING;
  }
  struct Packet {
    int key, field, flags;
  };
  // The mouse packets queued, in order; other words stop the reading.
  static std::vector<Packet> packets() {
    std::vector<Packet> out;
    // A packet is nine words, the key and eight more, so fewer than nine cannot be a whole one.
    // The element number is w[2] and the button flags are w[6]. A word that is not a mouse key is
    // consumed and ends the reading.
    while (pi_queue_count() >= 9) {
      const int key = pi_queue_pop();
      if (key != PI_MOUSE_KEY && key != PI_MOUSE_DOUBLE_KEY) break;
      int w[8];
      for (int &v : w) v = pi_queue_pop();
      out.push_back({key, w[2], w[6]});
    }
    return out;
  }
  void send(UINT m, WPARAM keys, int x, int y) { SendMessageA(button_, m, keys, MAKELPARAM(x, y)); }
  fld_record *button_field_ = nullptr;
  pi_field_rec *record_ = nullptr;
  int number_ = 0;
  HWND button_ = nullptr;
};

TEST_F(MwMouse, DownUpDoubleClickUpGivesPressReleaseDoublePressAndNothing) {
  send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
  send(WM_LBUTTONUP, 0, 5, 5);
  send(WM_LBUTTONDBLCLK, MK_LBUTTON, 5, 5);
  send(WM_LBUTTONUP, 0, 5, 5);
  const auto p = packets();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].key, PI_MOUSE_KEY);
  // Bit 1 says that the button is down and bit 0 that this is a double click. The sequence
  // therefore reads 2, 0, 3, and the fourth message, the release after the double click, adds no
  // packet.
  EXPECT_EQ(p[0].flags & 0x3, 0x2);  // button 1 down
  EXPECT_EQ(p[0].field, number_);
  EXPECT_EQ(p[1].key, PI_MOUSE_KEY);
  EXPECT_EQ(p[1].flags & 0x3, 0);    // released
  EXPECT_EQ(p[1].field, number_);
  EXPECT_EQ(p[2].key, PI_MOUSE_DOUBLE_KEY);
  EXPECT_EQ(p[2].flags & 0x3, 0x3);  // double click, button 1 down
  EXPECT_EQ(mw_globals_get()->flags & MW_F_MOUSE_PENDING, 0u);
}

TEST_F(MwMouse, AReleaseOutsideThePushButtonHasNoElement) {
  send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
  // A pressed button holds the mouse capture, so Windows sends it the release even when the
  // pointer has left it. At x = 200 the pointer is beyond the 80-pixel width, and the packet
  // carries 0 for the element.
  send(WM_LBUTTONUP, 0, 200, 5);
  const auto p = packets();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].field, number_);
  EXPECT_EQ(p[1].flags & 0x2, 0);
  EXPECT_EQ(p[1].field, 0);
}

TEST_F(MwMouse, AMoveWithoutAButtonSendsNothingAndARightClickAsksForThePopup) {
  send(WM_MOUSEMOVE, 0, 6, 6);
  EXPECT_EQ(pi_queue_count(), 0);
  send(WM_RBUTTONDOWN, MK_RBUTTON, 6, 6);
  send(WM_RBUTTONUP, 0, 6, 6);
  std::vector<int> words;
  while (pi_queue_count() > 0) words.push_back(pi_queue_pop());
  // Other words may come before the popup key, so only the last word is compared.
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.back(), 4104);  // the popup-menu key
}

TEST_F(MwMouse, SendInputClicksReachTheButton) {
  RECT r{};
  GetWindowRect(button_, &r);
  SetForegroundWindow(frame());
  auto click = [](LONG x, LONG y, DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute positions run from 0 to 65535 across the screen. On a screen 1024 wide, x = 400
    // becomes 400 * 65535 / 1023 = 25624. The rounding is harmless because the clicks aim at the
    // button's centre.
    in.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    return SendInput(1, &in, sizeof in) == 1;
  };
  const LONG x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  ASSERT_TRUE(click(x, y, MOUSEEVENTF_LEFTDOWN));
  ASSERT_TRUE(click(x, y, MOUSEEVENTF_LEFTUP));
  // SendInput has queued both messages by now.
  std::vector<Packet> got;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    // Packets are collected after each dispatched message, which keeps them in order and the queue
    // short.
    for (const Packet &p : packets()) got.push_back(p);
  }
  // Skips only if nothing arrived and another window lies at that point. If the button is there
  // and still got nothing, the size assertion below fails.
  if (got.empty() && WindowFromPoint(POINT{x, y}) != button_)
    GTEST_SKIP() << "the display delivers no pointer input to the window";
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].flags & 0x2, 0x2);
  EXPECT_EQ(got[0].field, number_);
  EXPECT_EQ(got[1].flags & 0x2, 0);
}

// A disabled occurrence of a multiple-selection group takes no click, and
// its control never sees it; a right press still asks for the popup menu.
class MwGroupMouse : public MwMouse {
 protected:
  void define_screens() override {
    // The inherited SetUp opens "buttons", so that screen must be registered here too.
    MwMouse::define_screens();
    fwtest::library()["choices"] = [this]() {
      scr_record *s = fwtest::new_screen(12, 60);
      choice_field_ = fwtest::add_field(s, 2, 2, 8, 2, "choice", WT_CHECK);
      fwtest::join_group(choice_field_, fwtest::add_group(s, "choices"));
      choice_field_->elems[1].eflags[1] |= 0x2;  // the second occurrence is disabled
      return s;
    };
  }
  HWND window_of_element(int i) {
    auto *r = static_cast<pi_field_rec *>(pi_field_record(&choice_field_->elems[i]));
    mw_field_rec *f = r ? mw_field_of(r) : nullptr;
    return f ? static_cast<HWND>(f->window) : nullptr;
  }
  fld_record *choice_field_ = nullptr;
};

TEST_F(MwGroupMouse, ADisabledOccurrenceOfAMultipleSelectionGroupTakesNoClick) {
  ASSERT_NE(open("choices"), nullptr);
  // The precondition of the test: the group really has to allow multiple selection.
  ASSERT_EQ(pi_field_multiple_selection(choice_field_), 1);
  HWND enabled = window_of_element(0), disabled = window_of_element(1);
  ASSERT_TRUE(IsWindow(enabled));
  ASSERT_TRUE(IsWindow(disabled));
  // Opening "choices" on top of "buttons" may have queued words after SetUp cleared the queue.
  pi_queue_clear();
  mw_globals_get()->flags &= ~MW_F_MOUSE_PENDING;
  // The control would take the press (and the mouse capture) were it passed on.
  SendMessageA(disabled, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  // A button control takes the capture on a press, so a null capture shows that the message never
  // reached it.
  EXPECT_EQ(GetCapture(), nullptr);
  SendMessageA(disabled, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(pi_queue_count(), 0);
  EXPECT_EQ(mw_globals_get()->flags & MW_F_MOUSE_PENDING, 0u);
  SendMessageA(disabled, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 3));
  SendMessageA(disabled, WM_RBUTTONUP, 0, MAKELPARAM(3, 3));
  std::vector<int> words;
  while (pi_queue_count() > 0) words.push_back(pi_queue_pop());
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.back(), 4104);  // the popup-menu key
  // The enabled occurrence beside it is clicked as any widget.
  SendMessageA(enabled, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  SendMessageA(enabled, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  const auto p = packets();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].field, choice_field_->elems[0].number);
  EXPECT_EQ(p[0].flags & 0x2, 0x2);
  EXPECT_EQ(p[1].flags & 0x2, 0);
}


// A single-line text field shown in the multitext control: where a click
// lands comes from the control, and a caret request leaves the user's
// selection alone.
int text_row(pi_field_rec *, int, char *buffer, int width) {
  // Serves the same ten letters for any row, cut to the width and without a terminating NUL; the
  // count returned is the length. A width of 4 gives "abcd" and 4.
  const int n = std::min(width, 10);
  std::memcpy(buffer, "abcdefghij", static_cast<size_t>(n));
  return n;
}

class MwTextMouse : public MwMouse {
 protected:
  void define_screens() override {
    MwMouse::define_screens();
    fwtest::library()["texts"] = [this]() {
      scr_record *s = fwtest::new_screen(12, 60);
      text_field_ = fwtest::add_field(s, 3, 4, 10, 1, "name", WT_TEXT);
      return s;
    };
  }
  // The field's control, made here with the field as its record.
  HWND open_text() {
    // Opens the screen and puts a multitext control in place of the field's own window. Failures
    // use EXPECT and a null return, because ASSERT needs a void function; callers must therefore
    // assert on the window they get.
    scr_record *s = open("texts");
    text_ = static_cast<pi_field_rec *>(pi_field_record(&text_field_->elems[0]));
    EXPECT_NE(text_, nullptr);
    if (!text_) return nullptr;
    EXPECT_EQ(text_->widget_kind, PI_WK_TEXT);
    field_ = mw_field_of(text_);
    EXPECT_NE(field_, nullptr);
    if (!field_) return nullptr;
    // Hands the control its row callback and the field record on creation, so its text comes from
    // text_row.
    mt_create_params p{sizeof p, 0, text_row, nullptr, text_, 10, 0};
    HWND w = CreateWindowA("QuorvexMultitext", "", WS_CHILD | WS_VISIBLE, 30, 30, 200, 24, window_of(s), nullptr,
                           GetModuleHandleA(nullptr), &p);
    EXPECT_NE(w, nullptr);
    // The old window is destroyed and the record pointed at the new one, so that driver calls made
    // through field_ reach the multitext control. As a child of the form, the new window goes when
    // the form does.
    if (field_->window) DestroyWindow(static_cast<HWND>(field_->window));
    field_->window = w;
    screen_ = s;
    pi_queue_clear();
    return w;
  }
  fld_record *text_field_ = nullptr;
  pi_field_rec *text_ = nullptr;
  mw_field_rec *field_ = nullptr;
};

TEST_F(MwTextMouse, AClickTakesTheColumnTheControlReports) {
  HWND w = open_text();
  ASSERT_NE(w, nullptr);
  // Anchor and caret are both put at 4, which leaves no selection and gives the control a known
  // column to report.
  SendMessageA(w, MTM_SETANCHOR, 4, 0);
  SendMessageA(w, MTM_SETCARET, 4, 0);
  // Called directly, as this control was created by the test and not through the driver's widget
  // code. The expected column comes from the caret set above, not from the pixel position 5,5.
  mw_widget_mouse_event(text_, field_, w, WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
  std::vector<int> words;
  while (pi_queue_count() > 0) words.push_back(pi_queue_pop());
  ASSERT_GE(words.size(), 9u);
  EXPECT_EQ(words[0], PI_MOUSE_KEY);
  EXPECT_EQ(words[3], text_field_->elems[0].number);
  // The control's line 0 and column 4 go as line 1, column 5.
  EXPECT_EQ(words[4] >> 8, 1);
  EXPECT_EQ(words[4] & 0xFF, 5);
}

TEST_F(MwTextMouse, ACaretRequestLeavesASelectionAlone) {
  HWND w = open_text();
  ASSERT_NE(w, nullptr);
  SendMessageA(w, EM_SETSEL, 2, 6);
  // The request succeeds without acting: moving the caret to 8 would collapse the selection from 2
  // to 6.
  EXPECT_EQ(mw_widget_set_caret(text_, 8), 0);
  DWORD a = 0, b = 0;
  SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(b, 6u);
  // Without a selection the request reaches the text widget.
  SendMessageA(w, EM_SETSEL, 3, 3);
  // With the selection empty the request returns what wc_text_show_column gives for the same
  // column.
  EXPECT_EQ(mw_widget_set_caret(text_, 8), wc_text_show_column(field_, 8));
}

}  // namespace

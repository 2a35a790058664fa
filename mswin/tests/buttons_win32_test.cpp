// Owner-drawn buttons and widget geometry under Wine's null display: a
// screen with a push button opened through the presentation layer, its
// button painted into a DIB (bevel strips, default outline, pictures,
// greyed label), the default look under zor420_widget_size, and the
// geometry ops answered from the field's real font.
// The engine's test fixtures first: the core's key names clash with
// windows.h macros.
#include "pi/tests/pi_fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "foundation/runtime_options.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/images/mw_images.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_widgets.h"
#include "mswin/tests/dib_canvas.h"
#include "mswin/tests/driver_start.h"
#include "mswin/widgets/mw_geometry.h"
#include "pi/access/window_stack.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/pi_records.h"
#include "platform/images/tests/image_fixtures.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace {

namespace im = fw::test::images;
using Canvas = fw::test::DibCanvas;
constexpr COLORREF kGround = RGB(255, 0, 255);
constexpr int kW = 60, kH = 30;
constexpr uint32_t kZor420 = 1u << 23;  // zor420_widget_size in the compatibility bits
// Field 1 is a native push button, 2 a check box, 3 the toggle button painted here.
constexpr int kPainted = 3;

class MwButtons : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(start(mwtest::refusing_driver, mwtest::kIni, false));
    fwtest::library()["buttons"] = [] {
      scr_record *s = fwtest::new_screen(10, 40);
      fwtest::add_field(s, 2, 2, 8, 1, "save", WT_PUSH);
      fwtest::add_field(s, 4, 2, 8, 1, "agree", WT_CHECK);
      fwtest::add_field(s, 6, 2, 8, 1, "flip", WT_TOGGLE);
      return s;
    };
    ASSERT_TRUE(open_base());
    ASSERT_TRUE(open_screen("buttons"));
    // The item rectangle the tests paint is the toggle button's client area.
    if (mw_field_rec *f = mw_field_of(record(kPainted)))
      SetWindowPos(static_cast<HWND>(f->window), nullptr, 0, 0, kW, kH, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void TearDown() override {
    app_compat_flags &= ~kZor420;
    ScreenTest::TearDown();
  }
  pi_field_rec *record(int field_number) {
    return static_cast<pi_field_rec *>(pi_field_record(pi_screen_field_element(screen_, field_number, 1)));
  }
  // Paints the toggle button, always owner-drawn, into a fresh canvas.
  void paint(Canvas &c, unsigned state, unsigned action = ODA_DRAWENTIRE) {
    mw_field_rec *f = mw_field_of(record(kPainted));
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_BUTTON;
    d.itemAction = action;
    d.itemState = state;
    d.hwndItem = static_cast<HWND>(f->window);
    d.hDC = c.dc;
    d.rcItem = {0, 0, kW, kH};
    wc_button_draw_item(GetParent(d.hwndItem), &d);
  }
  // The leftmost column in the label's band that is not the face.
  static int leftmost_ink(const Canvas &c, COLORREF face) {
    for (int x = 3; x < kW - 3; ++x)
      for (int y = 4; y < kH - 4; ++y)
        if (c.at(x, y) != face) return x;
    return -1;
  }
};

TEST_F(MwButtons, BevelStripsNormalAndPressedWithTheDefaultOutline) {
  mw_field_rec *f = mw_field_of(record(kPainted));
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->window, nullptr);
  auto *x = static_cast<wc_button_extra *>(f->extra);
  ASSERT_NE(x, nullptr) << "the toggle button is owner-drawn";
  EXPECT_EQ(GetWindowLongPtrA(static_cast<HWND>(f->window), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(x->window, f->window);
  SetWindowTextA(static_cast<HWND>(f->window), "");  // no label over the strips
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_BTNFACE),
                 shadow = GetSysColor(COLOR_BTNSHADOW), frame = GetSysColor(COLOR_WINDOWFRAME);
  ASSERT_NE(highlight, face);
  ASSERT_NE(shadow, face);
  ASSERT_NE(frame, shadow);

  // R is the item rectangle less 1: (1, 1)-(59, 29).
  struct Probe {
    int x, y;
    COLORREF normal, pressed;
  } probes[] = {
      {1, 10, highlight, frame}, {10, 1, highlight, frame},  // step 1
      {2, 10, face, shadow},     {10, 2, face, shadow},      // step 2
      {58, 10, frame, highlight}, {10, 28, frame, highlight},  // step 3
      {57, 10, shadow, face},    {10, 27, shadow, face},     // step 4
  };
  Canvas normal(kW, kH, kGround), pressed(kW, kH, kGround);
  paint(normal, 0);
  paint(pressed, ODS_SELECTED);
  for (const Probe &p : probes) {
    EXPECT_EQ(normal.at(p.x, p.y), p.normal) << p.x << "," << p.y;
    EXPECT_EQ(pressed.at(p.x, p.y), p.pressed) << p.x << "," << p.y;
  }
  EXPECT_EQ(normal.at(0, 10), face);  // no outline on a plain button
  EXPECT_EQ(normal.at(30, 15), face);

  // The default outline: the item rectangle's edge in the default pen.
  x->state |= WC_BUTTON_DEFAULT;
  Canvas outlined(kW, kH, kGround);
  paint(outlined, 0);
  EXPECT_EQ(outlined.at(0, 10), RGB(0, 0, 0));
  EXPECT_EQ(outlined.at(30, 0), RGB(0, 0, 0));
  EXPECT_EQ(outlined.at(kW - 1, 10), RGB(0, 0, 0));
  EXPECT_EQ(outlined.at(1, 10), highlight);
  x->state &= ~WC_BUTTON_DEFAULT;
  // Kinds that cannot be the default button answer -2.
  EXPECT_EQ(mw_driver_entry(PI_OP_BUTTON_DEFAULT, 1, record(2)), -2);
  EXPECT_EQ(mw_driver_entry(PI_OP_BUTTON_DEFAULT, 1, record(kPainted)), -2);
}

TEST_F(MwButtons, TransparentButtonKeepsTheSystemFaceAndBevel) {
  mw_field_rec *f = mw_field_of(record(kPainted));
  ASSERT_NE(f->extra, nullptr);
  SetWindowTextA(static_cast<HWND>(f->window), "");
  // A transparent field holds the hollow brush with colour 0.
  mw_brush_pair_transparent(&f->background);
  f->transparent = 1;
  ASSERT_NE(f->background.brush[0], nullptr);
  Canvas c(kW, kH, kGround);
  paint(c, 0);
  EXPECT_EQ(c.at(30, 15), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(c.at(1, 10), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(c.at(57, 10), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(c.count(RGB(0, 0, 0), 1, 1, kW - 2, kH - 2), 0) << "no black face or bevel";
}

TEST_F(MwButtons, FocusRectangleIsDrawnAndRemovedByXor) {
  mw_field_rec *f = mw_field_of(record(kPainted));
  auto *x = static_cast<wc_button_extra *>(f->extra);
  ASSERT_NE(x, nullptr);
  SetWindowTextA(static_cast<HWND>(f->window), "");
  Canvas reference(kW, kH, kGround), c(kW, kH, kGround);
  paint(reference, 0);
  paint(c, 0);
  // The focus rectangle lies inside the item, around the (empty) label.
  const int fy = x->focus_rect[1];
  ASSERT_GE(x->focus_rect[0], 2);
  ASSERT_LE(x->focus_rect[2], kW - 2);
  ASSERT_GE(fy, 2);
  paint(c, ODS_FOCUS, ODA_FOCUS);
  EXPECT_TRUE(x->state & WC_BUTTON_FOCUS);
  int changed = 0;
  for (int xx = 3; xx < kW - 3; ++xx) changed += c.at(xx, fy) != reference.at(xx, fy);
  EXPECT_GT(changed, 0) << "the focus rectangle shows";
  paint(c, 0, ODA_FOCUS);
  EXPECT_FALSE(x->state & WC_BUTTON_FOCUS);
  for (int xx = 0; xx < kW; ++xx) EXPECT_EQ(c.at(xx, fy), reference.at(xx, fy)) << xx;
}

TEST_F(MwButtons, PressedPictureMovesByOnePixel) {
  mw_field_rec *f = mw_field_of(record(kPainted));
  auto *x = static_cast<wc_button_extra *>(f->extra);
  ASSERT_NE(x, nullptr);
  im::Rgb blue{54, 24, {}};
  for (int i = 0; i < 54 * 24; ++i) blue.px.insert(blue.px.end(), {0, 0, 255});
  const std::string path = dir_ / "face.bmp";
  ASSERT_TRUE(im::write_file(path, im::bmp(24, {}, blue)));
  img_cache_entry *image = img_load(path.c_str(), 0);
  ASSERT_NE(image, nullptr);
  x->normal = image;
  f->picture = image;
  Canvas normal(kW, kH, kGround), pressed(kW, kH, kGround);
  paint(normal, 0);
  paint(pressed, ODS_SELECTED);
  // Target: the work rectangle less 3, (3, 3)-(57, 27); pressed, one lower
  // and to the right.
  const COLORREF b = RGB(0, 0, 255);
  EXPECT_EQ(normal.at(3, 3), b);
  EXPECT_EQ(normal.at(56, 26), b);
  EXPECT_NE(normal.at(57, 27), b);
  EXPECT_NE(pressed.at(3, 3), b);
  EXPECT_EQ(pressed.at(4, 4), b);
  EXPECT_EQ(pressed.at(56, 26), b);
  EXPECT_EQ(x->current, image);
  // A pressed picture with only a normal one shows the sunken bevel too.
  EXPECT_EQ(pressed.at(1, 10), GetSysColor(COLOR_WINDOWFRAME));
  // The field's picture goes with the images at termination.
  wc_button_term(f);
  EXPECT_EQ(x->normal, nullptr);
  EXPECT_EQ(f->picture, nullptr);
  EXPECT_EQ(img_cache_first(), nullptr);
}

TEST_F(MwButtons, GreyedLabelSitsWhereItsActiveFormSits) {
  mw_field_rec *f = mw_field_of(record(kPainted));
  ASSERT_NE(f->extra, nullptr);
  SetWindowTextA(static_cast<HWND>(f->window), "&Save");
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  Canvas active(kW, kH, kGround), inactive(kW, kH, kGround);
  paint(active, 0);
  paint(inactive, ODS_DISABLED);
  const int a = leftmost_ink(active, face), i = leftmost_ink(inactive, face);
  ASSERT_GT(a, 0);
  ASSERT_GT(i, 0);
  // The embossed copy lies one pixel right and down of the shadow text.
  EXPECT_LE(std::abs(a - i), 1) << a << " " << i;
  // The active text is in the button text colour; the greyed one is not.
  const COLORREF text = GetSysColor(COLOR_BTNTEXT);
  EXPECT_GT(active.count(text, 3, 3, kW - 3, kH - 3), 0);
  EXPECT_EQ(inactive.count(text, 3, 3, kW - 3, kH - 3), 0);
}

TEST_F(MwButtons, DefaultButtonGrowsUnderWidgetSizeOptionAndShrinksBack) {
  app_compat_flags |= kZor420;
  ASSERT_TRUE(mw_compat_flags() & MW_COMPAT_ZOR420);
  mw_field_rec *f = mw_field_of(record(1));
  EXPECT_EQ(f->extra, nullptr) << "a push button without pictures is native";
  HWND w = static_cast<HWND>(f->window);
  auto rect_of = [&] {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT *>(&r), 2);
    return r;
  };
  const RECT before = rect_of();
  ASSERT_EQ(wc_button_set_default(1, record(1)), 0);
  RECT grown = rect_of();
  EXPECT_EQ(grown.left, before.left - 1);
  EXPECT_EQ(grown.top, before.top - 1);
  EXPECT_EQ(grown.right, before.right + 1);
  EXPECT_EQ(grown.bottom, before.bottom + 1);
  ASSERT_EQ(wc_button_set_default(1, record(1)), 0);  // already the default: nothing
  RECT again = rect_of();
  EXPECT_TRUE(EqualRect(&again, &grown));
  ASSERT_EQ(wc_button_set_default(0, record(1)), 0);
  RECT back = rect_of();
  EXPECT_TRUE(EqualRect(&back, &before));
}

TEST_F(MwButtons, EnableAndCheckBoxStaysNative) {
  mw_field_rec *check = mw_field_of(record(2));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->extra, nullptr) << "a native check box keeps no owner-draw block";
  HWND w = static_cast<HWND>(check->window);
  EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE) & BS_TYPEMASK, BS_CHECKBOX);
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_ENABLE, 0, record(2)), 0);
  EXPECT_FALSE(IsWindowEnabled(w));
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_ENABLE, 1, record(2)), 0);
  EXPECT_TRUE(IsWindowEnabled(w));
  pi_field_rec orphan{};
  EXPECT_EQ(mw_driver_entry(PI_OP_WIDGET_ENABLE, 1, &orphan), -2);
}

TEST_F(MwButtons, GeometryFromTheFieldsFont) {
  pi_field_rec *r = record(1);
  int cw = 0, ch = 0, mw = 0;
  ASSERT_EQ(mw_font_metrics(102, mw_font_of_object(2, r), &cw, &ch, &mw), 0);
  ASSERT_GT(cw, 0);
  SetWindowTextA(static_cast<HWND>(mw_field_of(r)->window), "Save");
  // A push button of 8 characters and one line: the push-button rule.
  int text_w = 0, text_h = 0;
  ASSERT_EQ(mw_field_text_extent(r, nullptr, &text_w, &text_h), 0);
  pi_size_request q{r, 1, 8};
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_MEASURE, PI_WK_PUSH_BUTTON, &q), 0);
  EXPECT_EQ(q.height_or_cols, std::max(8 * cw, text_w) + 2 * cw + 2);
  EXPECT_EQ(q.width_or_rows, ch + ch / 2 + 2);
  // The cells that fit: a push button's text less two characters of room.
  pi_object_cells_request c{2, r, static_cast<int16_t>(6 * cw), 40, 0, 0, 0};
  ASSERT_EQ(mw_driver_entry(PI_OP_OBJECT_CELLS, 0, &c), 0);
  EXPECT_EQ(c.columns, 4);  // "Save" fits
  EXPECT_EQ(c.lines, 0);    // left alone
  c.width = static_cast<int16_t>(2 * cw + 1);
  ASSERT_EQ(mw_driver_entry(PI_OP_OBJECT_CELLS, 0, &c), 0);
  EXPECT_EQ(c.columns, 1);
  // Text size: the occurrence's text without trailing blanks plus two
  // characters; only what is 0 is filled in.
  std::memcpy(r->element->text, "Save", 4);
  int save_w = 0, save_h = 0;
  ASSERT_EQ(mw_field_text_extent(r, "Save", &save_w, &save_h), 0);
  ASSERT_GT(save_w, 0);
  pi_size_request t{r, 0, 77};
  ASSERT_EQ(mw_driver_entry(PI_OP_TEXT_SIZE, 2, &t), 0);
  EXPECT_EQ(t.height_or_cols, 77);
  EXPECT_EQ(t.width_or_rows, save_w + 2 * cw);
  // Layout units: an inch is the display's pixels per inch, 25.4 mm too.
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  pi_unit_request u{};
  u.item = {1.0f, PI_UNIT_IN};
  ASSERT_EQ(mw_driver_entry(PI_OP_UNITS_TO_PIXELS, 0, &u), 0);
  EXPECT_EQ(u.result, dpi);
  u.item = {-25.4f, PI_UNIT_MM};
  ASSERT_EQ(mw_driver_entry(PI_OP_UNITS_TO_PIXELS, 0, &u), 0);
  EXPECT_EQ(u.result, -dpi);
  u.item = {1.0f, PI_UNIT_G};
  EXPECT_EQ(mw_driver_entry(PI_OP_UNITS_TO_PIXELS, 0, &u), -2);
  u.item = {1.0f, PI_UNIT_C};
  EXPECT_EQ(mw_driver_entry(PI_OP_UNITS_TO_PIXELS, 0, &u), -2);  // neither label nor field
}

// The font of a field is looked up from its presentation record: the node's
// own font first, else the form's, else the application font; a record with
// no driver record yet answers the application font.
TEST_F(MwButtons, FieldFontFromThePresentationRecord) {
  pi_field_rec *r = record(1);
  mw_field_rec *f = mw_field_of(r);
  ASSERT_NE(f, nullptr);
  void *app = mw_globals_get()->app_font;
  ASSERT_NE(app, nullptr);
  void *form_font = f->form && f->form->font ? f->form->font : app;
  EXPECT_EQ(mw_font_of_object(2, r), form_font);

  mw_logfont lf{};
  mw_logfont_fill(&lf, "Tahoma", 360, 1, 0, 0, ANSI_CHARSET, 96);
  void *own = mw_font_acquire(&lf);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(own, form_font);
  mw_array_rec node{};
  node.font = own;
  mw_array_rec *kept = f->node;
  f->node = &node;
  EXPECT_EQ(mw_font_of_object(2, r), own);
  int cw = 0, ch = 0, mw = 0, own_h = 0, app_h = 0;
  ASSERT_EQ(mw_font_metrics(2, r, &cw, &ch, &mw), 0);
  ASSERT_EQ(mw_font_metrics(102, own, nullptr, &own_h, nullptr), 0);
  ASSERT_EQ(mw_font_metrics(102, app, nullptr, &app_h, nullptr), 0);
  EXPECT_EQ(ch, own_h);
  EXPECT_GT(own_h, app_h) << "a 36-point font is taller than the application font";
  node.font = nullptr;  // a node without a font of its own: the form's
  EXPECT_EQ(mw_font_of_object(2, r), form_font);
  f->node = kept;
  mw_font_release(&lf);

  pi_field_rec orphan{};
  EXPECT_EQ(mw_font_of_object(2, &orphan), app);
}

}  // namespace

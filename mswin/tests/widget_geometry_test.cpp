// Widget geometry rules with fake metrics: a font of average width 7,
// height 16, widest character 14, a tmHeight of 15, margins of 8, a
// check-box size of 13, borders of 1 and scroll bars 17 wide.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mswin/widgets/mw_geometry.h"
#include "pi/pi_field.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"

namespace {

constexpr int kCw = 7, kCh = 16, kMw = 14, kTm = 15, kMargin = 8, kCbs = 13, kScroll = 17;

mw_measure_input base(int kind, int chars, int lines) {
  mw_measure_input in{};
  in.kind = kind;
  in.chars = chars;
  in.lines = lines;
  in.cw = kCw;
  in.ch = kCh;
  in.mw = kMw;
  in.tm_height = kTm;
  in.margin_x = in.margin_y = kMargin;
  in.check_box_size = kCbs;
  in.sys = {1, 1, kScroll, kScroll};
  return in;
}

struct Size {
  int w, h;
};
Size measure(const mw_measure_input &in) {
  Size s{0, in.lines};
  mw_measure_rule(&in, &s.w, &s.h);
  return s;
}

// Every character 7 pixels wide.
int fixed_width(void *, const char *, int count) { return count * kCw; }
// Letters 7 wide, blanks 3: a trailing blank that were measured would show.
int blank_narrow(void *, const char *text, int count) {
  int w = 0;
  for (int i = 0; i < count; ++i) w += text[i] == ' ' ? 3 : kCw;
  return w;
}

TEST(MwGeometry, CheckBoxUnderWidgetSizeOptionIsTenthTallerTruncated) {
  auto in = base(PI_WK_CHECK_BOX, 4, 1);
  in.text_width = 30;  // wider than 4 x 7
  in.compat = MW_COMPAT_ZOR420;
  Size s = measure(in);
  EXPECT_EQ(s.h, 17);  // 16 x 1.1 = 17.6
  EXPECT_EQ(s.w, 30 + 14);  // 13 x 1.1 = 14.3
  in.compat = MW_COMPAT_ZOR426;
  EXPECT_EQ(measure(in).h, 17);
  in.compat = 0;
  s = measure(in);
  EXPECT_EQ(s.w, 30 + kCbs + kCw / 2 + 5);
  EXPECT_EQ(s.h, kCh + 4);
  // A static text has no box: its text's size only.
  in.kind = PI_WK_LABEL;
  in.text_width = 10;
  s = measure(in);
  EXPECT_EQ(s.w, 4 * kCw);
  EXPECT_EQ(s.h, kCh);
}

TEST(MwGeometry, NarrowFieldTakesItsWidestCharacter) {
  auto in = base(PI_WK_ACTIVEX, 1, 1);
  Size s = measure(in);
  EXPECT_EQ(s.w, kMw + 2);  // 1 x 7 is below the widest character
  EXPECT_EQ(s.h, 3 * kCh + 2);
  in.chars = 3;
  EXPECT_EQ(measure(in).w, 3 * kCw + 2);
}

TEST(MwGeometry, ListBoxByCompatibilityOption) {
  // 10 characters, 5 lines on a plain form and on a 3-D one, with both
  // scroll bars: the base is 70 + 2 borders wide and 75 + 2 borders high.
  struct Case {
    unsigned compat;
    int three_d;
    int dw, dh;  // the extra width and height the option leaves
  } cases[] = {
      {0, 0, 2 + 2, 2 - 2},
      {0, 1, 6 + 2, 6 - 2},
      {MW_COMPAT_KOV6_LB_WIDTH, 0, 2 - 2, 2},
      {MW_COMPAT_KOV70_LB_WIDTH, 0, 2 - 4, 2},
      {MW_COMPAT_KOV70_W16_LB, 0, 2, 2 - 6},
      {MW_COMPAT_KOV70_W32_LB, 1, 6, 6 - 4},
      {MW_COMPAT_KOV70_W16_LB | MW_COMPAT_KOV70_W32_LB, 0, 2, 2 - 4},
      {MW_COMPAT_ZUV4_BIG_LISTBOX, 0, 2, 2},
      {MW_COMPAT_ZOR420, 1, 6, 6},
      {MW_COMPAT_KOV6_LB_WIDTH | MW_COMPAT_KOV70_LB_WIDTH, 0, 2 - 2, 2},
  };
  for (const auto &c : cases) {
    auto in = base(PI_WK_LIST_BOX, 10, 5);
    in.compat = c.compat;
    in.three_d = c.three_d;
    Size plain = measure(in);
    EXPECT_EQ(plain.w, 70 + 2 + c.dw) << c.compat << "/" << c.three_d;
    EXPECT_EQ(plain.h, 5 * kTm + 2 + c.dh) << c.compat << "/" << c.three_d;
    in.vscroll = in.hscroll = 1;
    Size bars = measure(in);
    EXPECT_EQ(bars.w, plain.w + kScroll);
    EXPECT_EQ(bars.h, plain.h + kScroll);
  }
}

TEST(MwGeometry, TextWidgetsWithAndWithoutScrollBars) {
  struct Case {
    int kind;
    int three_d;
    unsigned compat;
    int vscroll, hscroll;
    int w, h;
  } cases[] = {
      // 10 x 7 + margin; 3 x 15 + margin.
      {PI_WK_TEXT, 0, 0, 0, 0, 78, 53},
      {PI_WK_TEXT, 1, 0, 0, 0, 80, 55},
      {PI_WK_MULTI_TEXT, 1, 0, 1, 0, 78 + 2 + kScroll - 2, 55},
      {PI_WK_MULTI_TEXT, 1, 0, 1, 1, 78 + kScroll, 55 + kScroll - 2},
      {PI_WK_MULTI_TEXT, 0, 0, 1, 1, 78 + kScroll - 2, 53 + kScroll - 2},
      // The 3-D look counts as off under zor420_widget_size; a horizontal bar
      // then takes from the width.
      {PI_WK_MULTI_TEXT, 1, MW_COMPAT_ZOR420, 0, 1, 78 - 2, 53 + kScroll},
      // zor426_widget_size: the 3-D form adds to the width, not the height.
      {PI_WK_TEXT, 1, MW_COMPAT_ZOR426, 0, 0, 82, 53},
  };
  for (const auto &c : cases) {
    auto in = base(c.kind, 10, 3);
    in.three_d = c.three_d;
    in.compat = c.compat;
    in.vscroll = c.vscroll;
    in.hscroll = c.hscroll;
    Size s = measure(in);
    EXPECT_EQ(s.w, c.w) << c.kind << " " << c.three_d << " " << c.compat << " " << c.vscroll << c.hscroll;
    EXPECT_EQ(s.h, c.h) << c.kind << " " << c.three_d << " " << c.compat << " " << c.vscroll << c.hscroll;
  }
}

TEST(MwGeometry, SliderScaleCountsAsBarWithoutItsTrim) {
  auto in = base(PI_WK_SCALE, 0, 0);
  in.display_length = 6;
  in.scale = MW_SCALE_HORIZONTAL;
  Size s = measure(in);
  EXPECT_EQ(s.w, 6 * kCw + kMargin);
  EXPECT_EQ(s.h, 1 * kTm + kMargin + kScroll + kScroll / 2);
  in.scale = MW_SCALE_VERTICAL;
  s = measure(in);
  EXPECT_EQ(s.w, 6 * kCw + kMargin + kScroll + kScroll / 2);
  EXPECT_EQ(s.h, kTm + kMargin);
}

TEST(MwGeometry, OptionMenuKeepsItsHeight) {
  auto in = base(PI_WK_OPTION_MENU, 10, 23);
  Size s = measure(in);
  EXPECT_EQ(s.h, 23);
  EXPECT_EQ(s.w, 70 + kScroll + kMargin);
  in.kind = PI_WK_COMBO_BOX;
  s = measure(in);
  EXPECT_EQ(s.h, 23);
  EXPECT_EQ(s.w, 70 + kScroll + kMargin + kCw);
}

TEST(MwGeometry, PictureAndButtonKinds) {
  auto in = base(PI_WK_DRAWN_LABEL, 5, 2);
  EXPECT_EQ(measure(in).w, 35);
  EXPECT_EQ(measure(in).h, 32);
  in.has_picture = 1;
  in.picture_width = 40;
  in.picture_height = 30;
  EXPECT_EQ(measure(in).w, 40);
  EXPECT_EQ(measure(in).h, 30);
  EXPECT_EQ(mw_measure_uses_button_rule(PI_WK_LABEL, 1), 1);
  EXPECT_EQ(mw_measure_uses_button_rule(PI_WK_LABEL, 0), 0);
  EXPECT_EQ(mw_measure_uses_button_rule(PI_WK_PUSH_BUTTON, 0), 1);
  in = base(PI_WK_PUSH_BUTTON, 5, 1);
  in.button_width = 61;
  in.button_height = 27;
  EXPECT_EQ(measure(in).w, 61);
  EXPECT_EQ(measure(in).h, 27);
}

TEST(MwGeometry, ButtonRule) {
  mw_button_measure_input b{};
  b.chars = 4;
  b.lines = 0;
  b.cw = kCw;
  b.ch = 15;
  b.text_width = 20;
  b.margin = mw_button_margin(0, 0);
  int w = 0, h = 0;
  mw_button_measure_rule(&b, &w, &h);
  EXPECT_EQ(w, 4 * kCw + 2 * kCw + 2);
  EXPECT_EQ(h, 15 + 7 + 2);
  b.text_width = 50;
  b.lines = 2;
  mw_button_measure_rule(&b, &w, &h);
  EXPECT_EQ(w, 50 + 2 * kCw + 2);
  EXPECT_EQ(h, 30 + 7 + 2);
  // A picture button is 4 larger than its largest image, plus the margin
  // (none under zor420_widget_size unless it is the default button).
  b.has_picture = 1;
  b.image_width = 32;
  b.image_height = 24;
  mw_button_measure_rule(&b, &w, &h);
  EXPECT_EQ(w, 38);
  EXPECT_EQ(h, 30);
  b.margin = mw_button_margin(MW_COMPAT_ZOR420, 0);
  mw_button_measure_rule(&b, &w, &h);
  EXPECT_EQ(w, 36);
  EXPECT_EQ(h, 28);
  EXPECT_EQ(mw_button_margin(MW_COMPAT_ZOR420, 1), 2);
}

TEST(MwGeometry, UnitsRoundHalfAwayFromZero) {
  EXPECT_EQ(mw_units_round(25.4, mw_unit_factor(5, 0, 96)), 96);
  EXPECT_EQ(mw_units_round(-25.4, mw_unit_factor(5, 0, 96)), -96);
  EXPECT_EQ(mw_units_round(1.5, mw_unit_factor(4, 0, 96)), 144);
  EXPECT_EQ(mw_units_round(0.5, 1), 1);
  EXPECT_EQ(mw_units_round(-0.5, 1), -1);
  EXPECT_EQ(mw_units_round(-2.5, mw_unit_factor(2, 3, 0)), -8);  // -7.5
  EXPECT_EQ(mw_units_round(-0.4, 1), 0);
  EXPECT_EQ(mw_unit_factor(3, 7, 96), 0);
}

TEST(MwGeometry, LinesSettingMeasuresWidestLine) {
  using fw::mswin::split_display_lines;
  using fw::mswin::widest_line;
  const char *text = "ab  abcd";
  auto lines = split_display_lines(text, 8, 4, 2, false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ab");
  EXPECT_EQ(lines[1], "abcd");
  EXPECT_EQ(widest_line(lines, blank_narrow, nullptr), 4 * kCw);
  // Right-justified: leading blanks go, the last letter stays.
  lines = split_display_lines("  abcde", 7, 4, 2, true);
  EXPECT_EQ(lines[0], "ab");
  EXPECT_EQ(lines[1], "cde");
  EXPECT_EQ(widest_line(lines, blank_narrow, nullptr), 3 * kCw);
  // Blank lines are empty; lines past the text too.
  lines = split_display_lines("    ab", 6, 4, 3, false);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "ab");
  EXPECT_EQ(lines[2], "");
}

TEST(MwGeometry, CharactersThatFit) {
  // Outer blanks do not count; too narrow a width shortens the text.
  EXPECT_EQ(mw_chars_that_fit("  Save  ", 100, kCw, fixed_width, nullptr), 100 / kCw);
  EXPECT_EQ(mw_chars_that_fit("Save changes", 40, kCw, fixed_width, nullptr), 5);
  EXPECT_EQ(mw_chars_that_fit("Save", 2, kCw, fixed_width, nullptr), 1);
  EXPECT_EQ(mw_chars_that_fit("", 3, kCw, fixed_width, nullptr), 1);
  std::string big(400, 'x');
  EXPECT_EQ(mw_chars_that_fit(big.c_str(), 10000, kCw, fixed_width, nullptr), 10000 / kCw);
  EXPECT_EQ(mw_chars_that_fit(big.c_str(), 1000, kCw, fixed_width, nullptr), 1000 / kCw);
}

// The window text is read into a buffer of 255: at most 254 characters
// count. With characters narrower than the average a longer text would keep
// all its characters; cut at 254, the average decides.
int narrow_width(void *, const char *, int count) { return count * kCw / 2; }

TEST(MwGeometry, AtMost254CharactersOfTheWindowTextCount) {
  const struct {
    int length, width_chars, fit;
  } cases[] = {{253, 253, 253}, {254, 254, 254}, {255, 254, 254}, {300, 280, 280}, {300, 200, 254}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " in " + std::to_string(c.width_chars));
    const std::string text(static_cast<size_t>(c.length), 'i');
    EXPECT_EQ(mw_chars_that_fit(text.c_str(), c.width_chars * kCw, kCw, narrow_width, nullptr), c.fit);
  }
}

TEST(MwGeometry, CellsOfAFieldSize) {
  mw_cells_input in{};
  in.cw = kCw;
  in.mw = kMw;
  in.tm_height = kTm;
  in.margin_x = in.margin_y = kMargin;
  in.check_box_size = kCbs;
  in.sys = {1, 1, kScroll, kScroll};
  struct Case {
    int kind, three_d, vscroll, hscroll;
    int p, q;
    int columns, lines;  // -1: left alone
  } cases[] = {
      {PI_WK_LIST_BOX, 0, 1, 1, 100, 80, (100 - kScroll) / kCw, (80 - kScroll) / kTm},
      {PI_WK_MULTI_TEXT, 1, 0, 0, 100, 80, (100 - 6) / kCw, (80 - 6) / kTm},
      {PI_WK_MULTI_TEXT, 0, 1, 1, 100, 80, (100 - 8 - kScroll) / kCw, (80 - 8 - kScroll) / kTm},
      {PI_WK_TEXT, 0, 0, 0, 100, 10, (100 - 8) / kCw, 1},
      {PI_WK_COMBO_BOX, 0, 0, 0, 100, 20, (100 - 8 - kScroll - kCw) / kCw, 1},
      {PI_WK_DRAWN_BUTTON, 0, 0, 0, 100, 40, (100 - 2 * kCw) / kCw, 40 / kTm},
      {PI_WK_TEXT, 0, 0, 0, 20, 0, 1, -1},  // below the widest character
      {PI_WK_TEXT, 0, 0, 0, kMargin + kMw - 1, 0, 1, -1},     // one pixel short of it
      {PI_WK_TEXT, 0, 0, 0, kMargin + kMw, 0, kMw / kCw, -1},  // just the widest character
      {PI_WK_SCALE, 0, 0, 0, 100, 40, -1, -1},
      {PI_WK_LABEL, 0, 0, 0, 100, 40, 100 / kCw, -1},  // room for more than "Save"
      {PI_WK_PUSH_BUTTON, 0, 0, 0, 2 * kCw + 20, 40, 2, -1},
      {PI_WK_CHECK_BOX, 0, 0, 0, kCbs, 40, 1, -1},
      {PI_WK_CHECK_BOX, 0, 0, 0, kCbs + kCw / 2 + 5 + 21, 40, 3, -1},
  };
  for (const auto &c : cases) {
    in.kind = c.kind;
    in.three_d = c.three_d;
    in.vscroll = c.vscroll;
    in.hscroll = c.hscroll;
    in.width = c.p;
    in.height = c.q;
    int columns = -1, lines = -1;
    mw_cells_rule(&in, "Save", fixed_width, nullptr, &columns, &lines);
    EXPECT_EQ(columns, c.columns) << c.kind << " " << c.p;
    EXPECT_EQ(lines, c.lines) << c.kind << " " << c.q;
  }
  // A check box under zor420_widget_size: P / 1.1 less the box.
  in.kind = PI_WK_CHECK_BOX;
  in.compat = MW_COMPAT_ZOR420;
  in.width = 50;
  int columns = -1, lines = -1;
  mw_cells_rule(&in, "Save", fixed_width, nullptr, &columns, &lines);
  EXPECT_EQ(columns, (50 * 10 / 11 - kCbs) / kCw);
}

TEST(MwGeometry, TextSizeOfAField) {
  struct Case {
    int kind;
    unsigned compat;
    int w, h;
  } cases[] = {
      {PI_WK_LABEL, 0, 40, kCh},
      {PI_WK_CHECK_BOX, 0, 40 + kCbs + kCw / 2 + 5, kCh + 4},
      {PI_WK_RADIO_BUTTON, MW_COMPAT_ZOR420, (40 + kCbs) * 11 / 10, kCh * 11 / 10},
      {PI_WK_PUSH_BUTTON, 0, 40 + 2 * kCw, 20 + kCh / 2},
      {PI_WK_COMBO_BOX, 0, 40 + kMargin + kScroll, 20},
      {PI_WK_TEXT, 0, 40, 20},
  };
  for (const auto &c : cases) {
    int w = 40, h = 20;
    mw_text_size_rule(c.kind, kCw, kCh, kCbs, c.compat, kMargin, kScroll, &w, &h);
    EXPECT_EQ(w, c.w) << c.kind;
    EXPECT_EQ(h, c.h) << c.kind;
  }
}

}  // namespace

namespace {

TEST(MwButtonRules, BevelTableNormalAndPressed) {
  const int r[4] = {1, 1, 59, 29};
  wc_bevel_strip normal[8], pressed[8];
  wc_bevel_strips(r, WC_STATE_NORMAL, normal);
  wc_bevel_strips(r, WC_STATE_PRESSED, pressed);
  struct Row {
    int rect[4];
    int normal, pressed;
  } rows[8] = {
      {{1, 1, 2, 28}, WC_COLOR_HIGHLIGHT, WC_COLOR_FRAME},  {{1, 1, 58, 2}, WC_COLOR_HIGHLIGHT, WC_COLOR_FRAME},
      {{2, 2, 3, 27}, WC_COLOR_FACE, WC_COLOR_SHADOW},      {{2, 2, 57, 3}, WC_COLOR_FACE, WC_COLOR_SHADOW},
      {{58, 1, 59, 29}, WC_COLOR_FRAME, WC_COLOR_HIGHLIGHT}, {{1, 28, 59, 29}, WC_COLOR_FRAME, WC_COLOR_HIGHLIGHT},
      {{57, 2, 58, 28}, WC_COLOR_SHADOW, WC_COLOR_FACE},    {{2, 27, 58, 28}, WC_COLOR_SHADOW, WC_COLOR_FACE},
  };
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(normal[i].rect[k], rows[i].rect[k]) << i;
      EXPECT_EQ(pressed[i].rect[k], rows[i].rect[k]) << i;
    }
    EXPECT_EQ(normal[i].color, rows[i].normal) << i;
    EXPECT_EQ(pressed[i].color, rows[i].pressed) << i;
  }
  // Inactive is painted as normal.
  wc_bevel_strip inactive[8];
  wc_bevel_strips(r, WC_STATE_INACTIVE, inactive);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(inactive[i].color, normal[i].color);
}

TEST(MwButtonRules, FaceState) {
  constexpr unsigned kEntire = 1, kSelect = 2, kFocus = 4, kSelected = 1, kDisabled = 4;
  struct Case {
    int kind;
    unsigned action, state;
    int active, checked, want;
  } cases[] = {
      {PI_WK_PUSH_BUTTON, kEntire, 0, 1, 0, WC_STATE_NORMAL},
      {PI_WK_PUSH_BUTTON, kSelect, kSelected, 1, 0, WC_STATE_PRESSED},
      {PI_WK_PUSH_BUTTON, kSelect, 0, 1, 0, WC_STATE_NORMAL},
      {PI_WK_PUSH_BUTTON, kEntire, kDisabled, 1, 0, WC_STATE_INACTIVE},
      {PI_WK_PUSH_BUTTON, kEntire, 0, 0, 0, WC_STATE_INACTIVE},
      // An unchecked check box is not repainted on a pure selection change,
      // but is when drawn entire; checked shows pressed.
      {PI_WK_CHECK_BOX, kSelect, 0, 1, 0, WC_STATE_NONE},
      {PI_WK_CHECK_BOX, kEntire, 0, 1, 0, WC_STATE_NORMAL},
      {PI_WK_CHECK_BOX, kSelect | kFocus, 0, 1, 0, WC_STATE_NORMAL},
      {PI_WK_RADIO_BUTTON, kEntire, 0, 1, 1, WC_STATE_PRESSED},
      {PI_WK_TOGGLE_BUTTON, kSelect, 0, 1, 1, WC_STATE_NONE},
  };
  for (const auto &c : cases)
    EXPECT_EQ(wc_button_face_state(c.kind, c.action, c.state, c.active, c.checked), c.want)
        << c.kind << " " << c.action << " " << c.state;
}

TEST(MwButtonRules, LabelShownAndPlaced) {
  EXPECT_EQ(wc_button_label_shown(PI_WK_PUSH_BUTTON, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(wc_button_label_shown(PI_WK_PUSH_BUTTON, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(wc_button_label_shown(PI_WK_PUSH_BUTTON, 0, 1, 1, 0, 0), 0);
  EXPECT_EQ(wc_button_label_shown(PI_WK_PUSH_BUTTON, 0, 0, 0, 1, 1), 0);
  EXPECT_EQ(wc_button_label_shown(PI_WK_DRAWN_BUTTON, 0, 0, 0, 0, 0), 0);
  // Centred in (2, 2)-(58, 28): 20 wide, 16 high.
  const int l[4] = {2, 2, 58, 28};
  int x = 0, y = 0, shown = 0, focus[4] = {};
  wc_button_label_place(l, 20, 16, &x, &y, &shown, focus);
  EXPECT_EQ(y, 2 + (26 - 16) / 2);
  EXPECT_EQ(x, 2 + (56 - 20) / 2);
  EXPECT_EQ(shown, 20);
  EXPECT_EQ(focus[0], x - 1);
  EXPECT_EQ(focus[1], y - 1);
  EXPECT_EQ(focus[2], x + 20 + 2);
  EXPECT_EQ(focus[3], y + 16 + 2);
  // A text wider than the room is centred at the room's width, and the focus
  // rectangle is clipped to it.
  wc_button_label_place(l, 90, 30, &x, &y, &shown, focus);
  EXPECT_EQ(shown, 56);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(focus[0], 2);
  EXPECT_EQ(focus[1], 2);
  EXPECT_EQ(focus[2], 58);
  EXPECT_EQ(focus[3], 28);
}

TEST(MwButtonRules, DefaultRectGrowsAndShrinksByOne) {
  const int r[4] = {10, 20, 70, 45};
  int grown[4], back[4];
  wc_button_default_rect(r, 1, grown);
  EXPECT_EQ(grown[0], 9);
  EXPECT_EQ(grown[1], 19);
  EXPECT_EQ(grown[2], 71);
  EXPECT_EQ(grown[3], 46);
  wc_button_default_rect(grown, 0, back);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], r[i]);
}

// The application's properties reach the driver: a property change is seen
// by the next measure, with no copy to refresh.
TEST(MwGeometry, CompatibilityPropertiesReachTheDriver) {
  fw::props::registry_reset();
  fw::props::app_reset();
  ASSERT_EQ(register_core_props(), 0);
  const int app = PR_APPLICATION;
  EXPECT_EQ(mw_compat_flags(), 0u);
  auto in = base(PI_WK_LIST_BOX, 10, 5);
  in.compat = mw_compat_flags();
  const Size before = measure(in);
  ASSERT_EQ(sm_prop_set_int(app, PR_KOV70_W32_LB_HEIGHT, 1), 0);
  ASSERT_EQ(sm_prop_set_int(app, PR_ZOR420_WIDGET_SIZE, 1), 0);
  ASSERT_EQ(sm_prop_set_int(app, PR_ZOR426_WIDGET_SIZE, 1), 0);
  EXPECT_EQ(mw_compat_flags(), unsigned{MW_COMPAT_KOV70_W32_LB | MW_COMPAT_ZOR420 | MW_COMPAT_ZOR426});
  EXPECT_EQ(mw_zor420(), 1);
  in.compat = mw_compat_flags();
  const Size after = measure(in);
  EXPECT_EQ(after.w, before.w - 2);  // the width's trim of 2 goes with the option
  EXPECT_EQ(after.h, before.h - 2);  // height: -4 in place of -2
  ASSERT_EQ(sm_prop_set_int(app, PR_ZOR420_WIDGET_SIZE, 0), 0);
  EXPECT_EQ(mw_compat_flags(), unsigned{MW_COMPAT_KOV70_W32_LB | MW_COMPAT_ZOR426});
  EXPECT_EQ(mw_zor420(), 0);
  fw::props::app_reset();
  fw::props::registry_reset();
  EXPECT_EQ(mw_compat_flags(), 0u);
}

}  // namespace

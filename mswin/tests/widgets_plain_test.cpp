// Field widget rules that need no window: transparency, label texts with
// mnemonics, slider ranges and the 3-D border of a new widget.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/runtime_options.h"
#include "mswin/mw_widgets.h"
#include "pi/pi_field.h"

namespace {

// These are the values of WS_BORDER, WS_EX_CLIENTEDGE and WS_VSCROLL, written as numbers, so this
// file needs no windows.h.
constexpr uint32_t kBorder = 0x00800000u, kClientEdge = 0x00000200u;
constexpr uint32_t kVScroll = 0x00200000u;

// Compatibility bits by name.
constexpr uint32_t kKov6Adj = 1u << 6, kKov70Adj = 1u << 7, kW16 = 1u << 17, kW32 = 1u << 18, kBigList = 1u << 20,
                   kZor420 = 1u << 23, kTransparentLabels = 1u << 30;

// The compatibility flags are one global word. gtest builds a new fixture object for each test, so
// saved_ takes the word before the test body changes it, and TearDown puts it back for whatever
// runs next.
class CompatFlags : public ::testing::Test {
 protected:
  void TearDown() override { app_compat_flags = saved_; }
  uint32_t saved_ = app_compat_flags;
};

TEST(MwWidgetRules, TransparencyByKindPictureAndColourFlags) {
  // A picture alone makes a check box, label or radio button transparent, but not a push or toggle
  // button. Without a picture it takes both the labels switch and colour flag 0x10 or 0x20: 0x30
  // without the switch gives 0, and so does 0x0F with it.
  struct Case {
    int kind, picture, labels, flags, transparent;
  } cases[] = {
      {PI_WK_CHECK_BOX, 1, 0, 0, 1},    {PI_WK_LABEL, 1, 0, 0, 1},        {PI_WK_RADIO_BUTTON, 1, 0, 0, 1},
      {PI_WK_PUSH_BUTTON, 1, 0, 0, 0},  {PI_WK_TOGGLE_BUTTON, 1, 0, 0, 0}, {PI_WK_LABEL, 0, 0, 0x30, 0},
      {PI_WK_LABEL, 0, 1, 0x10, 1},     {PI_WK_TEXT, 0, 1, 0x20, 1},      {PI_WK_LABEL, 0, 1, 0x0F, 0},
      {PI_WK_LABEL, 0, 1, 0, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(mw_field_is_transparent(c.kind, c.picture, c.labels, c.flags), c.transparent)
        << "kind " << c.kind << " picture " << c.picture << " labels " << c.labels << " flags " << c.flags;
}

TEST(MwWidgetRules, LabelTextsDoubleAmpersandsAndMarkTheMnemonic) {
  // The mnemonic counts characters of the unescaped text. "A&B" at 1 gives A, the mark, then the
  // doubled "&&"; at 2 it gives A, "&&", then the mark before B: both read "A&&&B". A position of
  // -1 or past the end, and an empty text, give no mark.
  struct Case {
    const char *text;
    int mnemonic;
    const char *out;
  } cases[] = {
      {"Save", 0, "&Save"},     {"Save", 2, "Sa&ve"},   {"Save", -1, "Save"}, {"A&B", -1, "A&&B"},
      {"A&B", 1, "A&&&B"},      {"A&B", 2, "A&&&B"},    {"", 0, ""},          {"Save", 9, "Save"},
  };
  for (const Case &c : cases) {
    char out[32];
    const int n = mw_label_escape(c.text, c.mnemonic, out, sizeof out);
    EXPECT_STREQ(out, c.out) << c.text << " at " << c.mnemonic;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.out)));
    EXPECT_STREQ(mw_field_label_text(nullptr, c.text, c.mnemonic), c.out);
  }
}

TEST(MwWidgetRules, LongLabelTextsAreNotCut) {
  // 200 ampersands need 400 characters and the mnemonic mark one more.
  const std::string text(200, '&');
  const char *out = mw_field_label_text(nullptr, text.c_str(), 0);
  EXPECT_EQ(std::strlen(out), 401u);
  EXPECT_EQ(std::string(out), std::string(401, '&'));
  // A buffer too small keeps what fits, terminated, and tells the length.
  char small[8];
  // The result is the full length, 401, not the 7 characters stored, so a caller can tell a cut
  // text by a result not below its buffer size.
  EXPECT_EQ(mw_label_escape(text.c_str(), 0, small, sizeof small), 401);
  EXPECT_EQ(std::strlen(small), 7u);
}

// Both results are held at once and compared afterwards. With one buffer shared by the two calls,
// the first would read "T&wo" too.
TEST(MwWidgetRules, LabelTextBuffersOutliveLaterCalls) {
  const char *first = mw_field_label_text(nullptr, "One", 0);
  const char *second = mw_field_label_text(nullptr, "Two", 1);
  EXPECT_STREQ(first, "&One");
  EXPECT_STREQ(second, "T&wo");
}

TEST(MwWidgetRules, SliderRangesAreOrderedAndNeverEmpty) {
  // Reversed bounds are swapped, 10 and 2 becoming 2 and 10, while equal bounds give 0 to 100
  // whatever their value.
  struct Case {
    float min, max, want_min, want_max;
  } cases[] = {{5, 5, 0, 100}, {10, 2, 2, 10}, {-1.5f, 3, -1.5f, 3}, {0, 0, 0, 100}};
  for (const Case &c : cases) {
    float lo = c.min, hi = c.max;
    mw_slider_range(&lo, &hi);
    EXPECT_EQ(lo, c.want_min);
    EXPECT_EQ(hi, c.want_max);
  }
}

TEST(MwWidgetRules, ThreeDBorderOfListBoxesByCompatibilityFlag) {
  // The growth is what the new edge adds to the window's size: 4 where the plain border stays
  // beside the client edge, 2 where the edge replaces it. With kW32 and kKov6Adj together the
  // replacing rule wins.
  struct Case {
    uint32_t compat;
    bool border_kept;
    uint32_t ex;
    int growth;
  } cases[] = {
      {0, true, 0, 0},
      {kKov6Adj, true, kClientEdge, 4},
      {kKov70Adj, true, kClientEdge, 4},
      {kBigList, true, kClientEdge, 4},
      {kZor420, true, kClientEdge, 4},
      {kW16, false, kClientEdge, 2},
      {kW32, false, kClientEdge, 2},
      {kW32 | kKov6Adj, false, kClientEdge, 2},
      {kTransparentLabels, true, 0, 0},
  };
  for (const Case &c : cases) {
    uint32_t style = kBorder | kVScroll, ex = 0;
    EXPECT_EQ(mw_widget_3d_border(PI_WK_LIST_BOX, c.compat, &style, &ex), c.growth) << std::hex << c.compat;
    EXPECT_EQ((style & kBorder) != 0, c.border_kept) << std::hex << c.compat;
    EXPECT_EQ(style & kVScroll, kVScroll);
    EXPECT_EQ(ex, c.ex) << std::hex << c.compat;
  }
}

TEST(MwWidgetRules, ThreeDBorderOfTextKindsAndOthers) {
  for (int kind : {PI_WK_MULTI_TEXT, PI_WK_TEXT, PI_WK_ACTIVEX}) {
    // For these kinds the client edge replaces the border even with no flag set; the flag decides
    // just whether the growth of 2 is reported.
    for (uint32_t compat : {0u, kZor420}) {
      uint32_t style = kBorder, ex = 0;
      EXPECT_EQ(mw_widget_3d_border(kind, compat, &style, &ex), compat ? 2 : 0) << kind;
      EXPECT_EQ(style & kBorder, 0u);
      EXPECT_EQ(ex, kClientEdge);
    }
    // Without a border nothing changes.
    uint32_t style = 0, ex = 0;
    EXPECT_EQ(mw_widget_3d_border(kind, kZor420, &style, &ex), 0);
    EXPECT_EQ(style, 0u);
    EXPECT_EQ(ex, 0u);
  }
  for (int kind : {PI_WK_CHECK_BOX, PI_WK_LABEL, PI_WK_OPTION_MENU, PI_WK_PUSH_BUTTON}) {
    uint32_t style = kBorder, ex = 0;
    EXPECT_EQ(mw_widget_3d_border(kind, kZor420 | kW16, &style, &ex), 0) << kind;
    EXPECT_EQ(style, kBorder);
    EXPECT_EQ(ex, 0u);
  }
}

TEST_F(CompatFlags, SwitchesReadTheirBits) {
  app_compat_flags = kZor420;
  EXPECT_EQ(mw_zor420(), 1);
  EXPECT_EQ(mw_transparent_labels(), 0);
  app_compat_flags = kTransparentLabels;
  EXPECT_EQ(mw_zor420(), 0);
  EXPECT_EQ(mw_transparent_labels(), 1);
}

}  // namespace

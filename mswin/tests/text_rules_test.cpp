// Plain rules of the text widgets: the drop effect before and after the
// paste, the line ends of dropped text, and dark caret backgrounds.
#include <gtest/gtest.h>

#include <string>

#include "mswin/graphics/mw_graphics.h"
#include "mswin/widgets/mw_text_widgets.h"

namespace {

TEST(TextRules, DropEffectOverAField) {
  struct Case {
    int has_data, protected_;
    uint32_t keys, allowed, effect;
  } cases[] = {
      {1, 0, 0, MW_DROP_COPY | MW_DROP_MOVE, MW_DROP_MOVE},
      {1, 0, MW_KEY_CONTROL, MW_DROP_COPY | MW_DROP_MOVE, MW_DROP_COPY},
      {1, 0, 0, MW_DROP_COPY, MW_DROP_COPY},
      {1, 0, 0, MW_DROP_MOVE, MW_DROP_MOVE},
      {1, 0, MW_KEY_CONTROL, MW_DROP_MOVE, MW_DROP_COPY},
      {1, 1, 0, MW_DROP_COPY | MW_DROP_MOVE, MW_DROP_NONE},
      {0, 0, 0, MW_DROP_COPY | MW_DROP_MOVE, MW_DROP_NONE},
      {1, 0, 0, 4 /* link only */, MW_DROP_NONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.has_data << c.protected_ << ' ' << c.keys << ' ' << c.allowed);
    EXPECT_EQ(mw_drop_effect_rule(c.has_data, c.protected_, c.keys, c.allowed), c.effect);
  }
}

TEST(TextRules, TheDropAnswersMoveOnlyWhenTheFieldTookEverything) {
  EXPECT_EQ(mw_drop_effect_after_paste(MW_DROP_MOVE, 10, 10), MW_DROP_MOVE);
  EXPECT_EQ(mw_drop_effect_after_paste(MW_DROP_MOVE, 255, 300), MW_DROP_COPY);
  EXPECT_EQ(mw_drop_effect_after_paste(MW_DROP_MOVE, 0, 300), MW_DROP_NONE);
  EXPECT_EQ(mw_drop_effect_after_paste(MW_DROP_COPY, 255, 300), MW_DROP_COPY);
  EXPECT_EQ(mw_drop_effect_after_paste(MW_DROP_COPY, 0, 3), MW_DROP_NONE);
  EXPECT_EQ(mw_drop_effect_after_paste(MW_DROP_NONE, 3, 3), MW_DROP_NONE);
}

TEST(TextRules, DroppedTextKeepsLineFeedsOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"one\r\ntwo\r\n", "one\ntwo\n"},
      {"a\rb", "a\rb"},           // a lone carriage return stays
      {"a\r\rb", "a\r\rb"},       // the character after it is copied unchanged
      {"a\r\r\nb", "a\r\r\nb"},   // even a second carriage return
      {"end\r", "end"},           // one at the very end is dropped
      {"lf\nonly", "lf\nonly"},
      {"", ""},
      {"\xE4\r\n\xF6", "\xE4\n\xF6"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    std::string out(2 * c.in.size() + 1, '?');
    const size_t n = mw_drop_text_copy(c.in.data(), c.in.size(), out.data());
    EXPECT_EQ(std::string(out.data(), n), c.out);
    EXPECT_EQ(out[n], '\0');
  }
  // The text ends at a NUL before its size.
  const char stored[] = "ab\0cd";
  char out[16];
  EXPECT_EQ(mw_drop_text_copy(stored, sizeof stored, out), 2u);
  EXPECT_STREQ(out, "ab");
}

TEST(TextRules, WhatAFieldTakesOfADroppedText) {
  struct Case {
    std::string text;
    int wrapped, room, taken, total;
  } cases[] = {
      {"abcdef", 0, 15, 6, 6},         // it fits
      {"abcdef", 0, 4, 4, 6},          // cut at the field's room
      {"abcdef", 0, 0, 0, 6},          // a full field takes nothing
      {"ab\r\ncd", 0, 15, 2, 5},      // the second line goes past this field
      {"ab\r\n", 0, 15, 3, 3},        // a closing line end loses nothing
      {"ab\n\n", 0, 15, 2, 4},
      {"ab\r\ncd", 1, 15, 5, 5},      // a word-wrapped field takes the lines
      {"ab\r\ncd", 1, 3, 3, 5},
      {"a\rb", 0, 15, 3, 3},           // a lone carriage return is a character
      {"", 0, 15, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text + " room " + std::to_string(c.room));
    int total = -1;
    EXPECT_EQ(mw_drop_text_taken(c.text.data(), c.text.size(), c.wrapped, c.room, &total), c.taken);
    EXPECT_EQ(total, c.total);
  }
}

TEST(TextRules, DarkBackgroundsGetAnInvertedCaret) {
  EXPECT_TRUE(mw_caret_dark_background(mw_rgb(0, 0, 0)));
  EXPECT_TRUE(mw_caret_dark_background(mw_rgb(0, 0, 128)));     // navy
  EXPECT_TRUE(mw_caret_dark_background(mw_rgb(160, 0, 0)));     // dark red: hue below 30
  EXPECT_FALSE(mw_caret_dark_background(mw_rgb(255, 255, 255)));
  EXPECT_FALSE(mw_caret_dark_background(mw_rgb(255, 255, 0)));  // yellow
  EXPECT_FALSE(mw_caret_dark_background(mw_rgb(192, 192, 192)));
  // Lightness between 90 and 128 is dark only for reds and purples.
  EXPECT_TRUE(mw_caret_dark_background(mw_rgb(220, 0, 0)));   // light 103, hue 0
  EXPECT_FALSE(mw_caret_dark_background(mw_rgb(0, 220, 0)));  // light 103, hue 80
}

}  // namespace

// The slider's value arithmetic and text, without a window.
#include <gtest/gtest.h>

#include <string>

#include "mswin/widgets/mw_slider.h"

namespace {

// The 64 bytes hold the digits of a long with its sign and point, so the comparisons see uncut
// text; cutting is tested apart, with a smaller buffer.
std::string text_of(long v, int decimals, int point = '.') {
  char out[64];
  mw_slider_format(v, decimals, point, out, sizeof out);
  return out;
}

// Takes the scale from mw_slider_compute_range, because value_at and typed_position read it from
// the data. A test must therefore pass value_at the lo and hi computed from the same bounds,
// decimals and direction. The check is EXPECT since ASSERT cannot be used in a function that
// returns a value.
mw_slider_data slider(float minimum, float maximum, int decimals, bool horizontal) {
  mw_slider_data d{};
  d.minimum = minimum;
  d.maximum = maximum;
  d.decimals = decimals;
  d.flags = horizontal ? MW_SLF_HORIZONTAL : 0;
  mw_slider_bar_range r{};
  EXPECT_EQ(mw_slider_compute_range(minimum, maximum, decimals, horizontal, &r), 0);
  d.scale = r.scale;
  return d;
}

TEST(MwSlider, RoundsHalfAwayFromZero) {
  struct Case {
    double in;
    int32_t out;
  } cases[] = {{0.5, 1}, {0.49, 0}, {-0.5, -1}, {-0.49, 0}, {2.5, 3}, {-2.5, -3}, {1e12, 2147483647}, {-1e12, INT32_MIN}};
  // Rounding half to even would give 2 for 2.5, where 3 is wanted. 1e12 does not fit 32 bits and
  // must stop at the limit, not wrap.
  for (const Case &c : cases) EXPECT_EQ(mw_slider_round(c.in), c.out) << c.in;
}

// The number is a count of the smallest unit: 1234 with 2 decimals is 12.34, and 5 is .05, where
// the zero after the point has to be filled in.
TEST(MwSlider, TextHasTheDecimalPointAndNoLeadingZero) {
  struct Case {
    long v;
    int decimals;
    const char *text;
  } cases[] = {{5, 2, ".05"},      {-5, 2, "-.05"}, {12, 2, ".12"},   {1234, 2, "12.34"}, {-1234, 2, "-12.34"},
               {0, 2, ".00"},      {50, 2, ".50"},  {100, 2, "1.00"}, {100000, 0, "100000"}, {-7, 0, "-7"},
               {7, 3, ".007"},     {123, 3, ".123"}};
  for (const Case &c : cases) EXPECT_EQ(text_of(c.v, c.decimals), c.text) << c.v << " " << c.decimals;
  EXPECT_EQ(text_of(1234, 2, ','), "12,34");
  char small[4];
  // The result is the full length of "12.34", not what was stored: 4 bytes take three characters
  // and the terminator. A caller can compare the result with its buffer size to notice a cut.
  EXPECT_EQ(mw_slider_format(1234, 2, '.', small, sizeof small), 5);
  EXPECT_STREQ(small, "12.");
}

TEST(MwSlider, TextWidthIsTheLongerBound) {
  EXPECT_EQ(mw_slider_text_width(0, 0, 100000), 6);
  EXPECT_EQ(mw_slider_text_width(2, -5, 1), 5);  // "-5.00"
  // With -1 decimals the bound 12.4 counts as "12", with no point or fraction.
  EXPECT_EQ(mw_slider_text_width(-1, 0, 12.4), 2);
}

TEST(MwSlider, ZeroToOneWithTwoDecimalsRunsToAHundred) {
  mw_slider_bar_range r{};
  // Two decimals multiply the bounds by 100, so one position is one hundredth and position 50
  // reads .50.
  ASSERT_EQ(mw_slider_compute_range(0, 1, 2, 1, &r), 0);
  EXPECT_EQ(r.lo, 0);
  EXPECT_EQ(r.hi, 100);
  EXPECT_EQ(r.pos, 0);
  EXPECT_EQ(r.scale, 1);
  mw_slider_data d = slider(0, 1, 2, true);
  EXPECT_EQ(text_of(mw_slider_value_at(&d, 50, r.lo, r.hi), 2), ".50");
  EXPECT_EQ(text_of(mw_slider_value_at(&d, 100, r.lo, r.hi), 2), "1.00");
}

TEST(MwSlider, WideSpansUseAStepDivisorAndShowTheExactMaximum) {
  mw_slider_bar_range r{};
  ASSERT_EQ(mw_slider_compute_range(0, 100000, 0, 1, &r), 0);
  // 100000 / 32767 is a little over 3. A divisor of 3 would still leave 33333 positions, so it
  // goes up to 4 and gives 25000.
  EXPECT_EQ(r.scale, 4);
  EXPECT_EQ(r.lo, 0);
  EXPECT_EQ(r.hi, 25000);
  mw_slider_data d = slider(0, 100000, 0, true);
  EXPECT_EQ(mw_slider_value_at(&d, r.hi, r.lo, r.hi), 100000);
  EXPECT_EQ(mw_slider_value_at(&d, 1, r.lo, r.hi), 4);
  // A maximum the step does not divide still shows exactly at the end.
  ASSERT_EQ(mw_slider_compute_range(0, 100001, 0, 1, &r), 0);
  d = slider(0, 100001, 0, true);
  // 100001 is no multiple of 4, so position times scale cannot produce it; the end position has to
  // answer with the maximum itself.
  EXPECT_EQ(mw_slider_value_at(&d, r.hi, r.lo, r.hi), 100001);
  // Spans up to 32767 keep one unit per position.
  ASSERT_EQ(mw_slider_compute_range(0, 32767, 0, 1, &r), 0);
  EXPECT_EQ(r.scale, 1);
  ASSERT_EQ(mw_slider_compute_range(0, 32768, 0, 1, &r), 0);
  EXPECT_EQ(r.scale, 2);
}

TEST(MwSlider, NegativeMinimumShowsWithoutLeadingZero) {
  mw_slider_bar_range r{};
  ASSERT_EQ(mw_slider_compute_range(-5, 5, 0, 1, &r), 0);
  mw_slider_data d = slider(-0.05f, 1, 2, true);
  ASSERT_EQ(mw_slider_compute_range(-0.05f, 1, 2, 1, &r), 0);
  EXPECT_EQ(r.lo, -5);
  EXPECT_EQ(text_of(mw_slider_value_at(&d, r.lo, r.lo, r.hi), 2), "-.05");
}

TEST(MwSlider, VerticalBarHasTheMaximumAtTheTop) {
  mw_slider_bar_range r{};
  ASSERT_EQ(mw_slider_compute_range(10, 20, 0, 0, &r), 0);
  // Positions are negated values, because a vertical scroll bar has its lowest position at the
  // top. Value 20 becomes -20 and lies above value 10 at -10; the scale of -1 turns a position
  // back into its value.
  EXPECT_EQ(r.lo, -20);
  EXPECT_EQ(r.hi, -10);
  // The start position stands for the minimum value, which is the hi end here.
  EXPECT_EQ(r.pos, -10);
  EXPECT_EQ(r.scale, -1);
  mw_slider_data d = slider(10, 20, 0, false);
  EXPECT_EQ(mw_slider_value_at(&d, r.lo, r.lo, r.hi), 20);  // top
  EXPECT_EQ(mw_slider_value_at(&d, r.hi, r.lo, r.hi), 10);  // bottom
  EXPECT_EQ(mw_slider_value_at(&d, -15, r.lo, r.hi), 15);
  int blank = 0;
  EXPECT_EQ(mw_slider_typed_position(&d, "17", &blank), -17);
}

TEST(MwSlider, RefusedRanges) {
  mw_slider_bar_range r{};
  EXPECT_EQ(mw_slider_compute_range(2, 1, 0, 1, &r), -1);
  // 3e9 exceeds 2147483647, so the bound has no 32-bit position; the same holds for -3e9 below.
  EXPECT_EQ(mw_slider_compute_range(0, 3e9f, 0, 1, &r), -1);
  EXPECT_EQ(mw_slider_compute_range(-3e9f, 0, 0, 1, &r), -1);
  EXPECT_EQ(mw_slider_compute_range(0, 1e6f, 4, 1, &r), -1);  // 10^10 units
  // Equal bounds make an empty bar, not a refusal.
  ASSERT_EQ(mw_slider_compute_range(3, 3, 0, 1, &r), 0);
  EXPECT_EQ(r.lo, r.hi);
}

TEST(MwSlider, ScrollSteps) {
  // Line steps, and page steps of a tenth of the range, at least one.
  EXPECT_EQ(mw_slider_scroll_step(0, 5, 0, 100, 0), -1);
  EXPECT_EQ(mw_slider_scroll_step(1, 5, 0, 100, 0), 1);
  EXPECT_EQ(mw_slider_scroll_step(2, 50, 0, 100, 0), -10);
  EXPECT_EQ(mw_slider_scroll_step(3, 50, 0, 100, 0), 10);
  EXPECT_EQ(mw_slider_scroll_step(2, 5, 0, 9, 0), -1);
  EXPECT_EQ(mw_slider_scroll_step(3, 5, 0, 9, 0), 1);
  // Thumb codes give the distance to the tracked position: 42 - 5 = 37, so adding the step to the
  // current position lands on the thumb.
  EXPECT_EQ(mw_slider_scroll_step(5, 5, 0, 100, 42), 37);
  EXPECT_EQ(mw_slider_scroll_step(4, 5, 0, 100, 0), -5);
  EXPECT_EQ(mw_slider_scroll_step(8, 5, 0, 100, 0), 0);  // SB_ENDSCROLL
  // Moves stay inside the range and never overflow.
  EXPECT_EQ(mw_slider_move(95, 10, 0, 100), 100);
  EXPECT_EQ(mw_slider_move(3, -10, 0, 100), 0);
  // The plain 32-bit sum would overflow before it could be compared with the bounds.
  EXPECT_EQ(mw_slider_move(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX), INT32_MAX);
  EXPECT_EQ(mw_slider_move(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX), INT32_MIN);
}

TEST(MwSlider, TypedTextIsHeldToTheBounds) {
  mw_slider_data d = slider(0, 1, 2, true);
  struct Case {
    const char *text;
    int32_t pos;
    int blank;
  } cases[] = {{"0.5", 50, 0}, {".25", 25, 0}, {"7", 100, 0}, {"-3", 0, 0}, {"", 0, 1}, {"   ", 0, 1}, {"1", 100, 0}};
  for (const Case &c : cases) {
    // Starts at -1, so that a call which leaves the flag unwritten fails for blank and filled text
    // alike.
    int blank = -1;
    EXPECT_EQ(mw_slider_typed_position(&d, c.text, &blank), c.pos) << '"' << c.text << '"';
    EXPECT_EQ(blank, c.blank) << '"' << c.text << '"';
  }
  d = slider(0, 100000, 0, true);
  // The flag pointer may be null. 100000 / 4 is position 25000, and 999999 is held to the same
  // end.
  EXPECT_EQ(mw_slider_typed_position(&d, "100000", nullptr), 25000);
  EXPECT_EQ(mw_slider_typed_position(&d, "999999", nullptr), 25000);
}

}  // namespace

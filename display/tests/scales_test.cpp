// Scales: parsing and formatting values, the range, the thumb and the width.
#include <gtest/gtest.h>

#include <string>

#include "display/display.h"
#include "display/scales.h"
#include "display/tests/display_fixture.h"
#include "executive/field_props.h"

namespace {

using fwdisp::DisplayTest;

// Checks how a scale turns its text into a scaled whole number, keeps it within a range, and
// places the thumb and cursor from it. Each fixture test builds fields through one helper, sets
// limits or text on them, then asks the scale functions for the result. The helper pushes the
// screen on first use and puts each later field of that test on it at the same place, so the
// screen pointer is null until a field has been made.
class ScaleTest : public DisplayTest {
 protected:
  // A scale field with the given decimals and track rows (vertical only).
  fld_record *scale(int length, int decimals, int widget = WT_HSCALE, int rows = 0) {
    if (!s_) s_ = push_screen(0, 0, 20, 60);
    fld_record *f = add_field(s_, 12, 2, length, nullptr, widget);
    // The settings edit is ten bytes long, with the decimals in byte 8 and the track rows in byte
    // 9.
    uint8_t data[10] = {0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(decimals), static_cast<uint8_t>(rows)};
    ext_edit_set(&f->ext, SCALE_EDIT, data, 10);
    return f;
  }
  static void limit(fld_record *f, int type, const char *text) { ext_edit_set_str(&f->ext, type, text); }
  // The length is passed explicitly, so trailing blanks are part of what is compared.
  static std::string text(fld_record *f) { return std::string(f->elems[0].text, f->length); }

  scr_record *s_ = nullptr;
};

TEST(ScaleText, ParsesAndFormatsWithImpliedDecimals) {
  // Values are whole numbers scaled by the decimals: "12.5" with 2 gives 1250. Surplus digits are
  // cut, not rounded, so "+3.999" gives 399. Results stop at 999999999 either way, and 12 decimals
  // count as 9, which makes "0.5" 500000000.
  struct Case {
    const char *text;
    int decimals;
    long value;
  } cases[] = {{"12.5", 2, 1250},   {"  007", 0, 7},           {"-0.05", 2, -5},       {"+3.999", 2, 399},
               {"abc", 2, 0},       {"1234567890", 0, 999999999}, {"-1234567890", 0, -999999999},
               {"12345678", 2, 999999999}, {"0.5", 12, 500000000}};
  for (const Case &c : cases) EXPECT_EQ(scale_parse(c.text, c.decimals), c.value) << c.text;

  struct Out {
    long value;
    int decimals;
    const char *text;
  } outs[] = {{5, 2, "0.05"}, {-1234, 2, "-12.34"}, {1250, 2, "12.50"}, {7, 0, "7"}, {0, 3, "0.000"}};
  for (const Out &o : outs) {
    char buf[24];
    scale_format(buf, o.decimals, o.value);
    EXPECT_STREQ(buf, o.text) << o.value;
  }
}

TEST_F(ScaleTest, DefaultRangeFollowsTheDecimalsAndSizesTheField) {
  fld_record *f = scale(3, 2);
  EXPECT_EQ(scale_minimum(f), 0);
  // Without limits the range is 0 to 100, here 100 * 10^2 = 10000. The widest text is then
  // "100.00", six characters.
  EXPECT_EQ(scale_maximum(f), 10000);
  EXPECT_EQ(scale_width(f), 6);
  scale_fit_length(f);  // the text's length; the track keeps its cells
  EXPECT_EQ(edit_fld_data_length(f), 6);
  EXPECT_EQ(f->length, 3);

  fld_record *g = scale(3, 3);
  // Limits are texts read with the field's own decimals: "-1" with 3 becomes -1000.
  limit(g, 2, "-1");
  limit(g, 3, "0.5");
  EXPECT_EQ(scale_minimum(g), -1000);
  EXPECT_EQ(scale_maximum(g), 500);
  EXPECT_EQ(scale_width(g), 6);  // "-1000" and its point
}

TEST_F(ScaleTest, ValueIsClampedAndBlanksGiveTheMinimum) {
  fld_record *f = scale(6, 0);
  limit(f, 2, "10");
  limit(f, 3, "90");
  struct Case {
    const char *text;
    long value;
  } cases[] = {{"      ", 10}, {"abc", 10}, {"55", 55}, {"123", 90}, {"-4", 10}};
  for (const Case &c : cases) {
    set_text(f, c.text);
    EXPECT_EQ(scale_value(&f->elems[0]), c.value) << c.text;
  }
  // 500 is cut to the maximum of 90 before it is written, left-justified and blank-padded.
  scale_set_value(&f->elems[0], 500);
  EXPECT_EQ(text(f), "90    ");
  EXPECT_TRUE(f->elems[0].eflags[0] & 0x40);
}

TEST_F(ScaleTest, ThumbSitsJustInsideTheEndsAndStepsAcrossTheTrack) {
  fld_record *f = scale(10, 0);
  EXPECT_EQ(scale_step(f), 16);
  struct Case {
    const char *text;
    // Cells count from 0, and the thumb keeps to cells 1 to 8 of the ten. The outermost two are
    // kept for the exact limits: 1 already shows in cell 2, and 99 still in cell 7.
    int cell;
  } cases[] = {{"0", 1}, {"100", 8}, {"50", 4}, {"1", 2}, {"99", 7}};
  for (const Case &c : cases) {
    set_text(f, c.text);
    EXPECT_EQ(scale_thumb_position(&f->elems[0]), c.cell) << c.text;
  }
  EXPECT_EQ(scale_value_at(f, 0), 0);
  EXPECT_EQ(scale_value_at(f, 8), 100);
  EXPECT_EQ(scale_value_at(f, 4), 34);

  fld_record *v = scale(3, 0, WT_VSCALE, 10);
  EXPECT_EQ(scale_rows(v), 10);
  set_text(v, "0");
  EXPECT_EQ(scale_thumb_position(&v->elems[0]), 8);  // counted from the top
  fld_record *small = scale(4, 0);
  // With four cells only the two limit positions remain, so one step spans the whole range.
  EXPECT_EQ(scale_step(small), 100);
}

TEST_F(ScaleTest, TheCursorSitsOnTheThumb) {
  struct Case {
    int widget, rows;
    const char *text;
    // The field starts at row 12, column 2, and the thumb's cell is added to the column, or to the
    // row for a vertical scale, where the minimum is at the bottom.
    int row, col;
  } cases[] = {{WT_HSCALE, 0, "50", 12, 2 + 4}, {WT_HSCALE, 0, "100", 12, 2 + 8},
               {WT_VSCALE, 5, "0", 12 + 3, 2},  {WT_VSCALE, 5, "100", 12 + 1, 2}};
  for (const Case &c : cases) {
    fld_record *f = scale(10, 0, c.widget, c.rows);
    set_text(f, c.text);
    s_->cur_elem = &f->elems[0];
    disp_place_cursor(s_);
    EXPECT_EQ(s_->cursor_row, c.row) << c.widget << " " << c.text;
    EXPECT_EQ(s_->cursor_col, c.col) << c.widget << " " << c.text;
  }
  s_->cur_elem = nullptr;
}

TEST_F(ScaleTest, OlderSettingsAreConvertedOnce) {
  fld_record *f = scale(3, 0);
  uint8_t old[14] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '1', '2', 0, 0};
  ext_edit_set(&f->ext, SCALE_EDIT, old, sizeof old);  // decimals "12": clamped to 9
  // This read does the conversion, so it has to come before the checks on the edit's new length
  // and the data length.
  EXPECT_EQ(scale_decimals(f), 9);
  int len = 0;
  ASSERT_NE(ext_edit_data(&f->ext, SCALE_EDIT, &len), nullptr);
  EXPECT_EQ(len, 10);
  EXPECT_EQ(edit_fld_data_length(f), scale_width(f));

  fld_record *v = scale(3, 0, WT_VSCALE, 0);
  ext_remove(&v->ext, EXT_EDITS, 1);
  EXPECT_EQ(scale_rows(v), 1);  // the default of a vertical scale
  // Asking for the rows falls back to the default without creating the edit.
  EXPECT_EQ(ext_edit_data(&v->ext, SCALE_EDIT, &len), nullptr);
}

}  // namespace

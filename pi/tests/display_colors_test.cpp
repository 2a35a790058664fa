// Display-property records, units and colour records.
#include <cstring>

#include "pi/pi_colors.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/tests/pi_fixture.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/texts_boxes.h"

namespace {

using namespace pitest;

// Fixture giving each test a fresh screen and a form bound to it. The form's 8 by 16 cell is what
// the expected pixel values below are computed from.
class DisplayTest : public PiTest {
 protected:
  void SetUp() override {
    PiTest::SetUp();
    screen = fwtest::new_screen();
    form = pi_form_new(screen);
    ASSERT_NE(form, nullptr);
    // With these sizes 1.5 grid units are 1.5 x 8 = 12 pixels across and 1.5 x 16 = 24 down.
    // Changing either number shifts the expectations of the unit tests.
    form->cell_width = 8;
    form->cell_height = 16;
  }
  void TearDown() override {
    // The order reverses SetUp: the form leaves the screen before it is freed, the screen goes
    // after the form that was made for it, and the base fixture is torn down last.
    pi_form_detach(screen);
    pi_form_free(form);
    fwtest::free_screen(screen);
    PiTest::TearDown();
  }
  scr_record *screen = nullptr;
  pi_form_rec *form = nullptr;
};

TEST_F(DisplayTest, UnitTextsParseAndConvert) {
  // Each row gives a text, the axis, the unit the parser must find, and then the return code and
  // pixels of the conversion. Rows with -1 still expect a value of 0, so a text without a unit
  // must overwrite the output and not merely fail.
  struct Case {
    const char *text;
    int vertical;
    int unit;
    int result, value;
  } cases[] = {
      {"12p", 0, PI_UNIT_P, 0, 12},
      {"1.5 g", 1, PI_UNIT_G, 0, 24},
      {"1.5 g", 0, PI_UNIT_G, 0, 12},
      {"2", 0, PI_UNIT_G, 0, 16},
      {"0.7g", 0, PI_UNIT_G, 0, 6},    // 5.6 pixels round to 6
      {"0.3 g", 1, PI_UNIT_G, 0, 5},   // 4.8 round to 5
      {"0.2g", 0, PI_UNIT_G, 0, 2},    // 1.6 round to 2
      {"0.05g", 1, PI_UNIT_G, 0, 1},   // 0.8 round to 1
      {"2.9p", 0, PI_UNIT_P, 0, 2},    // pixels are cut, not rounded
      {"2px", 0, PI_UNIT_G, 0, 16},  // px is no unit name
      {"0:", 0, PI_UNIT_NONE, -1, 0},
      {"-3", 0, PI_UNIT_NONE, -1, 0},
      {"+3", 0, PI_UNIT_NONE, -1, 0},
      {"", 0, PI_UNIT_NONE, -1, 0},
      {"32767", 0, PI_UNIT_G, 0, 32767},  // 8 x 32767 is held to the 16-bit range
      {"40000p", 0, PI_UNIT_P, 0, 32767},
      {"abc", 0, PI_UNIT_G, 0, 0},  // no number: 0
  };
  for (const Case &c : cases) {
    // Starts from a value and unit that no row expects, so a parse that leaves the unit untouched
    // shows up as a mismatch.
    pi_unit_value v{9.0f, 9};
    pi_unit_parse(&v, c.text);
    EXPECT_EQ(v.unit, c.unit) << c.text;
    // No row expects -5, so seeing it afterwards would mean that the conversion never wrote its
    // output.
    int out = -5;
    EXPECT_EQ(pi_units_to_driver(form, nullptr, nullptr, &v, c.vertical, &out), c.result) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
  }
}

TEST_F(DisplayTest, DriverUnitsAreAskedAndANegativeAnswerBecomesZero) {
  pi_unit_request seen{};
  int answer = 0, driver_result = 0;
  // The action keeps a copy of the request and hands back whatever the two locals hold at that
  // moment. They are captured by reference, so the test changes the driver's behaviour later by
  // assigning to them, without installing a new action.
  spy().actions[PI_OP_UNITS_TO_PIXELS] = [&](int, void *data) {
    auto *r = static_cast<pi_unit_request *>(data);
    seen = *r;
    r->result = answer;
    return driver_result;
  };
  pi_unit_value v{};
  pi_unit_parse(&v, "2 in");
  ASSERT_EQ(v.unit, PI_UNIT_IN);
  int out = -5;
  answer = 192;
  EXPECT_EQ(pi_units_to_driver(form, nullptr, nullptr, &v, 1, &out), 0);
  EXPECT_EQ(out, 192);
  EXPECT_EQ(seen.form, form);
  EXPECT_FLOAT_EQ(seen.item.value, 2.0f);
  // The axis travels as the op's argument, not inside the request: 1 here because the conversion
  // was asked for the vertical direction.
  EXPECT_EQ(calls_of(PI_OP_UNITS_TO_PIXELS).back().arg, 1);
  answer = -40;
  EXPECT_EQ(pi_units_to_driver(form, nullptr, nullptr, &v, 0, &out), 0);
  EXPECT_EQ(out, 0) << "a negative value is clamped to 0";
  // From here on the driver fails with -2. The code must come back unchanged to the caller, and
  // the 7 put into the output must survive.
  driver_result = -2;
  out = 7;
  EXPECT_EQ(pi_units_to_driver(form, nullptr, nullptr, &v, 0, &out), -2);
  EXPECT_EQ(out, 7) << "left alone on a driver error";
  // Characters without a field or label are grid cells.
  pi_unit_parse(&v, "3c");
  // The driver would still answer -2, so a result of 0 shows that this conversion does not depend
  // on it. Three cells of width 8 give 24.
  EXPECT_EQ(pi_units_to_driver(form, nullptr, nullptr, &v, 0, &out), 0);
  EXPECT_EQ(out, 24);
}

TEST_F(DisplayTest, AFreshRecordHasItsDefaults) {
  pi_display_rec *r = pi_display_new();
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->horiz_anchor, 0.0f);
  EXPECT_FLOAT_EQ(r->vert_anchor, 0.5f);
  EXPECT_EQ(r->region_margin.unit, PI_UNIT_G);
  EXPECT_FLOAT_EQ(r->region_margin.value, 0.5f);
  EXPECT_EQ(r->vert_region_margin.unit, PI_UNIT_G);
  EXPECT_EQ(r->horiz_shrinking, 'D');
  EXPECT_EQ(r->vert_shrinking, 'D');
  // The stored numbers start at -1, which is also the floor that parsing holds negative values to
  // in the next test.
  EXPECT_EQ(r->stored_width, -1);
  EXPECT_EQ(r->stored_height, -1);
  EXPECT_EQ(r->stored_x, -1);
  EXPECT_EQ(r->stored_spacing, -1);
  EXPECT_EQ(r->stored_cell_width, 1);
  EXPECT_EQ(r->flags, 0x3u);
  EXPECT_EQ(r->height.unit, PI_UNIT_NONE);
  pi_display_free(r);
}

TEST_F(DisplayTest, AttributesParseIntoTheRecord) {
  struct Attr {
    int attribute;
    const char *value;
  } attrs[] = {{4, "Courier"}, {12, "Orders"},      {3, "first.ico"}, {28, "second.ico"}, {13, "10p"},
               {14, "3.5"},    {20, "double dash"}, {52, "Grow"},     {39, "70000"},      {40, "-9"},
               {41, "12"},     {19, "0.25"},        {59, "paper.bmp"}};
  // Attributes 3 and 28 both carry an icon name, and 3 is set first. The order of this table
  // therefore matters to the icon expectation below.
  for (const Attr &a : attrs) ASSERT_EQ(ext_pi_set(&screen->ext, a.attribute, 1, a.value), 0);
  // A flag's number is its byte index times 8 plus its bit: byte 2 with bits 1 and 3 gives 17 and
  // 19, byte 3 with bit 4 gives 28.
  const uint8_t flags[4] = {0, 0, 0x02 | 0x08, 0x10};  // bits 17, 19 and 28
  ASSERT_EQ(ext_edit_set_keyed(&screen->ext, ED_PI, 1, flags, 4), 0);
  pi_display_rec *r = pi_display_new();
  pi_display_parse(r, &screen->ext, screen);
  EXPECT_STREQ(r->font_name, "Courier");
  EXPECT_STREQ(r->title, "Orders");
  EXPECT_STREQ(r->icon, "second.ico") << "the later edit wins";
  EXPECT_STREQ(r->wallpaper, "paper.bmp");
  EXPECT_EQ(r->height.unit, PI_UNIT_P);
  EXPECT_FLOAT_EQ(r->width.value, 3.5f);
  EXPECT_EQ(r->border_style, PI_BORDER_DOUBLE_DASH);
  EXPECT_EQ(r->horiz_shrinking, 'G');
  // 70000 does not fit a signed 16-bit number, so it is held at 32767. Plain truncation would have
  // given 4464.
  EXPECT_EQ(r->stored_width, 32767) << "a large stored value does not wrap";
  EXPECT_EQ(r->stored_height, -1) << "nor does a negative one go below -1";
  EXPECT_EQ(r->stored_x, 12);
  EXPECT_FLOAT_EQ(r->vert_anchor, 0.25f);
  EXPECT_EQ(r->flags, uint32_t(PI_DISP_FLAG_1 | PI_DISP_FLAG_2 | PI_DISP_FLAG_5));
  EXPECT_EQ(pi_display_flag(r, 18), 1);
  EXPECT_STREQ(pi_display_string(r, PI_DISP_TITLE), "Orders");
  EXPECT_STREQ(pi_display_string(r, PI_DISP_ICON2), "second.ico");
  // String 3 is answered with nullptr although attribute 3 was set above, so callers have to
  // expect a null result from this lookup.
  EXPECT_EQ(pi_display_string(r, 3), nullptr);
  pi_display_free(r);
}

TEST_F(DisplayTest, BorderStylesMatchExactly) {
  struct Case {
    const char *text;
    int code;
  } cases[] = {{"double", 21}, {"Double", 10}, {"double dash", 22}, {"sunken", 26}, {"etched in", 12}, {"", 10}};
  // Attribute 20 is rewritten for each case, and a new record is made each time so that one case's
  // style cannot linger into the next. "Double" gets the same code 10 as other styles outside the
  // exact spelling would mask, hence the capital letter in the table.
  for (const Case &c : cases) {
    ext_pi_set(&screen->ext, 20, 1, c.text);
    pi_display_rec *r = pi_display_new();
    pi_display_parse(r, &screen->ext, screen);
    EXPECT_EQ(r->border_style, *c.text ? c.code : 0) << c.text;
    pi_display_free(r);
  }
}

// ---- colour records ----

class ColorTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    pi_globals &g = fw::pi::state();
    // Entry i is named "pal" plus its index, so an expected text tells directly which palette slot
    // was chosen. The texts are duplicated because the temporary string dies at the end of the
    // statement.
    for (int i = 0; i < 16; ++i) g.palette[i] = sm_strdup(("pal" + std::to_string(i)).c_str());
    g.color_update = pi_color_update_default;
  }
  // Sets a colour property to a text (kind 1).
  static void set_color(ext_node **list, int type, const char *text) {
    // The stored bytes are the kind, the characters and a closing NUL, and the length passed on
    // counts all of them: "1/2/3" makes 1 + 5 + 1 = 7 bytes.
    std::string data(1, '\1');
    data += text;
    data += '\0';
    ASSERT_EQ(ext_edit_set(list, type, data.data(), static_cast<int>(data.size())), 0);
  }
};

TEST_F(ColorTest, PaletteIndexesComeFromTheAttribute) {
  const char *fg = nullptr, *bg = nullptr;
  // Foreground 4 with bit 7: index 12; background 1: index 1.
  pi_attribute_colors(0x0184, &fg, &bg);
  EXPECT_STREQ(fg, "pal12");
  EXPECT_STREQ(bg, "pal1");
  // Reverse video with two palette colours keeps them in place.
  pi_attribute_colors(0x0184 | 0x10, &fg, &bg);
  EXPECT_STREQ(fg, "pal12");
  EXPECT_STREQ(bg, "pal1");
  // Bit 0x8 draws the foreground in the background colour.
  pi_attribute_colors(0x0184 | 0x8, &fg, &bg);
  EXPECT_STREQ(fg, "pal1");
  EXPECT_STREQ(bg, "pal1");
}

// A change of the flags alone is a change: reverse video over two equal
// text colours leaves the texts as they were.
TEST_F(ColorTest, AFlagChangeAloneIsReported) {
  obj_display_text *t = scr_display_text_new(screen, 2, 2, 4, 0x0002, "Name");
  ASSERT_NE(t, nullptr);
  set_color(&t->ext, ED_FG_COLOR, "1/2/3");
  set_color(&t->ext, ED_BG_COLOR, "1/2/3");
  // A null record pointer makes the first lookup create the record. The test owns it from then on
  // and frees it at the end.
  pi_color_rec *rec = nullptr;
  int flags = -1, changed = -1;
  ASSERT_GE(pi_object_colors_of(&rec, OBJ_TEXT, t, nullptr, nullptr, &flags, nullptr), 0);
  EXPECT_EQ(flags & PI_CF_REVERSE, 0);
  const uint32_t count = rec->change_count;
  // Turns on reverse video directly in the attribute, leaving both colour texts alone, so the flag
  // is the only thing the update can find different.
  t->attr |= 0x10;
  ASSERT_EQ(pi_object_colors_update(&rec, OBJ_TEXT, t, &changed), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(rec->change_count, count + 1);
  EXPECT_EQ(rec->flags & PI_CF_REVERSE, PI_CF_REVERSE);
  pi_color_free(rec);
}

TEST_F(ColorTest, ABareAttributeWithAnInheritedBackgroundHasNoBackgroundText) {
  // Both pointers start non-null so that the nullptr expected for the background proves that it
  // was written.
  const char *fg = "x", *bg = "x";
  EXPECT_EQ(pi_attribute_colors(0x4184, &fg, &bg), 0x4184);
  EXPECT_STREQ(fg, "pal12");
  EXPECT_EQ(bg, nullptr);
  // Not two palette colours, so reverse video swaps them.
  pi_attribute_colors(0x4184 | 0x10, &fg, &bg);
  EXPECT_EQ(fg, nullptr);
  EXPECT_STREQ(bg, "pal12");
}

TEST_F(ColorTest, AFormRecordIsComputedOnceAndReportsChanges) {
  screen->attr = 0x0700;
  set_color(&screen->ext, ED_BG_COLOR, "10/20/30");
  const char *fg = nullptr, *bg = nullptr;
  int flags = -1;
  EXPECT_EQ(pi_colors_of(form, &fg, &bg, &flags, nullptr), 0x0700);
  // The colour text overrides palette entry 7, which the attribute alone would have selected.
  EXPECT_STREQ(bg, "10/20/30");
  EXPECT_EQ(flags, 0);
  const uint32_t count = form->colors->change_count;
  // The -1 separates an update that reports "no change" from one that never sets the output.
  int changed = -1;
  EXPECT_EQ(pi_form_colors_update(form, &changed), 0);
  EXPECT_EQ(changed, 0) << "identical values";
  EXPECT_EQ(form->colors->change_count, count);
  set_color(&screen->ext, ED_BG_COLOR, "1/2/3");
  EXPECT_EQ(pi_form_colors_update(form, &changed), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(form->colors->change_count, count + 1);
  EXPECT_STREQ(form->colors->background, "1/2/3");
  // Reverse video with a text colour swaps the two.
  screen->attr = 0x0710;
  EXPECT_EQ(pi_form_colors_update(form, &changed), 0);
  // Comparing with a std::string checks the characters; two bare pointers would be compared by
  // address.
  EXPECT_EQ(form->colors->foreground, std::string("1/2/3"));
  EXPECT_EQ(form->colors->flags & PI_CF_REVERSE, PI_CF_REVERSE);
}

TEST_F(ColorTest, AnInheritedBackgroundComesFromTheFormOrTheBox) {
  obj_display_text *t = scr_display_text_new(screen, 2, 2, 4, 0x0002 | B_INHERITED, "Name");
  ASSERT_NE(t, nullptr);
  screen->attr = 0x0300;
  int flags = 0;
  // Computes the form's own record first, because its change count is read below to check what the
  // text's record remembers of its owner.
  ASSERT_GE(pi_colors_of(form, nullptr, nullptr, nullptr, nullptr), 0);
  pi_color_rec *rec = nullptr;
  const char *fg = nullptr, *bg = nullptr;
  ASSERT_GE(pi_object_colors_of(&rec, OBJ_TEXT, t, &fg, &bg, &flags, nullptr), 0);
  // Masking both origin bits checks that exactly one source is named, not just that the expected
  // one is present.
  EXPECT_EQ(flags & (PI_CF_BG_FORM | PI_CF_BG_BOX), PI_CF_BG_FORM);
  EXPECT_EQ(rec->owner_record, form);
  EXPECT_EQ(rec->owner_count, form->colors->change_count);
  EXPECT_STREQ(fg, "pal2");
  pi_color_free(rec);
  // Cleared after the free so that the next lookup builds a new record instead of using the
  // released one.
  rec = nullptr;
  // The box covers the text at row 2, column 2, and its own flag and the screen's flag are both
  // set before the second lookup.
  obj_box *box = scr_box_new(screen, 0, 0, 5, 20, 0x0500);
  ASSERT_NE(box, nullptr);
  box->bflags |= BF_BOX;
  screen->sflags |= SF_BOX_BACKGROUNDS;  // the screen lets boxes give backgrounds
  ASSERT_GE(pi_object_colors_of(&rec, OBJ_TEXT, t, &fg, &bg, &flags, nullptr), 0);
  EXPECT_EQ(flags & (PI_CF_BG_FORM | PI_CF_BG_BOX), PI_CF_BG_BOX);
  EXPECT_EQ(rec->owner, box);
  pi_color_free(rec);
}

}  // namespace

TEST_F(ColorTest, SystemAndPaletteChangesRecountTheFormsColours) {
  install_hooks();
  screen->attr = 0x0700;
  set_color(&screen->ext, ED_BG_COLOR, "10/20/30");
  const char *fg = nullptr, *bg = nullptr;
  pi_colors_of(form, &fg, &bg, nullptr, nullptr);
  ASSERT_NE(form->colors, nullptr);
  // A system change counts only when the driver's colour check answers 0. A palette change counts
  // even when it answers 1.
  struct Case {
    bool palette;
    int rgb_known;  // the driver's colour check of the texts
    bool counted;
  } cases[] = {{false, 1, false}, {false, 0, true}, {true, 1, true}};
  for (const Case &c : cases) {
    spy().answers[PI_OP_COLOR_CHECK] = c.rgb_known;
    const uint32_t before = form->colors->change_count;
    if (c.palette)
      pi_colors_refresh_palette(form);
    else
      pi_colors_refresh_system(form);
    // Any growth of the count will do, since a refresh may recount more than once; the flag-only
    // test above is the one that pins the exact step.
    EXPECT_EQ(form->colors->change_count > before, c.counted) << c.palette << c.rgb_known;
    EXPECT_EQ(fw::pi::state().color_update, &pi_color_update_default) << "the default update is back";
  }
  // Both refreshes must accept a null form.
  pi_colors_refresh_system(nullptr);
  pi_colors_refresh_palette(nullptr);
}

// Page setups: paper sizes and margins with their units, and twips.
#include "report/output/page_setup.h"
#include "report/tests/report_fixture.h"

namespace fwreport {
namespace {

// Checks how page setups turn paper sizes, margins and unit suffixes into stored lengths, and how
// those become twips. Parsed lengths are held in thousandths of their unit, with the unit kept
// separately for each length, and -1 marks a length as unset. Each setup test starts from the
// blank setup built here, fills it by parsing or by hand, and converts it in place where twips are
// checked.
rwd_page_setup unset() {
  rwd_page_setup s{};
  // The empty initializer has already zeroed the units, so an unset length reports unit 0.
  s.orientation = s.duplex = s.width = s.height = s.left = s.right = s.top = s.bottom = -1;
  s.cell_width = s.cell_height = -1;
  return s;
}

TEST(PageSetup, PaperSizesReadWithTheirUnit) {
  struct Case {
    const char *paper;
    int result, width, height, unit;
  } cases[] = {
      {"8.5 x 11 in", 0, 8500, 11000, RWD_UNIT_INCHES},
      {"8.5x11inches", 0, 8500, 11000, RWD_UNIT_INCHES},
      {"80x66", 0, 80000, 66000, RWD_UNIT_CELLS},
      {"80 x 66 c", 0, 80000, 66000, RWD_UNIT_CELLS},
      {"21 X 29.7 mm", 0, 21000, 29700, RWD_UNIT_MM},
      {"8.5 x 11 cm", 1, -1, -1, 0},
      {"80 x 66 c ", 1, -1, -1, 0},
      {"wide x 11", 1, -1, -1, 0},
      {"80 66", 1, -1, -1, 0},
  };
  for (const Case &c : cases) {
    rwd_page_setup s = unset();
    // A paper that fails to parse returns 1 and leaves both lengths at -1, yet orientation and
    // duplex are still stored.
    EXPECT_EQ(rwd_page_setup_parse(&s, 1, 2, c.paper, nullptr, nullptr, nullptr, nullptr), c.result) << c.paper;
    EXPECT_EQ(s.width, c.width) << c.paper;
    EXPECT_EQ(s.height, c.height) << c.paper;
    EXPECT_EQ(rwd_page_setup_unit(&s, RWD_LEN_WIDTH), c.unit) << c.paper;
    EXPECT_EQ(rwd_page_setup_unit(&s, RWD_LEN_HEIGHT), c.unit) << c.paper;
    EXPECT_EQ(s.orientation, 1);
    EXPECT_EQ(s.duplex, 2);
  }
}

TEST(PageSetup, MarginsReadAloneAndBadOnesAreLeft) {
  rwd_page_setup s = unset();
  // Unlike a bad paper size, a bad margin does not change the result: it is still 0 and only that
  // margin stays unset.
  EXPECT_EQ(rwd_page_setup_parse(&s, 0, -1, nullptr, "0.5", "0.5 in", "10 mm", "1 cm"), 0);
  EXPECT_EQ(s.left, 500);
  EXPECT_EQ(rwd_page_setup_unit(&s, RWD_LEN_LEFT), RWD_UNIT_CELLS);
  EXPECT_EQ(s.right, 500);
  EXPECT_EQ(rwd_page_setup_unit(&s, RWD_LEN_RIGHT), RWD_UNIT_INCHES);
  EXPECT_EQ(s.top, 10000);
  EXPECT_EQ(rwd_page_setup_unit(&s, RWD_LEN_TOP), RWD_UNIT_MM);
  EXPECT_EQ(s.bottom, -1) << "cm is no unit";
  rwd_page_setup_to_twips(&s, 144, 240);
  EXPECT_EQ(s.left, 72);    // half a cell of 144 twips
  EXPECT_EQ(s.right, 720);  // half an inch
  EXPECT_EQ(s.top, 566);    // 10 mm, truncated
  EXPECT_EQ(s.bottom, -1);
  // Conversion also clears the unit marks, since every set length is now in twips.
  EXPECT_EQ(s.units, 0);
  EXPECT_EQ(s.cell_width, 144);
  EXPECT_EQ(s.cell_height, 240);
}

TEST(PageSetup, LengthsInTwips) {
  struct Case {
    const char *text;
    int cell, twips;
  } cases[] = {
      {"0.5 in", 144, 720}, {"10 mm", 144, 566}, {"2", 144, 288}, {"2 c", 240, 480},
      {"1440", 1, 1440 * 1}, {"-1 in", 144, -1000}, {"cm", 144, 0}, {"", 144, 0}, {"1 cm", 144, 0},
  };
  // Negative lengths skip the scaling: "-1 in" gives its raw -1000 thousandths, not -1440.
  // Unreadable text gives 0.
  for (const Case &c : cases) EXPECT_EQ(rwd_length_to_twips(c.text, c.cell), c.twips) << c.text;
  for (int unit = RWD_UNIT_TWIPS; unit <= RWD_UNIT_MM; ++unit)
    for (int v : {-1, 0}) EXPECT_EQ(rwd_value_to_twips(v, unit, 144), v) << unit;
  struct UnitCase {
    const char *text;
    int unit;
  } units[] = {{"", 1}, {"  ", 1}, {"in", 2}, {"INCH", 2}, {" inches", 2}, {"mm", 3}, {"C", 1},
               {"c ", -1}, {"cm", -1}, {"pt", -1}};
  for (const UnitCase &u : units) EXPECT_EQ(rwd_parse_unit(u.text), u.unit) << "'" << u.text << "'";
}

TEST(PageSetup, LandscapeSwapsTheCellsOfWidthAndHeight) {
  rwd_page_setup s = unset();
  s.width = 66000;
  s.height = 80000;
  rwd_page_setup_set_unit(&s, RWD_LEN_WIDTH, RWD_UNIT_CELLS);
  rwd_page_setup_set_unit(&s, RWD_LEN_HEIGHT, RWD_UNIT_CELLS);
  // Copied before the conversion below, which overwrites the lengths in place.
  rwd_page_setup portrait = s;
  s.orientation = SM_RW_LANDSCAPE;
  rwd_page_setup_to_twips(&s, 144, 240);
  // Landscape measures width in cell heights: 66 cells * 240 = 15840, and height in cell widths:
  // 80 * 144 = 11520.
  EXPECT_EQ(s.width, 15840);
  EXPECT_EQ(s.height, 11520);
  portrait.orientation = SM_RW_PORTRAIT;
  rwd_page_setup_to_twips(&portrait, 144, 240);
  // Portrait keeps the usual pairing: 66 * 144 = 9504 and 80 * 240 = 19200.
  EXPECT_EQ(portrait.width, 9504);
  EXPECT_EQ(portrait.height, 19200);
}

TEST(PageSetup, DefaultMarginsFillOnlyWhatIsUnset) {
  rwd_page_setup s = unset();
  s.top = 500;
  rwd_page_setup_set_unit(&s, RWD_LEN_TOP, RWD_UNIT_CELLS);
  rwd_page_setup_default_margins(&s, 250, RWD_UNIT_INCHES);
  EXPECT_EQ(s.left, 250);
  EXPECT_EQ(s.bottom, 250);
  EXPECT_EQ(s.top, 500);
  EXPECT_EQ(rwd_page_setup_unit(&s, RWD_LEN_TOP), RWD_UNIT_CELLS);
  rwd_page_setup_to_twips(&s, 144, 240);
  // 250 thousandths of an inch is 0.25 * 1440 = 360 twips, whatever the cell size.
  EXPECT_EQ(s.left, 360);
  EXPECT_EQ(s.right, 360);
  // The top margin kept its own unit, so half a cell is taken from the cell height: 0.5 * 240 =
  // 120.
  EXPECT_EQ(s.top, 120);
}

}  // namespace
}  // namespace fwreport

// Display-text properties: position, length, size-to-contents, name, label.
#include "screen/tests/props_family_fixture.h"

namespace {

using fwtest::PropCase;

class TextPropsTest : public fwtest::FamilyPropsTest {};

TEST_F(TextPropsTest, PositionLengthAndLabel) {
  obj_display_text *t = scr_display_text_new(s, 4, 10, 5, 0, "Total");
  ASSERT_NE(t, nullptr);
  int tid = id_of(OBJ_TEXT, t);
  const PropCase cases[] = {
      {PR_START_ROW, nullptr, 0, "5"},
      {PR_START_ROW, "0", PR_E_RANGE, "5"},
      {PR_START_ROW, "25", PR_E_BEYOND_SCREEN, "5"},  // below the screen's 24 rows
      {PR_START_ROW, "7", 0, "7"},
      {PR_START_COLUMN, "77", PR_E_BEYOND_SCREEN, "11"},
      {PR_START_COLUMN, "3", 0, "3"},
      {PR_LABEL, "Grand total", 0, "Grand"},  // cut to the length
      {PR_LENGTH, "11", 0, "11"},
      {PR_LABEL, "Sum", 0, "Sum        "},
      {PR_SIZE_TO_CONTENTS, "1", 0, "1"},
      {PR_LENGTH, nullptr, 0, "3"},
      {PR_LABEL, "Subtotal", 0, "Subtotal"},  // sized to its contents
      {PR_LENGTH, "4", 0, "4"},
      {PR_SIZE_TO_CONTENTS, nullptr, 0, "0"},  // setting the length ends it
      {PR_NAME, "sum_label", 0, "sum_label"},
      {PR_NAME, "9x", PR_E_PROP_VAL, "sum_label"},
  };
  for (const PropCase &c : cases) fwtest::run_prop_case(tid, c);
  EXPECT_EQ(t->row, 6);
  EXPECT_EQ(t->col, 2);
  EXPECT_EQ(t->length, 4);
}

}  // namespace

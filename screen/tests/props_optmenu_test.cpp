// Option-menu and combo-box properties: item source, constant items and the
// selection.
#include <string>

#include "display/option_menus.h"
#include "screen/tests/props_family_fixture.h"

namespace {

using fwtest::PropCase;

// Checks the drop-down properties of option menus and combo boxes with constant items, with items
// from a named screen and with no source at all. set_source writes the edit that describes the
// source, and items has the display code build the list, so property changes are compared with
// what the widget would use. Each test is an ordered script in which the list, size and source
// carry over from step to step.
class OptionMenuPropsTest : public fwtest::FamilyPropsTest {
 protected:
  static void set_source(fld_record *f, int kind, int size, const char *name) {
    // The edit is a kind byte, a size byte, the name and a final zero: (1, 8, "cities") takes 1 +
    // 1 + 6 + 1 = 9 bytes. One byte for the size limits it to 255.
    std::string bytes;
    bytes += static_cast<char>(kind);
    bytes += static_cast<char>(size);
    bytes += name;
    bytes += '\0';
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(ext_edit_set(&f->ext, 87, bytes.data(), static_cast<int>(bytes.size())), 0);
  }
  static int items(fld_record *f) {
    // -1 tells a list that could not be built from one with no items.
    menu_optmnu_items *l = menu_optmnu_build_items(f, 0);
    return l ? l->count : -1;
  }
};

TEST_F(OptionMenuPropsTest, ConstantItemsAddedChangedAndRemoved) {
  fld_record *f = fwtest::add_field(s, 2, 2, 10, 1, "colour", WT_OPTION);
  // The stored kind differs from the property's number: kind 2 reads as source 0, while kind 1
  // reads as 1.
  set_source(f, 2, 4, "");
  int id = id_of(OBJ_FIELD, f);
  const std::string long_item(255, 'x');
  const PropCase cases[] = {
      {PR_DROP_DOWN_SOURCE, nullptr, 0, "0"},
      {PR_DROP_DOWN_SIZE, nullptr, 0, "4"},
      {PR_DROP_DOWN_SIZE, "256", PR_E_RANGE, "4"},
      {PR_DROP_DOWN_SIZE, "6", 0, "6"},
      {PR_DROP_DOWN_INIT, nullptr, PR_E_PROP, nullptr},    // constant data
      {PR_DROP_DOWN_SCREEN, nullptr, PR_E_PROP, nullptr},
  };
  for (const PropCase &c : cases) fwtest::run_prop_case(id, c);
  EXPECT_EQ(sm_prop_set_m_str(id, PR_DROP_DOWN_DATA, 1, "red"), 0);
  EXPECT_EQ(sm_prop_set_m_str(id, PR_DROP_DOWN_DATA, 2, "green"), 0);
  EXPECT_EQ(sm_prop_set_m_str(id, PR_DROP_DOWN_DATA, 3, "blue   "), 0);
  // Items count from 1. Item 4 would be the next free one, so its refusal below is due to the long
  // text.
  EXPECT_EQ(sm_prop_set_m_str(id, PR_DROP_DOWN_DATA, 0, "none"), PR_E_PROP_ITEM);
  EXPECT_EQ(sm_prop_set_m_str(id, PR_DROP_DOWN_DATA, 4, long_item.c_str()), PR_E_PROP_VAL);
  EXPECT_EQ(items(f), 3);
  EXPECT_STREQ(sm_prop_get_m_str(id, PR_DROP_DOWN_DATA, 3), "blue");  // trailing blanks dropped
  EXPECT_EQ(sm_prop_get_m_str(id, PR_DROP_DOWN_DATA, 4), nullptr);
  // Null alone gives no reason, so the error is read right after each failed get.
  EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
  EXPECT_EQ(sm_prop_get_m_str(id, PR_DROP_DOWN_DATA, 0), nullptr);
  EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);

  // Changing an item rebuilds the list; an empty text removes it.
  EXPECT_EQ(sm_prop_set_m_str(id, PR_DROP_DOWN_DATA, 2, "lime"), 0);
  EXPECT_STREQ(sm_prop_get_m_str(id, PR_DROP_DOWN_DATA, 2), "lime");
  EXPECT_EQ(sm_prop_set_m_str(id, PR_DROP_DOWN_DATA, 3, ""), 0);
  EXPECT_EQ(items(f), 2);
  // The removed item's edit must be gone too, not just emptied.
  EXPECT_EQ(ext_edit_count(&f->ext, 26, 3), 0);

  // Selecting an item writes it into the widget.
  EXPECT_EQ(sm_prop_get_int(id, PR_DROP_DOWN_DATA_INDEX), 0);
  // Two items are left, so 3 is out of range.
  EXPECT_EQ(sm_prop_set_int(id, PR_DROP_DOWN_DATA_INDEX, 3), PR_E_RANGE);
  EXPECT_EQ(sm_prop_set_int(id, PR_DROP_DOWN_DATA_INDEX, 2), 0);
  // Only the first four of the element's ten characters are compared, so what follows the item's
  // text does not matter.
  EXPECT_EQ(std::string(f->elems[0].text, 4), "lime");
  EXPECT_EQ(sm_prop_get_int(id, PR_DROP_DOWN_DATA_INDEX), 2);

  // Items from a screen: the constant items go, the size stays.
  EXPECT_EQ(sm_prop_set_int(id, PR_DROP_DOWN_SOURCE, 5), PR_E_PROP_VAL);
  EXPECT_EQ(sm_prop_set_int(id, PR_DROP_DOWN_SOURCE, 1), 0);
  EXPECT_EQ(ext_edit_count(&f->ext, 26, -1), 0);
  EXPECT_EQ(sm_prop_get_int(id, PR_DROP_DOWN_SOURCE), 1);
  EXPECT_EQ(sm_prop_get_int(id, PR_DROP_DOWN_SIZE), 6);
  EXPECT_EQ(sm_prop_get_int(id, PR_DROP_DOWN_INIT), 0);
  // With a screen as the source, constant items cannot be set, whatever their number.
  EXPECT_EQ(sm_prop_set_m_str(id, PR_DROP_DOWN_DATA, 1, "red"), PR_E_ERROR);
}

TEST_F(OptionMenuPropsTest, ItemScreenAndFillTime) {
  fld_record *f = fwtest::add_field(s, 2, 2, 10, 1, "city", WT_COMBO);
  set_source(f, 1, 8, "cities");
  int id = id_of(OBJ_FIELD, f);
  const std::string long_name(300, 'n'), kept(250, 'n');
  // A screen name that is too long is cut from 300 to 250 characters, not refused as a long item
  // is.
  const PropCase cases[] = {
      {PR_DROP_DOWN_SCREEN, nullptr, 0, "cities"},
      {PR_DROP_DOWN_INIT, nullptr, 0, "0"},
      {PR_DROP_DOWN_INIT, "2", PR_E_PROP_VAL, "0"},
      {PR_DROP_DOWN_INIT, "1", 0, "1"},
      {PR_DROP_DOWN_SCREEN, "towns", 0, "towns"},
      {PR_DROP_DOWN_SCREEN, long_name.c_str(), 0, kept.c_str()},
      {PR_DROP_DOWN_SIZE, nullptr, 0, "8"},
      {PR_DROP_DOWN_SOURCE, "0", 0, "0"},  // constant data: the name is emptied
      {PR_DROP_DOWN_SCREEN, nullptr, PR_E_PROP, nullptr},
  };
  for (const PropCase &c : cases) fwtest::run_prop_case(id, c);
  EXPECT_EQ(sm_prop_get_m_str(id, PR_DROP_DOWN_DATA, 1), nullptr);
  EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);  // constant data without items
}

TEST_F(OptionMenuPropsTest, WidgetWithoutSourceUsesItsOccurrences) {
  // set_source is not called, so size and source have nothing to read. The three elements
  // themselves serve as the items, and item 2 is elems[1].
  fld_record *f = fwtest::add_field(s, 2, 2, 8, 3, "pick", WT_OPTION);
  fld_record *data = fwtest::add_field(s, 8, 2, 8, 1, "plain");
  int id = id_of(OBJ_FIELD, f);
  EXPECT_EQ(sm_prop_get_int(id, PR_DROP_DOWN_SIZE), PR_E_ERROR);
  EXPECT_EQ(sm_prop_get_int(id, PR_DROP_DOWN_SOURCE), PR_E_ERROR);
  EXPECT_EQ(sm_prop_set_m_str(id, PR_DROP_DOWN_DATA, 2, "two"), 0);
  EXPECT_EQ(std::string(f->elems[1].text, 3), "two");
  EXPECT_STREQ(sm_prop_get_m_str(id, PR_DROP_DOWN_DATA, 2), "two");
  // PR_E_PROP means that the widget type lacks the property; the menu above, which only lacks a
  // value, gives PR_E_ERROR.
  EXPECT_EQ(sm_prop_get_int(id_of(OBJ_FIELD, data), PR_DROP_DOWN_INIT), PR_E_PROP);  // menus only
}

}  // namespace

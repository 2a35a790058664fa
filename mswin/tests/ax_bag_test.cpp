// The ActiveX property bag's items without a window system: the stored
// assignments of a widget in name order whatever their case, the type each
// is read as, and what a control's writes do to the items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mswin/activex/ax_bag.h"
#include "mswin/activex/mw_com_services.h"
#include "screen/edits.h"
#include "screen/tests/screen_fixture.h"

namespace {

class AxBag : public fwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    widget = fwtest::add_field(s, 1, 1, 10, 1, "ctl", WT_ACTIVEX);
  }
  void TearDown() override {
    ax_bag_clear(&bag);
    ScreenTest::TearDown();
  }
  // A stored record under presentation text `key` (74, 73 or 77).
  void put(int key, int n, const char *record) {
    ASSERT_EQ(ext_edit_put(&widget->ext, ED_PI, key, n, record, static_cast<int>(std::strlen(record)) + 1), 0);
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 0; i < ax_bag_count(&bag); ++i) out.push_back(ax_bag_item_at(&bag, i)->name);
    return out;
  }
  fld_record *widget = nullptr;
  ax_bag_items bag{};
};

TEST_F(AxBag, AssignmentsOfTheThreeTextsAreSortedWithoutRegardToCase) {
  put(73, 1, "(int)Value=5");
  put(73, 2, "Caption=Hello = world");
  put(73, 3, "no assignment here");
  put(74, 1, "(color)back=255");
  put(77, 1, "(bool)Enabled=1");
  put(77, 2, "(date)When=2026-12-17");
  put(77, 3, "Empty=");
  ASSERT_EQ(ax_bag_build(&bag, widget), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"back", "Caption", "Empty", "Enabled", "Value", "When"}));
  EXPECT_EQ(bag.capacity, 64u);
  struct Case {
    const char *asked;  // any case finds the item
    int type;
    const char *value;
  } cases[] = {{"VALUE", AX_BAG_INT, "5"},      {"caption", AX_BAG_STRING, "Hello = world"},
               {"Back", AX_BAG_COLOR, "255"},   {"enabled", AX_BAG_BOOL, "1"},
               {"when", AX_BAG_DATE, "2026-12-17"}, {"EMPTY", AX_BAG_STRING, ""}};
  for (const Case &c : cases) {
    ax_bag_item *item = ax_bag_find(&bag, c.asked);
    ASSERT_NE(item, nullptr) << c.asked;
    EXPECT_EQ(item->type, c.type) << c.asked;
    EXPECT_STREQ(item->value, c.value) << c.asked;
    EXPECT_EQ(item->used, 0);
  }
  EXPECT_EQ(ax_bag_find(&bag, "Valu"), nullptr);
  EXPECT_EQ(ax_bag_find(&bag, nullptr), nullptr);
}

TEST_F(AxBag, AWidgetWithoutAssignmentsHasNoItemsAndNoArray) {
  put(73, 1, "just text");
  ASSERT_EQ(ax_bag_build(&bag, widget), 0);
  EXPECT_EQ(ax_bag_count(&bag), 0);
  EXPECT_EQ(bag.items, nullptr);
  EXPECT_EQ(ax_bag_item_at(&bag, 0), nullptr);
}

TEST_F(AxBag, TheComModuleSplitsTheAssignments) {
  // A colour text is given to the control as its number.
  put(73, 1, "(color)Fore=#FF0000");
  put(73, 2, "(color)Back=1/2/3");
  ASSERT_EQ(ax_bag_build(&bag, widget), 0);
  ASSERT_EQ(ax_bag_count(&bag), 2);
  EXPECT_STREQ(ax_bag_find(&bag, "fore")->value, "255");
  EXPECT_STREQ(ax_bag_find(&bag, "back")->value, "197121");
  ax_bag_clear(&bag);
  // Without the COM module nothing is read.
  auto *saved = mw_com.parse_assignment;
  mw_com.parse_assignment = nullptr;
  const int rc = ax_bag_build(&bag, widget);
  mw_com.parse_assignment = saved;
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(ax_bag_count(&bag), 0);
}

TEST_F(AxBag, ManyAssignmentsGrowTheArrayBySixtyFourAndStaySearchable) {
  for (int i = 0; i < 130; ++i) put(73, i + 1, ("P" + std::to_string(1000 - i) + "=" + std::to_string(i)).c_str());
  ASSERT_EQ(ax_bag_build(&bag, widget), 0);
  EXPECT_EQ(ax_bag_count(&bag), 130);
  EXPECT_EQ(bag.capacity, 192u);
  for (int i = 0; i < 130; ++i) {
    ax_bag_item *item = ax_bag_find(&bag, ("p" + std::to_string(1000 - i)).c_str());
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(std::string(item->value), std::to_string(i));
  }
}

TEST(AxBagRules, ItemsAreReadByTheirType) {
  // VT_EMPTY asks for the item's own type: VT_INT, VT_BOOL, else VT_BSTR.
  EXPECT_EQ(ax_bag_default_vt(AX_BAG_INT), 22);
  EXPECT_EQ(ax_bag_default_vt(AX_BAG_BOOL), 11);
  for (int t : {AX_BAG_STRING, AX_BAG_COLOR, AX_BAG_DATE}) EXPECT_EQ(ax_bag_default_vt(t), 8);
  // A date read as VT_R8 or VT_DATE is parsed as a date; a colour read as a
  // 4-byte integer is its number; anything else is converted from the text.
  struct Case {
    int type, vt, road;
  } cases[] = {{AX_BAG_DATE, 5, AX_BAG_READ_DATE},      {AX_BAG_DATE, 7, AX_BAG_READ_DATE},
               {AX_BAG_DATE, 8, AX_BAG_READ_CONVERT},   {AX_BAG_COLOR, 3, AX_BAG_READ_NUMBER},
               {AX_BAG_COLOR, 19, AX_BAG_READ_NUMBER},  {AX_BAG_COLOR, 22, AX_BAG_READ_NUMBER},
               {AX_BAG_COLOR, 23, AX_BAG_READ_NUMBER},  {AX_BAG_COLOR, 2, AX_BAG_READ_CONVERT},
               {AX_BAG_INT, 3, AX_BAG_READ_CONVERT},    {AX_BAG_STRING, 7, AX_BAG_READ_CONVERT}};
  for (const Case &c : cases) EXPECT_EQ(ax_bag_read_road(c.type, c.vt), c.road) << c.type << " " << c.vt;
}

TEST(AxBagRules, WritesAreTypedAndTheControlsOwnNamesIgnored) {
  for (const char *n : {"_ExtentX", "_ExtentY", "_StockProps", "_Version"}) EXPECT_EQ(ax_bag_write_ignored(n), 1) << n;
  for (const char *n : {"Version", "Caption", "_version", ""}) EXPECT_EQ(ax_bag_write_ignored(n), 0) << n;
  struct Case {
    int vt, type;
  } cases[] = {{2, 1},  {3, 1},  {16, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1},
               {11, 2}, {7, 4},  {9, -1}, {13, -1}, {27, -1}, {28, -1}, {29, -1}, {8, 0}, {5, 0},
               {0x4000 | 3, 1}, {0x2000 | 8, 0}};
  for (const Case &c : cases) EXPECT_EQ(ax_bag_type_of_vt(c.vt), c.type) << c.vt;
}

TEST(AxBagRules, AWrittenValueReplacesItsItemOrJoinsInNameOrder) {
  ax_bag_items bag{};
  for (const char *n : {"beta", "Delta", "alpha"}) ASSERT_EQ(ax_bag_append(&bag, 0, n, std::strlen(n), "x", 1), 0);
  ax_bag_sort(&bag);
  ASSERT_EQ(ax_bag_store(&bag, AX_BAG_INT, "beta", "7"), 0);
  EXPECT_EQ(ax_bag_count(&bag), 3);
  EXPECT_STREQ(ax_bag_find(&bag, "BETA")->value, "7");
  EXPECT_EQ(ax_bag_find(&bag, "beta")->type, AX_BAG_INT);
  // Another case is another name for a write; it still reads back.
  ASSERT_EQ(ax_bag_store(&bag, AX_BAG_STRING, "Charlie", "c"), 0);
  ASSERT_EQ(ax_bag_store(&bag, AX_BAG_STRING, "ALPHA", "A"), 0);
  EXPECT_EQ(ax_bag_count(&bag), 5);
  EXPECT_STREQ(ax_bag_find(&bag, "charlie")->value, "c");
  EXPECT_STREQ(ax_bag_find(&bag, "delta")->value, "x");
  std::vector<std::string> order;
  for (int i = 0; i < ax_bag_count(&bag); ++i) order.push_back(ax_bag_item_at(&bag, i)->name);
  EXPECT_EQ(order[2], "beta");
  EXPECT_EQ(order[3], "Charlie");
  ax_bag_clear(&bag);
  EXPECT_EQ(bag.count, 0);
}

}  // namespace

// Native menu item texts (mnemonics, accelerators, the driver's own items
// from the ini file) and the native positions of engine positions.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/registers.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_menus.h"

namespace {

using fw::mswin::menu_driver_text;

// Checks the texts the driver composes for native menu items, and how an engine position maps to a
// native one. Tests of the driver's own items use this fixture: use_ini writes an ini file into a
// temporary directory and stores its path in the globals, and menu_driver_text then reads it. The
// texts read are kept between calls, so both SetUp and TearDown reset them along with the globals.
// The label and position rules take all their input as arguments and need no fixture.
class MwMenuTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg_set_ini_name(nullptr);
    mw_globals_reset();
    fw::mswin::menu_texts_reset();
    fw::mswin::state().windows_dir = dir_.path();
  }
  void TearDown() override {
    fw::mswin::menu_texts_reset();
    cfg_set_ini_name(nullptr);
    mw_globals_reset();
  }
  void use_ini(const std::string &text) {
    std::ofstream(dir_ / "menus.ini", std::ios::binary) << text;
    fw::mswin::set_text(mw_globals_get()->ini_path, (dir_ / "menus.ini").c_str());
  }
  fw::test::TempDir dir_{"mwmenus"};
};

// The mnemonic is a zero-based index into the label: 5 in "Save as" marks the 'a'. A literal '&'
// is doubled, and the tab appears only with a non-empty accelerator.
TEST(MwMenuText, LabelsGetTheirMnemonicAndAccelerator) {
  struct Case {
    const char *label;
    int mnemonic;
    const char *accel;
    const char *text;
  } cases[] = {
      {"Open", 0, "", "&Open"},
      {"Save as", 5, "PF2", "Save &as\tPF2"},
      {"Fish & Chips", 0, "", "&Fish && Chips"},
      {"&", 0, "", "&&&"},               // the '&' itself is the mnemonic
      {"Quit", -1, "Ctrl+Q", "Quit\tCtrl+Q"},
      {"Quit", 9, nullptr, "Quit"},      // a mnemonic past the label puts none
      {"", 0, "F3", "\tF3"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(fw::mswin::menu_item_text(c.label, c.mnemonic, c.accel), c.text) << c.label;
}

// The index counts characters of the raw label, before doubling: 2 in "A&B" is the 'B', which
// gives "A", "&&", then "&B".
TEST(MwMenuText, PopupItemsShowNoAcceleratorAndANameWhenUnlabelled) {
  EXPECT_EQ(fw::mswin::menu_popup_text("Orders", 0), "&Orders");
  EXPECT_EQ(fw::mswin::menu_popup_text("A&B", 2), "A&&&B");
  EXPECT_EQ(fw::mswin::menu_popup_text("", 0), "MenuItem");
  EXPECT_EQ(fw::mswin::menu_popup_text(nullptr, 3), "MenuItem");
}

TEST_F(MwMenuTexts, DriverItemsTakeTheIniTextsAndDefaults) {
  use_ini("[Stelmaran EditMenu]\nCopyLabelAndMnemonic=Co&pie\nCopyAccelerator=Strg+C\n"
          "PasetSpecialAccelerator=Ctrl+Alt+V\n[Stelmaran WindowsMenu]\nTileLabelAndMnemonic=&Kacheln\n");
  // Unlike menu_item_text, these texts keep the tab even when no accelerator follows it. An id
  // that is not a driver item, such as 3, gives an empty string.
  struct Case {
    int id;
    bool popup;
    const char *text;
  } cases[] = {
      {MW_CMD_ARRANGE, false, "Arrange &Icons\t"},
      {MW_CMD_TILE, false, "&Kacheln\t"},
      {MW_CMD_CASCADE, true, "&Cascade\t"},
      {21, false, "Cu&t\tCtrl+X"},
      {21, true, "Cu&t\t"},          // popups: no default accelerator
      {22, false, "Delete\tDel"},
      {23, false, "&Paste\tCtrl+V"},
      {24, false, "&Select All\tCtrl+A"},
      {25, false, "Co&pie\tStrg+C"},
      {25, true, "Co&pie\tStrg+C"},  // the ini file's own applies to both
      {26, false, "Clear\t"},
      {27, false, "Paste &Special\tCtrl+Alt+V"},
      {3, false, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(menu_driver_text(c.id, c.popup), c.text) << c.id << " " << c.popup;
}

TEST_F(MwMenuTexts, TheTextsAreReadOnce) {
  use_ini("[Stelmaran EditMenu]\nClearLabelAndMnemonic=C&lear\n");
  EXPECT_EQ(menu_driver_text(26, false), "C&lear\t");
  // The same file is rewritten, yet the old text stays until menu_texts_reset drops the stored
  // ones.
  use_ini("[Stelmaran EditMenu]\nClearLabelAndMnemonic=Other\n");
  EXPECT_EQ(menu_driver_text(26, false), "C&lear\t");
  fw::mswin::menu_texts_reset();
  EXPECT_EQ(menu_driver_text(26, false), "Other\t");
}

// In bar the ids 100 to 102 are skipped while counting: 1000 is position 0, 1001 is 1 and 1002 is
// 2, hence native 5. The answer -1 stands for appending.
TEST(MwMenuPosition, WindowItemsAndTheSystemMenuAreNotCounted) {
  const std::vector<int> bar = {1000, 1001, 100, 101, 102, 1002};
  struct Case {
    std::vector<int> ids;
    int position, leading, native;
  } cases[] = {
      {bar, 0, 0, 0},
      {bar, 2, 0, 5},       // after the three window items
      {bar, 3, 0, -1},      // past the end appends
      {{}, 0, 0, -1},
      {{-1, 1000, 1001}, 0, 1, 1},   // a maximised child's system menu leads
      {{-1, 1000, 1001}, 1, 1, 2},
      {{-1, 1000}, 1, 1, -1},
      {bar, -1, 0, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(fw::mswin::menu_native_position(c.ids, c.position, c.leading), c.native)
        << c.position << " " << c.leading;
  // This gives the native index where a run of window items starts at the engine position, or -1
  // when another item is there.
  EXPECT_EQ(fw::mswin::menu_window_items_at(bar, 2, 0), 2);
  EXPECT_EQ(fw::mswin::menu_window_items_at(bar, 0, 0), -1);
  EXPECT_EQ(fw::mswin::menu_window_items_at({-1, 100, 101, 102}, 0, 1), 1);
}

}  // namespace

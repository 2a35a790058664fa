// The character-mode menu driver: menu images, the bar and its keys.
#include <string>
#include <vector>

#include "display/menu_images.h"
#include "display/menu_internal.h"
#include "display/tests/display_fixture.h"
#include "executive/screen_open.h"
#include "screen/resident_forms.h"

namespace fwdisp {
namespace {

namespace img = fw::menus::images;

class MenuDriverTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    fw::display::menu_reset();
    menu_manager_slot = menu_manager;
  }
  void TearDown() override {
    while (exe_current_screen()) sm_close_window();
    fw::screen::resident_reset();
    fw::display::menu_reset();
    DisplayTest::TearDown();
  }
};

TEST_F(MenuDriverTest, AListImageOpensAsAMenuWindow) {
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "m"), 0);
  ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", -1, MI_ACTION_BTTN, "a"), 0);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "m", "a", MNI_LABEL, 0, "Alpha"), 0);
  std::vector<uint8_t> image = img::build(fw::menus::find_menu_in(fw::menus::state().app_scripts, "m", false),
                                          img::LIST, nullptr, img::current_settings());
  ASSERT_FALSE(image.empty());
  ASSERT_EQ(ffile_memforms_add("m", image.data(), static_cast<int>(image.size())), 0);
  EXPECT_EQ(sm_r_window("m", 2, 2), 0);
}

}  // namespace
}  // namespace fwdisp

// The MDI key filter's decision for Ctrl+Tab: the engine's NCARD or PCARD,
// or the MDI client's switch between windows.
#include <gtest/gtest.h>

#include "executive/tests/exe_fixture.h"
#include "foundation/registers.h"
#include "mswin/mw_driver.h"

using namespace fwtest;

namespace {

constexpr int NCARD = 0x10D, PCARD = 0x115;

class MdiFilter : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    key_tables_init();
    core_editor_flag = 0;
  }
  void TearDown() override {
    core_editor_flag = 0;
    ExecTest::TearDown();
  }
  // Opens windows over a base form; each flag word is or-ed into its sflags.
  void open(std::initializer_list<uint32_t> flags) {
    for (uint32_t f : flags) {
      scr_record *s = new_screen();
      ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
      s->sflags |= f;
    }
  }
};

TEST_F(MdiFilter, SiblingWindowsTakeTurnsThroughTheClient) {
  struct Case {
    const char *what;
    std::initializer_list<uint32_t> windows;
    int answer;
  } cases[] = {
      {"no window", {}, 1},
      {"a base form alone", {0}, 1},
      {"a plain window over the base form", {0, 0}, 1},
      {"a sibling over the base form", {0, SF_SIBLING}, 0},
      {"three siblings", {0, 0, SF_SIBLING, SF_SIBLING}, 0},
      {"a plain window over a sibling pair", {0, 0, SF_SIBLING, 0}, 1},
      {"a sibling marked 0x20000000", {0, SF_SIBLING | 0x20000000u}, 1},
      {"a sibling flag on the base form alone", {SF_SIBLING}, 1},
  };
  for (const Case &c : cases) {
    fw::exe::reset_all();
    key_tables_init();
    open(c.windows);
    for (int shift : {0, 1}) EXPECT_EQ(mw_mdi_ctrl_tab_filter(shift), c.answer) << c.what << " shift " << shift;
  }
}

TEST_F(MdiFilter, TheEngineKeepsKeysItTranslatesOrReturns) {
  open({0, SF_SIBLING});
  ASSERT_EQ(mw_mdi_ctrl_tab_filter(0), 0);
  // NCARD translated to another key: Ctrl+Tab stays the engine's, Ctrl+Shift+Tab not.
  sm_keyoption(NCARD, KEY_XLATE, 0x109);
  EXPECT_EQ(mw_mdi_ctrl_tab_filter(0), 1);
  EXPECT_EQ(mw_mdi_ctrl_tab_filter(1), 0);
  sm_keyoption(NCARD, KEY_XLATE, NCARD);
  EXPECT_EQ(mw_mdi_ctrl_tab_filter(0), 0);
  // PCARD returned to the application.
  sm_keyoption(PCARD, KEY_ROUTING, KEY_RETURN);
  EXPECT_EQ(mw_mdi_ctrl_tab_filter(1), 1);
  EXPECT_EQ(mw_mdi_ctrl_tab_filter(0), 0);
  sm_keyoption(PCARD, KEY_ROUTING, KEY_EXECUTE);
  EXPECT_EQ(mw_mdi_ctrl_tab_filter(1), 0);
}

TEST_F(MdiFilter, TheEditingEnvironmentLeavesTheKeyToTheClient) {
  open({0, 0});
  sm_keyoption(NCARD, KEY_ROUTING, KEY_RETURN);
  ASSERT_EQ(mw_mdi_ctrl_tab_filter(0), 1);
  core_editor_flag = 1;
  EXPECT_EQ(mw_mdi_ctrl_tab_filter(0), 0);
}

}  // namespace

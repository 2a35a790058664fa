// Opening a read screen as a window: the current screen ends first (its exit
// processing, with the window-open options of the new window kept aside).
#include <string>
#include <utility>
#include <vector>

#include "executive/window_stack.h"
#include "screen/form_readers.h"
#include "screen/tests/screen_fixture.h"
#include "script/registry.h"

using namespace fwtest;

namespace {

std::vector<std::pair<int, std::string>> &screen_calls() {
  static std::vector<std::pair<int, std::string>> v;
  return v;
}

int record_screen(const char *name, int flags) {
  screen_calls().emplace_back(flags, name ? name : "");
  return 0;
}

class FormWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::script::registry_reset();
    fw::screen::ids_reset();
    pi_notify_hook = nullptr;
    screen_calls().clear();
    exe_set_current_screen(nullptr);
    reg_install_single(DFLT_SCREEN_FUNC, fw::script::reg_fn(&record_screen));
  }
  void TearDown() override {
    while (exe_top_screen()) {
      exe_set_current_screen(exe_top_screen());
      ffile_close_screen(nullptr);
    }
    fw::script::registry_reset();
    fw::screen::ids_reset();
  }
  // Puts a new base form (entered, as the executive leaves it) on the stack.
  scr_record *open_base(const char *name) {
    scr_record t{};
    t.kind = OBJ_SCREEN;
    t.rows = 10;
    t.cols = 40;
    scr_record *b = ffile_open_form(&t);
    if (b) {
      b->name = sm_strdup(name);
      b->sflags |= kEntered;
    }
    return b;
  }
  static constexpr uint32_t kEntered = 0x200;
};

TEST_F(FormWindow, TheCurrentScreenEndsBeforeTheWindowOpens) {
  scr_record *base = open_base("base");
  ASSERT_NE(base, nullptr);
  scr_record t{};
  t.kind = OBJ_SCREEN;
  t.rows = 5;
  t.cols = 20;
  scr_record *w = ffile_open_window(&t, 3, 4);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(exe_current_screen(), w);
  EXPECT_EQ(w->next, base);
  // The base ran its exit on exposure once, under its own name.
  ASSERT_EQ(screen_calls().size(), 1u);
  EXPECT_EQ(screen_calls()[0].first, 0x110);
  EXPECT_EQ(screen_calls()[0].second, "base");
  EXPECT_FALSE(base->sflags & kEntered);
  EXPECT_FALSE(w->sflags & SF_FORM);
}

TEST_F(FormWindow, AScreenAlreadyExitedRunsNoSecondExit) {
  scr_record *base = open_base("base");
  ASSERT_NE(base, nullptr);
  base->sflags &= ~kEntered;
  scr_record t{};
  t.kind = OBJ_SCREEN;
  ASSERT_NE(ffile_open_window(&t, 0, 0), nullptr);
  EXPECT_TRUE(screen_calls().empty());
}

TEST_F(FormWindow, TheNewWindowKeepsItsRequestedViewport) {
  ASSERT_NE(open_base("base"), nullptr);
  // A viewport asked for the window about to open survives the base's exit.
  exe_open_opts_viewport(2, 3, 4, 10, 0, 0);
  scr_record t{};
  t.kind = OBJ_SCREEN;
  t.rows = 8;
  t.cols = 30;
  scr_record *w = ffile_open_window(&t, 2, 3);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->window_state[2] - w->window_state[0] + 1, 4);
}

TEST_F(FormWindow, WithoutACurrentScreenNothingEnds) {
  scr_record t{};
  t.kind = OBJ_SCREEN;
  ASSERT_NE(ffile_open_window(&t, 0, 0), nullptr);
  EXPECT_TRUE(screen_calls().empty());
  EXPECT_EQ(ffile_open_window(nullptr, 0, 0), nullptr);
}

}  // namespace

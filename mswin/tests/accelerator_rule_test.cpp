// When the driver's accelerator table sees a key: never in design mode, nor
// on the core's editors while the executive hook is installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executive/executive.h"
#include "executive/tests/exe_fixture.h"
#include "mswin/mw_driver.h"

using namespace fwtest;

namespace {

// The executive hook as the driver sees it: records each op and answers
// `answer` to op 18.
std::vector<int> ops_seen;
// Read when the hook is called, so a test sets it before the check it is meant for.
int answer = 0;
int recording_hook(int op, void *) {
  ops_seen.push_back(op);
  return op == 18 ? answer : 0;
}

// Design mode skips the table without asking the hook. With a hook, a missing or empty name and
// "rwedit" skip it outright, while "mbe" leaves the decision to op 18. Names match whole and by
// case: "MBE" and "rwedit2" are ordinary screens.
TEST(AcceleratorRule, DesignModeNamesAndTheEditorOp) {
  struct Case {
    int design;
    const char *name;
    bool hooked;
    int op18;
    int skipped;
    bool asks;  // op 18 asked
  } cases[] = {
      {0, "orders", true, 1, 0, false},   {1, "orders", false, 0, 1, false},
      {1, "mbe", true, 1, 1, false},      {0, nullptr, true, 0, 1, false},
      {0, "", true, 0, 1, false},         {0, nullptr, false, 0, 0, false},
      {0, "rwedit", true, 0, 1, false},   {0, "rwedit", false, 0, 0, false},
      {0, "mbe", true, 1, 1, true},       {0, "mbe", true, 0, 0, true},
      {0, "mbe", false, 1, 0, false},     {0, "MBE", true, 1, 0, false},
      {0, "rwedit2", true, 1, 0, false},
  };
  for (const Case &c : cases) {
    // The list is shared by all rows, so ops left from the row before would spoil the comparison
    // below.
    ops_seen.clear();
    answer = c.op18;
    const std::string what = std::string(c.name ? c.name : "(none)") + " design " + std::to_string(c.design) +
                             " hooked " + std::to_string(c.hooked);
    EXPECT_EQ(mw_accelerators_skipped(c.design, c.name, c.hooked ? recording_hook : nullptr), c.skipped) << what;
    // Comparing the whole list also catches a second op 18 or any other op.
    EXPECT_EQ(ops_seen, c.asks ? std::vector<int>{18} : std::vector<int>{}) << what;
  }
}

class CurrentScreenRule : public ExecTest {
 protected:
  void TearDown() override {
    // The hook is global and would outlast the test, so it goes before the base class takes its
    // state down.
    exe_set_open_hook(nullptr, EXE_HOOK_EXECUTIVE);
    ExecTest::TearDown();
  }
  // Pushes a new screen on top, which makes it the one the next check reads.
  scr_record *open(const char *name, uint32_t flags) {
    scr_record *s = new_screen();
    if (name) s->name = sm_strdup(name);
    s->sflags |= flags;
    EXPECT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    return s;
  }
};

TEST_F(CurrentScreenRule, ReadsTheCurrentScreenAndTheInstalledHook) {
  exe_set_open_hook(recording_hook, EXE_HOOK_EXECUTIVE);
  answer = 1;
  open("orders", 0);
  EXPECT_EQ(mw_accelerators_skipped_now(), 0);
  open("mbe", 0);
  ops_seen.clear();
  EXPECT_EQ(mw_accelerators_skipped_now(), 1);
  EXPECT_EQ(ops_seen, std::vector<int>{18});
  answer = 0;
  EXPECT_EQ(mw_accelerators_skipped_now(), 0);
  // A null name leaves the screen unnamed, which the hook alone is enough to skip.
  open(nullptr, 0);
  EXPECT_EQ(mw_accelerators_skipped_now(), 1);
  // Without the hook only design mode counts.
  exe_set_open_hook(nullptr, EXE_HOOK_EXECUTIVE);
  EXPECT_EQ(mw_accelerators_skipped_now(), 0);
  // SF_NOT_SHOWN is what marks design mode here: "orders" is skipped though no hook is installed.
  open("orders", SF_NOT_SHOWN);
  EXPECT_EQ(mw_accelerators_skipped_now(), 1);
}

}  // namespace

// Splitters through the driver: a splitter per frameset, outer ones made
// first and inner ones destroyed first; other requests reach the core.
#include <vector>

#include "display/splitters.h"
#include "foundation/hooks/splitter.h"
#include "pi/pi_form.h"
#include "pi/pi_registry.h"
#include "pi/pi_splitters.h"
#include "pi/tests/pi_fixture.h"

namespace {

using namespace pitest;

// Kept in a function-local static because a plain hook function has no object to store into. It
// outlives each test, so whoever counts codes has to clear it first.
std::vector<int> &core_codes() {
  static std::vector<int> codes;
  return codes;
}
// Returns 7, a value no driver answer in these tests uses, so a 7 from splitter_hook shows that
// the call was passed on to here.
int core_hook(int code, int, void *) {
  core_codes().push_back(code);
  return 7;
}

class SplitterTest : public PiTest {
 protected:
  // core_hook goes in before pi_splitter_install, so that the codes the installed hook passes on
  // end in core_codes.
  void SetUp() override {
    PiTest::SetUp();
    saved_ = splitter_hook;
    splitter_hook = core_hook;
    core_codes().clear();
    pi_splitter_install();
    // Only these three requests are written to order_; each action takes its op by copy, since the
    // loop variable changes. PI_OP_SPLIT_CREATE_EXT has no action and is counted through calls_of
    // instead.
    for (int op : {PI_OP_SPLIT_CREATE, PI_OP_SPLIT_DESTROY, PI_OP_SPLIT_DESTROY_EXT})
      spy().actions[op] = [this, op](int, void *data) {
        order_.push_back({op, static_cast<pi_splitter_rec *>(data)->frameset});
        return 0;
      };
    screen_ = fwtest::new_screen(20, 60);
    form_ = pi_form_new(screen_);
    form_->state |= PI_FS_WINDOW;
    // Two rows by two columns, a frameset of one row by two in pane (1, 0).
    outer_ = split_new(screen_, 2, 2);
    inner_ = split_new(screen_, 1, 2);
    ASSERT_NE(outer_, nullptr);
    ASSERT_NE(inner_, nullptr);
    // Panes lie row by row: row 1 times 2 columns plus column 0 gives cell 2.
    split_pane *pane = &outer_->cells[1 * 2 + 0];
    pane->shows = reinterpret_cast<obj_header *>(inner_);
    // The nesting is linked by hand in both directions, from the pane down to the inner frameset
    // and from there back to the pane.
    inner_->nested_in = pane;
  }
  // Takes things down in reverse: the splitter hook first, then the form, then the framesets and
  // last the screen they were made on. The framesets are freed through split_hook directly, as
  // splitter_hook is back to its saved value by then.
  void TearDown() override {
    pi_splitter_uninstall();
    splitter_hook = saved_;
    pi_form_detach(screen_);
    pi_form_free(form_);
    // The framesets go with their screen, as a screen's free sends it.
    split_hook(SPLIT_OP_SCREEN_FREED, 0, screen_);
    fwtest::free_screen(screen_);
    PiTest::TearDown();
  }
  splitter_hook_fn saved_ = nullptr;
  scr_record *screen_ = nullptr;
  pi_form_rec *form_ = nullptr;
  split_splitter *outer_ = nullptr, *inner_ = nullptr;
  // Op and frameset of each recorded request, in the order the driver got them.
  std::vector<std::pair<int, split_splitter *>> order_;
};

TEST_F(SplitterTest, OuterFramesetsAreMadeFirstAndDestroyedLast) {
  // Drops any codes left from making the framesets, so the final check sees only what this test
  // passes on.
  core_codes().clear();
  EXPECT_EQ(splitter_hook(SPLIT_OP_FORM_WINDOW, 0, form_), 0);
  using Step = std::pair<int, split_splitter *>;
  EXPECT_EQ(order_, (std::vector<Step>{{PI_OP_SPLIT_CREATE, outer_}, {PI_OP_SPLIT_CREATE, inner_}}));
  EXPECT_NE(pi_splitter_record(outer_), nullptr);
  EXPECT_NE(pi_splitter_record(inner_), nullptr);
  EXPECT_EQ(calls_of(PI_OP_SPLIT_CREATE_EXT).size(), 2u);
  // Sizes go to the driver for a frameset with a splitter.
  spy().answers[PI_OP_SPLIT_GET_SIZES] = 5;
  // The 5 is the driver's answer; the core's hook would have given 7.
  EXPECT_EQ(splitter_hook(SPLIT_OP_SIZES_READ, 0, outer_), 5);
  order_.clear();
  // Only the outer frameset is named, yet the inner one goes too, and before it.
  EXPECT_EQ(splitter_hook(SPLIT_OP_OLD_LAYOUT, 0, outer_), 0);
  EXPECT_EQ(order_, (std::vector<Step>{{PI_OP_SPLIT_DESTROY, inner_},
                                       {PI_OP_SPLIT_DESTROY_EXT, inner_},
                                       {PI_OP_SPLIT_DESTROY, outer_},
                                       {PI_OP_SPLIT_DESTROY_EXT, outer_}}));
  EXPECT_EQ(pi_splitter_record(outer_), nullptr);
  // The driver would still answer 5, so -1 shows that its answer is not used once the record is
  // gone.
  EXPECT_EQ(splitter_hook(SPLIT_OP_SIZES_READ, 0, outer_), -1) << "no splitter any more";
  // Element 0 is read only when the check fails, and then the list has one: gtest evaluates the
  // streamed message on failure only.
  EXPECT_TRUE(core_codes().empty()) << core_codes()[0];
}

// Made splitters ask for the form's geometry work at the next flush; with
// an argument the destruction leaves the driver's extension to it.
TEST_F(SplitterTest, ASplittersExtensionGoesOnlyWithAPlainDestroy) {
  using Step = std::pair<int, split_splitter *>;
  struct Case {
    int arg;
    std::vector<Step> order;
  } cases[] = {
      {0, {{PI_OP_SPLIT_DESTROY, inner_}, {PI_OP_SPLIT_DESTROY_EXT, inner_}, {PI_OP_SPLIT_DESTROY, outer_},
           {PI_OP_SPLIT_DESTROY_EXT, outer_}}},
      {1, {{PI_OP_SPLIT_DESTROY, inner_}, {PI_OP_SPLIT_DESTROY, outer_}}},
  };
  // Both cases run on the same form, so the second can only make its splitters again if the first
  // removed their records.
  for (const Case &c : cases) {
    ASSERT_EQ(splitter_hook(SPLIT_OP_FORM_WINDOW, 0, form_), 0);
    EXPECT_NE(pi_registry_find(form_, PI_REG_GEOMETRY), nullptr) << c.arg;
    order_.clear();
    EXPECT_EQ(splitter_hook(SPLIT_OP_OLD_LAYOUT, c.arg, outer_), 0);
    EXPECT_EQ(order_, c.order) << c.arg;
    EXPECT_EQ(pi_splitter_record(inner_), nullptr) << c.arg;
    // The entry is unlinked before it is freed, and taken away each round so that the next round's
    // find proves a new request, not a leftover.
    if (pi_registry_entry *e = pi_registry_find(form_, PI_REG_GEOMETRY)) {
      pi_registry_unlink(e, PI_REG_GEOMETRY);
      pi_registry_free(e, PI_REG_GEOMETRY);
    }
  }
}

TEST_F(SplitterTest, ARefusedSplitterLeavesNoRecord) {
  // A nonzero answer to the extension request counts as a refusal and comes back as -1, not as the
  // driver's 1. One extension destroy is expected although the form has two framesets.
  spy().answers[PI_OP_SPLIT_CREATE_EXT] = 1;
  EXPECT_EQ(splitter_hook(SPLIT_OP_FORM_WINDOW, 0, form_), -1);
  EXPECT_EQ(pi_splitter_record(outer_), nullptr);
  EXPECT_EQ(calls_of(PI_OP_SPLIT_DESTROY_EXT).size(), 1u);
  EXPECT_EQ(splitter_hook(SPLIT_OP_SIZES_SET, 0, outer_), -1);
  // A splitter window the driver cannot make: its extension goes again and
  // the driver's answer is returned.
  spy().answers[PI_OP_SPLIT_CREATE_EXT] = 0;
  // The action from SetUp has to go, or it would answer 0 in place of the -4 set next.
  spy().actions.erase(PI_OP_SPLIT_CREATE);
  spy().answers[PI_OP_SPLIT_CREATE] = -4;
  // Without this the extension destroy of the first attempt would be counted again.
  spy().calls.clear();
  EXPECT_EQ(splitter_hook(SPLIT_OP_FORM_WINDOW, 0, form_), -4);
  EXPECT_EQ(pi_splitter_record(outer_), nullptr);
  EXPECT_EQ(calls_of(PI_OP_SPLIT_DESTROY_EXT).size(), 1u);
  pi_form_rec none{};
  EXPECT_EQ(splitter_hook(SPLIT_OP_FORM_WINDOW, 0, &none), -1) << "a form without screen";
}

TEST_F(SplitterTest, OtherCodesReachTheCoresHook) {
  // The casts give the braced list one element type, as it mixes enumerators with a plain int.
  for (int code : {static_cast<int>(SPLIT_OP_READ), static_cast<int>(SPLIT_OP_FIND), static_cast<int>(SPLIT_OP_CLOSING), 105}) {
    core_codes().clear();
    EXPECT_EQ(splitter_hook(code, 0, nullptr), 7) << code;
    EXPECT_EQ(core_codes(), std::vector<int>{code});
  }
  core_codes().clear();
  // This code is answered by the driver even with null data, and the core's hook must not see it.
  spy().answers[PI_OP_SPLIT_GET_PANE] = 3;
  EXPECT_EQ(splitter_hook(SPLIT_OP_PANE, 0, nullptr), 3);
  EXPECT_TRUE(core_codes().empty());
}

}  // namespace

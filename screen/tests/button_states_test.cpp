// Inactive state of button-like widgets.
#include <vector>

#include "foundation/hooks/presentation.h"
#include "screen_fixture.h"

using namespace fwtest;

namespace {

// The hook is a plain function, so what it collects lives in this global and outlasts a test;
// clear it before installing the hook.
std::vector<void *> g_state_notes;
int note_state(int code, int, void *data) {
  if (code == PI_N_FIELD_STATE) g_state_notes.push_back(data);
  return 0;
}

class ButtonStateTest : public ScreenTest {
 protected:
  // The hook pointer is global too: left set, it would go on calling note_state during the base
  // teardown and in later tests.
  void TearDown() override {
    pi_notify_hook = nullptr;
    ScreenTest::TearDown();
  }
};

TEST_F(ButtonStateTest, OccurrencesTurnInactiveAndBack) {
  add_field(s, 0, 0, 5, 1);  // element 1: a data field
  fld_record *b = add_field(s, 1, 0, 6, 3, "buttons", WT_PUSH);  // elements 2-4
  g_state_notes.clear();
  pi_notify_hook = note_state;
  // Element numbers run through the whole screen: the push field starts at 2, so element 3 is its
  // second one, elems[1], and shows occurrence 2.
  EXPECT_EQ(edit_is_inactive(s, 3, 2), 0);
  EXPECT_EQ(edit_set_selected(s, 3, 2, 1), 0);
  EXPECT_EQ(edit_is_inactive(s, 3, 2), 1);
  EXPECT_EQ(edit_is_inactive(s, 2, 1), 0);  // other occurrences stay active
  EXPECT_EQ(edit_is_inactive(s, 3, 0), 1);  // 0: the occurrence element 3 shows
  ASSERT_EQ(g_state_notes.size(), 1u);
  EXPECT_EQ(g_state_notes[0], &b->elems[1]);
  EXPECT_TRUE(b->elems[1].eflags[3] & EF3_REPAINT);
  // Element 4 was not inactive; making it active again still succeeds.
  EXPECT_EQ(edit_set_selected(s, 4, 0, 0), 0);
  EXPECT_EQ(edit_set_selected(s, 3, 2, 0), 0);
  EXPECT_EQ(edit_is_inactive(s, 3, 2), 0);
}

TEST_F(ButtonStateTest, OnlyButtonLikeWidgets) {
  int types[] = {WT_DATA, WT_TEXT, WT_MULTILINE, WT_OPTION, WT_LIST, WT_COMBO, WT_TAB_CARD,
                 WT_LABEL, WT_PUSH, WT_TOGGLE, WT_RADIO, WT_CHECK};
  for (int i = 0; i < 12; ++i) add_field(s, i, 0, 4, 1, nullptr, types[i]);
  for (int i = 0; i < 12; ++i) {
    // Each field has one element, so type i sits at element i + 1. The first seven types, up to
    // WT_TAB_CARD, refuse with -1; WT_LABEL and later accept.
    int expect = i >= 7 ? 0 : -1;
    EXPECT_EQ(edit_set_selected(s, i + 1, 1, 1), expect) << types[i];
    EXPECT_EQ(edit_is_inactive(s, i + 1, 1), i >= 7 ? 1 : -1) << types[i];
  }
  // Valid element numbers here are 1 to 12, so 0 and 13 test both ends.
  EXPECT_EQ(edit_set_selected(s, 0, 1, 1), -1);
  EXPECT_EQ(edit_set_selected(s, 13, 1, 1), -1);
  EXPECT_EQ(edit_is_inactive(nullptr, 1, 1), -1);
  // The screen worked on need not be current; the current one is kept.
  scr_record *other = new_screen("other");
  add_field(other, 0, 0, 4, 1, nullptr, WT_CHECK);
  EXPECT_EQ(edit_set_selected(other, 1, 1, 1), 0);
  EXPECT_EQ(exe_current_screen(), s);
  EXPECT_EQ(edit_is_inactive(other, 1, 1), 1);
  free_screen(other);
}

}  // namespace

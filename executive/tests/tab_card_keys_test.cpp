// Tab-card keys in the input loop: NCARD raises the next card and takes the
// cursor onto its first field, wrapping; the arrows on the tabs move from
// tab to tab without wrapping; the card holding the cursor is entered.
#include <vector>

#include "display/tab_decks.h"
#include "executive/input_loop.h"
#include "executive/tests/exe_fixture.h"
#include "screen/texts_boxes.h"

using namespace fwtest;

namespace {

int current_element() {
  scr_record *s = exe_current_screen();
  return s && s->cur_elem ? s->cur_elem->number : 0;
}

// Two cards (elements 1 and 2) on a deck, field a (3) on the first card and
// b (4) on the second.
void define_deck_screen() {
  library()["deck"] = []() {
    scr_record *s = new_screen(12, 40);
    add_field(s, 1, 3, 5, 1, "tab1", WT_TAB_CARD);
    add_field(s, 1, 9, 5, 1, "tab2", WT_TAB_CARD);
    add_field(s, 4, 4, 5, 1, "a");
    add_field(s, 5, 4, 5, 1, "b");
    return s;
  };
}

class TabCardKeysTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    define_deck_screen();
    ASSERT_EQ(sm_r_window("deck", 0, 0), 0);
    s_ = exe_current_screen();
    deck_ = scr_box_new(s_, 1, 2, 8, 30, 7);
    deck_->bflags = (deck_->bflags & ~BF_KIND_BITS) | BF_DECK;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(tab_insert_card(deck_, s_->elem_table[i]->field, -1), i);
    ASSERT_EQ(tab_attach_to_card(nullptr, s_->elem_table[0]->field, nullptr, s_->elem_table[2]->field), 0);
    ASSERT_EQ(tab_attach_to_card(nullptr, s_->elem_table[1]->field, nullptr, s_->elem_table[3]->field), 0);
  }
  int key(int k) {
    play({k, KEY_XMIT});
    return sm_input(IN_AUTO);
  }
  tab_deck *deck() { return tab_deck_get(deck_); }
  scr_record *s_ = nullptr;
  obj_box *deck_ = nullptr;
};

TEST_F(TabCardKeysTest, NextCardTakesTheCursorToItsFirstFieldAndWraps) {
  ASSERT_EQ(sm_gofield(3), 0);
  ASSERT_EQ(key(KEY_NCARD), KEY_XMIT);
  EXPECT_EQ(deck()->top, 1);
  EXPECT_EQ(current_element(), 4);
  EXPECT_EQ(tab_entered_card(s_), tab_card_node(s_->elem_table[1]->field));
  EXPECT_EQ(tab_widget_hidden(s_->elem_table[2]->field), 1);
  ASSERT_EQ(key(KEY_NCARD), KEY_XMIT);
  EXPECT_EQ(deck()->top, 0);
  EXPECT_EQ(current_element(), 3);
  ASSERT_EQ(key(KEY_PCARD), KEY_XMIT);
  EXPECT_EQ(deck()->top, 1);
}

TEST_F(TabCardKeysTest, ArrowsOnTheTabsMoveFromTabToTabWithoutWrapping) {
  ASSERT_EQ(sm_gofield(1), 0);
  ASSERT_EQ(key(KEY_RARR), KEY_XMIT);
  EXPECT_EQ(deck()->top, 1);
  EXPECT_EQ(current_element(), 2);
  ASSERT_EQ(key(KEY_RARR), KEY_XMIT);  // the last tab: nothing further
  EXPECT_EQ(deck()->top, 1);
  EXPECT_EQ(current_element(), 2);
  ASSERT_EQ(key(KEY_LARR), KEY_XMIT);
  EXPECT_EQ(deck()->top, 0);
  EXPECT_EQ(current_element(), 1);
}

}  // namespace

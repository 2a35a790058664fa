// Display texts and boxes: names kept by copies, hidden texts passed over by
// lookups, decks laid out when they move, resize or hide a card, and what a
// freed layout area or grid frame leaves behind.
#include <string>

#include "display/tab_decks.h"
#include "screen_fixture.h"

using namespace fwtest;

namespace {

class TextsBoxesAuditTest : public ScreenTest {
 protected:
  void TearDown() override {
    pi_notify_hook = nullptr;
    ScreenTest::TearDown();
  }
};

TEST_F(TextsBoxesAuditTest, ACopiedTextKeepsItsNameUnlessTheTargetHasIt) {
  obj_display_text *t = scr_display_text_new(s, 2, 4, 5, 0, "Title");
  ext_edit_set_str(&t->ext, ED_NAMED, "heading");
  scr_record *other = new_screen("other");
  obj_display_text *copy = scr_display_text_copy(other, t);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(obj_name(copy), "heading");
  EXPECT_EQ(scr_text_by_name("heading", other), copy);
  obj_display_text *again = scr_display_text_copy(other, t);  // now the name is taken
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(obj_name(again), nullptr);
  EXPECT_STREQ(again->text, "Title");
  free_screen(other);
}

TEST_F(TextsBoxesAuditTest, HiddenTextsAreNoLookups) {
  obj_display_text *shown = scr_display_text_new(s, 1, 0, 6, 0, "shown ");
  obj_display_text *over = scr_display_text_new(s, 1, 2, 3, 0, "xyz");
  ext_edit_set_str(&over->ext, ED_NAMED, "over");
  EXPECT_EQ(scr_text_at(s, 1, 3), over);
  over->hidden = 3;
  EXPECT_EQ(scr_text_at(s, 1, 3), shown);
  EXPECT_EQ(scr_text_by_name("over", s), nullptr);
  EXPECT_EQ(obj_find_by_name("over", s, nullptr), nullptr);
}

bool hidden_card(fld_record *card) { return card->tag_bits & FLD_HIDDEN_MASK; }

TEST_F(TextsBoxesAuditTest, DecksAreLaidOutWhenTheyMoveResizeOrHideACard) {
  obj_box *deck = scr_box_new(s, 10, 1, 20, 40, 0);
  deck->bflags |= BF_DECK;
  fld_record *c1 = add_field(s, 10, 2, 6, 1, "c1", WT_TAB_CARD);
  fld_record *c2 = add_field(s, 10, 9, 6, 1, "c2", WT_TAB_CARD);
  ASSERT_EQ(tab_insert_card(deck, c1, -1), 0);
  ASSERT_EQ(tab_insert_card(deck, c2, -1), 1);
  ASSERT_EQ(tab_deck_get(deck)->top, 0);
  // Hiding the top card lays the deck out: the next card comes up.
  EXPECT_EQ(edit_fld_hidden(c1, 1), 0);
  EXPECT_TRUE(hidden_card(c1));
  EXPECT_EQ(tab_deck_get(deck)->top, 1);
  // A card hidden behind the deck's back is found out when the deck moves.
  c2->tag_bits |= FLD_HIDDEN;
  c1->tag_bits &= ~FLD_HIDDEN_MASK;
  scr_box_move(deck, 11, 1);
  EXPECT_EQ(tab_deck_get(deck)->top, 0);
  // Resizing lays it out too, unless the screen holds deck layout back.
  c1->tag_bits |= FLD_HIDDEN;
  c2->tag_bits &= ~FLD_HIDDEN_MASK;
  s->sflags |= SF_DECK_HOLD;
  ASSERT_EQ(scr_box_resize(deck, 8, 30), 0);
  EXPECT_EQ(tab_deck_get(deck)->top, 0);
  s->sflags &= ~SF_DECK_HOLD;
  ASSERT_EQ(scr_box_resize(deck, 9, 30), 0);
  EXPECT_EQ(tab_deck_get(deck)->top, 1);
}

int ignore_notes(int, int, void *) { return 0; }

std::string pi_font(void *object) {
  const uint8_t *d = ext_pi_get(obj_ext_of(object), 4, nullptr);
  return d ? reinterpret_cast<const char *>(d) : "";
}

TEST_F(TextsBoxesAuditTest, AFreedLayoutAreaGivesItsObjectsTheirFontsAgain) {
  pi_notify_hook = ignore_notes;
  ext_edit_set_str(&s->ext, ED_FONT_NAME, "Screenfont");
  obj_box *area = scr_box_new(s, 5, 0, 5, 79, 0);
  area->bflags |= BF_LAYOUT;
  ext_edit_set_str(&area->ext, ED_FONT_NAME, "Areafont");
  obj_display_text *above = scr_display_text_new(s, 3, 0, 2, 0, "ab");  // the area's
  obj_display_text *below = scr_display_text_new(s, 8, 0, 2, 0, "cd");  // the screen's
  obj_font_update_pi(obj_ref{OBJ_TEXT, above});
  obj_font_update_pi(obj_ref{OBJ_TEXT, below});
  ASSERT_EQ(pi_font(above), "Areafont");
  ASSERT_EQ(pi_font(below), "Screenfont");
  ext_pi_set(&below->ext, 4, 0, "stale");  // untouched: not the area's
  scr_box_free(area);
  EXPECT_EQ(pi_font(above), "Screenfont");
  EXPECT_EQ(pi_font(below), "stale");
}

TEST_F(TextsBoxesAuditTest, AFreedCurrentGridIsNoLongerCurrent) {
  obj_box *grid = scr_box_new(s, 2, 2, 8, 30, 0);
  grid->bflags |= BF_GRID;
  s->cur_grid = grid;
  scr_box_free(grid);
  EXPECT_EQ(s->cur_grid, nullptr);
}

}  // namespace

// The object API's copies into grids, tab decks and tab cards, and what a
// grid keeps of widgets that leave it.
#include <utility>
#include <vector>

#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/object_rect.h"
#include "display/tab_decks.h"
#include "screen_fixture.h"

using namespace fwtest;

namespace {

// Checks what becomes of widgets, texts and boxes that are copied into, moved with or deleted from
// a container: a grid, a tab deck, a tab card or a plain box. The tests build objects on the
// fixture's screen, mostly act on them through object ids, and then look into the grid's member
// table or the deck's card list for the effect. The last test hooks in a driver that reports
// rectangles and records moves, because a copy into a box is fitted in driver units as well as in
// character cells.
class ContainerCopyTest : public ScreenTest {
 protected:
  int id(void *object) { return obj_id_of(PROP_SPACE_API, object); }
  template <class T>
  T *object(int object_id) {
    // The lookup uses the same property space as id(). The cast is unchecked, so T has to match
    // the kind of object behind the id.
    return static_cast<T *>(obj_by_id(PROP_SPACE_API, object_id));
  }
  obj_box *grid_box(int top, int left, int bottom, int right) {
    obj_box *b = scr_box_new(s, top, left, bottom, right, 0);
    // The kind bits are cleared first, so that the box is a grid and nothing else. Several tests
    // set BF_DECK without clearing them, which leaves a box that is a deck as well.
    b->bflags = (b->bflags & ~BF_KIND_BITS) | BF_GRID;
    return b;
  }
  obj_box *deck_box(int top, int left, int bottom, int right) {
    obj_box *b = scr_box_new(s, top, left, bottom, right, 0);
    b->bflags = (b->bflags & ~BF_KIND_BITS) | BF_DECK;
    return b;
  }
};

TEST_F(ContainerCopyTest, AWidgetAGridTakesBecomesItsLastMemberAndLeavesItWhenDeleted) {
  obj_box *grid = grid_box(2, 2, 9, 40);
  fld_record *label = add_field(s, 15, 5, 6, 1, "label", WT_LABEL);
  fld_record *entry = add_field(s, 16, 5, 6, 1, "entry", WT_DATA);
  EXPECT_EQ(sm_obj_copy_id(id(grid), id(entry)), OBJ_E_NOT_ALLOWED);  // no grid column
  // A successful copy returns the new object's id, which is above 0. Copying the same label twice
  // makes two separate members, each put behind those already there.
  int first = sm_obj_copy_id(id(grid), id(label));
  ASSERT_GT(first, 0);
  int second = sm_obj_copy_id(id(grid), id(label));
  ASSERT_GT(second, 0);
  auto *c1 = object<fld_record>(first);
  auto *c2 = object<fld_record>(second);
  ASSERT_EQ(grid_member_count(grid), 2);
  // Member positions count from 1, while the cards.items of a deck count from 0.
  EXPECT_EQ(grid_member_at(grid, 1), c1);
  EXPECT_EQ(grid_member_at(grid, 2), c2);
  EXPECT_EQ(grid_of_member(c2), grid);
  EXPECT_EQ(grid_of_member(label), nullptr);  // the source stays outside
  // A deleted member leaves the grid's table rather than dangling in it.
  ASSERT_EQ(sm_obj_delete_id(first), 0);
  ASSERT_EQ(grid_member_count(grid), 1);
  EXPECT_EQ(grid_member_at(grid, 1), c2);
  // Freeing the grid lets its members go.
  scr_box_free(grid);
  // c2 is still used after its grid is gone: freeing the grid does not free the members, it only
  // ends their tie to it.
  EXPECT_EQ(grid_of_member(c2), nullptr);
}

TEST_F(ContainerCopyTest, ACardCopiedIntoADeckIsItsLastCard) {
  obj_box *deck = scr_box_new(s, 10, 1, 20, 40, 0);  // a box as well as a deck
  deck->bflags |= BF_DECK;
  fld_record *card = add_field(s, 10, 2, 6, 1, "card", WT_TAB_CARD);
  fld_record *label = add_field(s, 3, 2, 6, 1, "label", WT_LABEL);
  // Position -1 appends the card. The result is the card's index in the deck, 0 for the first, so
  // success means 0 or more and not just 0.
  ASSERT_EQ(tab_insert_card(deck, card, -1), 0);
  EXPECT_EQ(sm_obj_copy_id(id(deck), id(label)), OBJ_E_NOT_ALLOWED);
  int copy_id = sm_obj_copy_id(id(deck), id(card));
  ASSERT_GT(copy_id, 0);
  tab_deck *d = tab_deck_get(deck);
  ASSERT_EQ(d->cards.count, 2);
  EXPECT_EQ(static_cast<tab_card *>(d->cards.items[1])->card, object<fld_record>(copy_id));
  EXPECT_EQ(d->top, 0);  // laid out: the first card stays on top
}

TEST_F(ContainerCopyTest, ADeckMovesWithItsCards) {
  obj_box *deck = scr_box_new(s, 10, 1, 20, 40, 0);
  deck->bflags |= BF_DECK;
  fld_record *card = add_field(s, 10, 2, 6, 1, "card", WT_TAB_CARD);
  ASSERT_EQ(tab_insert_card(deck, card, -1), 0);
  // The deck goes from row 10 to 12 and from column 1 to 4. The card shifts by the same 2 and 3,
  // from column 2 to 5, so it keeps its place relative to the deck.
  ASSERT_EQ(obj_move_by(deck, 2, 3), 0);
  EXPECT_EQ(deck->top, 12);
  EXPECT_EQ(deck->left, 4);
  EXPECT_EQ(card->elems[0].row, 12);
  EXPECT_EQ(card->elems[0].col, 5);
  // The call reports success although the card's row stays at 12, so the result alone does not
  // tell whether something moved.
  ASSERT_EQ(obj_move_by(card, 1, 1), 0);  // a card alone stays with its deck
  EXPECT_EQ(card->elems[0].row, 12);
}

TEST_F(ContainerCopyTest, ADeletedCardLeavesItsDeck) {
  obj_box *deck = scr_box_new(s, 10, 1, 20, 40, 0);
  deck->bflags |= BF_DECK;
  fld_record *c1 = add_field(s, 10, 2, 6, 1, "c1", WT_TAB_CARD);
  fld_record *c2 = add_field(s, 10, 9, 6, 1, "c2", WT_TAB_CARD);
  ASSERT_EQ(tab_insert_card(deck, c1, -1), 0);
  ASSERT_EQ(tab_insert_card(deck, c2, -1), 1);
  // This makes index 1 the top. Deleting c1 then shifts c2 from index 1 to 0, and top has to
  // follow from 1 to 0 to go on naming the same card.
  ASSERT_EQ(tab_raise_card(c2), 0);
  ASSERT_EQ(sm_obj_delete_id(id(c1)), 0);
  tab_deck *d = tab_deck_get(deck);
  ASSERT_EQ(d->cards.count, 1);
  EXPECT_EQ(static_cast<tab_card *>(d->cards.items[0])->card, c2);
  EXPECT_EQ(d->top, 0);  // the raised card keeps the top
  EXPECT_EQ(tab_layout_deck(deck), 0);
}

TEST_F(ContainerCopyTest, CopiedGridsAndDecksTakeTheSettingsButNotTheMembers) {
  obj_box *grid = grid_box(2, 2, 9, 40);
  grid_descriptor *g = grid_descriptor_get(grid);
  g->max_occurrences = 77;
  g->row_separators = 1;
  ASSERT_EQ(grid_add_member(grid, add_field(s, 15, 5, 6, 1, "label", WT_LABEL), 0), 0);
  obj_box *deck = scr_box_new(s, 12, 1, 20, 40, 0);
  deck->bflags |= BF_DECK;
  tab_deck_get(deck)->settings = TAB_DECK_CONCEAL;
  ASSERT_EQ(tab_insert_card(deck, add_field(s, 12, 2, 6, 1, "card", WT_TAB_CARD), -1), 0);
  scr_record *other = new_screen("other");
  obj_box *grid2 = scr_box_copy(other, grid);
  obj_box *deck2 = scr_box_copy(other, deck);
  ASSERT_NE(grid2, nullptr);
  ASSERT_NE(deck2, nullptr);
  grid_descriptor *g2 = grid_descriptor_get(grid2);
  EXPECT_EQ(g2->max_occurrences, 77);
  EXPECT_EQ(g2->row_separators, 1);
  // The copied descriptor has to name its own box; a plain copy of the fields would leave it
  // pointing at the source grid.
  EXPECT_EQ(g2->grid, grid2);
  EXPECT_EQ(grid_member_count(grid2), 0);
  tab_deck *d2 = tab_deck_get(deck2);
  EXPECT_EQ(d2->settings, TAB_DECK_CONCEAL);
  EXPECT_EQ(d2->cards.count, 0);
  // A deck without cards has no top card, which is stored as -1.
  EXPECT_EQ(d2->top, -1);
  free_screen(other);
}

TEST_F(ContainerCopyTest, ACardTakesWidgetsTextsAndBoxesButNoCardsAndNeedsItsCardRecord) {
  fld_record *card = add_field(s, 10, 3, 6, 1, "card", WT_TAB_CARD);
  fld_record *other_card = add_field(s, 16, 9, 6, 1, "other", WT_TAB_CARD);
  fld_record *label = add_field(s, 3, 2, 6, 1, "label", WT_LABEL);
  obj_display_text *text = scr_display_text_new(s, 4, 2, 3, 0, "abc");
  obj_box *box = scr_box_new(s, 5, 2, 6, 8, 0);
  EXPECT_EQ(sm_obj_copy_id(id(card), id(label)), OBJ_E_NO_OBJECT);  // no card record yet
  obj_box *deck = deck_box(10, 2, 14, 13);  // the card's area: rows 11-13, columns 3-12
  ASSERT_GE(tab_insert_card(deck, card, -1), 0);
  struct Case {
    void *object;
    bool allowed;
  } cases[] = {{label, true}, {text, true}, {box, true}, {other_card, false}};
  for (const Case &c : cases) {
    // Every allowed object is small enough for the 3 rows by 10 columns of the area; the box, at 2
    // rows by 7 columns, is the largest. The refusal of other_card is therefore about its kind and
    // not its size.
    int r = sm_obj_copy_id(id(card), id(c.object));
    if (c.allowed) EXPECT_GT(r, 0) << static_cast<obj_header *>(c.object)->kind;
    else EXPECT_EQ(r, OBJ_E_NOT_ALLOWED);
  }
  // The copy lands inside the card's border.
  auto *copy = object<fld_record>(sm_obj_copy_id(id(card), id(label)));
  ASSERT_NE(copy, nullptr);
  // The label stands at row 3, column 2, above and to the left of the card's area, so its copy is
  // brought to the area's first cell.
  EXPECT_EQ(copy->elems[0].row, 11);
  EXPECT_EQ(copy->elems[0].col, 3);
  // At 11 columns this label is one wider than the area, so no position in the card can hold it.
  fld_record *wide = add_field(s, 3, 20, 11, 1, "wide", WT_LABEL);
  EXPECT_EQ(sm_obj_copy_id(id(card), id(wide)), OBJ_E_NO_FIT);
}

TEST_F(ContainerCopyTest, AResizedGridFrameTakesTheRowsAndWidthThatFit) {
  obj_box *grid = grid_box(2, 2, 8, 30);
  grid_descriptor *g = grid_descriptor_get(grid);
  ASSERT_NE(g, nullptr);
  // The frame covers rows 2 to 8, which is 7 lines, and the two border lines leave 5 for the
  // grid's rows.
  ASSERT_EQ(g->onscreen_rows, 5);
  // The new size is given as height and width, borders included. The bottom becomes 2 + 10 - 1 =
  // 11 and the right 2 + 20 - 1 = 21; taking off the borders leaves 8 rows and a width of 18.
  ASSERT_EQ(scr_box_resize(grid, 10, 20), 0);
  EXPECT_EQ(g->onscreen_rows, 8);
  EXPECT_EQ(g->width, 18);
  EXPECT_EQ(grid->bottom, 11);
  EXPECT_EQ(grid->right, 21);
  EXPECT_TRUE(grid->bflags & BF_GRID);
  // A height of 2 would leave 2 - 2 = 0 rows. One row is kept, so the frame ends up 3 lines high,
  // from 2 to 4, rather than the 2 asked for.
  ASSERT_EQ(scr_box_resize(grid, 2, 20), 0);  // a frame without room keeps one row
  EXPECT_EQ(g->onscreen_rows, 1);
  EXPECT_EQ(grid->bottom, 4);
}

}  // namespace

namespace {

// A presentation interface that places objects in driver units: each object
// of the table at its own rectangle, others unplaced; moves are recorded.
struct GuiPlaces {
  std::vector<std::pair<void *, disp_rect_request>> rects;
  std::vector<disp_rect_request> moves;
};
GuiPlaces &gui_places() {
  static GuiPlaces g;
  return g;
}
int placing_driver(int code, int, void *data) {
  // The request is read only under the two codes handled below. Other notifications are answered
  // with 0 and their data is left alone, as it may be of another type.
  auto *q = static_cast<disp_rect_request *>(data);
  if (code == PI_N_OBJECT_RECT) {
    for (const auto &[object, rect] : gui_places().rects) {
      if (object != q->object) continue;
      q->gui_left = rect.gui_left;
      q->gui_top = rect.gui_top;
      q->gui_right = rect.gui_right;
      q->gui_bottom = rect.gui_bottom;
      q->gui_valid = 1;
      return 0;
    }
    // For an object that is not in the table, the caller gets an error code and gui_valid stays as
    // it was.
    return -4;
  }
  if (code == PI_N_OBJECT_MOVE) gui_places().moves.push_back(*q);
  return 0;
}

disp_rect_request gui_rect(int left, int top, int right, int bottom) {
  // The arguments run left, top, right, bottom, whereas the box helpers take top, left, bottom,
  // right. The braces zero the remaining fields.
  disp_rect_request r{};
  r.gui_left = static_cast<int16_t>(left);
  r.gui_top = static_cast<int16_t>(top);
  r.gui_right = static_cast<int16_t>(right);
  r.gui_bottom = static_cast<int16_t>(bottom);
  return r;
}

}  // namespace

TEST_F(ContainerCopyTest, ACopyIntoABoxIsFittedInDriverUnitsToo) {
  obj_box *box = scr_box_new(s, 2, 2, 12, 40, 0);
  box->bflags = (box->bflags & ~BF_KIND_BITS) | BF_BOX;
  // In character cells the label already lies inside the box, so the cases differ only in the
  // driver's rectangles.
  fld_record *label = add_field(s, 3, 4, 6, 1, "label", WT_LABEL);
  struct Case {
    const char *name;
    bool object_placed;
    disp_rect_request object_rect;
    int result;           // 0: a copy is made
    bool moved;           // a move in driver units is sent
    int left, top;        // where to
  } cases[] = {
      {"already inside: no move", true, gui_rect(40, 60, 99, 79), 0, false, 0, 0},
      {"left of the box: pulled in", true, gui_rect(5, 60, 64, 79), 0, true, 20, 60},
      {"below the box: pulled up", true, gui_rect(40, 250, 99, 269), 0, true, 40, 229},
      {"wider than the box", true, gui_rect(0, 60, 400, 79), OBJ_E_NO_FIT, false, 0, 0},
      {"no place of its own: the box's top left", false, gui_rect(0, 0, 0, 0), 0, true, 20, 40},
  };
  pi_notify_hook = placing_driver;
  for (const Case &c : cases) {
    // The places and recorded moves are static, so each case starts from an empty set.
    gui_places() = GuiPlaces{};
    // The box spans 20 to 399, which is 380 units. A label from 5 to 64 is moved to left 20 and
    // keeps its top of 60, while one from 0 to 400 is 401 units wide and is refused.
    gui_places().rects.push_back({box, gui_rect(20, 40, 399, 249)});
    // The place is entered for the source label, not for the copy, which does not exist yet. The
    // copy's position is worked out from it, and the move that follows names the copy.
    if (c.object_placed) gui_places().rects.push_back({label, c.object_rect});
    const int r = sm_obj_copy_id(id(box), id(label));
    if (c.result != 0) {
      EXPECT_EQ(r, c.result) << c.name;
    } else {
      EXPECT_GT(r, 0) << c.name;
    }
    // The count has to hold before moves[0] is read below, so this is an ASSERT and not an EXPECT.
    ASSERT_EQ(gui_places().moves.size(), c.moved ? 1u : 0u) << c.name;
    if (!c.moved) continue;
    const disp_rect_request &m = gui_places().moves[0];
    EXPECT_EQ(m.object, object<fld_record>(r)) << c.name << ": the copy moves";
    EXPECT_EQ(m.gui_left, c.left) << c.name;
    EXPECT_EQ(m.gui_top, c.top) << c.name;
  }
  pi_notify_hook = nullptr;
}

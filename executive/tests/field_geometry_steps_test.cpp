// Field geometry changes: what a change does around the field (the driver's
// own settings, the screen's marks, the cursor, the ring, the shift record).
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "display/tab_decks.h"
#include "executive/field_fset.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/scroll_store.h"
#include "executive/value_buffer.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/texts_boxes.h"
#include "screen/sync_tview.h"

using namespace fwtest;

namespace {

// Pairs of code and argument in the order sent. The list outlives a test, so SetUp clears it.
std::vector<std::pair<int, int>> &notices() {
  static std::vector<std::pair<int, int>> n;
  return n;
}
int record(int code, int arg, void *) {
  notices().emplace_back(code, arg);
  return 0;
}

// The screen holds one field for each kind of side effect: a plain field, an array, a tab card,
// and two scrolling arrays joined in one ring. Tests reach fields by name, since many of them
// change the numbering.
class GeometryStepsTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    notices().clear();
    library()["g"] = [] {
      scr_record *s = new_screen(20, 70);
      add_field(s, 0, 0, 10, 1, "text");               // 1
      add_field(s, 2, 0, 6, 3, "arr");                 // 2-4
      add_field(s, 9, 30, 6, 1, "card", WT_TAB_CARD);  // 5
      fld_record *a = add_field(s, 12, 0, 4, 3, "roll");  // 6-8
      // Scrolling comes before the attach calls below, because membership of a ring is recorded in
      // the array's scroll record.
      fld_make_scrolling(a, 8, 0, 1);
      fld_record *b = add_field(s, 12, 10, 4, 3, "mate");  // 9-11
      fld_make_scrolling(b, 8, 0, 1);
      grp_sync *g = grp_sync_new(s, "pair");
      grp_sync_attach(g, a);
      grp_sync_attach(g, b);
      return s;
    };
    ASSERT_EQ(sm_jform("g"), 0);
    s_ = exe_current_screen();
  }
  void TearDown() override {
    // The hook is global, so it is taken out before the base class tears down and before the next
    // test opens its screen.
    pi_notify_hook = nullptr;
    ExecTest::TearDown();
  }
  fld_record *field(const char *name) { return s_->elem_table[sm_n_fldno(name) - 1]->field; }
  scr_record *s_ = nullptr;
};

// Moving or spacing a field removes the two driver settings (first and second) that would compete
// with the new placement, and the first notice sent names the first of them. FD_LINE, for
// instance, drops 16 and 42 and sends 3081 with 16. Setting 99 has nothing to do with placement
// and must stay.
TEST_F(GeometryStepsTest, PlacementClearsTheDriversOwnGeometryFirst) {
  struct Case {
    int code, value, first, second;
  } cases[] = {{FD_LINE, 4, 16, 42}, {FD_COLM, 5, 15, 41}, {FD_HOFF, 1, 17, 43}, {FD_VOFF, 2, 17, 43}};
  for (const Case &c : cases) {
    fld_record *f = field("arr");
    // Planted again for every case, because the case before has removed some of them.
    for (int a : {c.first, c.second, 99}) ASSERT_EQ(ext_pi_set(&f->ext, a, 0, "12"), 0);
    notices().clear();
    // Cleared so that the flag, if found set below, was set by this change.
    s_->sflags &= ~SF_GEOMETRY_CHANGED;
    pi_notify_hook = &record;
    ASSERT_EQ(sm_n_fset("arr", c.code, c.value), 0) << c.code;
    pi_notify_hook = nullptr;
    int len = 0;
    EXPECT_EQ(ext_edit_data_keyed(&f->ext, ED_PI, c.first, &len), nullptr) << c.code;
    EXPECT_EQ(ext_edit_data_keyed(&f->ext, ED_PI, c.second, &len), nullptr) << c.code;
    EXPECT_NE(ext_edit_data_keyed(&f->ext, ED_PI, 99, &len), nullptr) << "others stay: " << c.code;
    ASSERT_FALSE(notices().empty());
    EXPECT_EQ(notices()[0], std::make_pair(3081, c.first));
    EXPECT_TRUE(s_->sflags & SF_GEOMETRY_CHANGED) << c.code;
  }
}

// The calls report success although nothing happens: the card stays at row 9, column 30, and no
// notice goes out.
TEST_F(GeometryStepsTest, ATabCardIsPlacedByItsDeckOnly) {
  pi_notify_hook = &record;
  EXPECT_EQ(sm_n_fset("card", FD_LINE, 3), 0);
  EXPECT_EQ(sm_n_fset("card", FD_COLM, 3), 0);
  EXPECT_EQ(field("card")->elems[0].row, 9);
  EXPECT_EQ(field("card")->elems[0].col, 30);
  EXPECT_TRUE(notices().empty());
}

TEST_F(GeometryStepsTest, ACardsDeckLaysItsTabsOutWhenTheCardChangesLength) {
  obj_box *deck = scr_box_new(s_, 9, 28, 18, 60, 0);
  deck->bflags |= BF_DECK;
  fld_record *card = field("card");
  ASSERT_EQ(tab_insert_card(deck, card, -1), 0);
  // The deck has a single card, so 7 points at none; laying the tabs out again must bring the
  // index back to 0.
  tab_deck_get(deck)->top = 7;  // no such card
  ASSERT_EQ(sm_n_fset("card", FD_LENG, 9), 0);
  EXPECT_EQ(card->length, 9);
  EXPECT_EQ(tab_deck_get(deck)->top, 0);
  // The deck carries its cards when it moves: the tab stays on its first
  // row, one column in.
  ASSERT_EQ(tab_deck_move_by(deck, 1, 2), 0);
  EXPECT_EQ(card->elems[0].row, 10);
  EXPECT_EQ(card->elems[0].col, 31);
}

// SF_KEY_CONSUMED serves as the sign that the cursor was placed again. It is cleared first, must
// stay clear when "text" moves, and must be set when "arr", which holds the cursor, moves.
TEST_F(GeometryStepsTest, MovingTheCurrentFieldPlacesTheCursorAnew) {
  ASSERT_EQ(sm_gofield(sm_n_fldno("arr")), 0);
  s_->sflags &= ~SF_KEY_CONSUMED;
  ASSERT_EQ(sm_n_fset("text", FD_LINE, 1), 0);
  EXPECT_FALSE(s_->sflags & SF_KEY_CONSUMED) << "another field moved";
  ASSERT_EQ(sm_n_fset("arr", FD_COLM, 4), 0);
  EXPECT_TRUE(s_->sflags & SF_KEY_CONSUMED);
}

TEST_F(GeometryStepsTest, TheCursorStaysOnItsOccurrenceAcrossAnElementChange) {
  const int roll = sm_n_fldno("roll");
  grp_sync_detach(field("roll"));  // on its own: a ring keeps its rows
  for (int i = 1; i <= 6; ++i) ASSERT_EQ(sm_o_putfield(roll, i, ("o" + std::to_string(i)).c_str()), 0);
  // Nothing has scrolled yet, so the third element shows occurrence 3. Cutting the array to two
  // elements removes the very element the cursor is on.
  ASSERT_EQ(sm_gofield(roll + 2), 0);  // the third element: occurrence 3
  fld_record *f = field("roll");
  ASSERT_EQ(sm_n_fset("roll", FD_ASIZE, 2), 0);
  ASSERT_EQ(f->n_elems, 2);
  // Occurrence 3 scrolled into the last element, which is current.
  EXPECT_EQ(s_->cur_elem, &f->elems[1]);
  // Exactly two characters are taken, because the element's text is padded to the field length and
  // need not end after "o3".
  EXPECT_EQ(std::string(f->elems[1].text, 2), "o3");
  char buf[16];
  for (int i = 1; i <= 6; ++i) {
    ASSERT_GE(sm_o_getfield(buf, sm_n_fldno("roll"), i), 0);
    EXPECT_EQ(std::string(buf), "o" + std::to_string(i)) << i;
  }
}

// The array leaves its ring for the change and joins it again, taking over the ring's 3 rows; the
// call asking for 4 still returns 0. With two members, following ring_next twice leads back to the
// start.
TEST_F(GeometryStepsTest, AnArrayRejoinsItsRingAfterAnElementChange) {
  fld_record *f = field("roll");
  grp_sync *g = f->scroll->sync;
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(sm_n_fset("roll", FD_ASIZE, 4), 0);
  EXPECT_EQ(f->scroll->sync, g);
  EXPECT_EQ(f->n_elems, 3) << "the ring's rows hold for its members";
  // Still one ring with its mate.
  EXPECT_EQ(f->scroll->ring_next->field, field("mate"));
  EXPECT_EQ(field("mate")->scroll->ring_next, f->scroll);
}

TEST_F(GeometryStepsTest, AWordWrappedFieldIsSavedAsOneText) {
  fld_record *f = field("arr");
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(sm_o_putfield(sm_n_fldno("arr"), i, "line"), 0);
  // This bit marks an element as word-wrapped. All elements get it, so the field is treated as one
  // running text.
  for (int i = 0; i < f->n_elems; ++i) f->elems[i].eflags[1] |= 0x40;
  edit_value_buffer *b = edit_value_buffer_create(-1);
  ASSERT_EQ(edit_fld_values_save(f, b), 0);
  edit_value_buffer_rewind(b);
  // Starts at -1 so that the 0 checked below must have been read from the buffer. The same
  // variable then serves as the header of the second buffer.
  int32_t header = -1;
  ASSERT_EQ(edit_value_buffer_read(b, &header, 4), 4u);
  EXPECT_EQ(header, 0) << "no occurrence records";
  edit_value_buffer_free(b);

  // Restoring clears the occurrences and hands the text to the word wrap
  // (more than one piece of 256).
  b = edit_value_buffer_create(-1);
  // 600 characters make three pieces: 256, 256 and 88.
  const std::string text(600, 'w');
  ASSERT_EQ(edit_value_buffer_write(b, &header, 4), 0);
  ASSERT_EQ(edit_value_buffer_write(b, text.data(), text.size()), 0);
  ASSERT_EQ(edit_fld_values_restore(f, b), 0);
  EXPECT_EQ(edit_value_buffer_read(b, &header, 4), 0u) << "the whole text was handed on";
  edit_value_buffer_free(b);
  // The elements of a word-wrapped field are the word wrap's to clear and
  // fill (clearing an array leaves them alone); what they show then is the
  // word wrap's own test.
}

// A change to one member applies to the whole ring. Three rows more take both arrays from 3 to 6
// elements; the shrink then takes 4 away, leaving 2, and cuts both stores to 2 held occurrences.
// Occurrence 1 lies within what is left and must survive.
TEST_F(GeometryStepsTest, ResizingARingMarksTheLayoutAndCutsTheStoresOnAShrink) {
  ASSERT_EQ(s_->layout_changed, 0);
  ASSERT_EQ(edit_fld_resize_name("roll", 0, 0, 3, 0), 0);
  EXPECT_EQ(s_->layout_changed, 1);
  fld_record *roll = field("roll"), *mate = field("mate");
  ASSERT_EQ(roll->n_elems, 6);
  ASSERT_EQ(mate->n_elems, 6);
  EXPECT_GE(mate->scroll->store[SCRL_W_HELD], 6);
  ASSERT_EQ(sm_o_putfield(sm_n_fldno("roll"), 1, "kept"), 0);
  ASSERT_EQ(edit_fld_resize_name("roll", 4, 0, 0, 0), 0);
  ASSERT_EQ(roll->n_elems, 2);
  EXPECT_EQ(roll->scroll->store[SCRL_W_HELD], 2);
  EXPECT_EQ(mate->scroll->store[SCRL_W_HELD], 2);
  char buf[16];
  ASSERT_GE(sm_o_getfield(buf, sm_n_fldno("roll"), 1), 0);
  EXPECT_EQ(std::string(buf), "kept");
}

// State is planted on the first element, so it would show up if new elements were made as full
// copies of it. The fourth and fifth elements must come without those bits and continue the
// spacing on rows 5 and 6.
TEST_F(GeometryStepsTest, NewElementsCarryNoneOfTheOldState) {
  fld_record *f = field("arr");
  f->elems[0].eflags[0] |= 0x60;
  f->elems[0].eflags[2] |= 0x90;
  f->elems[0].eflags[3] |= 0x0F;
  ASSERT_EQ(sm_n_fset("arr", FD_ASIZE, 5), 0);
  for (int i = 3; i < 5; ++i) {
    EXPECT_EQ(f->elems[i].eflags[0] & 0x60, 0) << i;
    EXPECT_EQ(f->elems[i].eflags[2] & 0x90, 0) << i;
    EXPECT_EQ(f->elems[i].eflags[3] & 0x0F, 0) << i;
    EXPECT_EQ(f->elems[i].row, 2 + i) << i;
  }
}

}  // namespace

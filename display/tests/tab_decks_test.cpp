// Tab decks: choosing the top card, laying out the tabs, card events on
// removal, hiding by cards, and the boxes that contain objects.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "display/grid_descriptor.h"
#include "display/object_rect.h"
#include "display/tab_decks.h"
#include "display/tests/display_fixture.h"
#include "executive/event_hooks.h"
#include "foundation/hooks/events.h"
#include "screen/object_ids.h"
#include "script/registry.h"

namespace {

using fwdisp::DisplayTest;

// Lives in a function-local static because the hook that fills it is a plain function pointer and
// can capture nothing. It outlasts a single test, so SetUp empties it.
std::vector<std::pair<int, int>> &bridge_events() {
  static std::vector<std::pair<int, int>> v;
  return v;
}
// The data argument carries an integer in a pointer's clothing, not an address: it is cast back to
// a number and never dereferenced. That number is what the removal test compares, such as 5 +
// 0x10.
int record_bridge(int op, void *, void *data) {
  bridge_events().emplace_back(op, static_cast<int>(reinterpret_cast<intptr_t>(data)));
  return 0;
}
int &deck_notices() {
  static int n = 0;
  return n;
}
int count_deck_notices(int code, int, void *) {
  if (code == PI_N_TABDECK) ++deck_notices();
  return 0;
}

class TabDeckTest : public DisplayTest {
 protected:
  // The base fixture comes up before the screen is pushed. The event log and the notice counter
  // are static, so both are reset here or a test would see what an earlier one left.
  void SetUp() override {
    DisplayTest::SetUp();
    s_ = push_screen(0, 0, 20, 60);
    bridge_events().clear();
    deck_notices() = 0;
  }
  void TearDown() override {
    // Cleared here rather than in the test, because a failed ASSERT leaves the test body early and
    // would skip a reset placed at its end.
    bridge_event_hook = nullptr;
    DisplayTest::TearDown();
  }
  obj_box *box(int top, int left, int bottom, int right, uint32_t kind) {
    obj_box *b = scr_box_new(s_, top, left, bottom, right, 7);
    // Only the kind bits are replaced; the other flags scr_box_new set stay.
    b->bflags = (b->bflags & ~BF_KIND_BITS) | kind;
    return b;
  }
  // A deck with `n` cards whose tabs are `length` long.
  obj_box *deck(int top, int left, int bottom, int right, int n, int length = 6) {
    // Each card field starts at the same spot, one column inside the deck, and index -1 appends
    // it, so the calls return 0, 1, 2 and so on. A failure is reported with EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    obj_box *b = box(top, left, bottom, right, BF_DECK);
    for (int i = 0; i < n; ++i) {
      fld_record *c = add_field(s_, top, left + 1, length, "tab", WT_TAB_CARD);
      EXPECT_EQ(tab_insert_card(b, c, -1), i);
    }
    return b;
  }
  static tab_deck *rec(obj_box *b) { return tab_deck_get(b); }
  static tab_card *card(obj_box *b, int i) { return static_cast<tab_card *>(rec(b)->cards.items[i]); }
  // Flips only the flag. The deck's top card and tab positions follow at the next tab_layout_deck,
  // so callers lay the deck out afterwards.
  static void hide(tab_card *c, bool on) {
    c->card->tag_bits = static_cast<uint16_t>(on ? c->card->tag_bits | FLD_HIDDEN : c->card->tag_bits & ~FLD_HIDDEN);
  }

  scr_record *s_ = nullptr;
};

// The search for a visible card goes upwards from the top and wraps: with card 2 on top and
// hidden, card 0 is next. With all three hidden the top becomes -1. A top of -1 starts from the
// first card, so hiding card 0 gives 1, and a top of 7 in a deck of three ends on the last card,
// 2.
TEST_F(TabDeckTest, AHiddenTopCardGivesWayToTheNextOneWrapping) {
  obj_box *b = deck(2, 0, 10, 40, 3);
  struct Case {
    int top;
    std::vector<int> hidden;
    int expected;
  } cases[] = {{1, {1}, 2}, {2, {2}, 0}, {0, {0, 1}, 2}, {1, {0, 1, 2}, -1}, {-1, {0}, 1}, {7, {}, 2}};
  for (const Case &c : cases) {
    // The cases share one deck, so what the previous case hid is shown again first.
    for (int i = 0; i < 3; ++i) hide(card(b, i), false);
    for (int h : c.hidden) hide(card(b, h), true);
    // Written directly instead of through tab_raise_card, so that values outside the deck, -1 and
    // 7, can be tried too.
    rec(b)->top = c.top;
    tab_layout_deck(b);
    EXPECT_EQ(rec(b)->top, c.expected) << "top " << c.top;
  }
}

TEST_F(TabDeckTest, TabsRunAlongTheFirstRowAndStackWhenTheyNoLongerFit) {
  obj_box *b = deck(2, 0, 10, 20, 4);
  // A tab 6 long takes 7 columns with its gap: 1, 8, 15. The fourth would start at 22, past the
  // deck's right column 20, so it stacks on the third at 15.
  const int cols[] = {1, 8, 15, 15};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(card(b, i)->card->elems[0].row, 2);
    EXPECT_EQ(card(b, i)->card->elems[0].col, cols[i]) << i;
    EXPECT_EQ(card(b, i)->tab_index, i);
  }
  // Concealed tabs: no card has a tab, the top card still shows its members.
  fld_record *member = add_field(s_, 5, 3, 4, "x");
  ASSERT_EQ(tab_attach_to_card(nullptr, card(b, 0)->card, nullptr, member), 0);
  rec(b)->settings |= TAB_DECK_CONCEAL;
  tab_layout_deck(b);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(card(b, i)->tab_index, -1);
  EXPECT_EQ(rec(b)->top, 0);
  EXPECT_EQ(tab_widget_hidden(member), 0);
  EXPECT_EQ(tab_card_tab_concealed(card(b, 0)->card), 1);
}

TEST_F(TabDeckTest, InsertingBeforeTheTopKeepsTheSameCardOnTop) {
  obj_box *b = deck(2, 0, 10, 40, 2);
  fld_record *second = card(b, 1)->card;
  ASSERT_EQ(tab_raise_card(second), 0);
  fld_record *extra = add_field(s_, 2, 1, 6, "new", WT_TAB_CARD);
  ASSERT_EQ(tab_insert_card(b, extra, 0), 0);
  // The second card was on top at index 1; the new card at index 0 pushes it to 2, and the top
  // index moves with it.
  EXPECT_EQ(rec(b)->top, 2);
  EXPECT_EQ(card(b, rec(b)->top)->card, second);
  // The refusals differ: -2 for a field that is not a tab card, -1 for a box that is not a deck.
  EXPECT_EQ(tab_insert_card(b, add_field(s_, 12, 1, 4, "plain"), 0), -2);
  EXPECT_EQ(tab_insert_card(box(12, 0, 14, 10, BF_BOX), extra, 0), -1);
}

TEST_F(TabDeckTest, ACardFreedWhileInItsDeckLeavesIt) {
  obj_box *b = deck(2, 0, 10, 40, 1);
  // A card field on no element table, freed as a whole record.
  auto *f = static_cast<fld_record *>(obj_new(OBJ_FIELD, s_));
  f->widget_type = WT_TAB_CARD;
  f->length = 4;
  f->n_elems = 1;
  f->elems = static_cast<fld_element *>(mem_zalloc(sizeof(fld_element)));
  f->elems[0].field = f;
  ASSERT_EQ(tab_insert_card(b, f, 0), 0);
  // Inserted before the deck's only card, the new one moves the top from 0 to 1; freeing it must
  // bring the index back to 0.
  ASSERT_EQ(rec(b)->top, 1);
  // Planted so the test can see the screen's pointer cleared by the free; left alone it would
  // point at a card that is gone.
  s_->grid_state[1] = tab_card_node(f);  // the entered card
  fld_free_record(f);
  EXPECT_EQ(rec(b)->cards.count, 1);
  EXPECT_EQ(rec(b)->top, 0);
  EXPECT_EQ(s_->grid_state[1], nullptr);
  EXPECT_EQ(tab_layout_deck(b), 0);
}

TEST_F(TabDeckTest, RaisingAndRemovingCardsRunTheirEventsInOrder) {
  obj_box *b = deck(2, 0, 10, 40, 2);
  pi_notify_hook = count_deck_notices;
  EXPECT_EQ(tab_raise_card(card(b, 0)->card), 1);  // already on top: nothing sent
  EXPECT_EQ(deck_notices(), 0);
  EXPECT_EQ(tab_raise_card(card(b, 1)->card), 0);
  EXPECT_GT(deck_notices(), 0);
  pi_notify_hook = nullptr;

  bridge_event_hook = record_bridge;
  tab_card *top = card(b, 1);
  ASSERT_EQ(tab_fire_visibility_events(5), 0);  // exposes the top card
  ASSERT_EQ(tab_enter_cards(top, 5), 0);
  EXPECT_EQ(rec(b)->exposed, 1);
  EXPECT_EQ(rec(b)->entered, 1);
  // Drops what exposing and entering reported, so that only the events of leaving are compared.
  bridge_events().clear();
  tab_card_leave_deck(top);
  // The exit comes before the hide. Both carry the reason 5 given earlier, the exit with 0x10
  // added.
  const std::vector<std::pair<int, int>> want = {{BRIDGE_EV_CARD_EXIT, 5 + 0x10}, {BRIDGE_EV_CARD_HIDE, 5}};
  EXPECT_EQ(bridge_events(), want);
  EXPECT_EQ(rec(b)->cards.count, 1);
  // Leaving unlinks the card without freeing it, so its record can still be read here.
  EXPECT_EQ(top->deck, nullptr);
  // Both indexes fall to -1; they do not pass to the card that remains.
  EXPECT_EQ(rec(b)->entered, -1);
  EXPECT_EQ(rec(b)->exposed, -1);
}

// What the driver hears of a layout: {argument, tab index, card index}.
std::vector<std::vector<int>> &layout_notices() {
  static std::vector<std::vector<int>> v;
  return v;
}
// The hook's arguments do not name the deck, so a test sets this before installing record_layout,
// which uses it to turn a card into its index.
obj_box *g_notice_deck = nullptr;
int record_layout(int code, int arg, void *data) {
  if (code != PI_N_TABDECK) return 0;
  // A layout notice is logged with -1 for both indexes and its data is not read; the other notices
  // are taken to carry a tab_card_notice.
  if (arg == TAB_N_LAYOUT) {
    layout_notices().push_back({arg, -1, -1});
  } else {
    auto *n = static_cast<tab_card_notice *>(data);
    layout_notices().push_back({arg, n->tab_index, rt_list_index_of(&tab_deck_node(g_notice_deck)->cards, n->card)});
  }
  return 0;
}

TEST_F(TabDeckTest, LayoutTellsTheDriverWhichTabsCameWentOrAskARefresh) {
  obj_box *b = deck(2, 0, 10, 40, 3);
  g_notice_deck = b;
  // The flag survives a layout: card 1 is reported for refresh in both rounds, at tab 0 while card
  // 0 is hidden and at tab 1 once it is back.
  card(b, 1)->settings |= TAB_CARD_REFRESH;
  pi_notify_hook = record_layout;
  hide(card(b, 0), true);
  hide(card(b, 2), true);
  tab_layout_deck(b);
  // The last card's old index 2 counts the deletion before it.
  std::vector<std::vector<int>> want = {{TAB_N_DELETE, 0, 0}, {TAB_N_REFRESH, 0, 1}, {TAB_N_DELETE, 1, 2}, {TAB_N_LAYOUT, -1, -1}};
  EXPECT_EQ(layout_notices(), want);
  layout_notices().clear();
  hide(card(b, 0), false);
  hide(card(b, 2), false);
  tab_layout_deck(b);
  want = {{TAB_N_INSERT, 0, 0}, {TAB_N_REFRESH, 1, 1}, {TAB_N_INSERT, 2, 2}, {TAB_N_LAYOUT, -1, -1}};
  EXPECT_EQ(layout_notices(), want);
  pi_notify_hook = nullptr;
  // SetUp does not empty this log, so the test does it itself.
  layout_notices().clear();
}

// What a card function saw: its arguments and the published event record.
struct CardCall {
  int object_id = 0, reason = 0, field = 0, occurrence = 0;
  bool published = false;
};
CardCall g_card_call;
// The event record is published only while the call runs, so its values are copied here for the
// test to check later.
int on_card(int object_id, int reason) {
  g_card_call.object_id = object_id;
  g_card_call.reason = reason;
  if (const tab_card_event *e = tab_current_event()) {
    g_card_call.published = true;
    g_card_call.field = e->field;
    g_card_call.occurrence = e->occurrence;
  }
  return 0;
}
std::vector<std::pair<int, int>> &debugger_events() {
  static std::vector<std::pair<int, int>> v;
  return v;
}
int record_debugger(int cls, int subtype, void *, int) {
  if (cls == EXE_EV_FIELD) debugger_events().emplace_back(cls, subtype);  // the call itself reports too
  return 0;
}

TEST_F(TabDeckTest, CardEventsTellTheDebuggerAndRunTheCardFunction) {
  reg_func_entry row{"on_card", fw::script::reg_fn(&on_card), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  ASSERT_NE(sm_install(CARD_FUNC, &row, &count), nullptr);
  obj_box *b = deck(2, 0, 10, 40, 2);
  fld_record *f = card(b, 0)->card;
  ext_edit_set_str(&f->ext, 108, "on_card");  // the expose function
  g_card_call = CardCall{};
  debugger_events().clear();
  exe_event_fn old = exe_event_hook;
  exe_event_hook = record_debugger;
  EXPECT_EQ(tab_fire_visibility_events(5), 0);
  exe_event_hook = old;
  const std::vector<std::pair<int, int>> want = {{EXE_EV_FIELD, 6}};
  EXPECT_EQ(debugger_events(), want);
  // The card function gets the caller's reason with 0x100 added to mark the exposure, here 261.
  EXPECT_EQ(g_card_call.reason, 5 + 0x100);
  EXPECT_EQ(g_card_call.object_id, obj_id_get(PROP_SPACE_SCRIPT, OBJ_FIELD, f));
  EXPECT_TRUE(g_card_call.published);
  EXPECT_EQ(g_card_call.field, f->elems[0].number);
  EXPECT_EQ(g_card_call.occurrence, 1);
  EXPECT_EQ(tab_current_event(), nullptr);  // restored after the call
  int zero = 0;
  sm_install(CARD_FUNC, nullptr, &zero);
}

TEST_F(TabDeckTest, NestedDecksHideOnlyWhenTheScreenKnowsTheyNest) {
  obj_box *outer = deck(1, 0, 15, 50, 2);
  obj_box *inner = deck(4, 2, 12, 40, 1);
  ASSERT_EQ(tab_attach_to_card(nullptr, card(outer, 1)->card, nullptr, inner), 0);
  EXPECT_TRUE(s_->sflags & SF_NESTED_DECKS);
  EXPECT_EQ(tab_card_of_widget(card(inner, 0)->card), card(outer, 1));  // its cards came along
  fld_record *x = add_field(s_, 7, 4, 4, "x");
  ASSERT_EQ(tab_attach_to_card(inner, nullptr, nullptr, x), 0);  // onto the inner deck's top card
  EXPECT_EQ(tab_widget_hidden(x), 1);  // the outer card holding it is not on top
  EXPECT_EQ(tab_widget_on_card(card(outer, 1), &x->elems[0]), 1);
  // Nothing but the flag changes. Without it only the inner deck is consulted, where the field is
  // on the top card, so it counts as shown.
  s_->sflags &= ~SF_NESTED_DECKS;
  EXPECT_EQ(tab_widget_hidden(x), 0);
  s_->sflags |= SF_NESTED_DECKS;
  // Raises the outer card as well, which is what brings the field into view.
  tab_raise_cards_of(x);
  EXPECT_EQ(rec(outer)->top, 1);
  EXPECT_EQ(tab_widget_hidden(x), 0);
  tab_detach_from_card(x);
  EXPECT_EQ(tab_card_of_widget(x), nullptr);
}

TEST_F(TabDeckTest, AMovedWidgetLeavesItsCardAndJoinsAnotherOnlyWhenAsked) {
  obj_box *left = deck(2, 0, 10, 28, 2);
  obj_box *right = deck(2, 30, 10, 58, 2);
  // Puts the right deck's top at index 1, so that joining the top card can be told from joining
  // the first.
  ASSERT_EQ(tab_raise_card(card(right, 1)->card), 0);
  struct Case {
    int from_deck;  // -1 none, 0 left, 1 right
    int col;        // where it goes
    int flags;
    int deck;       // the deck of the card it ends on, -1 none
  } cases[] = {{0, 35, 0, -1}, {0, 35, 2, 1}, {-1, 35, 0, -1}, {-1, 35, 2, 1}, {0, 5, 2, 0}, {1, 5, 2, 0}};
  obj_box *decks[] = {left, right};
  for (const Case &c : cases) {
    fld_record *w = add_field(s_, 5, c.from_deck == 1 ? 35 : 5, 4, "w");
    if (c.from_deck >= 0) { ASSERT_EQ(tab_attach_to_card(decks[c.from_deck], nullptr, nullptr, w), 0); }
    // The move is made by hand, leaving the card link out of date until tab_rehome_widget is
    // called.
    w->elems[0].col = static_cast<uint8_t>(c.col);
    EXPECT_EQ(tab_rehome_widget(w, c.flags), 0);
    tab_card *now = tab_card_of_widget(w);
    if (c.deck < 0) {
      EXPECT_EQ(now, nullptr) << c.from_deck << " " << c.flags;
    } else {
      ASSERT_NE(now, nullptr) << c.from_deck << " " << c.flags;
      EXPECT_EQ(now->deck->deck, decks[c.deck]);
      EXPECT_EQ(rt_list_index_of(&now->deck->cards, now), now->deck->top);  // the top card takes it
    }
    tab_detach_from_card(w);
  }
}

TEST_F(TabDeckTest, ContainersAreTheInnermostEnclosingBoxesOfTheKind) {
  obj_box *frame = box(0, 0, 18, 58, BF_BOX);
  obj_box *b = deck(2, 2, 12, 40, 1);
  fld_record *w = add_field(s_, 5, 5, 4, "w");
  ASSERT_EQ(tab_attach_to_card(b, nullptr, nullptr, w), 0);
  EXPECT_EQ(disp_container_of(w, DISP_CONTAINER_COLOURS), b);
  EXPECT_EQ(disp_container_of(w, BF_BOX), frame);
  // Columns 5 to 8 are the widget's four cells. Equal rectangles do not count as one inside the
  // other.
  obj_box *same = box(5, 5, 5, 8, BF_BOX);  // exactly the widget's rectangle
  EXPECT_EQ(disp_object_inside(w, same), 0);
  EXPECT_EQ(disp_object_inside(w, b), 1);

  obj_box *grid = box(14, 2, 17, 30, BF_GRID);
  // Row 3 is outside the grid's rows 14 to 17, so the grid is found as container through
  // membership, not position.
  fld_record *member = add_field(s_, 3, 45, 4, "m", WT_LABEL);
  ASSERT_EQ(grid_add_member(grid, member, 0), 0);
  EXPECT_EQ(disp_container_of(member, BF_GRID | BF_BOX), grid);
  EXPECT_EQ(disp_box_at(s_, BF_DECK, 3, 3, 3, 3), b);
  EXPECT_EQ(disp_box_at(s_, BF_DECK, 15, 45, 16, 50), nullptr);

  // A card's rectangle is its deck's inside; a text's a single row.
  disp_rect_request r{};
  // The deck spans rows 2 to 12 and columns 2 to 40; taking one off each side gives 3 to 11 and 3
  // to 39.
  ASSERT_EQ(disp_object_rect(card(b, 0)->card, &r), 1);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.top, 3);
  EXPECT_EQ(r.right, 39);
  EXPECT_EQ(r.bottom, 11);
  obj_display_text *t = scr_display_text_new(s_, 13, 4, 5, 7, "hello");
  ASSERT_EQ(disp_object_rect(t, &r), 1);
  EXPECT_EQ(r.top, r.bottom);
  // The right edge is inclusive: five characters from column 4 end at 8.
  EXPECT_EQ(r.right, 8);
}

}  // namespace

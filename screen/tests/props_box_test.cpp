// Box, grid-frame and tab-deck properties.
#include <string>
#include <vector>

#include <algorithm>

#include "display/grid_descriptor.h"
#include "display/tab_decks.h"
#include "executive/field_values.h"
#include "foundation/hooks/presentation.h"
#include "screen/properties/props_family.h"
#include "screen/tests/props_family_fixture.h"

namespace {

using fwtest::PropCase;

// Holds the (code, arg) pairs handed to record, in order of arrival. It is a global because the
// hook is a plain function with no access to the fixture, so TearDown has to empty it between
// tests.
std::vector<std::pair<int, int>> g_sent;
// Installed as pi_notify_hook by the test that needs to see the notifications. It drops the third
// argument and returns 0.
int record(int code, int arg, void *) {
  g_sent.emplace_back(code, arg);
  return 0;
}

class BoxPropsTest : public fwtest::FamilyPropsTest {
 protected:
  void TearDown() override {
    // Detached before the list is emptied and before the base class takes its objects down, so
    // that nothing raised during the teardown lands in g_sent and shows up in the next test.
    pi_notify_hook = nullptr;
    g_sent.clear();
    fwtest::FamilyPropsTest::TearDown();
  }
  // Makes a box from zero-based, inclusive edges and gives it one kind. A kind of 0 leaves the
  // kind bits empty, which is how the line test below gets its horizontal line.
  obj_box *box(int top, int left, int bottom, int right, uint32_t kind) {
    obj_box *b = scr_box_new(s, top, left, bottom, right, 0);
    EXPECT_NE(b, nullptr);
    // The kind is a field of several bits, so the old value is masked out first. A plain OR would
    // mix the new kind with the one scr_box_new gave; the flags outside BF_KIND_BITS are kept.
    b->bflags = (b->bflags & ~static_cast<uint32_t>(BF_KIND_BITS)) | kind;
    return b;
  }
};

// The rows run in order on one box, so a row starts from what the accepted rows above it left, and
// a refused set must read back the earlier value. Adding or moving a row can change what later
// rows expect.
TEST_F(BoxPropsTest, PlainBoxPositionJustificationHiddenAndEdits) {
  obj_box *b = box(2, 4, 6, 20, BF_BOX);
  int bid = id_of(OBJ_BOX, b);
  // A row gives the property, the value to set (null for a read), the expected code and the value
  // read afterwards. Properties count from 1 and the record from 0: top 2 reads "3" and bottom 6
  // reads "7". Start row 8 is therefore below end row 7 and is refused, while 2 is accepted.
  const PropCase cases[] = {
      {PR_START_ROW, nullptr, 0, "3"},
      {PR_START_ROW, "0", PR_E_RANGE, "3"},
      {PR_START_ROW, "8", PR_E_RANGE, "3"},  // a box may not start below its bottom
      {PR_START_ROW, "2", 0, "2"},          // the top moves, the bottom stays
      {PR_END_ROW, "25", PR_E_RANGE, "7"},
      {PR_END_ROW, "10", 0, "10"},
      {PR_START_COLUMN, "10", 0, "10"},
      {PR_END_COLUMN, "30", 0, "30"},
      {PR_JUSTIFICATION, nullptr, 0, "1"},
      {PR_JUSTIFICATION, "0", 0, "0"},
      {PR_JUSTIFICATION, "2", 0, "2"},
      {PR_JUSTIFICATION, "3", PR_E_PROP_VAL, "2"},
      {PR_HIDDEN, "3", PR_E_RANGE, "0"},
      {PR_HIDDEN, "1", 0, "1"},
      {PR_HIDDEN, "0", 0, "0"},
      {PR_LABEL, "Totals", 0, "Totals"},
      {PR_NAME, "frame", 0, "frame"},
      {PR_NAME, "9x", PR_E_PROP_VAL, "frame"},
      {PR_MEMO3, "note", 0, "note"},
      {PR_XML_TAG, "9bad", PR_E_PROP_VAL, ""},
      {PR_XML_TAG, "total", 0, "total"},
      {PR_TOOLTIP, nullptr, PR_E_PROP, nullptr},         // graphs only
      {PR_ENTRY_FUNCTION, nullptr, PR_E_PROP, nullptr},  // grids only
      {PR_SYNC_GROUP, nullptr, PR_E_PROP, nullptr},
      {PR_NUMBER_OF_CARDS, nullptr, PR_E_PROP, nullptr},
  };
  for (const PropCase &c : cases) fwtest::run_prop_case(bid, c);
  // The same edges seen from the record, one less than the last accepted properties: rows 2 to 10
  // are stored as 1 to 9, columns 10 to 30 as 9 to 29.
  EXPECT_EQ(b->top, 1);
  EXPECT_EQ(b->bottom, 9);
  EXPECT_EQ(b->left, 9);
  EXPECT_EQ(b->right, 29);
  // Justification sits one bit up in bflags: the last accepted value, 2, is stored as 0x04, and
  // the refused 3 would have shown as 0x06.
  EXPECT_EQ(b->bflags & 0x06u, 0x04u);
  EXPECT_EQ(edit_box_hidden(b, -1), 0);
  EXPECT_STREQ(obj_name(b), "frame");
}

// A line has the same coordinate on both edges across its direction. Moving it must carry both, or
// the line would turn into a rectangle.
TEST_F(BoxPropsTest, LinesMoveWholeAndLayoutAreasHaveNoColumn) {
  obj_box *h = box(5, 2, 5, 30, 0);
  obj_box *v = box(3, 40, 12, 40, BF_VLINE);
  obj_box *area = box(14, 0, 18, 79, BF_LAYOUT);
  int hid = id_of(OBJ_BOX, h), vid = id_of(OBJ_BOX, v), aid = id_of(OBJ_BOX, area);
  // Start row 11 is stored as 10, in both top and bottom.
  fwtest::run_prop_case(hid, {PR_START_ROW, "11", 0, "11"});
  EXPECT_EQ(h->bottom, 10);  // a line keeps its length
  // A horizontal line lies on one row, so it has a start row but no end row to ask for; the
  // vertical line below lacks an end column in the same way.
  fwtest::run_prop_case(hid, {PR_END_ROW, nullptr, PR_E_PROP, nullptr});
  fwtest::run_prop_case(hid, {PR_START_ROW, "25", PR_E_RANGE, "11"});
  // Column 51 is stored as 50 and right follows left. Column 81, tried next, is past the 80
  // columns and leaves 51 in place.
  fwtest::run_prop_case(vid, {PR_START_COLUMN, "51", 0, "51"});
  EXPECT_EQ(v->right, 50);
  fwtest::run_prop_case(vid, {PR_START_COLUMN, "81", PR_E_RANGE, "51"});
  fwtest::run_prop_case(vid, {PR_END_COLUMN, nullptr, PR_E_PROP, nullptr});
  // Along its own direction a vertical line is resized, not moved: end row 20 is stored as bottom
  // 19 and the top remains at 3.
  fwtest::run_prop_case(vid, {PR_END_ROW, "20", 0, "20"});
  EXPECT_EQ(v->top, 3);  // a vertical line stretches
  EXPECT_EQ(v->bottom, 19);
  fwtest::run_prop_case(aid, {PR_START_COLUMN, nullptr, PR_E_PROP, nullptr});
  fwtest::run_prop_case(aid, {PR_HIDDEN, nullptr, PR_E_PROP, nullptr});
  // The area spans rows 14 to 18, a distance of 4. Start row 16 is stored as top 15, so the bottom
  // lands on 15 + 4 = 19: the area moves and keeps its height.
  fwtest::run_prop_case(aid, {PR_START_ROW, "16", 0, "16"});
  EXPECT_EQ(area->bottom, 19);
}

// The web-deployment module hears of every move and resize of a box or a
// display text before it is made, and only of those that pass the range.
TEST_F(BoxPropsTest, PositionChangesAreToldToTheWebModule) {
  // Static because the lambda below has to convert to a plain function pointer and so can't
  // capture a local. It outlives the test body, hence the clear before use.
  static std::vector<int> heard;
  heard.clear();
  prop_web_change_hook = [](int op, prop_access *a) {
    // Operation and property are packed into one number so that a single comparison checks both:
    // operation 30 on property p is recorded as 30000 + p.
    heard.push_back(op * 1000 + a->property);
    return 0;
  };
  obj_box *b = box(2, 4, 6, 20, BF_BOX);
  obj_display_text *t = scr_display_text_new(s, 1, 1, 5, 0, "Label");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(sm_prop_set_int(id_of(OBJ_BOX, b), PR_START_ROW, 2), 0);
  // Refused for its range, so it must leave no entry. That is why the list at the end holds two
  // numbers for three calls.
  EXPECT_EQ(sm_prop_set_int(id_of(OBJ_BOX, b), PR_START_ROW, 0), PR_E_RANGE);
  EXPECT_EQ(sm_prop_set_int(id_of(OBJ_TEXT, t), PR_LENGTH, 7), 0);
  // The fixture's TearDown resets pi_notify_hook but not this hook, so the test detaches it
  // itself.
  prop_web_change_hook = nullptr;
  EXPECT_EQ(heard, (std::vector<int>{30000 + PR_START_ROW, 30000 + PR_LENGTH}));
}

// With no member fields the grid has no columns and no synchronised group, so sizes follow from
// the frame: rows 2 to 12 leave 12 - 2 - 1 = 9 inside, columns 1 to 40 leave 38.
TEST_F(BoxPropsTest, GridSettingsWithoutMembers) {
  obj_box *g = box(2, 1, 12, 40, BF_GRID);
  int gid = id_of(OBJ_BOX, g);
  // The order of the rows matters here. With 24 rows, a top of 2 and two frame lines, 20 rows fit;
  // titles and separators cut that to 18. Lowering the maximum to 20 does not pull the scroll
  // increment down with it: the refused "20" still reads back the 5000 stored while there was no
  // limit.
  const PropCase cases[] = {
      {PR_ONSCREEN_ROWS, nullptr, 0, "9"},
      {PR_LENGTH, nullptr, 0, "38"},
      {PR_MAX_OCCURRENCES, nullptr, 0, "999"},
      {PR_SCROLL_INCREMENT, nullptr, 0, "8"},
      {PR_ONSCREEN_ROWS, "21", PR_E_RANGE, "9"},  // 24 rows less the top and the frame
      {PR_ONSCREEN_ROWS, "5", 0, "5"},
      {PR_LENGTH, "78", PR_E_RANGE, "38"},
      {PR_LENGTH, "30", 0, "30"},
      {PR_MAX_OCCURRENCES, "3", PR_E_RANGE, "999"},
      {PR_MAX_OCCURRENCES, "0", 0, "2147483647"},
      {PR_SCROLL_INCREMENT, "5000", 0, "5000"},  // no bound while unlimited
      {PR_MAX_OCCURRENCES, "20", 0, "20"},
      {PR_SCROLL_INCREMENT, "20", PR_E_RANGE, "5000"},
      {PR_SCROLL_INCREMENT, "4", 0, "4"},
      {PR_ROW_TITLES, "3", PR_E_RANGE, "0"},
      {PR_ROW_TITLES, "1", 0, "1"},
      {PR_COLUMN_TITLES, "4", PR_E_RANGE, "0"},
      {PR_COLUMN_TITLES, "3", 0, "3"},
      {PR_ROW_SEPARATORS, "1", 0, "1"},
      {PR_ONSCREEN_ROWS, "19", PR_E_RANGE, "5"},  // titles and separators take two rows
      {PR_ONSCREEN_ROWS, "18", 0, "18"},
      {PR_CIRCULAR, "1", 0, "1"},
      {PR_HOR_SCROLL_BAR, "0", 0, "0"},
      {PR_VERT_SCROLL_BAR, "0", 0, "0"},
      {PR_COLUMN_SEPARATORS, "1", 0, "1"},
      {PR_FOCUS_PROTECTION, "1", 0, "1"},
      {PR_NO_VALIDATION, "1", 0, "1"},
      {PR_STRIPE_CURRENT_ROW, "1", 0, "1"},
      {PR_COLUMN_MOVE_RESIZE, "1", 0, "1"},
      {PR_FROZEN_COLUMNS, "1", PR_E_RANGE, "0"},  // no columns yet
      {PR_ONSCREEN_COLUMNS, "1", PR_E_RANGE, "0"},
      {PR_GRID_CURRENT_OCC, "2", PR_E_NO_SET, "1"},
      {PR_NUM_OCCURRENCES, nullptr, 0, "0"},
      {PR_MEMBER, nullptr, PR_E_PROP_ITEM, nullptr},
      {PR_SYNC_GROUP, nullptr, PR_E_PROP, nullptr},
      {PR_JUSTIFICATION, nullptr, PR_E_PROP, nullptr},
  };
  for (const PropCase &c : cases) fwtest::run_prop_case(gid, c);
  grid_descriptor *d = grid_descriptor_get(g);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->circular, 1);
  EXPECT_EQ(d->column_titles, 3);
  // Comes to 23, the last row of a 24-row screen counted from 0, which confirms that 18 was the
  // largest row count that fits.
  EXPECT_EQ(g->bottom, 2 + 18 + 1 + 2);  // frame, titles and their separator row
  EXPECT_EQ(g->right, 1 + 30 + 1);
}

// Once a grid has members, their synchronised group carries the rows, the maximum and the circular
// flag. The test sets them through the grid and then looks at the group and the fields.
TEST_F(BoxPropsTest, GridColumnsFollowTheirSynchronisedGroup) {
  obj_box *g = box(2, 1, 8, 40, BF_GRID);
  // Both arrays start on the row just inside the frame and have five elements, matching the five
  // rows between top 2 and bottom 8. Column a covers 2 to 11 and b starts at 13, which leaves one
  // column between them.
  fld_record *a = fwtest::add_field(s, 3, 2, 10, 5, "a");
  fld_record *b = fwtest::add_field(s, 3, 13, 8, 5, "b");
  ASSERT_EQ(grid_add_member(g, a, 0), 0);
  ASSERT_EQ(grid_add_member(g, b, 0), 0);
  int gid = id_of(OBJ_BOX, g);
  grp_sync *y = grid_sync_group(g);
  ASSERT_NE(y, nullptr);
  // Filling occurrence 3 brings the number of occurrences in use to 3. The table relies on it:
  // current occurrence 3 is accepted and 4 is refused, although the maximum is 40 by then.
  ASSERT_GT(sm_o_putfield(a->elems[0].number, 3, "x"), -1);
  const std::string a_id = std::to_string(id_of(OBJ_FIELD, a));
  // Two members bound the column settings: 3 is refused for both, 2 frozen columns are accepted.
  // With one column on screen the length is that of a, 10.
  const PropCase cases[] = {
      {PR_MEMBER, nullptr, 0, nullptr},
      {PR_SYNC_GROUP, nullptr, 0, obj_name(y)},
      {PR_ONSCREEN_COLUMNS, "3", PR_E_RANGE, "0"},
      {PR_ONSCREEN_COLUMNS, "1", 0, "1"},
      {PR_LENGTH, nullptr, 0, "10"},  // the first column and no separator
      {PR_FROZEN_COLUMNS, "3", PR_E_RANGE, "0"},
      {PR_FROZEN_COLUMNS, "2", 0, "2"},
      {PR_ONSCREEN_ROWS, "21", PR_E_RANGE, "5"},
      {PR_CIRCULAR, "1", 0, "1"},
      {PR_MAX_OCCURRENCES, "40", 0, "40"},
      {PR_NUM_OCCURRENCES, nullptr, 0, "3"},
      {PR_GRID_CURRENT_OCC, "4", PR_E_RANGE, "1"},
      {PR_GRID_CURRENT_OCC, "3", 0, "3"},
  };
  for (const PropCase &c : cases) fwtest::run_prop_case(gid, c);
  // Members are numbered from 1. An integer read gives the field's id and a string read its name;
  // item 3 is past the two members.
  EXPECT_EQ(sm_prop_get_m_int(gid, PR_MEMBER, 1), id_of(OBJ_FIELD, a));
  EXPECT_STREQ(sm_prop_get_m_str(gid, PR_MEMBER, 2), "b");
  EXPECT_EQ(sm_prop_get_m_int(gid, PR_MEMBER, 3), PR_E_PROP_ITEM);
  EXPECT_NE(y->syflags & SC_CIRCULAR, 0);
  EXPECT_EQ(y->max_occurs, 40);

  // New rows reach every column, or none: a refused change keeps the columns
  // in the group with the old rows.
  int rc = sm_prop_set_int(gid, PR_ONSCREEN_ROWS, 6);
  // Either outcome is allowed, but one row count has to hold everywhere: in the grid property, the
  // group, both fields and the frame. A mix of 5 and 6 fails.
  int rows = rc == 0 ? 6 : 5;
  if (rc != 0) { EXPECT_EQ(rc, PR_E_PROP_VAL); }
  EXPECT_EQ(sm_prop_get_int(gid, PR_ONSCREEN_ROWS), rows);
  EXPECT_EQ(y->rows, rows);
  EXPECT_EQ(a->n_elems, rows);
  EXPECT_EQ(b->n_elems, rows);
  EXPECT_EQ(a->scroll->sync, y);
  EXPECT_EQ(b->scroll->sync, y);
  // Top, rows and the lower frame line: 2 + 5 + 1 = 8 after a refusal, 2 + 6 + 1 = 9 after a
  // change.
  EXPECT_EQ(g->bottom, 2 + rows + 1);

  // Another group on the screen takes every column; a field is no group.
  grp_sync *other = grp_sync_new(s, "other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(sm_prop_set_int(gid, PR_SYNC_GROUP, id_of(OBJ_SYNC, other)), 0);
  EXPECT_EQ(sm_prop_get_int(gid, PR_SYNC_GROUP), id_of(OBJ_SYNC, other));
  EXPECT_EQ(b->scroll->sync, other);
  EXPECT_EQ(sm_prop_set_int(gid, PR_SYNC_GROUP, id_of(OBJ_FIELD, a)), PR_E_OBJID);
  // The id was taken before the regrouping, so this shows that a is still the first member and
  // kept its id.
  EXPECT_EQ(a_id, std::to_string(sm_prop_get_m_int(gid, PR_MEMBER, 1)));
}

TEST_F(BoxPropsTest, GridTooTallForTheDisplayKeepsItsSettings) {
  obj_box *g = box(2, 1, 8, 40, BF_GRID);
  fld_record *a = fwtest::add_field(s, 3, 2, 10, 5, "a");
  ASSERT_EQ(grid_add_member(g, a, 0), 0);
  int gid = id_of(OBJ_BOX, g);
  // From here on the grid's notifications go to g_sent.
  pi_notify_hook = record;
  // The members' group allows 251 rows under a display driver, the display 252.
  EXPECT_EQ(sm_prop_set_int(gid, PR_ONSCREEN_ROWS, 250), PR_E_BEYOND_SCREEN);
  EXPECT_EQ(sm_prop_get_int(gid, PR_ONSCREEN_ROWS), 5);
  // Looks past the property at the descriptor, so that a new count stored before the refusal and
  // not taken back would be noticed.
  EXPECT_EQ(grid_descriptor_get(g)->onscreen_rows, 5);
  // Forgets what the refused change sent, so that the search below sees just the messages of the
  // stripe setting.
  g_sent.clear();
  EXPECT_EQ(sm_prop_set_int(gid, PR_STRIPE_CURRENT_ROW, 1), 0);
  // Searched for instead of comparing the whole list, because other notifications may accompany
  // it. The int{} makes the pair the same type as the list's entries.
  EXPECT_NE(std::find(g_sent.begin(), g_sent.end(), std::make_pair(int{PI_N_PROP_CHANGED}, 4)), g_sent.end());
}

TEST_F(BoxPropsTest, TabDeckCardsAndTopmostCard) {
  obj_box *deck = box(10, 1, 20, 40, BF_DECK);
  fld_record *c1 = fwtest::add_field(s, 10, 2, 6, 1, "c1", WT_TAB_CARD);
  fld_record *c2 = fwtest::add_field(s, 10, 9, 6, 1, "c2", WT_TAB_CARD);
  fld_record *c3 = fwtest::add_field(s, 10, 16, 6, 1, "c3", WT_TAB_CARD);
  fld_record *plain = fwtest::add_field(s, 2, 2, 6, 1, "plain");
  // A position of -1 appends, and the result is the card's place counted from 0.
  ASSERT_EQ(tab_insert_card(deck, c1, -1), 0);
  ASSERT_EQ(tab_insert_card(deck, c2, -1), 1);
  ASSERT_EQ(tab_insert_card(deck, c3, -1), 2);
  // Hidden before the table runs, so that the deck has a card that counts as a member but can't be
  // made topmost.
  edit_fld_hidden(c3, 1);
  int did = id_of(OBJ_BOX, deck);
  // The ids are kept in named strings because the table stores bare pointers; the text of a
  // temporary would be gone before the rows run.
  const std::string c2_id = std::to_string(id_of(OBJ_FIELD, c2));
  const std::string c3_id = std::to_string(id_of(OBJ_FIELD, c3)), plain_id = std::to_string(id_of(OBJ_FIELD, plain));
  // The topmost card is set by id and read back as a name, so an accepted c2_id gives "c2". The
  // two refused ids after it must leave c2 on top.
  const PropCase cases[] = {
      {PR_NUMBER_OF_CARDS, nullptr, 0, "3"},
      {PR_NUMBER_OF_CARDS, "4", PR_E_NO_SET, "3"},
      {PR_TOPMOST_CARD, nullptr, 0, "c1"},
      {PR_TOPMOST_CARD, c2_id.c_str(), 0, "c2"},
      {PR_TOPMOST_CARD, c3_id.c_str(), PR_E_OBJ_TYPE, "c2"},     // hidden
      {PR_TOPMOST_CARD, plain_id.c_str(), PR_E_OBJ_TYPE, "c2"},  // no card of the deck
      {PR_CONCEAL_TABS, nullptr, 0, "0"},
      {PR_CONCEAL_TABS, "1", 0, "1"},
      {PR_LENGTH, nullptr, PR_E_PROP, nullptr},  // grid frames only
  };
  for (const PropCase &c : cases) fwtest::run_prop_case(did, c);
  EXPECT_EQ(sm_prop_get_m_int(did, PR_MEMBER, 3), id_of(OBJ_FIELD, c3));
  // Past the last card a deck answers PR_E_OBJECT, where a grid answers PR_E_PROP_ITEM.
  EXPECT_EQ(sm_prop_get_m_int(did, PR_MEMBER, 4), PR_E_OBJECT);
  EXPECT_EQ(tab_deck_get(deck)->settings & TAB_DECK_CONCEAL, TAB_DECK_CONCEAL);
  // Counted from 0, so 1 is c2, the second card inserted.
  EXPECT_EQ(tab_deck_get(deck)->top, 1);
}

}  // namespace

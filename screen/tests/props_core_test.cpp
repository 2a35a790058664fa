// Core property module: generic handlers, field and widget properties over
// every widget kind, geometry and scrolling, and the application object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/os/os.h"
#include "foundation/runtime_options.h"
#include "foundation/setup.h"
#include "screen/xml_utf8_data.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_objects.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"
#include "display/display.h"
#include "display/tab_decks.h"
#include "screen/occurrence_props.h"
#include "screen/tests/screen_fixture.h"

namespace {

// Starts each test with a fresh property registry holding the core module, and with the
// application properties at their initial state, so that what one test sets on the application
// object can't decide the result of another.
class CorePropsTest : public fwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Emptied before register_core_props, so that modules or settings from an earlier test don't
    // mix with the new registration.
    fw::props::registry_reset();
    fw::props::app_reset();
    ASSERT_EQ(register_core_props(), 0);
  }
  void TearDown() override {
    fw::props::registry_reset();
    fw::setup::reset();
    ScreenTest::TearDown();
  }
  // Gives the object's id in the public id space, the one the sm_prop_ calls in these tests take.
  // An object has a separate id in the script space.
  int id_of(int kind, void *object) { return obj_id_get(PROP_SPACE_API, kind, object); }
};

// One table over every field and widget kind: a property read or set and
// what comes back.
TEST_F(CorePropsTest, FieldAndWidgetPropertiesByKind) {
  // One row of the table. What rc refers to depends on set: with a value it is the code of the
  // set, without one it is the code of the read.
  struct Case {
    int widget;
    int property;
    const char *set;  // null: read only
    int rc;           // of the set, or of the read when there is no set
    const char *want; // the value read afterwards (null: not compared)
  };
  // Unlike the rows of a shared object, these don't build on one another: a refused set reads back
  // the value a new field has, so the name is "f" again and the start column 5 again. The start
  // row shows the bound: three elements from row 23 would need row 25 on a 24-row screen.
  const Case cases[] = {
      {WT_DATA, PR_WIDGET_TYPE, nullptr, 0, "0"},
      {WT_LABEL, PR_WIDGET_TYPE, nullptr, 0, "1"},
      {WT_BLOB, PR_WIDGET_TYPE, nullptr, 0, "19"},
      {WT_TAB_CARD, PR_WIDGET_TYPE, nullptr, 0, "22"},
      {WT_LINK, PR_WIDGET_TYPE, nullptr, 0, "21"},
      {WT_DATA, PR_MEMO3, "a memo", 0, "a memo"},
      {WT_LINK, PR_MEMO1, "linked", 0, "linked"},
      {WT_LINK, PR_VALIDATION_FUNC, "check", PR_E_PROP, nullptr},
      {WT_TAB_CARD, PR_CARD_ENTRY_FUNC, "enter_card", 0, "enter_card"},
      {WT_DATA, PR_CARD_ENTRY_FUNC, "x", PR_E_PROP, nullptr},
      {WT_PUSH, PR_ENTRY_FUNCTION, "on_entry", 0, "on_entry"},
      {WT_LABEL, PR_ENTRY_FUNCTION, "x", PR_E_PROP, nullptr},
      {WT_MULTILINE, PR_WORD_WRAP_FUNC, "wrap", 0, "wrap"},
      {WT_PUSH, PR_WORD_WRAP_FUNC, "wrap", PR_E_PROP, nullptr},
      {WT_TEXT, PR_XML_TAG, "_a-b.c:d", 0, "_a-b.c:d"},
      {WT_TEXT, PR_XML_TAG, "9abc", PR_E_PROP_VAL, ""},
      {WT_DATA, PR_XML_TAG, "tag", PR_E_PROP, nullptr},
      {WT_DATA, PR_STATUS_LINE_TEXT, "help text", 0, "help text"},
      {WT_DATA, PR_NAME, "renamed", 0, "renamed"},
      {WT_DATA, PR_NAME, "bad name!", PR_E_PROP_VAL, "f"},
      {WT_DATA, PR_NAME, "other", PR_E_PROP_VAL, "f"},  // taken by another field
      {WT_DATA, PR_C_TYPE, nullptr, 0, "9999"},
      {WT_DATA, PR_C_TYPE, "8", 0, "8"},
      {WT_TAB_CARD, PR_C_TYPE, "8", PR_E_PROP, nullptr},
      {WT_DATA, PR_KEYSTROKE_FILTER, "1", 0, "1"},
      {WT_DATA, PR_KEYSTROKE_FILTER, "9", PR_E_PROP_VAL, "0"},
      {WT_PUSH, PR_KEYSTROKE_FILTER, "1", PR_E_PROP, nullptr},
      {WT_TEXT, PR_CONVERT_CASE, "2", 0, "2"},
      {WT_DATA, PR_JUSTIFICATION, nullptr, 0, "0"},
      {WT_LIST, PR_LISTBOX_TYPE, "3", 0, "3"},
      {WT_LIST, PR_LISTBOX_TYPE, "1", 0, "2"},
      {WT_DATA, PR_LISTBOX_TYPE, nullptr, PR_E_PROP, nullptr},
      {WT_DATA, PR_HIDDEN, "1", 0, "1"},
      {WT_DATA, PR_HIDDEN, "3", PR_E_RANGE, "0"},
      {WT_DATA, PR_CHECK_DIGIT, nullptr, 0, "0"},
      {WT_DATA, PR_CHECK_DIGIT, "11", 0, "11"},
      {WT_DATA, PR_MINIMUM_DIGITS, nullptr, PR_E_PROP, nullptr},
      {WT_DATA, PR_CHECK_DIGIT, "100", PR_E_RANGE, "0"},
      {WT_PUSH, PR_CHECK_DIGIT, nullptr, PR_E_OBJ_TYPE, nullptr},
      {WT_PUSH, PR_LABEL, "OK", 0, "OK"},
      {WT_DATA, PR_LABEL, "x", PR_E_PROP, nullptr},
      {WT_PUSH, PR_LENGTH, nullptr, 0, "10"},
      {WT_CHECK, PR_LENGTH, nullptr, 0, "6"},
      {WT_DATA, PR_MAX_DATA_LENGTH, nullptr, 0, "10"},
      {WT_DATA, PR_ARRAY_SIZE, nullptr, 0, "3"},
      {WT_MULTILINE, PR_ONSCREEN_ROWS, nullptr, 0, "3"},
      {WT_DATA, PR_SPACING, nullptr, 0, "1"},
      {WT_DATA, PR_HORIZONTAL, nullptr, 0, "0"},
      {WT_DATA, PR_START_ROW, nullptr, 0, "3"},
      {WT_DATA, PR_START_COLUMN, "30", 0, "30"},
      {WT_DATA, PR_START_COLUMN, "80", PR_E_RANGE, "5"},
      {WT_DATA, PR_START_ROW, "23", PR_E_RANGE, "3"},  // three rows must still fit
      {WT_HSCALE, PR_START_ROW, nullptr, 0, "3"},
      {WT_DATA, PR_SCROLLING, nullptr, 0, "0"},
      {WT_DATA, PR_MAX_OCCURRENCES, nullptr, 0, "3"},
      {WT_DATA, PR_SCROLL_INCREMENT, nullptr, PR_E_PROP, nullptr},
      {WT_DATA, PR_FIRST_OCCURRENCE, nullptr, 0, "1"},
      {WT_DATA, PR_SHIFT_INCREMENT, nullptr, PR_E_PROP, nullptr},
      {WT_LABEL, PR_SIZE_TO_CONTENTS, "1", 0, "1"},
  };
  for (const Case &c : cases) {
    // A new screen for each row, so that no earlier set is left on the field.
    scr_record *screen = fwtest::new_screen("kinds");
    exe_set_current_screen(screen);
    // The expected defaults come from this call: row 2 and column 4 read as 3 and 5, the length as
    // 10 and the array size as 3.
    fld_record *f = fwtest::add_field(screen, 2, 4, 10, 3, "f", c.widget);
    // Exists so that renaming f to "other" meets a name already taken.
    fwtest::add_field(screen, 10, 4, 10, 1, "other");
    int id = id_of(OBJ_FIELD, f);
    // Names the widget, property and value in a failure message, since the rows share the same
    // checks.
    SCOPED_TRACE("widget " + std::to_string(c.widget) + " property " + std::to_string(c.property) +
                 (c.set ? std::string(" set '") + c.set + "'" : std::string(" read")));
    if (c.set) {
      EXPECT_EQ(sm_prop_set_str(id, c.property, c.set), c.rc);
      // The code must also be kept for a later sm_prop_error, not just returned.
      EXPECT_EQ(sm_prop_error(), c.rc);
    }
    // Read after refused sets as well, which is how the table shows that the old value survived.
    const char *got = sm_prop_get_str(id, c.property);
    // A string read can't return a code, so a failure is a null pointer with the reason in
    // sm_prop_error.
    if (!c.set && c.rc < 0) {
      EXPECT_EQ(got, nullptr);
      EXPECT_EQ(sm_prop_error(), c.rc);
    } else if (c.want) {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got, c.want);
    }
    fwtest::free_screen(screen);
    // The row's screen is gone, so the fixture's screen is made current again.
    exe_set_current_screen(s);
  }
}

TEST_F(CorePropsTest, ItemsAddressOccurrencesAndElements) {
  fld_record *f = fwtest::add_field(s, 5, 3, 8, 5, "arr");
  int id = id_of(OBJ_FIELD, f);
  // The array starts at row 5 counted from 0, so its third element is at 7 and reads as row 8.
  EXPECT_EQ(sm_prop_get_x_int(id, 3, PR_START_ROW), 8);
  EXPECT_EQ(sm_prop_get_x_int(id, 6, PR_START_ROW), PR_E_ITEM);
  EXPECT_EQ(sm_prop_get_x_int(id, 2, PR_FLDNUM), f->elems[1].number);
  // A scrolled array: occurrence 12 of 5 elements at occurrence 10 is element 3.
  ASSERT_NE(fld_make_scrolling(f, 100, 0, 1), nullptr);
  // Scrolls by writing the record directly. top_occ counts from 1, so occurrences 10 to 14 are now
  // on the five elements.
  f->scroll->top_occ = 10;
  EXPECT_EQ(sm_prop_get_x_int(id, 12, PR_START_ROW), 8);
  // Occurrence 9 exists but lies just above the five shown, so it has no row.
  EXPECT_EQ(sm_prop_get_x_int(id, 9, PR_START_ROW), PR_E_ITEM);
  // An element id counts places on the screen, not occurrences: item 3 stays the third element,
  // row 8, however far the array is scrolled.
  int eid = sm_prop_id_element(0, "arr");
  ASSERT_GT(eid, 0);
  EXPECT_EQ(sm_prop_get_x_int(eid, 3, PR_START_ROW), 8);
  EXPECT_EQ(sm_prop_get_int(id, PR_SCROLLING), 1);
  EXPECT_EQ(sm_prop_get_int(id, PR_MAX_OCCURRENCES), 100);
  EXPECT_EQ(sm_prop_get_int(id, PR_FIRST_OCCURRENCE), 10);
  // The increment may be as large as the five elements shown, but no larger.
  EXPECT_EQ(sm_prop_set_int(id, PR_SCROLL_INCREMENT, 6), PR_E_RANGE);
  EXPECT_EQ(sm_prop_set_int(id, PR_SCROLL_INCREMENT, 5), 0);
  EXPECT_EQ(sm_prop_get_int(id, PR_SCROLL_INCREMENT), 5);
  EXPECT_EQ(sm_prop_set_int(id, PR_CIRCULAR, 1), 0);
  EXPECT_EQ(f->scroll->scflags & SC_CIRCULAR, SC_CIRCULAR);
}

TEST_F(CorePropsTest, HorizontalArrayLimitsTheStartColumn) {
  // Three elements of length 10, two blank columns apart, on 80 columns.
  auto *f = fwtest::add_field(s, 2, 0, 10, 3, "h");
  // add_field lays the elements out downwards, so they are put on one row by hand, at columns 0,
  // 12 and 24. With a length of 10 this leaves two blank columns between neighbours.
  for (int i = 0; i < 3; ++i) {
    f->elems[i].row = 2;
    f->elems[i].col = static_cast<uint8_t>(i * 12);
  }
  int id = id_of(OBJ_FIELD, f);
  // Direction and spacing are read here straight after the elements were moved, without being set
  // as properties: 12 - 10 = 2.
  EXPECT_EQ(sm_prop_get_int(id, PR_HORIZONTAL), 1);
  EXPECT_EQ(sm_prop_get_int(id, PR_SPACING), 2);
  // The limit counts the whole array, 24 + 10 = 34 columns. From column 48 it would end at 81;
  // from 47 it ends exactly at 80.
  EXPECT_EQ(sm_prop_set_int(id, PR_START_COLUMN, 48), PR_E_RANGE);
  EXPECT_EQ(sm_prop_set_int(id, PR_START_COLUMN, 47), 0);
  EXPECT_EQ(f->elems[0].col, 46);
  // All the elements shift together: the third keeps its distance of 24 from the first, 46 + 24 =
  // 70.
  EXPECT_EQ(f->elems[2].col, 70);
}

TEST_F(CorePropsTest, CommentsAreIndexed) {
  auto *f = fwtest::add_field(s, 2, 2, 10, 1, "c");
  int id = id_of(OBJ_FIELD, f);
  // Comment lines are numbered from 1.
  EXPECT_EQ(sm_prop_set_m_str(id, PR_COMMENTS, 1, "first"), 0);
  EXPECT_EQ(sm_prop_set_m_str(id, PR_COMMENTS, 2, "second"), 0);
  // A blank third line is accepted but doesn't raise the count, which stays at 2 below.
  EXPECT_EQ(sm_prop_set_m_str(id, PR_COMMENTS, 3, " "), 0);
  EXPECT_STREQ(sm_prop_get_m_str(id, PR_COMMENTS, 2), "second");
  EXPECT_STREQ(sm_prop_get_m_str(id, PR_COMMENTS, 1), "first");
  EXPECT_EQ(prop_num_items(PROP_SPACE_API, id, 0, PR_COMMENTS), 2);
  EXPECT_EQ(prop_max_items(PROP_SPACE_API, id, PR_COMMENTS), 2147483647);
  // Setting a memo to the empty string removes it.
  EXPECT_EQ(sm_prop_set_str(id, PR_MEMO1, "memo"), 0);
  EXPECT_EQ(sm_prop_set_str(id, PR_MEMO1, ""), 0);
  // The memo's entry is gone from the field's list, not kept with an empty text, and reading the
  // property still gives an empty string instead of a failure.
  EXPECT_EQ(ext_edit_find(&f->ext, 27), nullptr);
  EXPECT_STREQ(sm_prop_get_str(id, PR_MEMO1), "");
}

// Counts of values in use that are not found by reading index after index,
// and the member counts of boxes and framesets.
TEST_F(CorePropsTest, CountsOfControlStringsUtf8DataAndMembers) {
  // Control strings: the highest key bound, on the screen and application-wide.
  int screen = id_of(OBJ_SCREEN, s);
  EXPECT_EQ(prop_num_items(PROP_SPACE_API, screen, 0, PR_CONTROL_STRING), 0);
  // Bound out of order on purpose. The answer is the highest key, 6000, and not 3, the number of
  // bindings, nor 280, the last one made.
  ASSERT_EQ(exe_set_screen_ctrl(s, 300, "^a"), 0);
  ASSERT_EQ(exe_set_screen_ctrl(s, 6000, "^b"), 0);
  ASSERT_EQ(exe_set_screen_ctrl(s, 280, "^c"), 0);
  EXPECT_EQ(prop_num_items(PROP_SPACE_API, screen, 0, PR_CONTROL_STRING), 6000);
  // The application may already have bindings of its own, so the count is compared with what it
  // was before and not with 0.
  int before = prop_num_items(PROP_SPACE_API, PR_APPLICATION, 0, PR_CONTROL_STRING);
  ASSERT_EQ(sm_putjctrl(9000, "^z", 1), 0);
  EXPECT_EQ(prop_num_items(PROP_SPACE_API, PR_APPLICATION, 0, PR_CONTROL_STRING), 9000);
  // Binding the empty text removes the control string, so the count must fall back to the earlier
  // highest key.
  sm_putjctrl(9000, "", 1);
  EXPECT_EQ(prop_num_items(PROP_SPACE_API, PR_APPLICATION, 0, PR_CONTROL_STRING), before);

  // UTF-8 data: up to the last non-empty slot, trailing empty slots dropped;
  // 0 for a field without any, -1 for other objects and unknown ids.
  auto *f = fwtest::add_field(s, 2, 2, 10, 4, "u", WT_TEXT);
  int fid = id_of(OBJ_FIELD, f);
  EXPECT_EQ(prop_num_items(PROP_SPACE_API, fid, 0, PR_UTF8_DATA), 0);
  ASSERT_EQ(sm_prop_set_x_str(fid, 1, PR_UTF8_DATA, "a"), 0);
  ASSERT_EQ(sm_prop_set_x_str(fid, 2, PR_UTF8_DATA, "b"), 0);
  ASSERT_EQ(sm_prop_set_x_str(fid, 4, PR_UTF8_DATA, "d"), 0);
  // Emptying slot 4 leaves slot 3, which was never filled, as the new end. Both are dropped, so
  // the count goes to 2 and not to 3.
  ASSERT_EQ(sm_prop_set_x_str(fid, 4, PR_UTF8_DATA, ""), 0);
  EXPECT_EQ(prop_num_items(PROP_SPACE_API, fid, 0, PR_UTF8_DATA), 2);
  ASSERT_NE(xml_utf8_record_of(f), nullptr);
  // The stored record itself has been shortened; the count isn't merely worked out at the time of
  // asking.
  EXPECT_EQ(xml_utf8_record_of(f)->count, 2);
  EXPECT_EQ(prop_num_items(PROP_SPACE_API, screen, 0, PR_UTF8_DATA), -1);
  EXPECT_EQ(prop_num_items(PROP_SPACE_API, 123456, 0, PR_UTF8_DATA), -1);

  // Members: a deck counts its cards, a grid frame its members, a plain box
  // none (-1); a frameset needs its splitter component for rows and columns.
  obj_box *deck = scr_box_new(s, 10, 2, 20, 40, 0);
  obj_box *grid = scr_box_new(s, 10, 42, 20, 70, 0);
  ASSERT_TRUE(deck && grid);
  deck->bflags = (deck->bflags & ~BF_KIND_BITS) | BF_DECK;
  grid->bflags = (grid->bflags & ~BF_KIND_BITS) | BF_GRID;
  // An empty deck gives 0, while an object that can't have members gives -1. Callers can tell the
  // two apart.
  EXPECT_EQ(prop_count_members(OBJ_BOX, deck), 0);
  auto *card = fwtest::add_field(s, 11, 3, 8, 1, "card1", WT_TAB_CARD);
  ASSERT_GE(tab_insert_card(deck, card, -1), 0);
  EXPECT_EQ(prop_count_members(OBJ_BOX, deck), 1);
  EXPECT_EQ(prop_num_items(PROP_SPACE_API, id_of(OBJ_BOX, deck), 0, PR_MEMBER), 1);
  EXPECT_EQ(prop_count_members(OBJ_BOX, grid), 0);
  obj_box *plain = scr_box_new(s, 21, 2, 22, 10, 0);
  EXPECT_EQ(prop_count_members(OBJ_BOX, plain), -1);
  EXPECT_EQ(prop_count_members(OBJ_FIELD, f), -1);
  // The tab card has no members yet but is a kind that can have them, unlike the text field above
  // it.
  EXPECT_EQ(prop_count_members(OBJ_FIELD, card), 0);
}

// A card knows its deck and its place there; moving it keeps the deck's
// top card.
TEST_F(CorePropsTest, CardsInTheirDeck) {
  obj_box *deck = scr_box_new(s, 2, 2, 12, 60, 0);
  ASSERT_NE(deck, nullptr);
  deck->bflags = (deck->bflags & ~BF_KIND_BITS) | BF_DECK;
  fld_record *c1 = fwtest::add_field(s, 3, 3, 8, 1, "c1", WT_TAB_CARD);
  fld_record *c2 = fwtest::add_field(s, 3, 13, 8, 1, "c2", WT_TAB_CARD);
  fld_record *c3 = fwtest::add_field(s, 3, 23, 8, 1, "c3", WT_TAB_CARD);
  fld_record *loose = fwtest::add_field(s, 14, 3, 8, 1, "c4", WT_TAB_CARD);
  // A position of -1 appends, so the deck starts as c1, c2, c3.
  for (fld_record *c : {c1, c2, c3}) ASSERT_GE(tab_insert_card(deck, c, -1), 0);
  tab_deck *d = tab_deck_get(deck);
  // Raises the middle card, so that the moves below shift the index the deck keeps for its top
  // card.
  ASSERT_EQ(tab_raise_card(c2), 0);
  int id1 = id_of(OBJ_FIELD, c1);
  EXPECT_EQ(sm_prop_get_int(id1, PR_DECK), id_of(OBJ_BOX, deck));
  // Card numbers count from 1, while the deck's list and its top index count from 0.
  EXPECT_EQ(sm_prop_get_int(id1, PR_CARD_NUMBER), 1);
  EXPECT_EQ(sm_prop_get_int(id_of(OBJ_FIELD, c3), PR_CARD_NUMBER), 3);
  // The first of three cards set to 2 goes behind the second.
  ASSERT_EQ(sm_prop_set_int(id1, PR_CARD_NUMBER, 2), 0);
  // The order is now c2, c1, c3. The moved card takes the number asked for and the ones it passes
  // close up.
  EXPECT_EQ(static_cast<tab_card *>(d->cards.items[0])->card, c2);
  EXPECT_EQ(static_cast<tab_card *>(d->cards.items[1])->card, c1);
  EXPECT_EQ(static_cast<tab_card *>(d->cards.items[2])->card, c3);
  // The top card is held as an index, so it had to go from 1 to 0 with c2. Left at 1 it would now
  // show c1.
  EXPECT_EQ(static_cast<tab_card *>(d->cards.items[d->top])->card, c2);
  ASSERT_EQ(sm_prop_set_int(id1, PR_CARD_NUMBER, 3), 0);
  // From second place to third: c2, c3, c1.
  EXPECT_EQ(static_cast<tab_card *>(d->cards.items[2])->card, c1);
  EXPECT_EQ(static_cast<tab_card *>(d->cards.items[1])->card, c3);
  // Valid numbers run from 1 to the number of cards, 3 here.
  EXPECT_EQ(sm_prop_set_int(id1, PR_CARD_NUMBER, 4), PR_E_RANGE);
  EXPECT_EQ(sm_prop_set_int(id1, PR_CARD_NUMBER, 0), PR_E_RANGE);
  // A card in no deck.
  int lid = id_of(OBJ_FIELD, loose);
  // Without a deck the two reads fail differently: the card number with PR_E_OBJ_TYPE, the deck
  // itself with PR_E_OBJECT.
  EXPECT_EQ(sm_prop_get_int(lid, PR_CARD_NUMBER), PR_E_OBJ_TYPE);
  EXPECT_EQ(sm_prop_get_int(lid, PR_DECK), PR_E_OBJECT);
  EXPECT_EQ(sm_prop_set_int(lid, PR_DECK, 1), PR_E_OBJECT);
}

// A running chart engine hears of a field's new name.
std::vector<std::pair<int, void *>> &chart_calls() {
  // One list for the hook function and the test, made on first use. It lives until the program
  // ends, so a test has to clear it before recording.
  static std::vector<std::pair<int, void *>> calls;
  return calls;
}
int chart_recorder(int op, int arg, void *data) {
  // Operation and argument go into one number, so operation n with argument 1 is recorded as n *
  // 10 + 1.
  chart_calls().push_back({op * 10 + arg, data});
  return 0;
}

TEST_F(CorePropsTest, RenamingAFieldTellsTheChartEngine) {
  fld_record *f = fwtest::add_field(s, 2, 2, 8, 1, "before");
  int id = id_of(OBJ_FIELD, f);
  chart_calls().clear();
  // Done before the hook is set: renaming must work without an engine, and this change must not be
  // among the recorded calls.
  ASSERT_EQ(sm_prop_set_str(id, PR_NAME, "plain"), 0);  // no engine running
  chart_hook = chart_recorder;
  ASSERT_EQ(sm_prop_set_str(id, PR_NAME, "after"), 0);
  // A refused name changes nothing, so the engine must not hear of it. The single call expected
  // below is the accepted rename.
  EXPECT_EQ(sm_prop_set_str(id, PR_NAME, "1bad name"), PR_E_PROP_VAL);
  // Detached before the size check, which ends the test at once if it fails and would otherwise
  // leave the hook in place.
  chart_hook = nullptr;
  ASSERT_EQ(chart_calls().size(), 1u);
  EXPECT_EQ(chart_calls()[0].first, CHART_OP_FIELD_CHANGED * 10 + 1);
  // The hook is handed the field record itself.
  EXPECT_EQ(chart_calls()[0].second, f);
  EXPECT_STREQ(sm_prop_get_str(id, PR_NAME), "after");
}

// Reading an option string leaves the setting whole, also when it is
// longer than what a read returns.
TEST_F(CorePropsTest, ReadingAnOptionStringKeepsIt) {
  // Longer than the 255 characters a property read returns, so a read that wrote its shortened
  // copy back would be noticed.
  const std::string path(300, 'p');
  ASSERT_NE(sm_soption(2, path.c_str()), nullptr);  // smpath
  const char *read = sm_prop_get_str(PR_APPLICATION, PR_SMPATH);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(std::string(read), path.substr(0, 255));
  ASSERT_NE(cfg_option_value(2), nullptr);
  // Asks the option store directly: all 300 characters must still be there after the shortened
  // read.
  EXPECT_EQ(std::string(cfg_option_value(2)), path);
  ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, PR_SMPATH, "/a:/b"), 0);
  EXPECT_STREQ(cfg_option_value(2), "/a:/b");
  sm_soption(2, nullptr);
}

TEST_F(CorePropsTest, GroupCTypePrecisionAndSign) {
  grp_record *g = fwtest::add_group(s, "grp");
  int id = id_of(OBJ_GROUP, g);
  EXPECT_EQ(sm_prop_get_int(id, PR_WIDGET_TYPE), PV_GROUP);
  EXPECT_EQ(sm_prop_set_int(id, PR_C_TYPE, PV_INT), 0);
  // An integer type has no precision, so the property doesn't exist for the group at this point.
  EXPECT_EQ(sm_prop_get_int(id, PR_PRECISION), PR_E_PROP);
  EXPECT_EQ(sm_prop_set_int(id, PR_C_TYPE, PV_DOUBLE), 0);
  EXPECT_EQ(sm_prop_get_int(id, PR_PRECISION), 0);
  EXPECT_EQ(sm_prop_set_int(id, PR_PRECISION, 15), 0);
  EXPECT_EQ(sm_prop_get_int(id, PR_PRECISION), 15);
  // Precision for a double runs up to 15; the refused 16 comes after 15 has been stored.
  EXPECT_EQ(sm_prop_set_int(id, PR_PRECISION, 16), PR_E_RANGE);
  EXPECT_EQ(sm_prop_get_int(id, PR_SIGN), PR_E_PROP);
  EXPECT_EQ(sm_prop_set_int(id, PR_C_TYPE, PV_ZONED_DEC), 0);
  // Changing the C type starts from the new type's own default: zoned decimal begins at 2 and
  // doesn't take over the 15 set for the double. The sign, missing for double, exists here and
  // begins at 1.
  EXPECT_EQ(sm_prop_get_int(id, PR_PRECISION), 2);
  EXPECT_EQ(sm_prop_get_int(id, PR_SIGN), 1);
  EXPECT_EQ(sm_prop_set_int(id, PR_SIGN, 0), 0);
  EXPECT_EQ(sm_prop_get_int(id, PR_SIGN), 0);
  EXPECT_EQ(sm_prop_set_int(id, PR_C_TYPE, PV_NO_CTYPE), 0);
  // Going back to no C type removes the whole entry from the group, precision and sign included.
  EXPECT_EQ(ext_edit_find(&g->ext, ED_CTYPE), nullptr);
}

TEST_F(CorePropsTest, IdsAndWidgetTypesOfEveryKind) {
  obj_box *grid = scr_box_new(s, 2, 2, 10, 40, 0);
  obj_box *line = scr_box_new(s, 12, 2, 12, 40, 0);
  ASSERT_TRUE(grid && line);
  grid->bflags = (grid->bflags & ~BF_KIND_BITS) | BF_GRID;
  // With the kind bits empty and top equal to bottom, the box reports itself as a horizontal line.
  line->bflags &= ~BF_KIND_BITS;
  EXPECT_EQ(sm_prop_get_int(id_of(OBJ_BOX, grid), PR_WIDGET_TYPE), PV_GRID_FRAME);
  EXPECT_EQ(sm_prop_get_int(id_of(OBJ_BOX, line), PR_WIDGET_TYPE), PV_HORIZONTAL_LINE);
  EXPECT_EQ(sm_prop_get_int(id_of(OBJ_SCREEN, s), PR_WIDGET_TYPE), PV_SCREEN);
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_WIDGET_TYPE), PV_APPLICATION);
  // PR_CURSCREEN is used in place of an id and is resolved to a screen.
  EXPECT_EQ(sm_prop_get_int(PR_CURSCREEN, PR_WIDGET_TYPE), PV_SCREEN);

  // The id read in the script space is the public id.
  auto *f = fwtest::add_field(s, 14, 2, 5, 1, "w");
  int api = id_of(OBJ_FIELD, f);
  int script = obj_id_get(PROP_SPACE_SCRIPT, OBJ_FIELD, f);
  // The field is addressed by its script id, but the answer is the id of the public space, so a
  // script can pass it on to code using the public calls.
  EXPECT_EQ(prop_fetch_int(PROP_SPACE_SCRIPT, script, 0, PR_ID, 0), api);
  EXPECT_EQ(sm_prop_get_int(api, PR_ID), api);
  EXPECT_EQ(sm_prop_set_int(api, PR_ID, 5), PR_E_NO_SET);
}

// The compatibility properties keep the one word every layer reads: the
// foundation's date rules follow a property at once, and the reset clears it.
TEST_F(CorePropsTest, CompatibilityPropertiesSetTheWordEveryLayerReads) {
  const int app = PR_APPLICATION;
  // The word is shared by the whole process, so the test begins from a known state.
  app_compat_flags = 0;
  // The same call is repeated three times: refused under the strict rules, accepted once the
  // property is set, refused again once it is cleared.
  EXPECT_EQ(rt_date_parse("n%*m", "x"), -1);
  ASSERT_EQ(sm_prop_set_int(app, PR_ZOR450_DATE_VALIDATION, 1), 0);
  EXPECT_EQ(app_compat_flags, APP_LOOSE_DATE_VALIDATION);
  EXPECT_EQ(rt_date_parse("n%*m", "x"), 0);
  // Set from below, read through the property.
  app_compat_flags |= APP_MIDNIGHT_AS_24;
  EXPECT_EQ(sm_prop_get_int(app, PR_NO_TIME_00_00_00), 1);
  // Both ways in reach the same word: one flag came through the property, the other was written
  // directly.
  EXPECT_EQ(prop_compat_flags(), APP_LOOSE_DATE_VALIDATION | APP_MIDNIGHT_AS_24);
  // Clearing one property must take out its own bit and leave the midnight flag set.
  ASSERT_EQ(sm_prop_set_int(app, PR_ZOR450_DATE_VALIDATION, 0), 0);
  EXPECT_EQ(app_compat_flags, APP_MIDNIGHT_AS_24);
  EXPECT_EQ(rt_date_parse("n%*m", "x"), -1);
  fw::props::app_reset();
  EXPECT_EQ(app_compat_flags, 0u);
  EXPECT_EQ(sm_prop_get_int(app, PR_NO_TIME_00_00_00), 0);
}

TEST_F(CorePropsTest, ApplicationFlagsOptionsAndArguments) {
  const int app = PR_APPLICATION;
  EXPECT_EQ(sm_prop_set_int(app, PR_KOV70_CLR_ALLPROTECT, 1), 0);
  // The whole word is compared, so a property that touched a second bit would fail. The flags are
  // bit 2 and, below, bit 31, which needs the unsigned 1u.
  EXPECT_EQ(prop_compat_flags(), 1u << 2);
  EXPECT_EQ(sm_prop_set_int(app, PR_ALWAYS_ALLOW_AUTOCOMMIT, 1), 0);
  EXPECT_EQ(prop_compat_flags(), (1u << 2) | (1u << 31));
  EXPECT_EQ(sm_prop_set_int(app, PR_OLD_BITMAP_COLORS, 1), 0);
  // This one belongs to a second word, separate from the compatibility flags checked above.
  EXPECT_EQ(prop_behaviour_flags(), 1u << 22);
  EXPECT_EQ(sm_prop_get_int(app, PR_KOV70_DISABLE_NEW_MENU_STYLE), 0);

  EXPECT_EQ(sm_prop_set_int(app, PR_CLICK_TIME, 300), 0);
  // The property and option 73 are two views of one setting, so the value set through one is read
  // through the other.
  EXPECT_EQ(sm_option(73, RT_OPTION_QUERY), 300);
  EXPECT_EQ(sm_prop_get_int(app, PR_CLICK_TIME), 300);

  EXPECT_EQ(sm_prop_set_str(app, PR_SMPATH, "/a:/b"), 0);
  EXPECT_STREQ(sm_prop_get_str(app, PR_SMPATH), "/a:/b");
  EXPECT_STREQ(sm_prop_get_str(app, PR_SMPATH), "/a:/b");  // reading keeps it

  EXPECT_EQ(sm_prop_set_str(app, PR_VERSION, "9"), PR_E_NO_SET);
  // Refused as a value, although the code page of that number is one the property can be derived
  // from.
  EXPECT_EQ(sm_prop_set_int(app, PR_CODESET, 1252), PR_E_PROP_VAL);
  // Derived from the system's code page: 1252, the Western European page, where there is none.
  EXPECT_EQ(sm_prop_get_int(app, PR_CODESET), fw::props::codeset_from_code_page(rt_ansi_code_page()));
  EXPECT_EQ(sm_prop_set_int(app, PR_CODESET, 106), 0);
  EXPECT_EQ(prop_codeset(), 106);
  // A code page is translated, not passed through: 1251 becomes 2251, 874 keeps its number, and
  // 437 ends up as 2252.
  EXPECT_EQ(fw::props::codeset_from_code_page(1251), 2251);
  EXPECT_EQ(fw::props::codeset_from_code_page(874), 874);
  EXPECT_EQ(fw::props::codeset_from_code_page(437), 2252);

  // A fill character has to fit in one byte: 256 is the first value refused, 46 is the full stop.
  EXPECT_EQ(sm_prop_set_int(app, PR_FILL_CHARACTER, 256), PR_E_RANGE);
  EXPECT_EQ(sm_prop_set_int(app, PR_FILL_CHARACTER, 46), 0);
  EXPECT_EQ(sm_prop_get_int(app, PR_FILL_CHARACTER), 46);
  EXPECT_EQ(sm_prop_set_int(app, PR_MAX_BUNDLES, 0), PR_E_RANGE);
  EXPECT_EQ(sm_prop_get_int(app, PR_AGENT_TYPE), 3);

  // Writable arrays, because argv holds pointers to non-const characters and string literals can't
  // be used for that.
  char a0[] = "prog", a1[] = "first", a2[] = "second";
  char *args[] = {a0, a1, a2};
  char **argv = args;
  int argc = 3;
  prop_set_args(&argc, &argv);
  EXPECT_EQ(sm_prop_get_int(app, PR_ARGC), 3);
  // Item 0 is the program name and item 3 the third argument, args[2], so the items count from 1
  // and 0 reaches the name as well.
  EXPECT_STREQ(sm_prop_get_m_str(app, PR_ARGV, 0), "prog");
  EXPECT_STREQ(sm_prop_get_m_str(app, PR_ARGV, 3), "second");
  // Past the last of the three items the read gives a null pointer, with PR_E_ITEM as the reason.
  EXPECT_EQ(sm_prop_get_m_str(app, PR_ARGV, 4), nullptr);
  EXPECT_EQ(sm_prop_error(), PR_E_ITEM);
  EXPECT_EQ(prop_num_items(PROP_SPACE_API, app, 0, PR_ARGV), 3);

  // The value is set and read here as the name of a constant, not as a number.
  EXPECT_EQ(sm_prop_set_str(app, PR_QUERYENDSESSION, "PV_QUERYENDSESSION_NO"), 0);
  EXPECT_STREQ(sm_prop_get_str(app, PR_QUERYENDSESSION), "PV_QUERYENDSESSION_NO");
  EXPECT_EQ(sm_prop_get_int(app, PR_MENU_IDLE_TIMEOUT), -1);
  EXPECT_EQ(sm_prop_get_int(app, PR_TOOLTIP_STYLE), PR_E_PROP);  // no GUI driver
}

TEST_F(CorePropsTest, StartUpRegistersTheCoreModule) {
  fw::props::registry_reset();
  ASSERT_EQ(register_core_props(), 0);
  // Compares pointers: slot 19 must refer to the core module's own name table, not to a copy or
  // another module's table.
  EXPECT_EQ(fw::props::module_slot(19)->names, prop_core_names());
  // Looks names up without the module being named, which shows that registering it made its names
  // known to the general lookup.
  EXPECT_EQ(sm_prop_name_to_id("three_d"), 178);
  EXPECT_EQ(sm_prop_name_to_id("mouse_form_name"), 162);
  // A lower bound and not an exact count, so that adding properties doesn't break the test.
  EXPECT_GT(fw::props::dispatch_rows(), 200u);
}

}  // namespace

// Field and widget properties: formats, flags, dates, masks, memberships,
// borders, geometry setters, cards and the application's remaining rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "display/message_box.h"
#include "display/process_state.h"
#include "executive/amounts.h"
#include "executive/ctrl_strings.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/key_state.h"
#include "executive/window_stack.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/inquire.h"
#include "foundation/messages.h"
#include "foundation/setup.h"
#include "screen/properties/property_api.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"
#include "screen/tests/screen_fixture.h"
#include "script/registry.h"

namespace {

// Drives the property calls against real field, group, table view, box and application objects,
// and checks both the returned codes and the records behind them. A test builds objects on the
// fixture's screen s, turns each into an id, then sets and reads properties through that id. Where
// an effect leaves the property layer, a small driver function is hung into a global hook and
// notes what it receives in a function-local static. Hooks, message overrides, the current screen
// and those statics outlive a test body, so recorders are emptied before use and the rest is put
// back afterwards.
class FieldMoreTest : public fwtest::ScreenTest {
 protected:
  // The registry is emptied before the core rows are registered, so every test starts from the
  // same tables. A failed ASSERT here makes gtest skip the test body.
  void SetUp() override {
    ScreenTest::SetUp();
    fw::props::registry_reset();
    fw::props::app_reset();
    ASSERT_EQ(register_core_props(), 0);
  }
  void TearDown() override {
    // The currency override comes from SetsAndReadsByKind. It is dropped here rather than in the
    // body, because a failed ASSERT leaves the body early.
    sm_msg_set(SM_0DEF_CURR, nullptr);
    fw::props::registry_reset();
    fw::props::app_reset();
    // Also covers a body that stopped at an ASSERT between installing its driver and removing it;
    // the next test would otherwise report into that driver.
    pi_notify_hook = nullptr;
    ScreenTest::TearDown();
  }
  int id_of(int kind, void *object) { return obj_id_get(PROP_SPACE_API, kind, object); }
  // Turns a null result into the text "<null>", so a refused read shows up as a failed comparison
  // instead of building a std::string from a null pointer.
  std::string str(int id, int property) {
    const char *v = sm_prop_get_str(id, property);
    return v ? v : "<null>";
  }
};

// One table of sets and reads over the field kinds; a step may depend on
// the steps before it on the same field.
TEST_F(FieldMoreTest, SetsAndReadsByKind) {
  // Numeric type 0 takes its settings from the first currency entry.
  sm_msg_set(SM_0DEF_CURR, ".22,l$");
  // After a refused set, want holds the earlier value. The row that sets PR_CURRENCY_SYMBOL to
  // "EUR" under numeric type 0 expects PR_E_PROP_VAL and then still reads "$", which proves the
  // refusal and the unchanged value together.
  struct Step {
    int property;
    const char *set;   // null: read only
    int rc;            // of the set, or of the read without a set
    const char *want;  // read afterwards; null: not compared
  };
  // One fresh field of the given widget type and the steps run on it in order. The same type may
  // appear in several cases, which share nothing with each other.
  struct Case {
    int widget;
    std::vector<Step> steps;
  };
  // Many cases first read a property that does not exist yet (PR_E_PROP) and then set the one that
  // brings it into being: PR_DATA_FORMATTING 4 for number formats and 1 for dates,
  // PR_SYSTEM_UPDATE for the frequency, PR_BORDER for the style. Moving a row can therefore change
  // the result of those after it. In the first case the field is 10 long and "EUR" takes 3, which
  // is where the 10 and the 3 of the decimals limit come from.
  const Case cases[] = {
      // Number formats need the format edit, then numeric type 10 for most.
      {WT_DATA,
       {{PR_NUMERIC_TYPE, nullptr, PR_E_PROP, nullptr},
        {PR_DATA_FORMATTING, "4", 0, "4"},
        {PR_NUMERIC_TYPE, nullptr, 0, "0"},
        {PR_DECIMAL_SYMBOL, nullptr, 0, "."},
        {PR_THOUSAND_SEP, nullptr, 0, "44"},  // ','
        {PR_MIN_DECIMALS, nullptr, 0, "2"},
        {PR_PLACEMENT, nullptr, 0, "0"},
        {PR_CURRENCY_SYMBOL, "EUR", PR_E_PROP_VAL, "$"},
        {PR_FILL_CHARACTER, "*", 0, "*"},
        {PR_ROUNDING, "43", 0, "43"},  // '+'
        {PR_ROUNDING, "65", PR_E_PROP_VAL, "43"},
        {PR_NUMERIC_TYPE, "10", 0, "10"},
        {PR_CURRENCY_SYMBOL, "EUR", 0, "EUR"},
        {PR_CURRENCY_SYMBOL, "EUROPA", PR_E_PROP_VAL, "EUR"},
        {PR_DECIMAL_SYMBOL, ",", 0, ","},
        {PR_DECIMAL_SYMBOL, ";", PR_E_PROP_VAL, ","},
        {PR_MAX_DECIMALS, "5", 0, "5"},
        {PR_MAX_DECIMALS, "6", PR_E_RANGE, "5"},  // 10 - 3 - 2
        {PR_PLACEMENT, "2", 0, "2"},
        {PR_ZERO_FORMAT, "1", 0, "1"},
        {PR_THOUSAND_SEP, "39", 0, "39"},
        {PR_THOUSAND_SEP, "65", PR_E_PROP_VAL, "39"}}},
      // Field flags through the element bits.
      {WT_DATA,
       {{PR_REQUIRED, nullptr, 0, "0"},
        {PR_REQUIRED, "1", 0, "1"},
        {PR_INPUT_PROTECTION, "1", 0, "1"},
        {PR_ALL_PROTECT, nullptr, 0, "0"},
        {PR_ALL_PROTECT, "1", 0, "1"},
        {PR_FOCUS_PROTECTION, nullptr, 0, "1"},
        {PR_AUTOTAB, nullptr, 0, "1"},
        {PR_AUTOTAB, "0", 0, "0"},
        {PR_ACTIVE, nullptr, PR_E_PROP, nullptr}}},
      {WT_PUSH,
       {{PR_ACTIVE, nullptr, 0, "1"},
        {PR_ACTIVE, "0", 0, "0"},
        {PR_FOCUS_PROTECTION, nullptr, PR_E_PROP, nullptr},
        {PR_DEFAULT_CANCEL, "2", 0, "2"},
        {PR_DEFAULT_CANCEL, "1", 0, "1"},
        {PR_DEFAULT_CANCEL, "3", 0, "3"},
        {PR_DEFAULT_CANCEL, "4", PR_E_PROP_VAL, "3"},
        {PR_DEFAULT_CANCEL, "0", 0, "0"},
        {PR_MNEMONIC_POSITION, "3", 0, "3"},
        {PR_MNEMONIC_POSITION, "11", PR_E_PROP_VAL, "3"}}},
      // Dates and times.
      {WT_DATA,
       {{PR_DATE_FORMAT, nullptr, PR_E_PROP, nullptr},
        {PR_DATA_FORMATTING, "1", 0, "1"},
        {PR_DATE_FORMAT, nullptr, 0, "0"},
        {PR_DATE_FORMAT, "7", 0, "7"},
        {PR_CUSTOM_FORMAT, nullptr, PR_E_PROP_VAL, nullptr},
        {PR_DATE_FORMAT, "11", PR_E_RANGE, "7"},
        {PR_DATE_FORMAT, "10", 0, "10"},
        {PR_CUSTOM_FORMAT, "MM/DD/YYYY", 0, "MM/DD/YYYY"},
        {PR_CLOCK_TYPE, nullptr, 0, "1"},
        {PR_CLOCK_TYPE, "0", 0, "0"},
        {PR_FREQUENCY, nullptr, PR_E_PROP, nullptr},
        {PR_SYSTEM_UPDATE, "1", 0, "1"},
        {PR_FREQUENCY, "30", 0, "30"},
        {PR_FREQUENCY, "-1", PR_E_PROP_VAL, "30"},
        {PR_SYSTEM_UPDATE, "0", 0, "0"},
        {PR_DATA_FORMATTING, "3", PR_E_PROP_VAL, "1"},
        {PR_DATA_FORMATTING, "0", 0, "0"}}},
      // Masks and regular expressions.
      {WT_TEXT,
       {{PR_DATA_MASK, nullptr, PR_E_PROP, nullptr},
        {PR_KEYSTROKE_FILTER, "7", 0, "7"},
        {PR_DATA_MASK, "99-99", 0, "99-99"},
        {PR_DATA_MASK, "99999999999", PR_E_BAD_MASK, "99-99"},  // longer than the data
        {PR_REGULAR_EXP, "[a-z]+", 0, "[a-z]+"},
        {PR_REGULAR_EXP, "[a-z", PR_E_BAD_MASK, "[a-z]+"},
        {PR_REG_EXP_FILTER, nullptr, PR_E_PROP, nullptr},
        {PR_KEYSTROKE_FILTER, "6", 0, "6"},
        {PR_REG_EXP_FILTER, "x*", 0, "x*"}}},
      // Null texts, justification, screens for help and selection.
      {WT_DATA,
       {{PR_NULL_TEXT, nullptr, PR_E_PROP, nullptr},
        {PR_NULL_FIELD, "1", 0, "1"},
        {PR_NULL_TEXT, "none", 0, "none"},
        {PR_REPEATING, "1", 0, "1"},
        {PR_NULL_TEXT, nullptr, 0, "none"},
        {PR_NULL_FIELD, "0", 0, "0"},
        {PR_JUSTIFICATION, "2", 0, "2"},
        {PR_JUSTIFICATION, "1", PR_E_PROP_VAL, "2"},
        {PR_HELP_SCREEN, "helpme", 0, "helpme"},
        {PR_AUTO_HELP, "1", 0, "1"},
        {PR_HELP_SCREEN, nullptr, 0, "helpme"},
        {PR_HELP_SCREEN, "other", 0, "other"},
        {PR_AUTO_HELP, nullptr, 0, "1"},  // still automatic
        {PR_HELP_SCREEN, "", 0, ""},
        {PR_AUTO_HELP, nullptr, 0, "0"},
        {PR_SELECTION_SCREEN, "pick", 0, "pick"},
        {PR_MINIMUM_VALUE, "5", 0, "5"}}},
      // Grid column settings of a dynamic label.
      {WT_LABEL,
       {{PR_SORT_ORDER, nullptr, 0, "2"},
        {PR_SORT_ORDER_FUNC, nullptr, PR_E_PROP, nullptr},
        {PR_SORT_ORDER, "10", 0, "10"},
        {PR_SORT_ORDER_FUNC, "my_sort", 0, "my_sort"},
        {PR_SORT_ORDER, "4", 0, "4"},
        {PR_SORT_ORDER, "3", PR_E_RANGE, "4"},
        {PR_COLUMN_CLICK_ACTION, "10", 0, "10"},
        {PR_COLUMN_CLICK_FUNC, "clicked", 0, "clicked"},
        {PR_COLUMN_CLICK_ACTION, "1", 0, "1"},
        {PR_COLUMN_CLICK_FUNC, nullptr, PR_E_PROP, nullptr},
        {PR_COLUMN_ARROW_HIDDEN, nullptr, 0, "1"},
        {PR_COLUMN_ARROW_HIDDEN, "0", 0, "0"},
        {PR_COLUMN_ARROW_DIRECTION, "1", 0, "1"},
        {PR_COLUMN_ARROW_DIRECTION, "2", PR_E_RANGE, "1"},
        {PR_COLUMN_TITLE, "Amount", 0, "Amount"},
        {PR_MNEMONIC_CHARACTER, "z", PR_E_PROP_VAL, ""}}},
      // Borders of a multiline text, and word wrap.
      {WT_MULTILINE,
       {{PR_STYLE, nullptr, PR_E_PROP, nullptr},
        {PR_BORDER, "1", 0, "1"},
        {PR_STYLE, nullptr, 0, "1"},
        {PR_BORDER_STYLE, "4", 0, "4"},
        {PR_STYLE, "10", PR_E_PROP_VAL, "4"},
        {PR_TITLE, "Notes", 0, "Notes"},
        {PR_STYLE, nullptr, 0, "4"},
        {PR_BORDER, "0", 0, "0"},
        {PR_MINIMUM_VALUE, "1", 0, "1"},
        {PR_WORD_WRAP, "1", 0, "1"},
        {PR_MINIMUM_VALUE, nullptr, PR_E_PROP, nullptr},
        {PR_SCROLLING, nullptr, 0, "1"},
        {PR_SCROLLING, "0", PR_E_WW_SCROLLING, "1"}}},
      {WT_DATA, {{PR_WORD_WRAP, nullptr, PR_E_PROP, nullptr}}},
  };
  for (const Case &c : cases) {
    // A screen of its own for each case keeps edits and element numbers of one case away from the
    // next.
    scr_record *screen = fwtest::new_screen("kinds");
    exe_set_current_screen(screen);
    fld_record *f = fwtest::add_field(screen, 2, 4, 10, 3, "f", c.widget);
    int id = id_of(OBJ_FIELD, f);
    for (const Step &st : c.steps) {
      SCOPED_TRACE("widget " + std::to_string(c.widget) + " property " + std::to_string(st.property) +
                   (st.set ? std::string(" set '") + st.set + "'" : std::string(" read")));
      if (st.set) {
        // Not fatal on purpose: the read below also runs after a wrong return code and shows what
        // the field really holds.
        EXPECT_EQ(sm_prop_set_str(id, st.property, st.set), st.rc);
      }
      const char *got = sm_prop_get_str(id, st.property);
      // A read that must fail is checked twice, by its null result and by the code sm_prop_error
      // keeps. The code has to be fetched before another property call is made.
      if (!st.set && st.rc < 0) {
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(sm_prop_error(), st.rc);
      } else if (st.want) {
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, st.want);
      }
    }
    fwtest::free_screen(screen);
    // Makes the fixture's screen current again, since the one just freed must not stay current.
    exe_set_current_screen(s);
  }
}

// Compares a set on one occurrence with a set on the whole field, looking at the element bytes as
// well as the property. Occurrences count from 1 while elems counts from 0, so occurrence 2 is
// elems[1].
TEST_F(FieldMoreTest, FlagsOfOneOccurrenceAndOfTheWholeField) {
  fld_record *f = fwtest::add_field(s, 2, 4, 6, 3, "arr");
  int id = id_of(OBJ_FIELD, f);
  EXPECT_EQ(sm_prop_set_x_int(id, 2, PR_MDT, 1), 0);
  EXPECT_EQ(sm_prop_get_x_int(id, 2, PR_MDT), 1);
  // The neighbour must stay untouched; without this check a set that spilled over the whole array
  // would pass.
  EXPECT_EQ(sm_prop_get_x_int(id, 1, PR_MDT), 0);
  EXPECT_EQ(f->elems[1].eflags[0] & 0x40, 0x40);
  EXPECT_EQ(sm_prop_set_int(id, PR_CLEARING_PROTECT, 1), 0);
  // The protection nibble the field editor keeps (byte 2), on every element.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f->elems[i].eflags[2] & 0x04, 0x04);
    // The bit call has to agree with the raw byte, as both are views of the same protection flag.
    EXPECT_EQ(sm_bitop(f->elems[i].number, BIT_TST, N_CPROTECT), 1);
  }
  EXPECT_EQ(sm_prop_get_x_int(id, 3, PR_CLEARING_PROTECT), 1);
  // The array has three elements and does not scroll, so there is no occurrence 4 to address.
  EXPECT_EQ(sm_prop_set_x_int(id, 4, PR_MDT, 1), PR_E_ITEM);
}

// Turning on word wrap removes edits, changes the justification, creates a scroll record and
// empties the field. Each of these is checked on the record itself, because a property read could
// hide an edit that is still attached.
TEST_F(FieldMoreTest, WordWrapDropsEditsThatDoNotApply) {
  fld_record *f = fwtest::add_field(s, 2, 4, 20, 3, "memo", WT_MULTILINE);
  int id = id_of(OBJ_FIELD, f);
  // The maximum, the date format and the right justification are set first so that word wrap has
  // something to remove; on a bare field the checks below would prove nothing.
  ASSERT_EQ(sm_prop_set_str(id, PR_MAXIMUM_VALUE, "9"), 0);
  ASSERT_EQ(sm_prop_set_int(id, PR_DATA_FORMATTING, 1), 0);
  ASSERT_EQ(sm_prop_set_int(id, PR_JUSTIFICATION, 2), 0);
  ASSERT_EQ(sm_prop_set_int(id, PR_WORD_WRAP, 1), 0);
  EXPECT_EQ(ext_edit_find(&f->ext, 3), nullptr);
  EXPECT_EQ(ext_edit_find(&f->ext, ED_UDATETIME), nullptr);
  EXPECT_EQ(f->elems[0].eflags[2] & 0x40, 0);  // no longer right-justified
  // The field was not scrolling before. Word wrap gave it a scroll record of its own and marked it
  // with bit 0x01.
  ASSERT_NE(f->scroll, nullptr);
  EXPECT_EQ(f->scroll->scflags & 0x01, 0x01);
  ASSERT_EQ(sm_prop_set_int(id, PR_WORD_WRAP, 0), 0);
  EXPECT_EQ(f->scroll, nullptr);  // its maximum was its element count

  // Wrapping clears every occurrence, also those not shown.
  fld_record *g = fwtest::add_field(s, 8, 4, 20, 2, "long", WT_MULTILINE);
  exe_set_current_screen(s);
  // Ten occurrences over two elements, so occurrence 6 exists only in the array's store and not on
  // the screen.
  ASSERT_NE(fld_make_scrolling(g, 10, 0x01, 0), nullptr);
  ASSERT_EQ(sm_o_putfield(g->elems[0].number, 6, "far down"), 0);
  ASSERT_EQ(sm_prop_set_int(id_of(OBJ_FIELD, g), PR_WORD_WRAP, 1), 0);
  // Reads back by occurrence, since there is no element whose text could be inspected for it.
  EXPECT_STREQ(sm_o_fptr(g->elems[0].number, 6), "");
}

// Changing the justification must move text that is already there, not just affect later input. In
// a field of length 6, "ab" becomes four blanks and "ab", and goes back to "ab" and four blanks.
TEST_F(FieldMoreTest, JustificationStoresTheTextsAgain) {
  fld_record *f = fwtest::add_field(s, 2, 4, 6, 2, "j");
  int id = id_of(OBJ_FIELD, f);
  ASSERT_EQ(sm_o_putfield(f->elems[0].number, 1, "ab"), 0);
  ASSERT_EQ(sm_prop_set_int(id, PR_JUSTIFICATION, 2), 0);
  // Compares exactly the 6 characters of the field's length, so the padding counts as part of the
  // result.
  EXPECT_EQ(std::string(f->elems[0].text, 6), "    ab");
  ASSERT_EQ(sm_prop_set_int(id, PR_JUSTIFICATION, 0), 0);
  EXPECT_EQ(std::string(f->elems[0].text, 6), "ab    ");
}

// A membership property holds the id of the group, table view or sync group, and 0 stands for
// none. The refusals come in distinct codes: wrong widget type for this group, widget that cannot
// be grouped, id of something that is no group, and group on another screen.
TEST_F(FieldMoreTest, MembershipsOfGroupsTableViewsAndSyncGroups) {
  fld_record *a = fwtest::add_field(s, 2, 4, 1, 1, "a", WT_RADIO);
  fld_record *b = fwtest::add_field(s, 3, 4, 1, 1, "b", WT_CHECK);
  fld_record *p = fwtest::add_field(s, 4, 4, 6, 1, "p", WT_PUSH);
  grp_record *g = fwtest::add_group(s, "choices");
  fwtest::join_group(a, g);
  int ga = id_of(OBJ_FIELD, a), gb = id_of(OBJ_FIELD, b), gp = id_of(OBJ_FIELD, p);
  int gid = id_of(OBJ_GROUP, g);
  EXPECT_EQ(sm_prop_get_int(ga, PR_GROUP), gid);
  EXPECT_EQ(sm_prop_get_int(gb, PR_GROUP), 0);
  EXPECT_EQ(sm_prop_set_int(gb, PR_GROUP, gid), PR_E_OBJ_TYPE);  // a check box among radio buttons
  EXPECT_EQ(sm_prop_set_int(gp, PR_GROUP, gid), PR_E_NO_SET);
  // The id is valid but names a field, which gives a different code from a group of the wrong
  // kind.
  EXPECT_EQ(sm_prop_set_int(gb, PR_GROUP, ga), PR_E_OBJID);
  scr_record *other = fwtest::new_screen("other");
  grp_record *og = fwtest::add_group(other, "far");
  EXPECT_EQ(sm_prop_set_int(ga, PR_GROUP, id_of(OBJ_GROUP, og)), PR_E_BEYOND_SCREEN);
  // The second screen must live until the set above has been refused, because the id of its group
  // has to resolve for the screen check to be reached.
  fwtest::free_screen(other);

  obj_table_view *tv = tv_new(s, nullptr);
  ASSERT_NE(tv, nullptr);
  ext_edit_set_str(&tv->ext, ED_NAMED, "orders");
  int tid = id_of(OBJ_TVIEW, tv);
  EXPECT_EQ(sm_prop_set_int(gp, PR_TABLEVIEW, tid), 0);
  EXPECT_EQ(sm_prop_get_int(gp, PR_TABLEVIEW), tid);
  // Checks the view's own member list as well as the field's property; joining and leaving must
  // keep both sides in step.
  EXPECT_EQ(tv->members, p);
  EXPECT_EQ(sm_prop_set_int(gp, PR_TABLEVIEW, 0), 0);
  EXPECT_EQ(tv->members, nullptr);

  fld_record *arr = fwtest::add_field(s, 10, 4, 5, 3, "arr");
  ASSERT_NE(fld_make_scrolling(arr, 20, 0, 1), nullptr);
  grp_sync *y = grp_sync_new(s, "sync1");
  ASSERT_NE(y, nullptr);
  int aid = id_of(OBJ_FIELD, arr), yid = id_of(OBJ_SYNC, y);
  EXPECT_EQ(sm_prop_set_int(aid, PR_SYNC_GROUP, yid), 0);
  EXPECT_EQ(sm_prop_get_int(aid, PR_SYNC_GROUP), yid);
  // Setting 0 takes the array out of the group again, and the property then reads 0 rather than
  // failing.
  EXPECT_EQ(sm_prop_set_int(aid, PR_SYNC_GROUP, 0), 0);
  EXPECT_EQ(sm_prop_get_int(aid, PR_SYNC_GROUP), 0);
}

// Each element of the radio array is one item of a GF_SINGLE group. Selecting item 3 takes the
// selection away from item 2, and the last selection cannot be switched off because the group
// lacks GF_EMPTYABLE.
TEST_F(FieldMoreTest, SelectionOfRadioButtons) {
  fld_record *r = fwtest::add_field(s, 2, 4, 1, 3, "r", WT_RADIO);
  grp_record *g = fwtest::add_group(s, "one", GF_SINGLE);
  fwtest::join_group(r, g);
  int id = id_of(OBJ_FIELD, r);
  EXPECT_EQ(sm_prop_set_x_int(id, 2, PR_SELECTED, 1), 0);
  EXPECT_EQ(sm_prop_set_x_int(id, 3, PR_SELECTED, 1), 0);
  EXPECT_EQ(sm_prop_get_x_int(id, 2, PR_SELECTED), 0);  // the one selection moved
  EXPECT_EQ(sm_prop_get_x_int(id, 3, PR_SELECTED), 1);
  EXPECT_EQ(sm_prop_set_x_int(id, 3, PR_SELECTED, 0), PR_E_PROP_VAL);
}

// Walks one field through element count, spacing, direction, lengths and scrolling. Each step
// starts from the geometry the previous one left, so inserting or moving a step changes the
// expected numbers further down.
TEST_F(FieldMoreTest, GeometrySetters) {
  fld_record *f = fwtest::add_field(s, 2, 4, 10, 3, "g");
  int id = id_of(OBJ_FIELD, f);
  // Element count: grows with copies of the first element below it.
  ASSERT_EQ(sm_prop_set_int(id, PR_ARRAY_SIZE, 5), 0);
  ASSERT_EQ(f->n_elems, 5);
  // Five elements one row apart from row 2 on put the last one in row 6. Element rows count from
  // 0.
  EXPECT_EQ(f->elems[4].row, 6);
  // The screen's count is of elements, not fields, so it must follow the array both when it grows
  // and when it shrinks.
  EXPECT_EQ(s->n_elems, 5u);
  // From row 2 on, 23 elements would need rows 2 to 24, which is more than the screen allows.
  EXPECT_EQ(sm_prop_set_int(id, PR_ARRAY_SIZE, 23), PR_E_RANGE);
  ASSERT_EQ(sm_prop_set_int(id, PR_ARRAY_SIZE, 2), 0);
  EXPECT_EQ(s->n_elems, 2u);
  // Spacing and arrangement.
  ASSERT_EQ(sm_prop_set_int(id, PR_SPACING, 3), 0);
  EXPECT_EQ(f->elems[1].row - f->elems[0].row, 3);
  // The spacing carries over: a row distance of 3 becomes 3 blank columns.
  ASSERT_EQ(sm_prop_set_int(id, PR_HORIZONTAL, 1), 0);
  EXPECT_EQ(f->elems[0].row, f->elems[1].row);
  EXPECT_EQ(sm_prop_get_int(id, PR_SPACING), 3);
  // Horizontal spacing counts blank columns between elements, so the distance is the length plus
  // the spacing: 10 + 3 = 13, and 14 once the spacing is 4.
  EXPECT_EQ(f->elems[1].col - f->elems[0].col, 13);
  ASSERT_EQ(sm_prop_set_int(id, PR_SPACING, 4), 0);
  EXPECT_EQ(f->elems[1].col - f->elems[0].col, 14);
  ASSERT_EQ(sm_prop_set_int(id, PR_HORIZONTAL, 0), 0);
  EXPECT_EQ(f->elems[1].col, f->elems[0].col);
  // Back in the vertical direction the spacing of 4 is a plain row distance again, without the
  // length added.
  EXPECT_EQ(f->elems[1].row - f->elems[0].row, 4);
  ASSERT_EQ(sm_prop_set_int(id, PR_SPACING, 1), 0);
  ASSERT_EQ(sm_prop_set_int(id, PR_HORIZONTAL, 1), 0);
  ASSERT_EQ(sm_prop_set_int(id, PR_SPACING, 0), 0);  // horizontal arrays may touch
  ASSERT_EQ(sm_prop_set_int(id, PR_HORIZONTAL, 0), 0);
  EXPECT_EQ(f->elems[1].row - f->elems[0].row, 1);  // no blank columns count as 1 row
  // Lengths: a longer data length makes the field shift.
  ASSERT_EQ(sm_prop_set_int(id, PR_MAX_DATA_LENGTH, 30), 0);
  // The data may now be 30 long while 10 stay shown, and that difference is what gives the field a
  // shift increment at all.
  EXPECT_EQ(sm_prop_get_int(id, PR_MAX_DATA_LENGTH), 30);
  EXPECT_EQ(sm_prop_get_int(id, PR_LENGTH), 10);
  EXPECT_EQ(sm_prop_get_int(id, PR_SHIFT_INCREMENT), 1);
  ASSERT_EQ(sm_prop_set_int(id, PR_MAX_DATA_LENGTH, 8), 0);
  // A data length of 8 is below the shown length of 10, so the shown length is pulled down with
  // it. Nothing is left to shift, and the shift increment stops existing instead of reading 0.
  EXPECT_EQ(sm_prop_get_int(id, PR_LENGTH), 8);
  EXPECT_EQ(sm_prop_get_int(id, PR_SHIFT_INCREMENT), PR_E_PROP);
  ASSERT_EQ(sm_prop_set_int(id, PR_LENGTH, 12), 0);
  EXPECT_EQ(f->length, 12);
  // The field starts at column 4 counted from 0; 4 + 77 = 81 would run past the edge of the
  // screen.
  EXPECT_EQ(sm_prop_set_int(id, PR_LENGTH, 77), PR_E_RANGE);
  // Scrolling.
  EXPECT_EQ(sm_prop_set_int(id, PR_MAX_OCCURRENCES, 9), PR_E_NO_SET);
  ASSERT_EQ(sm_prop_set_int(id, PR_SCROLLING, 1), 0);
  ASSERT_EQ(sm_prop_set_int(id, PR_MAX_OCCURRENCES, 0), 0);
  // A maximum of 0 means no limit and reads back as the largest 32-bit int.
  EXPECT_EQ(sm_prop_get_int(id, PR_MAX_OCCURRENCES), 2147483647);
  // The array shows two elements, so it cannot hold fewer than two occurrences.
  EXPECT_EQ(sm_prop_set_int(id, PR_MAX_OCCURRENCES, 1), PR_E_RANGE);
  ASSERT_EQ(sm_prop_set_int(id, PR_FIRST_OCCURRENCE, 7), 0);
  EXPECT_EQ(f->scroll->top_occ, 7);
  ASSERT_EQ(sm_prop_set_int(id, PR_SCROLLING, 0), 0);
  // Switching scrolling off removes the whole record, including the unlimited maximum and the
  // first occurrence of 7.
  EXPECT_EQ(f->scroll, nullptr);
  ASSERT_EQ(sm_o_putfield(f->elems[0].number, 2, "x"), 0);
  // The count runs to the highest occurrence that holds data: only occurrence 2 was filled, yet
  // the result is 2. It follows from the data and so cannot be set.
  EXPECT_EQ(sm_prop_get_int(id, PR_NUM_OCCURRENCES), 2);
  EXPECT_EQ(sm_prop_set_int(id, PR_NUM_OCCURRENCES, 1), PR_E_NO_SET);
}

// Offsets of shifting fields are reported element by element; shift and
// scroll settings bring the indicators up to date; the alternative scroll
// function belongs to scrolling fields.
std::vector<std::pair<fld_element *, int>> &offset_notes() {
  // A static, because the hook is a plain function with no room for a context argument. The notes
  // hold raw element pointers that are good only while the field exists, so a test empties the
  // list before using it.
  static std::vector<std::pair<fld_element *, int>> notes;
  return notes;
}
int offset_driver(int op, int, void *data) {
  // Has to match the layout of the data that comes with PI_N_FIELD_CARET, as the driver reaches it
  // through a void pointer.
  struct Req {
    fld_element *element;
    int offset;
  };
  // The operation is tested before the cast, since data means something else for other
  // notifications.
  if (op == PI_N_FIELD_CARET) {
    auto *r = static_cast<Req *>(data);
    offset_notes().push_back({r->element, r->offset});
  }
  return 0;
}

// Watches effects outside the property itself: a notification for each element, the redisplay flag
// of the field, and the edit in which the scroll function's name is kept.
TEST_F(FieldMoreTest, ShiftOffsetsIndicatorsAndTheAlternativeScrollFunction) {
  fld_record *f = fwtest::add_field(s, 2, 4, 10, 2, "sh");
  int id = id_of(OBJ_FIELD, f);
  ASSERT_EQ(sm_prop_set_int(id, PR_MAX_DATA_LENGTH, 30), 0);
  offset_notes().clear();
  // Installed only around the one set below, so that earlier changes to the field leave no notes.
  pi_notify_hook = offset_driver;
  // Cleared first, so that finding the flag set afterwards can only be the work of the offset
  // change. The cast is needed because ~ yields an int.
  f->state_flags &= static_cast<uint16_t>(~FS_REDISPLAY);
  ASSERT_EQ(sm_prop_set_int(id, PR_CURRENT_OFFSET, 5), 0);
  pi_notify_hook = nullptr;
  // One note for each of the two elements, in element order, both caused by a single set on the
  // whole field.
  ASSERT_EQ(offset_notes().size(), 2u);
  EXPECT_EQ(offset_notes()[1].first, &f->elems[1]);
  EXPECT_EQ(offset_notes()[1].second, 5);
  EXPECT_NE(f->state_flags & FS_REDISPLAY, 0);
  // With 30 characters of data and 10 shown, the last useful offset is 30 - 10 = 20, so 21 is the
  // first one refused.
  EXPECT_EQ(sm_prop_set_int(id, PR_CURRENT_OFFSET, 21), PR_E_RANGE);
  fld_record *button = fwtest::add_field(s, 8, 4, 10, 1, "b", WT_PUSH);
  // The property is asked for with an occurrence number here, and even occurrence 1 is refused.
  EXPECT_EQ(sm_prop_get_x_int(id_of(OBJ_FIELD, button), 1, PR_SIZE_TO_CONTENTS), PR_E_ITEM);

  // Alternative scroll function: none without scrolling.
  EXPECT_EQ(sm_prop_get_str(id, PR_ALT_SCROLL_FUNC), nullptr);
  EXPECT_EQ(sm_prop_error(), PR_E_PROP);
  ASSERT_EQ(sm_prop_set_int(id, PR_SCROLLING, 1), 0);
  ASSERT_EQ(sm_prop_set_str(id, PR_ALT_SCROLL_FUNC, "my_store"), 0);
  EXPECT_STREQ(sm_prop_get_str(id, PR_ALT_SCROLL_FUNC), "my_store");
  // The name is stored as edit 51 in the field's edit list. The lookup after the name is cleared
  // shows that the edit itself goes away.
  ASSERT_NE(ext_edit_find(&f->ext, 51), nullptr);
  f->state_flags &= static_cast<uint16_t>(~FS_REDISPLAY);
  ASSERT_EQ(sm_prop_set_int(id, PR_CIRCULAR, 1), 0);
  EXPECT_NE(f->state_flags & FS_REDISPLAY, 0);
  ASSERT_EQ(sm_prop_set_str(id, PR_ALT_SCROLL_FUNC, ""), 0);
  EXPECT_EQ(ext_edit_find(&f->ext, 51), nullptr);
}

// Covers the start and end positions of scales, which properties count from 1 and elements from 0,
// and the way the number of decimals governs the limits.
TEST_F(FieldMoreTest, ScaleGeometryAndLimits) {
  fld_record *h = fwtest::add_field(s, 2, 4, 20, 1, "h", WT_HSCALE);
  int id = id_of(OBJ_FIELD, h);
  // Starting at column 4 from 0 and 20 long, the scale covers columns 5 to 24 counted from 1.
  // Moving the end to 30 keeps the start and makes the length 30 - 4 = 26.
  EXPECT_EQ(sm_prop_get_int(id, PR_END_COLUMN), 24);
  ASSERT_EQ(sm_prop_set_int(id, PR_END_COLUMN, 30), 0);
  EXPECT_EQ(h->length, 26);
  EXPECT_EQ(sm_prop_set_int(id, PR_END_COLUMN, 81), PR_E_RANGE);
  EXPECT_EQ(sm_prop_get_int(id, PR_END_ROW), PR_E_PROP);  // vertical scales only
  ASSERT_EQ(sm_prop_set_int(id, PR_START_ROW, 10), 0);
  // Start row 10 counted from 1 is row 9 in the element.
  EXPECT_EQ(h->elems[0].row, 9);
  ASSERT_EQ(sm_prop_set_int(id, PR_DECIMAL_PLACES, 2), 0);
  ASSERT_EQ(sm_prop_set_str(id, PR_MINIMUM_VALUE, "1.5"), 0);
  EXPECT_EQ(str(id, PR_MINIMUM_VALUE), "1.50");
  // Three decimals do not fit a scale with two, so the value is refused rather than rounded.
  EXPECT_EQ(sm_prop_set_str(id, PR_MAXIMUM_VALUE, "1.125"), PR_E_PROP_VAL);
  // The new maximum is compared with the minimum of 1.50 set before, which is why the minimum has
  // to come first.
  EXPECT_EQ(sm_prop_set_str(id, PR_MAXIMUM_VALUE, "1"), PR_E_RANGE);  // below the minimum
  ASSERT_EQ(sm_prop_set_str(id, PR_MAXIMUM_VALUE, "10"), 0);
  EXPECT_EQ(str(id, PR_MAXIMUM_VALUE), "10.00");
  ASSERT_EQ(sm_prop_set_int(id, PR_DECIMAL_PLACES, 0), 0);
  // With the decimals gone the stored 1.50 reads as 1, not 2.
  EXPECT_EQ(str(id, PR_MINIMUM_VALUE), "1");
  EXPECT_EQ(sm_prop_set_int(id, PR_DECIMAL_PLACES, 10), PR_E_RANGE);
  fld_record *v = fwtest::add_field(s, 5, 40, 1, 1, "v", WT_VSCALE);
  int vid = id_of(OBJ_FIELD, v);
  ASSERT_EQ(sm_prop_set_int(vid, PR_END_ROW, 12), 0);
  EXPECT_EQ(sm_prop_get_int(vid, PR_END_ROW), 12);
}

// Tries the combinations that cannot be placed on a card. PR_E_NO_SET answers when the widget
// itself may not go on a card, PR_E_OBJ_TYPE when the target is not a usable card.
TEST_F(FieldMoreTest, CardsRefuseCardsLinksAndOtherScreens) {
  fld_record *card = fwtest::add_field(s, 2, 4, 8, 1, "card", WT_TAB_CARD);
  fld_record *w = fwtest::add_field(s, 4, 4, 8, 1, "w", WT_PUSH);
  fld_record *link = fwtest::add_field(s, 5, 4, 8, 1, "link", WT_LINK);
  int cid = id_of(OBJ_FIELD, card), wid = id_of(OBJ_FIELD, w);
  EXPECT_EQ(sm_prop_get_int(wid, PR_CARD), 0);
  EXPECT_EQ(sm_prop_set_int(cid, PR_CARD, wid), PR_E_NO_SET);
  EXPECT_EQ(sm_prop_set_int(id_of(OBJ_FIELD, link), PR_CARD, cid), PR_E_NO_SET);
  EXPECT_EQ(sm_prop_set_int(wid, PR_CARD, id_of(OBJ_FIELD, link)), PR_E_OBJ_TYPE);
  // The target has the right widget type this time; it is still refused because a tab card field
  // needs a card record behind it.
  EXPECT_EQ(sm_prop_set_int(wid, PR_CARD, cid), PR_E_OBJ_TYPE);  // no card record yet
  obj_box *b = scr_box_new(s, 10, 10, 12, 20, 0);
  ASSERT_NE(b, nullptr);
  // Boxes have the property as well, and a push button is no card for them either.
  EXPECT_EQ(sm_prop_set_int(id_of(OBJ_BOX, b), PR_CARD, wid), PR_E_OBJ_TYPE);
}

TEST_F(FieldMoreTest, ApplicationRows) {
  // The application needs no lookup: the constant itself serves as the object id.
  int app = PR_APPLICATION;
  // For control strings the item number is the key, and 0 is not a key.
  EXPECT_EQ(sm_prop_get_m_str(app, PR_CONTROL_STRING, 0), nullptr);
  EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
  EXPECT_EQ(sm_prop_set_m_str(app, PR_CONTROL_STRING, 259, "^quit"), 0);
  EXPECT_STREQ(sm_prop_get_m_str(app, PR_CONTROL_STRING, 259), "^quit");
  EXPECT_STREQ(sm_getjctrl(259, 1), "^quit");  // the executive's table holds it
  EXPECT_EQ(sm_prop_set_m_str(app, PR_CONTROL_STRING, 259, ""), 0);
  // Clearing removes the entry from the executive's table, while the property still reads as empty
  // text and not as an error.
  EXPECT_EQ(sm_getjctrl(259, 1), nullptr);
  EXPECT_STREQ(sm_prop_get_m_str(app, PR_CONTROL_STRING, 259), "");
  EXPECT_EQ(sm_prop_set_m_str(app, PR_MESSAGE, 33082, "bad property"), 0);
  EXPECT_STREQ(sm_prop_get_m_str(app, PR_MESSAGE, 33082), "bad property");
  EXPECT_STREQ(sm_msg_get(33082), "bad property");  // the catalog's override
  // A null text takes the override away again, so later tests do not see "bad property".
  EXPECT_EQ(sm_msg_set(33082, nullptr), 0);
  // The terminal type is the global setting.
  std::string term = sm_pinquire(P_TERM);
  ASSERT_EQ(sm_prop_set_str(app, PR_SMTERM, "vt100"), 0);
  EXPECT_STREQ(sm_pinquire(P_TERM), "vt100");
  EXPECT_STREQ(sm_prop_get_str(app, PR_SMTERM), "vt100");
  // Puts back the copy taken above. It had to be a std::string, because the set changes the very
  // setting the returned pointer came from.
  sm_pset(P_TERM, term.c_str());
  EXPECT_STREQ(sm_prop_get_str(app, PR_FONT_NAME), "Default");
  EXPECT_EQ(sm_prop_set_str(app, PR_FONT_NAME, "Arial"), 0);
  EXPECT_STREQ(sm_prop_get_str(app, PR_FONT_NAME), "Arial");
  EXPECT_EQ(sm_prop_set_str(app, PR_POINT_SIZE, "12.5"), 0);
  EXPECT_STREQ(sm_prop_get_str(app, PR_POINT_SIZE), "12.5");
  EXPECT_EQ(sm_prop_set_str(app, PR_POINT_SIZE, "big"), PR_E_PROP_VAL);
  // Reads 9999 as long as nothing has been set; after that only the set value comes back.
  EXPECT_EQ(sm_prop_get_int(app, PR_BOLD), 9999);
  EXPECT_EQ(sm_prop_set_int(app, PR_BOLD, 1), 0);
  EXPECT_EQ(sm_prop_get_int(app, PR_BOLD), 1);
  EXPECT_EQ(sm_prop_set_int(app, PR_ITALIC, 2), PR_E_PROP_VAL);
  // Session end.
  EXPECT_EQ(rt_query_end_session(1, 0), 1);
  ASSERT_EQ(sm_prop_set_str(app, PR_QUERYENDSESSION, "PV_QUERYENDSESSION_NO"), 0);
  EXPECT_EQ(rt_query_end_session(1, 0), 0);
  ASSERT_EQ(sm_prop_set_str(app, PR_QUERYENDSESSION, "PV_QUERYENDSESSION_YES"), 0);
  EXPECT_EQ(rt_query_end_session(1, 0), 1);
}

// The session-end questions go to a message box; a presentation driver
// stands in for the user and answers with the button the case gives.
struct BoxSeen {
  // The only input: the test fills it in before the call, and the driver returns it as the button
  // pressed. The other members are written by the driver.
  int answer = 0;
  int calls = 0;
  int icon = 0;
  int buttons = 0;
  std::string text;
};
BoxSeen &box_seen() {
  static BoxSeen b;
  return b;
}
// Takes the place of the user. Notifications other than the message box get 0 and leave the record
// alone.
int box_driver(int op, int, void *data) {
  if (op != PI_N_MSGBOX) return 0;
  auto *q = static_cast<mline_box_request *>(data);
  BoxSeen &b = box_seen();
  ++b.calls;
  b.icon = q->icon;
  b.text = q->text ? q->text : "";
  // Starts from 0 at each box, so buttons describes the latest box while calls adds up over all of
  // them.
  b.buttons = 0;
  // The request has a fixed set of button slots; only those marked present are shown and counted.
  for (const auto &button : q->buttons) b.buttons += button.present ? 1 : 0;
  return b.answer;
}

// Checks which box each setting brings up and how its answer becomes the result. Asking shows two
// buttons and follows the choice; the refusing setting shows one button and yields 0 whatever is
// pressed.
TEST_F(FieldMoreTest, SessionEndAsksThroughMessageBoxes) {
  int app = PR_APPLICATION;
  // Both messages get known texts, so the test does not depend on a message file.
  ASSERT_EQ(sm_msg_set(33139, "End the session?"), 0);
  ASSERT_EQ(sm_msg_set(33140, "The session cannot end now."), 0);
  pi_notify_hook = box_driver;
  struct Case {
    const char *setting;
    int answer;
    int want;
    int icon;
    int buttons;
    const char *text;
  } cases[] = {
      {"PV_QUERYENDSESSION_ASK", SM_IDYES, 1, 0x20, 2, "End the session?"},
      {"PV_QUERYENDSESSION_ASK", SM_IDNO, 0, 0x20, 2, "End the session?"},
      {"PV_QUERYENDSESSION_NO", SM_IDOK, 0, 0x10, 1, "The session cannot end now."},
  };
  for (const Case &c : cases) {
    // A fresh record for each case, otherwise the count of calls could not be compared with 1.
    box_seen() = BoxSeen{};
    box_seen().answer = c.answer;
    ASSERT_EQ(sm_prop_set_str(app, PR_QUERYENDSESSION, c.setting), 0);
    EXPECT_EQ(rt_query_end_session(1, 0), c.want) << c.setting;
    EXPECT_EQ(box_seen().calls, 1) << c.setting;
    EXPECT_EQ(box_seen().icon, c.icon) << c.setting;
    EXPECT_EQ(box_seen().buttons, c.buttons) << c.setting;
    // Searches for the message instead of comparing the whole, so the box may carry more text
    // around it.
    EXPECT_NE(box_seen().text.find(c.text), std::string::npos) << box_seen().text;
  }
  // Allowing asks nobody.
  box_seen() = BoxSeen{};
  ASSERT_EQ(sm_prop_set_str(app, PR_QUERYENDSESSION, "PV_QUERYENDSESSION_YES"), 0);
  EXPECT_EQ(rt_query_end_session(1, 0), 1);
  EXPECT_EQ(box_seen().calls, 0);
  pi_notify_hook = nullptr;
  // TearDown does not remove these two overrides, so the test does it.
  sm_msg_set(33139, nullptr);
  sm_msg_set(33140, nullptr);
}

// A session-end procedure that is an installed control function gets the
// text "name ending logoff" and its result is the answer.
std::string &session_call() {
  static std::string text;
  return text;
}
int session_proc(const char *text) {
  session_call() = text ? text : "";
  // Neither 0 nor 1, so a test can tell that the procedure's own result was passed on unchanged.
  return 7;
}

// A setting that is not one of the PV_QUERYENDSESSION_ words is taken as the name of a control
// function. Both the query and the end itself call it with their two arguments as text, so (1, 0)
// arrives as "end_proc 1 0".
TEST_F(FieldMoreTest, SessionEndRunsTheNamedProcedure) {
  reg_func_entry row{"end_proc", fw::script::reg_fn(session_proc), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(CONTROL_FUNC, &row, &count);
  ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, PR_QUERYENDSESSION, "end_proc"), 0);
  // Emptied before each call, so the text compared afterwards cannot be left over from the one
  // before.
  session_call().clear();
  EXPECT_EQ(rt_query_end_session(1, 0), 7);
  EXPECT_EQ(session_call(), "end_proc 1 0");
  ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, PR_ENDSESSION, "end_proc"), 0);
  session_call().clear();
  EXPECT_EQ(rt_end_session(1, 1), 7);
  EXPECT_EQ(session_call(), "end_proc 1 1");
  // The properties let go of the name before the function is uninstalled, so that neither names a
  // function that is gone.
  sm_prop_set_str(PR_APPLICATION, PR_QUERYENDSESSION, "");
  sm_prop_set_str(PR_APPLICATION, PR_ENDSESSION, "");
  count = 0;
  sm_install(CONTROL_FUNC, nullptr, &count);
}

std::vector<int> &rw_ops() {
  static std::vector<int> ops;
  return ops;
}
// Notes the operation and reports success, so the shutdown goes on without a real report writer.
int fake_rw(int op, int, void *) {
  rw_ops().push_back(op);
  return 0;
}

// The first argument of rt_end_session decides: 0 means the session goes on after all and nothing
// may be shut down, 1 starts the shutdown.
TEST_F(FieldMoreTest, SessionThatReallyEndsShutsTheEngineDown) {
  // The shutdown's first step asks the report writer to end (op 20).
  rw_hook_fn saved = rw_hook;
  rw_hook = fake_rw;
  rw_ops().clear();
  EXPECT_EQ(rt_end_session(0, 0), 0);
  EXPECT_TRUE(rw_ops().empty());
  EXPECT_EQ(rt_end_session(1, 0), 0);
  // Compares the whole list, so a second request to the report writer would fail the test too.
  EXPECT_EQ(rw_ops(), std::vector<int>{20});
  rw_hook = saved;
}

}  // namespace

// Six occurrences over two elements, five of them filled. Flags of occurrences that are not shown
// have no element to live in, so a set must find its way to the store, and a set on the whole
// field must cover both places.
TEST_F(FieldMoreTest, FlagsReachOccurrencesHeldInTheArraysStore) {
  fld_record *f = fwtest::add_field(s, 2, 4, 6, 2, "rows");
  ASSERT_NE(fld_make_scrolling(f, 6, 0, 1), nullptr);
  int id = id_of(OBJ_FIELD, f);
  exe_set_current_screen(s);
  for (int occ = 1; occ <= 5; ++occ) ASSERT_EQ(sm_o_putfield(f->elems[0].number, occ, "x"), 0);
  // Occurrence 5 is not shown: its bit lives with the stored value.
  EXPECT_EQ(sm_prop_set_x_int(id, 5, PR_MDT, 0), 0);
  EXPECT_EQ(sm_o_bitop(f->elems[0].number, 5, BIT_TST, N_MDT), 0);
  EXPECT_EQ(sm_prop_set_x_int(id, 5, PR_MDT, 1), 0);
  EXPECT_EQ(sm_o_bitop(f->elems[0].number, 5, BIT_TST, N_MDT), 1);
  EXPECT_EQ(sm_prop_get_x_int(id, 5, PR_MDT), 1);
  // Item 0 clears it on every occurrence, shown or stored.
  EXPECT_EQ(sm_prop_set_int(id, PR_MDT, 0), 0);
  EXPECT_EQ(sm_o_bitop(f->elems[0].number, 5, BIT_TST, N_MDT), 0);
  EXPECT_EQ(sm_t_bitop(f->elems[0].number, BIT_TST, N_MDT), 0);
}

// Selects through the property and checks through sm_isselected, which goes by group name and
// item. The two groups differ in their flags: the first allows several selections, the second one
// or none.
TEST_F(FieldMoreTest, SelectionGoesThroughTheGroupsItems) {
  fld_record *c = fwtest::add_field(s, 2, 4, 1, 3, "c", WT_CHECK);
  fld_record *d = fwtest::add_field(s, 6, 4, 5, 1, "d");
  grp_record *g = fwtest::add_group(s, "many");
  fwtest::join_group(c, g);
  // The item count is filled in by hand to match the three elements that joined.
  g->n_occurs = 3;
  fld_record *r = fwtest::add_field(s, 8, 4, 1, 2, "r", WT_RADIO);
  grp_record *maybe = fwtest::add_group(s, "maybe", GF_SINGLE | GF_EMPTYABLE);
  fwtest::join_group(r, maybe);
  maybe->n_occurs = 2;
  exe_set_current_screen(s);
  int cid = id_of(OBJ_FIELD, c);
  // Several items of a check-box group stay selected together.
  EXPECT_EQ(sm_prop_set_x_int(cid, 1, PR_SELECTED, 1), 0);
  EXPECT_EQ(sm_prop_set_x_int(cid, 3, PR_SELECTED, 1), 0);
  EXPECT_EQ(sm_isselected("many", 1), 1);
  EXPECT_EQ(sm_isselected("many", 2), 0);
  EXPECT_EQ(sm_isselected("many", 3), 1);
  EXPECT_EQ(sm_prop_set_x_int(cid, 1, PR_SELECTED, 0), 0);
  EXPECT_EQ(sm_prop_get_x_int(cid, 1, PR_SELECTED), 0);
  EXPECT_EQ(sm_prop_get_x_int(cid, 3, PR_SELECTED), 1);
  // The check box array has three items, so item 4 does not exist.
  EXPECT_EQ(sm_prop_set_x_int(cid, 4, PR_SELECTED, 1), PR_E_ITEM);
  // A single-selection group that may stay empty can be cleared.
  int rid = id_of(OBJ_FIELD, r);
  EXPECT_EQ(sm_prop_set_x_int(rid, 1, PR_SELECTED, 1), 0);
  EXPECT_EQ(sm_prop_set_x_int(rid, 2, PR_SELECTED, 1), 0);
  EXPECT_EQ(sm_isselected("maybe", 1), 0);
  // Allowed here because of GF_EMPTYABLE; the same set gives PR_E_PROP_VAL in
  // SelectionOfRadioButtons, whose group has only GF_SINGLE.
  EXPECT_EQ(sm_prop_set_x_int(rid, 2, PR_SELECTED, 0), 0);
  EXPECT_EQ(sm_isselected("maybe", 2), 0);
  // A plain data field outside any group has no selection.
  EXPECT_EQ(sm_prop_get_int(id_of(OBJ_FIELD, d), PR_SELECTED), PR_E_PROP);
}

// The count is the number of the highest filled occurrence, wherever it is kept: with only
// occurrence 7 filled the result is 7, although both shown elements are empty.
TEST_F(FieldMoreTest, OccurrencesInUseCountTheArraysStore) {
  fld_record *f = fwtest::add_field(s, 2, 4, 6, 2, "rows");
  ASSERT_NE(fld_make_scrolling(f, 10, 0, 1), nullptr);
  int id = id_of(OBJ_FIELD, f);
  exe_set_current_screen(s);
  EXPECT_EQ(sm_prop_get_int(id, PR_NUM_OCCURRENCES), 0);
  // Occurrence 7 lies far beyond the two shown elements.
  ASSERT_EQ(sm_o_putfield(f->elems[0].number, 7, "seven"), 0);
  EXPECT_EQ(sm_prop_get_int(id, PR_NUM_OCCURRENCES), 7);
  // The count belongs to the array as a whole, so asking for it with an occurrence number is
  // refused.
  EXPECT_EQ(sm_prop_get_x_int(id, 1, PR_NUM_OCCURRENCES), PR_E_ITEM);
}

// A change to the null text or its repetition has to repaint occurrences that are already empty,
// and leave those with a value alone. Occurrence 2 gets "ab" to stand for the latter.
TEST_F(FieldMoreTest, EmptyOccurrencesShowANewNullText) {
  fld_record *f = fwtest::add_field(s, 2, 4, 4, 3, "n");
  int id = id_of(OBJ_FIELD, f);
  exe_set_current_screen(s);
  ASSERT_EQ(sm_prop_set_int(id, PR_NULL_FIELD, 1), 0);
  ASSERT_EQ(sm_prop_set_str(id, PR_NULL_TEXT, "-"), 0);
  // Not repeated yet, the text stands once and is padded to the length of 4; with repetition it
  // fills all 4 places.
  EXPECT_STREQ(f->elems[0].text, "-   ");
  ASSERT_EQ(sm_o_putfield(f->elems[0].number, 2, "ab"), 0);
  // Repeating the null text reaches the empty occurrences, not the value.
  ASSERT_EQ(sm_prop_set_int(id, PR_REPEATING, 1), 0);
  EXPECT_STREQ(f->elems[0].text, "----");
  EXPECT_EQ(std::string(f->elems[1].text).substr(0, 2), "ab");
  EXPECT_STREQ(f->elems[2].text, "----");
  ASSERT_EQ(sm_prop_set_str(id, PR_NULL_TEXT, "?"), 0);
  // Repetition is still on, so the new text fills the field and nothing of the old one remains.
  EXPECT_STREQ(f->elems[2].text, "????");
  // Without the null edit the empty occurrences are blank again, and they
  // read back empty rather than as the old null text.
  ASSERT_EQ(sm_prop_set_int(id, PR_NULL_FIELD, 0), 0);
  EXPECT_STREQ(f->elems[2].text, "    ");
  EXPECT_STREQ(sm_o_fptr(f->elems[0].number, 3), "");
  EXPECT_EQ(std::string(f->elems[1].text).substr(0, 2), "ab");
}

// The update frequency of a system date-time runs one timer per element,
// and none while the screen is not shown.
TEST_F(FieldMoreTest, FrequencyStartsAndStopsOneTimerPerElement) {
  fld_record *f = fwtest::add_field(s, 2, 4, 10, 3, "clock");
  int id = id_of(OBJ_FIELD, f);
  // The screen is taken out of the current position and then pushed as a window, because the
  // timers depend on a screen that is really shown.
  exe_set_current_screen(nullptr);
  ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
  ASSERT_EQ(exe_top_screen(), s);
  // Counts timers by screen serial, by element numbers from the first to the last of the array,
  // and by period. A frequency of 5 is kept as a period of 50, so a timer with another period
  // would not be counted.
  auto timers_of_field = [&] {
    int n = 0;
    for (const auto &t : fw::exe::keys().field_timers)
      n += t.serial == s->serial && t.field >= f->elems[0].number && t.field <= f->elems[2].number &&
           t.period == 50;
    return n;
  };
  ASSERT_EQ(sm_prop_set_int(id, PR_DATA_FORMATTING, 1), 0);
  ASSERT_EQ(sm_prop_set_int(id, PR_SYSTEM_UPDATE, 1), 0);
  ASSERT_EQ(sm_prop_set_int(id, PR_FREQUENCY, 5), 0);
  EXPECT_EQ(timers_of_field(), 3);
  ASSERT_EQ(sm_prop_set_int(id, PR_FREQUENCY, 0), 0);
  EXPECT_EQ(timers_of_field(), 0);
  // The flag is set by hand to pass for a hidden screen. The frequency is still accepted, but it
  // must not start a timer.
  s->sflags |= SF_NOT_SHOWN;
  ASSERT_EQ(sm_prop_set_int(id, PR_FREQUENCY, 5), 0);
  EXPECT_EQ(timers_of_field(), 0);
  s->sflags &= ~SF_NOT_SHOWN;
  ASSERT_EQ(sm_prop_set_int(id, PR_SYSTEM_UPDATE, 0), 0);
  // Without the system update the property no longer exists, so the read fails instead of giving
  // 0.
  EXPECT_EQ(sm_prop_get_int(id, PR_FREQUENCY), PR_E_PROP);
  // Undoes the push and makes s current again, the state other tests leave behind.
  EXPECT_EQ(exe_window_pop(), s);
  exe_set_current_screen(s);
}

// A new data mask commits every occurrence again and keeps the values;
// each element is reported to a GUI driver.
std::vector<int> &data_notes() {
  static std::vector<int> notes;
  return notes;
}
int data_driver(int op, int arg, void *) {
  if (op == PI_N_FIELD_DATA) data_notes().push_back(arg);
  return 0;
}

// Setting a mask on a field that already has values must store them again under it. The hyphen
// belongs to the mask, so "12-34" reads back as "1234" while the element still shows "12-34".
TEST_F(FieldMoreTest, DataMaskCommitsEveryOccurrenceAgain) {
  fld_record *f = fwtest::add_field(s, 2, 4, 8, 2, "masked");
  int id = id_of(OBJ_FIELD, f);
  exe_set_current_screen(s);
  // The data mask exists only under this keystroke filter, so it has to come first.
  ASSERT_EQ(sm_prop_set_int(id, PR_KEYSTROKE_FILTER, 7), 0);
  ASSERT_EQ(sm_o_putfield(f->elems[0].number, 1, "12-34"), 0);
  ASSERT_EQ(sm_o_putfield(f->elems[0].number, 2, "56-78"), 0);
  data_notes().clear();
  // Installed after the values are stored, so that only the notifications caused by the mask are
  // counted.
  pi_notify_hook = data_driver;
  ASSERT_EQ(sm_prop_set_str(id, PR_DATA_MASK, "\\9\\9-\\9\\9"), 0);
  pi_notify_hook = nullptr;
  // The values read back in their data form; the elements show the mask.
  EXPECT_STREQ(sm_o_fptr(f->elems[0].number, 1), "1234");
  EXPECT_STREQ(sm_o_fptr(f->elems[0].number, 2), "5678");
  EXPECT_EQ(std::string(f->elems[0].text, 5), "12-34");
  EXPECT_STREQ(sm_prop_get_str(id, PR_DATA_MASK), "\\9\\9-\\9\\9");
  // A lower limit, since an element may be reported more than once; fewer than two would mean one
  // was missed.
  EXPECT_GE(data_notes().size(), 2u);
}

// The status line follows a change of the current field's status text.
TEST_F(FieldMoreTest, StatusLineTextReachesTheStatusLine) {
  fld_record *f = fwtest::add_field(s, 2, 4, 4, 1, "st");
  // Only the current field's text goes to the status line, so the cursor is placed by hand.
  s->cur_elem = &f->elems[0];
  exe_set_current_screen(s);
  // Keeps the former state of the status line, which is handed back at the end because it lasts
  // beyond the test.
  int was = mline_status_enable(1);
  // Reset first, so that the 4 found below can only come from the property set.
  fw::display::process_state().message_line.shown_kind = 0;
  ASSERT_EQ(sm_prop_set_str(id_of(OBJ_FIELD, f), PR_STATUS_LINE_TEXT, "Enter a code"), 0);
  // The status line now shows a field's status text (kind 4).
  EXPECT_EQ(fw::display::process_state().message_line.shown_kind, 4);
  mline_status_enable(was);
  // Leaves no pointer to this field's element behind on the screen.
  s->cur_elem = nullptr;
}

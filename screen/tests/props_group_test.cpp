// Group, table-view and synchronised-group properties.
#include <string>

#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "screen/tests/props_family_fixture.h"

namespace {

using fwtest::PropCase;

// Drives group, synchronised-group and table-view objects through the property calls, then checks
// the records behind them. Each test builds its objects on the fixture's screen s, turns a record
// into an id with id_of and passes that id to run_prop_case or to the sm_prop calls. The case
// tables are ordered scripts: a row starts from the values that the rows before it left. The
// checks after the loops read flags, edits and members directly, so a property that only echoed
// its text would not pass.
class GroupPropsTest : public fwtest::FamilyPropsTest {};

TEST_F(GroupPropsTest, GroupPropertiesReadAndSet) {
  grp_record *g = fwtest::add_group(s, "choices", GF_SINGLE);
  fld_record *a = fwtest::add_field(s, 2, 2, 4, 1, "a", WT_CHECK);
  fld_record *b = fwtest::add_field(s, 3, 2, 4, 1, "b", WT_CHECK);
  fwtest::join_group(a, g);
  fwtest::join_group(b, g);
  int gid = id_of(OBJ_GROUP, g);
  const std::string long_pair(253, 'p');
  // A null set text only reads, and the last column is what a read gives after the step. A refused
  // set must therefore repeat the old value: "3" selections fails and the count stays at the "2"
  // of the row before.
  const PropCase cases[] = {
      {PR_NAME, "picks", 0, "picks"},
      {PR_NAME, "a", PR_E_PROP_VAL, "picks"},  // a field's name
      {PR_NEXT_TAB_STOP, "first", 0, "first"},
      {PR_ALT_NEXT_TAB_STOP, nullptr, 0, ""},
      {PR_ALT_NEXT_TAB_STOP, "second", 0, "second"},
      {PR_NEXT_TAB_STOP, nullptr, 0, "first"},
      {PR_NEXT_TAB_STOP, "", 0, "second"},  // the alternate becomes the primary
      {PR_ALT_NEXT_TAB_STOP, nullptr, 0, ""},
      {PR_PREV_TAB_STOP, long_pair.c_str(), PR_E_ERROR, ""},
      {PR_AUTOTAB, "1", 0, "1"},
      {PR_VALIDED, "1", 0, "1"},
      {PR_MDT, "1", 0, "1"},
      {PR_MDT, "0", 0, "0"},
      {PR_NUM_OF_SELECTIONS, nullptr, 0, "1"},
      {PR_NUM_OF_SELECTIONS, "0", 0, "0"},
      {PR_NUM_OF_SELECTIONS, "2", 0, "2"},
      {PR_NUM_OF_SELECTIONS, "3", PR_E_PROP_VAL, "2"},
      {PR_NUM_OCCURRENCES, nullptr, 0, "0"},
      {PR_NUM_OCCURRENCES, "1", PR_E_NO_SET, "0"},
  };
  for (const PropCase &c : cases) fwtest::run_prop_case(gid, c);
  int len = 0;
  // The table emptied the primary tab stop last, so this edit must hold the former alternate,
  // "second".
  const uint8_t *d = ext_edit_data(&g->ext, ED_NEXTFLD, &len);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(d), "second");
  // The mask includes 0x40 although it is not expected, so the check also fails if that bit is
  // still set after the table.
  EXPECT_EQ(g->gflags & (0x08 | 0x20 | 0x40), 0x08 | 0x20);
  // The group started with GF_SINGLE and read 1; a count of 2 needs both flags clear.
  EXPECT_EQ(g->gflags & (GF_SINGLE | GF_EMPTYABLE), 0);
  // Members count from 1 in the order they joined, so b is 2 and 3 is past the end.
  EXPECT_EQ(sm_prop_get_m_int(gid, PR_MEMBER, 2), id_of(OBJ_FIELD, b));
  EXPECT_EQ(sm_prop_get_m_int(gid, PR_MEMBER, 3), PR_E_PROP_ITEM);
}

TEST_F(GroupPropsTest, RadioGroupsKeepASingleSelection) {
  grp_record *g = fwtest::add_group(s, "radios", GF_SINGLE);
  fld_record *r = fwtest::add_field(s, 2, 2, 4, 1, "r", WT_RADIO);
  fwtest::join_group(r, g);
  int gid = id_of(OBJ_GROUP, g);
  EXPECT_EQ(sm_prop_set_int(gid, PR_NUM_OF_SELECTIONS, 2), PR_E_PROP_VAL);
  EXPECT_EQ(sm_prop_get_int(gid, PR_NUM_OF_SELECTIONS), 1);
}

TEST_F(GroupPropsTest, SynchronisedGroupSettingsReachTheMembers) {
  fld_record *a = fwtest::add_field(s, 2, 2, 4, 3, "a");
  fld_record *b = fwtest::add_field(s, 2, 10, 4, 3, "b");
  grp_sync *y = grp_sync_new(s, "sync1");
  ASSERT_NE(y, nullptr);
  ASSERT_EQ(grp_sync_attach(y, a), 0);
  ASSERT_EQ(grp_sync_attach(y, b), 0);
  int yid = id_of(OBJ_SYNC, y);
  // From row 2, 23 elements would need 2 + 23 = 25 rows on a screen of 24. A maximum of "0" reads
  // back as the largest 32-bit signed number, not as zero.
  const PropCase cases[] = {
      {PR_ARRAY_SIZE, nullptr, 0, "3"},
      {PR_ARRAY_SIZE, "0", PR_E_RANGE, "3"},
      {PR_ARRAY_SIZE, "23", PR_E_RANGE, "3"},  // members start on row 2 of 24
      {PR_MAX_OCCURRENCES, "0", 0, "2147483647"},
      {PR_MAX_OCCURRENCES, "50", 0, "50"},
      {PR_SCROLL_INCREMENT, "2", 0, "2"},
      {PR_CIRCULAR, "1", 0, "1"},
      {PR_NAME, "rows", 0, "rows"},
      {PR_NAME, "no good", PR_E_PROP_VAL, "rows"},
      {PR_NUM_OCCURRENCES, nullptr, 0, "0"},
  };
  for (const PropCase &c : cases) fwtest::run_prop_case(yid, c);
  EXPECT_EQ(y->max_occurs, 50);
  EXPECT_EQ(y->syflags & SC_CIRCULAR, SC_CIRCULAR);
  // The maximum was set on the group's id only, so finding 50 here shows that it was passed on to
  // a member.
  EXPECT_EQ(b->scroll->max_occurs, 50);
  EXPECT_EQ(sm_prop_get_m_int(yid, PR_MEMBER, 1), id_of(OBJ_FIELD, a));
  EXPECT_EQ(sm_prop_get_m_int(yid, PR_MEMBER, 2), id_of(OBJ_FIELD, b));
  EXPECT_EQ(sm_prop_get_m_int(yid, PR_MEMBER, 3), PR_E_PROP_ITEM);
  exe_set_current_screen(s);
  // The write goes by field number, which needs s as the current screen. Only occurrence 2 of b is
  // filled, yet the group counts 2.
  ASSERT_EQ(sm_o_putfield(b->elems[0].number, 2, "data"), 0);
  EXPECT_EQ(sm_prop_get_int(yid, PR_NUM_OCCURRENCES), 2);
}

TEST_F(GroupPropsTest, TableViewMembers) {
  obj_table_view *tv = tv_new(s, nullptr);
  ASSERT_NE(tv, nullptr);
  fld_record *a = fwtest::add_field(s, 2, 2, 4, 1, "a");
  fld_record *b = fwtest::add_field(s, 3, 2, 4, 1, "b");
  ASSERT_EQ(tv_add_member(tv, a), 0);
  ASSERT_EQ(tv_add_member(tv, b), 0);  // at the front
  int tid = id_of(OBJ_TVIEW, tv);
  // The field added last is item 1, the reverse of a group, where the first to join stays first.
  EXPECT_EQ(sm_prop_get_m_int(tid, PR_MEMBER, 1), id_of(OBJ_FIELD, b));
  EXPECT_EQ(sm_prop_get_m_int(tid, PR_MEMBER, 2), id_of(OBJ_FIELD, a));
  EXPECT_EQ(sm_prop_get_m_int(tid, PR_MEMBER, 3), PR_E_PROP_ITEM);
  EXPECT_EQ(sm_prop_set_str(tid, PR_NAME, "orders"), 0);
  EXPECT_STREQ(sm_prop_get_str(tid, PR_NAME), "orders");
}

TEST_F(GroupPropsTest, NumOccurrencesCountsTheSelectedItems) {
  grp_record *g = fwtest::add_group(s, "picks", 0);
  fld_record *a = fwtest::add_field(s, 2, 2, 4, 2, "a", WT_CHECK);
  fld_record *b = fwtest::add_field(s, 5, 2, 4, 1, "b", WT_CHECK);
  fwtest::join_group(a, g);
  fwtest::join_group(b, g);
  // The last element is kept as its field number less one.
  g->last_elem = b->elems[0].number - 1;
  exe_set_current_screen(s);
  edit_group_count_occurrences(g);
  // Two elements of a and one of b give three.
  ASSERT_EQ(g->n_occurs, 3);
  int gid = id_of(OBJ_GROUP, g);
  EXPECT_EQ(sm_prop_get_int(gid, PR_NUM_OCCURRENCES), 0);
  // Item 2 is the second element of a, and item 3 is the single element of b.
  ASSERT_GE(edit_group_item_op(g, 2, GRP_SET), 0);
  ASSERT_GE(edit_group_item_op(g, 3, GRP_SET), 0);
  EXPECT_EQ(sm_prop_get_int(gid, PR_NUM_OCCURRENCES), 2);
  // A single-selection group that must keep one always counts one.
  ASSERT_EQ(sm_prop_set_int(gid, PR_NUM_OF_SELECTIONS, 1), 0);
  EXPECT_EQ(sm_prop_get_int(gid, PR_NUM_OCCURRENCES), 1);
}

}  // namespace

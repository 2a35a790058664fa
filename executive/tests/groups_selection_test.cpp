// Groups and selection: radio and check group rules, the group value and
// store, and clearing unprotected selections.
#include <gtest/gtest.h>

#include "display/display.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/screen_upkeep.h"
#include "foundation/memory.h"
#include <vector>
#include "display/work_buffers.h"
#include "exe_fixture.h"
#include "screen/object_ids.h"

namespace {

using namespace fwtest;

// A screen with one group "g" over a field of `n` elements of widget `wt`.
grp_record *add_group(scr_record *s, const char *name, int n, int wt, uint8_t flags, int row = 1) {
  fld_record *f = add_field(s, row, 1, 1, n, nullptr, wt);
  auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
  ext_edit_set_str(&g->ext, ED_NAMED, name);
  g->gflags = flags;
  // The counts are filled in by hand because this helper does not call edit_groups_rebuild.
  g->n_members = 1;
  g->n_occurs = n;
  EXPECT_EQ(scr_append_group(s, g), 0);
  EXPECT_EQ(fld_group_attach(f, g), 0);
  return g;
}

class GroupTest : public ExecTest {
 protected:
  void open(int n, int wt, uint8_t flags) {
    // The builder is stored and run later by sm_jform, so it captures the arguments by value.
    library()["s"] = [=] {
      scr_record *s = new_screen();
      add_group(s, "g", n, wt, flags);
      return s;
    };
    ASSERT_EQ(sm_jform("s"), 0);
  }
  static std::string value(int occ) {
    char buf[32];
    return sm_i_getfield(buf, "g", occ) < 0 ? "<none>" : buf;
  }
};

TEST_F(GroupTest, RadioGroupKeepsOneSelection) {
  open(4, WT_RADIO, GF_SINGLE);
  EXPECT_EQ(sm_select("g", 1), 0);
  // Selecting item 3 takes the selection off item 1, as the checks below show.
  EXPECT_EQ(sm_select("g", 3), 0);
  EXPECT_EQ(sm_isselected("g", 1), 0);
  EXPECT_EQ(sm_isselected("g", 3), 1);
  // The result is the earlier state: 0 when the item was not selected, 1 when it already was.
  EXPECT_EQ(sm_select("g", 3), 1);
  EXPECT_EQ(sm_isselected("g", 3), 1);
  EXPECT_EQ(sm_deselect("g", 3), -1);  // must keep one
  EXPECT_EQ(sm_isselected("g", 3), 1);
  // The group's value is the number of the selected item as text.
  EXPECT_EQ(value(1), "3");
}

TEST_F(GroupTest, BadNamesAndItems) {
  open(2, WT_CHECK, 0);
  // Covers items below 1, an unknown and a null name, and item 3 of a group that has two.
  struct { const char *name; int item; } cases[] = {{"g", 0}, {"g", -1}, {"nosuch", 1}, {nullptr, 1}, {"g", 3}};
  for (auto &c : cases) {
    EXPECT_EQ(sm_select(c.name, c.item), -1) << c.item;
    EXPECT_EQ(sm_isselected(c.name, c.item), -1) << c.item;
  }
}

TEST_F(GroupTest, EmptyableRadioGroupDeselects) {
  open(3, WT_RADIO, GF_SINGLE | GF_EMPTYABLE);
  sm_select("g", 2);
  // Emptying is allowed here, so the call succeeds and returns the earlier state, 1.
  EXPECT_EQ(sm_deselect("g", 2), 1);
  EXPECT_EQ(sm_isselected("g", 2), 0);
}

TEST_F(GroupTest, CheckGroupValueIsTheNthSelectedItem) {
  open(6, WT_CHECK, 0);
  sm_select("g", 2);
  sm_select("g", 5);
  // Occurrence n of the group is its n-th selected item in item order: with 2 and 5 selected,
  // occurrence 1 reads "2", occurrence 2 reads "5" and occurrence 3 is empty.
  EXPECT_EQ(value(1), "2");
  EXPECT_EQ(value(2), "5");
  EXPECT_EQ(value(3), "");
  grp_record *g = exe_current_screen()->group_table[1];
  EXPECT_EQ(edit_group_selected_count(g), 2);
  EXPECT_EQ(edit_group_max_occurs(g), 6);
  // Storing 4 into occurrence 1 selects 4 and deselects 2.
  ASSERT_EQ(sm_i_putfield("g", 1, "4"), 0);
  EXPECT_EQ(sm_isselected("g", 4), 1);
  EXPECT_EQ(sm_isselected("g", 2), 0);
  // Only the choice behind occurrence 1 was exchanged; the other one stays.
  EXPECT_EQ(sm_isselected("g", 5), 1);
  // Storing 0 clears that choice.
  ASSERT_EQ(sm_i_putfield("g", 1, "0"), 0);
  // The choices were 4 and 5, so occurrence 1 stood for item 4, and that is the one storing 0
  // removes.
  EXPECT_EQ(sm_isselected("g", 4), 0);
}

TEST_F(GroupTest, ArrayCallsOnAGroupCountAndClearItsSelections) {
  open(5, WT_CHECK, 0);
  // For a group the call counts selected items, so five items with none selected give 0.
  EXPECT_EQ(sm_n_num_occurs("g"), 0);
  sm_select("g", 1);
  sm_select("g", 4);
  EXPECT_EQ(sm_n_num_occurs("g"), 2);
  grp_record *g = exe_current_screen()->group_table[1];
  // Index 3 is item 4, one of the two selected above.
  g->screen->elem_table[3]->eflags[2] |= 0x04;  // clearing protection is ignored here
  EXPECT_EQ(sm_n_clear_array("g"), 0);
  EXPECT_EQ(sm_n_num_occurs("g"), 0);
  EXPECT_EQ(sm_isselected("g", 4), 0);
}

TEST_F(GroupTest, TakingMarkersDownDirtiesTheCellsInFrontOfTheItems) {
  library()["m"] = [] {
    scr_record *s = new_screen();
    grp_record *g = add_group(s, "g", 2, WT_RADIO, GF_SINGLE | GF_MARKS, 2);
    ext_edit_set_str(&g->ext, ED_MARK_CHAR, "*");
    // Moves the items right, so there is a column in front of each for its marker.
    g->screen->elem_table[0]->col = 5;
    g->screen->elem_table[1]->col = 5;
    return s;
  };
  ASSERT_EQ(sm_jform("m"), 0);
  scr_record *s = exe_current_screen();
  fld_element *e = s->elem_table[0];
  // The marker cell is one column left of the item, in display coordinates: the window's origin
  // plus the element's place, less 1.
  const int row = s->win_row + e->row, col = s->win_col + e->col - 1;
  // Starts from a clean row, so the dirty range checked below comes from taking the markers down.
  disp_row_clean(row);
  edit_group_marks_down();
  EXPECT_TRUE(s->sflags & SF_MARKS_DOWN);
  EXPECT_LE(disp_buffers()->dirty_lo[row], col);
  EXPECT_GE(disp_buffers()->dirty_hi[row], col);
  // While they are down a single redraw dirties nothing; once up it does.
  disp_row_clean(row);
  edit_group_mark_redraw(e);
  // A lower bound above the upper one means an empty range, so nothing was dirtied.
  EXPECT_GT(disp_buffers()->dirty_lo[row], disp_buffers()->dirty_hi[row]);
  edit_group_marks_up();
  edit_group_mark_redraw(e);
  EXPECT_LE(disp_buffers()->dirty_lo[row], col);
  EXPECT_GE(disp_buffers()->dirty_hi[row], col);
  disp_row_clean(row);
}

TEST_F(GroupTest, ClearingUnprotectedSelections) {
  library()["s"] = [] {
    scr_record *s = new_screen();
    add_group(s, "r", 3, WT_RADIO, GF_SINGLE, 1);
    add_group(s, "c", 3, WT_CHECK, 0, 5);
    return s;
  };
  ASSERT_EQ(sm_jform("s"), 0);
  sm_select("r", 2);
  for (int i = 1; i <= 3; ++i) sm_select("c", i);
  scr_record *s = exe_current_screen();
  // The radio group takes indexes 0 to 2, so index 3 is the first check box.
  fld_record *checks = s->group_table[2]->screen->elem_table[3]->field;
  // sm_n_clear_array ignores this same bit, while edit_clear_unprot_selections honours it.
  checks->elems[1].eflags[2] |= 0x04;  // the second check box is kept by clears
  ASSERT_EQ(edit_clear_unprot_selections(), 0);
  EXPECT_EQ(sm_isselected("c", 1), 0);
  EXPECT_EQ(sm_isselected("c", 2), 1);
  EXPECT_EQ(sm_isselected("c", 3), 0);
  // The must-keep-one radio group gets its first item back.
  EXPECT_EQ(sm_isselected("r", 1), 1);
  EXPECT_EQ(sm_isselected("r", 2), 0);
  // 4 is the number of the first check box, and occurrence 2 is the protected one. An occurrence
  // beyond the array gives 0 here, not -1.
  EXPECT_EQ(edit_is_item_selected(4, 2), 1);
  EXPECT_EQ(edit_is_item_selected(4, 9), 0);
}

}  // namespace

namespace {

// A group over an existing field, appended to the screen's group table.
grp_record *group_over(scr_record *s, const char *name, fld_record *f, uint8_t flags) {
  // Unlike add_group, this leaves the member counts unset, since edit_groups_rebuild has to derive
  // them.
  auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
  ext_edit_set_str(&g->ext, ED_NAMED, name);
  g->gflags = flags;
  EXPECT_EQ(scr_append_group(s, g), 0);
  // A null field makes a group without members, which a rebuild is expected to free.
  if (f) { EXPECT_EQ(fld_group_attach(f, g), 0); }
  return g;
}

// Comparing with 1 keeps a failed call from counting as selected.
bool sel(fld_record *f, int occ) { return edit_bitop_in_screen(f, occ, BIT_TST, N_SELECTED) == 1; }
void select_occ(fld_record *f, int occ) { edit_bitop_in_screen(f, occ, BIT_SET, N_SELECTED); }

class GroupRebuildTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    s = new_screen();
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
  }
  scr_record *s = nullptr;
};

TEST_F(GroupRebuildTest, TableFollowsFirstMembersAndCountsAreRederived) {
  fld_record *top = add_field(s, 1, 1, 1, 3, nullptr, WT_CHECK);
  fld_record *low = add_field(s, 6, 1, 1, 2, nullptr, WT_CHECK);
  // The group of the lower field is appended first, so the table starts out in the wrong order and
  // the rebuild has to swap the two.
  grp_record *b = group_over(s, "b", low, 0);
  grp_record *a = group_over(s, "a", top, 0);
  group_over(s, "empty", nullptr, 0);
  // Slot 0 counts as well: three groups give 4 here, and 3 after the empty one is freed.
  ASSERT_EQ(s->n_groups, 4u);
  edit_groups_rebuild(s);
  ASSERT_EQ(s->n_groups, 3u) << "the group without members is freed";
  EXPECT_EQ(s->group_table[1], a);
  EXPECT_EQ(s->group_table[2], b);
  EXPECT_EQ(a->index, 1);
  EXPECT_EQ(b->index, 2);
  EXPECT_EQ(a->first_elem, 0);
  EXPECT_EQ(a->last_elem, 2);
  // Indexes count from 0 over the screen: "top" holds 0 to 2, so "low" starts at 3.
  EXPECT_EQ(b->first_elem, 3);
  EXPECT_EQ(b->last_elem, 4);
  EXPECT_EQ(a->n_members, 1);
  EXPECT_EQ(a->n_occurs, 3);
  EXPECT_EQ(b->n_occurs, 2);
}

TEST_F(GroupRebuildTest, SingleSelectionRules) {
  struct Case {
    uint8_t flags;
    std::vector<int> before, after;
  } cases[] = {
      {GF_SINGLE, {2, 5}, {2}},                  // the first selection stays
      {GF_SINGLE, {}, {1}},                      // a radio group must keep one
      {GF_SINGLE | GF_EMPTYABLE, {}, {}},        // unless it may be empty
      {GF_SINGLE | GF_EMPTYABLE, {3, 4}, {3}},
      {0, {2, 5}, {2, 5}},                       // check groups keep every selection
  };
  for (const Case &c : cases) {
    // Each row gets a fresh screen on top of the last, so selections and groups do not carry over.
    scr_record *t = new_screen();
    ASSERT_EQ(exe_window_push(t, t, 0, 0, 1), 0);
    fld_record *f = add_field(t, 1, 1, 1, 5, nullptr, WT_RADIO);
    group_over(t, "g", f, c.flags);
    for (int occ : c.before) select_occ(f, occ);
    // For a GF_SINGLE group with 2 and 5 selected, the walk meets 2 first, keeps it and drops 5.
    // With nothing selected it selects item 1, unless GF_EMPTYABLE is set.
    edit_groups_rebuild(t);
    std::vector<int> got;
    for (int occ = 1; occ <= 5; ++occ)
      if (sel(f, occ)) got.push_back(occ);
    EXPECT_EQ(got, c.after) << int(c.flags) << " " << c.before.size();
    EXPECT_FALSE(t->group_table[1]->gflags & 0x80) << "the walk's mark is cleared";
  }
}

TEST_F(GroupRebuildTest, RadiosOutsideGroupsKeepTheFirstSelectionOnly) {
  fld_record *r1 = add_field(s, 1, 1, 1, 2, nullptr, WT_RADIO);
  fld_record *r2 = add_field(s, 4, 1, 1, 2, nullptr, WT_RADIO);
  // The two fields count as one set. Occurrence 2 of r1 comes before r2 on the screen, so it stays
  // and the selection in r2 goes.
  select_occ(r1, 2);
  select_occ(r2, 1);
  edit_groups_rebuild(s);
  EXPECT_TRUE(sel(r1, 2));
  EXPECT_FALSE(sel(r2, 1));
  EXPECT_FALSE(sel(r1, 1)) << "no selection is forced on them";
}

TEST_F(GroupRebuildTest, AScreenMarkedToKeepItsGroupsIsLeftAlone) {
  fld_record *f = add_field(s, 1, 1, 1, 3, nullptr, WT_RADIO);
  group_over(s, "g", f, GF_SINGLE);
  group_over(s, "empty", nullptr, 0);
  // With this bit set the rebuild neither frees the empty group nor forces a selection on the
  // radio group.
  s->sflags2 |= 0x40;
  edit_groups_rebuild(s);
  // Slot 0, "g" and "empty" are all still there.
  EXPECT_EQ(s->n_groups, 3u);
  EXPECT_FALSE(sel(f, 1));
}

}  // namespace

namespace {

TEST_F(GroupTest, ClearingAMustKeepOneGroupAsAnArrayLeavesItsFirstItem) {
  open(3, WT_RADIO, GF_SINGLE);
  EXPECT_EQ(sm_select("g", 3), 0);
  // Returns 0 although the group does not end up empty: the selection moves from item 3 to item 1.
  EXPECT_EQ(sm_n_clear_array("g"), 0);
  EXPECT_EQ(sm_isselected("g", 1), 1);
  EXPECT_EQ(sm_isselected("g", 3), 0);
}

// The range of selected occurrences of a member follows selections,
// deselections and inserted or deleted occurrences.
TEST(GroupSelRange, FollowsChangesAndShifts) {
  scr_record *s = new_screen();
  grp_record *g = add_group(s, "g", 9, WT_CHECK, 0);
  fld_record *f = s->elem_table[0]->field;
  auto *l = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  ASSERT_NE(l, nullptr);
  (void)g;
  // Shows the range as text, where "0..0" means that no occurrence is selected.
  auto range = [&] { return std::to_string(l->sel_first) + ".." + std::to_string(l->sel_last); };
  edit_group_sel_range_note(f, 5, 1);
  edit_group_sel_range_note(f, 3, 1);
  edit_group_sel_range_note(f, 7, 1);
  EXPECT_EQ(range(), "3..7");
  // Dropping an end moves it one step inwards without looking for the next selected occurrence. 7
  // becomes 6 although 6 was not noted, so the range bounds the selections and its ends need not
  // be selected.
  edit_group_sel_range_note(f, 7, 0);
  EXPECT_EQ(range(), "3..6");
  edit_group_sel_range_note(f, 3, 0);
  EXPECT_EQ(range(), "4..6");
  edit_group_sel_range_shift(f, 5, 2);  // two inserted at 5
  // The range was 4..6. The end lies at or after 5 and moves by two to 8, while the start lies
  // before 5 and stays.
  EXPECT_EQ(range(), "4..8");
  edit_group_sel_range_shift(f, 3, -3);  // three deleted from 3
  // Occurrences 3 to 5 are gone. The start, 4, was among them and falls back to 3, and the end
  // moves from 8 to 5.
  EXPECT_EQ(range(), "3..5");
  // The deletion covers 1 to 6 and so the whole range 3..5, which resets it to 0..0.
  edit_group_sel_range_shift(f, 1, -6);  // all gone
  EXPECT_EQ(range(), "0..0");
  edit_group_sel_range_note(f, 2, 1);
  // Dropping the only noted occurrence also empties the range instead of leaving its ends crossed.
  edit_group_sel_range_note(f, 2, 0);
  EXPECT_EQ(range(), "0..0");
  free_screen(s);
}

TEST_F(GroupTest, SelectingThroughTheApiNotesTheRangeAndIdValuesReadTheChoice) {
  open(6, WT_CHECK, 0);
  EXPECT_EQ(sm_select("g", 4), 0);
  EXPECT_EQ(sm_select("g", 2), 0);
  fld_record *f = exe_current_screen()->elem_table[0]->field;
  auto *l = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  // Item 4 was selected before item 2, so the second call had to lower the start of the range.
  EXPECT_EQ(l->sel_first, 2);
  EXPECT_EQ(l->sel_last, 4);
  const int id = sm_prop_id("g");
  ASSERT_GT(id, 0);
  // Through the id the group also reads as its n-th choice: items 2 and 4 for occurrences 1 and 2.
  // An unknown id gives 0.
  EXPECT_EQ(edit_id_int_value(PROP_SPACE_API, id, 1), 2);
  EXPECT_EQ(edit_id_int_value(PROP_SPACE_API, id, 2), 4);
  EXPECT_EQ(edit_id_int_value(PROP_SPACE_API, 999999, 1), 0);
  // A subscript written in the text counts as given, for groups too.
  edit_item_ref ref;
  // The separate element and occurrence arguments are zero, so occurrence 2 can only come from the
  // text in brackets.
  ASSERT_NE(edit_ref_resolve(&ref, "g[2]", 0, 0, 0, REF_READ), nullptr);
  EXPECT_TRUE(ref.flags & REF_EXPLICIT_SUB);
  EXPECT_EQ(ref.occurrence, 2);
  edit_ref_free(&ref, 0);
}

TEST_F(GroupTest, IdValuesAreDigitsInOrderNegativeWithAMinus) {
  library()["n"] = [] {
    scr_record *s = new_screen();
    add_field(s, 0, 0, 8, 1, "n");
    return s;
  };
  ASSERT_EQ(sm_jform("n"), 0);
  const int id = sm_prop_id("n");
  ASSERT_GT(id, 0);
  // Digits are gathered in order and other characters skipped, and a minus anywhere makes the
  // result negative: "1-2" gives 12, then -12. A text without digits gives 0.
  for (auto [text, want] : std::vector<std::pair<const char *, long>>{{"12", 12}, {"1-2", -12}, {"a7b", 7}, {"", 0}}) {
    ASSERT_EQ(sm_n_putfield("n", text), 0);
    EXPECT_EQ(edit_id_int_value(PROP_SPACE_API, id, 1), want) << text;
  }
}

}  // namespace

namespace {

// Selected occurrences of a scrolling check-box array that are held in its
// store are cleared too, unless protected against clearing.
TEST_F(GroupTest, ClearingUnprotectedSelectionsReachesStoredOccurrences) {
  library()["sc"] = [] {
    scr_record *s = new_screen(12, 40);
    fld_record *c = add_field(s, 1, 1, 4, 2, "checks", WT_CHECK);
    // The field has two elements on the screen, and the array is used up to occurrence 5, so the
    // later ones are held in the store.
    fld_make_scrolling(c, 5, 0, 1);
    return s;
  };
  ASSERT_EQ(sm_jform("sc"), 0);
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(sm_o_putfield(1, i, "x"), 0);
  // Occurrence 1 is on the screen, 4 and 5 are in the store. Protecting 5 below leaves one
  // selected item of each kind: shown, stored, and stored but protected.
  for (int occ : {1, 4, 5}) ASSERT_EQ(sm_o_bitop(1, occ, BIT_SET, N_SELECTED), 0) << occ;
  ASSERT_EQ(sm_o_bitop(1, 5, BIT_SET, N_CPROTECT), 0);
  ASSERT_EQ(edit_clear_unprot_selections(), 0);
  EXPECT_EQ(sm_o_bitop(1, 1, BIT_TST, N_SELECTED), 0) << "shown";
  EXPECT_EQ(sm_o_bitop(1, 4, BIT_TST, N_SELECTED), 0) << "stored";
  EXPECT_EQ(sm_o_bitop(1, 5, BIT_TST, N_SELECTED), 1) << "protected";
}

}  // namespace

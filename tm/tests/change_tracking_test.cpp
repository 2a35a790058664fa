// Change tracking: what inserting, deleting and sorting occurrences and the
// screen manager's change reports do to images, ranges and the children's
// parenting occurrences.
#include <string>
#include <vector>

#include "tm/tests/bi_fixture.h"

namespace fw::tm::test {
namespace {

class ChangeTracking : public BiTest {
 protected:
  void SetUp() override {
    BiTest::SetUp();
    tv_ = updatable("A");
    name_ = member(tv_, "name", "name", {{DM_INSELECT, "Y"}, {DM_INUPDATE, "Y"}});
    id_ = member(tv_, "id", "id", {{DM_INSELECT, "Y"}, {DM_ININSERT, "Y"}}, N_DIGIT);
    r_ = current("A");
    ASSERT_EQ(sm_bi_initialize(), 0);
  }
  void restart(std::vector<std::pair<int, int>> blocks) {
    tm_bi_free_ranges(r_);
    ASSERT_EQ(tm_bi_forget(), 0);
    for (auto &[first, last] : blocks) fetched(r_, first, last);
  }
  int insdel(int count, int occ) {
    int rc = dm_insdel(count, no(id_), occ);
    EXPECT_EQ(tm_change_tracking(), 0);
    dm_insdel(0, no(id_), occ);
    EXPECT_EQ(tm_change_tracking(), 1);
    return rc;
  }
  std::vector<int> images() {
    std::vector<int> out;
    for (tm_bi_node *n = r_->images_first; n; n = n->next)
      out.push_back(n->state == TM_BI_DELETED ? -n->occurrence : n->occurrence);
    return out;
  }
  obj_table_view *tv_ = nullptr;
  fld_record *id_ = nullptr, *name_ = nullptr;
  tm_tv_info *r_ = nullptr;
};

TEST_F(ChangeTracking, RangesShrinkSplitAndMoveWithTheOccurrences) {
  struct Case {
    std::vector<std::pair<int, int>> fetched;
    int count, occ;
    const char *after;
  };
  const Case cases[] = {
      {{{1, 3}}, -2, 3, "[1,2]"},
      {{{1, 10}}, -1, 2, "[1,9]"},
      {{{1, 10}}, 2, 5, "[1,4][7,12]"},
      {{{1, 10}}, 2, 1, "[3,12]"},
      {{{1, 5}, {8, 10}}, -3, 4, "[1,3][5,7]"},
      {{{4, 6}}, -3, 4, ""},
  };
  for (const Case &c : cases) {
    restart(c.fetched);
    EXPECT_EQ(insdel(c.count, c.occ), 0);
    EXPECT_EQ(show(ranges(r_)), c.after) << show(c.fetched) << " " << c.count << " at " << c.occ;
  }
}

TEST_F(ChangeTracking, DeletedFetchedRowsLeaveNumberedImagesAndOthersMove) {
  restart({{1, 5}});
  for (int o = 1; o <= 7; ++o) put(id_, o, std::to_string(o).c_str());
  type(name_, 2, "x");  // image of a fetched row
  type(name_, 5, "x");
  type(name_, 7, "x");  // a new row
  EXPECT_EQ(insdel(-1, 2), 0);  // deleted image 1, made from the image of 2
  EXPECT_EQ(images(), std::vector<int>({-1, 4, 6}));
  EXPECT_EQ(insdel(-1, 6), 0);  // the new row: its image is forgotten
  EXPECT_EQ(images(), std::vector<int>({-1, 4}));
  EXPECT_EQ(insdel(-1, 3), 0);  // no image yet: one is taken from the screen
  EXPECT_EQ(images(), std::vector<int>({-1, 3, -2}));
  EXPECT_EQ(r_->deleted_images, 2);
  EXPECT_STREQ(sm_i_get_bi_data("id", -2), "3");
  EXPECT_EQ(insdel(3, 1), 0);
  EXPECT_EQ(images(), std::vector<int>({-1, 6, -2}));
  // Nothing is tracked outside update and new mode.
  t_->mode = TM_VIEW_MODE;
  EXPECT_EQ(insdel(-1, 1), 0);
  EXPECT_EQ(show(ranges(r_)), "[4,6]");
}

TEST_F(ChangeTracking, ChildrenFollowTheirParentRows) {
  updatable("C");
  updatable("D");
  link("A", "C", "seq", {});
  link("C", "D", "srv", {});
  tm_tv_info *cr = get_tv("C");
  tm_tv_info *dr = get_tv("D");
  struct Case {
    int deleted_before, parenting, count, occ, after;
  };
  const Case cases[] = {
      {0, 3, -1, 3, -1},  // its parent row deleted alone
      {1, 3, -1, 3, -2},
      {0, 3, -3, 2, -2},  // numbered from the end of the block down
      {0, 5, -1, 3, 4},
      {0, 1, -1, 3, 1},
      {0, 3, 2, 2, 5},
      {0, 3, 2, 4, 3},
  };
  for (const Case &k : cases) {
    restart({{1, 9}});
    r_->deleted_images = k.deleted_before;
    cr->parenting_occ = dr->parenting_occ = k.parenting;
    EXPECT_EQ(insdel(k.count, k.occ), 0);
    EXPECT_EQ(cr->parenting_occ, k.after) << k.parenting << " " << k.count << " at " << k.occ;
    EXPECT_EQ(dr->parenting_occ, k.after) << "served by the child's select";
  }
}

TEST_F(ChangeTracking, ASortRenumbersImagesAndFetchedRows) {
  for (int ascending : {1, 0}) {
    restart({{1, 3}});
    type(name_, 1, "x");
    type(name_, 3, "x");
    type(name_, 5, "x");
    int rows[5] = {};
    // Old occurrences 5, 3, 1, 4, 2 in their new order.
    void *order[5] = {&rows[4], &rows[2], &rows[0], &rows[3], &rows[1]};
    EXPECT_EQ(tm_track_sort_begin(name_, order, rows, sizeof(int), ascending, 5), 1);
    EXPECT_EQ(images(), std::vector<int>({1, 3, 5})) << "only the first select widget's array renumbers";
    EXPECT_EQ(tm_track_sort_begin(id_, order, rows, sizeof(int), ascending, 5), 0);
    EXPECT_EQ(tm_change_tracking(), 0);
    EXPECT_EQ(tm_track_sort_end(1), 0);
    EXPECT_EQ(tm_change_tracking(), 1);
    if (ascending) {
      EXPECT_EQ(images(), std::vector<int>({3, 2, 1}));
      EXPECT_EQ(show(ranges(r_)), "[2,3][5,5]");
    } else {
      EXPECT_EQ(images(), std::vector<int>({3, 4, 5}));
      EXPECT_EQ(show(ranges(r_)), "[1,1][3,4]");
    }
  }
}

TEST_F(ChangeTracking, ReportsTakeImagesOnlyWhereTracked) {
  restart({{1, 5}});
  // A range report takes images after the first occurrence; all zero
  // toggles the suppression.
  EXPECT_EQ(tm_track_range(no(name_), 1, 2), 0);
  EXPECT_EQ(images(), std::vector<int>({2, 3}));
  EXPECT_EQ(tm_track_range(0, 0, 0), 0);
  EXPECT_EQ(tm_track_range(no(name_), 3, 1), 0);
  EXPECT_EQ(images(), std::vector<int>({2, 3}));
  EXPECT_EQ(tm_track_range(0, 0, 0), 0);
  EXPECT_EQ(tm_track_range(no(name_), 3, 1), 0);
  EXPECT_EQ(images(), std::vector<int>({2, 3, 4}));
  // The current field's report takes the occurrence the cursor is on.
  s_->cur_elem = &name_->elems[0];
  EXPECT_EQ(tm_track_current_field(), 0);
  EXPECT_EQ(images(), std::vector<int>({2, 3, 4, 1}));
  // While tracking is off nothing is taken.
  tm_set_change_tracking(0);
  EXPECT_EQ(tm_track_field_change(no(name_), 5), 0);
  tm_set_change_tracking(1);
  EXPECT_EQ(images(), std::vector<int>({2, 3, 4, 1}));
  // Fields and transactions that are not tracked.
  fld_record *shown = member(tv_, "shown", "shown", {{DM_INSELECT, "Y"}, {DM_ININSERT, "n"}});
  fld_record *loose = fwtest::add_field(s_, 20, 0, 4, 1, "loose");
  EXPECT_EQ(dm_fld_changed(no(shown), 5, 0), 1);
  EXPECT_EQ(dm_fld_changed(no(loose), 1, 0), 1);
  t_->mode = TM_VIEW_MODE;
  EXPECT_EQ(dm_fld_changed(no(name_), 5, 0), 1);
  t_->mode = TM_NEW_MODE;
  EXPECT_EQ(dm_fld_changed(no(name_), 5, 0), 0);
  EXPECT_EQ(images(), std::vector<int>({2, 3, 4, 1, 5}));
}

// Deleting in a one-element widget of synchronised arrays empties the
// word-wrapped members of the table views the same select serves.
TEST_F(ChangeTracking, ADeletionClearsTheWrappedMembersOfTheSelect) {
  fld_record *single = fwtest::add_field(s_, 20, 0, 4, 1, "single");
  set(&single->ext, {{DM_COLUMN, "single"}, {DM_INSELECT, "Y"}});
  ASSERT_EQ(tv_add_member(tv_, single), 0);
  fld_record *memo = member(tv_, "memo", "memo", {{DM_INSELECT, "Y"}});
  fld_record *kept = member(tv_, "kept", "kept", {{DM_INSELECT, "Y"}, {DM_SYNC, "N"}});
  for (fld_record *f : {memo, kept})
    for (int i = 0; i < f->n_elems; ++i) f->elems[i].eflags[1] |= 0x40;
  put(memo, 1, "some");
  put(kept, 1, "kept");
  r_->server = r_;
  EXPECT_EQ(insdel(-1, 1), 0) << "the id array shows five elements: nothing is cleared";
  EXPECT_EQ(get(memo, 1), "some");
  ASSERT_EQ(dm_insdel(-1, no(single), 1), 0);
  dm_insdel(0, no(single), 1);
  EXPECT_EQ(get(memo, 1), "");
  EXPECT_EQ(get(kept, 1), "kept");
}

TEST_F(ChangeTracking, RolesOfMemberWidgets) {
  struct Case {
    Props props;
    int updatable, role;
  };
  const Case cases[] = {
      {{{DM_SYNC, "No"}, {DM_INUPDATE, "Y"}}, 1, 4},
      {{{DM_SYNC, "Yes"}}, 0, 5},
      {{{DM_SYNC, "n"}, {DM_INUPDATE, "Y"}}, 1, 3},
      {{{DM_INUPDATE, "Y"}, {DM_ININSERT, "Y"}}, 0, 0},
      {{{DM_ININSERT, "Y"}, {DM_INSELECT, "Y"}}, 1, 2},
      {{{DM_INSELECT, "Y"}}, 1, 1},
      {{{DM_INSELECT, "y"}}, 1, 0},
  };
  for (const Case &c : cases) {
    fld_record *w = member(tv_, nullptr, "col", c.props);
    EXPECT_EQ(tm_widget_role(w, c.updatable), c.role);
  }
}

}  // namespace
}  // namespace fw::tm::test

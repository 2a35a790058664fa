// Before images: fetched ranges, change states, the SAVE iterators, the
// lookups of old values and the restarts around fetches and saves.
#include <cstring>
#include <string>
#include <vector>

#include "executive/field_arrays.h"
#include "foundation/memory.h"
#include "tm/tests/bi_fixture.h"

namespace fw::tm::test {
namespace {

// Table view A keyed by a digits-only id; name is updated, ver is a version.
class BeforeImages : public BiTest {
 protected:
  void SetUp() override {
    BiTest::SetUp();
    tv_ = updatable("A");
    ver_ = member(tv_, "ver", "ver", {{DM_INSELECT, "Y"}, {DM_VERCOL, "Y"}}, N_DIGIT);
    name_ = member(tv_, "name", "name", {{DM_INSELECT, "Y"}, {DM_ININSERT, "Y"}, {DM_INUPDATE, "Y"}});
    id_ = member(tv_, "id", "id", {{DM_INSELECT, "Y"}, {DM_ININSERT, "Y"}}, N_DIGIT);
    r_ = current("A");
    ASSERT_EQ(sm_bi_initialize(), 0);
    ASSERT_EQ(r_->tracking, TM_TRACK_IMAGES);
  }
  // Rows first..last as fetched: id = the occurrence, name "n<occ>", ver "1".
  void rows(int first, int last) {
    for (int o = first; o <= last; ++o) {
      put(id_, o, std::to_string(o).c_str());
      put(name_, o, ("n" + std::to_string(o)).c_str());
      put(ver_, o, "1");
    }
    fetched(r_, first, last);
  }
  obj_table_view *tv_ = nullptr;
  fld_record *id_ = nullptr, *name_ = nullptr, *ver_ = nullptr;
  tm_tv_info *r_ = nullptr;
};

TEST_F(BeforeImages, FetchedBlocksThatTouchStayApartAndARefetchDropsItsImages) {
  rows(1, 10);
  rows(11, 20);
  EXPECT_EQ(show(ranges(r_)), "[1,10][11,20]");
  type(name_, 4, "changed");
  type(name_, 7, "changed");
  ASSERT_NE(tm_bi_find(r_, 4), nullptr);
  rows(3, 5);
  EXPECT_EQ(show(ranges(r_)), "[1,10][11,20]");
  EXPECT_EQ(tm_bi_find(r_, 4), nullptr);
  EXPECT_NE(tm_bi_find(r_, 7), nullptr);
  // A fetch of unknown length ends at the last row the insert widgets hold.
  r_->occ = 21;
  r_->occ_count = -1;
  put(id_, 23, "23");
  EXPECT_EQ(tm_bi_fetch_end(), 23);
  ASSERT_EQ(sm_bi_copy(), 0);
  EXPECT_EQ(show(ranges(r_)), "[1,10][11,20][21,23]");
}

TEST_F(BeforeImages, RowsASaveInsertedCountAsFetchedAndMergeTheRanges) {
  rows(1, 10);
  rows(14, 20);
  for (int round = 0; round < 2; ++round) {
    const std::vector<int> inserted = round == 0 ? std::vector<int>{11, 13} : std::vector<int>{12};
    for (int o : inserted) {
      type(id_, o, std::to_string(o).c_str());
      EXPECT_EQ(compare(r_, o), TM_BI_NEW);  // what the SAVE passes compute
    }
    ASSERT_EQ(sm_bi_reinitialize(), 0);
    EXPECT_EQ(r_->images_first, nullptr);
    EXPECT_EQ(show(ranges(r_)), round == 0 ? "[1,11][13,20]" : "[1,20]");
  }
  // set_status on its own: inside a range nothing changes, a lone row is
  // put in order.
  ASSERT_EQ(set_status(r_, 5), 0);
  ASSERT_EQ(set_status(r_, 30), 0);
  ASSERT_EQ(set_status(r_, 25), 0);
  EXPECT_EQ(show(ranges(r_)), "[1,20][25,25][30,30]");
}

TEST_F(BeforeImages, ChangeStatesCompareTheImageWithTheScreen) {
  rows(1, 6);
  struct Case {
    int occ;
    std::vector<std::pair<fld_record *, const char *>> typed;
    int state;
  };
  const Case cases[] = {
      {1, {{name_, "other"}, {name_, "n1"}}, TM_BI_UNCHANGED},
      {2, {{name_, "other"}}, TM_BI_CHANGED},
      {3, {{id_, "99"}}, TM_BI_KEY_CHANGED},
      {4, {{id_, ""}}, TM_BI_KEY_EMPTIED},
      {5, {{id_, "--"}}, TM_BI_KEY_EMPTIED},  // no digit in a digits-only key
      {6, {}, TM_BI_UNCHANGED},               // no image at all
      {8, {{name_, "new"}}, TM_BI_NEW},
      {9, {{name_, "new"}, {name_, ""}}, TM_BI_UNCHANGED},
  };
  for (const Case &c : cases) {
    for (auto &[f, text] : c.typed) type(f, c.occ, text);
    EXPECT_EQ(compare(r_, c.occ), c.state) << c.occ;
  }
  // Typing again makes the cached state stale: it is computed anew.
  type(name_, 2, "n2");
  EXPECT_EQ(compare(r_, 2), TM_BI_UNCHANGED);
  EXPECT_EQ(tm_tv_occ_count(tv_, 3), 0);
  type(name_, 2, "again");
  EXPECT_EQ(tm_tv_occ_count(tv_, 3), 2);
}

TEST_F(BeforeImages, TypingTwiceKeepsTheValueBeforeTheFirstChange) {
  rows(1, 3);
  type(name_, 2, "first");
  type(name_, 2, "second");
  int images = 0;
  for (tm_bi_node *n = r_->images_first; n; n = n->next) images += n->occurrence == 2;
  EXPECT_EQ(images, 1);
  EXPECT_STREQ(sm_i_get_bi_data("name", 2), "n2");
  EXPECT_STREQ(sm_o_get_bi_data(no(name_), 2), "n2");
  EXPECT_STREQ(sm_i_get_tv_bi_data("name", 2, "A"), "n2");
  // Untouched rows give their current text; the binding does the same.
  EXPECT_STREQ(sm_i_get_bi_data("name", 3), "n3");
  EXPECT_STREQ(tm_bi_bind_by_name("name", 2), "n2");
  EXPECT_STREQ(tm_bi_bind_by_number(no(name_), 3), "n3");
  EXPECT_EQ(tm_bi_bind_by_name("name", 0), nullptr);
  EXPECT_EQ(tm_bi_bind_deleted_by_name("name", 1), nullptr) << "no deleted image, no fallback";
  EXPECT_EQ(sm_i_get_bi_data("", 2), nullptr);
}

// An entry whose text names no field still has its cell, so the cells of
// the entries after it stay in step (the WHERE clauses bind them).
TEST_F(BeforeImages, AnEntryNamingNoFieldKeepsTheCellsInStep) {
  rows(1, 3);
  auto *e = static_cast<tm_col_entry *>(mem_zalloc(sizeof(tm_col_entry)));
  e->column = sm_strdup("upper_name");
  e->text = sm_strdup("upper(name)");
  e->flags = TMC_BOUND;
  e->next = r_->select_cols;
  r_->select_cols = e;
  type(name_, 2, "changed");
  type(name_, 3, "changed");
  put(ver_, 3, "5");
  EXPECT_STREQ(sm_i_get_bi_data("id", 2), "2");
  EXPECT_STREQ(sm_i_get_bi_data("name", 2), "n2");
  EXPECT_STREQ(sm_i_get_bi_data("ver", 3), "1");
  EXPECT_EQ(compare(r_, 2), TM_BI_CHANGED);
  type(name_, 3, "n3");
  put(ver_, 3, "1");
  EXPECT_EQ(compare(r_, 3), TM_BI_UNCHANGED);
}

TEST_F(BeforeImages, TheSaveMeetsImagesInCreationOrderOrBackward) {
  rows(1, 5);
  for (int o : {3, 1, 2}) type(name_, o, "x");
  for (int backward : {0, 1}) {
    sm_tm_set_save_backward(backward);
    const char *name = tm_delta_open();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::strncmp(name, "Delta000", 8), 0) << name;
    std::vector<int> seen;
    for (int o; (o = tm_delta_next(name)) > 0;) seen.push_back(o);
    EXPECT_EQ(seen, backward ? std::vector<int>({2, 1, 3}) : std::vector<int>({3, 1, 2}));
    std::string kept = name;
    tm_delta_close(kept.c_str());
    EXPECT_EQ(tm_delta_next(kept.c_str()), -1);
  }
  EXPECT_EQ(sm_tm_set_save_backward(7), 1);
  EXPECT_EQ(sm_tm_set_save_backward(0), 1);
  EXPECT_EQ(tm_delta_next("Delta9999"), -1);
}

TEST_F(BeforeImages, DeletedRowsAreNumberedAndReachedByNegativeOccurrences) {
  rows(1, 5);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(dm_insdel(-1, no(id_), 2), 0);
    for (fld_record *f : {id_, name_, ver_}) ASSERT_GE(sm_o_doccur(no(f), 2, 1), 0);
    ASSERT_EQ(dm_insdel(0, no(id_), 2), 0);
  }
  EXPECT_EQ(tm_bi_deleted_count(), 2);
  EXPECT_EQ(compare(r_, -2), TM_BI_DELETED);
  EXPECT_STREQ(sm_i_get_bi_data("id", -2), "3");
  EXPECT_STREQ(sm_i_get_bi_data("id", -1), "2");
  EXPECT_STREQ(tm_bi_bind_deleted_by_number(no(id_), 2), "3");
  EXPECT_EQ(show(ranges(r_)), "[1,3]");
  // The iterator skips deleted images.
  type(name_, 1, "x");
  const char *it = tm_delta_open();
  EXPECT_EQ(tm_delta_next(it), 1);
  EXPECT_EQ(tm_delta_next(it), 0);
  tm_delta_close(it);
}

TEST_F(BeforeImages, ReferenceTextsNeedTheExactForm) {
  rows(1, 3);
  type(name_, 2, "changed");
  const std::string by_number = "@bi(#" + std::to_string(no(name_)) + ")[2]";
  struct Case {
    std::string text;
    const char *want;  // null: refused
  };
  const Case cases[] = {
      {"@bi(name)[2]", "n2"},
      {"  @BI( name )[ +2 ]  ", "n2"},
      {by_number, "n2"},
      {"@bi(name)[3]", "n3"},
      {"@Bi(name)[2]", nullptr},
      {"@bi(name) [2]", nullptr},
      {"@bi(name)[2] x", nullptr},
      {"@bi(name)[two]", nullptr},
      {"@bi()[2]", nullptr},
      {"name[2]", nullptr},
  };
  for (const Case &c : cases) {
    const char *got = sm_bi_getval(c.text.c_str());
    if (c.want) EXPECT_STREQ(got, c.want) << c.text;
    else EXPECT_EQ(got, nullptr) << c.text;
  }
}

TEST_F(BeforeImages, ASaveWritesTheVersionsItGaveTheRows) {
  rows(1, 2);
  put(ver_, 2, "7");
  fetched(r_, 1, 2);
  type(name_, 1, "changed");
  type(id_, 3, "3");
  EXPECT_EQ(compare(r_, 1), TM_BI_CHANGED);
  EXPECT_EQ(compare(r_, 3), TM_BI_NEW);
  state().command.saving = true;
  ASSERT_EQ(sm_bi_reinitialize(), 0);
  state().command.saving = false;
  EXPECT_EQ(get(ver_, 1), "2");
  EXPECT_EQ(get(ver_, 2), "7");
  EXPECT_EQ(get(ver_, 3), "1");
  EXPECT_EQ(show(ranges(r_)), "[1,3]");
}

TEST_F(BeforeImages, ACopyMakesEveryOccurrenceNewAndAViewTracksNothing) {
  rows(1, 3);
  ASSERT_EQ(tm_bi_copy_as_new(), 0);
  EXPECT_TRUE(ranges(r_).empty());
  for (int o = 1; o <= 3; ++o) EXPECT_EQ(compare(r_, o), TM_BI_NEW) << o;
  EXPECT_EQ(compare(r_, 4), TM_BI_UNCHANGED);
  ASSERT_EQ(tm_bi_view(), 0);
  EXPECT_EQ(r_->tracking, TM_TRACK_VIEW);
  EXPECT_EQ(r_->images_first, nullptr);
  type(name_, 1, "x");
  EXPECT_EQ(r_->images_first, nullptr);
  ASSERT_EQ(sm_bi_initialize(), 0);
  rows(1, 2);
  type(name_, 1, "x");
  ASSERT_EQ(tm_bi_forget(), 0);
  EXPECT_EQ(r_->images_first, nullptr);
  EXPECT_EQ(show(ranges(r_)), "[1,2]");
  ASSERT_EQ(tm_bi_drop(), 0);
  EXPECT_EQ(r_->tracking, TM_TRACK_NONE);
  EXPECT_TRUE(ranges(r_).empty());
  t_->current_tv = nullptr;
  for (int (*op)() : {sm_bi_initialize, sm_bi_reinitialize, tm_bi_copy_as_new, tm_bi_forget, tm_bi_view,
                      tm_bi_drop, sm_bi_copy, sm_bi_compare, tm_bi_deleted_count})
    EXPECT_EQ(op(), -1);
}

// A restart whose lists cannot be built returns the failure and stops
// there: the images and fetched ranges are left as they were.
TEST_F(BeforeImages, ARestartWhoseListsFailKeepsImagesAndRanges) {
  rows(1, 3);
  type(name_, 2, "changed");
  ASSERT_GE(tm_prop_put(obj_ext_of(tv_), DM_TBLNAME, "", 0), 0);
  for (int (*op)() : {sm_bi_initialize, sm_bi_reinitialize, tm_bi_copy_as_new, tm_bi_view}) {
    EXPECT_EQ(op(), DM_TM_ERR_TBLNAME);
    EXPECT_EQ(show(ranges(r_)), "[1,3]");
    EXPECT_NE(tm_bi_find(r_, 2), nullptr);
    EXPECT_EQ(r_->select_cols, nullptr);
  }
  ASSERT_GE(tm_prop_put(obj_ext_of(tv_), DM_TBLNAME, "tab", 0), 0);
  ASSERT_EQ(sm_bi_initialize(), 0);
  EXPECT_TRUE(ranges(r_).empty());
  EXPECT_EQ(r_->images_first, nullptr);
}

TEST_F(BeforeImages, OccurrenceStatusAndCounts) {
  rows(1, 3);
  type(name_, 2, "changed");
  EXPECT_EQ(compare(r_, 2), TM_BI_CHANGED);
  EXPECT_EQ(tm_tv_occ_status(tv_, nullptr, 2), TM_OCC_KNOWN | TM_OCC_UPDATED);
  EXPECT_EQ(tm_tv_name_occ_status("A", 3), TM_OCC_KNOWN);
  EXPECT_EQ(tm_tv_occ_status(tv_, r_, 5), TM_OCC_EMPTY);
  EXPECT_EQ(tm_tv_occ_status(tv_, r_, -1), -2);
  EXPECT_EQ(tm_tv_occ_status(nullptr, r_, 1), -1);
  EXPECT_EQ(tm_tv_name_occ_status("none", 1), -1);
  put(name_, 6, "typed");
  EXPECT_EQ(tm_tv_occ_count(tv_, 1), 3);
  EXPECT_EQ(tm_tv_occ_count(tv_, 2), 6);
  EXPECT_EQ(tm_tv_occ_count(tv_, 3), 2);
  EXPECT_EQ(tm_tv_occ_count(tv_, 4), 30);
  EXPECT_EQ(tm_tv_occ_count(tv_, 5), -2);
  EXPECT_EQ(tm_tv_occ_count(nullptr, 1), -1);
}

// Which record an old value comes from: the field's own table view, the
// parent of the current one while a fetch runs, the current one while any
// command runs or in old context, or the table view named.
class BiContext : public BiTest {};

TEST_F(BiContext, TheLookupSearchesTheRecordItsContextGives) {
  obj_table_view *p = updatable("P");
  fld_record *pid = member(p, "pid", "id", {{DM_INSELECT, "Y"}, {DM_ININSERT, "Y"}});
  obj_table_view *c = updatable("C", {"order_id"});
  member(c, "line", "line", {{DM_INSELECT, "Y"}});
  fld_record *l = link("P", "C", "seq", {"id order_id join"});
  put(pid, 1, "A1");
  put(pid, 2, "A2");
  tm_tv_info *pr = current("P");
  pr->current_occ = 2;
  ASSERT_EQ(sm_bi_initialize(), 0);
  fetched(pr, 1, 2);
  tm_tv_info *cr = current("C");
  sm_tm_set_cur_link(l);
  ASSERT_EQ(sm_bi_initialize(), 0);
  ASSERT_STREQ(cr->key_cols->value, "A2");  // captured from the parent's row
  type(pid, 1, "changed");
  CommandState &cmd = state().command;
  struct Case {
    const char *what;
    tm_tv_info *current;
    bool busy, fetching, old;
    const char *tv;
    const char *want;
  };
  const Case cases[] = {
      {"the field's own table view", cr, false, false, false, nullptr, "A1"},
      {"a fetch of the child: its parent", cr, true, true, false, nullptr, "A1"},
      {"a fetch of the field's own view: none", pr, true, true, false, nullptr, ""},
      {"any command: the current view", cr, true, false, false, nullptr, "A2"},
      {"old context: the current view", cr, false, false, true, nullptr, "A2"},
      {"named view", pr, true, false, false, "C", "A2"},
      {"named parent", cr, false, false, true, "P", "A1"},
  };
  for (const Case &k : cases) {
    t_->current_tv = k.current;
    cmd.busy = k.busy;
    cmd.fetching = k.fetching;
    sm_tm_old_bi_context(k.old ? 1 : 0);
    const char *got = sm_i_get_tv_bi_data("pid", 1, k.tv);
    EXPECT_STREQ(got ? got : "(null)", k.want) << k.what;
  }
  // A key served by the same select as the parent holds no value of its
  // own: the lookup gives none and the data function the current text.
  pr->server = cr->server = pr;
  t_->current_tv = cr;
  tm_tv_lists_free(cr);
  ASSERT_EQ(rd_nonselect_info("C", cr, l), 0);
  EXPECT_EQ(cr->key_cols->source_kind, TM_SRC_SAME_SERVER);
  cmd.busy = true;
  EXPECT_STREQ(sm_i_get_bi_data("pid", 1), "changed");
  EXPECT_EQ(tm_bi_bind_deleted_by_name("pid", 1), nullptr);
  cmd = CommandState{};
  sm_tm_old_bi_context(0);
  // A name that is no table view finds nothing to search.
  t_->current_tv = cr;
  EXPECT_STREQ(sm_i_get_tv_bi_data("pid", 2, "nothing"), "A2") << "the current text";
}

}  // namespace
}  // namespace fw::tm::test

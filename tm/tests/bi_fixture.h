// A screen with table views for the tests of column lists, before images and
// change tracking: table views with TM properties, member arrays with
// values, and an update-mode transaction on the screen.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "screen/tests/screen_fixture.h"
#include "tm/before_images.h"
#include "tm/change_tracking.h"
#include "tm/column_lists.h"
#include "tm/tests/tm_screen_fixture.h"

namespace fw::tm::test {

using Props = std::vector<std::pair<int, const char *>>;

class BiTest : public TmScreenTest {
 protected:
  BiTest() : TmScreenTest(250) {}
  void SetUp() override {
    TmScreenTest::SetUp();
    t_ = transaction();
    t_->screen = s_;
    t_->mode = TM_UPDATE_MODE;
  }
  static void set(ext_node **ext, const Props &props) {
    for (auto &[number, text] : props) ASSERT_GE(tm_prop_append(ext, number, text), 0);
  }
  obj_table_view *tv(const char *name, const Props &props) {
    obj_table_view *t = tv_new(s_, nullptr);
    ext_edit_set_str(obj_ext_of(t), ED_NAMED, name);
    set(obj_ext_of(t), props);
    return t;
  }
  // An updatable table view on table `table` keyed by `keys`.
  obj_table_view *updatable(const char *name, std::vector<const char *> keys = {"id"}) {
    obj_table_view *t = tv(name, {{DM_TBLNAME, "tab"}, {DM_UPDATABLE, "Yes"}});
    for (const char *k : keys) set(obj_ext_of(t), {{DM_PKEY, k}});
    return t;
  }
  // A member array of 5 elements scrolling through 30 occurrences; members
  // come out in the reverse of the order they are added in.
  fld_record *member(obj_table_view *t, const char *name, const char *column, const Props &props = {},
                     uint8_t char_edit = 0) {
    fld_record *f = fwtest::add_field(s_, 0, col_, 8, 5, name);
    col_ += 9;
    for (int i = 0; i < 5; ++i) f->elems[i].eflags[0] = char_edit;
    EXPECT_NE(fld_make_scrolling(f, 30, 0, 1), nullptr);
    if (column) set(&f->ext, {{DM_COLUMN, column}});
    set(&f->ext, props);
    EXPECT_EQ(tv_add_member(t, f), 0);
    return f;
  }
  fld_record *link(const char *parent, const char *child, const char *type, std::vector<const char *> relations) {
    fld_record *f = fwtest::add_field(s_, 12, col_, 1, 1, nullptr, WT_LINK);
    col_ += 2;
    set(&f->ext, {{DM_PTABLE, parent}, {DM_CHTABLE, child}, {DM_LTYPE, type}});
    for (const char *r : relations) set(&f->ext, {{DM_RELATIONS, r}});
    return f;
  }
  // The table view's record, current.
  tm_tv_info *current(const char *name) {
    tm_tv_info *r = get_tv(name);
    t_->current_tv = r;
    return r;
  }
  static int no(fld_record *f) { return f->elems[0].number; }
  static void put(fld_record *f, int occ, const char *text) { ASSERT_GE(edit_put_field_occ(f, occ, text), 0); }
  static std::string get(fld_record *f, int occ) {
    const char *t = sm_o_fptr(no(f), occ);
    return t ? t : "(null)";
  }
  // Types as a user would: the screen manager reports before it stores.
  static void type(fld_record *f, int occ, const char *text) {
    tm_track_field_change(no(f), occ);
    put(f, occ, text);
  }
  // A fetch of rows first..last as the command engine records it.
  void fetched(tm_tv_info *r, int first, int last) {
    r->occ = first;
    r->occ_count = last - first + 1;
    ASSERT_EQ(sm_bi_copy(), 0);
  }
  static std::vector<std::pair<int, int>> ranges(tm_tv_info *r) {
    std::vector<std::pair<int, int>> out;
    for (tm_bi_range *g = r->ranges; g; g = g->next) out.emplace_back(g->first, g->last);
    return out;
  }
  int compare(tm_tv_info *r, int occ) {
    r->occ = occ;
    return sm_bi_compare();
  }
  tm_transaction *t_ = nullptr;
  int col_ = 0;
};

// Prints the ranges in failure messages.
inline std::string show(const std::vector<std::pair<int, int>> &ranges) {
  std::string s;
  for (auto &[a, b] : ranges) s += "[" + std::to_string(a) + "," + std::to_string(b) + "]";
  return s;
}

}  // namespace fw::tm::test

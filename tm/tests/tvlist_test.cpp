// Traversal lists of table views over a screen's links, and the root a
// transaction takes when it names none.
#include <string>
#include <utility>
#include <vector>

#include "executive/window_stack.h"
#include "screen/tests/screen_fixture.h"
#include "tm/tests/tm_screen_fixture.h"

namespace fw::tm::test {
namespace {

// Each test builds its own tree on the screen "main": tv() adds the table views, link() joins
// them, then a builder or the root search is run on the result. names() turns a built list into
// one string, so a single comparison checks membership, order and level together. Table views and
// links belong to s_, so they can be added only once SetUp has made the screen.
class TvList : public TmScreenTest {
 protected:
  obj_table_view *tv(const std::string &name) {
    obj_table_view *t = tv_new(s_, nullptr);
    ext_edit_set_str(obj_ext_of(t), ED_NAMED, name.c_str());
    return t;
  }
  // A link widget from parent to child; links come in field-number order.
  fld_record *link(const std::string &parent, const std::string &child, const char *type,
                   const char *delete_order = nullptr) {
    // The name is made from both ends, so a second link between the same two table views would
    // repeat it.
    std::string name = "l_" + parent + "_" + child;
    const int row = row_++;
    fld_record *f = fwtest::add_field(s_, row % 20, (row / 20) * 3, 1, 1, name.c_str(), WT_LINK);
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can't be used in a function
    // that returns a value.
    EXPECT_EQ(tm_prop_append(&f->ext, DM_PTABLE, parent.c_str()), 0);
    EXPECT_EQ(tm_prop_append(&f->ext, DM_CHTABLE, child.c_str()), 0);
    // A null type or delete order leaves the property unset instead of storing an empty text.
    if (type) { EXPECT_EQ(tm_prop_append(&f->ext, DM_LTYPE, type), 0); }
    if (delete_order) { EXPECT_EQ(tm_prop_append(&f->ext, DM_DELPFIRST, delete_order), 0); }
    return f;
  }
  // The list's names with their levels, "A0 C1".
  static std::string names(tm_tvlist *list, bool levels = true) {
    std::string out;
    const char *name;
    void *l;
    // A null name marks the end, so an empty list yields "". The level read in the body is that of
    // the entry just fetched.
    for (tm_tvlist_next(list, &name, &l); name; tm_tvlist_next(list, &name, &l)) {
      if (!out.empty()) out += ' ';
      out += name;
      if (levels) out += std::to_string(tm_tvlist_level(list));
    }
    // The list is consumed here: each one may be passed to names() only once, and a test must
    // build again before the next call.
    tm_tvlist_free(list);
    return out;
  }
  // Gives A the children B and E, with C below B and D below C, mixing both link types along the
  // branch.
  void example() {
    for (const char *n : {"A", "B", "C", "D", "E"}) tv(n);
    link("A", "B", "srv");
    link("B", "C", "seq");
    link("C", "D", "srv");
    link("A", "E", "seq");
  }
  int row_ = 0;
};

TEST_F(TvList, TheBuildersWalkTheExampleTree) {
  example();
  tm_tvlist *list = nullptr;
  ASSERT_EQ(tm_tvlist_open(&list, "A", nullptr), 0);
  // Server links are folded into the view above them: B vanishes into A and D into C, so C, though
  // two links down, is at level 1.
  EXPECT_EQ(names(list), "A0 C1 E1");
  ASSERT_EQ(tm_tvlist_build(&list, "A", nullptr), 0);
  // Here only server links are followed, so the walk ends at B, whose link to C is sequential.
  EXPECT_EQ(names(list), "A0 B1");
  ASSERT_EQ(tm_tvlist_build(&list, "C", nullptr), 0);
  EXPECT_EQ(names(list), "C0 D1");
  ASSERT_EQ(tm_tvlist_save_order(&list, "A", nullptr, 1), 0);
  EXPECT_EQ(names(list, false), "A B C D E");
  // A name that is no table view lists nothing.
  ASSERT_EQ(tm_tvlist_open(&list, "nothing", nullptr), 0);
  EXPECT_EQ(names(list), "");
}

TEST_F(TvList, AChildFirstLinkPutsTheChildsTreeBeforeItsParent) {
  for (const char *n : {"A", "B", "C", "D", "E"}) tv(n);
  link("A", "B", "srv", "n");
  link("B", "C", "seq");
  link("C", "D", "srv");
  link("A", "E", "seq");
  tm_tvlist *list = nullptr;
  ASSERT_EQ(tm_tvlist_save_order(&list, "A", nullptr, 1), 0);
  // Only the link from A to B is marked, yet all of B's subtree moves ahead of A; E keeps its
  // place after its parent.
  EXPECT_EQ(names(list, false), "B C D A E");
  // Insert order reads another property: parent first there.
  ASSERT_EQ(tm_tvlist_save_order(&list, "A", nullptr, 2), 0);
  EXPECT_EQ(names(list, false), "A B C D E");
}

TEST_F(TvList, EightyLevelsBelowTheStartAreTheLimit) {
  for (int i = 0; i <= 81; ++i) tv("T" + std::to_string(i));
  // T0 to T80 makes 80 links, which puts T80 at exactly level 80, still accepted. T81 exists but
  // stays unlinked until the one link too many is added.
  for (int i = 0; i < 80; ++i) link("T" + std::to_string(i), "T" + std::to_string(i + 1), "seq");
  tm_tvlist *list = nullptr;
  ASSERT_EQ(tm_tvlist_open(&list, "T0", nullptr), 0);
  tm_tvlist_free(list);
  link("T80", "T81", "seq");
  for (int builder = 0; builder < 3; ++builder) {
    // A non-null marker that points to nothing, so the null check below proves that the failing
    // builder cleared the pointer itself.
    list = reinterpret_cast<tm_tvlist *>(1);
    int rc = builder == 0   ? tm_tvlist_open(&list, "T0", nullptr)
             : builder == 1 ? tm_tvlist_build(&list, "T0", nullptr)
                            : tm_tvlist_save_order(&list, "T0", nullptr, 1);
    // The plain build follows only server links: it stops at the start.
    if (builder == 1) {
      EXPECT_EQ(rc, 0);
      tm_tvlist_free(list);
      continue;
    }
    EXPECT_EQ(rc, DM_MAX_DEPTH) << builder;
    EXPECT_EQ(list, nullptr) << builder;
  }
}

TEST_F(TvList, TheRootIsTheOneTableViewOrNoneWhenTheScreenSaysSo) {
  tv("orders");
  EXPECT_STREQ(tm_find_root(), "orders");
  tm_transaction *t = sm_tm_get_transaction("t1");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->root_name, "orders");
  ASSERT_EQ(tm_prop_append(&s_->ext, DM_ROOT, "-none-"), 0);
  EXPECT_EQ(tm_find_root(), nullptr);
  EXPECT_EQ(sm_tm_get_transaction("t2"), nullptr);
  // Fatal on purpose: calling back() on an empty vector is undefined.
  ASSERT_FALSE(s().shown.empty());
  EXPECT_EQ(s().shown.back(), std::string("M:") + sm_msg_get(DM_TM_NO_ROOT));
  // A root named in the text wins.
  tm_transaction *t3 = sm_tm_get_transaction("t3 orders");
  ASSERT_NE(t3, nullptr);
  EXPECT_STREQ(t3->root_name, "orders");
  EXPECT_EQ(sm_tm_get_transaction("t4 nosuch"), nullptr);
}

TEST_F(TvList, TheRootOfLinkedTableViewsIsTheTopParent) {
  example();
  // A is the only one of the five that is no link's child.
  EXPECT_STREQ(tm_find_root(), "A");
}

}  // namespace
}  // namespace fw::tm::test

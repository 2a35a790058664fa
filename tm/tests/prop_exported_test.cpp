// The exported TM property functions: what a field number or a name
// addresses, the length they hand out, and which properties may change
// while transactions run.
#include <string>

#include "executive/field_ref.h"
#include "executive/window_stack.h"
#include "screen/tests/screen_fixture.h"
#include "tm/tests/tm_screen_fixture.h"

namespace fw::tm::test {
namespace {

// Builds one small screen for all the tests: table views A and B, the widget w_member inside A,
// w_loose in no table view, and the link l_ab with A as parent and B as child. The tests reach
// these objects by name, by field number or by pointer, and the difference between member and
// loose widget, or between A and B, decides many of the expected results.
class PropExported : public TmScreenTest {
 protected:
  void SetUp() override {
    // The base runs first because everything below is added to its screen s_.
    TmScreenTest::SetUp();
    a_ = tv_new(s_, nullptr);
    ext_edit_set_str(obj_ext_of(a_), ED_NAMED, "A");
    b_ = tv_new(s_, nullptr);
    ext_edit_set_str(obj_ext_of(b_), ED_NAMED, "B");
    member_ = fwtest::add_field(s_, 1, 0, 5, 1, "w_member");
    EXPECT_EQ(tv_add_member(a_, member_), 0);
    loose_ = fwtest::add_field(s_, 2, 0, 5, 1, "w_loose");
    link_ = fwtest::add_field(s_, 3, 0, 1, 1, "l_ab", WT_LINK);
    EXPECT_EQ(tm_prop_append(&link_->ext, DM_PTABLE, "A"), 0);
    EXPECT_EQ(tm_prop_append(&link_->ext, DM_CHTABLE, "B"), 0);
    // The name index is built after the last widget is added, so that it can cover all three
    // names.
    edit_name_index_build(s_);
  }
  // The number of the field's first element is what the functions without a name parameter take.
  static int fldno(fld_record *f) { return f->elems[0].number; }
  obj_table_view *a_ = nullptr, *b_ = nullptr;
  fld_record *member_ = nullptr, *loose_ = nullptr, *link_ = nullptr;
};

TEST_F(PropExported, NamesAddressTheScreenTableViewsLinksAndWidgets) {
  ASSERT_EQ(tm_prop_append(&s_->ext, DM_TBLNAME, "on_screen"), 0);
  ASSERT_EQ(tm_prop_append(obj_ext_of(a_), DM_TBLNAME, "on_a"), 0);
  ASSERT_EQ(tm_prop_append(obj_ext_of(a_), DM_NO_RECORD, "never_read"), 0);
  ASSERT_EQ(tm_prop_append(&member_->ext, DM_COLUMN, "col_m"), 0);
  // An append returns the occurrence it filled, so the second DM_COLUMN gives 1 where the first
  // gave 0.
  ASSERT_EQ(tm_prop_append(&member_->ext, DM_COLUMN, "col_m2"), 1);
  struct Case {
    const char *name;
    int property, occurrence;
    const char *want;
  } cases[] = {
      {"", DM_TBLNAME, 0, "on_screen"},   {nullptr, DM_TBLNAME, 0, "on_screen"},
      {"A", DM_TBLNAME, 0, "on_a"},       {"A", DM_NO_RECORD, 0, ""},
      {"l_ab", DM_PTABLE, 0, "A"},        {"l_ab", DM_CHTABLE, 0, "B"},
      {"w_member", DM_COLUMN, 1, "col_m2"}, {"w_member", DM_COLUMN, 2, ""},
      {"l_ab", DM_OBJ_KIND, 0, "link"},   {"w_loose", DM_OBJ_KIND, 0, "field"},
      {"no_such", DM_TBLNAME, 0, ""},
  };
  // An empty and a null name both mean the screen. An unknown name, or an occurrence past the
  // last, reads as an empty string and not as null. The conditional in the message keeps a null
  // name from being streamed.
  for (const Case &c : cases)
    EXPECT_STREQ(sm_n_tm_prop_get_m(c.name, c.property, c.occurrence), c.want) << (c.name ? c.name : "null");
  EXPECT_STREQ(sm_n_tm_prop_get("w_member", DM_COLUMN), "col_m");
  // Field numbers address widgets; the kind comes without a record.
  EXPECT_STREQ(sm_tm_prop_get(fldno(member_), DM_COLUMN), "col_m");
  EXPECT_STREQ(sm_tm_prop_get_m(fldno(member_), DM_COLUMN, 1), "col_m2");
  EXPECT_STREQ(sm_tm_prop_get_m(fldno(link_), DM_OBJ_KIND, 0), "link");
  EXPECT_STREQ(sm_tm_prop_get_m(fldno(loose_), DM_OBJ_KIND, 0), "field");
  EXPECT_STREQ(sm_tm_prop_get(999, DM_COLUMN), "");
}

// A record's length byte holds text + 4: the longest text is 251 characters,
// which the getters hand out whole; a longer one is refused, not wrapped.
TEST_F(PropExported, TheLongestStorableTextComesBackWhole) {
  // 251 + 4 is 255, the most a byte can hold; 252 + 4 would be 256 and wrap to 0.
  const std::string longest(251, 'x'), too_long(252, 'y');
  ASSERT_EQ(sm_tm_prop_set(fldno(loose_), DM_SELEXPRESSION, longest.c_str()), 0);
  EXPECT_EQ(std::string(sm_tm_prop_get(fldno(loose_), DM_SELEXPRESSION)), longest);
  EXPECT_EQ(std::string(sm_n_tm_prop_get("w_loose", DM_SELEXPRESSION)), longest);
  EXPECT_EQ(sm_n_tm_prop_set("w_loose", DM_SELEXPRESSION, too_long.c_str()), -1);
  // The refused store must leave the earlier text in place.
  EXPECT_EQ(std::string(sm_n_tm_prop_get("w_loose", DM_SELEXPRESSION)), longest);
}

TEST_F(PropExported, SettersStoreOccurrencesButNotStructureOrRuledProperties) {
  // Occurrence 2 of two appends; 3 is not the next one.
  ASSERT_EQ(sm_tm_prop_set(fldno(loose_), DM_GROUP_BY, "g0"), 0);
  // An occurrence equal to the current count appends. With g0 stored the count is 1, so 1 is
  // taken; the count is then 2, so 3 is refused and 2 is taken, which leaves three.
  ASSERT_EQ(sm_tm_prop_set_m(fldno(loose_), DM_GROUP_BY, 1, "g1"), 0);
  EXPECT_EQ(sm_tm_prop_set_m(fldno(loose_), DM_GROUP_BY, 3, "g3"), -1);
  EXPECT_EQ(sm_n_tm_prop_set_m("w_loose", DM_GROUP_BY, 2, "g2"), 0);
  EXPECT_EQ(tm_prop_count(&loose_->ext, DM_GROUP_BY), 3);
  EXPECT_EQ(sm_n_tm_prop_set("", DM_HOOK_FN, "screen_hook"), 0);
  EXPECT_STREQ(tm_prop_text(&s_->ext, DM_HOOK_FN, 0), "screen_hook");
  EXPECT_EQ(sm_n_tm_prop_set("no_such", DM_HOOK_FN, "x"), -1);
  // Without a request, ruled and structural properties never change.
  for (int property : {int(DM_CHTABLE), int(DM_PTABLE), int(DM_NO_RECORD), int(DM_OBJ_KIND), 90,
                       int(DM_COUNT_THRESHOLD), int(DM_COUNT_WARNING), int(DM_TBLNAME), int(DM_COLUMN)}) {
    EXPECT_EQ(tm_prop_changeable(property, nullptr), 0) << property;
    // The link already carries DM_CHTABLE and DM_PTABLE, so refusal here covers replacing a stored
    // value as well as adding a new one.
    EXPECT_EQ(sm_n_tm_prop_set("l_ab", property, "C"), -1) << property;
  }
  EXPECT_STREQ(tm_prop_text(&link_->ext, DM_CHTABLE, 0), "B");
}

TEST_F(PropExported, StructureChangesWaitUntilNoTransactionUsesTheObjects) {
  // Asks the rule directly with the object's kind and pointer, 1 meaning the property may change;
  // nothing is stored.
  auto ask = [](int property, int kind, void *object) {
    tm_prop_request r{kind, object};
    return tm_prop_changeable(property, &r);
  };
  // Nothing running: everything may change, but never the fixed ones.
  EXPECT_EQ(ask(DM_CHTABLE, OBJ_FIELD, link_), 1);
  EXPECT_EQ(ask(DM_CHTABLE, OBJ_FIELD, loose_), 0);  // only links have parents and children
  EXPECT_EQ(ask(DM_TBLNAME, OBJ_TVIEW, a_), 1);
  EXPECT_EQ(ask(DM_TBLNAME, OBJ_SCREEN, s_), 1);
  EXPECT_EQ(ask(DM_TBLNAME, OBJ_GROUP, nullptr), 0);
  EXPECT_EQ(ask(DM_OBJ_KIND, OBJ_FIELD, loose_), 0);
  EXPECT_EQ(ask(DM_HOOK_FN, OBJ_TVIEW, a_), 1);
  // A transaction on this screen with a record for A only.
  tm_transaction *t = transaction();
  // The transaction is tied to the fixture's screen before get_tv gives A its record. B is never
  // requested, so it stays the free counterpart in the cases below.
  t->screen = s_;
  ASSERT_NE(get_tv("A"), nullptr);
  struct Case {
    int property, kind;
    void *object;
    int want;
  } cases[] = {
      {DM_CHTABLE, OBJ_FIELD, link_, 0},   {DM_PTABLE, OBJ_FIELD, link_, 0},
      {DM_TBLNAME, OBJ_SCREEN, s_, 0},     {DM_TBLNAME, OBJ_TVIEW, a_, 0},
      {DM_TBLNAME, OBJ_TVIEW, b_, 1},      {DM_LTYPE, OBJ_FIELD, link_, 0},  // its parent A has a record
      {DM_COLUMN, OBJ_FIELD, member_, 0},  {DM_COLUMN, OBJ_FIELD, loose_, 1},
      {DM_HOOK_FN, OBJ_TVIEW, a_, 1},
  };
  // The table name is frozen for the screen and for A but not for B. A column is frozen for the
  // member of A and free for the loose widget, and the hook function may change even while the
  // transaction runs.
  for (const Case &c : cases) EXPECT_EQ(ask(c.property, c.kind, c.object), c.want) << c.property << "/" << c.kind;
}

// The switches form a chain: the warning needs DM_COUNT_SELECT on, and the threshold needs both
// DM_COUNT_SELECT and DM_COUNT_WARNING on.
TEST_F(PropExported, CountSettingsFollowTheSwitchesReadAsYesNo) {
  auto ask = [this](int property) {
    tm_prop_request r{OBJ_TVIEW, a_};
    return tm_prop_changeable(property, &r);
  };
  // Values are put straight into A's property list, because the exported setters refuse
  // DM_COUNT_WARNING.
  ext_node **e = obj_ext_of(a_);
  EXPECT_EQ(ask(DM_COUNT_WARNING), 0);
  EXPECT_EQ(ask(DM_COUNT_THRESHOLD), 0);
  ASSERT_EQ(tm_prop_put(e, DM_COUNT_SELECT, "yes", 0), 0);
  EXPECT_EQ(ask(DM_COUNT_WARNING), 1);
  EXPECT_EQ(ask(DM_COUNT_THRESHOLD), 0);
  ASSERT_EQ(tm_prop_put(e, DM_COUNT_WARNING, "y", 0), 0);
  EXPECT_EQ(ask(DM_COUNT_THRESHOLD), 1);
  // Occurrence 0 is overwritten, so N replaces yes. The warning still holds y, yet the threshold
  // closes too, which shows that the first switch governs the whole chain.
  ASSERT_EQ(tm_prop_put(e, DM_COUNT_SELECT, "N", 0), 0);
  EXPECT_EQ(ask(DM_COUNT_WARNING), 0);
  EXPECT_EQ(ask(DM_COUNT_THRESHOLD), 0);
}

}  // namespace
}  // namespace fw::tm::test

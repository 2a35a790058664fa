// Column lists of a table view's runtime record: what the widgets, the
// key and the link to the parent make of them, and the refused set-ups.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/messages.h"
#include "tm/tests/bi_fixture.h"

namespace fw::tm::test {
namespace {

// Builds the column lists of a table view's record from widget properties, key and link, then
// compares them entry by entry with expected ones. A test sets up table views and members first,
// since build() makes the named record current and reads the lists at once. The tests reach that
// record through t_->current_tv. Refused set-ups are checked by return code, by empty() on the
// record and by told() on the report.
class ColumnLists : public BiTest {
 protected:
  struct Entry {
    std::string column;
    int flags;
    std::string text;
  };
  // Copies the linked list into values, so a comparison checks order as well as content. An entry
  // without text becomes "(null)", which the expected condition columns use.
  static std::vector<Entry> entries(tm_col_entry *list) {
    std::vector<Entry> out;
    for (tm_col_entry *e = list; e; e = e->next) out.push_back({e->column, e->flags, e->text ? e->text : "(null)"});
    return out;
  }
  static std::string describe(const std::vector<Entry> &list) {
    std::string s;
    for (auto &e : list) s += e.column + ":" + std::to_string(e.flags) + ":" + e.text + " ";
    return s;
  }
  // The size check comes first and leaves this helper on a mismatch, so the loop cannot index past
  // the shorter list. It ends the helper alone: the calling test goes on.
  static void expect(tm_col_entry *list, const std::vector<Entry> &want) {
    auto got = entries(list);
    ASSERT_EQ(got.size(), want.size()) << describe(got);
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].column, want[i].column) << i;
      EXPECT_EQ(got[i].flags, want[i].flags) << want[i].column;
      EXPECT_EQ(got[i].text, want[i].text) << want[i].column;
    }
  }
  // Selects the record before reading, and passes the link the record already holds. Tests that
  // need another link call rd_nonselect_info themselves.
  int build(const char *name) {
    tm_tv_info *r = current(name);
    return rd_nonselect_info(name, r, r->link);
  }
  // The text reached the user, or waits as the command's message text.
  bool told(const std::string &text) {
    // The waiting message must match in full, while a shown one need only end with the text, so a
    // prefix before it does no harm.
    if (t_->msg_text && text == t_->msg_text) return true;
    for (const std::string &shown : s().shown)
      if (shown.size() >= text.size() && shown.compare(shown.size() - text.size(), text.size(), text) == 0)
        return true;
    return false;
  }
  // The table name counts too: a refused build must not leave it behind on the record.
  static bool empty(tm_tv_info *r) {
    return !r->select_cols && !r->insert_cols && !r->update_cols && !r->cond_cols && !r->key_cols && !r->table;
  }
};

TEST_F(ColumnLists, WidgetPropertiesDecideEachList) {
  obj_table_view *t = updatable("A");
  // Members are listed newest first.
  member(t, "stamp", "stamp", {{DM_INSEXPRESSION, "now()"}, {DM_UPDEXPRESSION, "now()"}, {DM_INUPDATE, "y"}});
  member(t, "note", "note", {{DM_INUPDWHERE, "Y"}, {DM_INDELWHERE, "y"}});
  // Without a column the widget enters no list, although it asks to be selected.
  member(t, "loose", nullptr, {{DM_INSELECT, "Y"}});
  member(t, "qty", "qty", {{DM_INSELECT, "Y"}, {DM_ININSERT, "Y"}, {DM_INUPDATE, "Y"}}, N_DIGIT);
  // A lower-case "y" is enough for the select list, and "N" keeps id out of the update list below.
  member(t, "id", "id", {{DM_INSELECT, "y"}, {DM_ININSERT, "Y"}, {DM_INUPDATE, "N"}});
  ASSERT_EQ(build("A"), 0);
  tm_tv_info *r = t_->current_tv;
  EXPECT_STREQ(r->table, "tab");
  EXPECT_EQ(r->updatable, 1);
  EXPECT_EQ(r->tv_object, t);
  expect(r->select_cols, {{"id", 1, "id"}, {"qty", 1, "qty"}});
  // In these lists 8 marks an entry whose widget lacks the matching in-insert or in-update
  // property. The note widget has neither, so it carries 8 in both, 0xC0 | 8 | 1 = 201; stamp sets
  // DM_INUPDATE, so it has 2 | 8 = 10 here and plain 2 among the updates.
  expect(r->insert_cols, {{"id", 1, "id"}, {"qty", 1, "qty"}, {"note", 0xC0 | 8 | 1, "note"}, {"stamp", 2 | 8, "now()"}});
  expect(r->update_cols, {{"qty", 1, "qty"}, {"note", 0xC0 | 8 | 1, "note"}, {"stamp", 2, "now()"}});
  // The two where properties give 0xC0 together, and a condition entry carries no text.
  expect(r->cond_cols, {{"note", 0xC0 | 2, "(null)"}});
  expect(r->key_cols, {{"id", 1, "id"}});
  EXPECT_EQ(r->special_cols, 7);
  EXPECT_EQ(tm_col_find(TM_FIND_COLUMN, "qty", r->select_cols)->type_class, TM_CLASS_INT);
  // TM_FIND_TEXT matches an entry's text instead of its column, so "now()" finds stamp.
  EXPECT_EQ(tm_col_find(TM_FIND_TEXT, "now()", r->insert_cols)->type_class, TM_CLASS_OTHER);
  EXPECT_EQ(tm_col_find(TM_FIND_TEXT, "nothing", r->insert_cols), nullptr);
  EXPECT_EQ(r->tracking, TM_TRACK_NONE) << "the tracking mode is put back";
}

TEST_F(ColumnLists, LowerCaseYIsNotUpdatableAndAMissingKeyIsSkippedSilently) {
  // "yes" does not make the view updatable, where "Yes" and "Y" do. No member supplies the key
  // column id, which an updatable view would be refused for with -15.
  obj_table_view *t = tv("A", {{DM_TBLNAME, "tab"}, {DM_UPDATABLE, "yes"}, {DM_PKEY, "id"}});
  member(t, "ver", "ver", {{DM_VERCOL, "Y"}, {DM_INSEXPRESSION, "x"}});
  ASSERT_EQ(build("A"), 0);
  tm_tv_info *r = t_->current_tv;
  EXPECT_EQ(r->updatable, 0);
  EXPECT_EQ(r->key_cols, nullptr);
  EXPECT_EQ(r->cond_cols, nullptr) << "no roles are read for a view";
  EXPECT_EQ(r->special_cols, 0);
  EXPECT_TRUE(s().shown.empty());
  EXPECT_EQ(t_->status, 0);
}

TEST_F(ColumnLists, RefusedSetUpsLeaveEmptyListsAndSayWhy) {
  struct Case {
    const char *what;
    Props tv;
    Props widget;
    int rc;
    std::string text;
  };
  // Each case breaks one rule. The widget w shows column id, so it supplies the key wherever the
  // key is id; the last case asks for "other" and goes without.
  const Case cases[] = {
      {"no table", {{DM_UPDATABLE, "Y"}, {DM_PKEY, "id"}}, {}, -17, "Table name not specified for tableview A"},
      {"no key", {{DM_TBLNAME, "t"}, {DM_UPDATABLE, "Y"}}, {}, -18,
       std::string(sm_msg_get(DM_TM_PRIMARY_KEY)) + " A"},
      {"key widget with a role, even 'N'", {{DM_TBLNAME, "t"}, {DM_UPDATABLE, "Y"}, {DM_PKEY, "id"}},
       {{DM_INUPDWHERE, "N"}, {DM_VERCOL, "n"}}, -1,
       "Primary key widget 'w' must not set the properties 'In Update Where', 'Version Column'"},
      {"key column nobody supplies", {{DM_TBLNAME, "t"}, {DM_UPDATABLE, "Y"}, {DM_PKEY, "other"}}, {}, -15,
       "Tableview A is updatable but its primary key is incomplete. A field is required for the primary key "
       "column other."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The state is reset, the transaction fetched anew and the old table views freed, so that A is
    // built from this case's properties alone.
    fw::tm::reset();
    t_ = transaction();
    t_->screen = s_;
    while (obj_table_view *old = scr_tview_first(s_)) tv_free(old);
    obj_table_view *t = tv("A", c.tv);
    member(t, "w", "id", c.widget);
    // Earlier reports are dropped, so told() cannot be satisfied by a previous case.
    s().shown.clear();
    EXPECT_EQ(build("A"), c.rc);
    tm_tv_info *r = t_->current_tv;
    EXPECT_TRUE(empty(r));
    // The status is -1 whatever code the build returned.
    EXPECT_EQ(t_->status, -1);
    EXPECT_TRUE(told(c.text));
  }
}

TEST_F(ColumnLists, VersionColumnsTakeExpressionsByTheirType) {
  obj_table_view *t = updatable("A");
  member(t, "label", "label");
  // The character edit picks the form: N_NUMERIC gives "1.0" and "rev + 1.0", N_DIGIT gives "1"
  // and "ver + 1", and label, which has neither, gets -26.
  fld_record *real = member(t, "rev", "rev", {}, N_NUMERIC);
  member(t, "ver", "ver", {{DM_VERCOL, "Y"}}, N_DIGIT);
  member(t, "id", "id", {{DM_INSELECT, "Y"}});
  const char *expr = nullptr;
  EXPECT_EQ(dm_vcv_initial(&expr, "rev"), 0);
  EXPECT_STREQ(expr, "1.0");
  EXPECT_EQ(dm_vcv_incremental(&expr, "rev"), 0);
  EXPECT_STREQ(expr, "rev + 1.0");
  // A field may be given as "#" and its number; the expression still names rev.
  EXPECT_EQ(dm_vcv_incremental(&expr, ("#" + std::to_string(no(real))).c_str()), 0);
  EXPECT_STREQ(expr, "rev + 1.0");
  EXPECT_EQ(dm_vcv_incremental(&expr, "label"), -26);
  EXPECT_EQ(dm_vcv_initial(&expr, "nowhere"), -24);
  ASSERT_EQ(build("A"), 0);
  tm_tv_info *r = t_->current_tv;
  // The version column is updated without DM_INUPDATE, hence the 8: 0x20 | 2 | 8 = 42. The id
  // widget is select-only and stays out.
  expect(r->update_cols, {{"ver", 0x20 | 2 | 8, "ver + 1"}});
  expect(r->cond_cols, {{"ver", 0x20 | 2, "(null)"}});
  EXPECT_EQ(tm_col_find(TM_FIND_COLUMN, "ver", r->insert_cols)->flags, 0x20 | 2 | 8);
  EXPECT_STREQ(tm_col_find(TM_FIND_COLUMN, "ver", r->insert_cols)->text, "1");
  EXPECT_EQ(r->special_cols, 7);
  // A version widget of a type without a version form fails the build.
  member(t, "bad", "bad", {{DM_VERCOL, "y"}});
  // The first build's lists are released before the record is built again.
  tm_tv_lists_free(r);
  EXPECT_EQ(build("A"), -26);
  EXPECT_TRUE(empty(r));
}

// A child keyed by its parent's key: the join relation of the link names
// the parent's column, whose widget gives the value at the parent's row.
TEST_F(ColumnLists, KeysComeThroughTheLinkFromTheParentOrAsConstants) {
  obj_table_view *p = updatable("P");
  fld_record *pid = member(p, "pid", "id", {{DM_INSELECT, "Y"}});
  obj_table_view *c = updatable("C", {"order_id", "kind", "line"});
  member(c, "line", "line", {{DM_INSELECT, "Y"}});
  // Each relation gives the parent's column or a constant, then the child's column, then the kind.
  fld_record *l = link("P", "C", "seq", {"id order_id join", "'X' kind join", "7 qty join", "id line join"});
  put(pid, 2, "A17");
  tm_tv_info *pr = current("P");
  // The value is captured from the parent's current occurrence, so row 2 must be current before
  // the child is built for "A17" to be found.
  pr->current_occ = 2;
  ASSERT_EQ(rd_nonselect_info("P", pr, nullptr), 0);
  tm_tv_info *cr = current("C");
  // This sets the link on the current table view's record, so C has to be made current first.
  sm_tm_set_cur_link(l);
  ASSERT_EQ(cr->link, l);
  ASSERT_EQ(rd_nonselect_info("C", cr, l), 0);
  // Keys follow the order of the DM_PKEY properties. The 4 in 5 and 6 marks a column that came
  // through the link; line is joined as well, but the child's own widget supplies it, so it has
  // plain 1.
  expect(cr->key_cols, {{"order_id", 5, "pid"}, {"kind", 6, "'X'"}, {"line", 1, "line"}});
  tm_col_entry *k = cr->key_cols;
  EXPECT_EQ(k->source_tv, pr);
  EXPECT_EQ(k->source_kind, TM_SRC_CAPTURED);
  EXPECT_STREQ(k->value, "A17");
  EXPECT_EQ(k->next->source_kind, TM_SRC_CONSTANT);
  EXPECT_STREQ(k->next->value, "'X'");
  EXPECT_STREQ(k->next->widget, "");
  // The join column that is no key comes first, then the key columns no
  // widget shows, then the widgets.
  expect(cr->insert_cols, {{"qty", 5, "7"}, {"kind", 6, "'X'"}, {"order_id", 5, "pid"}, {"line", 9, "line"}});
  EXPECT_EQ(cr->insert_cols->source_kind, TM_SRC_CONSTANT);
  EXPECT_EQ(cr->insert_cols->widget, nullptr);
  // The column sources as the generator asks for them.
  const char *value = nullptr;
  EXPECT_STREQ(tm_tv_column_source(c, "order_id", &value), "pid");
  EXPECT_STREQ(value, "A17");
  EXPECT_STREQ(tm_tv_column_source(p, "id", &value), "pid");
  // The parent's own widget supplies id, so no value is captured and the "A17" left by the
  // previous call is overwritten with null.
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(tm_field_tv_info("pid"), pr);
  EXPECT_EQ(tm_field_tv_info(("#" + std::to_string(no(pid))).c_str()), pr);
}

TEST_F(ColumnLists, AJoinColumnWithoutSourceIsReportedWithTheLink) {
  updatable("P");
  obj_table_view *c = updatable("C");
  member(c, "id", "id", {{DM_INSELECT, "Y"}});
  // P has no member for the column "nothing", so pcol has no source. The key id is supplied by the
  // child's widget and cannot be what fails.
  fld_record *l = link("P", "C", "seq", {"nothing pcol join"});
  // link() creates the field without a name, and the message quotes one.
  ext_edit_set_str(&l->ext, ED_NAMED, "lnk");
  tm_tv_info *cr = current("C");
  cr->link = l;
  EXPECT_EQ(rd_nonselect_info("C", cr, l), -15);
  EXPECT_TRUE(empty(cr));
  EXPECT_TRUE(told("Column pcol not found in tableview C specified in link lnk"));
}

TEST_F(ColumnLists, NamedIntegersMatchByPointerOrText) {
  static const char name[] = "retries";
  EXPECT_EQ(tm_named_int_get(name), 0);
  EXPECT_EQ(tm_named_int_set(3, name), 0);
  // The same text at another address must find the entry stored under name.
  std::string same = "retries";
  EXPECT_EQ(tm_named_int_get(same.c_str()), 3);
  // Setting through the second pointer changes the existing entry, so name reads 4 afterwards. A
  // name that was not set reads 0.
  EXPECT_EQ(tm_named_int_set(4, same.c_str()), 0);
  EXPECT_EQ(tm_named_int_get(name), 4);
  EXPECT_EQ(tm_named_int_get("other"), 0);
}

}  // namespace
}  // namespace fw::tm::test

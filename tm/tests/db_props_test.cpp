// Database properties as the application reads and sets them: settings,
// stored table-view and widget properties, and the structure walks with
// their cache, answered through the transaction manager's services.
#include <string>
#include <vector>

#include "dbms/db_props.h"
#include "dbms/dbm_state.h"
#include "executive/window_stack.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_errors.h"
#include "screen/properties/property_registry.h"
#include "screen/tests/screen_fixture.h"
#include "tm/layer_hooks.h"
#include "tm/tests/tm_fixture.h"

namespace fw::tm::test {
namespace {

// Checks database properties by building table views, widgets and links on an in-memory screen and
// reading them back through the integer property calls. The helpers build the objects and turn
// them into the ids those calls take. Most tests store property text directly on an object,
// bypassing the property setters, and then check what the getters make of it. SetUp resets the
// shared registries before registering the properties, and TearDown resets them again so that
// nothing carries over to the next test.
class DbProps : public TmTest {
 protected:
  void SetUp() override {
    TmTest::SetUp();
    fw::dbms::reset();
    fw::props::registry_reset();
    fw::screen::ids_reset();
    tm_fill_layer_hooks();
    ASSERT_EQ(dbm_register_db_props(), 0);
    s_ = fwtest::new_screen("main");
    exe_set_current_screen(s_);
  }
  void TearDown() override {
    fwtest::free_screen(s_);
    exe_set_current_screen(nullptr);
    fw::screen::ids_reset();
    fw::props::registry_reset();
    fw::dbms::reset();
    TmTest::TearDown();
  }
  obj_table_view *tv(const char *name) {
    obj_table_view *t = tv_new(s_, nullptr);
    ext_edit_set_str(obj_ext_of(t), ED_NAMED, name);
    return t;
  }
  // Each widget takes the next row, so widgets on one screen do not overlap. The check is EXPECT
  // because a fatal ASSERT cannot be used in a function that returns a value.
  fld_record *member(obj_table_view *t, const char *name) {
    fld_record *f = fwtest::add_field(s_, row_++, 0, 5, 1, name);
    EXPECT_EQ(tv_add_member(t, f), 0);
    return f;
  }
  // The link refers to its parent and child by name only, so a test may name a table view it never
  // creates.
  fld_record *link(const char *parent, const char *child) {
    fld_record *f = fwtest::add_field(s_, row_++, 10, 1, 1, nullptr, WT_LINK);
    EXPECT_EQ(tm_prop_append(&f->ext, DM_PTABLE, parent), 0);
    EXPECT_EQ(tm_prop_append(&f->ext, DM_CHTABLE, child), 0);
    return f;
  }
  static int id(void *object, int kind) { return obj_id_get(0, kind, object); }
  static int field_id(fld_record *f) { return id(f, OBJ_FIELD); }
  scr_record *s_ = nullptr;
  int row_ = 0;
};

TEST_F(DbProps, ApplicationSettingsKeepTheirRanges) {
  // The two bad values fail with different codes, PR_E_ERROR for 5000 and PR_E_PROP_VAL for 0, and
  // the setting reads 1000 after both.
  EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, PR_MAX_ROWS_PER_FETCH, 5000), PR_E_ERROR);
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_MAX_ROWS_PER_FETCH), 1000);
  EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, PR_MAX_ROWS_PER_FETCH, 0), PR_E_PROP_VAL);
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_MAX_ROWS_PER_FETCH), 1000);
  ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_TM_CLEAR_FAST, 1), 0);
  EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, PR_TM_CLEAR_FAST, 2), PR_E_ERROR);
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_TM_CLEAR_FAST), 1);
  // The property and this call share one value. Passing -1 only reads it, so the 1 set before the
  // refused 2 is still there.
  EXPECT_EQ(dm_set_tm_clear_fast(-1), 1);
  EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, PR_TM_ANSI_JOINS, 1), 0);
  EXPECT_EQ(dbm_db_setting(PR_TM_ANSI_JOINS), 1);
}

TEST_F(DbProps, CountThresholdReadsZeroUnlessCountingAndWarningAreOn) {
  obj_table_view *t = tv("orders");
  int tid = id(t, OBJ_TVIEW);
  ASSERT_GT(tid, 0);
  // Stored properties are keyed by the property number less PR_DB_BASE, and their values are text:
  // "50" reads back as the integer 50.
  ASSERT_EQ(tm_prop_append(obj_ext_of(t), PR_COUNT_THRESHOLD - PR_DB_BASE, "50"), 0);
  EXPECT_EQ(sm_prop_get_int(tid, PR_COUNT_THRESHOLD), 0);
  ASSERT_EQ(tm_prop_append(obj_ext_of(t), PR_COUNT_SELECT - PR_DB_BASE, "N"), 0);
  ASSERT_EQ(tm_prop_append(obj_ext_of(t), PR_COUNT_WARNING - PR_DB_BASE, "yes"), 0);
  EXPECT_EQ(sm_prop_get_int(tid, PR_COUNT_THRESHOLD), 0);
  EXPECT_EQ(sm_prop_get_int(tid, PR_COUNT_WARNING), 0);
  // Only the select switch changes here. The stored "50" and "yes" were hidden while it was "N"
  // and now read as 50 and 1.
  ASSERT_EQ(tm_prop_put(obj_ext_of(t), PR_COUNT_SELECT - PR_DB_BASE, "y", 0), 0);
  EXPECT_EQ(sm_prop_get_int(tid, PR_COUNT_THRESHOLD), 50);
  EXPECT_EQ(sm_prop_get_int(tid, PR_COUNT_WARNING), 1);
}

TEST_F(DbProps, WhereOperatorReadsByNameAndRefusesUnknownValues) {
  obj_table_view *t = tv("orders");
  fld_record *f = member(t, "qty");
  int fid = field_id(f);
  EXPECT_EQ(sm_prop_set_int(fid, PR_WHERE_OPERATOR, 14), PR_E_PROP_VAL);
  // The operator is stored as text but read as its number, so "like%" gives 8.
  ASSERT_EQ(tm_prop_append(&f->ext, PR_WHERE_OPERATOR - PR_DB_BASE, "like%"), 0);
  EXPECT_EQ(sm_prop_get_int(fid, PR_WHERE_OPERATOR), 8);
  // A link widget has no where operator.
  fld_record *l = link("orders", "items");
  EXPECT_EQ(sm_prop_set_int(field_id(l), PR_WHERE_OPERATOR, 1), PR_E_PROP);
}

TEST_F(DbProps, FieldWalksGoOnFromTheCacheAndRestartBackwards) {
  obj_table_view *t = tv("orders");
  for (const char *n : {"a", "b", "c", "d", "e"}) member(t, n);
  // The members in the table view's own order.
  std::vector<int> ids;
  for (fld_record *f = tm_tv_first_member(t); f; f = tm_next_member(f)) ids.push_back(field_id(f));
  ASSERT_EQ(ids.size(), 5u);
  int tid = id(t, OBJ_TVIEW);
  // A reference, so the checks below see the live counter.
  int &walks = fw::dbms::state().props.walks;
  walks = 0;
  // Ascending reads continue from the cached position, so all five cost a single walk.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(sm_prop_get_m_int(tid, PR_FIELD, i), ids[size_t(i - 1)]) << i;
  EXPECT_EQ(walks, 1);
  // Item 2 lies behind the cached item 5, so the list is walked again from its start and the
  // counter reaches 2.
  EXPECT_EQ(sm_prop_get_m_int(tid, PR_FIELD, 2), ids[1]);
  EXPECT_EQ(walks, 2);
  EXPECT_EQ(sm_prop_get_int(tid, PR_NUM_FIELDS), 5);
  // Past the end, and a dropped cache walks again.
  EXPECT_EQ(sm_prop_get_m_int(tid, PR_FIELD, 6), PR_E_PROP_ITEM);
  dbm_tvlist_cache_drop(t);
  EXPECT_EQ(sm_prop_get_m_int(tid, PR_FIELD, 3), ids[2]);
}

TEST_F(DbProps, StructureCountsAndKeys) {
  obj_table_view *a = tv("a");
  tv("b");
  tv("c");
  link("a", "b");
  link("a", "c");
  int aid = id(a, OBJ_TVIEW);
  EXPECT_EQ(sm_prop_get_int(aid, PR_NUM_CHILDREN), 2);
  // Items in use, as the property layer counts them, agree with the counts.
  prop_count_request r{aid, 0, PR_CHILD, 0};
  ASSERT_NE(prop_db_count_hook, nullptr);
  EXPECT_EQ(prop_db_count_hook(PROP_COUNT_DB_IN_USE, &r), 2);
  // The same request is reused with only the property changed, and the expected count comes from
  // the property itself.
  r.property = PR_TV;
  EXPECT_EQ(prop_db_count_hook(PROP_COUNT_DB_IN_USE, &r), sm_prop_get_int(aid, PR_NUM_TVS));
  // No key structure.
  EXPECT_EQ(sm_prop_get_int(aid, PR_NUM_KEY_COLUMNS), PR_E_NO_KEYSTRUCT);
}

}  // namespace
}  // namespace fw::tm::test

// Screens for the tests of the SQL generator: named table views and links,
// and the statements the generator passes to the database manager recorded
// in its place.
#pragma once

#include <string>
#include <vector>

#include "dbms/db_props.h"
#include "dbms/dbm_state.h"
#include "dbms/manager.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/properties/property_registry.h"
#include "tm/sql_gen.h"
#include "tm/tests/bi_fixture.h"

namespace fw::tm::test {

class GenTest : public BiTest {
 protected:
  void SetUp() override {
    BiTest::SetUp();
    fw::dbms::reset();
    sent() = {};
    rows_after_execute() = 1;
    gen().statement_sink = sink;
    // The database property names are registered in every run, as the
    // manager's start does; a table view's handlings are read through them.
    ASSERT_EQ(dbm_register_db_props(), 0);
  }
  void TearDown() override {
    BiTest::TearDown();
    fw::dbms::reset();
    fw::props::registry_reset();
  }
  // Statements received, without their "dbms " prefix; an execution sets the
  // row count, an OCCUR reset clears it, as the database manager would.
  static std::vector<std::string> &sent() {
    static std::vector<std::string> v;
    return v;
  }
  static long &rows_after_execute() {
    static long rows = 1;
    return rows;
  }
  static int sink(const char *statement) {
    std::string s = statement;
    sent().push_back(s);
    if (s.find(" execute") != std::string::npos) dbm_var_set_int(DBM_VAR_ROWCOUNT, 1, rows_after_execute());
    if (s.size() > 6 && s.compare(s.size() - 7, 7, " occur ") == 0) dbm_var_set_int(DBM_VAR_ROWCOUNT, 1, 0);
    return 0;
  }
  static void ansi(int on) { fw::dbms::state().props.tm_ansi_joins = on; }
  obj_table_view *table(const char *name, const char *table_name, const Props &props = {}) {
    obj_table_view *t = tv(name, {{DM_TBLNAME, table_name}});
    set(obj_ext_of(t), props);
    return t;
  }
  fld_record *named_link(const char *name, const char *parent, const char *child, const char *type,
                         std::vector<const char *> relations, const Props &props = {}) {
    fld_record *f = link(parent, child, type, relations);
    if (name) ext_edit_set_str(&f->ext, ED_NAMED, name);
    set(&f->ext, props);
    return f;
  }
  // The record of a table view in the transaction, below `parent` through `via`.
  tm_tv_info *record(const char *name, tm_tv_info *parent = nullptr, fld_record *via = nullptr, int occ = 1) {
    tm_tv_info *r = get_tv(name);
    r->parent = parent;
    r->link = via;
    r->occ = occ;
    t_->current_tv = r;
    return r;
  }
  // ord's custid validated through ordcust into cust; ord's record current
  // below it. Returns custid.
  fld_record *validated(const char *type = "seq") {
    obj_table_view *ord = table("ord", "orders");
    member(ord, "custname", "custname");
    fld_record *custid = member(ord, "custid", "custid", {{DM_VALIDATIONLINK, "ordcust"}});
    // The child shows the customer's city: the select that follows a valid
    // key fetches it.
    obj_table_view *cust = table("cust", "customers");
    member(cust, "city", "city", {{DM_INSELECT, "y"}});
    fld_record *l = named_link("ordcust", "ord", "cust", type, {"custid custid join", "custname name lookup"});
    t_->save_cursor = sm_strdup("s1");
    record("cust", record("ord"), l);
    record("ord");
    return custid;
  }
  // The statements of the last build.
  static std::vector<std::string> slot() {
    std::vector<std::string> out;
    for (char **p = gen().slot; p && *p; ++p) out.emplace_back(*p);
    return out;
  }
  // Generates and builds the current table view's SELECT.
  std::vector<std::string> select_statements(const char *cursor) {
    EXPECT_EQ(dm_gen_sql_info(SELECT, nullptr), 0);
    EXPECT_EQ(dm_exec_sql(BUILD_SELECT, cursor), 0);
    return slot();
  }
  // The text of the message shown last, "" when none.
  std::string last_shown() { return s().shown.empty() ? "" : s().shown.back(); }
};

// Joins texts one per line, for readable failures.
inline std::string lines(const std::vector<std::string> &v) {
  std::string out;
  for (auto &s : v) out += s + "\n";
  return out;
}

}  // namespace fw::tm::test

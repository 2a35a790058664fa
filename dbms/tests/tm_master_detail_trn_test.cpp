// Customers and their orders on a built-in database, driven by transaction
// manager commands end to end on a screen compiled from its text form: the
// tables are read back after each step.
#include <string>
#include <vector>

#include "dbms/tests/trn_fixture.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "foundation/os/os.h"
#include "script/registry.h"
#include "tm/change_tracking.h"
#include "tm/command.h"
#include "tm/tm_internal.h"

namespace fw::dbms::test {
namespace {

class MasterDetailTrn : public TrnTest {
 protected:
  void SetUp() override {
    TrnTest::SetUp();
    for (const char *s :
         {"RUN CREATE TABLE customers (cid INTEGER NOT NULL, name CHAR(20), PRIMARY KEY (cid))",
          "RUN CREATE TABLE orders (oid INTEGER NOT NULL, cid INTEGER, item CHAR(20), PRIMARY KEY (oid))",
          "RUN INSERT INTO customers VALUES (1, 'ann')", "RUN INSERT INTO customers VALUES (2, 'bob')",
          "RUN INSERT INTO orders VALUES (10, 1, 'pen')", "RUN INSERT INTO orders VALUES (11, 1, 'ink')",
          "RUN INSERT INTO orders VALUES (20, 2, 'cup')", "COMMIT"})
      ASSERT_EQ(run(s), 0) << s;
    fw::tm::reset();
    reg_func_entry row{"dm_trn1(i)", fw::script::reg_fn(&dm_trn1), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0};
    int count = 1;
    sm_install(PROTO_FUNC, &row, &count);
    ASSERT_EQ(sm_l_window(lib_, "custorders", 0, 0), 0);
    ASSERT_EQ(dm_dbi6_init(), 0);
    // Without a display, the messages shown go to the error output.
    shown_errors().clear();
    saved_print_ = rt_set_err_print_hook([](const char *text, int) {
      shown_errors().emplace_back(text ? text : "");
      return 0;
    });
  }
  void TearDown() override {
    rt_set_err_print_hook(saved_print_);
    fw::tm::reset();
    TrnTest::TearDown();
  }
  // Types as a user would: the screen manager reports the change first.
  static void type(const char *name, int occ, const char *text) {
    tm_track_field_change(sm_n_fldno(name), occ);
    ASSERT_GE(sm_i_putfield(name, occ, text), 0);
  }
  // Deletes an occurrence of the detail arrays as the screen manager does.
  static void delete_row(int occ) {
    int field = sm_n_fldno("oid");
    dm_insdel(-1, field, occ);
    ASSERT_GE(sm_o_doccur(field, occ, 1), 0);
    dm_insdel(0, field, occ);
  }
  // The orders table, "oid:cid:item" rows in key order.
  static std::vector<std::string> orders() {
    for (int i = 1; i <= 6; ++i)
      for (const char *f : {"r_oid", "r_cid", "r_item"}) sm_i_putfield(f, i, "");
    EXPECT_EQ(run("DECLARE rd CURSOR FOR SELECT oid, cid, item FROM orders ORDER BY oid"), 0);
    EXPECT_EQ(run("WITH CURSOR rd ALIAS r_oid, r_cid, r_item"), 0);
    run("WITH CURSOR rd EXECUTE");
    run("CLOSE CURSOR rd");
    std::vector<std::string> out;
    for (int i = 1; i <= 6 && !value("r_oid", i).empty(); ++i)
      out.push_back(value("r_oid", i) + ":" + value("r_cid", i) + ":" + value("r_item", i));
    return out;
  }
  // The messages the commands showed.
  static std::vector<std::string> &shown_errors() {
    static std::vector<std::string> v;
    return v;
  }
  rt_err_print_hook saved_print_ = nullptr;
  static std::vector<std::string> items() {
    std::vector<std::string> out;
    for (int i = 1; i <= 4; ++i) out.push_back(value("oid", i) + ":" + value("item", i));
    return out;
  }
};

TEST_F(MasterDetailTrn, SelectEditAddSaveDeleteAndFinish) {
  ASSERT_EQ(sm_tm_command("START tr cust"), 0);
  ASSERT_EQ(sm_i_putfield("cid", 1, "1"), 0);
  ASSERT_EQ(sm_tm_command("SELECT"), 0);
  EXPECT_EQ(value("name"), "ann");
  EXPECT_EQ(items(), (std::vector<std::string>{"10:pen", "11:ink", ":", ":"}));

  type("item", 2, "quill");
  type("oid", 3, "12");
  type("ocid", 3, "1");
  type("item", 3, "nib");
  ASSERT_EQ(sm_tm_command("SAVE"), 0);
  EXPECT_EQ(orders(), (std::vector<std::string>{"10:1:pen", "11:1:quill", "12:1:nib", "20:2:cup"}));

  delete_row(1);
  ASSERT_EQ(sm_tm_command("SAVE"), 0);
  EXPECT_EQ(orders(), (std::vector<std::string>{"11:1:quill", "12:1:nib", "20:2:cup"}));

  ASSERT_EQ(sm_tm_command("FINISH"), 0);
  EXPECT_EQ(orders(), (std::vector<std::string>{"11:1:quill", "12:1:nib", "20:2:cup"}));
}

TEST_F(MasterDetailTrn, ADuplicateKeyFailsTheSaveAndRollsItBack) {
  ASSERT_EQ(sm_tm_command("START tr cust"), 0);
  ASSERT_EQ(sm_i_putfield("cid", 1, "1"), 0);
  ASSERT_EQ(sm_tm_command("SELECT"), 0);
  type("item", 1, "pencil");
  type("oid", 3, "20");
  type("ocid", 3, "1");
  type("item", 3, "dup");
  EXPECT_NE(sm_tm_command("SAVE"), 0);
  std::string shown = shown_errors().empty() ? "" : shown_errors().back();
  EXPECT_EQ(shown, "Duplicate Key Found in Table View ord When Inserting or Updating Occurrence 3");
  // Nothing of the failed save stays, the edit before the duplicate included.
  EXPECT_EQ(orders(), (std::vector<std::string>{"10:1:pen", "11:1:ink", "20:2:cup"}));
}

}  // namespace
}  // namespace fw::dbms::test

// Customers and their orders driven by transaction manager commands end to
// end, on a screen compiled from its text form (custorders), over whatever
// engine the base fixture connects as "c1": the tables are read back after
// each step.
#pragma once

#include <string>
#include <vector>

#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/screen_open.h"
#include "foundation/os/os.h"
#include "script/registry.h"
#include "tm/command.h"
#include "tm/tm_internal.h"

namespace fw::dbms::test {

// Base: a fixture with the custorders screens' library open as lib_ and the
// engine connected; model: the engine's transaction model function.
template <class Base>
class MasterDetail : public Base {
 protected:
  void open_screen(const char *model_proto, int (*model)(int)) {
    for (const char *s :
         {"RUN CREATE TABLE customers (cid INTEGER NOT NULL, name CHAR(20), PRIMARY KEY (cid))",
          "RUN CREATE TABLE orders (oid INTEGER NOT NULL, cid INTEGER, item CHAR(20), PRIMARY KEY (oid))",
          "RUN INSERT INTO customers VALUES (1, 'ann')", "RUN INSERT INTO customers VALUES (2, 'bob')",
          "RUN INSERT INTO orders VALUES (10, 1, 'pen')", "RUN INSERT INTO orders VALUES (11, 1, 'ink')",
          "RUN INSERT INTO orders VALUES (20, 2, 'cup')", "COMMIT"})
      ASSERT_EQ(Base::run(s), 0) << s;
    fw::tm::reset();
    // The engine's transaction model, as the application installs it.
    reg_func_entry row{model_proto, fw::script::reg_fn(model), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0};
    int count = 1;
    sm_install(PROTO_FUNC, &row, &count);
    ASSERT_EQ(sm_l_window(this->lib_, "custorders", 0, 0), 0);
    ASSERT_EQ(dm_dbi6_init(), 0);
    // Without a display, the messages shown go to the error output.
    shown().clear();
    saved_print_ = rt_set_err_print_hook([](const char *text, int) {
      shown().emplace_back(text ? text : "");
      return 0;
    });
    hooked_ = true;
  }
  void TearDown() override {
    if (hooked_) rt_set_err_print_hook(saved_print_);
    fw::tm::reset();
    Base::TearDown();
  }
  static std::vector<std::string> &shown() {
    static std::vector<std::string> v;
    return v;
  }
  // Edits as a user would; the screen manager reports each change to the
  // transaction manager through its hook.
  static void type(const char *name, int occ, const char *text) { ASSERT_GE(sm_i_putfield(name, occ, text), 0); }
  // Deletes an occurrence of the detail arrays (synchronised by SELECT).
  static void delete_row(int occ) { ASSERT_GE(sm_i_doccur("oid", occ, 1), 0); }
  // The orders table (of one customer when cid is set), "oid:cid:item" rows
  // in key order.
  static std::vector<std::string> orders(const char *cid = nullptr) {
    for (int i = 1; i <= 6; ++i)
      for (const char *f : {"r_oid", "r_cid", "r_item"}) sm_i_putfield(f, i, "");
    std::string where = cid ? std::string(" WHERE cid = ") + cid : "";
    EXPECT_EQ(Base::run("DECLARE CURSOR rd FOR SELECT oid, cid, item FROM orders" + where + " ORDER BY oid"), 0);
    EXPECT_EQ(Base::run("WITH CURSOR rd ALIAS r_oid, r_cid, r_item"), 0);
    Base::run("WITH CURSOR rd EXECUTE");
    Base::run("CLOSE CURSOR rd");
    std::vector<std::string> out;
    for (int i = 1; i <= 6 && !Base::value("r_oid", i).empty(); ++i)
      out.push_back(Base::value("r_oid", i) + ":" + Base::value("r_cid", i) + ":" + Base::value("r_item", i));
    return out;
  }
  // The detail rows shown, "oid:item".
  static std::vector<std::string> items() {
    std::vector<std::string> out;
    for (int i = 1; i <= 4; ++i) out.push_back(Base::value("oid", i) + ":" + Base::value("item", i));
    return out;
  }

  // Select customer 1, change a detail row and add one, save; delete a row,
  // save; finish.
  void edit_save_delete_finish() {
    ASSERT_EQ(sm_tm_command("START tr cust"), 0);
    ASSERT_EQ(sm_i_putfield("cid", 1, "1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(Base::value("name"), "ann");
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
    EXPECT_EQ(tm_current_transaction(), nullptr);
    EXPECT_EQ(orders(), (std::vector<std::string>{"11:1:quill", "12:1:nib", "20:2:cup"}));
  }

  // Customer 3 has more orders than the arrays hold: CONTINUE brings the
  // rest, and an edit there is saved to its own row.
  void continue_past_the_arrays() {
    ASSERT_EQ(Base::run("RUN INSERT INTO customers VALUES (3, 'cy')"), 0);
    for (int k = 1; k <= 6; ++k) {
      std::string row = "RUN INSERT INTO orders VALUES (3" + std::to_string(k) + ", 3, 'i" + std::to_string(k) + "')";
      ASSERT_EQ(Base::run(row), 0) << row;
    }
    ASSERT_EQ(Base::run("COMMIT"), 0);
    ASSERT_EQ(sm_tm_command("START tr cust"), 0);
    ASSERT_EQ(sm_i_putfield("cid", 1, "3"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(items(), (std::vector<std::string>{"31:i1", "32:i2", "33:i3", "34:i4"}));
    ASSERT_EQ(sm_tm_command("CONTINUE ord"), 0);
    EXPECT_EQ(items(), (std::vector<std::string>{"35:i5", "36:i6", ":", ":"}));
    type("item", 2, "six");
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    EXPECT_EQ(orders("3"),
              (std::vector<std::string>{"31:3:i1", "32:3:i2", "33:3:i3", "34:3:i4", "35:3:i5", "36:3:six"}));
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
  }

  // A new detail row whose key another customer's order holds: the save
  // fails, nothing of it stays (the edit before it included), and the
  // message shown holds `expected`.
  void duplicate_key_refused(const std::string &expected) {
    ASSERT_EQ(sm_tm_command("START tr cust"), 0);
    ASSERT_EQ(sm_i_putfield("cid", 1, "1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    type("item", 1, "pencil");
    type("oid", 3, "20");
    type("ocid", 3, "1");
    type("item", 3, "dup");
    EXPECT_NE(sm_tm_command("SAVE"), 0);
    std::string last = shown().empty() ? "" : shown().back();
    EXPECT_NE(last.find(expected), std::string::npos) << last;
    EXPECT_EQ(orders(), (std::vector<std::string>{"10:1:pen", "11:1:ink", "20:2:cup"}));
  }

 private:
  rt_err_print_hook saved_print_ = nullptr;
  bool hooked_ = false;
};

}  // namespace fw::dbms::test

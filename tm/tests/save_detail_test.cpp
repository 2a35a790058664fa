// SAVE on an order with its lines: the lines a save inserted are saved rows
// from then on, so changing one and saving again updates it by its key
// instead of inserting it a second time.
#include <algorithm>
#include <string>
#include <vector>

#include "executive/exe_internal.h"
#include "executive/field_arrays.h"
#include "script/registry.h"
#include "tm/command.h"
#include "tm/tests/gen_fixture.h"

namespace fw::tm::test {
namespace {

fld_record *g_oid = nullptr, *g_cust = nullptr, *g_lid = nullptr, *g_loid = nullptr, *g_qty = nullptr;

// A select finds order 1 with its line 11; the common model does the rest.
int order_model(int event) {
  if (event != TM_SELECT) return TM_PROCEED;
  if (tm_key_text(TM_TV_NAME) == "ord") {
    edit_put_field_occ(g_oid, 1, "1");
    edit_put_field_occ(g_cust, 1, "ann");
  } else {
    edit_put_field_occ(g_lid, 1, "11");
    edit_put_field_occ(g_loid, 1, "1");
    edit_put_field_occ(g_qty, 1, "5");
  }
  sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, 1);
  return TM_OK;
}

class SaveDetail : public GenTest, public ::testing::WithParamInterface<const char *> {
 protected:
  void SetUp() override {
    GenTest::SetUp();
    reg_func_entry row{"order_model(i)", fw::script::reg_fn(&order_model), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0};
    int count = 1;
    sm_install(PROTO_FUNC, &row, &count);
    set(&s_->ext, {{DM_TRAN_MODEL, "order_model"}});
    ASSERT_EQ(dm_dbi6_init(), 0);
    const Props in_all = {{DM_INSELECT, "Y"}, {DM_ININSERT, "Y"}, {DM_INUPDATE, "Y"}};
    const Props key = {{DM_INSELECT, "Y"}, {DM_ININSERT, "Y"}};
    obj_table_view *ord = table("ord", "orders", {{DM_UPDATABLE, "Yes"}, {DM_PKEY, "oid"}});
    g_cust = cust_ = member(ord, "cust", "cust", in_all);
    g_oid = oid_ = member(ord, "oid", "oid", key, N_DIGIT);
    obj_table_view *lines = table("lines", "lines", {{DM_UPDATABLE, "Yes"}, {DM_PKEY, "lid"}});
    g_qty = qty_ = member(lines, "qty", "qty", in_all, N_DIGIT);
    g_loid = loid_ = member(lines, "loid", "oid", key, N_DIGIT);
    g_lid = lid_ = member(lines, "lid", "lid", key, N_DIGIT);
    named_link("ol", "ord", "lines", GetParam(), {"oid oid join"});
    fw::tm::reset();
    gen().statement_sink = sink;
    t_ = nullptr;
    ASSERT_EQ(sm_tm_command("START tr ord"), 0);
  }
  void TearDown() override {
    fw::script::registry_reset();
    GenTest::TearDown();
  }
  // Adds line `lid` of order 1 as occurrence `occ`.
  void add_line(int occ, const char *lid, const char *qty) {
    type(lid_, occ, lid);
    type(loid_, occ, "1");
    type(qty_, occ, qty);
  }
  // What a SAVE wrote, one "<verb> <table> <occurrence>" for each row
  // executed, in order; the text of the last statement sent for an update
  // goes to `update`.
  std::vector<std::string> save(std::string *update = nullptr) {
    sent().clear();
    EXPECT_EQ(sm_tm_command("SAVE"), 0);
    std::vector<std::string> rows;
    std::string declared;  // verb and table of the statement on the cursor
    for (const std::string &s : sent()) {
      auto at = s.find(" cursor for ");
      if (at != std::string::npos) {
        std::string body = s.substr(at + 12);
        if (body.rfind("insert into ", 0) == 0) body = "insert " + body.substr(12);
        if (body.rfind("delete from ", 0) == 0) body = "delete " + body.substr(12);
        declared = body.substr(0, body.find(' ', body.find(' ') + 1));
        if (update && body.rfind("update", 0) == 0) *update = body;
        continue;
      }
      auto open = s.find(" execute using ");
      if (open == std::string::npos) continue;
      auto bracket = s.find('[', open);
      rows.push_back(declared + " " + s.substr(bracket + 1, s.find(']', bracket) - bracket - 1));
    }
    return rows;
  }
  fld_record *oid_ = nullptr, *cust_ = nullptr, *lid_ = nullptr, *loid_ = nullptr, *qty_ = nullptr;
};

TEST_P(SaveDetail, ALineAddedToAFetchedOrderIsUpdatedByTheNextSave) {
  ASSERT_EQ(sm_tm_command("SELECT"), 0);
  add_line(2, "12", "3");
  // The order did not change: only the new line is written.
  EXPECT_EQ(save(), std::vector<std::string>{"insert lines 2"});
  type(qty_, 2, "4");
  std::string update;
  EXPECT_EQ(save(&update), std::vector<std::string>{"update lines 2"});
  EXPECT_NE(update.find("where lid = "), std::string::npos) << update;
}

TEST_P(SaveDetail, ALineOfANewOrderIsUpdatedByTheNextSave) {
  ASSERT_EQ(sm_tm_command("NEW"), 0);
  type(oid_, 1, "2");
  type(cust_, 1, "bob");
  add_line(1, "21", "1");
  add_line(2, "22", "2");
  EXPECT_EQ(save(), (std::vector<std::string>{"insert orders 1", "insert lines 1", "insert lines 2"}));
  type(qty_, 2, "7");
  std::string update;
  EXPECT_EQ(save(&update), std::vector<std::string>{"update lines 2"});
  EXPECT_NE(update.find("where lid = "), std::string::npos) << update;
  // A line added after that save is still a new row.
  add_line(3, "23", "3");
  EXPECT_EQ(save(), std::vector<std::string>{"insert lines 3"});
  // And a saved line deleted from the screen is deleted from the table. A
  // server view's arrays scroll with those of the view they serve (NEW
  // synchronised them): the order's row goes with it.
  ASSERT_EQ(sm_o_doccur(no(lid_), 1, 1), 1);
  const std::vector<std::string> deleted =
      std::string(GetParam()) == "srv" ? std::vector<std::string>{"delete orders -1", "delete lines -1"}
                                       : std::vector<std::string>{"delete lines -1"};
  EXPECT_EQ(save(), deleted);
}

INSTANTIATE_TEST_SUITE_P(LinkTypes, SaveDetail, ::testing::Values("seq", "srv"));

}  // namespace
}  // namespace fw::tm::test

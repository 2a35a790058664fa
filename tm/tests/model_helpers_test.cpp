// Helpers the transaction models call: the handling of a request, the
// database status check after a statement, and the failure text.
#include <string>

#include "dbms/db_props.h"
#include "dbms/dbm_state.h"
#include "dbms/dbms.h"
#include "dbms/manager.h"
#include "executive/window_stack.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_registry.h"
#include "screen/tests/screen_fixture.h"
#include "tm/layer_hooks.h"
#include "tm/tests/tm_fixture.h"

namespace fw::tm::test {
namespace {

enum { PR_SELECT_HANDLING = 1210, PR_INSERT_HANDLING = 1211, PR_UPDATE_HANDLING = 1212,
       PR_DELETE_HANDLING = 1213 };
enum { SQL = 0, INVOKE = 2, NOTHING = 3 };

class ModelHelpers : public TmTest {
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
    tv_ = tv_new(s_, nullptr);
    ext_edit_set_str(obj_ext_of(tv_), ED_NAMED, "A");
    t_ = transaction();
    ASSERT_NE(get_tv("A"), nullptr);
    t_->current_tv = t_->tv_list;
    id_ = obj_id_get(0, OBJ_TVIEW, tv_);
  }
  void TearDown() override {
    fw::tm::reset();
    fwtest::free_screen(s_);
    exe_set_current_screen(nullptr);
    fw::screen::ids_reset();
    fw::props::registry_reset();
    fw::dbms::reset();
    TmTest::TearDown();
  }
  bool traced_with(int code, const std::string &part) {
    for (auto &[c, text] : s().traced)
      if (c == code && text.find(part) != std::string::npos) return true;
    return false;
  }
  scr_record *s_ = nullptr;
  obj_table_view *tv_ = nullptr;
  tm_transaction *t_ = nullptr;
  int id_ = -1;
};

TEST_F(ModelHelpers, HandlingTellsTheModelWhetherToRunItsOwnSql) {
  ASSERT_GE(id_, 0);
  // Unset handling is SQL: the model goes on.
  EXPECT_EQ(sm_tm_handling(DM_SEL_FUNC_NAME), TM_PROCEED);
  EXPECT_EQ(sm_tm_handling(DM_INS_FUNC_NAME), TM_PROCEED);
  ASSERT_EQ(sm_prop_set_int(id_, PR_INSERT_HANDLING, NOTHING), 0);
  EXPECT_EQ(sm_tm_handling(DM_INS_FUNC_NAME), 0);
  // A save reaches a function only when one of its handlings invokes one.
  EXPECT_EQ(sm_tm_handling(DM_SAVE_FUNC_NAME), 0);
  EXPECT_TRUE(s().shown.empty());
  // Invoke with no function name: continue and save pass, others fail.
  ASSERT_EQ(sm_prop_set_int(id_, PR_SELECT_HANDLING, INVOKE), 0);
  EXPECT_EQ(sm_tm_handling(DM_CONTINUE_FUNC_NAME), 0);
  EXPECT_TRUE(s().shown.empty());
  EXPECT_EQ(sm_tm_handling(DM_SEL_FUNC_NAME), -1);
  EXPECT_EQ(s().shown.size(), 1u);
  // A named function that does not exist is reported as such.
  ASSERT_EQ(tm_prop_append(obj_ext_of(tv_), DM_SEL_FUNC_NAME, "no_such_function"), 0);
  s().shown.clear();
  EXPECT_EQ(sm_tm_handling(DM_SEL_FUNC_NAME), -1);
  ASSERT_EQ(s().shown.size(), 1u);
  EXPECT_NE(s().shown[0].find("no_such_function"), std::string::npos) << s().shown[0];
  EXPECT_NE(s().shown[0].find(sm_msg_get(SM_NOFUNC)), std::string::npos) << s().shown[0];
  EXPECT_NE(s().shown[0].find("for request"), std::string::npos) << s().shown[0];
  // A handling that cannot be read is no handling: the select still runs its
  // SQL instead of passing as done, and a save still calls nothing.
  fw::props::registry_reset();
  ASSERT_LT(sm_prop_get_int(id_, PR_SELECT_HANDLING), 0);
  EXPECT_EQ(sm_tm_handling(DM_SEL_FUNC_NAME), TM_PROCEED);
  EXPECT_EQ(sm_tm_handling(DM_SAVE_FUNC_NAME), 0);
}

TEST_F(ModelHelpers, TheStatusCheckCountsRowsAndLogsEngineErrors) {
  struct Case {
    long retcode;
    const char *rows;
    int event, want;
  } cases[] = {
      {0, "1", TM_TEST_ONE_ROW, 0},          {0, "2", TM_TEST_ONE_ROW, -1},
      {0, "0", TM_TEST_ONE_ROW, -1},         {0, "0", TM_TEST_SOME_ROWS, -1},
      {0, "3", TM_TEST_SOME_ROWS, 0},        {0, "0", TM_TEST_ERROR, 0},
      {DM_NO_MORE_ROWS, "0", TM_TEST_ERROR, 0}, {DM_END_OF_PROC, "5", TM_TEST_ONE_ROW, -1},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(dbm_var_set_int(DBM_VAR_RETCODE, 1, c.retcode), 0);
    ASSERT_EQ(dbm_var_set_str(DBM_VAR_ROWCOUNT, 1, c.rows), 0);
    EXPECT_EQ(sm_tm_dbi_checker(c.event), c.want) << c.retcode << " " << c.rows << " " << c.event;
  }
  // An engine error is logged with the four variables, then code -2 is set.
  s().traced.clear();
  ASSERT_EQ(dbm_var_set_int(DBM_VAR_RETCODE, 1, 53300), 0);
  ASSERT_EQ(dbm_var_set_str(DBM_VAR_RETMSG, 1, "bad"), 0);
  ASSERT_EQ(dbm_var_set_int(DBM_VAR_ENGERRCODE, 1, 942), 0);
  ASSERT_EQ(dbm_var_set_str(DBM_VAR_ENGERRMSG, 1, "no table"), 0);
  EXPECT_EQ(sm_tm_dbi_checker(TM_TEST_ERROR), -1);
  EXPECT_TRUE(traced_with(2, std::string(sm_msg_get(DM_TM_DBI_ERROR)) +
                                 " @dmretcode=53300, @dmretmsg=\"bad\", @dmengerrcode=942, @dmengerrmsg=\"no table\""));
}

TEST_F(ModelHelpers, TheFailureTextNamesThePreviousLevelAndEvent) {
  fw::tm::copy_name(t_->tv_list->hook_name, "a_hook");
  sm_tm_curinfo_store(TM_PREVIOUS_HOOK_IN_USE, nullptr, TM_UHOOK_PREV_IN_USE);
  sm_tm_curinfo_store(TM_PREVIOUS_EVENT, nullptr, TM_SELECT);
  EXPECT_EQ(sm_tm_failure_message(TM_NOTE_FAILURE, nullptr, "it broke"), 0);
  EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
  EXPECT_STREQ(sm_tm_pinquire(TM_MSG_TEXT), "hook function a_hook event TM_SELECT: it broke");
  EXPECT_TRUE(traced_with(2, "tmsubs: sm_tm_failure_message hook function a_hook [TM_SELECT])"));
  // With a caller the text follows it, the whole cut to 254 characters.
  t_->status = 0;
  fw::tm::set_heap_text(&t_->msg_text, nullptr);
  const std::string caller(300, 'c');
  EXPECT_EQ(sm_tm_failure_message(TM_NOTE_UNSUPPORTED, caller.c_str(), "tail"), 0);
  EXPECT_EQ(std::string(sm_tm_pinquire(TM_MSG_TEXT)), caller.substr(0, 252) + "ta");
  // Without a text the message's own text is taken.
  fw::tm::set_heap_text(&t_->msg_text, nullptr);
  EXPECT_EQ(sm_tm_failure_message(TM_NOTE_UNSUPPORTED, "model", nullptr), 0);
  EXPECT_EQ(std::string(sm_tm_pinquire(TM_MSG_TEXT)), std::string("model") + sm_msg_get(DM_TM_UNSUPPORTED));
  EXPECT_EQ(dm_tm_listing_sql(), 0);
}

}  // namespace
}  // namespace fw::tm::test

// TM commands on a customers/orders screen: parsing and mode rules, the
// events each verb raises, the walks below an empty select, the close and
// the save order, and the common model's statements.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "executive/exe_internal.h"
#include "script/registry.h"
#include "dbms/engine_libraries.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "tm/command.h"
#include "tm/screen_hook.h"
#include "tm/tests/gen_fixture.h"

namespace fw::tm::test {
namespace {

// What the recording transaction model saw: "<table view>:<event>".
struct Model {
  std::vector<std::string> events;
  int answer = TM_PROCEED;  // TM_OK keeps the common model out
  int rows = 0;             // rows a select finds (TM_OCC_COUNT after TM_SELECT)
  int fail_event = 0;       // an event the model fails, setting TM_VALUE to fail_value
  int fail_value = -1;
  std::string fail_tv;      // the table view it fails the event on; empty: every one
  int leave_event = 0;      // an event on cust on which the screen goes (another one is current)
  scr_record *elsewhere = nullptr;
};
Model &model() {
  static Model m;
  return m;
}
fld_record *g_cid = nullptr;  // the customers' key widget the recording model fills
int rec_model(int event) {
  if (event < 1000) model().events.push_back(tm_key_text(TM_TV_NAME) + ":" + std::to_string(event));
  if (event == model().leave_event && tm_key_text(TM_TV_NAME) == "cust") exe_set_current_screen(model().elsewhere);
  if (event == model().fail_event && (model().fail_tv.empty() || tm_key_text(TM_TV_NAME) == model().fail_tv)) {
    sm_tm_curinfo_store(TM_VALUE, nullptr, model().fail_value);
    sm_tm_curinfo_store(TM_PROPOSE_STATUS, nullptr, -1);
    return TM_OK;
  }
  if ((event == TM_SELECT || event == TM_VIEW) && model().answer == TM_OK) {
    bool root = tm_key_text(TM_TV_NAME) == "cust";
    if (root)
      for (int i = 1; i <= model().rows; ++i) edit_put_field_occ(g_cid, i, std::to_string(i).c_str());
    sm_tm_iset(TM_OCC_COUNT, root ? model().rows : 1);
  }
  return model().answer;
}

class Command : public GenTest {
 protected:
  void SetUp() override {
    GenTest::SetUp();
    model() = Model{};
    reg_func_entry row{"rec_model(i)", fw::script::reg_fn(&rec_model), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0};
    int count = 1;
    sm_install(PROTO_FUNC, &row, &count);
    set(&s_->ext, {{DM_TRAN_MODEL, "rec_model"}});
    ASSERT_EQ(dm_dbi6_init(), 0);
    cust_ = table("cust", "customers");
    ord_ = table("ord", "orders");
    other_ = table("other", "others");
    cid_ = member(cust_, "cid", "cid", {{DM_INSELECT, "Yes"}});
    g_cid = cid_;
    oid_ = member(ord_, "oid", "oid", {{DM_INSELECT, "Yes"}});
    named_link("co", "cust", "ord", "seq", {"cid = cid"});
    // The fixture's own transaction is not on this screen's commands.
    fw::tm::reset();
    gen().statement_sink = sink;
    t_ = nullptr;
  }
  void TearDown() override {
    fw::script::registry_reset();
    GenTest::TearDown();
  }
  static int run(const std::string &command) { return sm_tm_command(command.c_str()); }
  void start() {
    ASSERT_EQ(run("START tr cust"), 0);
    model().events.clear();
  }
  static std::vector<std::string> events() { return model().events; }
  std::string last_shown() { return s().shown.empty() ? "" : s().shown.back(); }
  obj_table_view *cust_ = nullptr, *ord_ = nullptr, *other_ = nullptr;
  fld_record *cid_ = nullptr, *oid_ = nullptr;
};

std::string ev(const char *tv, int event) { return std::string(tv) + ":" + std::to_string(event); }

TEST_F(Command, ParsingAndModeFailuresReturnTheirCodesAndShowTheirTexts) {
  start();
  // The code (-4, -10, -7) picks the message of the shown text; with a
  // transaction current the result is its TM_STATUS, -1 as proposed.
  struct Case {
    const char *command;
    int message;       // message the shown text carries
    const char *mode;  // mode part of the shown text
  };
  const std::string long_name(31, 'x');
  const Case cases[] = {
      {"SELECTX", DM_TM_NO_SUCH_CMD, ""},
      {"SELECT cust ", DM_TM_NO_SUCH_SCOPE, ""},
      {"SELECT cust TV_ALL", DM_TM_NO_SUCH_SCOPE, ""},
      {"SELECT other", DM_TM_NO_SUCH_TV, ""},
      {"COPY_FOR_VIEW cust", DM_TM_NO_SUCH_CMD, ""},
      {"NEW cust", DM_TM_CMD_MODE, "INITIAL_MODE"},
      {"SAVE", DM_TM_CMD_MODE, "INITIAL_MODE"},
      {"FETCH cust", DM_TM_CMD_MODE, "INITIAL_MODE"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    s().shown.clear();
    model().events.clear();
    EXPECT_EQ(run(c.command), -1);
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_INITIAL_MODE);
    EXPECT_TRUE(events().empty());
    const char *m = sm_msg_get(c.message);
    EXPECT_EQ(last_shown(), std::string("E:") + c.mode + " " + (m ? m : "") + " " + c.command);
  }
  // A name of 31 characters is cut to 30 before it is looked up.
  EXPECT_EQ(run("SELECT " + long_name), -1);
  const char *tv = sm_msg_get(DM_TM_NO_SUCH_TV);
  EXPECT_EQ(last_shown(), std::string("E: ") + (tv ? tv : "") + " SELECT " + long_name);
}

TEST_F(Command, AMinusSevenTextIsCutTo250Characters) {
  start();
  std::string command = "SAVE" + std::string(300, ' ');
  EXPECT_EQ(run(command), -1);
  EXPECT_EQ(last_shown().size(), 2 + 250u);
}

TEST_F(Command, VerbsAreReadInAnyCaseAndSelectRaisesItsEventsOnTheTree) {
  start();
  model().answer = TM_OK;
  model().rows = 2;
  EXPECT_EQ(run("select"), 0);
  EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
  EXPECT_EQ(events(), (std::vector<std::string>{ev("cust", TM_PRE_SELECT), ev("ord", TM_PRE_SELECT),
                                                ev("cust", TM_SELECT), ev("ord", TM_SELECT),
                                                ev("cust", TM_POST_SELECT), ev("ord", TM_POST_SELECT)}));
}

TEST_F(Command, AnEmptyRootSelectClearsTheTableViewsBelow) {
  start();
  model().answer = TM_OK;
  model().rows = 0;
  EXPECT_EQ(run("SELECT"), 0);
  auto e = events();
  EXPECT_NE(std::find(e.begin(), e.end(), ev("ord", TM_CLEAR)), e.end());
  EXPECT_EQ(std::find(e.begin(), e.end(), ev("ord", TM_SELECT)), e.end());
}

TEST_F(Command, SelectInViewModeWithATableViewNamedRunsAsView) {
  start();
  model().answer = TM_OK;
  model().rows = 1;
  ASSERT_EQ(run("VIEW"), 0);
  model().events.clear();
  EXPECT_EQ(run("SELECT ord TV_ONLY"), 0);
  EXPECT_EQ(events(),
            (std::vector<std::string>{ev("ord", TM_PRE_VIEW), ev("ord", TM_VIEW), ev("ord", TM_POST_VIEW)}));
  EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_VIEW_MODE);
}

TEST_F(Command, ForceCloseNeverAsksAndAnUnchangedTreeGetsNoQuery) {
  start();
  model().answer = TM_OK;
  model().rows = 1;
  ASSERT_EQ(run("SELECT"), 0);
  for (const char *verb : {"CLOSE", "FORCE_CLOSE"}) {
    SCOPED_TRACE(verb);
    ASSERT_EQ(run("SELECT"), 0);
    model().events.clear();
    EXPECT_EQ(run(verb), 0);
    auto e = events();
    EXPECT_EQ(std::count_if(e.begin(), e.end(), [](auto &x) { return x.find(":22") != std::string::npos; }), 0);
    bool close_raised = std::find(e.begin(), e.end(), ev("cust", TM_CLOSE)) != e.end();
    EXPECT_EQ(close_raised, std::string(verb) == "CLOSE");
    EXPECT_NE(std::find(e.begin(), e.end(), ev("cust", TM_DISCARD)), e.end());
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_INITIAL_MODE);
  }
}

TEST_F(Command, AFailedCloseTakesTheModeItsModelAsksForAndOnlyAVerbsOwnModeFallsBack) {
  struct Case {
    const char *command;
    int fail_event;
    int fail_value;
    int mode;  // the mode afterwards
  };
  const Case cases[] = {
      // The close before SELECT fails and asks for view mode: the verb ends there.
      {"SELECT", TM_POST_CLOSE, TM_VIEW_MODE, TM_VIEW_MODE},
      // SELECT took update mode itself and its POST_SELECT failed: back to the initial mode.
      {"SELECT", TM_POST_SELECT, -1, TM_INITIAL_MODE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fail_event);
    start();
    model().answer = TM_OK;
    model().rows = 1;
    ASSERT_EQ(run("SELECT"), 0);
    model().fail_event = c.fail_event;
    model().fail_value = c.fail_value;
    EXPECT_EQ(run(c.command), -1);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), c.mode);
    model().fail_event = 0;
    ASSERT_EQ(run("FINISH"), 0);
  }
}

// The result of an event never stops a request: a model failing TM_POST_CLOSE
// on cust still sees it raised on ord, in update mode with a table view
// named (where the styles are put back after it).
TEST_F(Command, AFailedPostCloseStillReachesTheTableViewsBelow) {
  start();
  model().answer = TM_OK;
  model().rows = 1;
  ASSERT_EQ(run("SELECT"), 0);
  ASSERT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
  model().fail_event = TM_POST_CLOSE;
  model().fail_tv = "cust";
  model().events.clear();
  EXPECT_EQ(run("CLOSE cust"), -1);
  auto e = events();
  std::vector<std::string> post;
  std::copy_if(e.begin(), e.end(), std::back_inserter(post),
               [](const std::string &x) { return x.size() > 3 && x.substr(x.size() - 3) == ":12"; });
  EXPECT_EQ(post, (std::vector<std::string>{ev("cust", TM_POST_CLOSE), ev("ord", TM_POST_CLOSE)}));
}

// A procedure run by an event may close the screen (a message box's close
// loop does too): the walk's links went with it, and the walk ends there
// instead of making a freed link current for the table views below.
TEST_F(Command, AWalkEndsWhenAnEventTookItsScreenAway) {
  start();
  model().answer = TM_OK;
  model().rows = 1;
  ASSERT_EQ(run("SELECT"), 0);
  scr_record *other = fwtest::new_screen("other", 24, 80);
  model().leave_event = TM_CLOSE;
  model().elsewhere = other;
  model().events.clear();
  run("CLOSE");
  exe_set_current_screen(s_);
  fwtest::free_screen(other);
  // Nothing after the event that took the screen: neither ord's close nor
  // a post-close on views whose links are gone.
  auto e = events();
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e.back(), ev("cust", TM_CLOSE)) << testing::PrintToString(e);
  EXPECT_EQ(std::find(e.begin(), e.end(), ev("ord", TM_CLOSE)), e.end());
}

TEST_F(Command, AStartWithoutATransactionNameFailsWithItsCodeAndTheCodesMessage) {
  // START is past its mode check: not a refused command, so no mode/command text.
  s().shown.clear();
  EXPECT_EQ(run("START"), -10);
  ASSERT_FALSE(s().shown.empty());
  EXPECT_EQ(last_shown().find("START"), std::string::npos);
  EXPECT_EQ(tm_current_transaction(), nullptr);
}

TEST_F(Command, FinishLeavesNoTransactionAndABusyCommandFailsWithMinusFive) {
  start();
  EXPECT_EQ(run("FINISH"), 0);
  EXPECT_EQ(tm_current_transaction(), nullptr);
  EXPECT_EQ(run("SELECT"), -1);
  state().command.busy = true;
  EXPECT_EQ(run("START tr cust"), -1);
  EXPECT_TRUE(state().command.busy);
  state().command.busy = false;
}

TEST_F(Command, TheCommonModelDeclaresAndRunsTheSelectAndANamedSaveNeverCommits) {
  start();
  sent().clear();
  EXPECT_EQ(run("SELECT"), 0);
  ASSERT_FALSE(sent().empty());
  // "default_cursor" starts taken: the first free name is dm_common_0.
  ASSERT_GE(sent().size(), 5u);
  EXPECT_EQ(std::vector<std::string>(sent().begin(), sent().begin() + 5),
            (std::vector<std::string>{"declare cursor dm_common_0", "with cursor dm_common_0 store ",
                                      "declare dm_common_0 cursor for select cust.cid from customers cust",
                                      "with cursor dm_common_0 alias cid", "with cursor dm_common_0 execute"}));
  // Nothing changed: a save runs no statement that changes data, and a
  // named save never commits.
  sent().clear();
  run("SAVE cust");
  EXPECT_EQ(std::count(sent().begin(), sent().end(), "commit"), 0);
}

TEST_F(Command, OnlyATableViewServingItselfGetsTheSelectSteps) {
  start();
  struct Case {
    const char *serving;
    int first_step;  // the first step pushed, 0 for none
  };
  const Case cases[] = {{"ord", 0}, {"cust", TM_GET_SEL_CURSOR}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.serving);
    sm_tm_clear_model_events();
    sm_tm_curinfo_store(TM_TV_NAME, "cust", 0);
    sm_tm_curinfo_store(TM_SV_NAME, c.serving, 0);
    sent().clear();
    EXPECT_EQ(dm_common_model(TM_SELECT), 0);
    EXPECT_EQ(sm_tm_pop_model_event(), c.first_step);
    EXPECT_TRUE(sent().empty());
    sm_tm_clear_model_events();
  }
}

TEST_F(Command, SettingsKeepOnlyTheirValues) {
  struct Case {
    int (*fn)(int);
    int in;
    int expect;      // the result
    int after;       // the value read afterwards with -1
  };
  const Case cases[] = {
      {sm_tm_synchronization, -1, 1, 1}, {sm_tm_synchronization, 0, 0, 0},
      {sm_tm_clear_no_select, 5, 1, 1},  {sm_tm_clear_no_select, 0, 1, 0},
      {dm_set_tm_clear_fast, 2, 9999, 9999}, {dm_set_tm_clear_fast, 1, 1, 1},
      {dm_set_primary_key_update, 1, 1, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.fn(c.in), c.expect);
    EXPECT_EQ(c.fn(-1), c.after);
  }
  EXPECT_EQ(sm_tm_update_pkey(), 1);
}

TEST_F(Command, ContinuationIsRefusedWithoutFetchDirectionsAndNamesTheCommand) {
  start();
  model().answer = TM_OK;
  ASSERT_EQ(run("SELECT"), 0);
  EXPECT_EQ(sm_tm_continuation_validity(1), -1);
  const char *m = sm_msg_get(DM_TM_BAD_CONTINUE);
  EXPECT_EQ(tm_key_text(TM_MSG_TEXT), std::string(m ? m : "") + " SELECT");
  EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
}

TEST_F(Command, TheDebuggerHookSeesEachCommandBeforeAndWhatItLeftAfter) {
  start();
  struct Case {
    const char *command;
    int result;
    const char *left;  // what the parse did not consume
  };
  const Case cases[] = {
      {"select cust TV_ONLY", 0, ""},
      // Refused before they run: the result is TM_STATUS.
      {"SELECT nope", -1, "nope"},
      {"BOGUS more words", -1, "more words"},
  };
  for (const Case &c : cases) {
    s().traced.clear();
    EXPECT_EQ(run(c.command), c.result) << c.command;
    ASSERT_GE(s().traced.size(), 2u) << c.command;
    EXPECT_EQ(s().traced.front(), (std::pair<int, std::string>{1, c.command}));
    EXPECT_EQ(s().traced.back(), (std::pair<int, std::string>{3, c.left}));
  }
}

TEST_F(Command, APendingRefreshFromLocalDataBlocksRunsBeforeTheCommand) {
  start();
  s_->sflags |= SF_ENTRY_PENDING;
  EXPECT_EQ(run("SELECT"), 0);
  EXPECT_EQ(s_->sflags & SF_ENTRY_PENDING, 0u);
}

}  // namespace
}  // namespace fw::tm::test

namespace fw::tm::test {
namespace {

// The transaction-processing entries reach scripts and model and engine
// libraries once the transaction manager has started.
TEST_F(Command, TransactionProcessingEntriesAreInstalled) {
  const std::pair<const char *, reg_func> entries[] = {
      {"sm_xa_begin", fw::script::reg_fn(&sm_xa_begin)},   {"sm_xa_commit", fw::script::reg_fn(&sm_xa_commit)},
      {"sm_xa_status", fw::script::reg_fn(&sm_xa_status)}, {"sm_xa_err_msg", fw::script::reg_fn(&sm_xa_err_msg)},
      {"sm_tp_exec", fw::script::reg_fn(&sm_tp_exec)},
  };
  for (const auto &[name, function] : entries) {
    reg_func_entry *row = reg_lookup(PROTO_FUNC, name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->function, function) << name;
  }
  EXPECT_EQ(dbm_tm_service(53), reinterpret_cast<void *>(&sm_tp_exec));
  EXPECT_EQ(dbm_tm_service(56), reinterpret_cast<void *>(&sm_xa_begin));
  EXPECT_EQ(dbm_tm_service(61), reinterpret_cast<void *>(&sm_xa_rollback));
  auto begin = reinterpret_cast<int (*)()>(dbm_tm_service(56));
  auto commit = reinterpret_cast<int (*)()>(dbm_tm_service(57));
  EXPECT_EQ(begin(), -1);
  EXPECT_EQ(commit(), -1);
  const dbm_service_vector *v = dbm_engine_vector();
  EXPECT_EQ(reinterpret_cast<int (*)(const char *)>(v->slots[43])("request"), 0);
  EXPECT_EQ(reinterpret_cast<int (*)()>(v->slots[56])(), sm_xa_in_tran());
  // No module answers the transaction-processing properties.
  EXPECT_EQ(sm_xa_status(), sm_prop_get_int(sm_prop_id_app(), PR_TP_TRAN_STATUS));
  EXPECT_STREQ(sm_xa_err_msg(), "");
}

}  // namespace
}  // namespace fw::tm::test

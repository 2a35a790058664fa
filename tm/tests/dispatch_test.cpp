// Dispatch of TM events over the hook function, the transaction model and
// the common model, with recording levels; the model-event stack; event names.
#include <string>
#include <vector>

#include "foundation/messages.h"
#include "screen/form_format.h"
#include "script/registry.h"
#include "tm/tests/tm_fixture.h"

namespace fw::tm::test {
namespace {

// What the recording levels saw and what they answer.
struct Calls {
  std::vector<std::string> seen;  // "hook:<event>" or "model:<event>"
  int hook_answer = TM_PROCEED;
  int model_answer = TM_PROCEED;
  int hook_push = 0;              // a code the hook pushes on its first call
};
Calls &calls() {
  static Calls c;
  return c;
}
int hook(int event) {
  calls().seen.push_back("hook:" + std::to_string(event));
  if (int code = calls().hook_push) {
    calls().hook_push = 0;
    sm_tm_push_model_event(code);
  }
  return calls().hook_answer;
}
int model(int event) {
  calls().seen.push_back("model:" + std::to_string(event));
  return calls().model_answer;
}

class Dispatch : public TmTest {
 protected:
  void SetUp() override {
    TmTest::SetUp();
    calls() = Calls{};
    tm_transaction *t = transaction();
    fw::tm::copy_name(t->model_name, "recording_model");
    v_ = table_view("tv1");
    fw::tm::copy_name(v_->hook_name, "recording_hook");
    v_->hook_fn = hook;
    v_->model_fn = model;
  }
  // The labels of the levels called, from the debugger hook's traces.
  std::vector<std::string> levels() {
    std::vector<std::string> out;
    for (auto &[code, text] : s().traced)
      if (code == 1) out.push_back(text.substr(0, text.find(" event")));
    return out;
  }
  tm_tv_info *v_ = nullptr;
};

TEST_F(Dispatch, AHandledEventStopsTheLowerLevelsButStartAndFinishReachAll) {
  calls().hook_answer = TM_OK;
  EXPECT_EQ(sm_tm_trans_model(TM_SAVE), 0);
  EXPECT_EQ(calls().seen, std::vector<std::string>{"hook:7"});
  EXPECT_EQ(levels(), std::vector<std::string>{"hook function recording_hook"});
  EXPECT_EQ(s().traced.back().first, 3);

  for (int event : {int(TM_START), int(TM_FINISH)}) {
    calls().seen.clear();
    s().traced.clear();
    EXPECT_EQ(sm_tm_trans_model(event), 0);
    // FINISH makes the common model give up both cursors: its steps follow.
    std::vector<std::string> seen{"hook:" + std::to_string(event), "model:" + std::to_string(event)};
    std::vector<std::string> lv{"hook function recording_hook", "transaction model recording_model",
                                "common model dm_common_model"};
    if (event == TM_FINISH) {
      seen.insert(seen.end(), {"hook:" + std::to_string(TM_GIVE_UP_SEL_CURSOR),
                               "hook:" + std::to_string(TM_GIVE_UP_SAVE_CURSOR)});
      lv.insert(lv.end(), 2, "hook function recording_hook");
    }
    EXPECT_EQ(calls().seen, seen);
    EXPECT_EQ(levels(), lv);
  }
  EXPECT_EQ(s().traced.front().second,
            std::string("hook function recording_hook event ") + sm_tm_event_name(TM_FINISH) + " table view tv1");
}

TEST_F(Dispatch, ProceedPassesTheEventDownAndTheCurrentRequestStaysTheCommands) {
  calls().model_answer = TM_OK;
  calls().hook_push = TM_SEL_GEN;
  EXPECT_EQ(sm_tm_trans_model(TM_SELECT), 0);
  // The pushed event runs after the levels of the first, with its own code.
  EXPECT_EQ(calls().seen, (std::vector<std::string>{"hook:1", "model:1", "hook:1034", "model:1034"}));
  EXPECT_EQ(sm_tm_inquire(TM_CURRENT_REQUEST), TM_SELECT);
  EXPECT_EQ(sm_tm_inquire(TM_PREVIOUS_EVENT), TM_SEL_GEN);
  EXPECT_EQ(sm_tm_inquire(TM_PREVIOUS_HOOK_IN_USE), TM_MODEL_PREV_IN_USE);
}

TEST_F(Dispatch, AnswersBecomePushedChecksAndAnUnknownAnswerIsAFailure) {
  calls().hook_answer = 5;
  calls().model_answer = TM_OK;
  EXPECT_EQ(sm_tm_trans_model(TM_VIEW), -1);
  // 5 is no answer: the arguments error is set and TM_NOTE_FAILURE runs.
  ASSERT_GE(calls().seen.size(), 2u);
  EXPECT_EQ(calls().seen[1], "hook:" + std::to_string(TM_NOTE_FAILURE));
  EXPECT_EQ(sm_tm_inquire(TM_EMSG_USED), 1);

  const int answers[][2] = {{TM_FAILURE, TM_NOTE_FAILURE},  {TM_CHECK, TM_TEST_ERROR},
                            {TM_CHECK_ONE_ROW, TM_TEST_ONE_ROW}, {TM_CHECK_SOME_ROWS, TM_TEST_SOME_ROWS},
                            {TM_UNSUPPORTED, TM_NOTE_UNSUPPORTED}};
  for (const auto &a : answers) {
    sm_tm_clear_model_events();
    EXPECT_EQ(sm_tm_checker(a[0]), 0);
    EXPECT_EQ(sm_tm_pop_model_event(), a[1]) << a[0];
    EXPECT_EQ(sm_tm_pop_model_event(), 0);
  }
}

TEST_F(Dispatch, AnEventThatPushesItselfIsALoop) {
  calls().hook_answer = TM_OK;
  calls().hook_push = TM_DELETE;
  EXPECT_EQ(sm_tm_trans_model(TM_DELETE), -1);
  EXPECT_EQ(calls().seen, std::vector<std::string>{"hook:26"});
  EXPECT_EQ(sm_tm_inquire(TM_EMSG_USED), 1);
  EXPECT_EQ(s().shown.back(), std::string("M:") + sm_msg_get(DM_TM_EVENT_LOOP));
}

TEST_F(Dispatch, WithoutANameALevelIsPassedOver) {
  v_->hook_name[0] = '\0';
  calls().model_answer = TM_OK;
  EXPECT_EQ(sm_tm_trans_model(TM_NEW), 0);
  EXPECT_EQ(calls().seen, std::vector<std::string>{"model:13"});
}

TEST_F(Dispatch, NamedLevelsThatDoNotExistAreReportedAsSuch) {
  v_->hook_fn = nullptr;
  v_->model_fn = nullptr;
  fw::tm::copy_name(v_->hook_name, "no_such_hook");
  // Any event but START and FINISH: the call's own failure, at each level
  // (a failed level passes the event on).
  EXPECT_EQ(sm_tm_trans_model(TM_CLEAR), -1);
  const std::string nofunc = std::string("M:") + sm_msg_get(SM_NOFILE);
  EXPECT_EQ(s().shown, (std::vector<std::string>{nofunc, nofunc}));
  // START and FINISH name what is missing, and every level is tried.
  s().shown.clear();
  state().current->status = 0;
  EXPECT_EQ(sm_tm_trans_model(TM_START), -1);
  const std::string start = sm_tm_event_name(TM_START);
  EXPECT_EQ(s().shown, (std::vector<std::string>{
                           std::string("M:") + sm_msg_get(DM_TM_NO_HOOK) + ":no_such_hook event " + start + " table view tv1",
                           std::string("M:") + sm_msg_get(DM_TM_NO_MODEL) + ":recording_model event " + start +
                               " table view tv1"}));
}

// An installed function named as the hook gets "name `event` " and its
// integer answer steers the dispatch as a C entry's would.
std::vector<std::string> g_named_calls;
int named_hook(const char *text) {
  g_named_calls.emplace_back(text);
  return TM_OK;
}

TEST_F(Dispatch, AHookCalledByNameGetsTheEventInItsCallText) {
  fw::script::registry_reset();
  g_named_calls.clear();
  reg_func_entry row{"named_hook", fw::script::reg_fn(named_hook), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  ASSERT_NE(sm_install(CONTROL_FUNC, &row, &count), nullptr);
  v_->hook_fn = nullptr;
  fw::tm::copy_name(v_->hook_name, "named_hook");
  EXPECT_EQ(sm_tm_trans_model(TM_SAVE), 0);
  EXPECT_EQ(g_named_calls, std::vector<std::string>{"named_hook `7` "});
  EXPECT_TRUE(calls().seen.empty());  // handled: the model is not called
  fw::script::registry_reset();
}

TEST_F(Dispatch, TheStackHoldsThirtyOneCodesAndLosesTheOldest) {
  for (int i = 1; i <= 31; ++i) EXPECT_EQ(sm_tm_push_model_event(2000 + i), 0);
  EXPECT_TRUE(s().traced.empty());
  EXPECT_EQ(sm_tm_push_model_event(2032), 2001);
  EXPECT_EQ(s().traced.size(), 1u);  // the warning
  for (int i = 32; i >= 2; --i) EXPECT_EQ(sm_tm_pop_model_event(), 2000 + i);
  EXPECT_EQ(sm_tm_pop_model_event(), 0);
  EXPECT_EQ(sm_tm_push_model_event(0), -1);
  sm_tm_push_model_event(7);
  sm_tm_clear_model_events();
  EXPECT_EQ(sm_tm_pop_model_event(), 0);
}

TEST(TmEvents, NamesAndCodes) {
  EXPECT_EQ(sm_tm_event("  tm_select"), TM_SELECT);
  EXPECT_EQ(sm_tm_event("TM_SAVE_ROLLBACK more"), TM_SAVE_ROLLBACK);
  EXPECT_EQ(sm_tm_event("TM_NO_SUCH"), 0);
  EXPECT_EQ(sm_tm_event(nullptr), 0);
  EXPECT_STREQ(sm_tm_event_name(TM_TEST_ERROR), "TM_TEST_ERROR");
  EXPECT_STREQ(sm_tm_event_name(4711), "4711");
  // Every code named reads back through its name.
  for (int code = 1; code < 1100; ++code) {
    std::string name = sm_tm_event_name(code);
    if (name != std::to_string(code)) { EXPECT_EQ(sm_tm_event(name.c_str()), code) << name; }
  }
}

}  // namespace
}  // namespace fw::tm::test

// Dispatch of TM events down the three levels: the table view's hook
// function, the transaction model and the common model. A level that
// handles an event stops it (except TM_START and TM_FINISH, which every
// level sees); a level can push further events, which run after it.
#include <cstring>
#include <string>

#include "dbms/manager.h"
#include "foundation/hooks/events.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "screen/form_format.h"
#include "script/registry.h"
#include "script/value.h"
#include "script/vorl_call.h"
#include "tm/tm_internal.h"

// Runs one event and then the events pushed while handling it, until the stack gives 0.
// sm_tm_trans_model drives the loop, hook_call offers the event to one level, through a function
// pointer or by name, and sm_tm_checker turns the answer into a level mark or a pushed event. They
// share the in_use bits of the current transaction: a mark left set means that the event was
// taken, a cleared one lets the next level see it. Failures end up in the transaction's status,
// which is the loop's answer.
extern "C" int dm_common_model(int event);

namespace {

using fw::tm::state;

const char *level_label(int level) {
  switch (level) {
    case TM_MODEL_IN_USE: return "transaction model";
    case TM_UHOOK_IN_USE: return "hook function";
    default: return "common model";
  }
}

// Replaces the mark of the running level (bits 0x13) and leaves the other bits, where the level of
// the previous event is kept. Level 0 means that the event is still open for the next level.
void set_level(tm_transaction *t, int level) { t->in_use = (t->in_use & ~0x13) | level; }

bool runs_everywhere(int event) { return event == TM_START || event == TM_FINISH; }

// The status variables a named level reads; the first failure's code.
int set_status_vars() {
  int rc = dbm_var_set_int(DBM_VAR_TM_OCC, 1, tm_key_int(TM_OCC));
  if (!rc) rc = dbm_var_set_int(DBM_VAR_TM_OCC_TYPE, 1, tm_key_int(TM_OCC_TYPE));
  if (!rc) rc = dbm_var_set_int(DBM_VAR_TM_POCC, 1, tm_key_int(TM_PARENT_OCC));
  if (!rc) rc = dbm_var_set_str(DBM_VAR_TM_SEL_CURSOR, 1, tm_key_text(TM_SV_SELECT_CURSOR).c_str());
  if (!rc) rc = dbm_var_set_str(DBM_VAR_TM_SAVE_CURSOR, 1, tm_key_text(TM_SAVE_CURSOR).c_str());
  return rc;
}

std::string trace_tail(const std::string &name, int event) {
  return name + " event " + sm_tm_event_name(event) + " table view " + tm_key_text(TM_TV_NAME);
}

void debugger(int subcode, const std::string &text) {
  if (exe_event_hook) exe_event_hook(EXE_EV_TM, subcode, const_cast<char *>(text.c_str()), 0);
}

// A level called by name: its failures as hook_call reports them.
void call_by_name(tm_transaction *t, int level, int event, const std::string &name, std::string &trace) {
  const char *caller = "tmsubs: hook_call";
  std::string text = name + " `" + std::to_string(event) + "` ";
  int value = 0, is_int = 0;
  int rc = tm_call_named(text.c_str(), &value, &is_int);
  // The three failure branches clear the level mark, so a level that could not be called does not
  // hold the event back from the next one.
  if (rc == SM_MALLOC) {
    set_level(t, 0);
    sm_tm_command_emsgset(caller, DM_TM_ERR_MALLOC);
  } else if ((rc == SM_NOFILE || rc == SM_NOFUNC) && runs_everywhere(event)) {
    set_level(t, 0);
    std::string shown = sm_msg_get(level == TM_UHOOK_IN_USE ? DM_TM_NO_HOOK : DM_TM_NO_MODEL);
    if (shown.size() < 253) shown += ":";
    shown += trace_tail(name, event);
    if (shown.size() > 253) shown.resize(253);
    sm_tm_command_msgset("tmsubs: sm_tm_trans_model", DM_TM_ERR_GENERAL, TM_EMSG, shown.c_str());
  } else if (rc != 0) {
    set_level(t, 0);
    tm_report_value(caller, DM_TM_GENERAL, rc, TM_ERROR);
    std::string shown = sm_msg_get(rc);
    sm_tm_command_msgset("tmsubs: sm_tm_trans_model", DM_TM_ERR_GENERAL, TM_EMSG, shown.c_str());
  } else if (!is_int) {
    // The call worked but gave no integer. The mark stays set here, so the event is not passed on.
    sm_tm_msg_error(caller, DM_TM_CALL_TYPE);
    sm_tm_command_errset(caller, DM_TM_ERR_GENERAL);
  } else {
    sm_tm_checker(value);
  }
  // The debugger hook may have been installed during the call; the trace that closes the call then
  // still gets its text.
  if (trace.empty() && exe_event_hook) trace = std::string(level_label(level)) + " " + trace_tail(name, event);
}

}  // namespace

extern "C" {

// Returns 0 or a message number. After a failed call a positive integer in the result is taken as
// the message, otherwise DM_TM_CALL_ERROR. After a good call is_int stays 0 unless the answer was
// an integer or a boolean, so test it before using value.
int tm_call_named(const char *text, int *value, int *is_int) {
  *value = 0;
  *is_int = 0;
  // An installed function or a script procedure; the answer is wanted as an integer.
  vorl_value result{};
  result.kind = VV_INT;
  int rc = vorl_call_named(text, &result);
  int message = 0;
  if (rc != 0) {
    message = result.kind == VV_INT && result.payload.i > 0 ? result.payload.i : DM_TM_CALL_ERROR;
  } else if (result.kind == VV_INT || result.kind == VV_BOOL) {
    *value = result.payload.i;
    *is_int = 1;
  }
  calc_value_free(&result);
  return message;
}

// Returns 0 whatever the answer was; the effect is in the mark and on the event stack. TM_OK
// leaves the mark set, TM_PROCEED clears it, and the remaining answers keep it and push a
// follow-up event, which is popped before those already waiting.
int sm_tm_checker(int result) {
  tm_transaction *t = state().current;
  switch (result) {
    case TM_OK: return 0;
    case TM_PROCEED:
      if (t) set_level(t, 0);
      return 0;
    case TM_FAILURE: sm_tm_push_model_event(TM_NOTE_FAILURE); return 0;
    case TM_CHECK: sm_tm_push_model_event(TM_TEST_ERROR); return 0;
    case TM_CHECK_ONE_ROW: sm_tm_push_model_event(TM_TEST_ONE_ROW); return 0;
    case TM_CHECK_SOME_ROWS: sm_tm_push_model_event(TM_TEST_SOME_ROWS); return 0;
    case TM_UNSUPPORTED: sm_tm_push_model_event(TM_NOTE_UNSUPPORTED); return 0;
    default:
      tm_report_value("tmsubs: sm_tm_checker", DM_BAD_ARGS, result, TM_ERROR);
      sm_tm_command_emsgset("tmsubs: sm_tm_checker", DM_TM_ERR_ARGS);
      sm_tm_push_model_event(TM_NOTE_FAILURE);
      return 0;
  }
}

int hook_call(int level, int event) {
  tm_transaction *t = state().current;
  if (!t) return 0;
  set_level(t, level);
  std::string name = tm_key_text(TM_HOOK);
  if (name.empty()) {
    set_level(t, 0);
    return 0;
  }
  // The mark is already set at this point, so after a failure here the lower levels are skipped,
  // except for the start and finish events.
  if (int rc = set_status_vars()) {
    tm_report_value("tmsubs: hook_call", DM_TM_INTERNAL, rc, TM_ERROR);
    sm_tm_command_errset("tmsubs: hook_call", DM_TM_ERR_GENERAL);
    return 0;
  }
  tm_tv_info *v = t->current_tv;
  // A null pointer, or no current table view, leads to the call by name further down.
  tm_level_fn fn = level == TM_MODEL_IN_USE ? (v ? v->model_fn : nullptr)
                   : level == TM_UHOOK_IN_USE ? (v ? v->hook_fn : nullptr)
                                              : dm_common_model;
  std::string trace;
  if (exe_event_hook) {
    trace = std::string(level_label(level)) + " " + trace_tail(name, event);
    debugger(1, trace);
  }
  if (fn) sm_tm_checker(fn(event));
  else call_by_name(t, level, event, name, trace);
  debugger(3, trace);
  return 0;
}

int sm_tm_trans_model(int event) {
  tm_transaction *t = state().current;
  if (!t) return -1;
  t->current_request = event;
  t->in_use &= 0x13;
  t->previous_event = 0;
  while (event != 0) {
    // An event equal to the one just run is reported and not dispatched, which stops a level that
    // keeps pushing its own event: 30 followed by 30 runs once.
    if (event == t->previous_event) {
      std::string text = sm_msg_get(DM_TM_EVENT_LOOP);
      sm_tm_command_msgset("tmsubs: sm_tm_trans_model", DM_TM_ERR_GENERAL, TM_EMSG, text.c_str());
    } else {
      hook_call(TM_UHOOK_IN_USE, event);
      if ((t->in_use & 0x13) == 0 || runs_everywhere(event)) hook_call(TM_MODEL_IN_USE, event);
      if ((t->in_use & 0x13) == 0 || runs_everywhere(event)) hook_call(TM_COMMON_IN_USE, event);
    }
    // Shifting by two moves the bits 0x13 to 0x4c, clear of the running mark, so a mark of 0x10 is
    // kept as 0x40.
    t->in_use = (t->in_use & 0x13) << 2;  // the level of this event becomes the previous one
    t->previous_event = event;
    event = sm_tm_pop_model_event();
  }
  return t->status;
}

}  // extern "C"

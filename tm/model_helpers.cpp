// Helpers the transaction models call: the table view's handling of a
// request, the database status check after a statement, the failure text
// of a failed level, and the road of generated statements to the manager.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dbms/dbms.h"
#include "dbms/manager.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "screen/form_format.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "script/registry.h"
#include "tm/sql_gen.h"
#include "tm/tm_internal.h"

namespace {

// Serves transaction models at three points of a request: choosing whether a table view's work
// goes to a named function or to the model's own SQL, checking database status after a statement,
// and composing the message of a failed level. Outcomes travel two ways, as a return code and as a
// status or message text stored in the manager's current information. The status check reads the
// database variables as they stand when it is called, so it belongs directly after the statement
// it judges.
enum { PV_HANDLING_SQL = 0, PV_HANDLING_SP = 1, PV_HANDLING_FUNC = 2, PV_HANDLING_NOTHING = 3 };
enum { PR_SELECT_HANDLING = 1210, PR_INSERT_HANDLING = 1211, PR_UPDATE_HANDLING = 1212, PR_DELETE_HANDLING = 1213 };

// A negative id means there is no current table view; it yields 0, the same value as
// PV_HANDLING_SQL, so the model keeps the work.
int handling_of(int obj_id, int property) { return obj_id < 0 ? 0 : sm_prop_get_int(obj_id, property); }

// The handling of a request: 0 nothing, -2 the model's own SQL, 2 a function.
int handling(int request, int obj_id) {
  // Results stay on the PV_HANDLING scale here; sm_tm_handling turns them into the codes its
  // callers see.
  switch (request) {
    case DM_SEL_FUNC_NAME: case DM_CONTINUE_FUNC_NAME: return handling_of(obj_id, PR_SELECT_HANDLING);
    case DM_INS_FUNC_NAME: return handling_of(obj_id, PR_INSERT_HANDLING);
    case DM_UPD_FUNC_NAME: return handling_of(obj_id, PR_UPDATE_HANDLING);
    case DM_DEL_FUNC_NAME: return handling_of(obj_id, PR_DELETE_HANDLING);
    case DM_SAVE_FUNC_NAME:
      // A save has no handling property of its own, so one function among the three is enough.
      // Values 0, 2, 0 give 2, while 0, 1, 0 give 3, which sm_tm_handling answers with 0.
      for (int p : {PR_INSERT_HANDLING, PR_UPDATE_HANDLING, PR_DELETE_HANDLING})
        if (handling_of(obj_id, p) == PV_HANDLING_FUNC) return PV_HANDLING_FUNC;
      return PV_HANDLING_NOTHING;
    default: return 0;
  }
}

std::string text_or_empty(const char *t) { return t ? t : ""; }

// Compares the whole value, not single bits, so anything other than exactly one of the two
// constants is labelled a common model.
const char *previous_label(int prev_bits) {
  if (prev_bits == TM_MODEL_PREV_IN_USE) return "transaction model";
  if (prev_bits == TM_UHOOK_PREV_IN_USE) return "hook function";
  return "common model";
}

}  // namespace

extern "C" {

// Answers 0 when nothing is left to do, TM_PROCEED when the model must supply the SQL, and -1
// after posting an error message.
int sm_tm_handling(int request) {
  void *tv = tm_current_tv_object();
  int obj_id = tv ? obj_id_get(0, OBJ_TVIEW, tv) : -1;
  // A save that no handling gives to a function answers 0; any handling
  // but a function or nothing, an unreadable one too, leaves the SQL to
  // the model.
  int h = handling(request, obj_id);
  if (h != PV_HANDLING_FUNC) return h == PV_HANDLING_NOTHING ? 0 : TM_PROCEED;
  // The request code doubles as the number of the property that holds the function's name.
  std::string name = text_or_empty(tm_tv_prop(tv, request, 0));
  int message = 0, value = 0;
  if (name.empty()) {
    // A function name is optional for continue and save, but its absence is an error for select,
    // insert, update and delete.
    if (request == DM_CONTINUE_FUNC_NAME || request == DM_SAVE_FUNC_NAME) return 0;
    message = DM_NO_NAME;
  } else {
    // Only an integer result of 0 is success. A call that could not be made is told apart from a
    // function that ran and returned the wrong type or a non-zero number.
    int result = 0, is_int = 0;
    int rc = tm_call_named(name.c_str(), &result, &is_int);
    if (rc == SM_MALLOC) message = SM_MALLOC;
    else if (rc == SM_NOFUNC || rc == SM_NOFILE) message = SM_NOFUNC;
    else if (rc != 0) message = DM_TM_INTERNAL, value = rc;
    else if (!is_int) message = DM_TM_CALL_TYPE2;
    else if (result == 0) return 0;
    else {
      message = DM_TM_INVOKE_ERROR;
      value = result;
      // The function's own result becomes the proposed status: a function returning 5 leaves 5
      // here and in the message, while the caller still gets -1.
      sm_tm_curinfo_store(TM_PROPOSE_STATUS, nullptr, result);
    }
  }
  // The type string must match the arguments passed to snprintf below: name, message, number,
  // event, table view.
  const char *format = msg_format(DM_TM_INVOKED_MSG, "ssdss",
                                  "Invoked function %s %s %0d for request %s, table view %s");
  std::string msg = sm_msg_get(message);
  std::string event = sm_tm_event_name(tm_key_int(TM_CURRENT_REQUEST));
  char text[256];
  std::snprintf(text, sizeof text, format, name.c_str(), msg.c_str(), value, event.c_str(),
                tm_key_text(TM_TV_NAME).c_str());
  sm_tm_command_msgset("tmsubs: sm_tm_handling", DM_TM_ERR_GENERAL, TM_EMSG, text);
  return -1;
}

int sm_tm_dbi_checker(int event) {
  const char *caller = "tmsubs: sm_tm_dbi_checker";
  long r = dbm_var_int(DBM_VAR_RETCODE, 1);
  // Running out of rows or reaching the end of a procedure is a normal finish, so the row count is
  // still tested afterwards.
  if (r == DM_NO_MORE_ROWS || r == DM_END_OF_PROC) r = 0;
  bool failed = false;
  if (r == 0 && (event == TM_TEST_ONE_ROW || event == TM_TEST_SOME_ROWS)) {
    // The count is compared as text. "0" fails both tests; "3" passes TM_TEST_SOME_ROWS but fails
    // TM_TEST_ONE_ROW.
    const char *rows = dbm_var_text(DBM_VAR_ROWCOUNT, 1);
    if (!rows) {
      sm_tm_command_errset(caller, DM_TM_ERR_GENERAL);
      return -1;
    }
    if (std::strcmp(rows, "0") == 0) {
      sm_tm_command_errset(caller, DM_TM_ERR_SOME_ROWS);
      failed = true;
    } else if (event == TM_TEST_ONE_ROW && std::strcmp(rows, "1") != 0) {
      sm_tm_command_errset(caller, DM_TM_ERR_ONE_ROW);
      failed = true;
    }
  }
  if (r != 0) {
    const char *code = dbm_var_text(DBM_VAR_RETCODE, 1);
    const char *msg = dbm_var_text(DBM_VAR_RETMSG, 1);
    const char *ecode = dbm_var_text(DBM_VAR_ENGERRCODE, 1);
    const char *emsg = dbm_var_text(DBM_VAR_ENGERRMSG, 1);
    // Building a std::string from a null pointer is undefined, so all four texts must be present
    // before they are joined.
    if (!code || !msg || !ecode || !emsg) {
      sm_tm_command_errset(caller, DM_TM_ERR_GENERAL);
      return -1;
    }
    std::string text = std::string(sm_msg_get(DM_TM_DBI_ERROR)) + " @dmretcode=" + code + ", @dmretmsg=\"" + msg +
                       "\", @dmengerrcode=" + ecode + ", @dmengerrmsg=\"" + emsg + "\"";
    sm_tm_error(caller, text.c_str(), nullptr, TM_ERROR);
    sm_tm_command_errset(caller, DM_TM_ERR_DBI);
    failed = true;
  }
  return failed ? -1 : 0;
}

// Returns 0 even though it records a failure; the failure itself travels as the proposed status -1
// and the proposed message text.
int sm_tm_failure_message(int event, const char *caller, const char *text) {
  sm_tm_curinfo_store(TM_PROPOSE_STATUS, nullptr, -1);
  int message = event == TM_NOTE_FAILURE ? DM_TM_HOOK_MODEL_ERROR : DM_TM_UNSUPPORTED;
  const char *label = previous_label(tm_key_int(TM_PREVIOUS_HOOK_IN_USE));
  std::string body = text && *text ? text : sm_msg_get(message);
  std::string buffer;
  if (caller && *caller) {
    // The cap of 252 together with the final cut at 254 leaves room for at least two characters of
    // the body.
    buffer.assign(caller, std::min<size_t>(std::strlen(caller), 252));
    sm_tm_msg_error(buffer.c_str(), message);
  } else {
    // With no caller given, blame falls on the previous hook and its event, as the manager's keys
    // recorded them.
    std::string prev = tm_key_text(TM_PREVIOUS_HOOK);
    std::string prev_event = sm_tm_event_name(tm_key_int(TM_PREVIOUS_EVENT));
    std::string reported = std::string("tmsubs: sm_tm_failure_message ") + label + " " + prev + " [" + prev_event + "])  ";
    sm_tm_msg_error(reported.c_str(), message);
    buffer = std::string(label) + " " + prev + " event " + prev_event + ": ";
  }
  buffer += body;
  if (buffer.size() > 254) buffer.resize(254);
  sm_tm_curinfo_store(TM_PROPOSE_MSG_TEXT, buffer.c_str(), 0);
  return 0;
}

int sm_tm_dbms(const char *statement) {
  // When a sink is set it receives the statement instead of the database, and its return value
  // goes back as if the statement had run.
  if (auto sink = fw::tm::gen().statement_sink) return sink(statement);
  return dm_dbms(statement);
}

int dm_tm_listing_sql(void) { return 0; }

}  // extern "C"

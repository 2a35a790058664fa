// TM error reporting: the one reporting routine, the message helpers and the
// recording of a TM code for the running command.
#include <cstdio>
#include <string>

#include "dbms/dbms.h"
#include "foundation/hooks/events.h"
#include "foundation/hooks/messages.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "tm/tm_internal.h"

namespace fw::tm {
// The log's half of sm_tm_error (error_log.cpp).
void log_append(const char *caller, const char *text, const char *user, int severity);
}  // namespace fw::tm

namespace {

using fw::tm::state;

// Message of each TM code, -1 first.
const int kCodeMessages[] = {
    DM_TM_GENERAL, DM_TM_DBI_ERROR, SM_MALLOC, DM_BAD_CMD, DM_TM_IN_PROGRESS,
    DM_TM_NO_TRANSACTION, DM_TM_BAD_MODE, DM_TM_CANNOT_GEN_SQL, DM_TM_CANNOT_EXEC_SQL,
    DM_BAD_ARGS, DM_MODALITY_NOT_FOUND, DM_NO_CHILD, DM_NO_PARENT, DM_MAX_DEPTH,
    DM_TM_COL_NOT_FOUND, DM_TM_TV_INVALID, DM_TM_TBLNAME, DM_TM_PRIMARY_KEY, DM_TM_BAD_MEMBER,
    DM_TM_INCOMPLETE_KEY, DM_TM_ONE_ROW, DM_TM_SOME_ROWS, DM_TM_WRONG_FORM, DM_TM_VC_FIELD,
    DM_TM_VC_DATE, DM_TM_VC_TYPE};

// A number without a text gives an empty string, so callers can append to the result without a
// null check.
std::string message_text(int number) {
  const char *t = sm_msg_get(number);
  return t ? t : "";
}

// Message 0 and DM_TM_ALREADY are dropped silently, as in sm_tm_msg_count_error; neither reaches
// the log or the user.
int report_message(const char *caller, int message, int severity) {
  if (message == 0 || message == DM_TM_ALREADY) return 0;
  std::string text = message_text(message);
  return sm_tm_error(caller, text.c_str(), nullptr, severity);
}

// TM_PROPOSE_STATUS and TM_PROPOSE_MSG_TEXT: they take only while the target is unset.
void propose_status(int status) {
  // The first failure wins: once the status is nonzero, later proposals leave it alone.
  tm_transaction *t = state().current;
  if (t && t->status == 0) t->status = status;
}
// An empty text counts as unset, so it can still be replaced.
void propose_text(const char *text) {
  tm_transaction *t = state().current;
  if (t && (!t->msg_text || !*t->msg_text)) fw::tm::set_heap_text(&t->msg_text, text);
}

}  // namespace

extern "C" {

// Sends one report to up to three places: the debugger hook, the user and the log file. Null parts
// are left out of the debugger's line, and a null text is not shown to the user. It does not touch
// the transaction's status; sm_tm_command_msgset does that.
int sm_tm_error(const char *caller, const char *text, const char *user, int severity) {
  if (exe_event_hook) {
    std::string joined;
    for (const char *part : {caller, text, user})
      if (part) joined.append(part).append(" ");
    std::string line = joined + " " + std::to_string(severity);
    exe_event_hook(EXE_EV_TM, severity >= TM_ERROR ? 2 : 4, const_cast<char *>(line.c_str()), 0);
  }
  if (severity >= TM_EMSG && text) sm_emsg(text);
  fw::tm::ErrorLog &log = state().log;
  // With suppress at 0 everything is logged. Otherwise the severity must be above it: with
  // suppress at 2, severity 2 is left out and 3 is written.
  if (!log.file.empty() && (log.suppress == 0 || severity > log.suppress))
    fw::tm::log_append(caller, text, user, severity);
  return 0;
}

int sm_tm_msg_error(const char *caller, int message) { return report_message(caller, message, TM_ERROR); }

int sm_tm_msg_emsg(const char *caller, int message) { return report_message(caller, message, TM_EMSG); }

int sm_tm_msg_count_error(const char *caller, int message, int count) {
  if (message == 0 || message == DM_TM_ALREADY) return 0;
  std::string text = message_text(message) + " " + std::to_string(count);
  return sm_tm_error(caller, text.c_str(), nullptr, TM_ERROR);
}

int tm_report_value(const char *caller, int message, int value, int severity) {
  std::string text = message_text(message) + " " + std::to_string(value);
  return sm_tm_error(caller, text.c_str(), nullptr, severity);
}

// Code -1 is at index 0, so -3 reads index 2, SM_MALLOC. The range test must follow the table's 26
// rows; a code beyond them, such as the -27 of sm_tm_sqlgen_check, gives null.
const char *tm_error_message(int code) {
  if (code > -1 || code < -26) return nullptr;
  return sm_msgfind(kCodeMessages[-code - 1]);
}

// Records a failure on the current transaction and reports it. The code serves to find a text when
// none is given; the status proposed is -1 whichever code came in. Returns the transaction's
// status, or 0 without a transaction.
int sm_tm_command_msgset(const char *caller, int code, int severity, const char *text) {
  std::string t = text ? text : "";
  if (t.empty()) {
    const char *m = tm_error_message(code);
    if (m) t = m;
  }
  if (t.empty() || (severity != TM_ERROR && severity != TM_EMSG)) {
    // A code without a text still reaches the user, naming the code and the caller.
    std::string shown = message_text(DM_BAD_ARGS) + " " + std::to_string(code) + " " + (caller ? caller : "");
    if (shown.size() > 255) shown.resize(255);
    sm_tm_error("tmsubs: sm_tm_command_msgset", shown.c_str(), nullptr, TM_EMSG);
  } else {
    tm_transaction *tr = state().current;
    if (severity == TM_ERROR) {
      // The text has to be proposed before the status. This test wants a status of 0, so after
      // propose_status(-1) the first failure's text would be lost.
      if (tr && tr->status == 0) propose_text(t.c_str());
    } else if (tr) {
      // A TM_EMSG text is shown by sm_tm_error below, so the transaction gets a flag here instead
      // of the text.
      tr->flags |= TMF_EMSG_USED;
    }
    propose_status(-1);
    sm_tm_error(caller, t.c_str(), nullptr, severity);
  }
  tm_transaction *tr = state().current;
  return tr ? tr->status : 0;
}

int sm_tm_command_errset(const char *caller, int code) {
  return sm_tm_command_msgset(caller, code, TM_ERROR, nullptr);
}

int sm_tm_command_emsgset(const char *caller, int code) {
  return sm_tm_command_msgset(caller, code, TM_EMSG, nullptr);
}

// Brings message numbers and TM codes to one TM code: SM_MALLOC and -3 both give -3, whose row in
// kCodeMessages is SM_MALLOC again. An unknown value is reported and recorded, and becomes -1.
int sm_tm_sqlgen_check(int value) {
  switch (value) {
    case 0: return 0;
    case SM_MALLOC: case -3: return -3;
    case DM_BAD_ARGS: case -10: return -10;
    case DM_MAX_DEPTH: case -14: return -14;
    case DM_NO_PARENT: case -13: return -13;
    case DM_NO_CHILD: case -12: return -12;
    case DM_TM_BAD_MODE: case -7: return -7;
    case DM_TM_INTERNAL: return -1;
    case DM_TM_BAD_MEMBER: case -19: return -19;
    case DM_TM_TV_INVALID: case -16: return -16;
    case DM_TM_COL_NOT_FOUND: case -15: return -15;
    case DM_TM_TBLNAME: case -17: return -17;
    case DM_TM_PRIMARY_KEY: case -18: return -18;
    case DM_TM_INCOMPLETE_KEY: case -20: return -20;
    case DM_TM_OJ_UNSUPPORTED: case DM_TM_OJ_ILLEGAL: return -27;
    case -4: case -5: case -6: case -8: case -9: case -11: case -23: return value;
    // A plain -1 becomes -2, the code whose message is DM_TM_DBI_ERROR; -1 itself is what
    // DM_TM_INTERNAL and unknown values give.
    case -1: return -2;
    default: break;
  }
  sm_tm_msg_count_error("tmsubs: sm_tm_sqlgen_check", DM_BAD_ARGS, value);
  sm_tm_command_errset("tmsubs: sm_tm_sqlgen_check", DM_TM_ERR_ARGS);
  return -1;
}

// The three known failures are reported here but not recorded on the transaction; the caller gets
// their TM code, for example -11 for DM_MODALITY_NOT_FOUND.
int sm_tm_modalities_check(int value) {
  const char *caller = "tmsubs: sm_tm_modalities_check";
  switch (value) {
    case 0: return 0;
    case SM_MALLOC: sm_tm_msg_error(caller, SM_MALLOC); return -3;
    case DM_MODALITY_NOT_FOUND: sm_tm_msg_error(caller, DM_MODALITY_NOT_FOUND); return -11;
    case DM_TM_BAD_MODE: sm_tm_msg_error(caller, DM_TM_BAD_MODE); return -7;
    default: break;
  }
  // Another number that has a message text is recorded on the transaction with that text; one
  // without is just reported. Both return -1.
  if (const char *text = sm_msgfind(value)) {
    std::string copy = text;
    sm_tm_command_msgset(caller, DM_TM_ERR_GENERAL, TM_ERROR, copy.c_str());
  } else {
    sm_tm_msg_count_error(caller, DM_BAD_ARGS, value);
  }
  return -1;
}

}  // extern "C"

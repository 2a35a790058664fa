// What a statement leaves behind: engine errors and warnings by slot, the
// status variables and fields, the ONEXIT and ONERROR handlers, the error box.
#include <cstdio>
#include <cstring>
#include <string>

#include "dbms/dbm_state.h"
#include "display/display.h"
#include "foundation/messages.h"

using namespace fw::dbms;

namespace {

// Slots run from 1 to err_slots and then start again, so with 3 slots the fourth error overwrites
// slot 1. The variables and the ERROR fields share the slot number, which keeps code, state and
// text of one error together.
void record_engine_error(dbm_engine *e) {
  State &s = state();
  s.err_slot = s.err_slot + 1 > e->err_slots ? 1 : s.err_slot + 1;
  int slot = s.err_slot;
  dbm_var_set_int(DBM_VAR_ENGERRCODE, slot, e->err_code);
  dbm_var_set_int(DBM_VAR_ENGERRDESC, slot, e->err_code2);
  if (e->err_state_slots > 0) dbm_var_set_str(DBM_VAR_ERRSQLSTATE, slot, e->err_state);
  if (e->err_code2 != -1) {
    char code[32];
    std::snprintf(code, sizeof code, "%06ld:%06d", long(e->err_code), int(e->err_code2));
    // A second number other than -1 is joined to the first: 942 and 7 give "000942:000007". Two
    // 32-bit values with signs, the colon and the null need 24 bytes at most.
    put_status_field(s.error_code_field, slot, code);
  } else {
    put_status_field_int(s.error_code_field, slot, e->err_code);
  }
  put_status_field(s.error_msg_field, slot, e->err_text);
  dbm_var_set_str(DBM_VAR_ENGERRMSG, slot, e->err_text);
  // Back to the "none" values once copied; otherwise a later error that sets only its code would
  // be shown with this one's second number and text.
  e->err_code = 0;
  e->err_code2 = -1;
  e->err_text = nullptr;
}

void record_engine_warning(dbm_engine *e) {
  State &s = state();
  // Slot 0 means no warning has been recorded since the slot was last reset, so what an earlier
  // statement left in the fields goes first.
  if (s.warn_slot == 0) {
    put_status_field(s.warn_code_field, 1, "");
    put_status_field(s.warn_msg_field, 1, "");
  }
  if (e->caps & DBM_CAP_WARNING_BITS) {
    if (e->warn_state_slots > 0) dbm_var_set_str(DBM_VAR_WARNSQLSTATE, 1, e->warn_state);
    // Here the slot is the bit number plus one: warn_code 5 has bits 0 and 2, which puts "W" in
    // slots 1 and 3 and empties the variable's other six.
    for (int b = 0; b < 8; ++b) {
      if (e->warn_code & (1 << b)) {
        put_status_field(s.warn_code_field, b + 1, "W");
        dbm_var_set_str(DBM_VAR_ENGWARNCODE, b + 1, "W");
      } else {
        dbm_var_set_str(DBM_VAR_ENGWARNCODE, b + 1, "");
      }
    }
    // Later warnings of the call no longer empty the fields.
    if (s.warn_slot == 0) s.warn_slot = 1;
    return;
  }
  s.warn_slot = s.warn_slot + 1 >= e->msg_slots ? 1 : s.warn_slot + 1;
  int slot = s.warn_slot;
  dbm_var_set_str(DBM_VAR_WARNSQLSTATE, slot, e->warn_state);
  put_status_field_int(s.warn_code_field, slot, e->warn_code);
  dbm_var_set_int(DBM_VAR_ENGWARNCODE, slot, e->warn_code);
  put_status_field(s.warn_msg_field, slot, e->warn_text);
  dbm_var_set_str(DBM_VAR_ENGWARNMSG, slot, e->warn_text);
  e->warn_code = 0;
  e->warn_code2 = -1;
  e->warn_text = nullptr;
}

// The engine's own words for "no more rows" into the ERROR fields.
void native_no_rows(dbm_engine *e, const char *message) {
  State &s = state();
  // Code and text are asked for separately, each only when the engine left none of its own and a
  // field is there to receive it.
  if (e->err_code == 0 && s.error_code_field[0]) {
    // A writable copy, since the engine gets a non-const pointer and may answer in place or point
    // io_arg elsewhere.
    char code[] = "100";
    e->io_arg = code;
    if (dbm_call_support(DBM_OP_NO_ROWS_CODE) == 0 && e->io_arg)
      put_status_field(s.error_code_field, 1, static_cast<const char *>(e->io_arg));
  }
  if ((!e->err_text || !*e->err_text) && s.error_msg_field[0]) {
    std::string text = message;
    e->io_arg = text.data();
    if (dbm_call_support(DBM_OP_NO_ROWS_MESSAGE) == 0 && e->io_arg)
      put_status_field(s.error_msg_field, 1, static_cast<const char *>(e->io_arg));
  }
  // Both buffers are locals, so the engine record must not keep a pointer to them.
  e->io_arg = nullptr;
}

void engine_return(dbm_engine *e) {
  State &s = state();
  dbm_cursor *c = e->cur_cursor;
  if (!c) return;
  // Cleared before the call because io_len, not the call's result, tells whether the engine
  // supplied a value; a leftover 1 would pass off an old one as new.
  e->eng_return = 0;
  e->io_len = 0;
  e->io_arg = c->priv;
  dbm_call_support(DBM_OP_ENGINE_RETURN);
  e->io_arg = nullptr;
  if (e->io_len == 1) {
    dbm_var_set_int(DBM_VAR_ENGRETURN, 1, e->eng_return);
    put_status_field_int(s.return_field, 1, e->eng_return);
  } else {
    dbm_var_set_str(DBM_VAR_ENGRETURN, 1, "");
    put_status_field(s.return_field, 1, "");
  }
}

// The error box: the message system's error prefix becomes the text of
// DM_ERROR while it shows. False when the text could not be built.
bool show_error_box(int code) {
  State &s = state();
  std::string text;
  // Built before the prefix is touched, so this early return has nothing to restore.
  if (!error_box_text(code, masked_statement(), text)) return false;
  const char *saved = mline_error_prefix_override();
  // Copied because setting the new prefix may invalidate the pointer; null is kept apart from
  // empty text and restored as null.
  std::string keep = saved ? saved : "";
  mline_set_error_prefix(sm_msg_get(DM_ERROR));
  s.ui.show_error(text.c_str());
  mline_set_error_prefix(saved ? keep.c_str() : nullptr);
  return true;
}

// Codes that end a statement normally; they never reach ONERROR or the error box.
bool outcome(int code) { return code == 0 || code == DM_NO_MORE_ROWS || code == DM_END_OF_PROC; }

}  // namespace

extern "C" {

void dbm_record_error(int kind) {
  dbm_engine *e = state().current;
  if (!e) return;
  if (kind == 4) record_engine_error(e);
  else record_engine_warning(e);
}

int dbm_handle_result(int code) {
  State &s = state();
  // The password stretch serves every copy of the statement this handling
  // makes; the next statement starts without one.
  struct Forget {
    // Runs on every return path, after any handler or error box in this call has finished.
    ~Forget() { dbm_note_password(-1, 0); }
  } forget;
  dbm_reset_handler_state();
  if (code == -1) return -1;
  if (code == 1) return 0;
  std::string message = code == 0 ? "" : sm_msg_get(code);
  dbm_var_set_int(DBM_VAR_RETCODE, 1, code);
  dbm_var_set_str(DBM_VAR_RETMSG, 1, message.c_str());
  dbm_engine *e = s.current;
  if (e) {
    if (code == DM_NO_MORE_ROWS) native_no_rows(e, message.c_str());
    dbm_var_set_int(DBM_VAR_WARNCODE, 1, e->warn_msgno);
    dbm_var_set_str(DBM_VAR_WARNMSG, 1, e->warn_msgno ? sm_msg_get(e->warn_msgno) : "");
    dbm_var_set_int(DBM_VAR_ROWCOUNT, 1, e->row_count);
    dbm_var_set_int(DBM_VAR_SERIAL, 1, e->serial);
    put_status_field_int(s.count_field, 1, e->row_count);
    put_status_field_int(s.serial_field, 1, e->serial);
  }
  put_status_field_int(s.retvar_code_field, 1, code);
  put_status_field(s.retvar_msg_field, 1, message.c_str());
  // A program that named a RETVAR field gets the code there, so the box stays away; an ONERROR
  // handler is still called.
  bool suppress = s.retvar_code_field[0] || s.retvar_msg_field[0];
  if (e) engine_return(e);

  int value = 0;
  // Handlers run only after the variables and fields above are set, so they can read this
  // statement's outcome.
  bool onexit = s.handlers[CTX_ONEXIT].action != ACT_STOP;
  if (onexit) {
    value = run_handler(CTX_ONEXIT);
    suppress = true;
  }
  call_event_hook();
  if (outcome(code)) return value;

  // Without ONEXIT an error yields -1; with it, the handler's value stands, so an ONEXIT returning
  // 5 makes the result 5 unless ONERROR decides otherwise.
  if (!onexit) value = -1;
  const Handler &onerror = s.handlers[CTX_ONERROR];
  if (onerror.action == ACT_CALL || onerror.action == ACT_VORL) return run_handler(CTX_ONERROR);
  bool dialog_quiet = s.dialogs_running && (code == DM_NATIVE_NO_SUPPORT || code == DM_NATIVE_CANCEL);
  if (!dialog_quiet && !suppress && !show_error_box(code)) return -1;
  // CONTINUE changes only the result: the box has been shown by now unless suppressed, and a box
  // that could not be built has already returned -1.
  if (onerror.action == ACT_CONTINUE) return 0;
  return value;
}

}  // extern "C"

// DBMS event handlers (ONENTRY, ONEXIT, ONERROR), the transaction trace box
// and the event hook.
#include <cstring>
#include <string>

#include "dbms/dbm_state.h"
#include "display/message_box.h"
#include "foundation/os/os.h"
#include "script/value.h"
#include "script/vorl_call.h"

using namespace fw::dbms;

namespace {

// Runs what surrounds a database statement: a trace box and the entry handler before it, and an
// event hook that is given the elapsed time. run_handler builds the call text, runs it and leaves
// the context and result in the shared State, where dbm_last_handler_result finds them.
// onentry_handling must come before call_event_hook, because it records the start time the hook
// reports.
constexpr int kOkAll = 7;  // SM_MB_OKALL: OK and OK to all

// The statement as one backquoted argument of a call text. Colons are
// doubled (the call text is colon-expanded), backquotes and backslashes get
// a backslash, so no statement text can end the argument early; the
// 255-character limit never splits an escape.
std::string quoted_statement(const std::string &stmt) {
  std::string out;
  for (char c : stmt) {
    char piece[3] = {c, 0, 0};
    if (c == ':') piece[1] = ':';
    else if (c == '`' || c == '\\') piece[0] = '\\', piece[1] = c;
    size_t n = piece[1] ? 2 : 1;
    if (out.size() + n > size_t(kHandlerMax)) break;
    out.append(piece, n);
  }
  return out;
}

}  // namespace

namespace fw::dbms {

// For handler text log_it, statement SELECT 1, engine main and context 0 this gives log_it `SELECT
// 1` "main" 0.
std::string handler_call_text(int context) {
  State &s = state();
  std::string out = s.handlers[context].text;
  out += " `";
  out += quoted_statement(masked_statement());
  out += "` \"";
  out += s.current ? s.current->name : "UNDEFINED";
  out += "\" ";
  out += std::to_string(context);
  return out;
}

int run_handler(int context) {
  State &s = state();
  Handler &h = s.handlers[context];
  int result = 0;
  if (h.action == ACT_VORL || h.action == ACT_CALL) {
    std::string call = handler_call_text(context);
    if (h.action == ACT_VORL) {
      result = sm_vorlcall(call.c_str());
    } else if (h.has_row) {
      // Works on a copy, so the stored row never points at the local call text, which is gone
      // after this function.
      reg_func_entry row = h.row;
      row.name = call.c_str();
      result = reg_invoke(CONTROL_FUNC, &row, 0, const_cast<char *>(call.c_str()));
      sm_set_invorl(0);
    } else {
      result = -1;  // no control function to call
    }
  }
  // CONTINUE on ONENTRY or ONEXIT runs nothing and answers 0.
  s.last_context = context;
  // Stored even when no handler ran, so a CONTINUE handler reads back as 0.
  s.last_result = result;
  return result;
}

void onentry_handling() {
  State &s = state();
  if (s.has_event_hook) s.start_ms = rt_tick_count();
  if (s.tran_trace) {
    std::string text = masked_statement();
    // OK to all switches tracing off here and, if the control function is registered, tells it
    // too.
    if (s.ui.message_box(text.c_str(), "Transaction Trace", kOkAll) == SM_IDOKALL) {
      s.tran_trace = false;
      reg_func_entry *row = reg_lookup(CONTROL_FUNC, "sm_tm_trace 0");
      if (row) {
        reg_func_entry call = *row;
        reg_invoke(CONTROL_FUNC, &call, 0, const_cast<char *>("sm_tm_trace 0"));
      }
    }
  }
  if (s.handlers[CTX_ONENTRY].action != ACT_STOP) run_handler(CTX_ONENTRY);
}

void call_event_hook() {
  State &s = state();
  if (!s.has_event_hook) return;
  std::string stmt = masked_statement();
  const char *cursor_text = nullptr;
  // Without a cursor prefix the hook gets a null statement text for the cursor.
  if ((s.prefix_flags & PREFIX_CURSOR) && s.current && s.current->cur_cursor)
    cursor_text = s.current->cur_cursor->stmt_text;
  vorl_value args[4] = {};
  args[0].kind = VV_STRING;
  args[0].payload.s = const_cast<char *>(s.verb_name);
  args[1].kind = VV_STRING;
  args[1].payload.s = const_cast<char *>(stmt.c_str());
  args[2].kind = VV_STRING;
  args[2].payload.s = const_cast<char *>(cursor_text);
  args[3].kind = VV_INT;
  // A start_ms of 0 means no start was taken, and the hook then gets 0. A start at 1000 and a
  // count of 1250 now give 250.
  args[3].payload.i = s.start_ms ? static_cast<int32_t>(rt_tick_count() - s.start_ms) : 0;
  vorl_value result{};
  reg_func_entry row = s.event_row;
  reg_call_values(&row, &result, args, 4);
  calc_value_free(&result);
}

}  // namespace fw::dbms

extern "C" {

int dm_set_onevent(const char *name) {
  State &s = state();
  if (!name || !*name) {
    s.has_event_hook = false;
    s.event_name.clear();
    return 0;
  }
  reg_func_entry *row = reg_lookup(PROTO_FUNC, name);
  // On failure the hook set earlier stays in place.
  if (!row || row->implementation != REG_IMPL_NATIVE || !row->function) return -1;
  s.event_name = name;
  s.event_row = *row;
  // The copied row must name our own string, since the caller's text may not last.
  s.event_row.name = s.event_name.c_str();
  s.has_event_hook = true;
  return 0;
}

int dm_get_trace_import(void) { return state().trace_import; }
int dm_set_trace_import(int flag) { return state().trace_import = flag; }
void dbm_set_tran_trace(int on) { state().tran_trace = on != 0; }
void dbm_set_dialogs_running(int on) { state().dialogs_running = on != 0; }

// -1 stands for no handler run; dbm_last_handler_result then leaves *out untouched.
void dbm_reset_handler_state(void) { state().last_context = -1; }

int dbm_last_handler_result(int *out) {
  State &s = state();
  if (s.last_context >= 0 && out) *out = s.last_result;
  return s.last_context;
}

void dbm_note_password(int offset, int length) {
  State &s = state();
  s.pw_offset = offset;
  s.pw_length = length;
}

}  // extern "C"

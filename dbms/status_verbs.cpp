// The status verbs (ERROR, WARN, COUNT, SERIAL, RETURN, RETVAR) and the
// handler verbs (ONENTRY, ONEXIT, ONERROR, ERROR_CONTINUE).
#include <cstring>

#include "dbms/dbm_state.h"

using namespace fw::dbms;

namespace {

// Records what the status and handler verbs ask for, without running any statement. Status verbs
// store field names in the shared state, and two of them also size the current engine's slots from
// the named field. Handler verbs fill one handler record per context with an action and, for CALL
// and VORL, a text.
const dbm_keyword kActions[] = {
    {"CALL", ACT_CALL}, {"CONTINUE", ACT_CONTINUE}, {"STOP", ACT_STOP}, {"VORL", ACT_VORL}};

void read_two(const char *text, char *first, char *second) {
  const char *p = text;
  dbm_read_name(&p, first);
  if (second) dbm_read_name(&p, second);
}

}  // namespace

namespace fw::dbms {

int verb_status_fields(int verb, const char *text) {
  State &s = state();
  switch (verb) {
    case DBM_V_ERROR: {
      read_two(text, s.error_code_field, s.error_msg_field);
      int n = field_occurrences(s.error_code_field);
      // The slots follow the code field's occurrences: a field with 5 sets 5. An unresolved name
      // gives 0 and leaves the engine's count alone.
      if (n > 0 && s.current) s.current->err_slots = n;
      return 0;
    }
    case DBM_V_WARN: {
      read_two(text, s.warn_code_field, s.warn_msg_field);
      int n = field_occurrences(s.warn_code_field);
      if (n > 0 && s.current) s.current->msg_slots = n;
      return 0;
    }
    case DBM_V_COUNT: read_two(text, s.count_field, nullptr); return 0;
    case DBM_V_SERIAL: read_two(text, s.serial_field, nullptr); return 0;
    case DBM_V_RETURN: read_two(text, s.return_field, nullptr); return 0;
    case DBM_V_RETVAR: read_two(text, s.retvar_code_field, s.retvar_msg_field); return 0;
    default: return DM_BAD_CMD;
  }
}

int verb_handler(int verb, const char *text) {
  // ERROR_CONTINUE shares the ONERROR record, so each of the two verbs replaces the other's
  // action.
  int context = verb == DBM_V_ONENTRY ? CTX_ONENTRY : verb == DBM_V_ONEXIT ? CTX_ONEXIT : CTX_ONERROR;
  Handler &h = state().handlers[context];
  if (verb == DBM_V_ERROR_CONTINUE) {
    h.action = ACT_CONTINUE;  // the handler text stays for a later CALL or VORL
    return 0;
  }
  const char *p = text;
  while (*p == ' ' || *p == '\t') ++p;
  // A verb with nothing after it sets the handler to STOP.
  int action = ACT_STOP;
  if (*p) {
    action = dbm_lookup_keyword(&p, kActions, int(std::size(kActions)));
    // An unknown action returns before the handler is touched, so the earlier one stays in force.
    if (action < 0) return DM_BAD_ARGS;
  }
  h.action = action;
  h.has_row = false;
  // The old row's name may point into h.text, so the row is cleared before the text is replaced.
  h.row = reg_func_entry{};
  if (action == ACT_CALL || action == ACT_VORL) {
    h.text.assign(p, std::min(std::strlen(p), size_t(kHandlerMax)));
    while (!h.text.empty() && (h.text.back() == ' ' || h.text.back() == '\t')) h.text.pop_back();
    if (action == ACT_CALL && !h.text.empty()) {
      if (reg_func_entry *row = reg_lookup(CONTROL_FUNC, h.text.c_str())) {
        h.row = *row;
        // The copied row takes its name from h.text, which must not change while the row is in
        // use.
        h.row.name = h.text.c_str();
        h.has_row = true;
      }
    }
  }
  return 0;
}

}  // namespace fw::dbms

// Script call entries used by the registry.
#include "script/vorl_call.h"

#include "script/calc.h"

namespace {
fw::script::script_call_fn g_pending_call = nullptr;
fw::script::value_call_fn g_pending_value_call = nullptr;
}

namespace fw::script {
script_call_fn set_pending_script_call(script_call_fn fn) {
  script_call_fn old = g_pending_call;
  g_pending_call = fn;
  return old;
}
value_call_fn set_pending_value_call(value_call_fn fn) {
  value_call_fn old = g_pending_value_call;
  g_pending_value_call = fn;
  return old;
}
}  // namespace fw::script

extern "C" {

// PENDING: script calls and frames (vorl_call_kind finding the procedure and
// running it in a new frame); until they land no procedure can be found.
int vorl_call_kind(int kind, reg_func_entry *row, int arg, void *data) {
  if (g_pending_call) return g_pending_call(kind, row, arg, data);
  return -1;
}

// PENDING: script executor (sm_vorlcall runs a script procedure in a new
// frame with the arguments of the text); until it lands the text goes to
// the registry as a control-function call: an installed control or
// prototyped function of that name runs, anything else reaches the script
// layer's pending call.
int sm_vorlcall(const char *text) {
  if (!text || !*text) return -1;
  reg_func_entry *row = reg_lookup(CONTROL_FUNC, text);
  if (!row) return -1;
  reg_func_entry call = *row;
  return reg_invoke(CONTROL_FUNC, &call, 0, const_cast<char *>(text));
}

// PENDING: script calls and frames (the frame stack); until they land no
// frame runs.
int sm_set_invorl(int state) { return 0; }

// PENDING: script calls and frames (the current frame's field context).
int vorl_frame_context(int *field, int *occurrence) { return 0; }

// PENDING: script calls and frames (vorl_call_with_values running the named
// procedure of the loaded modules in a new frame); until they land no
// procedure is found.
int vorl_call_with_values(const char *name, vorl_value *args, int count, vorl_value *result) {
  if (g_pending_value_call) return g_pending_value_call(name, args, count, result);
  return SM_NOFUNC;
}

// PENDING: script variables (vorl_var_find searching the current frame's
// local and module variables and the global table); until they land no
// name is a script variable.
void *vorl_var_find(const char *name, int scope) { return nullptr; }

}  // extern "C"

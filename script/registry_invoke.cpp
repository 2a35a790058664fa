// The one dispatcher through which every installed function is called.
#include <cstdint>
#include <cstring>

#include "executive/colon_expansion.h"
#include "executive/executive.h"
#include "foundation/filenames.h"
#include "foundation/hooks/events.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "script/registry.h"
#include "script/registry_internal.h"
#include "script/registry_services.h"
#include "script/vorl_call.h"

namespace fw::script {
namespace {

// What the event hook receives with EXE_EV_FUNCTION_CALL and _END, and one
// entry of the argument list of EXE_EV_FUNCTION_ARGS (type 0 text, 1 int,
// 2 text and last, 3 int and last): the shapes the hook's owner declares.
using CallBlock = exe_ev_call;
using TraceArg = exe_ev_arg;

// Hook slots of default functions are called with the shape of their list.
int shape_kind(int kind) {
  switch (kind) {
    case DFLT_FIELD_FUNC: return FIELD_FUNC;
    case DFLT_SCREEN_FUNC: return SCREEN_FUNC;
    case DFLT_GROUP_FUNC: return GROUP_FUNC;
    default: return kind;
  }
}

bool is_block_kind(int kind) {
  return kind == CKDIGIT_FUNC || kind == ERROR_FUNC || kind == FIELD_FUNC || kind == ADDIN_FUNC ||
         kind == GRID_FUNC || kind == CARD_FUNC;
}

const char *word_text(intptr_t w) { return reinterpret_cast<const char *>(w); }

// Argument list for the trace hook; 0 entries for kinds without one.
int trace_args(int kind, int arg, void *data, TraceArg out[4]) {
  auto *d = static_cast<intptr_t *>(data);
  if (is_block_kind(kind) && !d) return 0;
  switch (kind) {
    case UINIT_FUNC:
      out[0] = {static_cast<const char *>(data), 0, 2};
      return 1;
    case KEYCHG_FUNC: case INSCRSR_FUNC: case RECORD_FUNC: case AVAIL_FUNC:
    case TIMEOUT_FUNC: case TIMER_FUNC:
      out[0] = {nullptr, arg, 3};
      return 1;
    case ERROR_FUNC:
      out[0] = {nullptr, arg, 1};
      out[1] = {word_text(d[0]), 0, 0};
      out[2] = {nullptr, static_cast<int>(d[1]), 3};
      return 3;
    case FIELD_FUNC:
      out[0] = {nullptr, static_cast<int>(d[0]), 1};
      out[1] = {word_text(d[1]), 0, 0};
      out[2] = {nullptr, static_cast<int>(d[2]), 1};
      out[3] = {nullptr, static_cast<int>(d[3]), 3};
      return 4;
    case SCREEN_FUNC: case GROUP_FUNC:
      out[0] = {static_cast<const char *>(data), 0, 0};
      out[1] = {nullptr, arg, 3};
      return 2;
    case GRID_FUNC:
      out[0] = {nullptr, static_cast<int>(d[0]), 1};
      out[1] = {nullptr, static_cast<int>(d[2]), 1};
      out[2] = {nullptr, static_cast<int>(d[3]), 3};
      return 3;
    case CARD_FUNC:
      out[0] = {nullptr, static_cast<int>(d[4]), 1};
      out[1] = {nullptr, static_cast<int>(d[3]), 3};
      return 2;
    default:
      return 0;
  }
}

// Direct call with the argument shape of the kind; false when the kind is
// not called this way (or its data block is missing).
bool direct_call(int kind, reg_func_entry *row, int arg, void *data, const char *call_text,
                 NativeResult *r) {
  auto *d = static_cast<intptr_t *>(data);
  if (is_block_kind(kind) && !d) return false;
  using T = ArgType;
  auto ptr = [](const void *p) { return NativeArg{T::Ptr, reinterpret_cast<intptr_t>(p)}; };
  auto num = [](intptr_t v) { return NativeArg{T::Int, v}; };
  NativeArg a[5];
  int n = 0;
  switch (kind) {
    case UINIT_FUNC: a[n++] = ptr(data); break;
    case URESET_FUNC: case PLAY_FUNC: case ASYNC_FUNC: case STAT_FUNC: break;
    case VPROC_FUNC: case CFGMGT_FUNC: a[n++] = num(arg); a[n++] = ptr(data); break;
    case CKDIGIT_FUNC:
      a[n++] = num(d[0]); a[n++] = {T::Ptr, d[1]}; a[n++] = num(d[2]); a[n++] = num(d[3]);
      a[n++] = num(d[4]);
      break;
    case KEYCHG_FUNC: case INSCRSR_FUNC: case RECORD_FUNC: case AVAIL_FUNC:
    case TIMEOUT_FUNC: case TIMER_FUNC:
      a[n++] = num(arg);
      break;
    case ERROR_FUNC: a[n++] = num(arg); a[n++] = {T::Ptr, d[0]}; a[n++] = num(d[1]); break;
    case FIELD_FUNC:
      a[n++] = num(d[0]); a[n++] = {T::Ptr, d[1]}; a[n++] = num(d[2]); a[n++] = num(d[3]);
      break;
    case SCREEN_FUNC: case GROUP_FUNC: a[n++] = ptr(data); a[n++] = num(arg); break;
    case CONTROL_FUNC: a[n++] = ptr(call_text); break;
    case ADDIN_FUNC: a[n++] = {T::Ptr, d[0]}; a[n++] = {T::Ptr, d[1]}; a[n++] = {T::Ptr, d[2]}; break;
    case GRID_FUNC: a[n++] = num(d[0]); a[n++] = num(d[2]); a[n++] = num(d[3]); break;
    case CARD_FUNC: a[n++] = num(d[4]); a[n++] = num(d[3]); break;
    default: return false;
  }
  return reg_call_native(row->function, row->flags, a, n, r);
}

// Rows that name a script procedure: "vorl name ..." or implementation 255.
int call_script(int kind, reg_func_entry *row, int arg, void *data, bool vorl_word) {
  reg_func_entry script_row = *row;
  auto skip_vorl = [](const char *t) {
    if (!t || std::strncmp(t, "vorl", 4) != 0) return t;
    t += 4;
    return *t == ' ' ? t + 1 : t;
  };
  if (vorl_word) {
    script_row.name = skip_vorl(row->name);
    if (kind == CONTROL_FUNC) data = const_cast<char *>(skip_vorl(static_cast<const char *>(data)));
  }
  char *screen_name = nullptr;
  if (kind == SCREEN_FUNC && data && *static_cast<const char *>(data)) {
    screen_name = rt_make_file_name(static_cast<const char *>(data), "", nullptr, 0);
    if (!screen_name) return 0;
    data = screen_name;
  }
  int result = vorl_call_kind(kind, &script_row, arg, data);
  sm_ffree(screen_name);
  return result;
}

// Field and occurrence for colon references in the call text.
void colon_context(int kind, void *data, int *field, int *occurrence) {
  *field = 0;
  *occurrence = 0;
  if (vorl_frame_context(field, occurrence)) return;
  if ((kind == FIELD_FUNC || kind == GRID_FUNC || kind == CARD_FUNC) && data) {
    auto *d = static_cast<intptr_t *>(data);
    *field = static_cast<int>(d[0]);
    *occurrence = static_cast<int>(d[2]);
  }
}

void trace(int sub, void *p, int n) {
  if (exe_event_hook) exe_event_hook(EXE_EV_FUNCTION, sub, p, n);
}

}  // namespace
}  // namespace fw::script

using namespace fw::script;

extern "C" {

int reg_invoke(int kind, reg_func_entry *row, int arg, void *data) {
  if (!row) return 0;
  RegistryState &st = reg_state();
  reg_split_leading_word(row->name);
  const bool vorl_word = std::strcmp(st.leading_word, "vorl") == 0;
  if (std::strcmp(st.leading_word, "nop") == 0) return 0;
  if (vorl_word || row->implementation == REG_IMPL_SCRIPT)
    return call_script(kind, row, arg, data, vorl_word);
  if (sm_inquire(I_INXFORM) && kind != ASYNC_FUNC && (row->flags & REG_F_NOXFORM)) return 0;

  // The block of words stays for the direct call; the call text may be replaced.
  void *block = data;
  const char *call_text = static_cast<const char *>(kind == CONTROL_FUNC ? data : nullptr);
  char *expanded = nullptr;
  if (kind == CONTROL_FUNC || row->mask != 0) {
    if (row->flags & REG_F_NOCOLON) {
      row->flags &= static_cast<uint8_t>(~REG_F_NOCOLON);
    } else {
      int field, occurrence;
      colon_context(kind, block, &field, &occurrence);
      // The call text is read as code: each value becomes one literal.
      edit_colon_expand_mode(&expanded, row->name, field, occurrence, -1, 0, nullptr, EDIT_COLON_LITERAL);
    }
    if (expanded)
      call_text = expanded;
    else if (row->name)
      call_text = row->name;
    data = const_cast<char *>(call_text);
  }

  // Nested lookups may overwrite a static row during the call: keep what is read after it.
  const uint8_t flags = row->flags;
  const int shape = shape_kind(kind);
  CallBlock cb{kind, row, arg, data};
  if (exe_event_hook) {
    const reg_func_entry saved = *row;
    trace(EXE_EV_FUNCTION_CALL, &cb, 0);
    trace(EXE_EV_FUNCTION_START, const_cast<char *>(row->name), arg);
    TraceArg targs[4];
    if (int n = trace_args(shape, arg, block, targs)) {
      (void)n;
      trace(EXE_EV_FUNCTION_ARGS, targs, 0);
    }
    *row = saved;
  }

  const int was_inside = kind == CONTROL_FUNC ? sm_set_invorl(0) : 0;
  svc::menu_driver_call(9);
  int result = 0;
  NativeResult r;
  bool called = false;
  if (row->mask != 0 && row->implementation == REG_IMPL_NATIVE && row->function) {
    result = reg_proto_call(row, call_text ? call_text : "");
  } else if (row->implementation != REG_IMPL_NATIVE || !row->function) {
    // The row keeps its name: a hook slot's copy must not point at the word buffer.
    if (!sm_inquire(I_INXFORM)) reg_show_with_word(SM_NOFUNC, st.leading_word);
  } else {
    called = direct_call(shape, row, arg, block, call_text, &r);
  }
  if (called) {
    if (flags & REG_F_STRING)
      st.string_result = r.s;
    else if (flags & REG_F_DOUBLE)
      st.double_result = r.d;
    else
      result = r.i;
  }
  svc::menu_driver_call(10);
  if (was_inside == 1) sm_set_invorl(1);
  sm_ffree(expanded);

  if (exe_event_hook) {
    exe_ev_result given{EXE_EV_RESULT_INT, result, 0.0, nullptr};
    if (called && (flags & REG_F_STRING))
      given = {EXE_EV_RESULT_TEXT, 0, 0.0, r.s};
    else if (called && (flags & REG_F_DOUBLE))
      given = {EXE_EV_RESULT_DOUBLE, 0, r.d, nullptr};
    trace(EXE_EV_FUNCTION_RESULT, &given, result);
    trace(EXE_EV_FUNCTION_END, &cb, 0);
  }
  return (flags & REG_F_DISCARD) ? 0 : result;
}

const char *reg_invoke_string(int kind, reg_func_entry *row, int arg, void *data) {
  RegistryState &st = reg_state();
  st.string_result = nullptr;  // a call that does not happen leaves no old text behind
  const bool discard = row && (row->flags & REG_F_DISCARD);
  reg_invoke(kind, row, arg, data);
  return discard ? "" : st.string_result;
}

double reg_invoke_double(int kind, reg_func_entry *row, int arg, void *data) {
  RegistryState &st = reg_state();
  st.double_result = 0.0;
  const bool discard = row && (row->flags & REG_F_DISCARD);
  reg_invoke(kind, row, arg, data);
  return discard ? 0.0 : st.double_result;
}

}  // extern "C"

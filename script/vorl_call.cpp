// Script calls: the entries that turn a call text, a registry row, a hook
// event or evaluated values into a frame and run it.
#include "script/vorl_call.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "display/display.h"
#include "executive/colon_expansion.h"
#include "executive/inquire_screen.h"
#include "foundation/hooks/events.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "script/calc_internal.h"
#include "script/vorl_call_internal.h"
#include "script/vorl_error.h"
#include "script/vorl_exec.h"
#include "script/vorl_keywords.h"
#include "script/vorl_messages.h"
#include "script/vorl_modules.h"

namespace fw::script {
namespace {

// A frame can exist while this is false: sm_set_invorl marks the top frame as outside, and such a
// frame counts as native code for the reporting of errors.
bool script_running() {
  vorl_frame *f = vorl_state().frame;
  return f && !(f->mode & VORL_MODE_OUTSIDE);
}

// The payload is a union, so the old storage has to go before the integer is written: storing it
// over a character pointer would lose the buffer.
void set_int(vorl_value *v, int n) {
  value_free(v);
  v->kind = VV_INT;
  v->payload.i = n;
}

// Failures leave by two ways at once: the message number becomes the integer result and the return
// value is -1, so callers can write "return fail(...)".
int fail(vorl_value *result, int code) {
  set_int(result, code);
  return -1;
}

// A failure of the call itself: shown when a running procedure made it.
int report(vorl_value *result, int code, const char *at) {
  if (script_running()) vorl_error(code, at);
  return fail(result, code);
}

// The lookup result leaves no module behind when the call is not made.
void drop_found(FoundProc &f) {
  // Only the mode of a loaded call owns its module chain here; for the other modes the chain is
  // left alone.
  if ((f.mode & VORL_MODE_MASK) == VORL_MODE_LOADED_CALL) vorl_proc_free_chain(f.module);
  f = FoundProc{};
}

// Cuts at a blank or at "(": both "check 5" and "check(5)" give "check". A blank text gives an
// empty name.
std::string leading_name(const char *call) {
  const char *p = call;
  while (*p == ' ' || *p == '\t') ++p;
  const char *b = p;
  while (*p && *p != ' ' && *p != '\t' && *p != '(') ++p;
  return std::string(b, size_t(p - b));
}

// Pushes the frame for a lookup result; null after reporting why not.
vorl_frame *push(FoundProc &f, vorl_value *result) {
  // The depth is tested before a frame is made. On both failures the lookup result is dropped and
  // the result holds the message number, so a caller that gets null has nothing left to release
  // except its own data.
  if (vorl_state().frame_count >= kMaxFrames) {
    drop_found(f);
    report(result, SM_VORL_DEPTH, nullptr);
    return nullptr;
  }
  vorl_frame *fr = frame_push(f);
  if (!fr) {
    drop_found(f);
    fail(result, SM_MALLOC);
  }
  return fr;
}

// Decides how vorl_call_text treats the argument text: a procedure whose first statement is
// VC_DEREF gets evaluated expressions, the others get the words as written.
bool starts_with_deref(const vorl_proc *p) {
  return p && p->statements && p->statements->code == VC_DEREF;
}

// Runs a found procedure with the standard arguments of a hook call.
int call_with_standard(FoundProc &f, int kind, int field, int occurrence, int flags,
                       std::initializer_list<std::string> args) {
  // The return value is the procedure's integer or boolean result, 0 for a result of another kind
  // and -1 for a failed call. A procedure that itself returns -1 therefore looks the same as a
  // failure.
  vorl_value result{};
  result.kind = VV_INT;
  vorl_frame *fr = push(f, &result);
  if (!fr) return -1;
  for (const std::string &a : args)
    if (arg_append(a.data(), a.size())) {
      // The frame is already pushed but will not run, so it must be taken off here. The result is
      // still a plain integer and needs no release.
      frame_pop(fr);
      sm_fqui_msg(SM_EOL, nullptr);
      return -1;
    }
  fr->field = field;
  fr->occurrence = occurrence;
  fr->context_flags = static_cast<uint8_t>(flags);
  fr->call_kind = static_cast<uint8_t>(kind);
  int rc = frame_run(fr, &result);
  int value = rc ? -1 : (result.kind == VV_INT || result.kind == VV_BOOL) ? result.payload.i : 0;
  value_free(&result);
  return value;
}

std::string num(intptr_t n) { return std::to_string(static_cast<long>(n)); }

// Saves the hook-call record around a field-module call.
struct HookCall {
  // Constructor and destructor form a bracket, so a hook call made inside another gives the outer
  // one its record back. The text is kept as a bare pointer: the caller's characters must outlive
  // this object.
  HookCall(int field, const char *text, int occurrence, int flags) {
    VorlState &st = vorl_state();
    std::memcpy(saved_, st.hook_call, sizeof saved_);
    was_set_ = st.hook_call_set;
    st.hook_call[0] = field;
    st.hook_call[1] = reinterpret_cast<intptr_t>(text);
    st.hook_call[2] = occurrence;
    st.hook_call[3] = flags;
    st.hook_call_set = true;
    // sm_inquire answers the running field's number, occurrence and flags.
    for (int i = 0; i < 3; ++i) inquired_[i] = sm_inquire(SC_AFLDNO + i);
    // Must follow the three inquiries above; set earlier, it would make them save the new field
    // instead of the one to restore.
    inq_active_field_set(field, occurrence, flags);
  }
  ~HookCall() {
    VorlState &st = vorl_state();
    std::memcpy(st.hook_call, saved_, sizeof saved_);
    st.hook_call_set = was_set_;
    // A saved number of 0 or less means no field was active, and then all three values go back to
    // 0 rather than to what was inquired.
    if (inquired_[0] > 0) inq_active_field_set(inquired_[0], inquired_[1], inquired_[2]);
    else inq_active_field_set(0, 0, 0);
  }
  HookCall(const HookCall &) = delete;
  HookCall &operator=(const HookCall &) = delete;

 private:
  intptr_t saved_[4];
  bool was_set_ = false;
  int inquired_[3] = {};
};

// The loaded module serves both as the procedure to run and as the chain to free.
// VORL_MODE_LOADED_CALL records that ownership, so push can release the module when no frame can
// be made.
int run_field_module(const uint8_t *edits, int kind, std::initializer_list<std::string> args, int field,
                     int occurrence, int flags) {
  vorl_proc *module = nullptr;
  if (vorl_edits_module(edits, message_text(SM_VORLATCH).c_str(), &module)) return -1;
  FoundProc f;
  f.proc = module;
  f.module = module;
  f.mode = VORL_MODE_LOADED_CALL;
  f.module_name = message_text(SM_VORLATCH);
  return call_with_standard(f, kind, field, occurrence, flags, args);
}

}  // namespace

// The values are consumed although the call is not made, as in vorl_call_with_values, so the
// caller must not free them again. Only the depth message is shown here; other codes just reach
// the result.
int vorl_call_refused(FoundProc &f, vorl_value *values, int count, vorl_value *result, int code) {
  drop_found(f);
  if (code == SM_VORL_DEPTH && script_running()) vorl_error(code, nullptr);
  for (int i = 0; i < count; ++i) value_free(&values[i]);
  set_int(result, code);
  return -1;
}

}  // namespace fw::script

using namespace fw::script;

extern "C" {

// Expands the text, finds the procedure, pushes its frame, fills in arguments and context, then
// runs it. The kind word of the result is also input: it may carry VORL_NO_EXPANSION. A nonzero
// "found" says that the lookup was already made and waits in the shared state.
int vorl_call_text(const char *call, vorl_value *result, int flags, int field, int occurrence,
                   int context_flags, int found) {
  VorlState &st = vorl_state();
  if (!call) call = "";
  if (!arg_buffer()) return fail(result, SM_MALLOC);
  // Field 0 means that the caller names no context, and all three values then come from the
  // current frame. Called from a procedure running for field 7, occurrence 2, the new frame also
  // gets 7 and 2, whatever occurrence was passed.
  if (field == 0 && st.frame) {
    field = st.frame->field;
    occurrence = st.frame->occurrence;
    context_flags = st.frame->context_flags;
  }
  const bool expand = !(result->kind & VORL_NO_EXPANSION);
  // The mark is no value kind and has to be gone before the result is released or handed to the
  // run.
  result->kind &= ~static_cast<uint32_t>(VORL_NO_EXPANSION);
  char *expanded = nullptr;
  if (expand) {
    const char *at = nullptr;
    int rc = edit_colon_expand_mode(&expanded, call, field, occurrence, -1, 0, &at, EDIT_COLON_LITERAL);
    if (rc) {
      if (script_running())
        vorl_error(rc, at);
      else if (vorl_state().frame == nullptr)
        ;  // native code with no frame: -1 silently
      else
        sm_qui_msg(format_text("%s (%s)", {message_text(rc), leading_name(call)}).c_str());
      return fail(result, rc);
    }
  }
  const char *text = expanded ? expanded : call;
  if (!found) {
    if (int rc = vorl_find_proc(text, flags & VORL_CALL_QUIET)) {
      sm_ffree(expanded);
      return fail(result, rc);
    }
  }
  // The lookup leaves its answer in one shared slot. It is taken out and the slot cleared before
  // anything runs, since a nested call uses the same slot.
  FoundProc f = st.found;
  st.found = FoundProc{};
  std::string args = f.args ? f.args : "";
  // The lookup's argument pointer was into the text; keep the copy.
  vorl_frame *fr = push(f, result);
  // Released before the null test, so that both outcomes free the expanded text.
  sm_ffree(expanded);
  if (!fr) return -1;
  size_t b = args.find_first_not_of(" \t");
  if (b != std::string::npos) {
    int rc = starts_with_deref(f.proc) ? args_evaluate(args.c_str() + b, field, occurrence)
                                       : args_split_words(args.c_str() + b);
    if (rc) {
      // Popping comes before reporting: report looks at the top frame to decide whether a running
      // procedure made the call, and that must be the caller's frame, not the one that never ran.
      frame_pop(fr);
      return report(result, rc, nullptr);
    }
  }
  fr->field = field;
  fr->occurrence = occurrence;
  fr->context_flags = static_cast<uint8_t>(context_flags);
  return frame_run(fr, result);
}

int vorl_call_value(const char *call, vorl_value *result) {
  return vorl_call_text(call, result, 0, 0, 0, 0, 0);
}

int vorl_call_into(const char *call, vorl_value *result, int flags) {
  return vorl_call_text(call, result, flags, 0, 0, 0, 0);
}

// A string result gives 0, not its numeric reading; -1 stands for a failed call.
int sm_vorlcall(const char *call) {
  vorl_value r{};
  r.kind = VV_INT;
  int rc = vorl_call_text(call, &r, 0, 0, 0, 0, 0);
  int value = rc ? -1 : (r.kind == VV_INT || r.kind == VV_BOOL) ? r.payload.i : 0;
  value_free(&r);
  return value;
}

const char *sm_svorlcall(const char *call) {
  VorlState &st = vorl_state();
  vorl_value r{};
  r.kind = VV_STRING;
  int rc = vorl_call_text(call, &r, 0, 0, 0, 0, 0);
  const bool text = !rc && (r.kind & (VV_STRING | VV_TEXT));
  // The characters are copied because value_free releases their buffer. The returned pointer lasts
  // only until the next successful string call overwrites string_result. A null buffer reads as an
  // empty string, while a result that is not characters returns null.
  if (text) st.string_result = r.payload.s ? r.payload.s : "";
  value_free(&r);
  return text ? st.string_result.c_str() : nullptr;
}

double sm_dvorlcall(const char *call) {
  vorl_value r{};
  r.kind = VV_DOUBLE;
  int rc = vorl_call_text(call, &r, 0, 0, 0, 0, 0);
  // Failure gives -1.0 and a result that is no number gives 0.0; integers and booleans are
  // widened.
  double d = -1.0;
  if (!rc) d = r.kind == VV_DOUBLE ? r.payload.d : (r.kind == VV_INT || r.kind == VV_BOOL) ? r.payload.i : 0.0;
  value_free(&r);
  return d;
}

// The meaning of "data" depends on the kind: for CONTROL_FUNC the call text, with the row's name
// as the fallback; for field, grid and card events an array of words; for the rest a text or null.
int vorl_call_kind(int kind, reg_func_entry *row, int arg, void *data) {
  if (!row || !row->name) return -1;
  if (kind == CONTROL_FUNC) {
    vorl_value r{};
    r.kind = VV_INT;
    int rc = vorl_call_text(data ? static_cast<const char *>(data) : row->name, &r, 0, 0, 0, 0, 0);
    int value = rc ? -1 : (r.kind == VV_INT || r.kind == VV_BOOL) ? r.payload.i : 0;
    value_free(&r);
    return value;
  }
  auto *d = static_cast<intptr_t *>(data);
  const bool block = kind == FIELD_FUNC || kind == GRID_FUNC || kind == CARD_FUNC;
  int field = 0, occurrence = 0, flags = 0;
  // Only the block kinds may be indexed: for the others the pointer leads to characters. The words
  // are field, text, occurrence and flags, in the order of the hook-call record.
  if (block && d) {
    field = static_cast<int>(d[0]);
    occurrence = static_cast<int>(d[2]);
    flags = static_cast<int>(d[3]);
  }
  // A name with words after it is a text call with the event's context.
  std::string name = leading_name(row->name);
  // Skips the leading blanks and the name: for "  check 5" that is 2 + 5 characters, leaving " 5".
  // Trailing blanks alone do not count as words, so such a name still gets the standard arguments.
  const char *rest = row->name + std::strspn(row->name, " \t") + name.size();
  if (rest[std::strspn(rest, " \t")]) {
    vorl_value r{};
    r.kind = VV_INT;
    int rc = vorl_call_text(row->name, &r, 0, block ? field : 0, occurrence, flags, 0);
    int value = rc ? -1 : (r.kind == VV_INT || r.kind == VV_BOOL) ? r.payload.i : 0;
    value_free(&r);
    return value;
  }
  if (vorl_find_proc(name.c_str(), 0)) return -1;
  FoundProc f = vorl_state().found;
  vorl_state().found = FoundProc{};
  switch (kind) {
    case FIELD_FUNC: {
      const char *text = d && d[1] ? reinterpret_cast<const char *>(d[1]) : "";
      // Lives until the call in the return statement has finished, so vorl_hook_call answers for
      // this field while the procedure runs.
      HookCall hook(field, text, occurrence, flags);
      return call_with_standard(f, kind, field, occurrence, flags, {num(field), text, num(occurrence), num(flags)});
    }
    case GRID_FUNC:
      return call_with_standard(f, kind, field, occurrence, flags, {num(field), num(occurrence), num(flags)});
    case CARD_FUNC:
      return call_with_standard(f, kind, 0, 0, 4, {num(d ? d[4] : 0), num(flags)});
    default: {
      const char *text = data ? static_cast<const char *>(data) : "";
      return call_with_standard(f, kind, 0, 0, 4, {text, num(arg)});
    }
  }
}

// A native function registered under the name takes precedence; otherwise the text goes to the
// script lookup, quietly. On that path the VORL_NO_EXPANSION mark stays in the result, because
// vorl_call_text reads and strips it itself.
int vorl_call_named(const char *call, vorl_value *result) {
  const bool one_shot = result->kind & VORL_NO_EXPANSION;
  reg_func_entry *row = reg_lookup(CONTROL_FUNC, call);
  if (row && row->implementation == REG_IMPL_NATIVE && row->function) {
    result->kind &= ~static_cast<uint32_t>(VORL_NO_EXPANSION);
    if (one_shot) row->flags |= REG_F_NOCOLON;
    char *text = const_cast<char *>(call);
    if (row->flags & REG_F_STRING) {
      const char *s = reg_invoke_string(CONTROL_FUNC, row, 0, text);
      // A null string from the function becomes an empty string result; the copy below is then
      // skipped, as there is no source.
      const size_t n = s ? std::strlen(s) : 0;
      value_free(result);
      char *buf = calc_value_reserve(result, static_cast<int>(n) + 1);
      if (!buf) return fail(result, SM_MALLOC);
      if (n) std::memcpy(buf, s, n);
      buf[n] = '\0';
      // Set last, since reserving a buffer in an emptied value makes its kind text.
      result->kind = VV_STRING;
    } else if (row->flags & REG_F_DOUBLE) {
      double v = reg_invoke_double(CONTROL_FUNC, row, 0, text);
      value_free(result);
      result->kind = VV_DOUBLE;
      result->payload.d = v;
    } else {
      set_int(result, reg_invoke(CONTROL_FUNC, row, 0, text));
    }
    return 0;
  }
  return vorl_call_text(call, result, VORL_CALL_QUIET, 0, 0, 0, 0);
}

int vorl_call_hook_func(const uint8_t *edits, int field, const char *text, int occurrence, int flags) {
  HookCall hook(field, text ? text : "", occurrence, flags);
  intptr_t block[4] = {field, reinterpret_cast<intptr_t>(text ? text : ""), occurrence, flags};
  vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_FIELD_CALL, block, field);
  vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_FIELD, edits, 0);
  return run_field_module(edits, FIELD_FUNC, {num(field), text ? text : "", num(occurrence), num(flags)}, field,
                          occurrence, flags);
}

// Makes no hook-call record, unlike the field call above: vorl_hook_call keeps answering for an
// enclosing field call, if there is one.
int vorl_call_hook_func3(const uint8_t *edits, void *object, int field, int occurrence, int flags) {
  vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_GROUP_CALL, object, 0);
  vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_GROUP, object, 0);
  return run_field_module(edits, GRID_FUNC, {num(field), num(occurrence), num(flags)}, field, occurrence, flags);
}

// Takes over the values in every case: a failed lookup frees them here, otherwise they pass on to
// vorl_call_found.
int vorl_call_with_values(const char *name, vorl_value *values, int count, vorl_value *result, int flags) {
  int rc = arg_buffer() ? vorl_find_proc(name, flags & 1) : SM_MALLOC;
  if (rc) {
    for (int i = 0; i < count; ++i) value_free(&values[i]);
    set_int(result, rc);
    return -1;
  }
  FoundProc f = std::move(vorl_state().found);
  vorl_state().found = FoundProc{};
  return vorl_call_found(f, values, count, result);
}

// Returns the previous state, so a caller can restore it with a second call; 0 also means that
// there is no frame to mark.
int sm_set_invorl(int state) {
  vorl_frame *f = vorl_state().frame;
  if (!f) return 0;
  const int was_inside = (f->mode & VORL_MODE_OUTSIDE) ? 0 : 1;
  if (state) f->mode &= static_cast<uint8_t>(~VORL_MODE_OUTSIDE);
  else f->mode |= VORL_MODE_OUTSIDE;
  // The frame's variables come into sight or go out of it.
  if (was_inside != (state != 0)) ++vorl_state().var_generation;
  return was_inside;
}

int vorl_frame_context(int *field, int *occurrence) {
  vorl_frame *f = vorl_state().frame;
  if (!f) return 0;
  if (field) *field = f->field;
  if (occurrence) *occurrence = f->occurrence;
  return 1;
}

// Answers from the saved record, not from the top frame, so procedures called further down still
// see the field of the hook call. Null pointers are skipped, and 0 means no such call is active.
int vorl_hook_call(int *field, int *occurrence, int *flags) {
  VorlState &st = vorl_state();
  if (!st.hook_call_set) return 0;
  if (field) *field = static_cast<int>(st.hook_call[0]);
  if (occurrence) *occurrence = static_cast<int>(st.hook_call[2]);
  if (flags) *flags = static_cast<int>(st.hook_call[3]);
  return 1;
}

}  // extern "C"

// Script calls: the argument buffer and the frames of the call stack.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "display/display.h"
#include "executive/number_fields.h"
#include "foundation/hooks/events.h"
#include "foundation/memory.h"
#include "foundation/runtime_options.h"
#include "script/calc_internal.h"
#include "script/calc_programs.h"
#include "script/vorl_call_internal.h"
#include "script/vorl_exec.h"
#include "script/vorl_modules.h"

namespace fw::script {

ArgBuffer *arg_buffer_make() {
  VorlState &st = vorl_state();
  if (!st.args) {
    st.args = new (std::nothrow) ArgBuffer;
    if (!st.args) {
      sm_fqui_msg(SM_MALLOC, nullptr);
      return nullptr;
    }
    args_clear();
  }
  return st.args;
}

void args_clear() {
  if (ArgBuffer *a = vorl_state().args) {
    a->count = 0;
    a->offsets[0] = 0;
    a->number_mask = 0;
    a->pending_mask = 0;
  }
}

int arg_append(const char *text, size_t n) {
  ArgBuffer *a = arg_buffer();
  if (!a) return SM_MALLOC;
  if (a->count >= kMaxArgs) return SM_EOL;
  const size_t at = size_t(a->offsets[a->count]);
  if (at + n + 1 > size_t(kArgBufferSize - 1)) return SM_EOL;
  std::memcpy(a->text + at, text, n);
  a->text[at + n] = '\0';
  a->offsets[a->count + 1] = static_cast<int>(at + n + 1);
  ++a->count;
  return 0;
}

int arg_append_integral(double value, size_t n) {
  ArgBuffer *a = arg_buffer();
  if (!a) return SM_MALLOC;
  if (a->count >= kMaxArgs) return SM_EOL;
  // Room for the digits, written only when something reads them.
  const size_t at = size_t(a->offsets[a->count]);
  if (at + n + 1 > size_t(kArgBufferSize - 1)) return SM_EOL;
  a->offsets[a->count + 1] = static_cast<int>(at + n + 1);
  a->numbers[a->count] = value;
  a->number_mask |= 1u << a->count;
  a->pending_mask |= 1u << a->count;
  ++a->count;
  return 0;
}

const char *frame_arg_text(vorl_frame *fr, int i) {
  if (i < 0 || i >= fr->argc) return nullptr;
  if (fr->arg_pending_mask >> i & 1u) {
    fr->arg_pending_mask &= ~(1u << i);
    integral_digits(fr->arg_numbers[i], fr->argv[i]);
  }
  return fr->argv[i];
}

int arg_append_number(const char *text, size_t n, double value) {
  if (int rc = arg_append(text, n)) return rc;
  ArgBuffer *a = vorl_state().args;
  a->numbers[a->count - 1] = value;
  a->number_mask |= 1u << (a->count - 1);
  return 0;
}

namespace {

// frame_push, inline for the calls the evaluator makes.
[[gnu::always_inline]] inline vorl_frame *push_frame(const FoundProc &f) {
  VorlState &st = vorl_state();
  if (st.frame_count >= kMaxFrames) return nullptr;
  vorl_frame *caller = st.frame;
  // A procedure of the calling frame's module goes by the caller's name,
  // which stays put while this frame lives (frames end newest first).
  const bool caller_name = caller && f.name_view && f.name_view == caller->module_name;
  const char *name = f.name_view ? f.name_view : f.module_name.c_str();
  const size_t name_len = caller_name ? 0 : f.name_view ? std::strlen(f.name_view) : f.module_name.size();
  vorl_frame *fr = st.frame_pool;
  if (fr && name_len <= kFrameNameRoom) {
    st.frame_pool = fr->previous;
    --st.frame_pool_count;
    // What the frame's next use reads. Already so from frame_pop: no
    // locals, no blocks, empty local slots; arg_numbers are read only as
    // the masks say, the return reference only once "retvar" named one, and
    // own_filter only by the module of a loaded call (cleared below).
    fr->field = 0;
    fr->occurrence = 0;
    fr->call_kind = 0;
    fr->argv = nullptr;
    fr->argc = 0;
    fr->arg_number_mask = 0;
    fr->arg_pending_mask = 0;
    fr->next_arg = 0;
    fr->depth = 0;
    fr->has_retref = false;
    std::memset(fr->local_filter, 0, sizeof fr->local_filter);
    fr->module_filter = nullptr;
    fr->module_vars = nullptr;
    fr->own_vars = nullptr;
    fr->running_text = nullptr;
  } else {
    fr = static_cast<vorl_frame *>(mem_zalloc(sizeof(vorl_frame) + std::max(name_len, kFrameNameRoom) + 1));
    if (!fr) {
      sm_fqui_msg(SM_MALLOC, nullptr);
      return nullptr;
    }
  }
  fr->name_room = std::max(name_len, kFrameNameRoom);
  fr->scope_stamp = vorl_new_scope_stamp();
  fr->local_serial = f.proc && f.proc->local_names ? f.proc->local_names->serial : 0;
  fr->previous = caller;
  fr->context_flags = 4;
  fr->mode = static_cast<uint8_t>(f.mode);
  fr->module = f.module;
  fr->proc = f.proc;
  fr->stmt = f.proc ? f.proc->statements : nullptr;
  if (caller_name) {
    fr->module_name = caller->module_name;
  } else {
    fr->module_name = reinterpret_cast<char *>(fr + 1);
    std::memcpy(fr->module_name, name, name_len + 1);
  }
  fr->module_record = f.entry;
  if (f.entry) ++f.entry->use;
  const int mode = f.mode & VORL_MODE_MASK;
  if ((mode & 0x0A) && f.entry && f.entry->instance) {
    // Public and screen modules keep their variables in the instance.
    fr->module_filter = f.entry->instance->filter;
    fr->module_vars = &f.entry->instance->vars;
  } else if (mode & 0x01) {
    std::memset(fr->own_filter, 0, sizeof fr->own_filter);
    fr->module_filter = fr->own_filter;
    fr->module_vars = &fr->own_vars;
  } else if (caller) {
    fr->module_filter = caller->module_filter;
    fr->module_vars = caller->module_vars;
  }
  // The argument buffer empty (nothing else is written while it holds no
  // argument).
  if (ArgBuffer *a = st.args; a && a->count) {
    a->count = 0;
    a->offsets[0] = 0;
    a->number_mask = 0;
    a->pending_mask = 0;
  }
  vorl_set_frame(fr);
  ++st.frame_count;
  return fr;
}

}  // namespace

vorl_frame *frame_push(const FoundProc &f) { return push_frame(f); }

namespace {

// The frame's argument vector: one block of argc pointers and the texts
// (blocks of one size, kept for reuse).
bool copy_arguments(vorl_frame *fr) {
  ArgBuffer *a = arg_buffer();
  if (!a || a->count == 0) return a != nullptr;
  const size_t bytes = size_t(a->offsets[a->count]);
  VorlState &st = vorl_state();
  char **block = st.arg_pool;
  if (block) {
    st.arg_pool = reinterpret_cast<char **>(block[0]);
    --st.arg_pool_count;
  } else {
    block = static_cast<char **>(sm_fmalloc(kArgBlockSize));
    if (!block) return false;
  }
  char *texts = reinterpret_cast<char *>(block + a->count);
  std::memcpy(texts, a->text, bytes);
  for (int i = 0; i < a->count; ++i) block[i] = texts + a->offsets[i];
  fr->argv = block;
  fr->argc = a->count;
  fr->arg_number_mask = a->number_mask;
  fr->arg_pending_mask = a->pending_mask;
  for (uint32_t m = a->number_mask; m; m &= m - 1) {
    const int i = __builtin_ctz(m);
    fr->arg_numbers[i] = a->numbers[i];
  }
  return true;
}

// The arguments as the trace reads them: every one a text, the last flagged.
std::vector<exe_ev_arg> argument_list(vorl_frame *fr) {
  std::vector<exe_ev_arg> out;
  for (int i = 0; i < fr->argc; ++i) out.push_back({frame_arg_text(fr, i), 0, EXE_EV_ARG_TEXT});
  if (!out.empty()) out.back().type |= EXE_EV_ARG_LAST;
  return out;
}

// An argument value as take_values and append_values read it: its kind,
// its number, and its text (up to a terminator, and at most *limit
// characters) when it is no number that goes as one.
inline uint32_t arg_kind(const vorl_value &v) { return v.kind; }
inline uint32_t arg_kind(const CalcQuick &q) { return q.kind; }
inline int32_t arg_int(const vorl_value &v) { return v.payload.i; }
inline int32_t arg_int(const CalcQuick &q) { return q.i; }
inline double arg_double(const vorl_value &v) { return v.payload.d; }
inline double arg_double(const CalcQuick &q) { return q.d; }
inline const char *arg_text(const vorl_value &v, char *digits, size_t *limit) {
  *limit = SIZE_MAX;
  return calc_is_chars(v.kind) ? calc_text(v) : v.kind == VV_DOUBLE ? calc_number_text(&v, digits) : "";
}
inline const char *arg_text(const CalcQuick &q, char *digits, size_t *limit) {
  *limit = SIZE_MAX;
  if (q.kind == VV_STRING) {
    if (!q.s) return "";
    *limit = q.n;
    return q.s;
  }
  if (q.kind != VV_DOUBLE) return "";
  vorl_value number{};
  number.kind = VV_DOUBLE;
  number.payload.d = q.d;
  return calc_number_text(&number, digits);
}

// Writes the values the evaluator computed straight into a pushed frame as
// its arguments (frame_run then keeps them): 0, SM_EOL when more than 20
// are given or their texts do not fit, -1 when no argument block could be
// had (the argument buffer's way is left).
template <class Arg>
[[gnu::always_inline]] inline int take_values(vorl_frame *fr, const Arg *values, int count) {
  if (count <= 0) return 0;
  if (count > kMaxArgs) return SM_EOL;
  VorlState &st = vorl_state();
  char **block = st.arg_pool;
  if (block) [[likely]] {
    st.arg_pool = reinterpret_cast<char **>(block[0]);
    --st.arg_pool_count;
  } else {
    block = static_cast<char **>(sm_fmalloc(kArgBlockSize));
    if (!block) return -1;
  }
  // The frame holds the block from here on (frame_pop gives it back).
  fr->argv = block;
  char *texts = reinterpret_cast<char *>(block + count);
  constexpr size_t kLimit = size_t(kArgBufferSize - 1);  // what the argument buffer takes
  // An integral number's digits are written only if the text is read (the
  // parameter keeps the number); its room is the widest digits' unless the
  // texts would not fit so, then its own length as the buffer counts it.
  constexpr size_t kWidest = 17;  // 15 digits, a sign, the terminator
  bool exact = false;
  int decimals = -1;              // the decimal places option, asked once
retry:
  size_t at = 0;
  uint32_t numbers = 0;
  for (int i = 0; i < count; ++i) {
    const Arg &v = values[i];
    const uint32_t kind = arg_kind(v);
    double number;
    bool integral;
    if (kind == VV_INT || kind == VV_BOOL) {
      number = static_cast<double>(arg_int(v));
      integral = true;
    } else if (kind == VV_DOUBLE) {
      number = arg_double(v);
      const double magnitude = number < 0 ? -number : number;
      // As integral_length decides (digits of calc_number_text).
      integral = magnitude < 1e15 && static_cast<double>(static_cast<long long>(number)) == number;
      if (integral) {
        // sm_option's own table (it stays put): no call per argument.
        static const int *const options = rt_option_table();
        if (decimals < 0) decimals = options[DECIMAL_PLACES];
        integral = decimals == EDIT_DECIMALS_FREE;
      }
    } else {
      number = 0;
      integral = false;
    }
    block[i] = texts + at;
    if (integral) {
      const size_t room = exact ? integral_length(number) + 1 : kWidest;
      if (at + room > kLimit) {
        if (exact) return SM_EOL;
        exact = true;
        goto retry;
      }
      fr->arg_numbers[i] = number;
      numbers |= 1u << i;
      at += room;
    } else {
      char digits[340];
      size_t limit;
      const char *t = arg_text(v, digits, &limit);
      // Copied as it is measured (arguments are short): it fits when the
      // text and its terminator end at kLimit or before.
      const size_t room = kLimit - at;
      char *out = texts + at;
      size_t n = 0;
      while (n < limit && t[n] && n + 1 < room) {
        out[n] = t[n];
        ++n;
      }
      if ((n < limit && t[n]) || n + 1 > room) {
        if (exact) return SM_EOL;
        exact = true;
        goto retry;
      }
      out[n] = '\0';
      at += n + 1;
    }
  }
  fr->argc = count;
  fr->arg_number_mask = numbers;
  fr->arg_pending_mask = numbers;
  return 0;
}

// The evaluated arguments of a call into the argument buffer: 0 or the
// code arg_append reports.
template <class Arg>
int append_values(const Arg *values, int count) {
  for (int i = 0; i < count; ++i) {
    char digits[340];
    const Arg &v = values[i];
    const uint32_t kind = arg_kind(v);
    int rc;
    const double number = kind == VV_DOUBLE ? arg_double(v) : static_cast<double>(arg_int(v));
    size_t n = 0;
    if (kind == VV_INT || kind == VV_BOOL ||
        (kind == VV_DOUBLE && sm_option(DECIMAL_PLACES, RT_OPTION_QUERY) == EDIT_DECIMALS_FREE))
      n = integral_length(number);
    if (n) {
      rc = arg_append_integral(number, n);
    } else {
      size_t limit;
      const char *t = arg_text(v, digits, &limit);
      rc = arg_append(t, strnlen(t, limit));
    }
    if (rc) return rc;
  }
  return 0;
}

// frame_pop, inline where a call ends.
[[gnu::always_inline]] inline void pop_frame(vorl_frame *fr) {
  VorlState &st = vorl_state();
  if (fr->blocks) vorl_blocks_free(fr);
  fr->exit_request = false;
  if (st.frame == fr) {
    vorl_set_frame(fr->previous);
    --st.frame_count;
  }
  if (char **block = fr->argv) {
    if (st.arg_pool_count < kPoolFrames) {
      block[0] = reinterpret_cast<char *>(st.arg_pool);
      st.arg_pool = block;
      ++st.arg_pool_count;
    } else {
      sm_ffree(block);
    }
  }
  if (fr->locals) {
    var_list_release(fr->locals);
    fr->locals = nullptr;
  }
  // A pooled frame comes back with its local slots empty; slots are given
  // only under a numbering's serial. (Two halves: each is a few stores, the
  // whole a string instruction.)
  static_assert(VORL_LOCAL_SLOTS == 16);
  if (fr->local_serial) {
    std::memset(fr->local_slots, 0, sizeof fr->local_slots / 2);
    std::memset(fr->local_slots + VORL_LOCAL_SLOTS / 2, 0, sizeof fr->local_slots / 2);
  }
  const int mode = fr->mode & VORL_MODE_MASK;
  if ((mode & 0x01) && !(mode & 0x0A)) {
    if (!(mode & 0x04)) vorl_proc_free_chain(fr->module);
    vorl_var_free_list(fr->own_vars);
  }
  if (vorl_module *m = fr->module_record) {
    // module_release, which has more to do only for the last use.
    if ((m->use & VORL_USE_COUNT) && m->use != 1) --m->use;
    else module_release(m);
  }
  if (fr->name_room == kFrameNameRoom && st.frame_pool_count < kPoolFrames) {
    fr->previous = st.frame_pool;
    st.frame_pool = fr;
    ++st.frame_pool_count;
  } else {
    sm_ffree(fr);
  }
}

}  // namespace

void frame_pop(vorl_frame *fr) {
  if (fr) pop_frame(fr);
}

namespace {

// frame_run, inline for the calls the evaluator makes.
[[gnu::always_inline]] inline int run_frame(vorl_frame *fr, vorl_value *result) {
  // Code outside the script layer that ran before may have changed the
  // number settings (calls from scripts look after that themselves).
  if (!fr->previous || (fr->previous->mode & VORL_MODE_OUTSIDE)) calc_number_settings_may_change();
  if (exe_event_hook) [[unlikely]] {
    const char *source = fr->proc && fr->proc->source_module ? fr->proc->source_module : fr->module_name;
    vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_MODULE, source,
               fr->proc && (fr->proc->flags & VORL_PROC_COMPILED) ? 1 : 2);
    // The trace reads the procedure's name (the module's for top-level code).
    vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_PROC_START, fr->proc && fr->proc->header ? fr->proc->header : source,
               0);
  }
  const int mode = fr->mode & VORL_MODE_MASK;
  const bool starter = mode == VORL_MODE_SCREEN_START || mode == VORL_MODE_PUBLIC_START;
  int rc = 0;
  if (!fr->proc || !fr->proc->statements || ((mode & 0x01) && fr->module && fr->module->header)) {
    value_free(result);
    result->kind = VV_INT;
    result->payload.i = 0;
  } else if (const ArgBuffer *a = vorl_state().args; (!a || a->count != 0) && !copy_arguments(fr)) {
    sm_fqui_msg(SM_MALLOC, nullptr);
    value_free(result);
    result->kind = VV_INT;
    result->payload.i = SM_MALLOC;
    rc = -1;
  } else {
    if (exe_event_hook && fr->argc > 0) {
      const std::vector<exe_ev_arg> list = argument_list(fr);
      vorl_trace(EXE_EV_FUNCTION, EXE_EV_FUNCTION_ARGS, list.data(), fr->argc);
    }
    rc = vorl_execute(result);
  }
  vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_PROC_END, nullptr, 0);
  if (rc >= 0) [[likely]] {
    if (!starter) pop_frame(fr);
    return 0;
  }
  // The frame may be freed with its name: the message takes a copy.
  const std::string name = fr->module_name;
  if (!starter) frame_pop(fr);
  if (result->kind == VV_INT) vorl_module_error(result->payload.i, name.c_str(), 0, 1);
  return -1;
}

}  // namespace

int frame_run(vorl_frame *fr, vorl_value *result) { return run_frame(fr, result); }

namespace {

inline void release_values(vorl_value *values, int count) {
  for (int i = 0; i < count; ++i) value_free(&values[i]);
}
inline void release_values(const CalcQuick *, int) {}

template <class Arg>
[[gnu::always_inline]] inline int call_found(FoundProc &f, Arg *values, int count, vorl_value *result) {
  if (vorl_state().frame_count >= kMaxFrames) [[unlikely]] {
    release_values(values, count);
    return vorl_call_refused(f, nullptr, 0, result, SM_VORL_DEPTH);
  }
  vorl_frame *fr = push_frame(f);
  if (!fr) [[unlikely]] {
    release_values(values, count);
    return vorl_call_refused(f, nullptr, 0, result, SM_MALLOC);
  }
  int rc = take_values(fr, values, count);
  if (rc < 0) [[unlikely]] rc = append_values(values, count);  // no block to be had: the buffer's way
  release_values(values, count);
  if (rc) [[unlikely]] {
    frame_pop(fr);
    value_free(result);
    result->kind = VV_INT;
    result->payload.i = rc;
    return -1;
  }
  if (vorl_frame *caller = fr->previous) {
    fr->field = caller->field;
    fr->occurrence = caller->occurrence;
  }
  value_free(result);
  run_frame(fr, result);
  return 0;
}

}  // namespace

int vorl_call_found(FoundProc &f, vorl_value *values, int count, vorl_value *result) {
  return call_found(f, values, count, result);
}

int vorl_call_found_quick(FoundProc &f, const CalcQuick *args, int count, vorl_value *result) {
  return call_found(f, args, count, result);
}

}  // namespace fw::script

// Prototyped calls: arguments taken from a call text by the row's argument
// mask, or from values the expression evaluator computed.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display.h"
#include "executive/executive.h"
#include "executive/reference_scan.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/util/text_scan.h"
#include "script/calc.h"
#include "script/registry.h"
#include "script/registry_internal.h"
#include "script/registry_services.h"
#include "script/vorl_call.h"

namespace fw::script {
namespace {

bool is_quote(char c) { return c == '\'' || c == '"' || c == '`'; }
// A name here may hold $ and . as well as letters, digits and underscores, which decides where the
// word @NULL ends in expression_argument.
bool is_ident_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.';
}
const char *skip_space(const char *p) {
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Saturates instead of wrapping where long is wider than int: 3000000000 becomes 2147483647.
int clamp_int(long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Number of arguments a valid mask describes: the position of its terminator.
int mask_arg_count(unsigned mask) {
  // The highest set bit ends the mask, and the bits below it describe the arguments, the first one
  // in the lowest bit. Mask 5 is binary 101: it shifts to 2 and then to 1, so n is 2, with a text
  // first (bit 0 set) and an integer second (bit 1 clear). Masks 0 and 1 describe no arguments.
  int n = 0;
  while (mask > 1) {
    mask >>= 1;
    ++n;
  }
  return n;
}

// Arguments of one prototyped call; owns its string copies.
class ProtoArgs {
 public:
  // Runs on the error returns of reg_proto_call too, so copies made for earlier arguments are
  // freed when a later one fails. The native function may use the texts during the call, not after
  // it.
  ~ProtoArgs() {
    for (int k = 0; k < count_; ++k)
      if (args_[k].type == ArgType::Ptr) sm_ffree(reinterpret_cast<void *>(args_[k].value));
  }
  // Neither adder checks for room in args_. The limit is kept by reg_proto_call, which adds one
  // argument per mask bit and refuses masks from 128 up, so six is the most it adds.
  void add_int(long v) { args_[count_++] = {ArgType::Int, clamp_int(v)}; }
  // Takes ownership of a heap text (null passes a null pointer).
  void add_text(char *s) { args_[count_++] = {ArgType::Ptr, reinterpret_cast<intptr_t>(s)}; }
  // The source need not be terminated, as n gives its length. On failure no slot is used.
  bool add_copy(const char *s, size_t n) {
    char *buf = static_cast<char *>(sm_fmalloc(n + 1));
    if (!buf) return false;
    std::memcpy(buf, s, n);
    buf[n] = '\0';
    add_text(buf);
    return true;
  }
  const NativeArg *data() const { return args_; }
  int count() const { return count_; }

 private:
  NativeArg args_[kMaxProtoArgs] = {};
  int count_ = 0;
};

// Results of reading one argument.
enum class ArgRead { Ok, NoMemory, Failed };

// One argument in expression mode: evaluated to an integer or a string, then
// passed as the parameter wants it. A failed evaluation leaves its message
// in *message.
ArgRead expression_argument(const char **cursor, bool want_text, ProtoArgs &args, int *message) {
  // The caller's cursor moves on success alone; the other returns leave it at the start of this
  // argument.
  const char *p = skip_space(*cursor);
  bool ok = true;
  // The check of the next character keeps a longer name such as @NULLS out of this branch, so it
  // goes to the evaluator.
  if (want_text && std::strncmp(p, "@NULL", 5) == 0 && !is_ident_char(p[5])) {
    args.add_text(nullptr);
    p += 5;
  } else if (*p == '\0' || *p == ',' || *p == ')') {
    // An omitted argument still fills its slot, because the mask fixes how many the function
    // receives. With mask 4 and the text 2) the first pass reads 2 and stops at the parenthesis,
    // and the second pass finds it here and adds 0. An omitted text is an empty string, not a null
    // pointer.
    if (want_text)
      ok = args.add_copy("", 0);
    else
      args.add_int(0);
  } else {
    // Signed subscripts such as arr[-1] count from the current occurrence, so the evaluator is
    // given the context of the running script.
    int field = 0, occurrence = 0;
    vorl_frame_context(&field, &occurrence);
    vorl_value v{};
    const char *error_at = nullptr;
    int rc = calc_eval(&v, field, occurrence, &p, 0, &error_at);
    // Both 0 and 1 mean that a value was produced; other codes are message numbers for the caller
    // to show.
    if (rc != 0 && rc != 1) {
      calc_value_free(&v);
      *message = rc;
      return ArgRead::Failed;
    }
    if (want_text) {
      // Declared outside the branches because s may point into it until add_copy has run.
      char digits[340];
      const char *s = "";
      if (v.kind & (VV_TEXT | VV_STRING))
        s = v.payload.s ? v.payload.s : "";
      else if (v.kind == VV_DOUBLE)
        s = calc_number_text(&v, digits);
      else {
        std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(v.payload.i));
        s = digits;
      }
      // The copy has to come before calc_value_free, since s may point into the value itself.
      ok = args.add_copy(s, std::strlen(s));
    } else {
      // Text gives its leading decimal number, so "12ab" passes 12 and a null text 0. A double
      // loses its fraction, 2.9 becoming 2.
      if (v.kind & (VV_TEXT | VV_STRING))
        args.add_int(v.payload.s ? std::strtol(v.payload.s, nullptr, 10) : 0);
      else if (v.kind == VV_DOUBLE)
        args.add_int(static_cast<long>(v.payload.d));
      else
        args.add_int(v.payload.i);
    }
    calc_value_free(&v);
  }
  // Tested after the value has been released, so running out of memory does not leak it.
  if (!ok) return ArgRead::NoMemory;
  p = skip_space(p);
  // Takes a single comma and leaves a closing parenthesis in place, where the remaining parameters
  // find it and count as omitted.
  if (*p == ',') ++p;
  *cursor = p;
  return ArgRead::Ok;
}

// One argument in word mode. False when memory ran out.
bool word_argument(const char **cursor, bool want_text, ProtoArgs &args) {
  const char *p = skip_space(*cursor);
  const char *start = p;
  if (is_quote(*p)) {
    // A backslash takes the next character, so an escaped quote stays inside.
    const char q = *p++;
    while (*p && *p != q) p += (*p == '\\' && p[1]) ? 2 : 1;
    // The word keeps both of its quotes at this point; reg_arg_copy takes them off.
    if (*p) ++p;
  } else {
    while (*p && !std::isspace(static_cast<unsigned char>(*p)) && *p != ',' && *p != ')') ++p;
  }
  // Measured before the separators are skipped, so they do not become part of the argument.
  const size_t len = static_cast<size_t>(p - start);
  while (*p == ')' || std::isspace(static_cast<unsigned char>(*p))) ++p;
  // One comma per argument: in a,,b the second pass starts at a comma and yields an empty word.
  if (*p == ',') ++p;
  *cursor = p;
  if (want_text) {
    char *buf = static_cast<char *>(sm_fmalloc(len + 1));
    if (!buf) return false;
    reg_arg_copy(buf, start, static_cast<int>(len));
    args.add_text(buf);
  } else {
    // The copy ends where the word ends, so the number parser cannot run on into the next
    // argument. Leading quotes are stepped over, so '12' is read as 12.
    std::string word(start, len);
    const char *w = word.c_str();
    while (is_quote(*w)) ++w;
    args.add_int(rt_strtol(&w, 0));
  }
  return true;
}

// Integers alone travel through *result. A string or double goes to the shared registry state, and
// reg_proto_call then returns the 0 it started with. With both flags set, the string wins.
void keep_result(unsigned flags, const NativeResult &r, int *result) {
  RegistryState &st = reg_state();
  if (flags & REG_F_STRING)
    st.string_result = r.s;
  else if (flags & REG_F_DOUBLE)
    st.double_result = r.d;
  else
    *result = r.i;
}

void trace(int sub, void *p, int n) {
  if (exe_event_hook) exe_event_hook(EXE_EV_FUNCTION, sub, p, n);
}

}  // namespace

int reg_proto_call(reg_func_entry *row, const char *call_text) {
  // The row's fields are copied first because reg_lookup hands out one shared row: a lookup made
  // while an argument is evaluated would overwrite it.
  const unsigned mask = row->mask;
  const unsigned flags = row->flags;
  reg_func fn = row->function;
  int result = 0;
  NativeResult r;
  if (mask == REG_MASK_WHOLE_TEXT) {
    // The function gets the caller's own text, name included, not a copy.
    NativeArg a{ArgType::Ptr, reinterpret_cast<intptr_t>(call_text)};
    if (reg_call_native(fn, flags, &a, 1, &r)) keep_result(flags, r, &result);
    return result;
  }
  if (mask >= 128) return 0;  // invalid prototype: never called

  // Besides finding the arguments, this leaves the function's name in leading_word, which the
  // messages below show.
  const char *p = reg_split_leading_word(call_text);
  const bool expression_mode = *p == '(' && (flags & REG_F_EXPR);
  if (expression_mode) ++p;
  ProtoArgs args;
  const int n = mask_arg_count(mask);
  for (int k = 0; k < n; ++k) {
    const bool want_text = (mask >> k) & 1;
    int message = 0;
    ArgRead read = expression_mode ? expression_argument(&p, want_text, args, &message)
                                   : (word_argument(&p, want_text, args) ? ArgRead::Ok : ArgRead::NoMemory);
    if (read == ArgRead::NoMemory) {
      reg_show_with_word(SM_MALLOC, reg_state().leading_word);
      return 0;
    }
    if (read == ArgRead::Failed) {
      // A call with a neutral value in place of an argument that did not
      // evaluate would act on data nobody asked for: the call is not made.
      reg_show_with_word(message, reg_state().leading_word);
      return 0;
    }
  }
  if (reg_call_native(fn, flags, args.data(), args.count(), &r)) keep_result(flags, r, &result);
  return result;
}

}  // namespace fw::script

using namespace fw::script;

extern "C" {

// Calls a row with values that are already computed and stores the outcome in *result, which must
// hold a valid value on entry because it is freed here. Without a call the result is neutral:
// empty text, 0.0 or 0. Returns -1 for a null row or result, or when the text result finds no
// memory, and 0 otherwise.
int reg_call_values(reg_func_entry *row, vorl_value *result, vorl_value *values, int count) {
  if (!row || !result) return -1;
  exe_ev_call cb{PROTO_FUNC, row, 0, nullptr};
  trace(EXE_EV_FUNCTION_CALL, &cb, 0);
  trace(EXE_EV_FUNCTION_START, const_cast<char *>(row->name), 0);

  const unsigned flags = row->flags;
  const bool text_result = flags & REG_F_STRING;
  // A text result keeps its old buffer until the returned text has been copied, further down.
  if (!text_result) {
    calc_value_free(result);
    result->kind = VV_INT;
    result->payload.i = 0;
  }
  NativeResult r;
  bool called = false;
  if (row->implementation != REG_IMPL_NATIVE || !row->function) {
    // Called for its side effect of setting leading_word for the message.
    reg_split_leading_word(row->name);
    if (!sm_inquire(I_INXFORM)) reg_show_with_word(SM_NOFUNC, reg_state().leading_word);
  } else if (row->mask == REG_MASK_WHOLE_TEXT) {
    NativeArg a{ArgType::Ptr, reinterpret_cast<intptr_t>(row->name)};
    called = reg_call_native(row->function, flags, &a, 1, &r);
  } else if (row->mask < 128) {
    NativeArg a[kMaxProtoArgs];
    int n = 0;
    // Each value is passed by its own kind, not by the mask, and texts go as pointers into the
    // values without a copy. Values beyond kMaxProtoArgs are dropped.
    for (int k = 0; k < count && n < kMaxProtoArgs; ++k) {
      const vorl_value &v = values[k];
      if (v.kind & (VV_TEXT | VV_STRING))
        a[n++] = {ArgType::Ptr, reinterpret_cast<intptr_t>(v.payload.s)};
      else if (v.kind == VV_DOUBLE)
        a[n++] = {ArgType::Int, clamp_int(static_cast<long>(v.payload.d))};
      else
        a[n++] = {ArgType::Int, v.payload.i};
    }
    called = reg_call_native(row->function, flags, a, n, &r);
  }

  int rc = 0;
  if (text_result) {
    // With REG_F_DISCARD the script sees an empty text, while string_result still takes what the
    // function returned.
    const char *s = (called && !(flags & REG_F_DISCARD) && r.s) ? r.s : "";
    reg_state().string_result = called ? r.s : nullptr;
    // The text may live in the value's own buffer: copy it before reserving.
    std::string copy(s);
    calc_value_free(result);
    char *buf = calc_value_reserve(result, static_cast<int>(copy.size()) + 1);
    if (!buf) {
      // The failure is left in the result as an integer holding the message number, and the trace
      // events below still go out.
      result->kind = VV_INT;
      result->payload.i = SM_MALLOC;
      rc = -1;
    } else {
      std::memcpy(buf, copy.c_str(), copy.size() + 1);
      result->kind = VV_TEXT;
    }
  } else if (flags & REG_F_DOUBLE) {
    if (called) reg_state().double_result = r.d;
    result->kind = VV_DOUBLE;
    result->payload.d = (called && !(flags & REG_F_DISCARD)) ? r.d : 0.0;
  } else {
    result->kind = VV_INT;
    result->payload.i = (called && !(flags & REG_F_DISCARD)) ? r.i : 0;
  }
  exe_ev_result given{EXE_EV_RESULT_INT, 0, 0.0, nullptr};
  if (result->kind & (VV_TEXT | VV_STRING))
    given = {EXE_EV_RESULT_TEXT, 0, 0.0, result->payload.s};
  else if (result->kind == VV_DOUBLE)
    given = {EXE_EV_RESULT_DOUBLE, 0, result->payload.d, nullptr};
  else
    given.i = result->payload.i;
  // The last argument is nonzero for integer results alone, as given.i stays 0 for texts and
  // doubles.
  trace(EXE_EV_FUNCTION_RESULT, &given, given.i);
  trace(EXE_EV_FUNCTION_END, &cb, 0);
  return rc;
}

// The buffer needs length + 1 bytes. One matching pair of quotes is removed by the scanner; an
// unquoted word is copied as it is.
void reg_arg_copy(char *buf, const char *text, int length) {
  if (!buf) return;
  if (!text || length <= 0) {
    buf[0] = '\0';
    return;
  }
  if (is_quote(*text)) {
    // The scanner reads up to the closing quote; bound it to this word.
    std::string word(text, static_cast<size_t>(length));
    const char *cursor = word.c_str();
    // A negative count means that no closing quote was found. For 'open the length is 5, so the
    // four characters after the quote are copied.
    int n = txt_scan_value(&cursor, buf, length, 0, 0);
    if (n < 0) {
      // An unterminated quote: the rest of the word, without the quote.
      n = length - 1;
      std::memcpy(buf, text + 1, static_cast<size_t>(n));
    }
    buf[n] = '\0';
    return;
  }
  std::memcpy(buf, text, static_cast<size_t>(length));
  buf[length] = '\0';
}

}  // extern "C"

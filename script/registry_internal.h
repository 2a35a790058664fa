// Registry internals shared by its source files.
#pragma once

#include <vector>

#include <cstdint>

#include "script/registry.h"

namespace fw::script {

constexpr int kFirstListKind = 15;
constexpr int kLastListKind = 30;
constexpr int kHookSlots = 21;
constexpr int kMaxProtoArgs = 6;
constexpr int kLeadingWordSize = 32;

// One function list: count rows plus the row after the last, whose flag byte
// holds the unsorted mark.
struct FuncList {
  reg_func_entry *rows = nullptr;
  int count = 0;
};

struct RegistryState {
  FuncList lists[kLastListKind - kFirstListKind + 1];  // kinds 15..30
  reg_func_entry *inp_hooks[kHookSlots] = {};          // slots 1..21, each a heap copy
  reg_func_entry previous_hook{};   // the row a hook installation replaced
  bool builtins_installed = false;
  reg_func_entry lookup_row{};      // result of the last lookup
  char leading_word[kLeadingWordSize] = {};  // first word of the row being called
  const char *string_result = nullptr;       // last text result (flag 0x04)
  double double_result = 0.0;                // last double result (flag 0x10)
  std::vector<char *> owned_names;           // names of rows sm_slib_install made (heap)
};

RegistryState &reg_state();

// The list of a kind, or null outside 15..30.
FuncList *reg_list(int kind);

// Compares two names up to "(", white space or the end of either.
int reg_name_compare(const char *a, const char *b);

// Copies the first word of a name (up to white space or "(") into the
// leading-word buffer and returns the text after the word and its blanks.
const char *reg_split_leading_word(const char *name);

// Shows a message as "text (word)" on the error line.
void reg_show_with_word(int msgno, const char *word);
// Shows a message whose text carries one "%s" for a row name.
void reg_show_with_name(int msgno, const char *name);

// A native call through libffi.
enum class ArgType : uint8_t { Int, Ptr };
struct NativeArg {
  ArgType type;
  intptr_t value;  // the int, or the pointer
};
struct NativeResult {
  int i = 0;
  const char *s = nullptr;
  double d = 0.0;
};
// Calls fn with the arguments in order; the result is read by the row flags
// (0x04 text, 0x10 double, 0x20 none, else int). False when the call could
// not be prepared.
bool reg_call_native(reg_func fn, unsigned flags, const NativeArg *args, int n,
                     NativeResult *out);

// Calls a prototyped row with arguments read from the call text.
int reg_proto_call(reg_func_entry *row, const char *call_text);

// Frees the prototype copies that sm_slib_install keeps as row names.
void reg_free_owned_names();

}  // namespace fw::script

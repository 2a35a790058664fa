// assist.dll, our stand-in for the test-automation agent: it records what
// the program registers, calls a registered class function when a test asks
// and keeps what the function answered through the QAP_Return* calls.
#include "platform/assist/assist.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The byte that fills what the agent keeps for itself in a call record.
constexpr int kFiller = 0xA5;

// The types stand in argument order, and assist_test_call uses them to choose which member of each
// value to fill.
struct Registration {
  std::string class_name, function;
  qap_class_fn fn = nullptr;
  int result_type = 0;
  std::vector<int> types;
};

// Booleans and integers share one member, so the kind tells them apart. The texts hold a single
// string or the items of a list.
struct Answer {
  int kind = ASSIST_NONE;
  int integer = 0;
  double real = 0;
  std::vector<std::string> texts;
  bool list_open = false;
};

struct WindowCall {
  int code;
  void *window;
};

struct State {
  int version = 0;      // what QAP_InitializeV was given
  int terminated = 0;   // QAP_Terminate calls
  std::vector<Registration> registrations;
  std::string routed;   // classes routed, "," between them
  Answer answer;        // of the last call
  std::vector<WindowCall> window_calls;
};

// Built on first use, so an export can be called without regard to the order in which statics are
// constructed.
State &state() {
  static State s;
  return s;
}

// The size includes the terminating null, and the result is the full length even when the copy is
// cut: "abcdef" into 4 bytes stores "abc" and returns 6. A null buffer or a size of 0 only
// measures.
int copy_out(const std::string &text, char *buffer, int size) {
  if (buffer && size > 0) std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
  return static_cast<int>(text.size());
}

void window_callback(int code, void *window) { state().window_calls.push_back({code, window}); }

}  // namespace

extern "C" {

int QAP_InitializeV(int version) {
  state().version = version;
  return 1;
}

// Only counted: registrations and the last answer stay readable for the test.
void QAP_Terminate(void) { ++state().terminated; }

// Bad arguments are refused with 0 before the variable ones are touched; count must be 0 to 16 and
// match the ints that follow. A second registration of the same name is stored too, but
// assist_test_call finds the first.
int QAP_RegisterClassFun(const char *class_name, const char *function, qap_class_fn fn, int result_type, int count,
                         ...) {
  if (!class_name || !function || !fn || count < 0 || count > 16) return 0;
  Registration r{class_name, function, fn, result_type, {}};
  va_list ap;
  va_start(ap, count);
  for (int i = 0; i < count; ++i) r.types.push_back(va_arg(ap, int));
  va_end(ap);
  state().registrations.push_back(std::move(r));
  return 1;
}

// Names are appended in call order, repeats included: "A" and then "B" gives "A,B".
int QAP_RouteAllClassFun(const char *class_name) {
  if (!class_name) return 0;
  std::string &r = state().routed;
  if (!r.empty()) r += ",";
  r += class_name;
  return 1;
}

void QAP_ReturnNull(int) { state().answer.kind = ASSIST_NULL; }

void QAP_ReturnBoolean(int, int value) {
  state().answer.kind = ASSIST_BOOLEAN;
  state().answer.integer = value;
}

void QAP_ReturnInteger(int, int value) {
  state().answer.kind = ASSIST_INTEGER;
  state().answer.integer = value;
}

void QAP_ReturnReal(int, double value) {
  state().answer.kind = ASSIST_REAL;
  state().answer.real = value;
}

// While a list is open the text is just added as an item, and the kind waits for
// QAP_ReturnListClose.
void QAP_ReturnString(int, const char *text) {
  Answer &a = state().answer;
  // A null text is kept as a marker a test can see.
  a.texts.push_back(text ? text : "<null>");
  if (!a.list_open) a.kind = ASSIST_STRING;
}

// Texts returned earlier in the call are dropped, so the list holds only what follows.
void QAP_ReturnListOpen(int) {
  Answer &a = state().answer;
  a.list_open = true;
  a.texts.clear();
}

#ifndef ASSIST_NO_LIST_CLOSE
// A close without an open list changes nothing, so it cannot turn another answer into a list.
void QAP_ReturnListClose(int) {
  Answer &a = state().answer;
  if (!a.list_open) return;
  a.list_open = false;
  a.kind = ASSIST_LIST;
}
#endif

// ---- test exports ----

int assist_test_version(void) { return state().version; }
int assist_test_terminated(void) { return state().terminated; }
int assist_test_registered(void) { return static_cast<int>(state().registrations.size()); }

// An index out of range gives -1 and writes nothing; null outputs are skipped.
int assist_test_registration(int i, char *class_name, int class_size, char *function, int function_size,
                             int *result_type, int *count, int *types) {
  const auto &all = state().registrations;
  if (i < 0 || i >= static_cast<int>(all.size())) return -1;
  const Registration &r = all[static_cast<size_t>(i)];
  copy_out(r.class_name, class_name, class_size);
  copy_out(r.function, function, function_size);
  if (result_type) *result_type = r.result_type;
  if (count) *count = static_cast<int>(r.types.size());
  // At most 8 types are written, while count reports them all: with 10 registered, count is 10 and
  // types gets the first 8.
  if (types)
    for (size_t k = 0; k < r.types.size() && k < 8; ++k) types[k] = r.types[k];
  return 0;
}

int assist_test_routed(char *buffer, int size) { return copy_out(state().routed, buffer, size); }

// Returns 0 once the function was called, -1 when no registration matches and -2 when the first
// match takes another number of arguments.
int assist_test_call(const char *class_name, const char *function, void *window, const qap_value *values, int count) {
  if (!class_name || !function) return -1;
  for (const Registration &r : state().registrations) {
    if (r.class_name != class_name || r.function != function) continue;
    if (count != static_cast<int>(r.types.size())) return -2;
    // Filler where the record holds what only the agent reads: a function
    // that took a count, a type or more bytes from it would go wrong.
    std::vector<qap_arg> slots(static_cast<size_t>(count));
    std::memset(slots.data(), kFiller, slots.size() * sizeof(qap_arg));
    for (size_t k = 0; values && k < slots.size(); ++k) {
      qap_value &v = slots[k].value;
      // A type that is neither integer nor real is passed as text.
      switch (r.types[k]) {
        case QAP_A_INTEGER: v.integer = values[k].integer; break;
        case QAP_A_REAL: v.real = values[k].real; break;
        default: v.text = values[k].text; break;
      }
    }
    qap_request request;
    std::memset(&request, kFiller, sizeof request);
    request.window = window;
    // Null values reach the function as null args, even if count is not 0. The slots and the
    // request live only for this call, so the function must not keep pointers to them.
    request.args = values ? slots.data() : nullptr;
    // Cleared before the call, so a function that answers nothing reads as ASSIST_NONE and not as
    // the previous answer.
    state().answer = Answer{};
    r.fn(&request);
    return 0;
  }
  return -1;
}

// A list left open counts as no answer, which lets a test notice a missing close.
int assist_test_answer_kind(void) { return state().answer.list_open ? ASSIST_NONE : state().answer.kind; }
int assist_test_answer_integer(void) { return state().answer.integer; }
double assist_test_answer_real(void) { return state().answer.real; }
int assist_test_answer_count(void) { return static_cast<int>(state().answer.texts.size()); }

int assist_test_answer_text(int i, char *buffer, int size) {
  const auto &t = state().answer.texts;
  if (i < 0 || i >= static_cast<int>(t.size())) return -1;
  return copy_out(t[static_cast<size_t>(i)], buffer, size);
}

int assist_test_register_window_callback(void) {
  // The null module name means the program's own executable, so the setter must be exported there.
  // If it is not, the result is 0 and no window calls are recorded.
  auto set = reinterpret_cast<qap_set_window_callback_fn>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA(nullptr), QAP_SET_WINDOW_CALLBACK_NAME)));
  if (!set) return 0;
  set(window_callback);
  return 1;
}

int assist_test_window_calls(void) { return static_cast<int>(state().window_calls.size()); }

// Calls are numbered from 0 in the order they arrived. The window is handed back as the bare
// pointer and is not looked into.
int assist_test_window_call(int i, int *code, void **window) {
  const auto &c = state().window_calls;
  if (i < 0 || i >= static_cast<int>(c.size())) return -1;
  if (code) *code = c[static_cast<size_t>(i)].code;
  if (window) *window = c[static_cast<size_t>(i)].window;
  return 0;
}

}  // extern "C"

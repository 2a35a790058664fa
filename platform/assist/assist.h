// assist.dll: the outside test-automation agent's entry points as the
// driver calls them, and our own stand-in for the agent. The stand-in keeps
// what the program registers and offers exports of its own (assist_test_*)
// through which a test plays the agent: it calls a registered class function
// on a window with arguments and reads what the function answered.
//
// The driver loads the library by full path from the program's directory
// and takes every entry by name.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && defined(ASSIST_BUILDING)
#define ASSIST_API __declspec(dllexport)
#else
#define ASSIST_API
#endif

extern "C" {

// Result and argument type codes of QAP_RegisterClassFun.
enum {
  QAP_T_INTEGER = 17,
  QAP_T_REAL = 18,
  QAP_T_STRING = 19,
  QAP_T_LIST = 147,
  QAP_A_INTEGER = 273,
  QAP_A_REAL = 274,
  QAP_A_STRING = 275
};
// The first argument of every QAP_Return* call.
enum { QAP_RETURN_SLOT = 16 };

// An argument's value: which member holds it the class function knows
// from the types it registered.
union qap_value {
  int32_t integer;
  const char *text;
  double real;
};

// One argument slot of 16 bytes, the value 8 bytes into it. The first 8
// bytes are the agent's own; nothing of ours reads them.
struct qap_arg {
  unsigned char agent[8];
  qap_value value;
};
static_assert(sizeof(qap_arg) == 16, "an argument slot is 16 bytes");
static_assert(offsetof(qap_arg, value) == 8, "the value lies 8 bytes into its slot");

// The call record a class function gets: the window the call is about in
// its first word, the argument slots through its fourth. The second and
// third words are the agent's own: how many arguments there are and of
// which types the function knows from its registration.
struct qap_request {
  void *window;
  void *agent_word2;
  void *agent_word3;
  const qap_arg *args;
};

typedef void (*qap_class_fn)(const qap_request *request);
// The agent's window callback: told of windows it cannot find by itself
// (the status bar 1004, the file dialog's check boxes 1012 and 1013).
typedef void (*qap_window_fn)(int code, void *window);
enum { QAP_WINDOW_STATUS_BAR = 1004, QAP_WINDOW_FILE_BOX_FIRST = 1012, QAP_WINDOW_FILE_BOX_SECOND = 1013 };

// The eleven entry points.
typedef int (*qap_initialize_fn)(int version);
typedef void (*qap_terminate_fn)(void);
typedef int (*qap_register_class_fun_fn)(const char *class_name, const char *function, qap_class_fn fn,
                                         int result_type, int count, ...);
typedef int (*qap_route_all_class_fun_fn)(const char *class_name);
typedef void (*qap_return_null_fn)(int slot);
typedef void (*qap_return_boolean_fn)(int slot, int value);
typedef void (*qap_return_integer_fn)(int slot, int value);
typedef void (*qap_return_real_fn)(int slot, double value);
typedef void (*qap_return_string_fn)(int slot, const char *text);
typedef void (*qap_return_list_fn)(int slot);

ASSIST_API int QAP_InitializeV(int version);
ASSIST_API void QAP_Terminate(void);
ASSIST_API int QAP_RegisterClassFun(const char *class_name, const char *function, qap_class_fn fn, int result_type,
                                    int count, ...);
ASSIST_API int QAP_RouteAllClassFun(const char *class_name);
ASSIST_API void QAP_ReturnNull(int slot);
ASSIST_API void QAP_ReturnBoolean(int slot, int value);
ASSIST_API void QAP_ReturnInteger(int slot, int value);
ASSIST_API void QAP_ReturnReal(int slot, double value);
ASSIST_API void QAP_ReturnString(int slot, const char *text);
ASSIST_API void QAP_ReturnListOpen(int slot);
#ifndef ASSIST_NO_LIST_CLOSE
ASSIST_API void QAP_ReturnListClose(int slot);
#endif

// The program's export through which the agent registers its window
// callback (null: none).
typedef void (*qap_set_window_callback_fn)(qap_window_fn fn);

// ---- the stand-in's own exports, for tests ----

// What the last call answered.
enum { ASSIST_NONE = 0, ASSIST_NULL, ASSIST_BOOLEAN, ASSIST_INTEGER, ASSIST_REAL, ASSIST_STRING, ASSIST_LIST };

// The version QAP_InitializeV was given (0: not called) and how often
// QAP_Terminate ran.
ASSIST_API int assist_test_version(void);
ASSIST_API int assist_test_terminated(void);
// Registrations in order: the count, and entry i's class, function name,
// result type, argument count and argument types (up to 8). 0, or -1 when
// there is no entry i.
ASSIST_API int assist_test_registered(void);
ASSIST_API int assist_test_registration(int i, char *class_name, int class_size, char *function, int function_size,
                                        int *result_type, int *count, int *types);
// Classes routed with QAP_RouteAllClassFun, in order, separated by ",".
ASSIST_API int assist_test_routed(char *buffer, int size);
// Plays the agent: calls the class function registered as (class,
// function) on the window with count values, in a record laid out as the
// agent lays it out: each value 8 bytes into its slot, stored as the type
// registered for its position; the record's second and third words and
// the rest of every slot are filled with bytes no function may read. Null
// values give a record without argument slots. 0; -1 when no such function
// is registered; -2 when count is not the registered number of arguments.
ASSIST_API int assist_test_call(const char *class_name, const char *function, void *window, const qap_value *values,
                                int count);
// The last call's answer: its kind; an integer or boolean, a real; texts
// (one, or a list's elements) by index. A list still open is ASSIST_NONE.
ASSIST_API int assist_test_answer_kind(void);
ASSIST_API int assist_test_answer_integer(void);
ASSIST_API double assist_test_answer_real(void);
ASSIST_API int assist_test_answer_count(void);
ASSIST_API int assist_test_answer_text(int i, char *buffer, int size);
// Registers the stand-in's window callback through the program's export;
// 1, or 0 when the program has none.
ASSIST_API int assist_test_register_window_callback(void);
// The window callback's calls: the count, and call i's code and window.
ASSIST_API int assist_test_window_calls(void);
ASSIST_API int assist_test_window_call(int i, int *code, void **window);

typedef int (*assist_test_call_fn)(const char *, const char *, void *, const qap_value *, int);

}  // extern "C"

// The name under which the program exports its window-callback setter.
#define QAP_SET_WINDOW_CALLBACK_NAME "sm_qap_set_window_callback"

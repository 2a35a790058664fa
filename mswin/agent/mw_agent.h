// The test-automation agent (assist.dll): loading it, registering the class
// functions through which it reads and writes the engine's objects behind
// windows, and telling it of windows it cannot find by itself.
#pragma once

#include "platform/assist/assist.h"

struct obj_box;

extern "C" {

// Loads assist.dll from the program's directory and registers the class
// functions; 0 when the agent runs, -1 when the library, one of its entry
// points or its consent is missing.
int qap_start(void);
// The same with the library taken from DIR (a folder; never a search).
int qap_start_from(const char *dir);
// Tells a running agent to terminate; the library stays loaded.
void qap_stop(void);
// 1 while the agent runs.
int qap_running(void);
// Calls the agent's window callback, when it registered one.
void qap_window_notify(int code, void *window);
// The program's export through which the agent registers its window
// callback (null takes it away).
__declspec(dllexport) void sm_qap_set_window_callback(qap_window_fn fn);
// Forgets the agent (the library stays loaded); for tests.
void qap_reset(void);

// What the class functions run on (agent_classes_win32.cpp).
// A class function's registration: its result type and its arguments'
// count and types. The function reads its arguments by the same record,
// since the agent's call record does not say what it holds.
struct qap_signature {
  int result_type;
  int count;
  int types[5];
};
// The class tables registered with the agent, in order.
struct qap_class_entry {
  const char *name;
  qap_class_fn fn;
  const qap_signature *signature;
};
int qap_object_class_table(int form, const qap_class_entry **entries);  // "Control" (0), forms (1)
int qap_grid_class_table(const qap_class_entry **entries);              // "CustomWin"
// The agent's answers (the entry points taken at start).
void qap_answer_integer(int value);
void qap_answer_real(double value);
void qap_answer_string(const char *text);
void qap_answer_list(const char *const *texts, int count);

}  // extern "C"

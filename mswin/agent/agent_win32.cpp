// The test-automation agent: assist.dll loaded by full path from the
// program's directory (never through the search order, which would take a
// library of that name from the working directory), its eleven entry points,
// and the registration of the class functions.
#include "mswin/agent/mw_agent.h"

#include <windows.h>

#include <string>

namespace {

// Loads the agent's library, resolves its entry points and registers the class tables, then passes
// answers and window notices through the resolved pointers. All of it works on the one AgentState
// that agent() returns. qap_start_from fills a local copy first and takes it over only when every
// entry point resolved and the agent consented, so a failed start leaves the shared state as it
// was. The qap_answer functions do nothing until that takeover, which therefore comes before the
// classes are registered.
struct AgentState {
  HMODULE library = nullptr;  // assist.dll once loaded; never freed
  bool running = false;       // QAP_InitializeV consented and the classes are registered
  qap_initialize_fn initialize = nullptr;
  qap_terminate_fn terminate = nullptr;
  qap_register_class_fun_fn register_fun = nullptr;
  qap_route_all_class_fun_fn route_all = nullptr;
  qap_return_null_fn return_null = nullptr;
  qap_return_boolean_fn return_boolean = nullptr;
  qap_return_integer_fn return_integer = nullptr;
  qap_return_real_fn return_real = nullptr;
  qap_return_string_fn return_string = nullptr;
  qap_return_list_fn list_open = nullptr;
  qap_return_list_fn list_close = nullptr;
  qap_window_fn window_callback = nullptr;  // registered by the agent, or null
};

AgentState &agent() {
  static AgentState s;
  return s;
}

template <typename Fn>
bool entry(HMODULE m, const char *name, Fn *out) {
  *out = reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(m, name)));
  return *out != nullptr;
}

// The results are joined with &=, which does not stop at the first failure as && would, so the
// lookups after a missing entry still run.
bool resolve(HMODULE m, AgentState &a) {
  // Every one, so that a missing entry leaves the agent unused.
  bool ok = entry(m, "QAP_InitializeV", &a.initialize);
  ok &= entry(m, "QAP_Terminate", &a.terminate);
  ok &= entry(m, "QAP_RegisterClassFun", &a.register_fun);
  ok &= entry(m, "QAP_RouteAllClassFun", &a.route_all);
  ok &= entry(m, "QAP_ReturnNull", &a.return_null);
  ok &= entry(m, "QAP_ReturnBoolean", &a.return_boolean);
  ok &= entry(m, "QAP_ReturnInteger", &a.return_integer);
  ok &= entry(m, "QAP_ReturnReal", &a.return_real);
  ok &= entry(m, "QAP_ReturnString", &a.return_string);
  ok &= entry(m, "QAP_ReturnListOpen", &a.list_open);
  ok &= entry(m, "QAP_ReturnListClose", &a.list_close);
  return ok;
}

void register_table(const char *class_name, const qap_class_entry *entries, int n) {
  AgentState &a = agent();
  for (int i = 0; i < n; ++i) {
    const qap_class_entry &e = entries[i];
    const qap_signature &g = *e.signature;
    const int *t = g.types;
    // The entry point takes the argument types as separate trailing arguments after their count,
    // so each count needs a call of its own. The last case passes five, the size of the types
    // array; a longer signature would need both enlarged.
    switch (g.count) {
      case 0: a.register_fun(class_name, e.name, e.fn, g.result_type, 0); break;
      case 1: a.register_fun(class_name, e.name, e.fn, g.result_type, 1, t[0]); break;
      case 2: a.register_fun(class_name, e.name, e.fn, g.result_type, 2, t[0], t[1]); break;
      case 3: a.register_fun(class_name, e.name, e.fn, g.result_type, 3, t[0], t[1], t[2]); break;
      case 4: a.register_fun(class_name, e.name, e.fn, g.result_type, 4, t[0], t[1], t[2], t[3]); break;
      default: a.register_fun(class_name, e.name, e.fn, g.result_type, 5, t[0], t[1], t[2], t[3], t[4]); break;
    }
  }
}

void register_classes() {
  AgentState &a = agent();
  const qap_class_entry *entries = nullptr;
  int n = qap_object_class_table(0, &entries);
  register_table("Control", entries, n);
  a.route_all("Control");
  n = qap_object_class_table(1, &entries);
  register_table("ChildWin", entries, n);
  a.route_all("ChildWin");
  // Both form classes are registered from the same table, so entries and n still hold the values
  // fetched for the first.
  register_table("MainWin", entries, n);
  a.route_all("MainWin");
  n = qap_grid_class_table(&entries);
  register_table("CustomWin", entries, n);
}

std::string program_dir() {
  char self[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  // On truncation GetModuleFileNameA returns the buffer size, so a path that does not fit counts
  // as a failure. The empty result makes qap_start_from return -1.
  if (n == 0 || n >= sizeof self) return {};
  std::string path(self, n);
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

extern "C" {

int qap_start(void) { return qap_start_from(nullptr); }

int qap_start_from(const char *dir) {
  AgentState &a = agent();
  if (a.running) return 0;
  const std::string folder = dir ? std::string(dir) : program_dir();
  if (folder.empty()) return -1;
  // A full path: LoadLibrary then searches nowhere else.
  const std::string path = folder + "\\assist.dll";
  // With this flag and a full path, the library's own dependencies are also looked for first in
  // its folder rather than in the program's.
  HMODULE m = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!m) return -1;
  AgentState found;
  // The agent is asked for its consent only once all entry points resolved; on either failure the
  // library reference just taken is given back.
  if (!resolve(m, found) || found.initialize(2) == 0) {
    FreeLibrary(m);
    return -1;
  }
  found.library = m;
  // The agent may register its callback while its initialize call runs, or the callback may be set
  // before the start; without this copy the assignment below would wipe it.
  found.window_callback = a.window_callback;
  a = found;
  register_classes();
  a.running = true;
  return 0;
}

void qap_stop(void) {
  AgentState &a = agent();
  if (a.library && a.terminate) a.terminate();
  a.running = false;
  a.window_callback = nullptr;
}

int qap_running(void) { return agent().running ? 1 : 0; }

void qap_window_notify(int code, void *window) {
  if (qap_window_fn fn = agent().window_callback) fn(code, window);
}

void sm_qap_set_window_callback(qap_window_fn fn) { agent().window_callback = fn; }

void qap_reset(void) { agent() = AgentState{}; }

void qap_answer_integer(int value) {
  if (agent().return_integer) agent().return_integer(QAP_RETURN_SLOT, value);
}

void qap_answer_real(double value) {
  if (agent().return_real) agent().return_real(QAP_RETURN_SLOT, value);
}

void qap_answer_string(const char *text) {
  if (agent().return_string) agent().return_string(QAP_RETURN_SLOT, text ? text : "");
}

void qap_answer_list(const char *const *texts, int count) {
  AgentState &a = agent();
  // All three entry points are checked before the list is opened, so an opened list is also
  // closed. A count of 0 answers an empty list and never reads texts.
  if (!a.list_open || !a.list_close || !a.return_string) return;
  a.list_open(QAP_RETURN_SLOT);
  for (int i = 0; i < count; ++i) a.return_string(QAP_RETURN_SLOT, texts[i] ? texts[i] : "");
  a.list_close(QAP_RETURN_SLOT);
}

}  // extern "C"

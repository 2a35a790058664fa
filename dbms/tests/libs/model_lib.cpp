// A transaction-model library for the tests: it keeps the model vector and
// answers each event with the event number plus 1000.
#include "dbms/engine_libraries.h"

#if defined(_WIN32)
#define FW_EXPORT extern "C" __declspec(dllexport)
#else
#define FW_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
void *g_vector = nullptr;
}

FW_EXPORT int dm_dll_set_globals(void *vector) {
  g_vector = vector;
  return vector ? 0 : 1;
}

FW_EXPORT int dm_dll1(int event) { return g_vector ? event + 1000 : -1; }

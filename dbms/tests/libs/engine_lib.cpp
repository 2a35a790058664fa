// An engine library for the tests: it keeps the service vector it gets,
// starts as an engine with BLOB support and model "tst", and answers every
// other op with 0. Built a second time with FW_TEST_REFUSE, when it refuses
// the vector as an unknown interface version would.
#include <cstring>

#include "dbms/engine_libraries.h"
#include "dbms/records.h"

#if defined(_WIN32)
#define FW_EXPORT extern "C" __declspec(dllexport)
#else
#define FW_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
const dbm_service_vector *g_vector = nullptr;
typedef dbm_engine *(*find_engine_fn)(const char *);
}  // namespace

FW_EXPORT int dm_dll_set_globals(void *vector) {
#ifdef FW_TEST_REFUSE
  (void)vector;
  return 1;
#else
  g_vector = static_cast<const dbm_service_vector *>(vector);
  return g_vector && g_vector->version1 == DBM_VECTOR_V1 && g_vector->version2 == DBM_VECTOR_V2 ? 0 : 1;
#endif
}

FW_EXPORT int dm_dllsup(int op) {
  if (!g_vector) return -1;
  dbm_engine *e = reinterpret_cast<find_engine_fn>(g_vector->slots[8])(nullptr);
  if (!e) return -1;
  if (op == DBM_OP_INIT) {
    e->model_name = "tst";
    e->bin_size = 16;
    e->caps = 0;
  }
  return 0;
}

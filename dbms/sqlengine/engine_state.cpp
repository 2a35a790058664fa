// Engine state: the one program-wide record of the built-in engine.
#include <cstring>

#include "dbms/sqlengine/storage.h"
#include "dbms/sqlengine/trn_internal.h"
#include "foundation/memory.h"

// Holds the engine's one global record, sets its starting state, frees what it owns and answers
// the C calls for warnings, row counts and clearing errors.
trn_engine g_trn_engine;
bool g_trn_ready = false;

void trn_engine_init() {
  std::memset(&g_trn_engine, 0, sizeof g_trn_engine);
  g_trn_engine.pools[0] = &g_trn_engine.default_pool;
  g_trn_engine.error_pos = -1;
  g_trn_ready = true;
}

// The record still holds the pointers while statements, storage, pool and buffers are freed; only
// then does trn_engine_init wipe it.
void trn_engine_reset() {
  trn_engine &e = trn_state();
  while (e.stmts) trn_stmt_free(e.stmts);
  trn_storage_reset();
  trn_pool_free(&e.default_pool);
  sm_ffree(e.row_buffer);
  sm_ffree(e.tmp_name_copy);
  trn_engine_init();
}

void trn_set_internal(int32_t detail) {
  trn_state().detail = detail;
  trn_set_error(TRN_E_INTERNAL);
}

extern "C" {
int trn_warning(void) { return trn_state().warning; }
int32_t trn_rows_affected(void) { return trn_state().rows; }
int trn_clear_error(void) { return trn_set_error(0); }
int trn_clear_error_and_count(void) {
  trn_state().rows = 0;
  return trn_set_error(0);
}
int trn_clear_error2(void *, void *) { return trn_set_error(0); }
}

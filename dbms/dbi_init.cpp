// Database-interface set-up.
#include "dbms/dbms.h"
#include "foundation/registers.h"

namespace {
// PENDING: database manager (op 6 resets the connection pool and the manager).
int dbi_hook(int op, int arg, void *data) { return 0; }
}

extern "C" {
int dm_dbi_init(void) {
  rt_start_flags |= RT_START_DB_MESSAGES;
  cfg_set_db_shutdown_hook(dbi_hook);
  return 0;
}
// PENDING: database manager initialisation steps and engine set-up.
int dm_dbi_init_2(void) { return 0; }
int dm_init(const char *engine, void *support, int integer, const char *text) { return 0; }
}

// The driver-call point: the one way the manager reaches an engine.
#include <cstring>

#include "dbms/dbm_state.h"

using fw::dbms::state;

namespace {

// The message for an op the engine does not implement (its answer -1).
int unimplemented_message(int op) {
  switch (op) {
    case DBM_OP_CONNECT: return DM_LOGON_DENIED;
    case DBM_OP_DATE_LITERAL:
    case DBM_OP_DATE_BIND:
    case DBM_OP_DATE_FETCHED: return DM_INVALID_DATE;
    case DBM_OP_COMMIT: return DM_COMMIT;
    case DBM_OP_ROLLBACK: return DM_ROLLBACK;
    case DBM_OP_PREPARE: return DM_PARSE_ERROR;
    case 25: return DM_BIND_COUNT;
    case DBM_OP_BIND: return DM_BIND_VAR;
    case DBM_OP_DESC_COUNT:
    case DBM_OP_DESC_COLUMN:
    case DBM_OP_BIND_COLUMN:
    case DBM_OP_COLUMN_BOUND: return DM_DESC_COL;
    case DBM_OP_FETCH: return DM_FETCH;
    default: return DM_ABORTED;
  }
}

}  // namespace

extern "C" {

// Also works without a current engine: the slots are reset and statement_status_reset then
// receives null.
void dbm_clear_status(void) {
  fw::dbms::State &s = state();
  s.err_slot = 0;
  s.warn_slot = 0;
  dbm_engine *e = s.current;
  if (e) {
    e->err_code = 0;
    e->err_code2 = -1;
    e->err_text = nullptr;
    e->warn_code = 0;
    e->warn_code2 = -1;
    e->warn_text = nullptr;
    e->row_count = 0;
    e->serial = 0;
    e->eng_return = 0;
  }
  fw::dbms::statement_status_reset(e);
}

int dbm_call_support(int op) {
  fw::dbms::State &s = state();
  dbm_engine *e = s.current;
  if (!e || !e->support) return DM_NODATABASE;
  // The first error or warning the engine records in this call goes to slot 1.
  s.err_slot = 0;
  s.warn_slot = 0;
  // For these two ops the status starts blank. For the others only the slot numbers restart here,
  // and the engine's earlier codes and texts stay until something overwrites them.
  if (op == DBM_OP_DATE_LITERAL || op == DBM_OP_DATE_BIND) dbm_clear_status();
  // An engine's -1 is reserved for an op it does not implement and is turned into a message
  // number, DM_ABORTED unless the op has its own. Every other result passes through unchanged, so
  // an op that really failed must answer with something else.
  int rc = e->support(op);
  return rc == -1 ? unimplemented_message(op) : rc;
}

int dbm_op_beyond_drivers(int op) {
  switch (op) {
    case DBM_OP_COMMIT_TRAN: case DBM_OP_PREPARE_COMMIT: case DBM_OP_SAVEPOINT: case DBM_OP_ROLLBACK_TRAN:
    case DBM_OP_BEGIN_TRAN: case DBM_OP_DECLARE_TRAN: case DBM_OP_COLUMN_TYPE: case DBM_OP_PREPARE_COMMIT_TRAN:
    case DBM_OP_SAVEPOINT_TRAN: case DBM_OP_BLOB_INFO: case DBM_OP_BLOB_WRITE:
      return 1;
    default: return 0;
  }
}

// Passes one argument through io_arg and hands back io_text. The text is the engine record's own
// pointer, not a copy, and it is set to null on every failure, so the caller never sees what an
// earlier call left there.
int dbm_call_support_text(int op, void *arg, char **text) {
  dbm_engine *e = state().current;
  if (!e) {
    if (text) *text = nullptr;
    return DM_NODATABASE;
  }
  e->io_arg = arg;
  int rc = dbm_call_support(op);
  if (text) *text = rc == 0 ? e->io_text : nullptr;
  return rc;
}

}  // extern "C"

// The built-in engine's driver: the support entry that maps the manager's
// support ops onto the built-in SQL engine's call interface, and the
// engine's transaction model.
#pragma once

#include "dbms/records.h"
#include "dbms/sqlengine/trn.h"

extern "C" {
// The support entry of the engine "trn" (registered by start-up).
int trn_support(int op);
// After the engine calls of an op: the engine code of the last call and any
// pending warning into the status fields; -1 for an engine error, else 0
// (code 6, the end of rows, is no error).
int trn_check(void);
// The transaction model of the engine (installed as "dm_trn1(i)").
int dm_trn1(int event);
}

namespace fw::dbms::trn {

// What the driver hangs on a connection (its priv) from connect to disconnect.
struct ConnRecord {
  trn_database *db;  // the open database
};

// What the driver hangs on a cursor (its priv) from prepare to free.
struct CursorRecord {
  trn_statement *stmt;  // null until prepare
  trn_host_list *out;   // result columns, null until op 31
  trn_host_list *in;    // one item per host variable, null when none
};

// The driver's state, refreshed at the start of every support call.
struct DriverState {
  dbm_engine *engine = nullptr;    // the record op 0 filled
  ConnRecord *conn = nullptr;      // the current connection's record, or null
  CursorRecord *cursor = nullptr;  // the current cursor's record, or null
  int code = 0;                    // engine code of the last engine call
};
DriverState &driver();

// The cursor ops (trn_driver_cursor.cpp); each answers as its op does.
int op_prepare();
int op_bind();
int op_execute();
int op_describe_count();
int op_describe_column();
int op_bind_column();
int op_column_bound();
int op_fetch();
int op_close();
int op_free();

// A host list of n zero-filled items (capacity and count n), null when
// memory runs out; freeing takes null.
trn_host_list *host_list_new(int n);
void host_list_free(trn_host_list *list);

// Forgets the driver's records (tests start clean).
void driver_reset();

}  // namespace fw::dbms::trn

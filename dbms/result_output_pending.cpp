// Stand-ins for BLOB variables, as the fetch calls them.
//
// PENDING: database manager BLOB variables (dbm_blob_find,
// dbm_blob_occurrences); until they land no name is a BLOB variable.
#include "dbms/dbm_state.h"
#include "dbms/result_output.h"

namespace fw::dbms {

dbm_blob_var *dbm_blob_find(const char *) { return nullptr; }
int dbm_blob_occurrences(dbm_blob_var *) { return 0; }

}  // namespace fw::dbms

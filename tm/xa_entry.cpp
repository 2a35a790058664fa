// Transaction processing under a distributed-transaction monitor. No
// monitor layer exists here, so each entry answers what it answers without
// one; the status entries read the application's transaction-processing
// properties.
#include <cstring>

#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "tm/screen_hook.h"

extern "C" {

int sm_tp_exec(const char *) { return -2; }
int sm_xa_begin(void) { return -1; }
int sm_xa_commit(void) { return -1; }
int sm_xa_rollback(void) { return -1; }
int sm_xa_set_timeout(int) { return -1; }
int sm_xa_commit_return(int value) { return sm_prop_set_int(sm_prop_id_app(), PR_TP_COMMIT_RETURN, value); }
int sm_xa_status(void) { return sm_prop_get_int(sm_prop_id_app(), PR_TP_TRAN_STATUS); }
int sm_xa_in_tran(void) { return sm_prop_get_int(sm_prop_id_app(), PR_TP_TRAN_LEVEL); }

char *sm_xa_err_msg(void) {
  const char *t = sm_prop_get_str(sm_prop_id_app(), PR_TP_EXC_MSG);
  return const_cast<char *>(t ? t : "");
}
char *sm_xa_mon_err_msg(void) {
  const char *t = sm_prop_get_str(sm_prop_id_app(), PR_TP_MON_EXC_MSG);
  return const_cast<char *>(t ? t : "");
}

int tm_tp_notify(const char *) { return 0; }

}  // extern "C"

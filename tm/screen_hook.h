// Transaction manager: the screen manager's hook, the default transaction
// of a screen with table views, and the transaction-processing entries.
#pragma once

#include <cstddef>

struct scr_record;
struct fld_record;

// What the screen manager passes with op 14: the sorted array and the
// element addresses in their new order (computed against base and size).
struct tm_sort_report {
  fld_record *array;
  void *const *order;
  const void *base;
  size_t size;
  int ascending;
  int n;
};

extern "C" {

// Hook ops the screen manager reports (see tm_sm_hook).
enum {
  TM_HOOK_FIELD_CHANGE = 1, TM_HOOK_CURRENT_FIELD = 2, TM_HOOK_RANGE = 3, TM_HOOK_INSDEL = 4,
  TM_HOOK_SCREEN = 5, TM_HOOK_VALIDATE = 6, TM_HOOK_UPDATE_MODE = 7, TM_HOOK_FIELD_ENTRY = 8,
  TM_HOOK_CONNECT = 9, TM_HOOK_DISCONNECT = 10, TM_HOOK_MENUBAR = 11, TM_HOOK_SCREEN_FUNC = 12,
  TM_HOOK_JAVA = 13, TM_HOOK_SORT_BEGIN = 14, TM_HOOK_SORT_END = 15
};

// Installs (flag 1) the script functions, the screen-manager hook and the
// before-image callbacks of the binding; any other flag clears the hook
// and the callbacks.
int tm_install_hooks(int flag);
int tm_sm_hook(int op, int a, int field, int occurrence, void *data);
// Screen entry, exit and expose (K_ENTRY, K_EXIT, K_EXPOSE bits).
int sm_tm_scr_func(int flags);
// The default transaction name of a screen into buf (size bytes), or into
// one static buffer.
char *tm_screen_tran_name_buf(scr_record *screen, char *buf, size_t size);
char *tm_screen_tran_name(scr_record *screen);
// 1 when the named transaction exists or one belongs to the current
// screen (its name copied into buf, 32 bytes); else buf emptied and 0.
int tm_screen_tran_find(char *buf);

// ---- transaction processing without a monitor (xa_entry.cpp) ----
enum {
  PR_TP_EXC_MSG = 6150, PR_TP_MON_EXC_MSG = 6152, PR_TP_TRAN_STATUS = 6158, PR_TP_COMMIT_RETURN = 6163,
  PR_TP_TRAN_LEVEL = 6166
};
enum {
  SM_XA_STATUS_WILL_ABORT = -1, SM_XA_STATUS_WILL_COMMIT = 0, SM_XA_STATUS_ACTIVE = 1,
  SM_XA_STATUS_MARKED_ROLLBACK = 2, SM_XA_STATUS_PREPARED = 3, SM_XA_STATUS_COMMITTED = 4,
  SM_XA_STATUS_ROLLED_BACK = 5, SM_XA_STATUS_UNKNOWN = 6, SM_XA_STATUS_NO_TRANSACTION = 7,
  SM_XA_STATUS_PREPARING = 8, SM_XA_STATUS_COMMITTING = 9, SM_XA_STATUS_ROLLING_BACK = 10,
  SM_XA_STATUS_ERROR = 11
};
int sm_tp_exec(const char *request);
int sm_xa_begin(void);
int sm_xa_commit(void);
int sm_xa_rollback(void);
int sm_xa_set_timeout(int seconds);
int sm_xa_commit_return(int value);
int sm_xa_status(void);
int sm_xa_in_tran(void);
char *sm_xa_err_msg(void);
char *sm_xa_mon_err_msg(void);
// The service vector's notification entry for engine libraries.
int tm_tp_notify(const char *text);

}  // extern "C"

// Entry and exit processing of fields and groups; local-data-block transfers.
#include "executive/entry_exit.h"

#include "executive/exe_internal.h"
#include "executive/window_stack.h"

extern "C" {
// PENDING: local data blocks (sm_lstore writes linked fields to their blocks).
int sm_lstore(void) { return 0; }
// PENDING: local data blocks (sm_allget loads linked fields); until then only
// the reload mark is cleared.
int sm_allget(int flag) {
  if (scr_record *s = exe_current_screen()) s->sflags &= ~SF_ENTRY_PENDING;
  return 0;
}
}

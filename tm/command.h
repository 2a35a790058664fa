// Transaction manager: the command engine, the common transaction model,
// start-up and the process-wide settings.
#pragma once

struct fld_record;

// Fetch directions of a table view (TM_CONTINUATION).
enum {
  PV_CONT_DEFAULT = 0, PV_CONT_ALWAYS = 1, PV_CONT_NEVER = 2, PV_CONT_VIEW_ONLY = 3, PV_CONT_NONE = 4
};

extern "C" {

// ---- commands (command.cpp) ----
// Runs one TM command ("SELECT", "SAVE orders TV_ONLY", "START tran root");
// TM_STATUS of the command, or a negative code of the command engine.
int sm_tm_command(const char *command);

// ---- the common transaction model (common_model.cpp) ----
int dm_common_model(int event);

// ---- settings and field services (settings.cpp) ----
int sm_tm_synchronization(int value);
int sm_tm_clear_no_select(int value);
int dm_set_primary_key_update(int value);
int sm_tm_update_pkey(void);
int tm_sync_clear_done(int value);
// Clears the current table view's widgets: 1 untracked, -1 synchronised, 0 each alone.
int sm_tm_clear(int mode);
int tm_continuation(void);
int sm_tm_continuation_validity(int report);
// Field function: the occurrence at which the cursor entered a table view.
int dm_set_ptocc(int field, char *text, int occurrence, int flags);

}  // extern "C"

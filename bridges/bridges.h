// Bridges: the services start-up calls.
#pragma once
#include "bridges/com/com_backend.h"
extern "C" {
int web_register_props(void);
int web_hook_prop_callback(void);
int mail_init(void);
int mail_term(void);
// The object API's installed functions (sm_obj_, sm_com_, sm_ax_ and the
// server-side calls).
int obj_api_init(void);
// The Java bridge: start-up starts it when SMJAVALIBRARY names the machine's
// library (0, or -1 when it could not start); shutdown stops it.
int jvm_start_configured(void);
int jvm_stop(void);
}

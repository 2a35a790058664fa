// Report writer: the services start-up calls.
#pragma once

#include "report/rw_hook.h"
extern "C" {
int sm_rw_gui_init(void);
int rw_init(void);
}

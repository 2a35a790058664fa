// Report writer: the services start-up calls.
#pragma once

#include "foundation/hooks/report_writer.h"
extern "C" {
int sm_rw_gui_init(void);
int rw_init(void);
}

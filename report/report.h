// Report writer: the services start-up calls.
#pragma once

#include "foundation/hooks/report_writer.h"
extern "C" {
int sm_rw_gui_init(void);
int rw_init(void);
// The report writer's answer to rw_hook, installed by rw_init.
int rw_control_callback(int code, int arg, void *data);
// Plays the metafile an invocation text names onto the output it names;
// 0, or -1 after showing why not.
int sm_rw_play_metafile(const char *text);
}

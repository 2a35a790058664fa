// Report writer: the services start-up calls.
#pragma once
extern "C" {
typedef int (*rw_hook_fn)(int op, int arg, void *data);
extern rw_hook_fn rw_hook;  // installed by rw_init
int sm_rw_gui_init(void);
int rw_init(void);
}

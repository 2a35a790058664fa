// Windows display driver: the services start-up calls.
#pragma once
extern "C" {
// Installs the driver behind the presentation layer (once) and routes the
// error printer to its output window; a non-empty name sets the ini names.
void sm_pi_mw_setup(const char *name);
void sm_mw_save_main_args(void *instance, void *previous, char *command_line, int show);
// Starts COM once through the slot below and keeps its answer (2: OLE is
// unavailable); the console program's COM start. The window driver starts
// OLE with mw_ole_init (mswin/clipboard/mw_ole.h), which calls it.
int ole_setup(void);
// 1 once ole_setup found OLE available.
int mw_ole_available(void);
// Starting COM, which the bridges answer; empty, OLE is unavailable.
typedef int (*mw_com_init_fn)(void);
extern mw_com_init_fn mw_com_init;
}

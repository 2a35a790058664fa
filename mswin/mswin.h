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
// The ActiveX container's entry as the COM module calls it (its codes 0-8:
// queries, events around calls into a control, 7 just before OLE ends);
// the request is the COM module's record.
typedef int (*mw_ax_entry_fn)(int code, void *request);
// Puts an entry into the COM module's ActiveX hook (null empties it); the
// bridges fill the slot, empty there is no COM module to reach.
typedef void (*mw_com_set_ax_hook_fn)(mw_ax_entry_fn entry);
extern mw_com_set_ax_hook_fn mw_com_set_ax_hook;
}

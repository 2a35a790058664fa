// The driver's OLE: its start (COM, the ActiveX container's entry in the
// COM module's hook), the clipboard flush before OLE ends, the text drag
// of the text widgets and the window last hit-tested.
#pragma once

#include "mswin/mswin.h"

extern "C" {

// Starts OLE once at driver initialisation: 0 and the driver flag
// MW_F_OLE set, or 2 (OLE unavailable) with the flag cleared.
int mw_ole_init(void);
// Hands the clipboard's data over to the system (OleFlushClipboard), so
// that it stays after the program ends; only while OLE is available.
void mw_ole_flush_clipboard(void);

// A left press at (x, y) in the client area of a text widget's window (the
// multitext control, a combo box): a press inside the selection drags its
// text. 0 when a drag ran (the press is taken), 1 when the press is to be
// handled as a click.
int ole_text_drag(void *window, int x, int y);
// The window that last received WM_NCHITTEST, kept by the widget windows.
void mw_hit_window_set(void *window);
void *mw_hit_window_get(void);

}  // extern "C"

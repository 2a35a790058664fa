// The driver's OLE start and end: COM, the ActiveX container's entry in the
// COM module's hook, the clipboard flushed before OLE ends.
#include <windows.h>
#include <ole2.h>

#include "mswin/clipboard/mw_ole.h"
#include "mswin/mw_globals.h"
#include "mswin/widgets/mw_text_widgets.h"

namespace {

constexpr int kShutdown = 7;  // the COM module's code just before OLE ends

// What the COM module calls: the container's entry when there is one.
int com_entry(int code, void *request) {
  if (mw_ax_callback) return mw_ax_callback(code, request);
  // PENDING: Windows driver ActiveX container (ax_callback, whose shutdown
  // code flushes the clipboard and lets the drop target go).
  if (code == kShutdown) {
    mw_ole_flush_clipboard();
    ole_revoke_drop_target();
  }
  return 0;
}

}  // namespace

extern "C" {

// PENDING: Windows driver ActiveX container (ax_callback is set here).
mw_ax_entry_fn mw_ax_callback = nullptr;

int mw_ole_init(void) {
  mw_globals *g = mw_globals_get();
  if (ole_setup() == 2) {
    g->flags &= ~static_cast<unsigned>(MW_F_OLE);
    return 2;
  }
  g->flags |= MW_F_OLE;
  if (mw_com_set_ax_hook) mw_com_set_ax_hook(com_entry);
  return 0;
}

void mw_ole_flush_clipboard(void) {
  if (mw_globals_get()->flags & MW_F_OLE) OleFlushClipboard();
}

void mw_hit_window_set(void *window) { mw_globals_get()->window_under_mouse = window; }

void *mw_hit_window_get(void) { return mw_globals_get()->window_under_mouse; }

}  // extern "C"

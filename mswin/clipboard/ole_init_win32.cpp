// The driver's OLE start and end: COM, the ActiveX container's entry in the
// COM module's hook, the clipboard flushed before OLE ends.
#include <windows.h>
#include <ole2.h>

#include "mswin/activex/ax_container.h"
#include "mswin/clipboard/mw_ole.h"
#include "mswin/mw_globals.h"
#include "mswin/widgets/mw_text_widgets.h"

extern "C" {

int mw_ole_init(void) {
  mw_globals *g = mw_globals_get();
  if (ole_setup() == 2) {
    g->flags &= ~static_cast<unsigned>(MW_F_OLE);
    return 2;
  }
  g->flags |= MW_F_OLE;
  // The COM module reaches the controls while OLE is available.
  ax_container_install(1);
  return 0;
}

void mw_ole_flush_clipboard(void) {
  if (mw_globals_get()->flags & MW_F_OLE) OleFlushClipboard();
}

void mw_hit_window_set(void *window) { mw_globals_get()->window_under_mouse = window; }

void *mw_hit_window_get(void) { return mw_globals_get()->window_under_mouse; }

}  // extern "C"

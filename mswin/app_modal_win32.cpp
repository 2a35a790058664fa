// The application-modal state around the system's dialogs (print dialogs,
// file and folder dialogs): the frame is disabled while a dialog runs, the
// focus and the wait cursor are put back after.
#include <windows.h>

#include "foundation/hooks/host.h"
#include "mswin/mw_cursors.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_globals.h"

namespace {
HWND g_focus = nullptr;
int g_wait = 0;
}  // namespace

extern "C" void *mw_app_modal(int on) {
  mw_globals *g = mw_globals_get();
  HWND frame = static_cast<HWND>(g->frame);
  if (on) {
    // The dialog's owner: the window active now, else the frame.
    HWND active = GetActiveWindow();
    g_focus = GetFocus();
    g_wait = mw_wait_cursor(nullptr, 0);
    g->flags |= MW_F_ENABLING;
    // The application's host hook hears of the modal state first.
    rt_host_hook(RT_HOST_MODAL, 0, &frame);
    if (frame && IsWindowEnabled(frame)) {
      EnableWindow(frame, FALSE);
      g->flags |= MW_F_FRAME_DISABLED;
    }
    return active ? active : frame;
  }
  mw_wait_cursor(nullptr, g_wait);
  if (g->flags & MW_F_FRAME_DISABLED) {
    rt_host_hook(RT_HOST_MODAL, 0, &frame);
    g->flags &= ~MW_F_FRAME_DISABLED;
    if (frame) EnableWindow(frame, TRUE);
  }
  mw_end_mouse_press();
  g->flags &= ~MW_F_ENABLING;
  if (g_focus && IsWindow(g_focus)) SetFocus(g_focus);
  g_focus = nullptr;
  return frame;
}

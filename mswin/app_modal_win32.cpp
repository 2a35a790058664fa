// The application-modal state around the system's dialogs (print dialogs,
// file and folder dialogs, message boxes): the frame is disabled while a
// dialog runs, the focus and the wait cursor are put back after. The calls
// nest in enter/leave pairs (a message box over a print dialog): each leave
// puts back what its own enter saved, and only the leave of the enter that
// disabled the frame enables it again.
#include <windows.h>

#include <vector>

#include "foundation/hooks/host.h"
#include "mswin/mw_cursors.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_globals.h"

namespace {

struct Saved {
  HWND focus;
  int wait;
  bool disabled_frame;
};

// Never destroyed: the driver's end (atexit) may run a dialog's leave.
std::vector<Saved> &saved() {
  static auto *s = new std::vector<Saved>;
  return *s;
}

}  // namespace

extern "C" void *mw_app_modal(int on) {
  mw_globals *g = mw_globals_get();
  HWND frame = static_cast<HWND>(g->frame);
  if (on) {
    // The dialog's owner: the window active now, else the frame.
    HWND active = GetActiveWindow();
    Saved s{GetFocus(), mw_wait_cursor(nullptr, 0), false};
    g->flags |= MW_F_ENABLING;
    // The application's host hook hears of the modal state first.
    rt_host_hook(RT_HOST_MODAL, 0, &frame);
    if (frame && IsWindowEnabled(frame)) {
      EnableWindow(frame, FALSE);
      g->flags |= MW_F_FRAME_DISABLED;
      s.disabled_frame = true;
    }
    saved().push_back(s);
    return active ? active : frame;
  }
  // A leave without its enter changes nothing.
  if (saved().empty()) return frame;
  const Saved s = saved().back();
  saved().pop_back();
  mw_wait_cursor(nullptr, s.wait);
  if (s.disabled_frame && (g->flags & MW_F_FRAME_DISABLED)) {
    rt_host_hook(RT_HOST_MODAL, 0, &frame);
    g->flags &= ~MW_F_FRAME_DISABLED;
    if (frame) EnableWindow(frame, TRUE);
  }
  mw_end_mouse_press();
  if (saved().empty()) g->flags &= ~MW_F_ENABLING;
  if (s.focus && IsWindow(s.focus)) SetFocus(s.focus);
  return frame;
}

extern "C" void mw_app_modal_reset(void) { saved().clear(); }

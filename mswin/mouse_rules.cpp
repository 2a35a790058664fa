// The mouse rules of the Windows driver: which messages become press,
// release and drag events, the one pending press and the double-click hold.
#include "mswin/mw_globals.h"
#include "mswin/mw_mouse.h"
#include "pi/pi_mouse.h"

namespace {

// Set by a double click: the release and the moves after it are swallowed.
int g_hold = 0;

constexpr unsigned kButtons = MW_MK_LBUTTON | MW_MK_RBUTTON | MW_MK_MBUTTON;

bool pending(const unsigned *flags) { return (*flags & MW_F_MOUSE_PENDING) != 0; }

void press(unsigned *flags, mw_mouse_verdict *out) {
  *flags |= MW_F_MOUSE_PENDING;
  out->action = MW_MOUSE_PRESS;
}

}  // namespace

extern "C" {

int mw_mouse_hold(void) { return g_hold; }
void mw_mouse_set_hold(int on) { g_hold = on ? 1 : 0; }

void mw_mouse_widget_rule(unsigned *flags, int message, int kind, int inside, unsigned keys, mw_mouse_verdict *out) {
  *out = mw_mouse_verdict{};
  switch (message) {
    case MW_MSG_MOUSEMOVE:
      if (pending(flags) && !g_hold && (keys & kButtons)) out->action = MW_MOUSE_DRAG;
      break;
    case MW_MSG_LBUTTONUP:
      if (g_hold) {
        // The release of a double click: nothing, and no press is left
        // pending for the end-of-press step to release again.
        g_hold = 0;
        *flags &= ~MW_F_MOUSE_PENDING;
      } else if (pending(flags)) {
        *flags &= ~MW_F_MOUSE_PENDING;
        out->action = MW_MOUSE_RELEASE;
        // Text widgets and combo boxes follow a drag out of their window.
        if (kind != 4 && kind != 9 && kind != 14 && !inside) out->no_element = 1;
      }
      break;
    case MW_MSG_LBUTTONDBLCLK:
      out->double_click = 1;
      g_hold = 1;
      press(flags, out);
      break;
    case MW_MSG_LBUTTONDOWN:
      g_hold = 0;
      press(flags, out);
      break;
    case MW_MSG_RBUTTONDOWN:
      out->action = MW_MOUSE_POPUP;
      break;
    default:
      break;
  }
}

void mw_mouse_form_rule(unsigned *flags, int message, unsigned keys, mw_mouse_verdict *out) {
  *out = mw_mouse_verdict{};
  switch (message) {
    case MW_MSG_MOUSEMOVE:
      if (pending(flags) && !g_hold && (keys & kButtons)) out->action = MW_MOUSE_DRAG;
      break;
    case MW_MSG_LBUTTONUP:
      if (!pending(flags)) break;
      if (g_hold) {
        g_hold = 0;
        *flags &= ~MW_F_MOUSE_PENDING;
      } else {
        *flags &= ~MW_F_MOUSE_PENDING;
        out->action = MW_MOUSE_RELEASE;
      }
      break;
    case MW_MSG_LBUTTONDBLCLK:
      out->double_click = 1;
      press(flags, out);
      break;
    case MW_MSG_LBUTTONDOWN:
      press(flags, out);
      break;
    case MW_MSG_RBUTTONDOWN:
      out->action = MW_MOUSE_POPUP;
      break;
    default:
      break;
  }
}

void mw_mouse_status_rule(unsigned *flags, int message, mw_mouse_verdict *out) {
  *out = mw_mouse_verdict{};
  switch (message) {
    case MW_MSG_LBUTTONDOWN:
      press(flags, out);
      break;
    case MW_MSG_LBUTTONDBLCLK:
      out->double_click = 1;
      press(flags, out);
      break;
    case MW_MSG_LBUTTONUP:
      if (!pending(flags)) break;
      *flags &= ~MW_F_MOUSE_PENDING;
      out->action = MW_MOUSE_RELEASE;
      break;
    default:
      // Any other click goes on as it is.
      out->action = MW_MOUSE_DRAG;
      break;
  }
}

int mw_drag_flags(unsigned keys, pi_mouse_event_rec *e) {
  if (!e) return 0;
  e->button[0] = e->button[1] = e->button[2] = 0;
  if (keys & MW_MK_LBUTTON) e->button[0] = 1;
  else if (keys & MW_MK_MBUTTON) e->button[1] = 1;
  else if (keys & MW_MK_RBUTTON) e->button[2] = 1;
  e->modifier[0] = (keys & MW_MK_SHIFT) ? 1 : 0;
  e->modifier[1] = (keys & MW_MK_CONTROL) ? 1 : 0;
  return (keys & kButtons) ? 1 : 0;
}

int mw_caret_column_rule(int start, int end, int chars_at_caret) {
  // The caret stands at the end of the selection when it is nearer that end.
  return chars_at_caret + 1 >= end ? end + 1 : start + 1;
}

}  // extern "C"

// Sending notifications to the presentation interface (object model internal).
#pragma once

#include "pi/notify_codes.h"
#include "pi/pi.h"

namespace fw::screen {
// Sends a notification when a presentation interface is installed.
inline int notify(int code, int arg, void *data) {
  return pi_notify_hook ? pi_notify_hook(code, arg, data) : 0;
}
inline bool have_pi() { return pi_notify_hook != nullptr; }
}  // namespace fw::screen

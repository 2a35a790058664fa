// Sending notifications to the presentation interface (object model internal).
#pragma once

#include "foundation/hooks/presentation.h"

namespace fw::screen {
// Sends a notification when a presentation interface is installed.
inline int notify(int code, int arg, void *data) {
  return pi_notify_hook ? pi_notify_hook(code, arg, data) : 0;
}
inline bool have_pi() { return pi_notify_hook != nullptr; }
}  // namespace fw::screen

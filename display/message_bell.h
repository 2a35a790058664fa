// The bell a message asks for, for a presentation layer that rings it
// itself (before it shows the message).
#pragma once

extern "C" {
// 1 when a bell was pending (it is cleared; the caller rings it), else 0.
int mline_bell_flag(void);
}

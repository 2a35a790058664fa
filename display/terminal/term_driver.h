// The character terminal driver: the terminal hook behind the character
// display on terminals and consoles (raw mode through the OS layer, output
// from the video strings, keys as bytes).
#pragma once

#include <cstdint>

extern "C" {
// The terminal hook: (op, argument, data) as the core calls it.
int term_driver(int op, int arg, void *data);
}

namespace fw::term {
// Uses these descriptors for keys and output (the default is 0 and 1).
void use_fds(int in_fd, int out_fd);
// Bytes written to the terminal since the last reset.
long bytes_written();
// Gives the terminal back if the driver holds it; safe to call any time.
void restore();
// Sends every cell a clear covers and moves the cursor only by addressing
// it (off by default); tests compare the terminal's screen with it.
void set_plain(bool on);
// Forgets everything; used by tests.
void reset();
}  // namespace fw::term

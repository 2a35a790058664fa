// The Windows console as a terminal: what the character display writes (the
// escape sequences of its video file) is carried out with the console's own
// calls, and key events become the bytes a terminal sends for those keys.
// Consoles that do not understand escape sequences themselves (older
// Windows, Wine's console) then show the same screen as those that do.
#pragma once

#include <windows.h>

#include <cstddef>

namespace fw::os::console {

// Carries out `n` bytes of terminal output on the console `out`; the count
// taken, or -1 when the console refuses.
long write(HANDLE out, const char *p, size_t n);

// Moves the console's waiting input events into the key bytes; true when a
// key byte is waiting. A size change among the events is noted.
bool key_waiting(HANDLE in);
// The next key byte (0-255), waiting for one; -1 when input cannot be read.
int read_byte(HANDLE in);
// Drops the waiting key bytes and input events.
void flush_input(HANDLE in);
// True once after a size change was seen.
bool take_resized();

// Back to the active screen buffer of the start, and every state forgotten.
void restore();
// Forgets the key bytes and the size change (part of restore).
void forget_input();

}  // namespace fw::os::console

// Key acquisition: pushing keys back into the input.
#pragma once

extern "C" {
// Pushes a key onto the unget stack so that the next read returns it.
int sm_ungetkey(int key);
// Takes the keys pushed back and not yet read, last first (tests).
int key_pushback_pending(int *keys, int max);
}

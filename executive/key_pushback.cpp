// Key acquisition: the keys pushed back and not yet read.
#include "executive/key_pushback.h"

#include "executive/key_state.h"

extern "C" {
int key_pushback_pending(int *keys, int max) {
  auto &stack = fw::exe::keys().unget;
  int n = 0;
  for (auto it = stack.rbegin(); it != stack.rend() && n < max; ++it) keys[n++] = *it;
  stack.clear();
  return n;
}
}

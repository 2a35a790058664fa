// Key acquisition: pushing keys back into the input.
#include "executive/key_pushback.h"

#include <vector>

namespace {
std::vector<int> &stack() {
  static std::vector<int> keys;
  return keys;
}
}  // namespace

extern "C" {
// PENDING: key acquisition (sm_ungetkey onto the unget stack that
// sm_getkey reads first); until it lands the keys are only kept here.
int sm_ungetkey(int key) {
  stack().push_back(key);
  return key;
}

int key_pushback_pending(int *keys, int max) {
  int n = 0;
  for (auto it = stack().rbegin(); it != stack().rend() && n < max; ++it) keys[n++] = *it;
  stack().clear();
  return n;
}
}

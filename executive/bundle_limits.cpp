// Data bundles: the limit on the number of bundles.
#include "executive/bundle_limits.h"

namespace {
int g_limit = 10;  // bundles an application may hold at once
}

extern "C" {
// PENDING: data bundles (the bundle store's own limit, bnd_limit); until
// they land the limit is only remembered.
int bnd_limit(int value) {
  if (value > 0) g_limit = value;
  return g_limit;
}
}

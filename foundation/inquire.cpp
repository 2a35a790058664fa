// Global settings and inquiry.
#include "foundation/inquire.h"

#include "foundation/startup/startup.h"

namespace {
int g_nodisp = 0;
}

extern "C" {
// PENDING: the full table of integer settings and inquiry codes.
int sm_inquire(int code) {
  if (code == I_NODISP) return g_nodisp;
  return 0;
}
int sm_iset(int code, int value) {
  if (code != I_NODISP) return 0;
  int old = g_nodisp;
  g_nodisp = value;
  return old;
}
}

// Run-time options of the screen manager.
#include "executive/runtime_options.h"

namespace {
int g_options[RT_OPTION_COUNT];  // current value of each option
}

extern "C" {
// PENDING: run-time options (sm_option with the defaults of the setup files
// and the presentation notifications of options 84 and 85); until they land
// the values are only kept, all starting at 0.
int sm_option(int option, int value) {
  if (option < 0 || option >= RT_OPTION_COUNT) return -1;
  int old = g_options[option];
  if (value != RT_OPTION_QUERY) g_options[option] = value;
  return old;
}
}

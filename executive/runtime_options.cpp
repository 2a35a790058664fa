// Run-time options of the screen manager.
#include "executive/runtime_options.h"

#include <array>

#include "executive/executive.h"

namespace {
struct OptionState {
  std::array<int, RT_OPTION_COUNT> values{};  // current value of each option
  OptionState() { values[DA_CENTBREAK] = 50; }
} g_options;
}

extern "C" {
// PENDING: run-time options (sm_option with the defaults of the setup files
// and the presentation notifications of options 84 and 85); until they land
// the values are only kept, all starting at 0 but the century break.
int sm_option(int option, int value) {
  if (option < 0 || option >= RT_OPTION_COUNT) return -1;
  int old = g_options.values[option];
  if (value != RT_OPTION_QUERY) g_options.values[option] = value;
  return old;
}
}

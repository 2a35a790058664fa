// Run-time options: 92 integers that setup files and applications set.
#include "foundation/runtime_options.h"

#include <array>

#include "foundation/foundation_state.h"
#include "foundation/hooks/presentation.h"

namespace {
// The foundation's state (foundation_state.h).
fw::foundation::State &fdn() { return fw::foundation::state(); }
}  // namespace

uint32_t app_compat_flags = 0;

extern "C" int *rt_option_table(void) { return fdn().options.values.data(); }

extern "C" int sm_option(int option, int value) {
  if (option < 0 || option >= RT_OPTION_COUNT) return -1;
  int old = fdn().options.values[option];
  if (value == RT_OPTION_QUERY || value == old) return old;
  fdn().options.values[option] = value;
  // The presentation layer shows the menu bar and tooltips by these two.
  if (pi_notify_hook && option == 84) pi_notify_hook(PI_N_TOOLBAR_DISPLAY, value, nullptr);
  if (pi_notify_hook && option == 85) pi_notify_hook(PI_N_TOOLBAR_FLAG, value, nullptr);
  return old;
}

namespace fw::options {
const std::array<int, RT_OPTION_COUNT> &start_values() {
  // Start values of options 0-91, in option order.
  static constexpr std::array<int, RT_OPTION_COUNT> kStartValues = {
      0,   0, 46,  0,     1,   2, 1, 0,  4,     6,      // 0-9
      0,   6, 1,   0,     32,  0, 1, 32967, 7, 7,      // 10-19
      0,   145, 7, 7,     147, 1, 1, 1,  16,    15,     // 20-29
      0,   1, 0,   0,     0,   0, 0, 0,  1,     0,      // 30-39
      145, 3, 166, 1,     16516, 50, 0, 0, 144, 0,      // 40-49
      32832, 7, 0, 0,     65535, 0, 128, 65535, 0, 131, // 50-59
      0,   2, 1,   0,     1,   1792, 1792, 1792, 0, 0,  // 60-69
      1,   5, 0,   250,   0,   16, 0, 0, 257,   0,      // 70-79
      144, 0, 1,   1,     1,   1, 0, 135, 0,    1,      // 80-89
      0,   0};                                         // 90-91
  return kStartValues;
}

void reset_runtime_options() { fdn().options = {}; }
}  // namespace fw::exe

// Run-time options: 92 integers that setup files and applications set.
#include "executive/runtime_options.h"

#include <array>

#include "executive/executive.h"
#include "pi/pi.h"

namespace {
constexpr int PI_N_MENU_FLAG = 0x050C;
constexpr int PI_N_TOOLBAR_FLAG = 0x050D;

struct OptionState {
  std::array<int, RT_OPTION_COUNT> values{};  // current value of each option
  // The settings whose documented default is not 0.
  OptionState() {
    values[F_EXTSEP] = '.';
    values[FCASE] = 1;
    values[DA_CENTBREAK] = 50;
  }
} g_options;
}  // namespace

extern "C" int sm_option(int option, int value) {
  if (option < 0 || option >= RT_OPTION_COUNT) return -1;
  int old = g_options.values[option];
  if (value == RT_OPTION_QUERY || value == old) return old;
  g_options.values[option] = value;
  // The presentation layer shows the menu bar and tooltips by these two.
  if (pi_notify_hook && option == 84) pi_notify_hook(PI_N_MENU_FLAG, value, nullptr);
  if (pi_notify_hook && option == 85) pi_notify_hook(PI_N_TOOLBAR_FLAG, value, nullptr);
  return old;
}

namespace fw::exe {
void reset_runtime_options() { g_options = OptionState{}; }
}  // namespace fw::exe

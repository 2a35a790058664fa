// Run-time options: 92 integers that setup files and applications set.
#include "executive/executive.h"
#include "pi/pi.h"

namespace {
constexpr int kOptions = 92;
constexpr int kQueryOnly = 0xFFFF;
constexpr int PI_N_MENU_FLAG = 0x050C;
constexpr int PI_N_TOOLBAR_FLAG = 0x050D;
int g_options[kOptions];
}  // namespace

extern "C" int sm_option(int option, int value) {
  if (option < 0 || option >= kOptions) return -1;
  int old = g_options[option];
  if (value == kQueryOnly || value == old) return old;
  g_options[option] = value;
  // The presentation layer shows the menu bar and tooltips by these two.
  if (pi_notify_hook && option == 84) pi_notify_hook(PI_N_MENU_FLAG, value, nullptr);
  if (pi_notify_hook && option == 85) pi_notify_hook(PI_N_TOOLBAR_FLAG, value, nullptr);
  return old;
}

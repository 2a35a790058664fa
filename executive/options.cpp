// Run-time options and the window and field calls other subsystems make.
#include <array>

#include "executive/executive.h"

namespace {

constexpr int kOptionCount = 92;
constexpr int kQueryOnly = 0xFFFF;

struct OptionState {
  std::array<int, kOptionCount> values{};
  OptionState() { values[DA_CENTBREAK] = 50; }
} g_options;

}  // namespace

extern "C" {

// PENDING: executive run-time options (sm_option with the setup files' values
// and the presentation notifications); until then a plain table whose only
// non-zero default is the century break.
int sm_option(int option, int value) {
  if (option < 0 || option >= kOptionCount) return -1;
  int old = g_options.values[option];
  if (value != kQueryOnly) g_options.values[option] = value;
  return old;
}


// PENDING: executive field navigation (sm_o_gofield); no screen is open yet.
int sm_o_gofield(int field, int occurrence) { return -1; }


}

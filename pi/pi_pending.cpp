// Stand-ins for the presentation layer's parts not built yet (pi_pending.h).
#include "pi/pi_pending.h"

#include <string>
#include <vector>

#include "executive/navigation.h"
#include "executive/window_stack.h"
#include "screen/objects.h"

namespace fw::pi {
std::vector<std::string> &pending_calls() {
  static std::vector<std::string> calls;
  return calls;
}
bool &pending_recording() {
  static bool on = false;
  return on;
}
void pending_note(const char *name) {
  if (pending_recording()) pending_calls().push_back(name);
}
}  // namespace fw::pi

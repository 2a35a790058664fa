// The COM bridge's and object API's state object.
#include "bridges/com/com_state.h"

namespace fw::com {

State &state() {
  static State s;
  return s;
}

void reset() { state() = State{}; }

}  // namespace fw::com

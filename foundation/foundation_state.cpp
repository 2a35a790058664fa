// The foundation's one state object and its reset.
#include "foundation/foundation_state.h"

#include "foundation/datetime.h"
#include "foundation/memory.h"
#include "foundation/util/text_scan.h"

namespace fw::foundation {

// The object is built on the first call, so code running during static initialisation can use it
// too. Every caller gets the same instance, and reset() changes it in place.
State &state() {
  static State s;
  return s;
}

void reset() {
  fw::trace::reset();
  fw::keys_video::reset();
  fw::setup::reset();
  fw::messages::reset();
  fw::inquire::reset();
  fw::options::reset_runtime_options();
  fw::registers::reset();
  fw::date::reset();
  fw::text::reset();
  fw::streams::reset_lock_timing();
  fw::mem::reset();
}

}  // namespace fw::foundation

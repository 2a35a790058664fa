// Test programs start as the engine does: the slots through which the lower
// layers call up are filled in before any test runs.
#include "foundation/startup/startup.h"

namespace {
const bool g_hooks_filled = (rt_fill_hooks(), true);
}  // namespace

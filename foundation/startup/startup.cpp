// Start-up and shutdown of the screen manager.
#include "foundation/startup/startup.h"

extern "C" {
// PENDING: screen-manager shutdown (sm_jresetcrt running the shutdown order);
// until start-up lands there is nothing started to shut down.
int sm_jresetcrt(void) { return 0; }
}

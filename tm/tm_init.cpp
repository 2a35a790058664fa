// Transaction manager set-up.
#include "tm/tm.h"
extern "C" {
// PENDING: transaction manager database support (dm_dbi6_init).
int dm_dbi6_init(void) { return 0; }
}

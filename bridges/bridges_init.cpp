// Bridge set-up and shutdown.
#include "bridges/bridges.h"
extern "C" {
// PENDING: mail (root object, mail property module, the ten mail functions).
int mail_init(void) { return 0; }
int mail_term(void) { return 0; }
}

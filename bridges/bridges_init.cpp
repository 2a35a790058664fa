// Bridge set-up and shutdown.
#include "bridges/bridges.h"
web_hook_fn web_hook = nullptr;
extern "C" {
// PENDING: web-deployment property module (registration with id base 9216,
// the chained property callback and prop_web_change_hook, which hears of
// position and size changes).
int web_register_props(void) { return 0; }
int web_hook_prop_callback(void) { return 0; }
// PENDING: mail (root object, mail property module, the ten mail functions).
int mail_init(void) { return 0; }
int mail_term(void) { return 0; }
}

// Message catalog.
#include "foundation/messages.h"

extern "C" {
// PENDING: message catalog (sm_msg_get over the message sets loaded from the
// message files); until it lands no number has a text.
const char *sm_msg_get(int number) { return nullptr; }

// PENDING: message catalog (sm_msgfind over the loaded message sets and the
// override tree); until it lands no number has a text.
const char *sm_msgfind(int number) { return nullptr; }
}

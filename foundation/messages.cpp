// Message catalog.
#include "foundation/messages.h"

extern "C" {
// PENDING: message catalog (message sets loaded from message files with the
// override tree, sm_msgfind over the loaded sets); until it lands no number
// has a text and no set loads.
const char *sm_msg_get(int number) { return nullptr; }
const char *sm_msgfind(int number) { return nullptr; }
int sm_msg_hastype(const char *letters, int set) { return 0; }
int msg_load_set(struct cfile *stream, const char *letters, int set) { return 0; }
}

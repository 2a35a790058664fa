// Script modules.
#include "script/modules.h"

extern "C" {
// PENDING: script language (sm_vorlpublic reads a compiled module and makes
// its procedures public); until it lands no module can be loaded.
int sm_vorlpublic(const char *name) { return -1; }
}

// This system has no OLE: COM never starts.
#include "bridges/com/com_init.h"

extern "C" int com_init(void) { return 2; }

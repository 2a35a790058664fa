// Trace files.
#include "foundation/trace.h"
extern "C" {
// PENDING: trace files and the state dump.
int sm_trace(const char *setting) { return 0; }
int trace_close(void) { return 0; }
}

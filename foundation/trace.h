// Trace files of events, calls and keys.
#pragma once
extern "C" {
int sm_trace(const char *setting);  // applies a trace setting; null or "" ends tracing
int trace_close(void);
}

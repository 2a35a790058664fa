// Small allocation and string helpers of the report writer; out of memory
// is raised as "Insufficient memory available." by rw_malloc itself.
#pragma once

#include <cstddef>

extern "C" {
// A zero-filled block, or null after raising the no-memory error.
void *rw_malloc(size_t n);
void rw_free(void *p);  // null is ignored
// The first n characters of text (all of it for n below 0), terminated;
// null when memory ran out (or for a null text).
char *rw_strndup(const char *text, int n);
// The first `ch` of text outside single and double quotes, or the
// terminating NUL. A backslash makes the next character ordinary.
const char *rw_scan_unquoted(const char *text, int ch);
}

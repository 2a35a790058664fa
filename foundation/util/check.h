// Consistency checks on handles: they guard against programming errors, never
// against input, so a failed check reports itself and ends the program.
#pragma once

extern "C" {
// Prints "<expression>, <source> line <n>: consistency check failed" through
// the error print and aborts.
[[noreturn]] void rt_check_failed(const char *expression, const char *source, int line);
}

// `source` is the short module name the report carries (e.g. "smvector").
#define RT_CHECK(expr, source) \
  ((expr) ? (void)0 : rt_check_failed(#expr, (source), __LINE__))

// The same with the report's expression text given (some checks report a
// fixed text rather than the expression as written).
#define RT_CHECK_TEXT(cond, text, source) \
  ((cond) ? (void)0 : rt_check_failed((text), (source), __LINE__))

// Consistency-check failure report.
#include "foundation/util/check.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/os/os.h"

// Formats the expression, module and line into one bounded message, prints it and aborts, so
// callers never regain control; null texts print as "?".
extern "C" [[noreturn]] void rt_check_failed(const char *expression, const char *source, int line) {
  char text[512];
  std::snprintf(text, sizeof text, "%s, %s line %d: consistency check failed",
                expression ? expression : "?", source ? source : "?", line);
  sm_err_print(text, 1);
  std::abort();
}

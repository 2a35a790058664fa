// Allocation and string helpers that raise the report writer's no-memory
// error themselves, and the quote-aware character scan.
#include "report/engine/helpers.h"

#include <cstring>

#include "foundation/memory.h"
#include "report/engine/errors.h"

extern "C" {

// Allocation comes back zero-filled with any failure already raised, so callers just test for
// null, and rw_strndup relies on the zero fill for its terminator.
void *rw_malloc(size_t n) {
  void *p = mem_zalloc(n > 0 ? n : 1);
  if (!p) rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_NO_MEMORY));
  return p;
}

void rw_free(void *p) { mem_free(p); }

char *rw_strndup(const char *text, int n) {
  if (!text) return nullptr;
  size_t len = std::strlen(text);
  if (n >= 0 && static_cast<size_t>(n) < len) len = static_cast<size_t>(n);
  char *copy = static_cast<char *>(rw_malloc(len + 1));
  if (copy) std::memcpy(copy, text, len);
  return copy;
}

const char *rw_scan_unquoted(const char *text, int ch) {
  if (!text) return nullptr;
  char quote = 0;
  const char *p = text;
  for (; *p; ++p) {
    // The backslash test comes before the quote test, so an escaped quote neither opens nor closes
    // a quoted stretch. A lone backslash at the end leaves the loop before p can step past the
    // NUL.
    if (*p == '\\') {
      if (!p[1]) break;
      ++p;
      continue;
    }
    if (quote) {
      if (*p == quote) quote = 0;
    } else if (*p == '\'' || *p == '"') {
      quote = *p;
    } else if (*p == ch) {
      return p;
    }
  }
  return p + std::strlen(p);
}

}  // extern "C"

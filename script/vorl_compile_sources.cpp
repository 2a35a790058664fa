// Script compiler: sources in memory.
#include <cstring>

#include "script/vorl_compile.h"

namespace {

struct MemoryText {
  const char *p;
  const char *end;
};

// One line up to a line feed, a carriage return (with the line feed after
// it) or a zero byte.
int memory_line(void *source, char *buffer, int room) {
  auto *m = static_cast<MemoryText *>(source);
  if (m->p >= m->end) return VORL_READ_END;
  const char *q = m->p;
  while (q < m->end && *q != '\n' && *q != '\r' && *q != '\0') ++q;
  const long n = q - m->p;
  if (n > 0x3FFFFFFF) return VORL_READ_ERROR;
  if (n >= room) return static_cast<int>(n);
  std::memcpy(buffer, m->p, size_t(n));
  buffer[n] = '\0';
  if (q < m->end) {
    if (*q == '\r' && q + 1 < m->end && q[1] == '\n') ++q;
    ++q;
  }
  m->p = q;
  return static_cast<int>(n);
}

}  // namespace

extern "C" {

int vorl_compile_text(vorl_proc **module, int *error_line, const char *text, long length,
                      char *error_text) {
  if (!text) text = "";
  if (length < 0) length = static_cast<long>(std::strlen(text));
  MemoryText m{text, text + length};
  return vorl_compile(module, error_line, memory_line, &m, error_text);
}

}  // extern "C"

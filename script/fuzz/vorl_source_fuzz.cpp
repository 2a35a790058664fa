// Fuzz target: script source through the compiler; what compiles is written
// as a module file, read back and written as source again (nothing runs).
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/streams/streams.h"
#include "script/vorl_compile.h"
#include "script/vorl_module_file.h"
#include "script/vorl_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 16384) return 0;
  vorl_proc *m = nullptr;
  int line = 0;
  char error[VORL_ERROR_TEXT];
  if (vorl_compile_text(&m, &line, reinterpret_cast<const char *>(data), static_cast<long>(size), error) != 0)
    return 0;
  if (cfile *s = cf_open_memory()) {
    if (vorl_module_write(s, m) == 0 && cf_seek(s, 0, SEEK_SET) == 0) {
      vorl_proc *back = nullptr;
      int kind = 0;
      vorl_module_read(s, &back, &kind);
      vorl_proc_free_chain(back);
    }
    cf_close(s, 0);
  }
  std::string text, why;
  fw::script::module_source(m, text, why);
  vorl_proc_free_chain(m);
  return 0;
}

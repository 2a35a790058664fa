// Fuzz target: bytes as a compiled module file and as a screen's edit list
// holding a module (source lines and the compiled form); nothing runs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/streams/streams.h"
#include "script/vorl_module_file.h"
#include "script/vorl_modules.h"
#include "script/vorl_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 65536) return 0;
  if (cfile *s = cf_open_memory_data(data, static_cast<int>(size))) {
    vorl_proc *m = nullptr;
    int kind = 0;
    if (vorl_module_read(s, &m, &kind) == 0) {
      std::string text, why;
      fw::script::module_source(m, text, why);
    }
    vorl_proc_free_chain(m);
    cf_close(s, 0);
  }
  // As an edit list: records up to the first length below 2, then the end byte.
  std::vector<uint8_t> edits(data, data + size);
  size_t at = 0;
  while (at < edits.size() && edits[at] >= 2 && at + edits[at] <= edits.size()) at += edits[at];
  edits.resize(at);
  edits.push_back(0);
  vorl_proc *m = nullptr;
  if (vorl_edits_module(edits.data(), "fuzz", &m) == 0) vorl_proc_free_chain(m);
  return 0;
}

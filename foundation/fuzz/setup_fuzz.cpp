// Fuzz target: a setup (variables) file read from memory.
#include <cstddef>
#include <cstdint>

#include "foundation/setup.h"
#include "foundation/streams/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  cfile *s = cf_open_memory_data(data, static_cast<int>(size));
  if (!s) return 0;
  cfg_read_setup_stream(s);
  cf_close(s, 0);
  fw::setup::reset();
  return 0;
}

// Fuzz target: a compiled form read from a memory stream the way the
// executive opens a form, then every window it left closed again.
#include <cstddef>
#include <cstdint>

#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A form of a newer release asks the user first; no one answers here.
  if (cfile *probe = cf_open_memory_data(data, static_cast<int>(size))) {
    cf_file_header fh{};
    const bool newer = cf_read_file_header(probe, &fh) == 0 && fh.product_version >= 2048;
    cf_close(probe, 0);
    if (newer) return 0;
  }
  cfile *s = cf_open_memory_data(data, static_cast<int>(size));
  if (!s) return 0;
  exe_screen_read_with(s, -1, -1, "fuzz");
  for (int guard = 0; exe_current_screen() && guard < 64; ++guard) sm_close_window();
  return 0;
}

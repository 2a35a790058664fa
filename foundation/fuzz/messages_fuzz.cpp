// Fuzz target: a message file loaded whole, or (built with FW_FUZZ_ON_DISK)
// kept on its stream and read on demand; then a run of its numbers looked up.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "foundation/messages.h"
#include "foundation/streams/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const int set = 8;  // the engine's own set
#ifdef FW_FUZZ_ON_DISK
  std::FILE *f = fmemopen(const_cast<uint8_t *>(data), size ? size : 1, "rb");
  if (!f) return 0;
  // A stream over a caller's file leaves the file to the caller.
  int r = sm_msgread("", set, MSG_FILEPTR | MSG_DSK, f);
#else
  cfile *s = cf_open_memory_data(data, static_cast<int>(size));
  if (!s) return 0;
  int r = msg_load_set("", set, 0, s);
  cf_close(s, 0);
#endif
  if (r == 0) {
    for (int k = 0; k < 4096; k += 7) sm_msg_get(set * 4096 + k);
    sm_msg_get(SM_YES);
    msg_decimal_point();
  }
  fw::messages::reset();
#ifdef FW_FUZZ_ON_DISK
  std::fclose(f);
#endif
  return 0;
}

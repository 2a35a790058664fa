// Fuzz target: a library container read from memory, every member listed
// and copied out.
#include <cstddef>
#include <cstdint>

#include "foundation/library/library.h"
#include "foundation/streams/streams.h"

// Opens the input as a library, lists its members, then copies each into a memory stream that is
// thrown away.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The static initialiser registers both formats once per process, before the first open.
  static const bool registered = (lib6_register(), lib8_register(), true);
  (void)registered;
  cfile *s = cf_open_memory_data(data, static_cast<int>(size));
  if (!s) return 0;
  lib_error_info e{};
  klib *lib = lib_open_stream(s, &e);
  // When opening fails the stream is closed here; otherwise only the library is released.
  if (!lib) {
    cf_close(s, 0);
    return 0;
  }
  std::vector<std::string> names;
  if (keiter *it = lib_keiter_new(lib, -1)) {
    while (lib_member_entry *m = lib_keiter_next(it)) names.push_back(m->name);
    lib_keiter_free(it);
  }
  for (const std::string &n : names) {
    cfile *out = cf_open_memory();
    lib_get_member(lib, n.c_str(), out);
    cf_close(out, 0);
  }
  long space[5];
  lib_space_info(lib, space);
  lib_release(lib);
  return 0;
}

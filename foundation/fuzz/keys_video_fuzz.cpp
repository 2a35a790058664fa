// Fuzz target: a key file, or (built with FW_FUZZ_VIDEO) a video file, read
// by name as the start-up reads them. The loaders take a named file or an
// unsized image, so the bytes go through a scratch file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/keys_video.h"

namespace {
const std::string &scratch() {
  static const std::string path = "/tmp/fw-fuzz-kv-" + std::to_string(getpid()) + ".bin";
  // Registered once the name stands, so it runs before the name goes.
  static const bool cleanup = std::atexit([] { std::remove(scratch().c_str()); }) == 0;
  (void)cleanup;
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::FILE *f = std::fopen(scratch().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
#ifdef FW_FUZZ_VIDEO
  if (sm_n_vinit(scratch().c_str()) == 0)
    for (int n = 0; n < 82; ++n) video_string(n);
#else
  sm_n_keyinit(scratch().c_str());
#endif
  fw::keys_video::reset();
  return 0;
}

// Fuzz target: a picture file read from memory by each of the image cache's
// readers (the first byte picks BMP, GIF, PNG or JPEG), then every frame
// walked and converted to RGB as fwimg does (frames of up to 4 MB).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/images/img_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  static const char *const keys[] = {"bmp", "gif", "png", "jpg"};
  const char *key = keys[data[0] & 3];
  FILE *in = fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "rb");
  if (!in) return 0;
  img_handle h = img_read_stream(key, in);
  std::fclose(in);
  if (!h) return 0;
  const auto *bytes = static_cast<const unsigned char *>(img_mem_lock(h));
  const size_t total = img_mem_size(h);
  for (int n = 0;; ++n) {
    size_t frame = 0;
    const unsigned char *f = img_frame_at(bytes, total, n, &frame);
    if (!f) break;
    // A few header bytes may declare a frame of the largest size (256 MB),
    // which the conversion copies for seconds under the sanitizers: frames
    // of up to 4 MB reach every path of it as well.
    int width = 0, height = 0;
    if (frame <= (4u << 20)) std::free(img_dib_rgb(f, frame, &width, &height));
    if (frame < 32 || !img_has_frame_header(f)) break;
  }
  img_mem_unlock(h);
  img_mem_free(h);
  return 0;
}

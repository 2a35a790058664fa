// Fuzz target: a TIFF file read into a bitmap by the outside image reader,
// and the bitmap reduced to 256 and to 8 colours.
#include <cstddef>
#include <cstdint>

#include "platform/zuvjpeg/zuvjpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  void *dib = zuv::read_tiff(data, size);
  if (!dib) return 0;
  zuv::free_dib(ReduceDIB(dib, 256, 0));
  zuv::free_dib(ReduceDIB(dib, 8, 1));
  zuv::free_dib(dib);
  return 0;
}

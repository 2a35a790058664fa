// Fuzz target: the colour file parser.
#include <cstddef>
#include <cstdint>
#include <span>

#include "screen/colours.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fw::screen::colmap_parse(std::span<const uint8_t>(data, size));
  colmap_release();
  return 0;
}

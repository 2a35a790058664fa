// What the picture readers share inside the library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/images/img_readers.h"

namespace img {

// Notes the reason of a failed read (a constant text).
void fail(const char *why);
void clear_error();
// Reads a whole stream or file of at most LIMIT bytes.
bool read_all(FILE *in, std::vector<unsigned char> &out, size_t limit);
bool read_file(const char *path, std::vector<unsigned char> &out, size_t limit);
// New movable memory holding a copy of DATA.
img_handle to_handle(const void *data, size_t size);

inline uint16_t le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t le32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void put16(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put32(unsigned char *p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}
// Writes a 40-byte BITMAPINFOHEADER.
inline void put_info_header(unsigned char *p, int32_t width, int32_t height, int bits, uint32_t image_size,
                            uint32_t used, uint32_t important) {
  std::memset(p, 0, 40);
  put32(p, 40);
  put32(p + 4, static_cast<uint32_t>(width));
  put32(p + 8, static_cast<uint32_t>(height));
  put16(p + 12, 1);
  put16(p + 14, static_cast<uint32_t>(bits));
  put32(p + 20, image_size);
  put32(p + 32, used);
  put32(p + 36, important);
}

// The biggest file a reader takes in whole.
constexpr size_t kMaxFile = 2 * static_cast<size_t>(IMG_MAX_DIB);

}  // namespace img

// Big-endian integers in byte buffers: the one way bytes on disk are read and written.
#pragma once

#include <cstdint>

namespace fw::be {

// Converts integers byte by byte, most significant first, so results depend on neither the host's
// byte order nor the buffer's alignment. Callers must supply two or four bytes; no length is
// checked.
inline uint16_t get_u16(const unsigned char *p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
// Bytes FF FE give 0xFFFE, which reads as -2.
inline int16_t get_s16(const unsigned char *p) { return static_cast<int16_t>(get_u16(p)); }
inline uint32_t get_u32(const unsigned char *p) {
  // Widened before shifting, since a promoted int would overflow for p[0] of 0x80 or more.
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline int32_t get_s32(const unsigned char *p) { return static_cast<int32_t>(get_u32(p)); }

inline void put_u16(unsigned char *p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
inline void put_u32(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

}  // namespace fw::be

// DIBs built byte by byte for the snapshot tests: a 40-byte header block
// followed by bit-field masks or a colour table, and rows padded to 4 bytes,
// bottom-up unless asked for top-down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mwtest {

struct DibBytes {
  std::vector<uint8_t> header, bits;
  int width, height, depth;
  bool top_down;
  size_t stride;

  DibBytes(int w, int h, int bpp, uint32_t compression = 0, bool top_down_rows = false)
      : header(40), width(w), height(h), depth(bpp), top_down(top_down_rows) {
    stride = (static_cast<size_t>(w) * bpp + 31) / 32 * 4;
    bits.assign(stride * static_cast<size_t>(h), 0);
    put(0, 40);
    put(4, static_cast<uint32_t>(w));
    put(8, static_cast<uint32_t>(top_down_rows ? -h : h));
    header[12] = 1;
    header[14] = static_cast<uint8_t>(bpp);
    header[15] = static_cast<uint8_t>(bpp >> 8);
    put(16, compression);
  }
  // Colour table entries given as 0xRRGGBB, stored blue, green, red, 0.
  void colors(const std::vector<uint32_t> &rgb) {
    for (uint32_t c : rgb) {
      header.push_back(static_cast<uint8_t>(c));
      header.push_back(static_cast<uint8_t>(c >> 8));
      header.push_back(static_cast<uint8_t>(c >> 16));
      header.push_back(0);
    }
    put(32, static_cast<uint32_t>(rgb.size()));
  }
  void masks(uint32_t red, uint32_t green, uint32_t blue) {
    for (uint32_t m : {red, green, blue}) {
      const size_t at = header.size();
      header.resize(at + 4);
      put(at, m);
    }
  }
  // The raw value of pixel (x, y), y 0 the top row: a table index, a packed
  // 16- or 32-bit pixel, or 0xRRGGBB at 24 bits.
  void set(int x, int y, uint32_t v) {
    uint8_t *row = bits.data() + stride * static_cast<size_t>(top_down ? y : height - 1 - y);
    switch (depth) {
      case 1: row[x / 8] = static_cast<uint8_t>((row[x / 8] & ~(0x80 >> (x % 8))) | ((v & 1) << (7 - x % 8))); break;
      case 4:
        row[x / 2] = static_cast<uint8_t>(x % 2 ? (row[x / 2] & 0xF0) | (v & 0x0F) : (row[x / 2] & 0x0F) | (v << 4));
        break;
      case 8: row[x] = static_cast<uint8_t>(v); break;
      case 16:
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
      case 24:
        row[3 * x] = static_cast<uint8_t>(v);
        row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
        break;
      default:
        for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<uint8_t>(v >> (8 * i));
        break;
    }
  }

 private:
  void put(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
};

}  // namespace mwtest

// DIB pixel rows into RGB rows: palette depths through the colour table,
// 16 and 32 bits through their bit-field masks (or the fixed layouts when the
// DIB has none), 24 bits reordered.
#include <cstddef>
#include <cstdint>

#include "mswin/graphics/mw_snapshot.h"

namespace {

constexpr uint32_t kRgb = 0;        // BI_RGB
constexpr uint32_t kBitFields = 3;  // BI_BITFIELDS
constexpr int kMaxSide = 65535;

uint32_t u32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t u16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One component of a packed pixel: its mask's position and width.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int width = 0;
};

Channel channel(uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (!mask) return c;
  while (!(mask & 1)) {
    mask >>= 1;
    ++c.shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++c.width;
  }
  return c;
}

// A component of `width` bits as 8 bits. Five bits go through the table the
// 5-5-5 layout always used (0, 16, 24, ..., 248, 255); other widths scale to
// the full range, so a 6-bit green of 63 is 255.
uint8_t expand(uint32_t v, int width) {
  if (width <= 0) return 0;
  if (width == 5) return v == 0 ? 0 : v >= 31 ? 255 : static_cast<uint8_t>(8 * (v + 1));
  if (width >= 8) return static_cast<uint8_t>(v >> (width - 8));
  const uint32_t max = (1u << width) - 1;
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// What the conversion reads of the header block.
struct Dib {
  int width = 0, height = 0;
  bool top_down = false;
  int bits = 0;
  uint32_t compression = 0;
  const uint8_t *colors = nullptr;  // blue, green, red, unused
  uint32_t n_colors = 0;
  Channel red, green, blue;
  size_t stride = 0;
};

bool parse(const void *header, Dib &d) {
  if (!header) return false;
  const auto *h = static_cast<const uint8_t *>(header);
  const uint32_t size = u32(h);
  if (size < 40) return false;
  const auto width = static_cast<int32_t>(u32(h + 4));
  const auto height = static_cast<int32_t>(u32(h + 8));
  if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) return false;
  d.width = width;
  d.top_down = height < 0;
  d.height = d.top_down ? -height : height;
  d.bits = u16(h + 14);
  d.compression = u32(h + 16);
  d.stride = (static_cast<size_t>(d.width) * d.bits + 31) / 32 * 4;
  // Bit-field masks follow a 40-byte header, or are its own next fields.
  const bool masks = d.compression == kBitFields;
  switch (d.bits) {
    case 1:
    case 4:
    case 8: {
      if (d.compression != kRgb) return false;
      const uint32_t used = u32(h + 32);
      const uint32_t full = 1u << d.bits;
      d.n_colors = used && used < full ? used : full;
      d.colors = h + size;
      return true;
    }
    case 16:
      if (d.compression != kRgb && !masks) return false;
      d.red = channel(masks ? u32(h + 40) : 0x7C00);
      d.green = channel(masks ? u32(h + 44) : 0x03E0);
      d.blue = channel(masks ? u32(h + 48) : 0x001F);
      return true;
    case 24: return d.compression == kRgb;
    case 32:
      if (d.compression != kRgb && !masks) return false;
      d.red = channel(masks ? u32(h + 40) : 0x00FF0000);
      d.green = channel(masks ? u32(h + 44) : 0x0000FF00);
      d.blue = channel(masks ? u32(h + 48) : 0x000000FF);
      return true;
    default: return false;
  }
}

void from_table(const Dib &d, uint32_t index, uint8_t *out) {
  if (index >= d.n_colors) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const uint8_t *c = d.colors + 4 * index;
  out[0] = c[2];
  out[1] = c[1];
  out[2] = c[0];
}

void from_mask(const Dib &d, uint32_t pixel, uint8_t *out) {
  out[0] = expand((pixel & d.red.mask) >> d.red.shift, d.red.width);
  out[1] = expand((pixel & d.green.mask) >> d.green.shift, d.green.width);
  out[2] = expand((pixel & d.blue.mask) >> d.blue.shift, d.blue.width);
}

}  // namespace

extern "C" {

int mw_dib_extent(const void *header, int *width, int *height) {
  Dib d;
  if (!parse(header, d)) return -1;
  if (width) *width = d.width;
  if (height) *height = d.height;
  return 0;
}

int mw_dib_rgb_row(const void *header, const void *bits, int y, uint8_t *out) {
  Dib d;
  if (!bits || !out || !parse(header, d) || y < 0 || y >= d.height) return -1;
  const int row = d.top_down ? y : d.height - 1 - y;
  const uint8_t *p = static_cast<const uint8_t *>(bits) + d.stride * static_cast<size_t>(row);
  for (int x = 0; x < d.width; ++x, out += 3) {
    switch (d.bits) {
      case 1: from_table(d, (p[x >> 3] >> (7 - (x & 7))) & 1, out); break;
      case 4: from_table(d, (x & 1) ? p[x >> 1] & 0x0F : p[x >> 1] >> 4, out); break;
      case 8: from_table(d, p[x], out); break;
      case 16: from_mask(d, u16(p + 2 * x), out); break;
      case 24:
        out[0] = p[3 * x + 2];
        out[1] = p[3 * x + 1];
        out[2] = p[3 * x];
        break;
      default: from_mask(d, u32(p + 4 * x), out); break;
    }
  }
  return 0;
}

}  // extern "C"

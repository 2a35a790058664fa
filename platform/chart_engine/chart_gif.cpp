// A GIF writer: the image in one LZW-compressed block with a global colour
// table, its rows in order or interlaced; GIF87a, or GIF89a when a
// transparent colour needs its control block. And the image map of a chart.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/chart_engine/chart_model.h"

namespace fw::chart {
namespace {

// Packs variable-width codes into 255-byte data sub-blocks.
struct CodeWriter {
  std::vector<uint8_t> out;
  std::vector<uint8_t> block;
  uint32_t acc = 0;
  int bits = 0;
  void put(int code, int width) {
    acc |= static_cast<uint32_t>(code) << bits;
    bits += width;
    while (bits >= 8) {
      byte(static_cast<uint8_t>(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  }
  void byte(uint8_t b) {
    block.push_back(b);
    if (block.size() == 255) flush_block();
  }
  void flush_block() {
    if (block.empty()) return;
    out.push_back(static_cast<uint8_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
    block.clear();
  }
  void finish() {
    if (bits > 0) byte(static_cast<uint8_t>(acc & 0xFF));
    acc = 0;
    bits = 0;
    flush_block();
    out.push_back(0);
  }
};

std::vector<uint8_t> lzw(const std::vector<uint8_t> &pixels, int min_bits) {
  const int clear = 1 << min_bits, end = clear + 1;
  // Dictionary as a trie: next[code * 256 + byte] = code of the longer string.
  std::vector<int16_t> next(4096 * 256, -1);
  CodeWriter w;
  int width = min_bits + 1, next_code = end + 1;
  // The code width grows once the next code would not fit, as decoders expect.
  auto emit = [&](int code) {
    w.put(code, width);
    if (next_code >= (1 << width) && width < 12) ++width;
  };
  emit(clear);
  if (!pixels.empty()) {
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
      uint8_t k = pixels[i];
      int16_t &slot = next[static_cast<size_t>(prefix) * 256 + k];
      if (slot >= 0) {
        prefix = slot;
        continue;
      }
      emit(prefix);
      if (next_code >= 4095) {
        emit(clear);
        std::fill(next.begin(), next.end(), static_cast<int16_t>(-1));
        width = min_bits + 1;
        next_code = end + 1;
      } else {
        slot = static_cast<int16_t>(next_code++);
      }
      prefix = k;
    }
    emit(prefix);
  }
  emit(end);
  w.finish();
  return w.out;
}

// The rows in the order an interlaced GIF stores them: every eighth row from
// row 0, every eighth from row 4, every fourth from row 2, every second from
// row 1.
std::vector<uint8_t> interlaced_rows(const Image &img) {
  std::vector<uint8_t> out;
  out.reserve(img.pixels.size());
  const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = starts[pass]; y < img.height; y += steps[pass]) {
      auto row = img.pixels.begin() + static_cast<long>(y) * img.width;
      out.insert(out.end(), row, row + img.width);
    }
  return out;
}

std::string html_text(const std::string &s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

void le16(std::vector<uint8_t> &o, int v) {
  o.push_back(static_cast<uint8_t>(v & 0xFF));
  o.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

}  // namespace

bool gif_write(const std::string &path, const Image &img) {
  int bits = 1;
  while ((1 << bits) < static_cast<int>(img.palette.size()) && bits < 8) ++bits;
  std::vector<uint8_t> o;
  const char *sig = img.transparent >= 0 ? "GIF89a" : "GIF87a";
  o.insert(o.end(), sig, sig + 6);
  le16(o, img.width);
  le16(o, img.height);
  o.push_back(static_cast<uint8_t>(0x80 | ((bits - 1) << 4) | (bits - 1)));
  o.push_back(0);  // background colour
  o.push_back(0);  // aspect
  for (int i = 0; i < (1 << bits); ++i) {
    Rgb c = i < static_cast<int>(img.palette.size()) ? img.palette[i] : Rgb{0, 0, 0};
    o.push_back(c.r);
    o.push_back(c.g);
    o.push_back(c.b);
  }
  if (img.transparent >= 0) {
    const uint8_t gce[] = {0x21, 0xF9, 4, 1, 0, 0, static_cast<uint8_t>(img.transparent), 0};
    o.insert(o.end(), gce, gce + sizeof gce);
  }
  o.push_back(0x2C);
  le16(o, 0);
  le16(o, 0);
  le16(o, img.width);
  le16(o, img.height);
  o.push_back(img.interlaced ? 0x40 : 0);
  int min_bits = bits < 2 ? 2 : bits;
  o.push_back(static_cast<uint8_t>(min_bits));
  std::vector<uint8_t> data = lzw(img.interlaced ? interlaced_rows(img) : img.pixels, min_bits);
  o.insert(o.end(), data.begin(), data.end());
  o.push_back(0x3B);
  std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) return false;
  return std::fwrite(o.data(), 1, o.size(), f.get()) == o.size();
}

std::string image_map_text(const Image &img, const std::string &name) {
  std::string out = "<map name=\"" + html_text(name) + "\">\n";
  for (const Region &r : img.regions) {
    std::string coords;
    for (size_t i = 0; i < r.coords.size(); ++i) coords += (i ? "," : "") + std::to_string(r.coords[i]);
    out += "<area shape=\"" + r.shape + "\" coords=\"" + coords + "\" alt=\"" + html_text(r.label) +
           "\" title=\"" + html_text(r.label) + "\">\n";
  }
  return out + "</map>\n";
}

}  // namespace fw::chart

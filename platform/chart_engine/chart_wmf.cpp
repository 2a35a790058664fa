// Charts as placeable Windows metafiles: the drawn image turned into filled
// rectangles, the most common colour as one rectangle under the rest, and
// every other colour's pixels as runs merged down the rows (a bar is one
// rectangle).
#include <cstdio>
#include <map>
#include <vector>

#include "platform/chart_engine/chart_model.h"

namespace fw::chart {
namespace {

enum : uint16_t {
  META_EOF = 0x0000,
  META_SETMAPMODE = 0x0103,
  META_SELECTOBJECT = 0x012D,
  META_DELETEOBJECT = 0x01F0,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_RECTANGLE = 0x041B
};
constexpr uint16_t kAnisotropic = 8;
constexpr uint16_t kUnitsPerInch = 96;

struct Rect {
  int left, top, right, bottom;  // inclusive
};

class Writer {
 public:
  void record(uint16_t function, std::initializer_list<uint16_t> params) {
    const uint32_t size = 3 + static_cast<uint32_t>(params.size());
    words_.push_back(static_cast<uint16_t>(size & 0xFFFF));
    words_.push_back(static_cast<uint16_t>(size >> 16));
    words_.push_back(function);
    words_.insert(words_.end(), params);
    if (size > max_record_) max_record_ = size;
  }
  static uint16_t lo(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
  static uint16_t hi(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
  // Header and records as the file holds them.
  std::vector<uint16_t> file(int width, int height) const {
    std::vector<uint16_t> out;
    // Placeable header: key, handle, bounds, units an inch, reserved, checksum.
    const uint32_t key = 0x9AC6CDD7u;
    out = {lo(key), hi(key), 0, 0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height), kUnitsPerInch, 0, 0};
    uint16_t sum = 0;
    for (uint16_t w : out) sum ^= w;
    out.push_back(sum);
    const uint32_t total = 9 + static_cast<uint32_t>(words_.size());
    // Memory metafile header: type, header words, version, size, objects,
    // largest record, no parameters.
    for (uint16_t w : {uint16_t{1}, uint16_t{9}, uint16_t{0x0300}, lo(total), hi(total), uint16_t{2}, lo(max_record_),
                       hi(max_record_), uint16_t{0}})
      out.push_back(w);
    out.insert(out.end(), words_.begin(), words_.end());
    return out;
  }

 private:
  std::vector<uint16_t> words_;
  uint32_t max_record_ = 3;
};

uint32_t colour_ref(Rgb c) { return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16; }

// Rectangles of one colour: runs of a row, each merged with the run of the
// same span on the row above.
std::map<uint8_t, std::vector<Rect>> colour_rects(const Image &img, uint8_t background) {
  std::map<uint8_t, std::vector<Rect>> out;
  std::map<std::pair<int, int>, size_t> open, next;  // span -> index in its colour's list
  std::map<std::pair<int, int>, uint8_t> open_colour, next_colour;
  for (int y = 0; y < img.height; ++y) {
    const uint8_t *row = &img.pixels[static_cast<size_t>(y) * static_cast<size_t>(img.width)];
    next.clear();
    next_colour.clear();
    for (int x = 0; x < img.width;) {
      const uint8_t c = row[x];
      int end = x;
      while (end + 1 < img.width && row[end + 1] == c) ++end;
      if (c != background) {
        const std::pair<int, int> span{x, end};
        auto it = open.find(span);
        if (it != open.end() && open_colour[span] == c) {
          out[c][it->second].bottom = y;
          next[span] = it->second;
        } else {
          out[c].push_back(Rect{x, y, end, y});
          next[span] = out[c].size() - 1;
        }
        next_colour[span] = c;
      }
      x = end + 1;
    }
    open.swap(next);
    open_colour.swap(next_colour);
  }
  return out;
}

void fill(Writer &w, Rgb colour, const std::vector<Rect> &rects) {
  const uint32_t ref = colour_ref(colour);
  // A one-pixel pen of the fill's colour: each rectangle covers its pixels
  // exactly, the outline included.
  w.record(META_CREATEPENINDIRECT, {0, 1, 0, Writer::lo(ref), Writer::hi(ref)});
  w.record(META_CREATEBRUSHINDIRECT, {0, Writer::lo(ref), Writer::hi(ref), 0});
  w.record(META_SELECTOBJECT, {0});
  w.record(META_SELECTOBJECT, {1});
  for (const Rect &r : rects)
    w.record(META_RECTANGLE, {static_cast<uint16_t>(r.bottom + 1), static_cast<uint16_t>(r.right + 1),
                              static_cast<uint16_t>(r.top), static_cast<uint16_t>(r.left)});
  w.record(META_DELETEOBJECT, {0});
  w.record(META_DELETEOBJECT, {1});
}

}  // namespace

bool wmf_write(const std::string &path, const Image &image) {
  if (path.empty() || image.width <= 0 || image.height <= 0 || image.width > 0x7FFF || image.height > 0x7FFF ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return false;
  std::vector<size_t> counts(256, 0);
  for (uint8_t p : image.pixels) ++counts[p];
  uint8_t background = 0;
  for (int i = 1; i < 256; ++i)
    if (counts[static_cast<size_t>(i)] > counts[background]) background = static_cast<uint8_t>(i);
  auto colour_of = [&image](uint8_t index) { return index < image.palette.size() ? image.palette[index] : Rgb{255, 255, 255}; };

  Writer w;
  w.record(META_SETMAPMODE, {kAnisotropic});
  w.record(META_SETWINDOWORG, {0, 0});
  w.record(META_SETWINDOWEXT, {static_cast<uint16_t>(image.height), static_cast<uint16_t>(image.width)});
  fill(w, colour_of(background), {Rect{0, 0, image.width - 1, image.height - 1}});
  for (const auto &[index, rects] : colour_rects(image, background)) fill(w, colour_of(index), rects);
  w.record(META_EOF, {});

  FILE *out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool ok = true;
  for (uint16_t word : w.file(image.width, image.height)) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>(word >> 8)};
    ok = ok && std::fwrite(bytes, 1, 2, out) == 2;
  }
  return std::fclose(out) == 0 && ok;
}

}  // namespace fw::chart

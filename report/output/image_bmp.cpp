// The BMP reader: uncompressed Windows and OS/2 bitmaps of 1, 2, 4, 8 and 24
// bits per pixel. Every size is checked against the file's length and the
// largest side before anything is allocated for it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/os/os.h"
#include "report/output/image_readers.h"

namespace {

// Reads a bitmap from a stream and turns it into pixmap text: a first line, one line for each
// colour, then one line of key characters for each pixel row. bmp_read_stream checks the headers,
// palette room and pixel data against the stream's length, then converts palette pictures itself
// and hands 24-bit ones to read_24, which builds the colour list from the pixels. Both turn the
// picture over, because its rows are stored from the bottom up. A null result stands for every
// kind of failure.
uint32_t le16(const unsigned char *p) { return p[0] | (p[1] << 8); }
uint32_t le32(const unsigned char *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool read_exact(FILE *in, void *to, size_t n) { return n == 0 || std::fread(to, 1, n, in) == n; }

// Puts the stream back where it was, since bmp_read_stream goes on to read the palette from that
// position.
long stream_size(FILE *in) {
  const long at = std::ftell(in);
  if (at < 0 || std::fseek(in, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(in);
  return std::fseek(in, at, SEEK_SET) == 0 ? size : -1;
}

int cpp_for_palette(int n) { return n < 64 ? 1 : 2; }

// The 24-bit form: the distinct colours sorted, one to three characters a pixel.
rw_pixmap_text read_24(FILE *in, int width, int height, size_t stride) {
  // All pixels are held before any text is made, because the number of distinct colours decides
  // how many key characters a pixel takes and so the length of every line.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::vector<unsigned char> row(stride);
  for (int r = 0; r < height; ++r) {
    if (!read_exact(in, row.data(), stride)) return nullptr;
    uint32_t *out = &pixels[static_cast<size_t>(height - 1 - r) * static_cast<size_t>(width)];
    for (int x = 0; x < width; ++x) {
      const unsigned char *p = &row[static_cast<size_t>(x) * 3];
      // The file stores blue, green, red; packed as red, green, blue, the value prints directly as
      // six hexadecimal digits.
      out[x] = (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
    }
  }
  std::vector<uint32_t> colours(pixels);
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  const int n = static_cast<int>(colours.size());
  const int cpp = n <= 94 ? 1 : n <= 6079 ? 2 : 3;
  rw_pixmap_text text = rw_pixmap_text_new(n, width, height, cpp);
  if (!text) return nullptr;
  for (int i = 0; i < n; ++i) {
    fw::report::pixmap_key_chars(text[1 + i], i, cpp);
    // The space, the letter c, the number sign and six digits make 10 characters with the second
    // space, and the terminator makes 11.
    std::snprintf(text[1 + i] + cpp, 11, " c #%.6x", static_cast<unsigned>(colours[static_cast<size_t>(i)]));
  }
  for (int y = 0; y < height; ++y) {
    char *out = text[1 + n + y];
    for (int x = 0; x < width; ++x) {
      const uint32_t c = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      // The list is sorted and holds every pixel's colour, so the binary search always finds it,
      // and its position is the index its key was made from.
      const int index = static_cast<int>(std::lower_bound(colours.begin(), colours.end(), c) - colours.begin());
      fw::report::pixmap_key_chars(out + x * cpp, index, cpp);
    }
    out[width * cpp] = '\0';
  }
  return text;
}

}  // namespace

namespace fw::report {

// The bitmap must start at the beginning of the file, because the pixel offset is later used as an
// absolute position. The stream stays open for the caller, who also owns the returned text.
rw_pixmap_text bmp_read_stream(FILE *in) {
  unsigned char file_header[14];
  if (!in || !read_exact(in, file_header, sizeof file_header) || file_header[0] != 'B' || file_header[1] != 'M')
    return nullptr;
  const uint32_t pixel_offset = le32(file_header + 10);
  unsigned char info[64];
  if (!read_exact(in, info, 4)) return nullptr;
  const uint32_t info_size = le32(info);
  // The upper limit keeps the header within info, whose first 4 bytes are already filled. Of the
  // sizes let through, only 12, 40 and 64 are accepted below.
  if (info_size < 12 || info_size > 64 || !read_exact(in, info + 4, info_size - 4)) return nullptr;
  long width, height;
  int bits, entry_size;
  if (info_size == 12) {
    width = le16(info + 4);
    height = le16(info + 6);
    if (le16(info + 8) != 1) return nullptr;
    bits = static_cast<int>(le16(info + 10));
    entry_size = 3;
  } else if (info_size == 40 || info_size == 64) {
    width = static_cast<int32_t>(le32(info + 4));
    height = static_cast<int32_t>(le32(info + 8));
    if (le16(info + 12) != 1 || le32(info + 16) != 0) return nullptr;
    bits = static_cast<int>(le16(info + 14));
    entry_size = 4;
  } else {
    return nullptr;
  }
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 24) return nullptr;
  if (!rw_image_size_ok(width, height, 0)) return nullptr;
  const int entries = bits < 24 ? 1 << bits : 0;
  const long headers = 14 + static_cast<long>(info_size);
  // A full palette is required: with 8 bits and a 40-byte header, the pixels may not start before
  // 14 + 40 + 256 * 4 = 1078.
  if (headers + static_cast<long>(entries) * entry_size > static_cast<long>(pixel_offset)) return nullptr;
  // Rows are padded to whole groups of 4 bytes: 5 pixels of 24 bits take 15 bytes and are stored
  // in 16.
  const size_t stride = ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 7) / 8 + 3) & ~static_cast<size_t>(3);
  const long size = stream_size(in);
  if (size < 0 || static_cast<unsigned long long>(pixel_offset) + stride * static_cast<size_t>(height) >
                      static_cast<unsigned long long>(size))
    return nullptr;
  unsigned char palette[256][4] = {};
  for (int i = 0; i < entries; ++i)
    if (!read_exact(in, palette[i], static_cast<size_t>(entry_size))) return nullptr;
  if (std::fseek(in, static_cast<long>(pixel_offset), SEEK_SET) != 0) return nullptr;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  if (bits == 24) return read_24(in, w, h, stride);
  const int cpp = cpp_for_palette(entries);
  rw_pixmap_text text = rw_pixmap_text_new(entries, w, h, cpp);
  if (!text) return nullptr;
  for (int i = 0; i < entries; ++i) {
    pixmap_key_chars(text[1 + i], i, cpp);
    std::snprintf(text[1 + i] + cpp, 11, " c #%.2x%.2x%.2x", palette[i][2], palette[i][1], palette[i][0]);
  }
  std::vector<unsigned char> row(stride);
  for (int r = 0; r < h; ++r) {
    if (!read_exact(in, row.data(), stride)) {
      rw_pixmap_text_free(text);
      return nullptr;
    }
    char *out = text[1 + entries + (h - 1 - r)];
    for (int x = 0; x < w; ++x) {
      const unsigned char byte = row[static_cast<size_t>(x) * static_cast<size_t>(bits) / 8];
      // The leftmost pixel sits in the highest bits. For 4 bits, x = 1 and byte 0xA7, the shift
      // gives 0x70 once cut to a byte, and moving it down by 4 leaves 7. Without the cut, the left
      // neighbour's bits would remain.
      const int index = static_cast<unsigned char>(byte << (x * bits % 8)) >> (8 - bits);
      pixmap_key_chars(out + x * cpp, index, cpp);
    }
    out[w * cpp] = '\0';
  }
  return text;
}

}  // namespace fw::report

extern "C" rw_pixmap_text rw_bmp_read(const char *path) {
  FILE *in = path ? rt_fopen(path, RT_FOPEN_RB) : nullptr;
  if (!in) return nullptr;
  rw_pixmap_text text = fw::report::bmp_read_stream(in);
  std::fclose(in);
  return text;
}

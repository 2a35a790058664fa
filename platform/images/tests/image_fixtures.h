// Picture files the tests write themselves: BMPs of every bit count, GIFs
// (LZW-compressed, interlaced, transparent, animated), PNGs through libpng
// and JPEGs through libjpeg, from a small RGB pattern.
#pragma once

#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace fw::test::images {

using Bytes = std::vector<unsigned char>;

// A fresh directory of its own under the system's temporary folder, removed
// with its content at the end (the readers' tests include nothing of the
// engine).
class Scratch {
 public:
  // Draws up to 100 random names. create_directory gives false for a name that already exists, so
  // only a directory made here is taken over. If every try fails, path_ stays empty.
  explicit Scratch(const std::string &prefix) {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100 && path_.empty(); ++i) {
      auto p = base / (prefix + "-" + std::to_string(rd()) + "-" + std::to_string(rd()));
      std::error_code ec;
      if (std::filesystem::create_directory(p, ec)) path_ = p.string();
    }
  }
  ~Scratch() {
    std::error_code ec;
    // An empty path_ means nothing was created, so nothing is removed. The error_code overload
    // keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // Each directory has one owner; a copy would delete it while the original still uses it.
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  const std::string &path() const { return path_; }
  // With an empty path_ the result is the bare leaf, which lies in the current directory.
  std::string operator/(const std::string &leaf) const { return (std::filesystem::path(path_) / leaf).string(); }

 private:
  std::string path_;
};

// Top-down RGB rows.
struct Rgb {
  int width = 0, height = 0;
  Bytes px;
  // No bounds check: x and y must lie inside the picture. At width 13, pixel (2, 1) starts at byte
  // (13 + 2) * 3 = 45. The cast makes the whole product size_t.
  const unsigned char *at(int x, int y) const { return px.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// A pattern of smooth ramps (JPEG-friendly) with a few hard edges.
inline Rgb pattern(int width, int height) {
  Rgb p{width, height, Bytes(static_cast<size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char *o = p.px.data() + (static_cast<size_t>(y) * width + x) * 3;
      // Dividing by width - 1 brings the last column to exactly 255; a width of 1 divides by 1
      // instead of 0. At width 13, column 6 gets 6 * 255 / 12 = 127.
      o[0] = static_cast<unsigned char>(x * 255 / (width > 1 ? width - 1 : 1));
      o[1] = static_cast<unsigned char>(y * 255 / (height > 1 ? height - 1 : 1));
      // The hard edge: at width 13, columns 0 to 5 get 40 and columns 6 to 12 get 200.
      o[2] = static_cast<unsigned char>(x < width / 2 ? 40 : 200);
    }
  return p;
}

// A palette picture: one index a pixel and its colours.
struct Indexed {
  int width = 0, height = 0;
  // Each value must be below colours.size(), since to_rgb looks colours up without a check.
  Bytes index;                          // top-down
  std::vector<std::array<unsigned char, 3>> colours;
};

// COLOURS must be 1 to 256: zero would divide by zero below, and a larger index would not fit its
// byte. The channels wrap at 256, so entry 7 is (3, 178, 125). As 37 is odd, the red values of up
// to 256 entries all differ, and a wrong index shows up as a wrong colour.
inline Indexed indexed_pattern(int width, int height, int colours) {
  Indexed p{width, height, Bytes(static_cast<size_t>(width) * height), {}};
  for (int i = 0; i < colours; ++i)
    p.colours.push_back({static_cast<unsigned char>(i * 37), static_cast<unsigned char>(255 - i * 11),
                         static_cast<unsigned char>(i * 91)});
  // With 5 colours, pixel (4, 2) gets (4 / 3 + 2 * 2 + 4 * 2) % 5 = 13 % 5 = 3.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.index[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>((x / 3 + y * 2 + x * y) % colours);
  return p;
}

inline Rgb to_rgb(const Indexed &p) {
  Rgb r{p.width, p.height, Bytes(static_cast<size_t>(p.width) * p.height * 3)};
  for (size_t i = 0; i < p.index.size(); ++i) std::memcpy(&r.px[i * 3], p.colours[p.index[i]].data(), 3);
  return r;
}

// Low byte first, whatever the machine's own byte order; bits above the sixteenth are dropped.
inline void le16(Bytes &b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void le32(Bytes &b, uint32_t v) {
  le16(b, v & 0xFFFF);
  le16(b, v >> 16);
}
// Overwrites four bytes in place and never grows the data, so at + 4 must not pass b.size().
inline void set32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A failed open leaves the stream in its failed state, the write then does nothing and the result
// is false.
inline bool write_file(const std::string &path, const Bytes &b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

// ---- BMP ----
// BITS 1, 4, 8 take the indexed picture; 16 (5-5-5), 24 and 32 the RGB one.
// top_down: negative height.
inline Bytes bmp(int bits, const Indexed &ip, const Rgb &rgb, bool top_down = false) {
  // Only the picture chosen by BITS is looked at, so callers may pass an empty one for the other.
  const int width = bits <= 8 ? ip.width : rgb.width, height = bits <= 8 ? ip.height : rgb.height;
  const int colours = bits <= 8 ? static_cast<int>(ip.colours.size()) : 0;
  // Rows are padded to whole 32-bit words. At width 13, 4 bits give (52 + 31) / 32 * 4 = 8 bytes
  // and 24 bits give 40 bytes for 39 bytes of pixels.
  const uint32_t row = ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4;
  // File header, info header, then four bytes a colour: 16 colours put the pixels at 54 + 64 =
  // 118.
  const uint32_t offset = 14 + 40 + colours * 4;
  Bytes b{'B', 'M'};
  le32(b, offset + row * height);
  le32(b, 0);
  le32(b, offset);
  le32(b, 40);
  le32(b, static_cast<uint32_t>(width));
  // The sign travels as two's complement: a top-down height of 7 is stored as 0xFFFFFFF9.
  le32(b, static_cast<uint32_t>(top_down ? -height : height));
  le16(b, 1);
  le16(b, static_cast<unsigned>(bits));
  le32(b, 0);
  le32(b, row * height);
  le32(b, 2835);
  le32(b, 2835);
  le32(b, static_cast<uint32_t>(colours));
  le32(b, 0);
  // Palette entries are stored as blue, green, red and a zero byte.
  for (int i = 0; i < colours; ++i) {
    b.push_back(ip.colours[i][2]);
    b.push_back(ip.colours[i][1]);
    b.push_back(ip.colours[i][0]);
    b.push_back(0);
  }
  for (int r = 0; r < height; ++r) {
    // A positive height means the bottom row comes first: with 7 rows, r = 0 writes row 6.
    const int y = top_down ? r : height - 1 - r;
    // Must start as zeros: the packed pixels are OR-ed in, and the padding and the fourth byte of
    // 32-bit pixels are never written.
    Bytes line(row, 0);
    for (int x = 0; x < width; ++x) {
      if (bits <= 8) {
        const unsigned v = ip.index[static_cast<size_t>(y) * width + x];
        const int per = 8 / bits;
        // The leftmost pixel takes the highest bits. At 1 bit, x = 10 goes to byte 1 shifted by 7
        // - 2 = 5; at 4 bits, x = 0 is shifted by 4 and x = 1 by 0. An index too large for BITS
        // would spill into its neighbour.
        line[x / per] = static_cast<unsigned char>(line[x / per] | (v << ((per - 1 - x % per) * bits)));
      } else {
        const unsigned char *p = rgb.at(x, y);
        if (bits == 16) {
          // Red is on top and the low three bits of each channel are lost: (255, 128, 40) becomes
          // 31, 16, 5, which is 0x7E05, stored as 05 7E.
          const unsigned v = (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3);
          line[x * 2] = static_cast<unsigned char>(v);
          line[x * 2 + 1] = static_cast<unsigned char>(v >> 8);
        } else {
          const int n = bits / 8;
          line[x * n] = p[2];
          line[x * n + 1] = p[1];
          line[x * n + 2] = p[0];
        }
      }
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

// The RGB a 5-5-5 BMP keeps of a colour (each channel scaled back to 0-255).
inline unsigned char five_bits(unsigned char c) { return static_cast<unsigned char>((c >> 3) * 255u / 31u); }

// ---- GIF ----
// LZW as GIF encoders write it (the code width grows one code late).
inline Bytes gif_lzw(const Bytes &pixels, int min_size, size_t keep = SIZE_MAX) {
  Bytes out;
  // Codes are packed from the low bit up. Fewer than 8 bits remain after each put and a code has
  // at most 12, so 32 bits are enough.
  uint32_t acc = 0;
  int nbits = 0;
  // Codes below this one stand for single pixels; this one clears the table, the next ends the
  // data, and new strings start after that. With min_size 2 these are 4, 5 and 6, first written 3
  // bits wide.
  const int clear = 1 << min_size;
  int width = min_size + 1, free_code = clear + 2;
  auto put = [&](int code) {
    acc |= static_cast<uint32_t>(code) << nbits;
    nbits += width;
    while (nbits >= 8) {
      out.push_back(static_cast<unsigned char>(acc));
      acc >>= 8;
      nbits -= 8;
    }
  };
  // Maps a known string's code and the pixel after it, joined as prefix << 8 | pixel, to the code
  // of the longer string.
  std::map<int, int> dict;
  put(clear);
  int prefix = -1;
  const size_t n = pixels.size() < keep ? pixels.size() : keep;
  for (size_t i = 0; i < n; ++i) {
    const int c = pixels[i];
    if (prefix < 0) {
      prefix = c;
      continue;
    }
    const int key = prefix << 8 | c;
    auto it = dict.find(key);
    if (it != dict.end()) {
      prefix = it->second;
      continue;
    }
    // The longest known string ends here: its code goes out, the string plus this pixel becomes a
    // new entry, and the pixel starts the next string.
    put(prefix);
    if (free_code < 4096) {
      dict[key] = free_code++;
      // From 3 bits, adding code 7 makes free_code 8 and keeps the width; adding code 8 makes it 9
      // and widens to 4. A decoder adds each entry one code later than this side, so its own next
      // free code is just 8 then and both change width together.
      if (free_code > (1 << width) && width < 12) ++width;
    } else {
      // All 4,096 codes are taken. The clear code has to go out at the old width before the width
      // is reset, because the decoder still reads at that width.
      put(clear);
      dict.clear();
      free_code = clear + 2;
      width = min_size + 1;
    }
    prefix = c;
  }
  // The last string is still pending here; without pixels there is none, and only the clear and
  // end codes are written.
  if (prefix >= 0) put(prefix);
  put(clear + 1);
  // The last byte's unused high bits are zero.
  if (nbits) out.push_back(static_cast<unsigned char>(acc));
  // Into sub-blocks of at most 255 bytes, then the terminator.
  Bytes blocks{static_cast<unsigned char>(min_size)};
  // Each sub-block is preceded by its length: 600 bytes become blocks of 255, 255 and 90.
  for (size_t i = 0; i < out.size(); i += 255) {
    const size_t len = out.size() - i < 255 ? out.size() - i : 255;
    blocks.push_back(static_cast<unsigned char>(len));
    blocks.insert(blocks.end(), out.begin() + static_cast<long>(i), out.begin() + static_cast<long>(i + len));
  }
  blocks.push_back(0);
  return blocks;
}

struct GifFrame {
  Indexed picture;
  int left = 0, top = 0;
  bool interlaced = false;
  // When false, the frame's own colours are not written and its indices refer to the first frame's
  // table.
  bool local_table = false;
  int delay = -1;           // hundredths; -1: no graphic control block
  bool transparent = false;
  int transparent_index = 0;
  size_t keep = SIZE_MAX;   // pixels encoded (fewer: the data ends early)
};

// The row order of an interlaced picture of HEIGHT rows.
inline std::vector<int> interlace_order(int height) {
  std::vector<int> rows;
  // The first row and row step of each pass: 5 rows come out as 0, 4, 2, 1, 3. A pass that starts
  // past the last row adds nothing.
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int p = 0; p < 4; ++p)
    for (int y = start[p]; y < height; y += step[p]) rows.push_back(y);
  return rows;
}

// The least number of bits, at least 1, whose table holds all colours: 2 give 1, 5 give 3, 256
// give 8. GIF stores this less one in three bits, so 256 colours is the limit.
inline int table_bits(size_t colours) {
  int bits = 1;
  while ((size_t{1} << bits) < colours) ++bits;
  return bits;
}

// Fills up with black to a power of two, since a reader works the table's length out from BITS
// alone: 5 colours at 3 bits take 8 entries, or 24 bytes.
inline void gif_table(Bytes &b, const std::vector<std::array<unsigned char, 3>> &colours, int bits) {
  for (int i = 0; i < (1 << bits); ++i) {
    if (static_cast<size_t>(i) < colours.size()) {
      b.insert(b.end(), colours[i].begin(), colours[i].end());
    } else {
      b.insert(b.end(), {0, 0, 0});
    }
  }
}

// A GIF of FRAMES on a WIDTH x HEIGHT screen; the first frame's colours are
// the global table unless it asks for a local one. LOOPS >= 0 adds the
// looping block.
inline Bytes gif(int width, int height, const std::vector<GifFrame> &frames, int loops = -1) {
  Bytes b{'G', 'I', 'F', '8', '9', 'a'};
  le16(b, static_cast<unsigned>(width));
  le16(b, static_cast<unsigned>(height));
  // FRAMES must hold at least one frame, as front() of an empty vector is undefined.
  const auto &global = frames.front().picture.colours;
  const int gbits = table_bits(global.size());
  // The top bit announces a global table and the low three bits give its size: 4 colours store
  // 0x81. Their 12 bytes follow the 13-byte header, so the first block is at 25, an offset the
  // tests count on.
  b.push_back(static_cast<unsigned char>(0x80 | (gbits - 1)));
  b.push_back(0);
  b.push_back(0);
  gif_table(b, global, gbits);
  if (loops >= 0) {
    // An 11-byte name, then a 3-byte sub-block: a 1 and the count, low byte first. 300 loops are
    // stored as 44, 1; the zero after it ends the block.
    b.insert(b.end(), {'!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1});
    le16(b, static_cast<unsigned>(loops));
    b.push_back(0);
  }
  for (const GifFrame &f : frames) {
    // Transparency lives in the same block as the delay, so a transparent frame without a delay
    // still gets one, with delay 0.
    if (f.delay >= 0 || f.transparent) {
      b.insert(b.end(), {'!', 0xF9, 4, static_cast<unsigned char>(f.transparent ? 1 : 0)});
      le16(b, static_cast<unsigned>(f.delay < 0 ? 0 : f.delay));
      b.push_back(static_cast<unsigned char>(f.transparent_index));
      b.push_back(0);
    }
    b.push_back(',');
    le16(b, static_cast<unsigned>(f.left));
    le16(b, static_cast<unsigned>(f.top));
    le16(b, static_cast<unsigned>(f.picture.width));
    le16(b, static_cast<unsigned>(f.picture.height));
    const int lbits = table_bits(f.picture.colours.size());
    // An interlaced frame with a local table of 5 colours stores 0x40 | 0x80 | 2 = 0xC2.
    b.push_back(static_cast<unsigned char>((f.interlaced ? 0x40 : 0) | (f.local_table ? 0x80 | (lbits - 1) : 0)));
    if (f.local_table) gif_table(b, f.picture.colours, lbits);
    Bytes order;
    const std::vector<int> rows = f.interlaced ? interlace_order(f.picture.height) : std::vector<int>{};
    // Rows are put into pass order before compression, so KEEP counts pixels in the order they are
    // stored, not from the top of the picture.
    for (int r = 0; r < f.picture.height; ++r) {
      const int y = f.interlaced ? rows[static_cast<size_t>(r)] : r;
      const auto *row = f.picture.index.data() + static_cast<size_t>(y) * f.picture.width;
      order.insert(order.end(), row, row + f.picture.width);
    }
    const int bits = f.local_table ? lbits : gbits;
    // GIF allows no code size below 2, so a two-colour picture, with a table of 1 bit, is still
    // coded with 2.
    const Bytes data = gif_lzw(order, bits < 2 ? 2 : bits, f.keep);
    b.insert(b.end(), data.begin(), data.end());
  }
  b.push_back(';');
  return b;
}

// ---- PNG ----
struct PngLayout {
  int colour_type = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool trns = false;       // palette: entry 1 transparent; grey/RGB: colour 0
  double gamma = 0;        // a gAMA chunk when not 0
  bool background = false; // a bKGD chunk of (10, 200, 30) / grey 100 / palette entry 2
};

// Writes SRC as PNG: grey takes the red channel, alpha is x * 255 / width.
inline bool png(const std::string &path, const Rgb &src, const PngLayout &layout, const Indexed *palette = nullptr) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp w = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(w);
  // No error handler was given, so a libpng error jumps back here with a value other than zero;
  // both structures and the file are released and the caller gets false.
  if (setjmp(png_jmpbuf(w))) {
    png_destroy_write_struct(&w, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(w, f);
  // With a palette picture, SRC is not read at all.
  const int width = palette ? palette->width : src.width, height = palette ? palette->height : src.height;
  png_set_IHDR(w, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), layout.depth,
               layout.colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> plte;
  if (palette) {
    for (const auto &c : palette->colours) plte.push_back(png_color{c[0], c[1], c[2]});
    png_set_PLTE(w, info, plte.data(), static_cast<int>(plte.size()));
  }
  // Entry 0 is opaque and entry 1 transparent; palette entries past the end of this table count as
  // opaque.
  png_byte alpha_table[2] = {255, 0};
  png_color_16 trans{};
  if (layout.trns) png_set_tRNS(w, info, alpha_table, 2, &trans);
  if (layout.gamma != 0) png_set_gAMA(w, info, layout.gamma);
  png_color_16 bg{};
  if (layout.background) {
    bg.index = 2;
    bg.red = 10, bg.green = 200, bg.blue = 30, bg.gray = 100;
    // Times 257 repeats the byte in both halves of 16 bits: 10 becomes 2570, or 0x0A0A.
    if (layout.depth == 16) bg.red *= 257, bg.green *= 257, bg.blue *= 257, bg.gray *= 257;
    png_set_bKGD(w, info, &bg);
  }
  png_write_info(w, info);
  if (layout.depth < 8) png_set_packing(w);  // one sample a byte in, packed out
  const int channels = layout.colour_type == PNG_COLOR_TYPE_PALETTE    ? 1
                       : layout.colour_type == PNG_COLOR_TYPE_GRAY     ? 1
                       : layout.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                       : layout.colour_type == PNG_COLOR_TYPE_RGB      ? 3
                                                                     : 4;
  const int bytes = layout.depth == 16 ? 2 : 1;
  Bytes row(static_cast<size_t>(width) * channels * bytes + 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned v[4] = {0, 0, 0, 0};
      if (palette) {
        v[0] = palette->index[static_cast<size_t>(y) * width + x];
      } else {
        const unsigned char *p = src.at(x, y);
        // Runs from 0 in the first column to 255 in the last; a picture one pixel wide gets 0.
        const unsigned alpha = static_cast<unsigned>(x * 255 / (width > 1 ? width - 1 : 1));
        if (channels <= 2) {
          v[0] = p[0];
          v[1] = alpha;
        } else {
          v[0] = p[0], v[1] = p[1], v[2] = p[2], v[3] = alpha;
        }
      }
      // Only the samples the colour type has are copied, so the alpha set above is dropped for
      // plain grey and RGB.
      for (int c = 0; c < channels; ++c) {
        if (bytes == 2) {
          // The same byte twice makes the 16-bit sample v * 257, so a reader that keeps only the
          // high byte gets the source value back exactly.
          row[(static_cast<size_t>(x) * channels + c) * 2] = static_cast<unsigned char>(v[c]);
          row[(static_cast<size_t>(x) * channels + c) * 2 + 1] = static_cast<unsigned char>(v[c]);
        } else {
          row[static_cast<size_t>(x) * channels + c] = static_cast<unsigned char>(v[c]);
        }
      }
    }
    png_write_row(w, row.data());
  }
  png_write_end(w, nullptr);
  png_destroy_write_struct(&w, &info);
  // Buffered data may reach the disk only here, so a failing close also counts as failure.
  return std::fclose(f) == 0;
}

// A PNG of its signature, header, one short data chunk (a row's worth at
// most) and end chunk: what a reader must refuse by its size alone.
inline Bytes png_header_only(uint32_t width, uint32_t height) {
  Bytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length counts the data alone, while the checksum covers type and data; both are stored
  // high byte first.
  auto chunk = [&](const char *type, const Bytes &data) {
    Bytes c(type, type + 4);
    c.insert(c.end(), data.begin(), data.end());
    const uint32_t n = static_cast<uint32_t>(data.size());
    b.insert(b.end(), {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                       static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)});
    b.insert(b.end(), c.begin(), c.end());
    const uint32_t crc = static_cast<uint32_t>(crc32(0, c.data(), static_cast<uInt>(c.size())));
    b.insert(b.end(), {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                       static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)});
  };
  Bytes ihdr;
  for (uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<unsigned char>(v >> s));
  // 8 bits a sample, colour type 2 (RGB), then default compression and filter and no interlacing.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", ihdr);
  // At 5 x 5 a row takes one filter byte and 15 bytes of pixels, so these 16 zeros are the first
  // of five rows.
  Bytes raw(16, 0), packed(64);
  // compress takes the room available in n and leaves the used size there, to which the buffer is
  // then cut.
  uLongf n = static_cast<uLongf>(packed.size());
  compress(packed.data(), &n, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(n);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return b;
}

// ---- JPEG ----
// SUBSAMPLE: chroma at half resolution (libjpeg's default), else 4:4:4.
inline bool jpeg(const std::string &path, const Rgb &src, bool progressive, bool grey, int quality = 95,
                 bool subsample = true) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // Set before the compressor is created, since creating it can already report errors. This
  // standard handler ends the program on a fatal error, so false from this function means only
  // that opening or closing the file failed.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(src.width);
  c.image_height = static_cast<JDIMENSION>(src.height);
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Needs the input colour space set first, and comes before quality, progression and sampling
  // because it resets them.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  // Component 0 is the brightness, sampled 2 x 2 against 1 x 1 for chroma by default; at 1 x 1 all
  // three are equal. Grey has no chroma to match.
  if (!subsample && !grey) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  Bytes row(static_cast<size_t>(src.width) * 3);
  // jpeg_write_scanlines advances next_scanline, which ends the loop. Grey fills only the first
  // third of the row buffer.
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < src.width; ++x) {
      if (grey) {
        row[x] = src.at(x, y)[0];
      } else {
        std::memcpy(&row[static_cast<size_t>(x) * 3], src.at(x, y), 3);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return std::fclose(f) == 0;
}

// libjpeg's own decoding of a file (RGB out, the reader's settings): what
// the reader's pixels must equal.
inline Rgb jpeg_reference(const std::string &path) {
  Rgb out;
  FILE *f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives a picture of 0 x 0 without pixels.
  if (!f) return out;
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  // These settings go between reading the header, which sets its own defaults, and starting the
  // decoder, which acts on them. RGB output also spreads grey files over three equal channels.
  d.out_color_space = JCS_RGB;
  d.do_fancy_upsampling = FALSE;
  d.do_block_smoothing = FALSE;
  jpeg_start_decompress(&d);
  out.width = static_cast<int>(d.output_width);
  out.height = static_cast<int>(d.output_height);
  out.px.resize(static_cast<size_t>(out.width) * out.height * 3);
  while (d.output_scanline < d.output_height) {
    // Decodes straight into the result, which was given its full size beforehand; output_scanline
    // moves on with each row read.
    JSAMPROW row = out.px.data() + static_cast<size_t>(d.output_scanline) * out.width * 3;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
  return out;
}

}  // namespace fw::test::images

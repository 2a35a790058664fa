// The outside TIFF reader and its colour reduction: files made by ImageMagick
// and by the tests, damaged files, and reductions to at most 256 colours. In
// the Windows build the entries come from the DLL by its path, as the driver
// takes them.
#include "platform/zuvjpeg/zuvjpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<unsigned char>;

// A fresh directory of this process under the system's temporary folder,
// removed with its content at the end. (The library includes nothing of the
// engine, its tests neither.)
class TempDir {
 public:
  // Tries up to 100 names and takes the first that create_directory really makes; it returns false
  // for a directory that already exists, so a leftover from an earlier process with the same
  // number is skipped, not reused. The counter is shared by every TempDir in the process. If no
  // try succeeds, path_ stays empty.
  explicit TempDir(const std::string &prefix) {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const unsigned long pid = GetCurrentProcessId();
#else
    const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
    for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
      auto p = std::filesystem::temp_directory_path() /
               (prefix + "-" + std::to_string(pid) + "-" + std::to_string(counter++));
      std::error_code ec;
      if (std::filesystem::create_directory(p, ec)) path_ = p.string();
    }
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor. An empty
  // path_ means the constructor made nothing, so nothing is removed.
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string &path() const { return path_; }
  std::string operator/(const std::string &leaf) const { return (std::filesystem::path(path_) / leaf).string(); }

 private:
  std::string path_;
};

// Binary mode keeps Windows from translating line ends, which would change the byte count of raw
// pixel data. A file that cannot be opened gives an empty string.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The two entries and the way their bitmaps are freed.
struct Entries {
  // Both stay null when the DLL or one of its exports cannot be found; SetUp turns that into a
  // failed test before a call goes through them.
  zuv_read_file_into_dib_fn read = nullptr;
  zuv_reduce_dib_fn reduce = nullptr;
};

// The lambda runs once, on the first call, and later calls copy the same two pointers. The loaded
// module is not released, so the pointers hold until the process ends.
Entries entries() {
  static Entries e = [] {
    Entries r;
#ifdef _WIN32
    HMODULE m = LoadLibraryA(FW_ZUVJPEG_DLL);
    if (m) {
      // The step through void * avoids the compiler's warning about casting between unrelated
      // function types.
      r.read =
          reinterpret_cast<zuv_read_file_into_dib_fn>(reinterpret_cast<void *>(GetProcAddress(m, "ReadFileIntoDIB")));
      r.reduce = reinterpret_cast<zuv_reduce_dib_fn>(reinterpret_cast<void *>(GetProcAddress(m, "ReduceDIB")));
    }
#else
    r.read = &ReadFileIntoDIB;
    r.reduce = &ReduceDIB;
#endif
    return r;
  }();
  return e;
}

// Must match the way the library allocates: a global block on Windows, malloc elsewhere.
// GlobalFree gets the pointer itself, which suits a fixed block, whose handle is its address. Null
// is accepted, so tests may pass on a refused result.
void free_dib(void *p) {
#ifdef _WIN32
  if (p) GlobalFree(p);
#else
  std::free(p);
#endif
}

// Only the top byte needs the cast: shifted as an int, a value of 128 or more would reach the sign
// bit.
uint32_t le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// A packed DIB read back: its header fields and pixels as RGB, top row first.
struct Dib {
  int width = 0, height = 0, bits = 0;
  uint32_t used = 0, image_size = 0;
  Bytes rgb;
};

// Reads the block in the order of a packed DIB: a 40-byte header, a colour table of 4 bytes an
// entry, then the rows. The block must not be null, and its size is not known here, so the header
// fields are trusted for the extent. Mismatches are reported with EXPECT, and decoding goes on.
Dib decode(const void *block) {
  auto *p = static_cast<const unsigned char *>(block);
  Dib d;
  EXPECT_EQ(le32(p), 40u);
  d.width = static_cast<int>(le32(p + 4));
  d.height = static_cast<int>(le32(p + 8));
  d.bits = p[14] | p[15] << 8;
  d.image_size = le32(p + 20);
  d.used = le32(p + 32);
  // A used count of 0 stands for the full table, so 4 bits give 16 entries. A 24-bit bitmap has no
  // table and its pixels follow the header directly.
  uint32_t table = d.bits <= 8 ? (d.used ? d.used : 1u << d.bits) : 0;
  const unsigned char *colours = p + 40;
  const unsigned char *bits = colours + 4 * table;
  // Rows are padded to a multiple of 4 bytes. At 61 pixels and 24 bits that is (1464 + 31) / 32 =
  // 46 words, so 184 bytes for 183 bytes of colour; at 1 bit it is 8 bytes.
  size_t row = (static_cast<size_t>(d.width) * d.bits + 31) / 32 * 4;
  EXPECT_EQ(d.image_size, row * d.height);
  for (int y = 0; y < d.height; ++y) {
    // A DIB of positive height stores its bottom row first, so row 0 of the result comes from the
    // end of the block.
    const unsigned char *in = bits + row * (d.height - 1 - y);
    for (int x = 0; x < d.width; ++x) {
      if (d.bits == 24) {
        // The file order is blue, green, red; it is turned round here so that results compare
        // directly with RGB data.
        d.rgb.insert(d.rgb.end(), {in[3 * x + 2], in[3 * x + 1], in[3 * x]});
        continue;
      }
      // The leftmost pixel sits in the high bits: at 4 bits an even x takes the upper half of the
      // byte, and at 1 bit x = 0 takes bit 7.
      unsigned index = d.bits == 8   ? in[x]
                       : d.bits == 4 ? (in[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                     : (in[x / 8] >> (7 - x % 8)) & 1;
      EXPECT_LT(index, table);
      // An index beyond the table has already failed the expectation above; entry 0 stands in so
      // that the lookup does not read outside the table.
      const unsigned char *c = colours + 4 * (index < table ? index : 0);
      d.rgb.insert(d.rgb.end(), {c[2], c[1], c[0]});
    }
  }
  return d;
}

// ---- TIFF files written by the tests ----------------------------------------------

struct TiffLayout {
  // The defaults describe an uncompressed little-endian RGB file of 5 by 3 pixels in one strip;
  // each test changes just the fields it is about. colour_map is filled by make_picture for a
  // palette file.
  bool big_endian = false;
  int width = 5, height = 3;
  int photometric = 2;  // 0 white is zero, 1 black is zero, 2 RGB, 3 palette
  int bits = 8;
  int samples = 3;
  int compression = 1;     // 1 none, 32773 PackBits
  int rows_per_strip = 0;  // 0: one strip
  std::vector<uint16_t> colour_map;
};

// PackBits of one strip: literal runs of up to 128 bytes, repeats of 3 or more.
Bytes pack_bits(const Bytes &in) {
  // Each pass of the loop writes one run, a repeat or a literal. The bytes 5 5 5 9 become 254 5
  // (three times 5) and then 0 9 (one literal byte).
  Bytes out;
  size_t i = 0;
  while (i < in.size()) {
    size_t run = 1;
    while (i + run < in.size() && in[i + run] == in[i] && run < 128) ++run;
    // A pair stays in a literal run, since a repeat of two would save nothing there.
    if (run >= 3) {
      // A repeat of n is stored as 1 - n in a signed byte: 3 gives -2, or 254, and the longest
      // run, 128, gives -127, or 129. The value -128, which PackBits reserves as a no-op, cannot
      // arise.
      out.push_back(static_cast<unsigned char>(1 - static_cast<int>(run)));
      out.push_back(in[i]);
      i += run;
      continue;
    }
    size_t start = i, len = 0;
    while (i < in.size() && len < 128) {
      // Stops the literal where three equal bytes begin, so that the next pass codes them as a
      // repeat. This cannot stop it at its first byte, because such a run was taken above; len is
      // therefore at least 1.
      if (i + 2 < in.size() && in[i] == in[i + 1] && in[i] == in[i + 2]) break;
      ++i, ++len;
    }
    out.push_back(static_cast<unsigned char>(len - 1));
    out.insert(out.end(), in.begin() + static_cast<long>(start), in.begin() + static_cast<long>(i));
  }
  return out;
}

// The file's bytes: header, strips, colour map, then the directory. `rows`
// holds each row packed as the file stores it. Entry offsets of the
// directory's tags are kept for the damaging tests.
struct TiffFile {
  Bytes bytes;
  size_t ifd = 0;
  // Finds a tag's 12-byte directory entry and returns its offset in the file; type, count and
  // value lie 2, 4 and 8 bytes further on. The byte order comes from the file's first byte. An
  // absent tag gives 0, which points at the header, so callers that write through the result must
  // name a tag the file has.
  size_t entry(uint16_t tag) const {
    auto u16 = [&](size_t off) {
      return static_cast<uint16_t>(bytes[0] == 'M' ? bytes[off] << 8 | bytes[off + 1]
                                                   : bytes[off] | bytes[off + 1] << 8);
    };
    size_t n = u16(ifd);
    for (size_t i = 0; i < n; ++i)
      if (u16(ifd + 2 + 12 * i) == tag) return ifd + 2 + 12 * i;
    return 0;
  }
};

// Appends each part to the end of the buffer and remembers its offset, so the directory can be
// written last, when all offsets are known. It needs at least one row and as many packed rows as
// the height says.
TiffFile write_tiff(const TiffLayout &s, const std::vector<Bytes> &rows) {
  TiffFile f;
  Bytes &b = f.bytes;
  auto put16 = [&](size_t at, uint32_t v) {
    if (s.big_endian) {
      b[at] = static_cast<unsigned char>(v >> 8), b[at + 1] = static_cast<unsigned char>(v);
    } else {
      b[at] = static_cast<unsigned char>(v), b[at + 1] = static_cast<unsigned char>(v >> 8);
    }
  };
  auto put32 = [&](size_t at, uint32_t v) {
    if (s.big_endian) {
      put16(at, v >> 16), put16(at + 2, v & 0xFFFF);
    } else {
      put16(at, v & 0xFFFF), put16(at + 2, v >> 16);
    }
  };
  // Returns an offset and not a pointer, since a later resize may move the buffer. The new bytes
  // are zero.
  auto grow = [&](size_t n) {
    size_t at = b.size();
    b.resize(at + n);
    return at;
  };
  // Room for the header: byte order, the number 42 and the directory's offset, which is filled in
  // once the directory has its place.
  grow(8);
  b[0] = b[1] = s.big_endian ? 'M' : 'I';
  put16(2, 42);
  int rps = s.rows_per_strip ? s.rows_per_strip : s.height;
  std::vector<uint32_t> offsets, counts;
  // The last strip may be shorter: 5 rows in strips of 2 give rows 0-1, 2-3 and 4. Each strip is
  // packed by itself, so no run crosses from one strip into the next.
  for (int first = 0; first < s.height; first += rps) {
    Bytes strip;
    for (int r = first; r < std::min(s.height, first + rps); ++r)
      strip.insert(strip.end(), rows[r].begin(), rows[r].end());
    if (s.compression == 32773) strip = pack_bits(strip);
    offsets.push_back(static_cast<uint32_t>(grow(strip.size())));
    std::copy(strip.begin(), strip.end(), b.begin() + offsets.back());
    counts.push_back(static_cast<uint32_t>(strip.size()));
  }
  // TIFF wants the directory on an even offset. One padding byte is enough, as everything appended
  // after this point has an even length.
  if (b.size() % 2) grow(1);
  auto array32 = [&](const std::vector<uint32_t> &v) {
    size_t at = grow(4 * v.size());
    for (size_t i = 0; i < v.size(); ++i) put32(at + 4 * i, v[i]);
    return static_cast<uint32_t>(at);
  };
  // A single 4-byte value is stored in the directory entry itself, while several go elsewhere and
  // the entry holds their offset. With one strip this is therefore the strip's own offset, 8.
  uint32_t offsets_at = offsets.size() > 1 ? array32(offsets) : offsets[0];
  uint32_t counts_at = counts.size() > 1 ? array32(counts) : counts[0];
  uint32_t bits_at = 0;
  // Three or four 16-bit depths do not fit the entry's 4-byte value field, so they are written
  // apart and pointed to.
  if (s.samples > 2) {
    bits_at = static_cast<uint32_t>(grow(2 * s.samples));
    for (int i = 0; i < s.samples; ++i) put16(bits_at + 2 * i, s.bits);
  }
  uint32_t map_at = 0;
  if (!s.colour_map.empty()) {
    map_at = static_cast<uint32_t>(grow(2 * s.colour_map.size()));
    for (size_t i = 0; i < s.colour_map.size(); ++i) put16(map_at + 2 * i, s.colour_map[i]);
  }
  struct E {
    uint16_t tag, type;
    uint32_t count, value;
  };
  // Entries must stand in ascending order of tag. The colour map's tag, 320, is the highest, so
  // adding it at the end keeps that order.
  std::vector<E> es = {
      {256, 3, 1, static_cast<uint32_t>(s.width)},
      {257, 3, 1, static_cast<uint32_t>(s.height)},
      {258, 3, static_cast<uint32_t>(s.samples), s.samples > 2 ? bits_at : static_cast<uint32_t>(s.bits)},
      {259, 3, 1, static_cast<uint32_t>(s.compression)},
      {262, 3, 1, static_cast<uint32_t>(s.photometric)},
      {273, 4, static_cast<uint32_t>(offsets.size()), offsets_at},
      {277, 3, 1, static_cast<uint32_t>(s.samples)},
      {278, 4, 1, static_cast<uint32_t>(rps)},
      {279, 4, static_cast<uint32_t>(counts.size()), counts_at}};
  if (map_at) es.push_back({320, 3, static_cast<uint32_t>(s.colour_map.size()), map_at});
  // Two bytes for the entry count, 12 for each entry and 4 for the offset of a next directory,
  // which stay zero to say there is none. Nine entries take 114 bytes.
  f.ifd = grow(2 + 12 * es.size() + 4);
  put32(4, static_cast<uint32_t>(f.ifd));
  put16(f.ifd, static_cast<uint32_t>(es.size()));
  for (size_t i = 0; i < es.size(); ++i) {
    size_t e = f.ifd + 2 + 12 * i;
    put16(e, es[i].tag);
    put16(e + 2, es[i].type);
    put32(e + 4, es[i].count);
    // The distinction matters in big-endian files: put32 would leave a short in the last two bytes
    // of the field, and a reader would find 0 in the first two.
    if (es[i].type == 3 && es[i].count == 1)
      put16(e + 8, es[i].value);  // a short sits in the first two bytes
    else
      put32(e + 8, es[i].value);
  }
  return f;
}

// A picture of the layout's size and kind with its packed rows and the RGB each
// pixel should read as.
struct Picture {
  std::vector<Bytes> rows;
  Bytes rgb;
};

// Fills the rows for write_tiff and, from the same values, the colours expected back, so the two
// cannot drift apart. The layout is changed for a palette file, which gets its colour map here;
// call this before write_tiff. Kinds other than RGB are drawn with one sample of 1, 4 or 8 bits.
Picture make_picture(TiffLayout &s) {
  Picture p;
  int levels = s.photometric == 2 ? 256 : 1 << s.bits;
  if (s.photometric == 3) {
    // The map holds all reds, then all greens, then all blues, each as 16-bit values. Multiplying
    // by 257 repeats the byte in both halves: 37 becomes 0x2525, and the shift by 8 further down
    // gives 37 again.
    s.colour_map.assign(3 * levels, 0);
    for (int i = 0; i < levels; ++i) {
      s.colour_map[i] = static_cast<uint16_t>(((i * 37) & 255) * 257);
      s.colour_map[levels + i] = static_cast<uint16_t>(((i * 91 + 13) & 255) * 257);
      s.colour_map[2 * levels + i] = static_cast<uint16_t>((255 - i) * 257);
    }
  }
  for (int y = 0; y < s.height; ++y) {
    // Rounded up to whole bytes, so 19 pixels of 1 bit take 3. The zero fill is needed because
    // narrow pixels are merged in with an or.
    Bytes row((static_cast<size_t>(s.width) * s.bits * s.samples + 7) / 8, 0);
    for (int x = 0; x < s.width; ++x) {
      if (s.photometric == 2) {
        // The fourth value, 99, is the extra sample of a four-sample file. It goes into the row
        // but not into the expected colours, so a reader that let it through would be noticed.
        unsigned char c[4] = {static_cast<unsigned char>(x * 40 + y), static_cast<unsigned char>(y * 70),
                              static_cast<unsigned char>((x + y) * 25 % 256), 99};
        for (int k = 0; k < s.samples; ++k) row[x * s.samples + k] = c[k];
        p.rgb.insert(p.rgb.end(), c, c + 3);
        continue;
      }
      int v = (x * 3 + y * 5) % levels;
      if (s.bits == 8)
        row[x] = static_cast<unsigned char>(v);
      else if (s.bits == 4)
        row[x / 2] |= static_cast<unsigned char>(v << (x % 2 ? 0 : 4));
      else
        row[x / 8] |= static_cast<unsigned char>(v << (7 - x % 8));
      if (s.photometric == 3) {
        p.rgb.insert(p.rgb.end(), {static_cast<unsigned char>(s.colour_map[v] >> 8),
                                   static_cast<unsigned char>(s.colour_map[levels + v] >> 8),
                                   static_cast<unsigned char>(s.colour_map[2 * levels + v] >> 8)});
      } else {
        // Spreads the levels over 0 to 255: value 6 of 16 levels gives 6 * 255 / 15 = 102, and 153
        // where zero means white.
        int grey = v * 255 / (levels - 1);
        if (s.photometric == 0) grey = 255 - grey;
        p.rgb.insert(p.rgb.end(), 3, static_cast<unsigned char>(grey));
      }
    }
    p.rows.push_back(row);
  }
  return p;
}

// The fixture shared by the tests. GoogleTest builds a new one for each test, so each has its own
// directory, and the files in it go when the fixture is destroyed.
class ZuvJpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(entries().read, nullptr);
    ASSERT_NE(entries().reduce, nullptr);
  }
  // Each call takes a new file name, so a test may read many files without one overwriting
  // another. Empty input makes an empty file, which one of the damage cases relies on.
  std::string save(const Bytes &bytes) {
    std::string path = dir / ("t" + std::to_string(n++) + ".tif");
    std::FILE *f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }
  // Goes through a real file because the entry takes a path. The caller owns the bitmap and
  // releases it with free_dib.
  void *read(const Bytes &bytes) { return entries().read(save(bytes).c_str()); }
  TempDir dir{"zuvjpeg"};
  int n = 0;
};

// ---- files made by ImageMagick ------------------------------------------------------

struct MagickCase {
  const char *name;
  int bits;  // of the DIB; 0: refused
};

TEST_F(ZuvJpeg, ImageMagickFilesReadAsImageMagickReadsThem) {
#ifndef FW_ZUVJPEG_FIXTURES
  GTEST_SKIP() << "ImageMagick's convert was not found when the build was configured";
#else
  const MagickCase cases[] = {
      {"rgb_none_lsb", 24},      {"rgb_packbits_msb", 24}, {"rgb_strips_msb", 24},      {"grey8_none", 8},
      {"grey4_packbits_msb", 4}, {"bilevel_none", 1},      {"bilevel_packbits_msb", 1}, {"palette8_packbits", 8},
      {"palette4_none_msb", 4},  {"palette1_none", 1},     {"rgb16_refused", 0},        {"rgb_lzw_refused", 0},
  };
  for (const MagickCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::string base = std::string(FW_ZUVJPEG_FIXTURES) + "/" + c.name;
    void *dib = entries().read((base + ".tif").c_str());
    // For a refused kind, null is the right answer; free_dib only has work to do if the
    // expectation failed.
    if (c.bits == 0) {
      EXPECT_EQ(dib, nullptr);
      free_dib(dib);
      continue;
    }
    // An assertion and not an expectation, because decode reads through the pointer.
    ASSERT_NE(dib, nullptr);
    Dib d = decode(dib);
    EXPECT_EQ(d.width, 61);
    EXPECT_EQ(d.height, 37);
    EXPECT_EQ(d.bits, c.bits);
    std::string want = slurp(base + ".rgb");
    // The sizes must agree before the comparison, which reads as many bytes from the reference as
    // the decoded picture has: 61 * 37 * 3 = 6771.
    ASSERT_EQ(want.size(), d.rgb.size());
    EXPECT_TRUE(std::equal(d.rgb.begin(), d.rgb.end(), reinterpret_cast<const unsigned char *>(want.data())));
    // Whatever the reader gives, the reduction brings to 256 colours at most.
    void *small = entries().reduce(dib, 256, 1);
    ASSERT_NE(small, nullptr);
    Dib r = decode(small);
    EXPECT_EQ(r.bits, 8);
    EXPECT_LE(r.used, 256u);
    // Counts the colours that really occur in the pixels, apart from what the header claims, by
    // packing each into one number.
    std::set<uint32_t> distinct;
    for (size_t i = 0; i < r.rgb.size(); i += 3) distinct.insert(r.rgb[i] << 16 | r.rgb[i + 1] << 8 | r.rgb[i + 2]);
    EXPECT_LE(distinct.size(), 256u);
    free_dib(small);
    free_dib(dib);
  }
#endif
}

// ---- files written here ----------------------------------------------------------------

struct KindCase {
  const char *name;
  bool big_endian;
  int photometric, bits, samples, compression, rows_per_strip, width, height;
};

TEST_F(ZuvJpeg, BaselineKindsInBothByteOrders) {
  // Several widths are odd, so that rows of 1 or 4 bits end inside a byte, and some heights are
  // not a multiple of the strip, such as 7 rows in strips of 3, so that the last strip is short.
  const KindCase cases[] = {
      {"rgb little", false, 2, 8, 3, 1, 0, 7, 4},
      {"rgb big, strips of 2", true, 2, 8, 3, 1, 2, 7, 5},
      {"rgb with alpha", false, 2, 8, 4, 1, 0, 3, 3},
      {"rgb packbits big", true, 2, 8, 3, 32773, 3, 40, 7},
      {"palette 8", false, 3, 8, 1, 1, 0, 9, 6},
      {"palette 4 packbits big", true, 3, 4, 1, 32773, 2, 11, 5},
      {"palette 1", false, 3, 1, 1, 1, 0, 19, 3},
      {"grey 8 black is zero", true, 1, 8, 1, 1, 0, 6, 6},
      {"grey 4 white is zero", false, 0, 4, 1, 1, 1, 5, 4},
      {"grey 1 packbits", false, 1, 1, 1, 32773, 0, 33, 2},
      {"one pixel", true, 1, 8, 1, 1, 0, 1, 1},
  };
  for (const KindCase &c : cases) {
    SCOPED_TRACE(c.name);
    TiffLayout s;
    s.big_endian = c.big_endian;
    s.photometric = c.photometric;
    s.bits = c.bits;
    s.samples = c.samples;
    s.compression = c.compression;
    s.rows_per_strip = c.rows_per_strip;
    s.width = c.width;
    s.height = c.height;
    Picture p = make_picture(s);
    void *dib = read(write_tiff(s, p.rows).bytes);
    ASSERT_NE(dib, nullptr);
    Dib d = decode(dib);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.bits, c.photometric == 2 ? 24 : c.bits);
    // The full table is expected even if the picture uses few of its colours: 256, 16 or 2 entries
    // by depth, and none for RGB.
    EXPECT_EQ(d.used, c.photometric == 2 ? 0u : 1u << c.bits);
    EXPECT_EQ(d.rgb, p.rgb);
    free_dib(dib);
  }
}

// ---- damaged files ------------------------------------------------------------------------

struct Damage {
  const char *name;
  std::function<void(TiffFile &)> apply;
};

// Writes without a bounds check, so the offset must leave 4 bytes in the buffer.
void set32(Bytes &b, size_t at, uint32_t v) {  // little-endian files only
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
void set16(Bytes &b, size_t at, uint32_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}

TEST_F(ZuvJpeg, DamagedFilesGiveNoBitmap) {
  // Each case spoils one thing in a small grey file of 138 bytes: header, 15 bytes of pixels from
  // offset 8, and the directory from offset 24. Cutting it to 69 bytes thus ends it inside the
  // directory, and a strip count of 10 falls short of the 15 bytes the rows need.
  const Damage damages[] = {
      {"empty", [](TiffFile &f) { f.bytes.clear(); }},
      {"not a TIFF", [](TiffFile &f) { f.bytes[0] = f.bytes[1] = 'X'; }},
      {"wrong magic number", [](TiffFile &f) { set16(f.bytes, 2, 43); }},
      {"directory past the end", [](TiffFile &f) { set32(f.bytes, 4, static_cast<uint32_t>(f.bytes.size())); }},
      {"directory offset wraps", [](TiffFile &f) { set32(f.bytes, 4, 0xFFFFFFF0u); }},
      {"more entries than bytes", [](TiffFile &f) { set16(f.bytes, f.ifd, 0xFFFF); }},
      {"cut short", [](TiffFile &f) { f.bytes.resize(f.bytes.size() / 2); }},
      {"strip offset past the end", [](TiffFile &f) { set32(f.bytes, f.entry(273) + 8, 0x7FFFFFF0u); }},
      {"strip count past the end", [](TiffFile &f) { set32(f.bytes, f.entry(279) + 8, 0xFFFFFFFFu); }},
      {"strip shorter than its rows", [](TiffFile &f) { set32(f.bytes, f.entry(279) + 8, 10); }},
      {"width beyond 32767", [](TiffFile &f) { set16(f.bytes, f.entry(256) + 8, 40000); }},
      {"no height", [](TiffFile &f) { set16(f.bytes, f.entry(257) + 8, 0); }},
      {"bitmap beyond 256 MiB",
       [](TiffFile &f) {
         // Each side is just within the limit of 32767, but together they need about 1 GiB. Rows
         // per strip is raised too, so that the file's one strip still matches the height.
         set16(f.bytes, f.entry(256) + 8, 32767), set16(f.bytes, f.entry(257) + 8, 32767);
         set32(f.bytes, f.entry(278) + 8, 32767);
       }},
      {"16 bits a sample", [](TiffFile &f) { set16(f.bytes, f.entry(258) + 8, 16); }},
      {"LZW", [](TiffFile &f) { set16(f.bytes, f.entry(259) + 8, 5); }},
      {"unknown photometric", [](TiffFile &f) { set16(f.bytes, f.entry(262) + 8, 5); }},
      {"palette without map", [](TiffFile &f) { set16(f.bytes, f.entry(262) + 8, 3); }},
      {"no rows per strip", [](TiffFile &f) { set32(f.bytes, f.entry(278) + 8, 0); }},
      {"strip count too many values", [](TiffFile &f) { set32(f.bytes, f.entry(279) + 4, 0x40000000u); }},
      {"two strips named, one given", [](TiffFile &f) { set32(f.bytes, f.entry(278) + 8, 1); }},
      {"tag of an unknown type", [](TiffFile &f) { set16(f.bytes, f.entry(256) + 2, 11); }},
  };
  for (const Damage &d : damages) {
    SCOPED_TRACE(d.name);
    // The file is built afresh for each case, so damages do not add up. It is little-endian by
    // default, as set16 and set32 require.
    TiffLayout s;
    s.photometric = 1;
    s.samples = 1;
    Picture p = make_picture(s);
    TiffFile f = write_tiff(s, p.rows);
    void *good = read(f.bytes);
    ASSERT_NE(good, nullptr);  // the file read before the damage
    free_dib(good);
    d.apply(f);
    void *dib = read(f.bytes);
    EXPECT_EQ(dib, nullptr);
    free_dib(dib);
  }
}

// A file 174 bytes long: 8 by 8 grey, uncompressed, one strip of 64 bytes,
// no BitsPerSample, and the given SamplesPerPixel (as a LONG).
Bytes grey_without_bits(uint32_t samples) {
  // 8 bytes of header, 64 of pixels, 2 for the entry count, 8 entries of 12 bytes and 4 for the
  // next directory's offset make 174.
  Bytes b(174, 0);
  b[0] = b[1] = 'I';
  set16(b, 2, 42);
  for (int i = 0; i < 64; ++i) b[8 + i] = static_cast<unsigned char>(i * 5);
  const size_t ifd = 72;
  set32(b, 4, ifd);
  struct E {
    uint16_t tag, type;
    uint32_t value;
  };
  // The sample count has type 4, a 32-bit value, so that counts too large for a short can be
  // written.
  const E es[] = {{256, 3, 8}, {257, 3, 8},       {259, 3, 1}, {262, 3, 1},
                  {273, 4, 8}, {277, 4, samples}, {278, 4, 8}, {279, 4, 64}};
  set16(b, ifd, 8);
  for (size_t i = 0; i < 8; ++i) {
    size_t e = ifd + 2 + 12 * i;
    set16(b, e, es[i].tag);
    set16(b, e + 2, es[i].type);
    set32(b, e + 4, 1);
    // Writing 32 bits suits the shorts as well: in little-endian order the value lands in the
    // first two bytes of the field.
    set32(b, e + 8, es[i].value);
  }
  return b;
}

TEST_F(ZuvJpeg, SampleCountsBeyondWhatThePictureHoldsAreRefused) {
  // One sample reads (one bit a pixel by default); the rest are refused at
  // once, without a crash or an allocation the size of the count.
  void *one = read(grey_without_bits(1));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(decode(one).width, 8);
  free_dib(one);
  // Values around the edges: none, one more than RGB with alpha has, one that becomes 0 if cut to
  // 16 bits, one that wraps to 0 in 32 bits when multiplied by 4, and the largest.
  const uint32_t counts[] = {0, 5, 0x10000, 0x40000000u, 0xFFFFFFFFu};
  for (uint32_t samples : counts) {
    SCOPED_TRACE(samples);
    Bytes b = grey_without_bits(samples);
    ASSERT_EQ(b.size(), 174u);
    void *dib = read(b);
    EXPECT_EQ(dib, nullptr);
    free_dib(dib);
#ifndef _WIN32
    // The same bytes through the reader over memory.
    void *mem = zuv::read_tiff(b.data(), b.size());
    // Calls the memory reader directly, without the file entry in between, and so releases any
    // result with the library's own free_dib.
    EXPECT_EQ(mem, nullptr);
    zuv::free_dib(mem);
#endif
  }
}

TEST_F(ZuvJpeg, PackBitsThatOverrunsItsRowsIsRefused) {
  TiffLayout s;
  s.photometric = 1;
  s.samples = 1;
  s.compression = 32773;
  s.width = 4;
  s.height = 2;
  Picture p = make_picture(s);
  TiffFile f = write_tiff(s, p.rows);
  // The strip's data: a repeat of 100 bytes where the rows hold 8, then a
  // literal run that claims more bytes than the strip has.
  const Bytes strips[] = {{static_cast<unsigned char>(-99), 7}, {7, 1, 2}, {}};
  // The first strip's header byte, -99, asks for 1 + 99 = 100 copies; the second's, 7, asks for 8
  // literal bytes where 2 follow. The third strip is empty and leaves all 8 pixels without data.
  for (const Bytes &strip : strips) {
    SCOPED_TRACE(strip.size());
    TiffFile g = f;
    // With a single strip the entry's value is the strip's offset itself. The replacements have at
    // most 3 bytes and the packed original has 9, so they fit in its place.
    size_t at = le32(g.bytes.data() + g.entry(273) + 8);
    std::copy(strip.begin(), strip.end(), g.bytes.begin() + static_cast<long>(at));
    set32(g.bytes, g.entry(279) + 8, static_cast<uint32_t>(strip.size()));
    void *dib = read(g.bytes);
    EXPECT_EQ(dib, nullptr);
    free_dib(dib);
  }
}

TEST_F(ZuvJpeg, OnlyPlainFilesAreRead) {
  EXPECT_EQ(entries().read(nullptr), nullptr);
  EXPECT_EQ(entries().read(""), nullptr);
  EXPECT_EQ(entries().read((dir / "missing.tif").c_str()), nullptr);
  EXPECT_EQ(entries().read(dir.path().c_str()), nullptr);  // a directory
#ifndef _WIN32
  // A pipe is not opened for reading (that would wait for a writer).
  std::string fifo = dir / "pipe.tif";
  // The owner may read the pipe, so a refusal is not a matter of permissions.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(entries().read(fifo.c_str()), nullptr);
#endif
}

// ---- reduction ------------------------------------------------------------------------------

// A 24-bit picture with many colours (a smooth field over three gradients).
Bytes many_colours(int width, int height, Bytes *rgb) {
  // Gives the file's bytes and, through rgb, the same pixels top row first, as decode returns
  // them. Width and height must be at least 2, since the gradients divide by one less.
  TiffLayout s;
  s.width = width;
  s.height = height;
  std::vector<Bytes> rows;
  rgb->clear();
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      unsigned char c[3] = {static_cast<unsigned char>(x * 255 / (width - 1)),
                            static_cast<unsigned char>(y * 255 / (height - 1)),
                            static_cast<unsigned char>((x * 7 + y * 3) % 256)};
      row.insert(row.end(), c, c + 3);
      rgb->insert(rgb->end(), c, c + 3);
    }
    rows.push_back(row);
  }
  return write_tiff(s, rows).bytes;
}

struct ReduceCase {
  int colours, dither;
};

TEST_F(ZuvJpeg, ReductionToAColourCubeKeepsTheColoursClose) {
  Bytes original;
  void *dib = read(many_colours(64, 48, &original));
  ASSERT_NE(dib, nullptr);
  const ReduceCase cases[] = {{256, 1}, {256, 0}, {64, 1}, {8, 0}};
  for (const ReduceCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.colours) + (c.dither ? " dithered" : " plain"));
    void *small = entries().reduce(dib, c.colours, c.dither);
    ASSERT_NE(small, nullptr);
    Dib r = decode(small);
    // Finds the largest cube that fits the colour limit: 256 gives 6 levels a component (216
    // colours, as 343 would be too many), 64 gives 4 and 8 gives 2. The table is expected to hold
    // the cube, so 216 entries and not 256.
    int levels = 2;
    while ((levels + 1) * (levels + 1) * (levels + 1) <= c.colours) ++levels;
    EXPECT_EQ(r.bits, 8);
    EXPECT_EQ(r.used, static_cast<uint32_t>(levels * levels * levels));
    ASSERT_EQ(r.rgb.size(), original.size());
    // The distance between neighbouring levels: 51 for 6 levels, 85 for 4 and 255 for 2.
    int step = 255 / (levels - 1);
    double sum_in[3] = {}, sum_out[3] = {};
    int worst = 0;
    for (size_t i = 0; i < original.size(); ++i) {
      worst = std::max(worst, std::abs(r.rgb[i] - original[i]));
      sum_in[i % 3] += original[i];
      sum_out[i % 3] += r.rgb[i];
    }
    // Dithering may move a single pixel far from its colour to make up for its neighbours, so only
    // the averages are checked in that case.
    if (c.dither) {
      // Error diffusion keeps each component's average colour.
      double pixels = static_cast<double>(original.size() / 3);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(sum_out[k] / pixels, sum_in[k] / pixels, 2.0) << k;
    } else {
      // A value is at most half a step from its nearest level, plus 1 for rounding: 26 for 256
      // colours and 128 for 8.
      EXPECT_LE(worst, step / 2 + 1);  // the nearest level
    }
    free_dib(small);
  }
  // The source is used for all four cases and freed once here; each reduction returned a block of
  // its own.
  free_dib(dib);
}

TEST_F(ZuvJpeg, ReductionKeepsAFewColoursExactly) {
  TiffLayout s;
  s.width = 9;
  s.height = 4;
  std::vector<Bytes> rows;
  Bytes rgb;
  // Except for white, these colours do not lie on the 6-level cube, whose components are multiples
  // of 51. An exact result therefore shows that the colours were kept and not moved to the cube.
  const unsigned char palette[5][3] = {{1, 2, 3}, {250, 0, 9}, {0, 128, 77}, {255, 255, 255}, {13, 13, 200}};
  for (int y = 0; y < s.height; ++y) {
    Bytes row;
    for (int x = 0; x < s.width; ++x) {
      const unsigned char *c = palette[(x + 2 * y) % 5];
      row.insert(row.end(), c, c + 3);
      rgb.insert(rgb.end(), c, c + 3);
    }
    rows.push_back(row);
  }
  void *dib = read(write_tiff(s, rows).bytes);
  ASSERT_NE(dib, nullptr);
  void *small = entries().reduce(dib, 256, 1);
  ASSERT_NE(small, nullptr);
  Dib r = decode(small);
  EXPECT_EQ(r.used, 5u);
  // Holds although dithering was asked for: with each colour in the table there is no error to
  // spread.
  EXPECT_EQ(r.rgb, rgb);
  // Reducing an 8-bit result again gives the same picture.
  void *again = entries().reduce(small, 256, 1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(decode(again).rgb, rgb);
  free_dib(again);
  free_dib(small);
  free_dib(dib);
}

TEST_F(ZuvJpeg, ReductionRefusesWhatItCannotDo) {
  Bytes original;
  void *dib = read(many_colours(8, 8, &original));
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(entries().reduce(nullptr, 256, 1), nullptr);
  EXPECT_EQ(entries().reduce(dib, 4, 1), nullptr);    // fewer than a 2x2x2 cube
  EXPECT_EQ(entries().reduce(dib, 300, 1), nullptr);  // more than 8 bits hold
  auto *p = static_cast<unsigned char *>(dib);
  // Each case changes one header byte of a 24-bit bitmap: header size 40 to 12, depth 24 to 16,
  // compression 0 to 1, and the top byte of the width, which makes it negative.
  const struct {
    const char *name;
    size_t at;
    unsigned char value;
  } damages[] = {{"header size", 0, 12}, {"bit count", 14, 16}, {"compression", 16, 1}, {"width sign", 7, 0x80}};
  for (const auto &d : damages) {
    SCOPED_TRACE(d.name);
    unsigned char kept = p[d.at];
    p[d.at] = d.value;
    void *r = entries().reduce(dib, 256, 1);
    EXPECT_EQ(r, nullptr);
    free_dib(r);
    // Puts the byte back, so that the next case meets a header with only its own damage.
    p[d.at] = kept;
  }
  free_dib(dib);
}

}  // namespace

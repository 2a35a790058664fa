// The picture readers: every kind of file the tests write is read back to the
// pixels it was made of, GIF frames carry their headers as the image cache
// reads them, and each damaged or hostile file is refused (null) without a
// read outside its data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/images/img_readers.h"
#include "platform/images/tests/image_fixtures.h"

namespace {

namespace im = fw::test::images;
using im::Bytes;

// Image data read from a handle, the handle freed.
struct Data {
  Bytes bytes;
  bool ok = false;
};

Data take(img_handle h) {
  Data d;
  if (!h) return d;
  const auto *p = static_cast<const unsigned char *>(img_mem_lock(h));
  d.bytes.assign(p, p + img_mem_size(h));
  img_mem_unlock(h);
  img_mem_free(h);
  d.ok = true;
  return d;
}

Data read_file(img_handle (*reader)(const char *), const std::string &path) { return take(reader(path.c_str())); }

struct Picture {
  int width = 0, height = 0;
  Bytes rgb;
  bool ok = false;
};

Picture frame_rgb(const Data &d, int n = 0) {
  Picture p;
  size_t bytes = 0;
  const unsigned char *f = img_frame_at(d.bytes.data(), d.bytes.size(), n, &bytes);
  if (!f) return p;
  unsigned char *rgb = img_dib_rgb(f, bytes, &p.width, &p.height);
  if (!rgb) return p;
  p.rgb.assign(rgb, rgb + static_cast<size_t>(p.width) * p.height * 3);
  std::free(rgb);
  p.ok = true;
  return p;
}

uint32_t u32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

double psnr(const Bytes &a, const Bytes &b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * double(a[i] - b[i]);
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.size())));
}

class Readers : public ::testing::Test {
 protected:
  im::Scratch dir{"img-readers"};
  std::string write(const std::string &name, const Bytes &b) {
    const std::string path = dir / name;
    EXPECT_TRUE(im::write_file(path, b));
    return path;
  }
};

// ---- BMP ----

TEST_F(Readers, BmpOfEveryBitCountReadsBackItsPixels) {
  struct Case {
    int bits;
    int colours;
    bool top_down;
  };
  const Case cases[] = {{1, 2, false},  {4, 16, false}, {4, 5, false},  {8, 256, false},
                        {8, 77, true},  {16, 0, false}, {24, 0, false}, {24, 0, true}, {32, 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE("bits " + std::to_string(c.bits) + " colours " + std::to_string(c.colours));
    // Odd widths put padding at every row's end.
    const im::Indexed ip = im::indexed_pattern(13, 7, c.colours ? c.colours : 2);
    const im::Rgb rgb = im::pattern(13, 7);
    const Data d = read_file(img_bmp_read, write("p.bmp", im::bmp(c.bits, ip, rgb, c.top_down)));
    ASSERT_TRUE(d.ok) << img_read_error();
    // A packed DIB: the file header is gone.
    EXPECT_EQ(u32(d.bytes.data()), 40u);
    const Picture p = frame_rgb(d);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.width, 13);
    EXPECT_EQ(p.height, 7);
    Bytes want = c.bits <= 8 ? im::to_rgb(ip).px : rgb.px;
    if (c.bits == 16)
      for (auto &v : want) v = im::five_bits(v);
    EXPECT_EQ(p.rgb, want);
  }
}

// The file-size field of the header is not what sizes the memory: a huge or
// tiny one changes nothing.
TEST_F(Readers, BmpFileSizeFieldIsNotTrusted) {
  const im::Indexed ip = im::indexed_pattern(9, 5, 16);
  const Bytes good = im::bmp(4, ip, {});
  const Data want = read_file(img_bmp_read, write("good.bmp", good));
  ASSERT_TRUE(want.ok);
  for (uint32_t field : {0u, 20u, 0xFFFFFFF0u}) {
    Bytes b = good;
    im::set32(b, 2, field);
    const Data d = read_file(img_bmp_read, write("size.bmp", b));
    ASSERT_TRUE(d.ok) << field;
    EXPECT_EQ(d.bytes, want.bytes) << field;
  }
}

// An RLE8 (bits 8) or RLE4 (bits 4) BMP of WIDTH x ROWS with the grey ramp
// palette index i -> (i * 16, i * 16, i * 16) and the coded bits given.
Bytes rle_bmp(int bits, int width, int rows, const Bytes &code) {
  const uint32_t colours = 16, offset = 14 + 40 + colours * 4;
  Bytes b{'B', 'M'};
  im::le32(b, offset + static_cast<uint32_t>(code.size()));
  im::le32(b, 0);
  im::le32(b, offset);
  im::le32(b, 40);
  im::le32(b, static_cast<uint32_t>(width));
  im::le32(b, static_cast<uint32_t>(rows));
  im::le16(b, 1);
  im::le16(b, static_cast<unsigned>(bits));
  im::le32(b, bits == 8 ? 1 : 2);
  im::le32(b, static_cast<uint32_t>(code.size()));
  im::le32(b, 2835);
  im::le32(b, 2835);
  im::le32(b, colours);
  im::le32(b, 0);
  for (uint32_t i = 0; i < colours; ++i) b.insert(b.end(), {static_cast<unsigned char>(i * 16), static_cast<unsigned char>(i * 16), static_cast<unsigned char>(i * 16), 0});
  b.insert(b.end(), code.begin(), code.end());
  return b;
}

// Runs, literals and deltas that go past a row's end or the last row leave
// the picture as if clipped there: nothing is written outside it.
TEST_F(Readers, RleRunsAndDeltasPastTheEdgesAreClipped) {
  struct Case {
    const char *name;
    int bits, width, rows;
    Bytes code;
    Bytes want;  // indices, top-down
  };
  const Case cases[] = {
      {"RLE8 runs past the width", 8, 4, 2, {200, 1, 255, 2, 0, 0, 2, 3, 9, 4, 0, 1}, {3, 3, 4, 4, 1, 1, 1, 1}},
      {"RLE8 literal past the width", 8, 4, 2, {0, 6, 5, 6, 7, 8, 9, 10, 0, 0, 4, 5, 0, 1}, {5, 5, 5, 5, 5, 6, 7, 8}},
      {"RLE8 deltas past the width and the last row", 8, 4, 2,
       {1, 1, 0, 2, 255, 0, 3, 2, 0, 0, 1, 3, 0, 2, 1, 0, 1, 4, 0, 2, 0, 255, 4, 5, 0, 1},
       {3, 0, 4, 0, 1, 0, 0, 0}},
      {"RLE8 rows past the last without an end", 8, 3, 1, {0, 0, 0, 0, 0, 0, 3, 7}, {0, 0, 0}},
      {"RLE4 run and literal past the width", 4, 5, 2, {9, 0x12, 0, 0, 0, 7, 0x34, 0x56, 0x70, 0x00, 0, 1},
       {3, 4, 5, 6, 7, 1, 2, 1, 2, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Data d = read_file(img_bmp_read, write("rle.bmp", rle_bmp(c.bits, c.width, c.rows, c.code)));
    ASSERT_TRUE(d.ok) << img_read_error();
    const Picture p = frame_rgb(d);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.rows);
    Bytes want;
    for (unsigned char i : c.want) want.insert(want.end(), 3, static_cast<unsigned char>(i * 16));
    EXPECT_EQ(p.rgb, want);
  }
}

// Runs with no end of line that add up past 2^31 pixels: the row is still
// the clipped first pixels (the column no longer grows past the width).
TEST_F(Readers, RleRunsBeyondTwoGigapixelsStayInTheRow) {
  Bytes code;
  const size_t runs = (size_t{1} << 31) / 255 + 64;
  code.reserve(runs * 2 + 2);
  code.insert(code.end(), {3, 9});
  for (size_t i = 0; i < runs; ++i) code.insert(code.end(), {255, 1});
  code.insert(code.end(), {0, 1});
  Bytes dib = rle_bmp(8, 4, 1, code);
  dib.erase(dib.begin(), dib.begin() + 14);
  int w = 0, h = 0;
  unsigned char *rgb = img_dib_rgb(dib.data(), dib.size(), &w, &h);
  ASSERT_NE(rgb, nullptr);
  ASSERT_EQ(w, 4);
  ASSERT_EQ(h, 1);
  const Bytes got(rgb, rgb + 12);
  std::free(rgb);
  EXPECT_EQ(got, (Bytes{144, 144, 144, 144, 144, 144, 144, 144, 144, 16, 16, 16}));
}

// ---- hostile files: one per fault, each refused ----

struct Hostile {
  const char *name;
  img_handle (*reader)(const char *);
  Bytes (*make)();
};

Bytes bmp_base() { return im::bmp(8, im::indexed_pattern(8, 4, 16), {}); }
Bytes bmp_with(size_t at, uint32_t v, int bytes = 4) {
  Bytes b = bmp_base();
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  return b;
}

Bytes gif_base(int delay_size = 4) {
  im::GifFrame f{im::indexed_pattern(6, 4, 4)};
  f.delay = 5;
  Bytes b = im::gif(6, 4, {f});
  (void)delay_size;
  return b;
}

// The place of the image data's code size byte in a one-frame GIF of 4
// colours with a graphic control block.
size_t gif_code_size_at() { return 13 + 12 + 8 + 10; }

Bytes gif_lzw_stream(const std::vector<int> &codes, int min_size) {
  // Codes of the initial width only (min_size + 1 bits): enough for the
  // first few codes of a frame.
  Bytes out;
  uint32_t acc = 0;
  int n = 0;
  for (int c : codes) {
    acc |= static_cast<uint32_t>(c) << n;
    n += min_size + 1;
    while (n >= 8) {
      out.push_back(static_cast<unsigned char>(acc));
      acc >>= 8;
      n -= 8;
    }
  }
  if (n) out.push_back(static_cast<unsigned char>(acc));
  Bytes b = gif_base();
  b.resize(gif_code_size_at());
  b.push_back(static_cast<unsigned char>(min_size));
  b.push_back(static_cast<unsigned char>(out.size()));
  b.insert(b.end(), out.begin(), out.end());
  b.insert(b.end(), {0, ';'});
  return b;
}

const Hostile kHostile[] = {
    {"bmp: not BM", img_bmp_read, [] { return bmp_with(0, 'X', 1); }},
    {"bmp: header size 0xFFFF", img_bmp_read, [] { return bmp_with(14, 0xFFFF); }},
    {"bmp: header size 12", img_bmp_read, [] { return bmp_with(14, 12); }},
    {"bmp: width 0", img_bmp_read, [] { return bmp_with(18, 0); }},
    {"bmp: width -8", img_bmp_read, [] { return bmp_with(18, static_cast<uint32_t>(-8)); }},
    {"bmp: width 40000", img_bmp_read, [] { return bmp_with(18, 40000); }},
    {"bmp: height -40000", img_bmp_read, [] { return bmp_with(22, static_cast<uint32_t>(-40000)); }},
    {"bmp: height past the data", img_bmp_read, [] { return bmp_with(22, 5); }},
    {"bmp: 30000 square, 8 bits (DIB over 256 MiB)", img_bmp_read,
     [] {
       Bytes b = bmp_with(18, 30000);
       im::set32(b, 22, 30000);
       return b;
     }},
    {"bmp: planes 2", img_bmp_read, [] { return bmp_with(26, 2, 2); }},
    {"bmp: 7 bits", img_bmp_read, [] { return bmp_with(28, 7, 2); }},
    {"bmp: 300 colours at 8 bits", img_bmp_read, [] { return bmp_with(46, 300); }},
    {"bmp: 0x7FFFFFFF colours", img_bmp_read, [] { return bmp_with(46, 0x7FFFFFFF); }},
    {"bmp: 200 colours (table past the data)", img_bmp_read, [] { return bmp_with(46, 200); }},
    {"bmp: compression 9", img_bmp_read, [] { return bmp_with(30, 9); }},
    {"bmp: RLE8 without image size", img_bmp_read,
     [] {
       Bytes b = bmp_with(30, 1);
       im::set32(b, 34, 0);
       return b;
     }},
    {"bmp: RLE8 image size past the data", img_bmp_read,
     [] {
       Bytes b = bmp_with(30, 1);
       im::set32(b, 34, 0x7FFFFFF0);
       return b;
     }},
    {"bmp: bits offset past the end", img_bmp_read, [] { return bmp_with(10, 0xFFFFFF00); }},
    {"bmp: cut in its header", img_bmp_read,
     [] {
       Bytes b = bmp_base();
       b.resize(30);
       return b;
     }},
    {"gif: not GIF", img_gif_read, [] { return Bytes{'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}; }},
    {"gif: global table cut short", img_gif_read,
     [] {
       Bytes b = gif_base();
       b.resize(13 + 5);
       return b;
     }},
    {"gif: no colour table", img_gif_read,
     [] {
       Bytes b{'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0, ',', 0, 0, 0, 0, 4, 0, 4, 0, 0};
       b.insert(b.end(), {2, 2, 0x4C, 0x01, 0, ';'});
       return b;
     }},
    {"gif: code size 12", img_gif_read,
     [] {
       Bytes b = gif_base();
       b[gif_code_size_at()] = 12;
       return b;
     }},
    {"gif: code size 1", img_gif_read,
     [] {
       Bytes b = gif_base();
       b[gif_code_size_at()] = 1;
       return b;
     }},
    // Clear, a literal, then a code two above the next free one.
    {"gif: code above the next free code", img_gif_read, [] { return gif_lzw_stream({4, 1, 7}, 2); }},
    {"gif: first code not a literal", img_gif_read, [] { return gif_lzw_stream({4, 6}, 2); }},
    {"gif: frame 40000 wide", img_gif_read,
     [] {
       Bytes b = gif_base();
       b[13 + 12 + 8 + 5] = static_cast<unsigned char>(40000 & 255);
       b[13 + 12 + 8 + 6] = static_cast<unsigned char>(40000 >> 8);
       return b;
     }},
    {"gif: graphic control block without its terminator", img_gif_read,
     [] {
       Bytes b = gif_base();
       b[13 + 12 + 7] = 9;
       return b;
     }},
    {"gif: extension cut short", img_gif_read,
     [] {
       Bytes b = gif_base();
       b.resize(13 + 12 + 5);
       return b;
     }},
    {"png: signature only", img_png_dib_read, [] { return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }},
    {"png: 40000 wide", img_png_dib_read, [] { return im::png_header_only(40000, 1); }},
    {"png: 40000 high", img_png_dib_read, [] { return im::png_header_only(1, 40000); }},
    {"png: DIB over 256 MiB", img_png_dib_read, [] { return im::png_header_only(30000, 30000); }},
    {"png: no pixel data", img_png_dib_read, [] { return im::png_header_only(5, 5); }},
    {"jpg: signature FF D8 FF DB", img_jpeg_read, [] { return Bytes{0xFF, 0xD8, 0xFF, 0xDB, 0, 4, 0, 0}; }},
    {"jpg: start of image then noise", img_jpeg_read,
     [] {
       Bytes b{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
       for (int i = 0; i < 200; ++i) b.push_back(static_cast<unsigned char>(i * 73));
       return b;
     }},
};

TEST_F(Readers, HostileFilesAreRefused) {
  for (const Hostile &h : kHostile) {
    SCOPED_TRACE(h.name);
    const Bytes b = h.make();
    // Exactly the data's bytes in memory of their own, so that a read past
    // them is seen by the address checker.
    const std::string path = write("hostile", b);
    img_handle got = h.reader(path.c_str());
    EXPECT_EQ(got, nullptr);
    EXPECT_STRNE(img_read_error(), "");
    img_mem_free(got);
  }
}

// A JPEG cut short and one with its frame header's size over the limits are
// refused through the error exit, not by ending the program.
TEST_F(Readers, DamagedJpegsReturnToTheReader) {
  const std::string good = dir / "good.jpg";
  ASSERT_TRUE(im::jpeg(good, im::pattern(40, 30), false, false));
  Bytes b;
  {
    std::ifstream in(good, std::ios::binary);
    b.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(b.size(), 200u);
  // The frame header (SOF0) carries height and width: 40000 wide.
  size_t sof = 0;
  for (size_t i = 2; i + 9 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      sof = i;
      break;
    }
  ASSERT_NE(sof, 0u);
  Bytes wide = b;
  wide[sof + 7] = static_cast<unsigned char>(40000 >> 8);
  wide[sof + 8] = static_cast<unsigned char>(40000 & 255);
  EXPECT_EQ(img_jpeg_read(write("wide.jpg", wide).c_str()), nullptr);
  Bytes cut(b.begin(), b.begin() + static_cast<long>(sof) + 4);
  EXPECT_EQ(img_jpeg_read(write("cut.jpg", cut).c_str()), nullptr);
  EXPECT_STRNE(img_read_error(), "");
}

// Rows wider than 21,844 pixels (past 16-bit row sizes) are sized right.
TEST_F(Readers, WideRowsAreSizedInThirtyTwoBits) {
  const im::Rgb wide = im::pattern(21850, 3);
  const std::string png = dir / "wide.png";
  ASSERT_TRUE(im::png(png, wide, im::PngLayout{}));
  const Picture p = frame_rgb(read_file(img_png_dib_read, png));
  ASSERT_TRUE(p.ok) << img_read_error();
  EXPECT_EQ(p.width, 21850);
  EXPECT_EQ(p.rgb, wide.px);
  const std::string jpg = dir / "wide.jpg";
  ASSERT_TRUE(im::jpeg(jpg, wide, false, false));
  const Picture j = frame_rgb(read_file(img_jpeg_read, jpg));
  ASSERT_TRUE(j.ok) << img_read_error();
  EXPECT_EQ(j.width, 21850);
  EXPECT_EQ(j.rgb, im::jpeg_reference(jpg).px);
}

TEST(ImageSizes, AreCheckedInThirtyTwoBits) {
  struct Case {
    int64_t width, height;
    int bits;
    int64_t colours;
    bool ok;
    uint32_t row;
  };
  const Case cases[] = {
      {1, 1, 1, 2, true, 4},         {21845, 1, 24, 0, true, 65536}, {32767, 1, 24, 0, true, 98304},
      {32768, 1, 24, 0, false, 0},   {1, 32768, 8, 256, false, 0},   {0, 5, 8, 0, false, 0},
      {5, -1, 8, 0, false, 0},       {9000, 9000, 32, 0, false, 0},  {9000, 7000, 32, 0, true, 36000},
      {5, 5, 3, 0, false, 0},        {5, 5, 8, 257, false, 0},
  };
  for (const Case &c : cases) {
    uint32_t row = 0, total = 0;
    EXPECT_EQ(img_dib_sizes(c.width, c.height, c.bits, c.colours, &row, &total) != 0, c.ok) << c.width;
    if (!c.ok) continue;
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(total, 40 + c.colours * 4 + uint64_t{c.row} * c.height);
    EXPECT_LE(total, IMG_MAX_DIB);
  }
}

// ---- GIF ----

const unsigned char *frame(const Data &d, int n) { return img_frame_at(d.bytes.data(), d.bytes.size(), n, nullptr); }

TEST_F(Readers, GifFramesCarryTheirHeaderTableAndPixels) {
  struct Case {
    int colours;
    bool interlaced, local;
    int bits, table, important;
  };
  const Case cases[] = {{2, false, false, 1, 2, 2},     {4, true, false, 4, 16, 4},     {5, false, true, 4, 16, 8},
                        {16, true, true, 4, 16, 16},    {32, false, false, 8, 256, 32}, {200, true, false, 8, 256, 256},
                        {256, false, true, 8, 256, 256}};
  for (const Case &c : cases) {
    SCOPED_TRACE("colours " + std::to_string(c.colours));
    im::GifFrame f{im::indexed_pattern(19, 11, c.colours)};
    f.interlaced = c.interlaced;
    f.local_table = c.local;
    img_gif_clear();
    const Data d = read_file(img_gif_read, write("f.gif", im::gif(19, 11, {f})));
    ASSERT_TRUE(d.ok) << img_read_error();
    const img_gif_info info = img_gif_last();
    EXPECT_EQ(info.frames, 1);
    EXPECT_EQ(info.width, 19);
    EXPECT_EQ(info.height, 11);
    const unsigned char *h = d.bytes.data();
    // A single frame still has its header; the block is the whole data.
    ASSERT_TRUE(img_has_frame_header(h));
    EXPECT_EQ(std::memcmp(h, "extra\0\0\0", 8), 0);
    const uint32_t row = ((19u * c.bits + 31) / 32) * 4;
    EXPECT_EQ(u32(h + 28), row * 11 + 4u * c.table + 72);
    EXPECT_EQ(d.bytes.size(), u32(h + 28));
    const unsigned char *bi = h + 32;
    EXPECT_EQ(u32(bi), 40u);
    EXPECT_EQ(u32(bi + 4), 19u);
    EXPECT_EQ(u32(bi + 8), 11u);
    EXPECT_EQ(bi[14], c.bits);
    EXPECT_EQ(u32(bi + 20), row * 11);
    EXPECT_EQ(u32(bi + 32), static_cast<uint32_t>(c.table));
    EXPECT_EQ(u32(bi + 36), static_cast<uint32_t>(c.important));
    // The table: the GIF's colours as blue, green, red, 0, zeros after.
    for (int i = 0; i < c.table; ++i) {
      const unsigned char *q = h + 72 + i * 4;
      if (i < c.colours) {
        EXPECT_EQ(q[0], f.picture.colours[i][2]);
        EXPECT_EQ(q[2], f.picture.colours[i][0]);
      } else if (i >= c.important) {
        EXPECT_EQ(u32(q), 0u) << i;
      }
    }
    const Picture p = frame_rgb(d);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.rgb, im::to_rgb(f.picture).px);
  }
}

// A file without images is an empty result, not a refusal; a frame 0 pixels
// wide or high keeps its frame block (header, BITMAPINFOHEADER and table, no
// pixels) and the frames after it read as usual.
TEST_F(Readers, GifWithoutImagesIsEmptyAndAnEmptyFrameIsKept) {
  const Bytes one = gif_base();  // 6 x 4, 4 colours, a graphic control block
  const size_t descriptor = 13 + 12 + 8, trailer = one.size() - 1;
  ASSERT_EQ(one[descriptor], ',');
  ASSERT_EQ(one[trailer], ';');
  // The same frame twice; the first then made 0 wide or 0 high.
  Bytes two(one.begin(), one.begin() + static_cast<long>(trailer));
  two.insert(two.end(), one.begin() + 13 + 12, one.end());
  const Data plain = read_file(img_gif_read, write("one.gif", one));
  ASSERT_TRUE(plain.ok) << img_read_error();
  const Picture expected = frame_rgb(plain);
  ASSERT_TRUE(expected.ok);
  struct Case {
    const char *name;
    Bytes file;
    int frames;
    int width, height;  // of the first frame
  };
  auto sized = [&](Bytes b, int width, int height) {
    b[descriptor + 5] = static_cast<unsigned char>(width);
    b[descriptor + 6] = 0;
    b[descriptor + 7] = static_cast<unsigned char>(height);
    b[descriptor + 8] = 0;
    return b;
  };
  Bytes trailer_only(one.begin(), one.begin() + 13 + 12);
  trailer_only.push_back(';');
  Bytes nothing_after(one.begin(), one.begin() + 13 + 12);
  const Case cases[] = {
      {"trailer only", trailer_only, 0, 0, 0},
      {"end of file after the colour table", nothing_after, 0, 0, 0},
      {"first frame 0 high", sized(two, 6, 0), 2, 6, 0},
      {"first frame 0 wide", sized(two, 0, 4), 2, 0, 4},
      {"only frame 0 by 0", sized(one, 0, 0), 1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    img_gif_clear();
    const Data d = read_file(img_gif_read, write("e.gif", c.file));
    ASSERT_TRUE(d.ok) << img_read_error();
    EXPECT_EQ(img_gif_last().frames, c.frames);
    EXPECT_EQ(img_gif_last().width, 6);
    EXPECT_EQ(img_frame_count(d.bytes.data(), d.bytes.size()), c.frames);
    if (c.frames == 0) {
      EXPECT_TRUE(d.bytes.empty());
      const unsigned char none[1] = {};
      EXPECT_EQ(img_frame_at(none, 0, 0, nullptr), nullptr);  // no frame 0 in empty data
      continue;
    }
    const unsigned char *h = frame(d, 0);
    ASSERT_NE(h, nullptr);
    // 4 colours: 4 bits, a table of 16; no pixel rows.
    EXPECT_EQ(u32(h + 28), 72u + 16 * 4);
    EXPECT_EQ(u32(h + 32 + 4), static_cast<uint32_t>(c.width));
    EXPECT_EQ(u32(h + 32 + 8), static_cast<uint32_t>(c.height));
    EXPECT_EQ(u32(h + 32 + 20), 0u);
    if (c.frames == 2) {
      const Picture second = frame_rgb(d, 1);
      ASSERT_TRUE(second.ok);
      EXPECT_EQ(second.rgb, expected.rgb);
      EXPECT_EQ(d.bytes.size(), u32(h + 28) + plain.bytes.size());
    }
  }
}

TEST_F(Readers, GifDelaysAndTransparency) {
  struct Case {
    int delay;  // hundredths, -1 none
    bool transparent;
    int index;
    int32_t want_delay, want_flag, want_index;
  };
  const Case cases[] = {{-1, false, 0, 100, 0, 0}, {0, false, 3, 100, 0, 0},  {10, true, 3, 100, 1, 3},
                        {25, false, 0, 250, 0, 0},  {25, true, 0, 250, 1, 0},  {11, true, 2, 110, 1, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE("delay " + std::to_string(c.delay));
    im::GifFrame f{im::indexed_pattern(4, 4, 4)};
    f.delay = c.delay;
    f.transparent = c.transparent;
    f.transparent_index = c.index;
    // An index without the transparency bit is written too; it is not kept.
    if (!c.transparent && c.delay >= 0) f.transparent_index = c.index;
    const Data d = read_file(img_gif_read, write("d.gif", im::gif(4, 4, {f})));
    ASSERT_TRUE(d.ok) << img_read_error();
    const unsigned char *h = d.bytes.data();
    EXPECT_EQ(static_cast<int32_t>(u32(h + 24)), c.want_delay);
    EXPECT_EQ(static_cast<int32_t>(u32(h + 8)), c.want_flag);
    EXPECT_EQ(h[12], c.want_index);
  }
}

// Rows of an interlaced picture arrive in the four passes: with the data
// cut after K rows, exactly the first K rows of the pass order are drawn.
TEST_F(Readers, GifInterlacedRowsFollowThePasses) {
  const std::vector<int> order = im::interlace_order(16);
  EXPECT_EQ(order, (std::vector<int>{0, 8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}));
  im::Indexed rows{5, 16, Bytes(5 * 16), {}};
  for (int i = 0; i < 32; ++i) rows.colours.push_back({static_cast<unsigned char>(i * 8), 0, 0});
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 5; ++x) rows.index[static_cast<size_t>(y) * 5 + x] = static_cast<unsigned char>(y + 1);
  for (size_t k : {1u, 3u, 8u, 9u, 16u}) {
    SCOPED_TRACE(k);
    im::GifFrame f{rows};
    f.interlaced = true;
    f.keep = k * 5;
    const Data d = read_file(img_gif_read, write("i.gif", im::gif(5, 16, {f})));
    ASSERT_TRUE(d.ok) << img_read_error();
    const Picture p = frame_rgb(d);
    ASSERT_TRUE(p.ok);
    for (int y = 0; y < 16; ++y) {
      const bool drawn = std::find(order.begin(), order.begin() + static_cast<long>(k), y) != order.begin() + static_cast<long>(k);
      EXPECT_EQ(p.rgb[static_cast<size_t>(y) * 15], drawn ? (y + 1) * 8 : 0) << "row " << y;
    }
  }
}

// The loop count is a 16-bit number, low byte first.
TEST_F(Readers, GifLoopCountsUseBothBytes) {
  for (const int loops : {0, 1, 255, 256, 300, 65535}) {
    SCOPED_TRACE(loops);
    img_gif_clear();
    const Data d =
        read_file(img_gif_read, write("l.gif", im::gif(4, 4, {im::GifFrame{im::indexed_pattern(4, 4, 4)}}, loops)));
    ASSERT_TRUE(d.ok) << img_read_error();
    EXPECT_EQ(img_gif_last().loops, loops);
  }
}

TEST_F(Readers, GifAnimationFramesPlacesAndLoops) {
  std::vector<im::GifFrame> frames;
  for (int i = 0; i < 3; ++i) {
    im::GifFrame f{im::indexed_pattern(6 + i, 4 + i, 4 + i)};
    f.left = i * 3;
    f.top = i;
    f.delay = 10 * (i + 1) + 5;
    f.local_table = i > 0;
    frames.push_back(f);
  }
  img_gif_clear();
  const Data d = read_file(img_gif_read, write("a.gif", im::gif(30, 20, frames, 2)));
  ASSERT_TRUE(d.ok) << img_read_error();
  const img_gif_info info = img_gif_last();
  EXPECT_EQ(info.frames, 3);
  EXPECT_EQ(info.loops, 2);
  EXPECT_EQ(info.width, 30);
  EXPECT_EQ(info.height, 20);
  EXPECT_EQ(img_frame_count(d.bytes.data(), d.bytes.size()), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const unsigned char *h = frame(d, i);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(u32(h + 16), static_cast<uint32_t>(i * 3));
    EXPECT_EQ(u32(h + 20), static_cast<uint32_t>(i));
    EXPECT_EQ(u32(h + 24), static_cast<uint32_t>((10 * (i + 1) + 5) * 10));
    const Picture p = frame_rgb(d, i);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.rgb, im::to_rgb(frames[static_cast<size_t>(i)].picture).px);
  }
  EXPECT_EQ(frame(d, 3), nullptr);
  // The block ends with the last frame, whether the file ends cleanly, without
  // its trailer, or inside the last frame's data.
  const auto frames_total = [](const Data &data) {
    size_t total = 0;
    for (int i = 0; const unsigned char *h = frame(data, i); ++i) total += u32(h + 28);
    return total;
  };
  EXPECT_EQ(frames_total(d), d.bytes.size());
  Bytes cut = im::gif(30, 20, frames, 0);
  for (const size_t drop : {size_t{1}, size_t{4}}) {
    SCOPED_TRACE(drop);
    Bytes shorter(cut.begin(), cut.end() - static_cast<std::ptrdiff_t>(drop));
    img_gif_clear();
    const Data kept = read_file(img_gif_read, write("cut.gif", shorter));
    ASSERT_TRUE(kept.ok) << img_read_error();
    EXPECT_EQ(img_gif_last().frames, 3);
    EXPECT_EQ(img_gif_last().loops, 0);
    EXPECT_EQ(frames_total(kept), kept.bytes.size());
  }
}

// Pictures that fill the code table to 4,096 codes (a clear follows) and
// long runs (codes defined by themselves) decode exactly.
TEST_F(Readers, GifLzwFullTablesAndLongRuns) {
  im::Indexed noisy{160, 120, Bytes(160 * 120), {}};
  for (int i = 0; i < 256; ++i)
    noisy.colours.push_back({static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i), 7});
  uint32_t seed = 12345;
  for (auto &v : noisy.index) {
    seed = seed * 1103515245 + 12345;
    v = static_cast<unsigned char>(seed >> 24);
  }
  im::Indexed runs = im::indexed_pattern(300, 40, 4);
  for (size_t i = 0; i < runs.index.size(); ++i) runs.index[i] = static_cast<unsigned char>(i / 700 % 4);
  for (const im::Indexed *pic : {&noisy, &runs}) {
    const Data d = read_file(img_gif_read, write("l.gif", im::gif(pic->width, pic->height, {im::GifFrame{*pic}})));
    ASSERT_TRUE(d.ok) << img_read_error();
    const Picture p = frame_rgb(d);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.rgb, im::to_rgb(*pic).px);
  }
}

// A file larger than the reader's buffer (frames of 256 colours, runs that
// cross rows, one frame interlaced, one cut short) reads the same from a file and from a
// stream that cannot seek back.
TEST_F(Readers, GifLargerThanTheBufferFromFilesAndPipes) {
  std::vector<im::GifFrame> frames;
  uint32_t seed = 99;
  for (int i = 0; i < 5; ++i) {
    im::Indexed p = im::indexed_pattern(200, 150, 256);
    for (size_t k = 0; k < p.index.size(); ++k) {
      seed = seed * 1103515245 + 12345;
      p.index[k] = (k / 37) % 5 == 0 ? static_cast<unsigned char>(i + 1) : static_cast<unsigned char>(seed >> 24);
    }
    im::GifFrame f{p};
    f.interlaced = i == 1;
    f.local_table = i == 2;
    if (i == 3) f.keep = 200 * 70 + 33;  // the data ends inside a row
    frames.push_back(f);
  }
  const Bytes file = im::gif(200, 150, frames, 0);
  std::fill(frames[3].picture.index.begin() + 200 * 70 + 33, frames[3].picture.index.end(), 0);
  ASSERT_GT(file.size(), 2u * 65536);
  const std::string path = write("big.gif", file);
  const Data d = read_file(img_gif_read, path);
  ASSERT_TRUE(d.ok) << img_read_error();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(frame_rgb(d, i).rgb, im::to_rgb(frames[static_cast<size_t>(i)].picture).px) << i;
#ifndef _WIN32
  FILE *pipe = popen(("cat '" + path + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  ASSERT_EQ(std::ftell(pipe), -1);  // the reader cannot walk it twice
  const Data piped = take(img_read_stream("gif", pipe));
  pclose(pipe);
  ASSERT_TRUE(piped.ok) << img_read_error();
  EXPECT_EQ(piped.bytes, d.bytes);
#endif
}

// Extension blocks longer than the 20 bytes kept are read in part and the
// rest skipped; the looping sub-block is still found.
TEST_F(Readers, GifLongExtensionBlocksAreSkipped) {
  im::GifFrame f{im::indexed_pattern(7, 5, 4)};
  Bytes b = im::gif(7, 5, {f});
  const size_t at = 13 + 12;
  Bytes ext;
  // A graphic control block of 40 bytes: the first four count.
  ext.insert(ext.end(), {'!', 0xF9, 40, 1, 30, 0, 2});
  ext.insert(ext.end(), 36, 0xEE);
  ext.push_back(0);
  // An application block of 60 bytes named NETSCAPE, a 25-byte sub-block
  // (skipped), then the loop count.
  ext.insert(ext.end(), {'!', 0xFF, 60, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'});
  ext.insert(ext.end(), 49, 0xAB);
  ext.push_back(25);
  ext.insert(ext.end(), 25, 1);
  ext.insert(ext.end(), {3, 1, 7, 0, 0});
  // Another application block and a comment.
  ext.insert(ext.end(), {'!', 0xFF, 11, 'O', 'T', 'H', 'E', 'R', 'A', 'P', 'P', '1', '.', '0', 200});
  ext.insert(ext.end(), 200, 0x55);
  ext.insert(ext.end(), {0, '!', 0xFE, 3, 'a', 'b', 'c', 0});
  b.insert(b.begin() + static_cast<long>(at), ext.begin(), ext.end());
  img_gif_clear();
  const Data d = read_file(img_gif_read, write("x.gif", b));
  ASSERT_TRUE(d.ok) << img_read_error();
  EXPECT_EQ(img_gif_last().loops, 7);
  EXPECT_EQ(u32(d.bytes.data() + 8), 1u);
  EXPECT_EQ(d.bytes[12], 2);
  EXPECT_EQ(u32(d.bytes.data() + 24), 300u);
  EXPECT_EQ(frame_rgb(d).rgb, im::to_rgb(f.picture).px);
}

// ---- PNG ----

TEST_F(Readers, PngKindsBecomeRgbDibs) {
  const im::Rgb src = im::pattern(23, 9);
  const im::Indexed pal = im::indexed_pattern(23, 9, 16);
  struct Case {
    const char *name;
    im::PngLayout layout;
    bool palette;
  };
  const Case cases[] = {
      {"rgb", {PNG_COLOR_TYPE_RGB, 8}, false},
      {"rgba", {PNG_COLOR_TYPE_RGB_ALPHA, 8}, false},
      {"rgb 16", {PNG_COLOR_TYPE_RGB, 16}, false},
      {"rgba 16", {PNG_COLOR_TYPE_RGB_ALPHA, 16}, false},
      {"grey", {PNG_COLOR_TYPE_GRAY, 8}, false},
      {"grey alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, false},
      {"grey 16", {PNG_COLOR_TYPE_GRAY, 16}, false},
      {"rgb with tRNS", {PNG_COLOR_TYPE_RGB, 8, true}, false},
      {"palette", {PNG_COLOR_TYPE_PALETTE, 8}, true},
      {"palette 4 bits", {PNG_COLOR_TYPE_PALETTE, 4}, true},
      {"palette with tRNS", {PNG_COLOR_TYPE_PALETTE, 8, true}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "k.png";
    ASSERT_TRUE(im::png(path, src, c.layout, c.palette ? &pal : nullptr));
    const Data d = read_file(img_png_dib_read, path);
    ASSERT_TRUE(d.ok) << img_read_error();
    EXPECT_EQ(d.bytes[14], 24);  // 24 bits a pixel
    const Picture p = frame_rgb(d);
    ASSERT_TRUE(p.ok);
    Bytes want = c.palette ? im::to_rgb(pal).px : src.px;
    if (c.layout.colour_type == PNG_COLOR_TYPE_GRAY || c.layout.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
      for (size_t i = 0; i < want.size(); i += 3) want[i + 1] = want[i + 2] = want[i];
    EXPECT_EQ(p.rgb, want);
  }
}

// A gamma chunk corrects for a screen of 2.2; a background chunk blends the
// alpha over it and is noted in the record.
TEST_F(Readers, PngGammaAndBackground) {
  const im::Rgb src = im::pattern(17, 6);
  const std::string lin = dir / "g.png";
  ASSERT_TRUE(im::png(lin, src, {PNG_COLOR_TYPE_RGB, 8, false, 1.0}));
  const Picture g = frame_rgb(read_file(img_png_dib_read, lin));
  ASSERT_TRUE(g.ok);
  for (size_t i = 0; i < src.px.size(); ++i) {
    const double want = 255.0 * std::pow(src.px[i] / 255.0, 1 / 2.2);
    ASSERT_NEAR(g.rgb[i], want, 1.01) << i;
  }
  const std::string bg = dir / "b.png";
  ASSERT_TRUE(im::png(bg, src, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0, true}));
  img_png_record *rec = img_png_read(bg.c_str());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->has_background, 1);
  EXPECT_EQ(rec->background[0], 10);
  EXPECT_EQ(rec->background[1], 200);
  EXPECT_EQ(rec->background[2], 30);
  img_png_free(rec);
  const Picture b = frame_rgb(read_file(img_png_dib_read, bg));
  ASSERT_TRUE(b.ok);
  const unsigned char back[3] = {10, 200, 30};
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x) {
      const double a = x * 255 / (src.width - 1) / 255.0;
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(b.rgb[(static_cast<size_t>(y) * src.width + x) * 3 + c], a * src.at(x, y)[c] + (1 - a) * back[c],
                    2.01)
            << x << "," << y;
    }
  // A palette with a transparent entry and a background entry: the
  // transparent pixels show the background's colour.
  const im::Indexed pal = im::indexed_pattern(17, 6, 8);
  const std::string pb = dir / "pb.png";
  ASSERT_TRUE(im::png(pb, src, {PNG_COLOR_TYPE_PALETTE, 8, true, 0, true}, &pal));
  const Picture p = frame_rgb(read_file(img_png_dib_read, pb));
  ASSERT_TRUE(p.ok);
  for (size_t i = 0; i < pal.index.size(); ++i) {
    const auto &want = pal.colours[pal.index[i] == 1 ? 2 : pal.index[i]];
    ASSERT_EQ(p.rgb[i * 3], want[0]) << i;
    ASSERT_EQ(p.rgb[i * 3 + 2], want[2]) << i;
  }
  EXPECT_EQ(img_png_read((dir / "none.png").c_str()), nullptr);
  img_png_free(nullptr);
}

// ---- JPEG ----

TEST_F(Readers, JpegBaselineProgressiveAndGrey) {
  const im::Rgb src = im::pattern(45, 29);
  struct Case {
    const char *name;
    bool progressive, grey;
  };
  const Case cases[] = {{"baseline", false, false}, {"progressive", true, false}, {"grey", false, true},
                        {"grey progressive", true, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "j.jpg";
    ASSERT_TRUE(im::jpeg(path, src, c.progressive, c.grey));
    const Data d = read_file(img_jpeg_read, path);
    ASSERT_TRUE(d.ok) << img_read_error();
    const Picture p = frame_rgb(d);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.width, 45);
    EXPECT_EQ(p.height, 29);
    EXPECT_EQ(p.rgb, im::jpeg_reference(path).px);
    if (!c.grey) {
      EXPECT_GT(psnr(p.rgb, src.px), 30);
    }
  }
}

// ---- choosing readers ----

TEST_F(Readers, ExtensionsChooseTheReaderFirst) {
  struct Case {
    const char *name;
    const char *key;
  };
  const Case cases[] = {{"a.bmp", "bmp"}, {"a.GIF", "gif"}, {"logo.JPEG", "jpg"}, {"x.Jpg", "jpg"}, {"p.png", "png"},
                        {"t.TIF", "tif"}, {"t.tiff", "tif"}, {"none", nullptr}, {"dir.gif/file", nullptr},
                        {"a.bmpx", nullptr}, {"a.", nullptr}};
  for (const Case &c : cases) {
    const char *k = img_extension_key(c.name);
    if (c.key) {
      ASSERT_NE(k, nullptr) << c.name;
      EXPECT_STREQ(k, c.key) << c.name;
    } else {
      EXPECT_EQ(k, nullptr) << c.name;
    }
  }
  // A GIF named as a JPEG: the JPEG reader fails, the others are tried.
  im::GifFrame f{im::indexed_pattern(3, 3, 2)};
  const std::string path = write("logo.JPEG", im::gif(3, 3, {f}));
  const char *key = nullptr;
  img_handle h = img_read_any(path.c_str(), &key);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(key, "gif");
  img_mem_free(h);
  // Nothing reads it: the preferred reader's reason is given.
  const std::string junk = write("junk.png", Bytes(100, 7));
  EXPECT_EQ(img_read_any(junk.c_str(), &key), nullptr);
  EXPECT_STREQ(img_read_error(), "not a PNG file");
}

TEST(ImageMemory, MovableBlocksGrowZeroedAndKeepTheirBytes) {
  img_handle h = img_mem_alloc(10);
  ASSERT_NE(h, nullptr);
  auto *p = static_cast<unsigned char *>(img_mem_lock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[9], 0);
  std::memset(p, 0x5A, 10);
  img_mem_unlock(h);
  img_handle g = img_mem_realloc(h, 100000);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(img_mem_size(g), 100000u);
  p = static_cast<unsigned char *>(img_mem_lock(g));
  EXPECT_EQ(p[9], 0x5A);
  EXPECT_EQ(p[10], 0);
  EXPECT_EQ(p[99999], 0);
  img_mem_unlock(g);
  img_mem_free(g);
  img_mem_free(nullptr);
  EXPECT_EQ(img_mem_lock(nullptr), nullptr);
}

}  // namespace

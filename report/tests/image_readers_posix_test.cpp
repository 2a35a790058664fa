// The image readers on files the tests make: GIF files written with giflib
// or byte by byte, BMP files written byte by byte; the picture texts they
// give and the pictures those become. PNG and JPEG: image_libs_test.cpp.
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/os/os.h"
#include "report/tests/report_fixture.h"
#include "foundation/tests/support/test_support.h"
#include "report/engine/helpers.h"
#include "report/output/image_readers.h"
#include "report/output/pictures.h"
#include "report/tests/picture_texts.h"

namespace fwreport {
namespace {

using Bytes = std::vector<unsigned char>;

// Low byte first, the order both GIF and BMP store their numbers in: 0x5001 becomes 01 50. Bits
// above the sixteenth are dropped.
void put16(Bytes &b, int v) {
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
// The low half goes first, so the four bytes come out little-endian as a whole: 54 becomes 36 00
// 00 00.
void put32(Bytes &b, long v) {
  put16(b, static_cast<int>(v & 0xFFFF));
  put16(b, static_cast<int>((v >> 16) & 0xFFFF));
}

// A GIF written with giflib: a global table (may be empty), a local table
// (may be empty), the image's indexes by row in picture order.
void giflib_write(const std::string &path, const std::vector<Rgb> &global, const std::vector<Rgb> &local, int width,
                  int height, const std::vector<int> &indexes, bool interlace) {
  // An ASSERT only leaves this function, not the test that called it, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop before reading a file that was not finished.
  int err = 0;
  GifFileType *g = EGifOpenFileName(path.c_str(), false, &err);
  ASSERT_NE(g, nullptr);
  // An empty list becomes a null map, which giflib takes as "no table of this kind".
  // GifMakeMapObject accepts only a power of two as the number of colours, so callers pass 2, 16,
  // 64 or 256.
  auto map = [](const std::vector<Rgb> &c) -> ColorMapObject * {
    if (c.empty()) return nullptr;
    std::vector<GifColorType> colours;
    for (const Rgb &x : c) colours.push_back({x.r, x.g, x.b});
    return GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  };
  ColorMapObject *gm = map(global), *lm = map(local);
  ASSERT_EQ(EGifPutScreenDesc(g, width, height, 8, 0, gm), GIF_OK);
  ASSERT_EQ(EGifPutImageDesc(g, 0, 0, width, height, interlace, lm), GIF_OK);
  std::vector<int> order;
  // giflib writes lines in the order they are handed over and does not interlace by itself, so the
  // four passes are laid out here. For a height of 10 the file order is 0, 8, 4, 2, 6, 1, 3, 5, 7,
  // 9.
  if (interlace) {
    for (int y = 0; y < height; y += 8) order.push_back(y);
    for (int y = 4; y < height; y += 8) order.push_back(y);
    for (int y = 2; y < height; y += 4) order.push_back(y);
    for (int y = 1; y < height; y += 2) order.push_back(y);
  } else {
    for (int y = 0; y < height; ++y) order.push_back(y);
  }
  for (int y : order) {
    std::vector<GifPixelType> line;
    for (int x = 0; x < width; ++x) line.push_back(static_cast<GifPixelType>(indexes[static_cast<size_t>(y * width + x)]));
    ASSERT_EQ(EGifPutLine(g, line.data(), width), GIF_OK);
  }
  // Closing writes the trailer and releases g. The two maps are still the caller's, because giflib
  // put copies of them into its own descriptors.
  EGifCloseFile(g, &err);
  GifFreeMapObject(gm);
  GifFreeMapObject(lm);
}

// A GIF built byte by byte whose codes are all literals of `code_size` + 1
// bits (a clear code before the table would widen them); `tail` follows
// the codes (an end code, or nothing).
const Rgb kFourColours[] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// The number of pixels encoded need not match width times height: tests declare a large picture
// and give two pixels, or end the codes early. The colour table's size is likewise independent of
// min_size, so a table of 64 works with codes for indexes 0 to 3.
struct LiteralGif {
  int min_size = 2;
  int width = 4, height = 2;
  std::vector<Rgb> colours = std::vector<Rgb>(std::begin(kFourColours), std::end(kFourColours));
  // With data_end false the result stops right after the last pixel data byte, without the empty
  // sub-block and the trailer. Tests that cut files need this, since a cut in those two bytes
  // would lose no pixels.
  Bytes bytes(const std::vector<int> &pixels, bool end_code, bool data_end = true) const {
    Bytes b = {'G', 'I', 'F', '8', '7', 'a'};
    put16(b, width);
    put16(b, height);
    // The header stores the table size as an exponent, 2 << bits entries: 4 colours give bits 1
    // and the flag byte 0x81, 64 colours give bits 5 and 0x85.
    int bits = 0;
    while ((2 << bits) < static_cast<int>(colours.size())) ++bits;
    b.push_back(static_cast<unsigned char>(0x80 | bits));
    b.push_back(0);
    b.push_back(0);
    // The table must have as many entries as the flag byte declares, so a list that is not a power
    // of two long is filled up with black.
    for (int i = 0; i < (2 << bits); ++i) {
      const Rgb c = i < static_cast<int>(colours.size()) ? colours[static_cast<size_t>(i)] : Rgb{0, 0, 0};
      b.insert(b.end(), {c.r, c.g, c.b});
    }
    b.push_back(',');
    put16(b, 0);
    put16(b, 0);
    put16(b, width);
    put16(b, height);
    // No flags: the image has no local table and is not interlaced, so the global table applies
    // and rows are stored from the top.
    b.push_back(0);
    b.push_back(static_cast<unsigned char>(min_size));
    // For min_size 2 the clear code is 4, the end code 5, and codes are 3 bits wide.
    const int clear = 1 << min_size, size = min_size + 1;
    std::vector<int> codes{clear};
    int run = 0;
    for (int p : pixels) {
      // A decoder adds a table entry for each code after the first one following a clear, and
      // widens its codes once the table is full for the width. Clearing after clear - 2 pixels
      // stays short of that. With min_size 2 the pixels 1, 2, 3 become the codes 4, 1, 2, 4, 3, 5.
      if (run == clear - 2) {
        codes.push_back(clear);
        run = 0;
      }
      codes.push_back(p);
      ++run;
    }
    if (end_code) codes.push_back(clear + 1);
    Bytes packed;
    unsigned long acc = 0;
    int nbits = 0;
    for (int c : codes) {
      // Codes are packed from the lowest bit up. The 3-bit codes 4, 1, 2 add up to 4 + 8 + 128 =
      // 140, so the first byte is 0x8C and one bit is carried into the next.
      acc |= static_cast<unsigned long>(c) << nbits;
      nbits += size;
      while (nbits >= 8) {
        packed.push_back(static_cast<unsigned char>(acc & 0xFF));
        acc >>= 8;
        nbits -= 8;
      }
    }
    if (nbits) packed.push_back(static_cast<unsigned char>(acc & 0xFF));
    // GIF data travels in sub-blocks of at most 255 bytes, each led by its length. A length of 0
    // would end the data, and the loop writes none because it stops when nothing is left.
    for (size_t at = 0; at < packed.size(); at += 255) {
      const size_t n = std::min<size_t>(255, packed.size() - at);
      b.push_back(static_cast<unsigned char>(n));
      b.insert(b.end(), packed.begin() + static_cast<long>(at), packed.begin() + static_cast<long>(at + n));
    }
    if (data_end) {
      b.push_back(0);
      b.push_back(';');
    }
    return b;
  }
};

// A BMP with a 40-byte information header: 4-bit (palette `palette`, its
// header count `used`) or 24-bit; pixels by row from the top (indexes or
// 0xRRGGBB).
Bytes bmp_bytes(int bits, int width, int height, const std::vector<Rgb> &palette, int used,
                const std::vector<uint32_t> &pixels, long offset_shift = 0) {
  // The palette is written at the full size for the bit depth whatever `used` says: a 4-bit file
  // has 16 entries even when its header counts 2.
  const int entries = bits < 24 ? 1 << bits : 0;
  // BMP rows are padded to a multiple of four bytes. Three 4-bit pixels need 2 bytes and take 4;
  // three 24-bit pixels need 9 and take 12.
  const int stride = ((width * bits + 7) / 8 + 3) & ~3;
  Bytes b = {'B', 'M'};
  // 54 is the 14-byte file header plus the 40-byte information header, so a 4-bit file has its
  // pixels at 54 + 64 = 118. A negative shift changes only the declared offset, as the palette is
  // still written whole; a positive one is filled with zeros before the pixels.
  const long offset = 54 + entries * 4 + offset_shift;
  put32(b, offset + stride * height);
  put32(b, 0);
  put32(b, offset);
  put32(b, 40);
  // Width lands at byte 18, height at byte 22 and the bit count at byte 28. The damaged-header
  // test overwrites these positions, so a field added before them would break it.
  put32(b, width);
  put32(b, height);
  put16(b, 1);
  put16(b, bits);
  put32(b, 0);
  put32(b, stride * height);
  put32(b, 2835);
  put32(b, 2835);
  put32(b, used);
  put32(b, 0);
  for (int i = 0; i < entries; ++i) {
    const Rgb c = i < static_cast<int>(palette.size()) ? palette[static_cast<size_t>(i)] : Rgb{0, 0, 0};
    b.insert(b.end(), {c.b, c.g, c.r, 0});
  }
  while (static_cast<long>(b.size()) < offset) b.push_back(0);
  // A positive height means the rows are stored from the bottom up, so the last picture row is
  // written first and a file cut at its end loses the top row.
  for (int y = height - 1; y >= 0; --y) {
    Bytes row(static_cast<size_t>(stride), 0);
    for (int x = 0; x < width; ++x) {
      const uint32_t v = pixels[static_cast<size_t>(y * width + x)];
      if (bits == 24) {
        row[static_cast<size_t>(x * 3)] = static_cast<unsigned char>(v & 0xFF);
        row[static_cast<size_t>(x * 3 + 1)] = static_cast<unsigned char>((v >> 8) & 0xFF);
        row[static_cast<size_t>(x * 3 + 2)] = static_cast<unsigned char>((v >> 16) & 0xFF);
      } else {
        // The leftmost pixel takes the high bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0
        // within the same byte, hence the |=. Indexes must fit the bit depth, as nothing masks
        // them.
        row[static_cast<size_t>(x * bits / 8)] |= static_cast<unsigned char>(v << (8 - bits - x * bits % 8));
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

class ImageReadersTest : public ReportTest {
 protected:
  std::string write(const std::string &name, const Bytes &bytes) {
    const std::string path = dir_ / name;
    // The stream is a temporary, so the file is flushed and closed before the path is returned and
    // a reader can open it at once. Writing a name again replaces the earlier contents.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(bytes.size()));
    return path;
  }
  fw::test::TempDir dir_{"rwimages"};
};

// Colours 0..n-1, each a different red.
std::vector<Rgb> reds(int n) {
  // Above i = 85 the product no longer fits a byte and wraps, but 3 has no factor in common with
  // 256, so even 256 reds stay distinct.
  std::vector<Rgb> v;
  for (int i = 0; i < n; ++i) v.push_back({static_cast<unsigned char>(i * 3), 10, 20});
  return v;
}

// The first case has both tables, and the local one must win in the colour count as well as in the
// pixels. A GIF of 64 colours takes two characters a pixel here, while a true-colour BMP of 70
// colours takes one in a later test, so the two readers do not share one threshold.
TEST_F(ImageReadersTest, GifTablesGiveColourCountAndCharactersPerPixel) {
  struct Case {
    int global, local, colours, cpp;
  };
  for (const Case &c : {Case{2, 16, 16, 1}, Case{64, 0, 64, 2}, Case{256, 0, 256, 2}}) {
    SCOPED_TRACE(c.global);
    const std::string path = dir_ / ("t" + std::to_string(c.global) + ".gif");
    const int w = 9, h = 3;
    std::vector<int> idx;
    // The indexes are reduced by the size of the table in force. Taking the global size in the
    // first case would use only entries 0 and 1 of the local 16.
    const int n = c.local ? c.local : c.global;
    for (int i = 0; i < w * h; ++i) idx.push_back((i * 7) % n);
    const std::vector<Rgb> local = c.local ? reds(c.local) : std::vector<Rgb>{};
    std::vector<Rgb> global = reds(c.global);
    for (Rgb &g : global) g.b = 200;  // differs from the local table
    ASSERT_NO_FATAL_FAILURE(giflib_write(path, global, local, w, h, idx, false));
    rw_pixmap_text t = rw_gif_read(path.c_str());
    ASSERT_NE(t, nullptr);
    const Head hd = head_of(t);
    EXPECT_EQ(hd.colours, c.colours);
    EXPECT_EQ(hd.cpp, c.cpp);
    const std::vector<Rgb> px = pixels_of(t);
    const std::vector<Rgb> &map = c.local ? local : global;
    ASSERT_EQ(px.size(), static_cast<size_t>(w * h));
    for (int i = 0; i < w * h; ++i) EXPECT_EQ(px[static_cast<size_t>(i)], map[static_cast<size_t>(idx[static_cast<size_t>(i)])]) << i;
    rw_pixmap_text_free(t);
  }
}

TEST_F(ImageReadersTest, InterlacedGifRowsLandInPictureOrder) {
  const std::string path = dir_ / "interlaced.gif";
  const int w = 2, h = 10;
  std::vector<int> idx;
  for (int y = 0; y < h; ++y) idx.insert(idx.end(), {y, y});
  // Each row has its own colour, so a misplaced row shows: the second line in the file is picture
  // row 8, and a reader that ignored interlacing would give row 1 a red of 24 where 3 is expected.
  ASSERT_NO_FATAL_FAILURE(giflib_write(path, reds(16), {}, w, h, idx, true));
  rw_pixmap_text t = rw_gif_read(path.c_str());
  ASSERT_NE(t, nullptr);
  const std::vector<Rgb> px = pixels_of(t);
  ASSERT_EQ(px.size(), 20u);
  for (int y = 0; y < h; ++y) EXPECT_EQ(px[static_cast<size_t>(y * 2)].r, y * 3) << "row " << y;
  rw_pixmap_text_free(t);
}

TEST_F(ImageReadersTest, GifDataEndingsAndCodeSizes) {
  LiteralGif g;
  const std::vector<int> all = {1, 2, 3, 1, 2, 3, 1, 2};
  {
    SCOPED_TRACE("whole");
    rw_pixmap_text t = rw_gif_read(write("whole.gif", g.bytes(all, true)).c_str());
    ASSERT_NE(t, nullptr);
    const std::vector<Rgb> px = pixels_of(t);
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(px[i], g.colours[static_cast<size_t>(all[i])]) << i;
    rw_pixmap_text_free(t);
  }
  // One and two characters a pixel: the rest, filled without decoding.
  for (int colours : {4, 64}) {
    SCOPED_TRACE("early end code: the rest is colour 0, colours " + std::to_string(colours));
    LiteralGif e;
    // Only the table grows; the codes stay 3 bits wide, so the pixels 3, 2, 1 encode as before.
    // The larger table is what moves the text to two characters a pixel.
    if (colours != 4) e.colours = reds(colours);
    rw_pixmap_text t = rw_gif_read(write("early.gif", e.bytes({3, 2, 1}, true)).c_str());
    ASSERT_NE(t, nullptr);
    const std::vector<Rgb> px = pixels_of(t);
    const std::vector<int> want = {3, 2, 1, 0, 0, 0, 0, 0};
    ASSERT_EQ(px.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(px[i], e.colours[static_cast<size_t>(want[i])]) << i;
    rw_pixmap_text_free(t);
  }
  {
    SCOPED_TRACE("cut inside a sub-block");
    // Without the end of data the last byte belongs to a sub-block, and removing it leaves a
    // length byte that promises more than the file holds. An early end code gives a picture, this
    // gives none.
    Bytes b = g.bytes(all, true, false);
    b.pop_back();
    EXPECT_EQ(rw_gif_read(write("cut.gif", b).c_str()), nullptr);
  }
  // One value on each side of what GIF allows: the smallest code size is 2, and 12 would start
  // with 13-bit codes where the format stops at 12.
  for (int size : {1, 12}) {
    SCOPED_TRACE(size);
    Bytes b = g.bytes(all, true);
    // The code size byte follows the 9 bytes after the image separator.
    const size_t sep = static_cast<size_t>(std::find(b.begin() + 13, b.end(), ',') - b.begin());
    b[sep + 10] = static_cast<unsigned char>(size);
    EXPECT_EQ(rw_gif_read(write("size" + std::to_string(size) + ".gif", b).c_str()), nullptr);
  }
}

TEST_F(ImageReadersTest, BmpPalettesAndTrueColour) {
  const std::vector<Rgb> pal = {{255, 0, 0}, {0, 0, 255}};
  {
    SCOPED_TRACE("4-bit with 2 colours used has 16 colour lines");
    const std::vector<uint32_t> idx = {0, 1, 1, 0, 1, 0};
    rw_pixmap_text t = rw_bmp_read(write("four.bmp", bmp_bytes(4, 3, 2, pal, 2, idx)).c_str());
    ASSERT_NE(t, nullptr);
    const Head h = head_of(t);
    EXPECT_EQ(h.colours, 16);
    EXPECT_EQ(h.cpp, 1);
    const std::vector<Rgb> px = pixels_of(t);
    for (size_t i = 0; i < idx.size(); ++i) EXPECT_EQ(px[i], pal[idx[i]]) << i;
    rw_pixmap_text_free(t);
  }
  {
    SCOPED_TRACE("a palette past the pixel offset");
    // The shift declares the pixels at 118 - 8 = 110, inside the 16 palette entries that end at
    // 118.
    EXPECT_EQ(rw_bmp_read(write("past.bmp", bmp_bytes(4, 3, 2, pal, 2, {0, 1, 1, 0, 1, 0}, -8)).c_str()), nullptr);
  }
  struct Case {
    int colours, cpp, result;
  };
  // `result` is what pixels_of reports for the text. The 6080 colours need three characters a
  // pixel: the reader still makes such a text, but turning it into pixels is refused with -14, so
  // reading and converting succeed separately.
  for (const Case &c : {Case{70, 1, 0}, Case{95, 2, 0}, Case{6080, 3, -14}}) {
    SCOPED_TRACE(c.colours);
    std::vector<uint32_t> px;
    // The largest value, 6079 * 2731 = 16601749, is below 0x1000000, so the mask cuts nothing and
    // the colours are all different, as the expected counts require.
    for (int i = 0; i < c.colours; ++i) px.push_back(static_cast<uint32_t>(i * 2731) & 0xFFFFFF);
    const int w = c.colours >= 1000 ? 80 : c.colours, h = c.colours / w;
    rw_pixmap_text t = rw_bmp_read(write("true.bmp", bmp_bytes(24, w, h, {}, 0, px)).c_str());
    ASSERT_NE(t, nullptr);
    const Head hd = head_of(t);
    EXPECT_EQ(hd.colours, c.colours);
    EXPECT_EQ(hd.cpp, c.cpp);
    // Starts at a value no case expects, so a result that was not written fails the comparison.
    int r = 1;
    const std::vector<Rgb> got = pixels_of(t, &r);
    EXPECT_EQ(r, c.result);
    for (size_t i = 0; i < got.size(); ++i) {
      const uint32_t v = (static_cast<uint32_t>(got[i].r) << 16) | (got[i].g << 8) | got[i].b;
      EXPECT_EQ(v, px[i]) << i;
    }
    rw_pixmap_text_free(t);
  }
}

TEST_F(ImageReadersTest, DamagedHeadersGiveNoPicture) {
  const std::vector<Rgb> pal = {{255, 0, 0}, {0, 0, 255}};
  Bytes wide = bmp_bytes(24, 2, 2, {}, 0, {1, 2, 3, 4});
  wide[18] = 0x01;
  wide[19] = 0x50;  // width 20481
  Bytes cut = bmp_bytes(24, 4, 4, {}, 0, std::vector<uint32_t>(16, 7));
  // A row takes 12 bytes here, so the last stored row, the top of the picture, is five bytes short
  // while the header still declares all four.
  cut.resize(cut.size() - 5);
  Bytes bad_bits = bmp_bytes(4, 3, 2, pal, 2, {0, 1, 1, 0, 1, 0});
  bad_bits[28] = 5;
  // Both sides stay within the side limit and 2 x 16383 pixels is a small picture, so only
  // comparing the declared rows with the file's length can refuse it: 4 bytes a row make 65532,
  // and the file holds 8.
  Bytes huge = bmp_bytes(8, 2, 2, pal, 2, {0, 1, 1, 0});
  huge[22] = 0xFF;
  huge[23] = 0x3F;  // height 16383: far more rows than the file holds
  for (const Bytes *b : {&wide, &cut, &bad_bits, &huge}) EXPECT_EQ(rw_bmp_read(write("bad.bmp", *b).c_str()), nullptr);
  LiteralGif g;
  Bytes gif = g.bytes({1, 2}, true);
  // The search starts after the 13 bytes of signature and screen descriptor. The default table
  // consists of 0 and 255 only, so no colour byte can be taken for the comma.
  const size_t sep = static_cast<size_t>(std::find(gif.begin() + 13, gif.end(), ',') - gif.begin());
  gif[sep + 5] = 0x41;  // width 16641
  gif[sep + 6] = 0x41;
  EXPECT_EQ(rw_gif_read(write("wide.gif", gif).c_str()), nullptr);
}

// Each side at most RW_IMAGE_MAX_SIDE and at most RW_IMAGE_MAX_PIXELS in
// all: a file or picture text declaring more is refused before its picture
// or rows are allocated, and the reason names the size.
TEST_F(ImageReadersTest, PicturesOverThePixelLimitAreRefused) {
  struct Size {
    long long width, height;
    int empty_ok, ok;
  };
  // The cases separate the two limits: 8193 x 8192 has allowed sides but too many pixels, while
  // side + 1 by 1 has few pixels and one side too long. empty_ok admits a zero side, yet neither a
  // negative one nor a picture over the limit.
  const long long side = RW_IMAGE_MAX_SIDE, most = RW_IMAGE_MAX_PIXELS;
  for (const Size &c : {Size{8192, 8192, 0, 1}, Size{side, most / side, 0, 1}, Size{side, most / side + 1, 0, 0},
                        Size{8193, 8192, 0, 0}, Size{side + 1, 1, 0, 0}, Size{1, side + 1, 0, 0}, Size{0, 5, 0, 0},
                        Size{0, 5, 1, 1}, Size{-1, 1, 1, 0}, Size{side, side, 1, 0}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(rw_image_size_ok(c.width, c.height, c.empty_ok), c.ok);
  }
  LiteralGif g;
  // Each side is just allowed, so it is the pixel count that refuses. The file holds two pixels,
  // which shows that the declared size decides.
  g.width = g.height = RW_IMAGE_MAX_SIDE;
  EXPECT_EQ(rw_gif_read(write("huge.gif", g.bytes({1, 2}, true)).c_str()), nullptr);
  EXPECT_NE(std::string(rw_image_error()).find("16384 x 16384"), std::string::npos) << rw_image_error();
  std::string head = "16384 16384 1 1", colour = "a c #ff0000", row = "a";
  char *lines[] = {head.data(), colour.data(), row.data(), nullptr};
  rw_pixmap p{};
  EXPECT_EQ(rw_pixmap_from_text(lines, &p), -15);
  EXPECT_EQ(p.pixels, nullptr);
  EXPECT_EQ(rw_pixmap_text_new(1, 8193, 8192, 1), nullptr);
  // Found by name, the refusal is shown with the picture's name.
  const std::string path = write("poster.gif", g.bytes({1, 2}, true));
  ASSERT_EQ(rwd_picture_read(path.c_str(), &p), 0);
  EXPECT_EQ(p.pixels, nullptr);
  ASSERT_FALSE(shown().empty());
  EXPECT_NE(shown().back().text.find(path + ": Picture of 16384 x 16384 pixels is too large"), std::string::npos)
      << shown().back().text;
  // A picture within the limit clears the reason.
  g.width = g.height = 2;
  ASSERT_EQ(rwd_picture_read(write("small.gif", g.bytes({1, 2, 3, 1}, true)).c_str(), &p), 1);
  EXPECT_STREQ(rw_image_error(), "");
  rw_free(p.pixels);
  // A lower limit (the fuzz targets' own) holds at its edge and goes back
  // to the built-in one; nothing raises it above that.
  const long long built_in = rw_image_limit_pixels(1 << 20);
  // The call hands back the limit that was in force before it, which is how the test learns the
  // built-in one.
  EXPECT_EQ(built_in, most);
  for (const Size &c : {Size{1024, 1024, 0, 1}, Size{1025, 1024, 0, 0}, Size{1, (1 << 20) + 1, 0, 0}}) {
    SCOPED_TRACE("lowered: " + std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(rw_image_size_ok(c.width, c.height, c.empty_ok), c.ok);
  }
  g.width = g.height = 1025;
  EXPECT_EQ(rw_gif_read(write("lowered.gif", g.bytes({1, 2}, true)).c_str()), nullptr);
  // This also puts the built-in limit back for whatever runs next in the process. Since the limit
  // was lowered only EXPECTs have been used, so a failed check cannot skip this call.
  EXPECT_EQ(rw_image_limit_pixels(most + 1), 1 << 20);
  EXPECT_EQ(rw_image_size_ok(8192, 8192, 0), 1);
}

TEST_F(ImageReadersTest, EveryCutOfAFileGivesNoPicture) {
  // Cut anywhere before its pixels end, a file is no picture; the readers
  // never read past what the file holds.
  LiteralGif g;
  // The 13 codes take 39 bits, five bytes, and the last pixel's code lies in the fifth. Even the
  // shortest cut therefore loses a pixel.
  const Bytes gif = g.bytes({1, 2, 3, 1, 2, 3, 1, 2}, true, false);
  // Each row ends in three padding bytes, so the shortest cuts remove only padding, and the file
  // must be refused all the same.
  const Bytes bmp = bmp_bytes(24, 3, 2, {}, 0, {1, 2, 3, 4, 5, 6});
  struct Case {
    const char *name;
    const Bytes &bytes;
    rw_pixmap_text (*read)(const char *);
  };
  for (const Case &c : {Case{"cut.gif", gif, rw_gif_read}, Case{"cut.bmp", bmp, rw_bmp_read}}) {
    SCOPED_TRACE(c.name);
    rw_pixmap_text whole = c.read(write(c.name, c.bytes).c_str());
    ASSERT_NE(whole, nullptr);
    rw_pixmap_text_free(whole);
    for (size_t n = 0; n < c.bytes.size(); ++n) {
      rw_pixmap_text t = c.read(write(c.name, Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<long>(n))).c_str());
      EXPECT_EQ(t, nullptr) << n << " bytes";
      rw_pixmap_text_free(t);
    }
  }
}

TEST_F(ImageReadersTest, AnyChangedByteGivesAPictureWithinTheLimitsOrNone) {
  LiteralGif g;
  const Bytes gif = g.bytes({1, 2, 3, 1, 2, 3, 1, 2}, true);
  const Bytes bmp = bmp_bytes(4, 3, 2, {{255, 0, 0}, {0, 0, 255}}, 2, {0, 1, 1, 0, 1, 0});
  struct Case {
    const char *name;
    const Bytes &bytes;
    rw_pixmap_text (*read)(const char *);
  };
  for (const Case &c : {Case{"x.gif", gif, rw_gif_read}, Case{"x.bmp", bmp, rw_bmp_read}}) {
    SCOPED_TRACE(c.name);
    for (size_t at = 0; at < c.bytes.size(); ++at) {
      Bytes changed = c.bytes;
      // Flipping all bits guarantees that the byte really changes, whatever it was. Some changes
      // leave a readable picture, others do not, so a null text is accepted.
      changed[at] ^= 0xFF;
      rw_pixmap_text t = c.read(write(c.name, changed).c_str());
      if (!t) continue;
      const Head h = head_of(t);
      EXPECT_LE(h.width, RW_IMAGE_MAX_SIDE) << at;
      EXPECT_LE(h.height, RW_IMAGE_MAX_SIDE) << at;
      int r = 1;
      const std::vector<Rgb> px = pixels_of(t, &r);
      if (r == 0) {
        EXPECT_EQ(px.size(), static_cast<size_t>(h.width) * static_cast<size_t>(h.height)) << at;
      }
      rw_pixmap_text_free(t);
    }
  }
}

TEST_F(ImageReadersTest, ColourTextsInEveryDigitCount) {
  struct Case {
    const char *colour;
    Rgb want;
  };
  // One digit a channel is doubled, so 8 becomes 0x88 = 136 and c becomes 204. Four digits a
  // channel are brought down to one byte. A colour name or a digit count that does not fit gives
  // black, not a failure.
  for (const Case &c : {Case{"#fff", {255, 255, 255}}, Case{"#ffff00000000", {255, 0, 0}},
                        Case{"#0A0b0C", {10, 11, 12}}, Case{"#80c", {136, 0, 204}}, Case{"red", {0, 0, 0}},
                        Case{"#12345", {0, 0, 0}}}) {
    SCOPED_TRACE(c.colour);
    rw_pixmap_text t = rw_pixmap_text_new(1, 1, 1, 1);
    ASSERT_NE(t, nullptr);
    // The text owns its lines and rw_pixmap_text_free releases them, so the old colour line is
    // freed here and its replacement has to be allocated too.
    rw_free(t[1]);
    t[1] = rw_strndup((std::string("a c ") + c.colour).c_str(), -1);
    std::strcpy(t[2], "a");
    const std::vector<Rgb> px = pixels_of(t);
    ASSERT_EQ(px.size(), 1u);
    EXPECT_EQ(px[0], c.want);
    rw_pixmap_text_free(t);
  }
  EXPECT_EQ(rw_pixmap_text_new(1, RW_IMAGE_MAX_SIDE + 1, 1, 1), nullptr);
  rw_pixmap_text three = rw_pixmap_text_new(0, 1, 1, 3);
  rw_pixmap p{};
  EXPECT_EQ(rw_pixmap_from_text(three, &p), -14);
  EXPECT_EQ(p.pixels, nullptr);
  rw_pixmap_text_free(three);
}

// A picture text shorter than its header says: a short row's missing pixels
// and the missing rows are black, the pixels given are where they belong.
TEST_F(ImageReadersTest, AShortPictureTextLeavesWhatItLacksBlack) {
  // The header declares three columns, three rows, two colours and two characters a pixel. The
  // fourth text is a full row, the fifth gives one pixel of three, and the last row is absent; the
  // null entry after the lines is what marks their end.
  std::vector<std::string> lines = {"3 3 2 2", "aa c #ff0000", "bb c #00ff00", "bbaabb", "aa"};
  std::vector<char *> text;
  for (std::string &l : lines) text.push_back(l.data());
  text.push_back(nullptr);
  rw_pixmap p{};
  ASSERT_EQ(rw_pixmap_from_text(text.data(), &p), 0);
  ASSERT_EQ(p.width, 3);
  ASSERT_EQ(p.height, 3);
  const Rgb red{255, 0, 0}, green{0, 255, 0}, black{0, 0, 0};
  const Rgb want[9] = {green, red, green, red, black, black, black, black, black};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    // Pixels are three bytes each with no padding between rows, so pixel 3, the first of the
    // second row, starts at byte 9.
    const unsigned char *px = p.pixels + i * 3;
    EXPECT_EQ((Rgb{px[0], px[1], px[2]}), want[i]);
  }
  rw_free(p.pixels);
}

TEST_F(ImageReadersTest, LookupAddsExtensionsAndEveryReaderChecksSignatures) {
  LiteralGif g;
  const Bytes gif = g.bytes({1, 2, 3, 1, 2, 3, 1, 2}, true);
  write("logo.gif", gif);
  write("photo.jpg", gif);  // a GIF under another extension
  // The lookup gets bare names, so the test works from inside the temporary directory. The results
  // are checked only after the old directory is back: an ASSERT in between would leave the whole
  // process in a directory that is about to go.
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_.path());
  rw_pixmap_text by_extension = rw_image_find_read("logo");
  rw_pixmap_text by_signature = rw_image_find_read("photo.jpg");
  rw_pixmap_text none = rw_image_find_read("missing");
  std::filesystem::current_path(cwd);
  ASSERT_NE(by_extension, nullptr);
  ASSERT_NE(by_signature, nullptr);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(pixels_of(by_extension), pixels_of(by_signature));
  EXPECT_EQ(pixels_of(by_extension)[2], g.colours[3]);
  rw_pixmap_text_free(by_extension);
  rw_pixmap_text_free(by_signature);
  // The readers in their order.
  std::vector<std::string> order;
  // The table ends with an entry whose read is null.
  for (const rw_image_reader *r = rw_image_readers(); r->read; ++r) order.push_back(r->extension);
  EXPECT_EQ(order, (std::vector<std::string>{"bmp", "gif", "png", "jpg"}));
}

}  // namespace
}  // namespace fwreport

// Packed bitmaps as the Windows services read and write them: picture
// descriptions, rows top first, palettes, bit fields, grey values, BMP files
// (checked with ImageMagick where it is installed) and the bitmap built back
// from a metafile stream.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/tests/support/test_support.h"
#include "platform/images/img_readers.h"
#include "report/engine/helpers.h"
#include "report/output/dib.h"
#include "report/output/pixmap.h"

namespace {

using Bytes = std::vector<unsigned char>;

void put32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A packed bitmap: header, COLOURS table entries (blue, green, red, 0 from
// the table given), then the rows as given (stored order, each padded).
Bytes make_dib(int width, int height, int bits, const std::vector<uint32_t> &table, const std::vector<Bytes> &rows,
               uint32_t colors_used, uint32_t compression = 0, const std::vector<uint32_t> &masks = {}) {
  const size_t stride = (static_cast<size_t>(bits) * width + 31) / 32 * 4;
  const size_t count = rows.size();
  Bytes b(40 + masks.size() * 4 + table.size() * 4 + stride * count, 0);
  put32(b, 0, 40);
  put32(b, 4, static_cast<uint32_t>(width));
  put32(b, 8, static_cast<uint32_t>(height));
  b[12] = 1;
  b[14] = static_cast<unsigned char>(bits);
  put32(b, 16, compression);
  put32(b, 20, static_cast<uint32_t>(stride * count));
  put32(b, 32, colors_used);
  size_t at = 40;
  for (uint32_t m : masks) put32(b, at, m), at += 4;
  for (uint32_t c : table) put32(b, at, c), at += 4;  // 0x00RRGGBB reads back blue, green, red
  for (const Bytes &r : rows) {
    if (!r.empty()) std::memcpy(&b[at], r.data(), r.size());  // an empty row has no data pointer
    at += stride;
  }
  return b;
}

std::string dump(const rwd_dib &d) {
  FILE *f = std::tmpfile();
  rwd_dib_grey_dump(&d, f);
  std::rewind(f);
  std::string out;
  for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
  std::fclose(f);
  return out;
}

rw_pixmap described(const Bytes &dib, rwd_dib &d) {
  EXPECT_EQ(rwd_dib_read(dib.data(), dib.size(), 0, &d), 0);
  rw_pixmap p{};
  rwd_dib_describe(&d, &p);
  return p;
}

TEST(Dib, FourBitPictureOfWidthFiveHasThreeRowBytesAndSixteenEntries) {
  std::vector<uint32_t> table(16, 0);
  table[1] = 0xFF0000;
  const Bytes dib = make_dib(5, 2, 4, table, {{0x11, 0x11, 0x10}, {0x01, 0x00, 0x00}}, 0);
  rwd_dib d{};
  rw_pixmap p = described(dib, d);
  EXPECT_EQ(p.row_bytes, 3);
  EXPECT_EQ(p.ncolors, 16);
  EXPECT_EQ(p.bits, 4);
  EXPECT_EQ(p.flags, RW_PIXMAP_HELD);
  EXPECT_EQ(p.palette, nullptr);
  FILE *f = std::tmpfile();
  ASSERT_EQ(rwd_dib_write_stream(&d, &p, f), 0);
  EXPECT_EQ(std::ftell(f), 16 * 4 + 2 * 3);
  std::rewind(f);
  Bytes got(70);
  ASSERT_EQ(std::fread(got.data(), 1, got.size(), f), got.size());
  std::fclose(f);
  // Entry 1 red first; the top row (stored last) comes first.
  EXPECT_EQ((Bytes{got[4], got[5], got[6], got[7]}), (Bytes{0xFF, 0, 0, 0}));
  EXPECT_EQ((Bytes(got.begin() + 64, got.end())), (Bytes{0x01, 0x00, 0x00, 0x11, 0x11, 0x10}));
}

TEST(Dib, GreyValuesTopRowFirstForEachDepth) {
  struct Case {
    const char *what;
    Bytes dib;
    const char *grey;
  };
  const Case cases[] = {
      {"2 x 2 white, 24 bits", make_dib(2, 2, 24, {}, {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, 0),
       "\nffffffff"},
      // Bottom up: the stored second row is the top.
      {"24 bits, rows reversed", make_dib(1, 2, 24, {}, {{0, 0, 0}, {0, 0, 0xFF}}, 0), "\n4c00"},
      {"top down", make_dib(1, -2, 24, {}, {{0, 0, 0}, {0, 0, 0xFF}}, 0), "\n004c"},
      {"1 bit, leftmost pixel highest", make_dib(3, 1, 1, {0x000000, 0x00FF00}, {{0xA0}}, 2), "\n960096"},
      {"16 bits 5-5-5", make_dib(1, 1, 16, {}, {{0x00, 0x7C}}, 0), "\n4a"},
      {"16 bits 5-6-5 masks", make_dib(1, 1, 16, {}, {{0xE0, 0x07}}, 0, 3, {0xF800, 0x07E0, 0x001F}), "\n94"},
      {"32 bits", make_dib(1, 1, 32, {}, {{0xFF, 0x00, 0x00, 0x00}}, 0), "\n1c"},
      {"run-length rows read as zero", make_dib(2, 1, 8, {0x000000, 0xFFFFFF}, {{1, 1}}, 2, 1), "\n0000"},
  };
  for (const Case &c : cases) {
    rwd_dib d{};
    ASSERT_EQ(rwd_dib_read(c.dib.data(), c.dib.size(), 256, &d), 0) << c.what;
    EXPECT_EQ(dump(d), c.grey) << c.what;
  }
  // A newline after every 32 values.
  const Bytes wide = make_dib(33, 1, 24, {}, {Bytes(99, 0xFF)}, 0);
  rwd_dib d{};
  ASSERT_EQ(rwd_dib_read(wide.data(), wide.size(), 0, &d), 0);
  EXPECT_EQ(dump(d), "\n" + std::string(64, 'f') + "\nff");
}

TEST(Dib, EightBitPictureUsingSixteenColoursUnpacksTo256Entries) {
  std::vector<uint32_t> table(16);
  for (int i = 0; i < 16; ++i) table[i] = 0x010203u * static_cast<uint32_t>(i + 1);
  const Bytes dib = make_dib(2, 2, 8, table, {{3, 4}, {15, 0}}, 16);
  rwd_dib d{};
  rw_pixmap p = described(dib, d);
  ASSERT_EQ(p.ncolors, 256);
  ASSERT_EQ(rwd_dib_unpack(&d, &p), 0);
  EXPECT_EQ(p.row_bytes, 2);
  EXPECT_EQ((Bytes{p.palette[60], p.palette[61], p.palette[62], p.palette[63]}), (Bytes{16, 32, 48, 0}));
  EXPECT_EQ(Bytes(p.palette + 64, p.palette + 1024), Bytes(960, 0));
  EXPECT_EQ(Bytes(p.pixels, p.pixels + 4), (Bytes{15, 0, 3, 4}));
  rw_free(p.palette);
  rw_free(p.pixels);
}

// The rows of a 16- or 32-bit bitmap copied out as they are stored, the
// depth kept: what unpacking would give if it only copied rows.
rw_pixmap copied_rows(const rwd_dib &d, const rw_pixmap &described, Bytes &block) {
  rw_pixmap p = described;
  block.assign(static_cast<size_t>(p.row_bytes) * p.height, 0);
  for (int y = 0; y < p.height; ++y)
    rwd_dib_stored_row(&d, rwd_dib_top_row(&d, y), &block[static_cast<size_t>(y) * p.row_bytes],
                       static_cast<size_t>(p.row_bytes));
  // Room for what the pixel lookup reads (3 bytes a pixel), so that the
  // comparison below reads no memory it does not own.
  block.resize(static_cast<size_t>(p.width) * 3 * p.height, 0);
  p.pixels = block.data();
  p.flags = 0;
  return p;
}

// Rows without a palette come out as red, green, blue whatever their depth.
TEST(Dib, DirectColourRowsUnpackAsRedGreenBlue) {
  struct Case {
    const char *what;
    Bytes dib;
  } cases[] = {
      {"24 bits", make_dib(2, 1, 24, {}, {{0x30, 0x20, 0x10, 0xFF, 0, 0}}, 0)},
      {"32 bits", make_dib(2, 1, 32, {}, {{0x30, 0x20, 0x10, 0, 0xFF, 0, 0, 0}}, 0)},
  };
  for (const Case &c : cases) {
    rwd_dib d{};
    rw_pixmap p = described(c.dib, d);
    ASSERT_EQ(rwd_dib_unpack(&d, &p), 0) << c.what;
    EXPECT_EQ(p.bits, 24) << c.what;
    EXPECT_EQ(p.row_bytes, 6) << c.what;
    EXPECT_EQ(p.palette, nullptr) << c.what;
    EXPECT_EQ(Bytes(p.pixels, p.pixels + 6), (Bytes{0x10, 0x20, 0x30, 0, 0, 0xFF})) << c.what;
    unsigned char rgb[3];
    p.flags = 0;
    rwd_pixmap_pixel(&p, 1, 0, rgb);
    EXPECT_EQ((Bytes{rgb[0], rgb[1], rgb[2]}), (Bytes{0, 0, 0xFF})) << c.what;
    rw_free(p.pixels);
  }
}

// Pictures of 16 and 32 bits a pixel: the report writer's pictures know
// palettes of 1 to 8 bits and 24-bit red, green, blue only, and its pixel
// lookup reads 3 bytes a pixel. Rows copied out at their stored depth would
// be read as the wrong colours and, being 2 or 4 bytes a pixel against the
// 3 read, past the end of the block (16 bits) or shifted (32 bits); unpacked
// to red, green, blue every pixel keeps its colour.
TEST(Dib, SixteenAndThirtyTwoBitRowsKeepTheirColoursWhenUnpacked) {
  struct Case {
    const char *what;
    Bytes dib;
    Bytes want[4];  // red, green, blue, white as unpacked
  } cases[] = {
      {"16 bits 5-5-5",
       make_dib(4, 1, 16, {}, {{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}}, 0),
       {{0xF8, 0, 0}, {0, 0xF8, 0}, {0, 0, 0xF8}, {0xF8, 0xF8, 0xF8}}},
      {"16 bits 5-6-5 masks",
       make_dib(4, 1, 16, {}, {{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}}, 0, 3, {0xF800, 0x07E0, 0x001F}),
       {{0xF8, 0, 0}, {0, 0xFC, 0}, {0, 0, 0xF8}, {0xF8, 0xFC, 0xF8}}},
      {"32 bits",
       make_dib(4, 1, 32, {}, {{0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}}, 0),
       {{0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}, {0xFF, 0xFF, 0xFF}}},
  };
  for (const Case &c : cases) {
    rwd_dib d{};
    const rw_pixmap described_picture = described(c.dib, d);
    // Copied as stored: fewer bytes than the lookup reads, or wrong colours.
    Bytes block;
    const rw_pixmap copied = copied_rows(d, described_picture, block);
    if (d.bits == 16) {
      EXPECT_LT(copied.row_bytes * copied.height, copied.width * 3 * copied.height) << c.what;
    }
    int wrong = 0;
    for (int x = 0; x < 4; ++x) {
      unsigned char rgb[3];
      rwd_pixmap_pixel(&copied, x, 0, rgb);
      wrong += Bytes(rgb, rgb + 3) != c.want[x] ? 1 : 0;
    }
    EXPECT_GE(wrong, 3) << c.what;
    // Unpacked: every colour right, the block as large as the lookup reads.
    rw_pixmap p = described_picture;
    ASSERT_EQ(rwd_dib_unpack(&d, &p), 0) << c.what;
    p.flags = 0;
    EXPECT_EQ(p.bits, 24) << c.what;
    EXPECT_EQ(p.row_bytes, p.width * 3) << c.what;
    for (int x = 0; x < 4; ++x) {
      unsigned char rgb[3];
      rwd_pixmap_pixel(&p, x, 0, rgb);
      EXPECT_EQ(Bytes(rgb, rgb + 3), c.want[x]) << c.what << " pixel " << x;
    }
    rw_free(p.pixels);
  }
}

// The BMP file is sized from the bitmap's own header (where its rows start,
// how large they are) rather than from the header size, the image size
// field and the picture's palette count alone: with no image size (allowed
// for uncompressed rows) that sum leaves the rows out.
TEST(Dib, BmpFileOfABitmapWithoutImageSizeHoldsItsRows) {
  Bytes dib = make_dib(2, 1, 24, {}, {{0, 0, 0xFF, 0xFF, 0, 0}}, 0);
  put32(dib, 20, 0);
  rwd_dib d{};
  rw_pixmap p = described(dib, d);
  fw::test::TempDir dir;
  const std::string file = dir / "pic.bmp";
  ASSERT_EQ(rwd_dib_write_bmp(&d, &p, file.c_str()), 0);
  const std::string bytes = fw::test::slurp(file);
  ASSERT_EQ(bytes.size(), 14u + 40 + 8);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<unsigned char>(bytes[10]), 54);
  EXPECT_EQ(rwd_dib_write_bmp(&d, &p, (dir / "no/such/dir.bmp").c_str()), 1);
#ifndef _WIN32
  const std::string convert = fw::test::find_on_path("convert");
  if (convert.empty()) GTEST_SKIP() << "ImageMagick is not installed";
  const auto r = fw::test::run_program(convert, {file, "-depth", "8", "txt:-"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("0,0: (255,0,0)"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("1,0: (0,0,255)"), std::string::npos) << r.output;
#endif
}

// A palette shorter than the depth allows, and bit-field masks: the picture's
// palette count (2 to the power of the depth) and the header size alone would
// place the rows wrong and size the file past the end of the bitmap; the file
// takes the table and masks the header says, and reads as the same picture.
TEST(Dib, BmpFileTakesTheTableAndMasksTheHeaderSays) {
  struct Case {
    const char *what;
    Bytes dib;
    std::vector<std::string> pixels;  // ImageMagick's "x,y: (r,g,b)" text
  };
  std::vector<uint32_t> table(16, 0);
  table[1] = 0xFF0000;
  table[15] = 0x0000FF;
  const Case cases[] = {
      {"8 bits, 16 colours used", make_dib(2, 1, 8, table, {{1, 15}}, 16), {"0,0: (255,0,0)", "1,0: (0,0,255)"}},
      {"16 bits 5-6-5 masks", make_dib(2, 1, 16, {}, {{0x00, 0xF8, 0x1F, 0x00}}, 0, 3, {0xF800, 0x07E0, 0x001F}),
       {"0,0: (255,0,0)", "1,0: (0,0,255)"}},
  };
  fw::test::TempDir dir;
  for (const Case &c : cases) {
    rwd_dib d{};
    rw_pixmap p = described(c.dib, d);
    const uint64_t header_sum = d.header_size + d.image_size + static_cast<uint64_t>(p.ncolors) * 4;
    if (d.bits == 8) {
      EXPECT_GT(header_sum, c.dib.size()) << c.what << ": that sum reads past the bitmap";
    }
    if (d.bits == 16) {
      EXPECT_LT(header_sum, c.dib.size()) << c.what << ": that sum leaves the masks out";
    }
    const std::string file = dir / "pic.bmp";
    ASSERT_EQ(rwd_dib_write_bmp(&d, &p, file.c_str()), 0) << c.what;
    const std::string bytes = fw::test::slurp(file);
    EXPECT_EQ(bytes.size(), 14 + c.dib.size()) << c.what;
    EXPECT_EQ(static_cast<size_t>(static_cast<unsigned char>(bytes[10])), 14 + d.rows_offset) << c.what;
    EXPECT_EQ(bytes.substr(14), std::string(c.dib.begin(), c.dib.end())) << c.what;
#ifndef _WIN32
    const std::string convert = fw::test::find_on_path("convert");
    if (convert.empty()) continue;
    const auto r = fw::test::run_program(convert, {file, "-depth", "8", "txt:-"});
    ASSERT_EQ(r.status, 0) << c.what << r.output;
    for (const std::string &want : c.pixels) EXPECT_NE(r.output.find(want), std::string::npos) << c.what << r.output;
#endif
  }
}

TEST(Dib, DamagedBlocksAreRefused) {
  const Bytes dib = make_dib(2, 2, 24, {}, {{}, {}}, 0);
  rwd_dib d{};
  EXPECT_EQ(rwd_dib_read(dib.data(), 39, 0, &d), -1);
  Bytes bad = dib;
  put32(bad, 0, 4000);
  EXPECT_EQ(rwd_dib_read(bad.data(), bad.size(), 0, &d), -1);
  // Rows cut short read as zero rather than past the block.
  ASSERT_EQ(rwd_dib_read(dib.data(), 44, 0, &d), 0);
  EXPECT_EQ(dump(d), "\n00000000");
  // A frame prefix is skipped.
  Bytes framed(32, 0);
  std::memcpy(framed.data(), "extra", 6);
  framed.insert(framed.end(), dib.begin(), dib.end());
  ASSERT_EQ(rwd_dib_read(framed.data(), framed.size(), 0, &d), 0);
  EXPECT_EQ(d.width, 2);
}

}  // namespace

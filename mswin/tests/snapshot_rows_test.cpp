// Snapshot DIBs into RGB rows: every depth a window copy can have, rows
// padded to 4 bytes, bottom-up and top-down row order, 16-bit pixels by
// their masks.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "mswin/graphics/mw_snapshot.h"
#include "mswin/tests/dib_bytes.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

// The same value as BI_BITFIELDS in Windows bitmap headers: the colour masks given with the header
// say which bits hold red, green and blue.
constexpr uint32_t kBitFields = 3;

// Nothing is masked, so red and green must stay within 0 to 31, or they spill into the
// neighbouring field. p555(31, 0, 1) is 0x7C01.
uint32_t p555(uint32_t r, uint32_t g, uint32_t b) { return r << 10 | g << 5 | b; }
// Green has six bits here, up to 63: p565(0, 32, 31) is 0x041F.
uint32_t p565(uint32_t r, uint32_t g, uint32_t b) { return r << 11 | g << 5 | b; }

// A 3 x 2 image: the raw pixel values of the top row then the bottom row,
// and the colours they must read as.
struct RowCase {
  // Also becomes the test's name once other characters are dropped, so the letters and digits
  // alone must differ from case to case.
  const char *name;
  int depth;
  uint32_t compression;
  std::vector<uint32_t> palette;  // 0xRRGGBB
  std::vector<uint32_t> masks;    // red, green, blue when given
  // Palette indexes up to 8 bits, packed colours above that.
  std::array<uint32_t, 6> raw;
  std::array<Rgb, 6> want;
};

// Test names and listings show the case's name only.
void PrintTo(const RowCase &c, std::ostream *os) { *os << c.name; }

// Takes a plain function pointer, so a lambda passed here cannot capture anything.
std::vector<uint32_t> ramp(int n, uint32_t (*entry)(int)) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(entry(i));
  return out;
}

std::vector<RowCase> row_cases() {
  // Five-bit values are expected as 8 * (v + 1), held to 255, with 0 staying 0: 1 gives 16, 16
  // gives 136 and 31 gives 255. Six-bit green is expected as v * 255 / 63 rounded, so 32 gives
  // 130. The palette ramps use a different slope for each component, which makes swapped
  // components visible.
  return {
      {"1 bit, high bit first", 1, 0, {0x102030, 0xA0B0C0}, {}, {1, 0, 1, 0, 1, 1},
       {{{0xA0, 0xB0, 0xC0}, {0x10, 0x20, 0x30}, {0xA0, 0xB0, 0xC0},
         {0x10, 0x20, 0x30}, {0xA0, 0xB0, 0xC0}, {0xA0, 0xB0, 0xC0}}}},
      {"4 bits, high nibble first", 4, 0,
       ramp(16, [](int i) { return static_cast<uint32_t>(i * 16 << 16 | i * 8 << 8 | i); }), {},
       {15, 1, 7, 2, 14, 0},
       {{{240, 120, 15}, {16, 8, 1}, {112, 56, 7}, {32, 16, 2}, {224, 112, 14}, {0, 0, 0}}}},
      {"8 bits", 8, 0, ramp(256, [](int i) { return static_cast<uint32_t>(i << 16 | (255 - i) << 8 | i / 2); }),
       {}, {0, 200, 255, 17, 1, 128},
       {{{0, 255, 0}, {200, 55, 100}, {255, 0, 127}, {17, 238, 8}, {1, 254, 0}, {128, 127, 64}}}},
      {"16 bits 5-5-5", 16, 0, {}, {},
       {p555(31, 0, 1), p555(1, 30, 0), p555(15, 16, 2), p555(0, 0, 0), p555(31, 31, 31), p555(2, 3, 29)},
       {{{255, 0, 16}, {16, 248, 0}, {128, 136, 24}, {0, 0, 0}, {255, 255, 255}, {24, 32, 240}}}},
      {"16 bits 5-5-5 by masks", 16, kBitFields, {}, {0x7C00, 0x03E0, 0x001F},
       {p555(31, 0, 1), p555(1, 30, 0), p555(15, 16, 2), p555(0, 0, 0), p555(31, 31, 31), p555(2, 3, 29)},
       {{{255, 0, 16}, {16, 248, 0}, {128, 136, 24}, {0, 0, 0}, {255, 255, 255}, {24, 32, 240}}}},
      // Six bits of green: 63 is full, 32 half way, 1 the first step.
      {"16 bits 5-6-5 by masks", 16, kBitFields, {}, {0xF800, 0x07E0, 0x001F},
       {p565(31, 63, 0), p565(0, 32, 31), p565(1, 1, 1), p565(0, 0, 0), p565(31, 63, 31), p565(16, 62, 2)},
       {{{255, 255, 0}, {0, 130, 255}, {16, 4, 16}, {0, 0, 0}, {255, 255, 255}, {136, 251, 24}}}},
      {"24 bits", 24, 0, {}, {}, {0x123456, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x010203},
       {{{0x12, 0x34, 0x56}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {1, 2, 3}}}},
      {"32 bits, the fourth byte unused", 32, 0, {}, {},
       {0xFF123456, 0x00FF0000, 0x7F00FF00, 0x000000FF, 0xFFFFFFFF, 0x80010203},
       {{{0x12, 0x34, 0x56}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {1, 2, 3}}}},
  };
}

class SnapshotRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(SnapshotRows, EveryPixelReadsAsItsColourTopRowFirst) {
  const RowCase &c = GetParam();
  for (bool top_down : {false, true}) {
    SCOPED_TRACE(top_down ? "top-down" : "bottom-up");
    // Three pixels leave a padded row at each depth but 32: 9 bytes become 12 at 24 bits, 3 become
    // 4 at 8 bits. A reader that ignored the padding would take the second stored row from the
    // wrong offset.
    mwtest::DibBytes dib(3, 2, c.depth, c.compression, top_down);
    if (!c.palette.empty()) dib.colors(c.palette);
    if (!c.masks.empty()) dib.masks(c.masks[0], c.masks[1], c.masks[2]);
    // Fills by image position, not storage order: i = 4 is x 1, y 1. The same colours are
    // therefore expected for both row orders.
    for (int i = 0; i < 6; ++i) dib.set(i % 3, i / 3, c.raw[i]);
    int w = 0, h = 0;
    ASSERT_EQ(mw_dib_extent(dib.header.data(), &w, &h), 0);
    EXPECT_EQ(w, 3);
    // A top-down bitmap is marked by a negative height in its header, yet the extent must come
    // back positive.
    EXPECT_EQ(h, 2);
    for (int y = 0; y < 2; ++y) {
      // One byte beyond the row shows the conversion writes no further.
      std::vector<uint8_t> row(3 * 3 + 1, 0xEE);
      ASSERT_EQ(mw_dib_rgb_row(dib.header.data(), dib.bits.data(), y, row.data()), 0);
      for (int x = 0; x < 3; ++x) {
        // The output bytes run red, green, blue, while 24-bit and 32-bit DIB pixels are stored
        // blue first.
        const Rgb got{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
        EXPECT_EQ(got, c.want[3 * y + x]) << "pixel " << x << "," << y;
      }
      EXPECT_EQ(row.back(), 0xEE);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, SnapshotRows, ::testing::ValuesIn(row_cases()),
                         [](const ::testing::TestParamInfo<RowCase> &i) {
                           // Test names may not hold spaces or punctuation, so "16 bits 5-5-5"
                           // becomes 16bits555. The cast is needed because isalnum is undefined
                           // for negative char values.
                           std::string n;
                           for (const char *p = i.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
                           return n;
                         });

TEST(SnapshotRowsRefused, OtherDepthsCompressionsAndRowsFail) {
  struct Bad {
    const char *what;
    int depth;
    uint32_t compression;
  };
  for (const Bad &b : {Bad{"2 bits", 2, 0}, Bad{"run-length 8 bits", 8, 1}, Bad{"24 bits with masks", 24, kBitFields},
                       Bad{"16 bits run-length", 16, 2}, Bad{"no depth", 0, 0}}) {
    SCOPED_TRACE(b.what);
    mwtest::DibBytes dib(3, 2, b.depth, b.compression);
    std::vector<uint8_t> row(9);
    // Null width and height pointers are accepted, which lets a caller use the extent just to ask
    // whether the format is supported.
    EXPECT_EQ(mw_dib_extent(dib.header.data(), nullptr, nullptr), -1);
    // Row 0 lies inside the image, so the refusal comes from the format and not from the row
    // number.
    EXPECT_EQ(mw_dib_rgb_row(dib.header.data(), dib.bits.data(), 0, row.data()), -1);
  }
  // A supported image, so the failures below come from the row number or the null header alone.
  // Its rows are 0 and 1, which makes 2 the first one outside.
  mwtest::DibBytes dib(3, 2, 24);
  std::vector<uint8_t> row(9);
  EXPECT_EQ(mw_dib_rgb_row(dib.header.data(), dib.bits.data(), 2, row.data()), -1) << "past the last row";
  EXPECT_EQ(mw_dib_rgb_row(dib.header.data(), dib.bits.data(), -1, row.data()), -1);
  EXPECT_EQ(mw_dib_rgb_row(nullptr, dib.bits.data(), 0, row.data()), -1);
  mwtest::DibBytes empty(0, 2, 24);
  EXPECT_EQ(mw_dib_extent(empty.header.data(), nullptr, nullptr), -1) << "no width";
}

}  // namespace

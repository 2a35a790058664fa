// Snapshot JPEG files read back by the tools users have: libjpeg's djpeg and
// ImageMagick's identify. Files are made in the engine's private temporary
// folder, exclusively; a bad quality makes none, a compression error leaves
// none and the program goes on.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/graphics/mw_snapshot.h"
#include "mswin/tests/dib_bytes.h"

namespace {

namespace fs = std::filesystem;

// A decoded binary PPM (P6, 8 bits).
struct Ppm {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  // Rows follow one another without padding, three bytes a pixel: with width 48, at(12, 8, 1)
  // reads index 3 * (8 * 48 + 12) + 1 = 1189. Nothing checks the coordinates, so callers compare
  // width and height first.
  int at(int x, int y, int c) const { return pixels[3 * (static_cast<size_t>(y) * width + x) + c]; }
};

bool parse_ppm(const std::string &data, Ppm &out) {
  std::istringstream in(data);
  std::string magic;
  int max = 0;
  in >> magic >> out.width >> out.height >> max;
  // Checked before the size is computed, since a negative width or height would turn into a huge
  // unsigned count.
  if (magic != "P6" || max != 255 || out.width <= 0 || out.height <= 0) return false;
  // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace with >>
  // would also eat pixel bytes that happen to have such values.
  in.get();
  const size_t n = 3 * static_cast<size_t>(out.width) * out.height;
  out.pixels.resize(n);
  // The read fails when fewer than n bytes are left, so a cut-off image is reported as false.
  return static_cast<bool>(in.read(reinterpret_cast<char *>(out.pixels.data()), static_cast<std::streamsize>(n)));
}

// Opening with an error code means a folder that cannot be opened counts as 0 instead of throwing.
size_t entries(const std::string &dir) {
  size_t n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
  return n;
}

// Four quadrants of 24 x 16: red top left, green top right, blue bottom
// left, white bottom right.
constexpr uint32_t kQuadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
mwtest::DibBytes quadrants(int depth) {
  mwtest::DibBytes dib(48, 32, depth);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) {
      // The row half picks 0 or 2 and the column half adds 0 or 1: x 30, y 20 gives index 3,
      // white.
      const uint32_t c = kQuadrants[(y >= 16) * 2 + (x >= 24)];
      if (depth == 16)  // 5-5-5
        dib.set(x, y, ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31));
      else
        dib.set(x, y, c);
    }
  return dib;
}

// Some tests leave files behind while others expect entries() to be 0 at the end, so they depend
// on the reset around each test to start with an empty folder.
class SnapshotJpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::os::reset();
    dir_ = fw::os::temp_dir();
    // A fatal failure in SetUp keeps the test body from running; with an empty dir_ the paths
    // built as dir_ + "/name" would point at the root folder.
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fw::os::reset(); }
  std::string dir_;
};

TEST_F(SnapshotJpeg, DjpegAndIdentifyReadTheImageTopRowFirst) {
  for (int depth : {24, 16, 32}) {
    SCOPED_TRACE(depth);
    mwtest::DibBytes dib = quadrants(depth);
    char *path = nullptr;
    ASSERT_EQ(mw_jpeg_snapshot(dib.header.data(), dib.bits.data(), 90, &path), MW_SNAP_OK);
    ASSERT_NE(path, nullptr);
    // The caller owns the returned path and releases it with sm_ffree, so the name is copied first
    // for the checks that follow.
    const std::string file = path;
    sm_ffree(path);
    EXPECT_EQ(fs::path(file).parent_path(), fs::path(dir_)) << "in the private temporary folder";
    EXPECT_EQ(fs::path(file).extension(), ".jpg");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto id = fw::test::run_program("/usr/bin/identify", {"-format", "%m %w %h %[colorspace]", file});
    ASSERT_EQ(id.status, 0) << id.output;
    EXPECT_EQ(id.output, "JPEG 48 32 sRGB");

    fw::test::RunOptions quiet;
    // The PPM is binary and comes back in the output, where a warning from stderr would mix with
    // it and spoil the parse.
    quiet.with_stderr = false;
    const auto dec = fw::test::run_program("/usr/bin/djpeg", {"-pnm", file}, quiet);
    ASSERT_EQ(dec.status, 0);
    Ppm ppm;
    ASSERT_TRUE(parse_ppm(dec.output, ppm));
    ASSERT_EQ(ppm.width, 48);
    ASSERT_EQ(ppm.height, 32);
    for (int q = 0; q < 4; ++q) {
      // Samples the middle of a quadrant, q = 3 giving 36, 24, away from the edges where JPEG
      // blurs neighbouring colours. The tolerance of 12 allows for lossy coding. An image written
      // upside down would swap red with blue and fail.
      const int x = (q % 2) * 24 + 12, y = (q / 2) * 16 + 8;
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(ppm.at(x, y, c), static_cast<int>((kQuadrants[q] >> (16 - 8 * c)) & 0xFF), 12)
            << "quadrant " << q << " component " << c;
    }
    fs::remove(file);
  }
}

TEST_F(SnapshotJpeg, QualityDecidesTheSizeAndOutsideTheRangeMakesNoFile) {
  mwtest::DibBytes dib = quadrants(24);
  // Noise, so that quality shows in the size.
  uint32_t seed = 12345;
  // The unsigned product wraps by definition, and the byte comes from bits 16 to 23 because the
  // low bits of such a generator repeat after short periods.
  for (uint8_t &b : dib.bits) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  std::vector<uintmax_t> sizes;
  // 0 and 100 are the ends of the accepted range; 101 and -1 below lie one step outside.
  for (int quality : {0, 50, 100}) {
    char *path = nullptr;
    ASSERT_EQ(mw_jpeg_snapshot(dib.header.data(), dib.bits.data(), quality, &path), MW_SNAP_OK) << quality;
    sizes.push_back(fs::file_size(path));
    fs::remove(path);
    sm_ffree(path);
  }
  EXPECT_LT(sizes[0], sizes[1]);
  EXPECT_LT(sizes[1], sizes[2]);
  for (int quality : {101, -1}) {
    char *path = nullptr;
    EXPECT_EQ(mw_jpeg_snapshot(dib.header.data(), dib.bits.data(), quality, &path), MW_SNAP_QUALITY);
    EXPECT_EQ(path, nullptr);
    const std::string named = dir_ + "/q.jpg";
    EXPECT_EQ(mw_jpeg_write_dib(named.c_str(), dib.header.data(), dib.bits.data(), quality), MW_SNAP_QUALITY);
    EXPECT_FALSE(fs::exists(named));
  }
  // Counts entries under whatever name, so a leftover from the refused calls would show too.
  EXPECT_EQ(entries(dir_), 0u);
}

TEST_F(SnapshotJpeg, CompressionErrorReturnsAndDeletesTheFile) {
  // Wider than a JPEG can be: libjpeg refuses it once the file is open.
  mwtest::DibBytes wide(65520, 1, 24);
  const std::string file = dir_ + "/wide.jpg";
  // libjpeg's standard error handler ends the process; getting a result back at all shows that the
  // error returns to the caller.
  EXPECT_EQ(mw_jpeg_write_dib(file.c_str(), wide.header.data(), wide.bits.data(), 75), MW_SNAP_FAILED);
  EXPECT_FALSE(fs::exists(file));
  char *path = nullptr;
  EXPECT_EQ(mw_jpeg_snapshot(wide.header.data(), wide.bits.data(), 75, &path), MW_SNAP_FAILED);
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(entries(dir_), 0u);
  // A depth the conversion does not know makes no file either.
  mwtest::DibBytes odd(8, 8, 2);
  EXPECT_EQ(mw_jpeg_write_dib(file.c_str(), odd.header.data(), odd.bits.data(), 75), MW_SNAP_FAILED);
  EXPECT_FALSE(fs::exists(file));
  // And the writer still works after the error.
  mwtest::DibBytes fine = quadrants(24);
  // Uses the same name as the failed calls. An existing file is refused, so success also shows
  // that they left none.
  EXPECT_EQ(mw_jpeg_write_dib(file.c_str(), fine.header.data(), fine.bits.data(), 75), MW_SNAP_OK);
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(SnapshotJpeg, AnExistingFileIsNeitherFollowedNorOverwritten) {
  const std::string target = dir_ + "/kept.txt";
  std::ofstream(target) << "kept";
  const std::string link = dir_ + "/planted.jpg";
  fs::create_symlink(target, link);
  mwtest::DibBytes dib = quadrants(24);
  EXPECT_EQ(mw_jpeg_write_dib(target.c_str(), dib.header.data(), dib.bits.data(), 75), MW_SNAP_FAILED);
  // Following the link would open kept.txt for writing, so the refusal has to apply to the link
  // itself.
  EXPECT_EQ(mw_jpeg_write_dib(link.c_str(), dib.header.data(), dib.bits.data(), 75), MW_SNAP_FAILED);
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "kept");
  // A failed write deletes its own file elsewhere in these tests; here it must not delete what it
  // did not create.
  EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace

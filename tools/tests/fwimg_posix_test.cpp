// fwimg against ImageMagick: the same files the image cache reads, written
// by the tests, come out of fwimg pixel-equal to what ImageMagick's compare
// reads from them (JPEGs within 40 dB PSNR), and -i tells frames, loops and
// delays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/tests/support/test_support.h"
#include "fw_test_paths.h"
#include "platform/images/tests/image_fixtures.h"

namespace {

namespace im = fw::test::images;

// The output holds the error messages as well, which the refusal tests compare word for word.
fw::test::RunResult fwimg(const std::vector<std::string> &args) {
  return fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwimg"), args, fw::test::RunOptions{});
}

// ImageMagick's compare: the metric's value (its standard error), or "" when
// compare is not installed.
std::string compare(const std::string &metric, const std::string &a, const std::string &b,
                    const std::string &options = "") {
  if (std::system("command -v compare >/dev/null 2>&1") != 0) return "";
  // The shell takes the arguments after its command text as $0 and $1, so the two paths stay whole
  // even with spaces in them. The options and the metric are pasted into the command itself and
  // are split into words there.
  fw::test::RunOptions opt;
  // Alpha is not compared: the readers drop it, as the driver draws opaque.
  return fw::test::run_program(
             "/bin/sh",
             {"-c", "compare -alpha off " + options + " -metric " + metric + " \"$0\" \"$1\" null: 2>&1", a, b}, opt)
      .output;
}

class Fwimg : public ::testing::Test {
 protected:
  fw::test::TempDir dir{"fwimg"};
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so without compare every test of this
    // fixture is skipped, including the one on refused files, which never calls it.
    if (std::system("command -v compare >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's compare is missing";
  }
};

TEST_F(Fwimg, LosslessFilesArePixelEqualToImageMagicksReading) {
  // A width of 29 makes BMP rows need padding to a multiple of 4 bytes at every depth but 32 bits:
  // at 24 bits a row is 87 bytes, stored as 88. A reader that forgets the padding shifts each
  // following row.
  const im::Rgb rgb = im::pattern(29, 13);
  // Sixteen colours just fit 4 bits a pixel, while 200 need the full 8.
  const im::Indexed pal = im::indexed_pattern(29, 13, 16), pal256 = im::indexed_pattern(29, 13, 200);
  // Each case makes its own input from the shared patterns. The lambdas capture nothing, which is
  // what lets them convert to this plain function pointer; a new case must keep to that.
  struct Case {
    const char *file;
    bool (*make)(const std::string &, const im::Rgb &, const im::Indexed &, const im::Indexed &);
  };
  const Case cases[] = {
      {"one.bmp", [](auto &p, auto &, auto &i, auto &) { return im::write_file(p, im::bmp(1, im::indexed_pattern(29, 13, 2), {})); }},
      {"four.bmp", [](auto &p, auto &, auto &i, auto &) { return im::write_file(p, im::bmp(4, i, {})); }},
      {"eight.bmp", [](auto &p, auto &, auto &, auto &j) { return im::write_file(p, im::bmp(8, j, {})); }},
      {"top-down.bmp", [](auto &p, auto &r, auto &i, auto &) { return im::write_file(p, im::bmp(24, i, r, true)); }},
      {"rgb.bmp", [](auto &p, auto &r, auto &i, auto &) { return im::write_file(p, im::bmp(24, i, r)); }},
      {"rgbx.bmp", [](auto &p, auto &r, auto &i, auto &) { return im::write_file(p, im::bmp(32, i, r)); }},
      {"interlaced.gif",
       [](auto &p, auto &, auto &, auto &j) {
         im::GifFrame f{j};
         f.interlaced = true;
         return im::write_file(p, im::gif(29, 13, {f}));
       }},
      {"thirty-two.gif",
       [](auto &p, auto &, auto &, auto &) {
         return im::write_file(p, im::gif(29, 13, {im::GifFrame{im::indexed_pattern(29, 13, 32)}}));
       }},
      {"rgb.png", [](auto &p, auto &r, auto &, auto &) { return im::png(p, r, {}); }},
      {"sixteen.png", [](auto &p, auto &r, auto &, auto &) { return im::png(p, r, {PNG_COLOR_TYPE_RGB, 16}); }},
      {"grey-alpha.png", [](auto &p, auto &r, auto &, auto &) { return im::png(p, r, {PNG_COLOR_TYPE_GRAY_ALPHA, 8}); }},
      {"palette-trns.png",
       [](auto &p, auto &r, auto &i, auto &) { return im::png(p, r, {PNG_COLOR_TYPE_PALETTE, 8, true}, &i); }},
      {"logo.JPEG.gif", [](auto &p, auto &, auto &i, auto &) { return im::write_file(p, im::gif(29, 13, {im::GifFrame{i}})); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    // The suffix is added to the whole name, so rgb.bmp gives rgb.bmp.out.bmp and the output never
    // overwrites an input that is a BMP itself.
    const std::string in = dir / c.file, out = dir / (std::string(c.file) + ".out.bmp");
    ASSERT_TRUE(c.make(in, rgb, pal, pal256));
    const auto r = fwimg({in, out});
    ASSERT_EQ(r.status, 0) << r.output;
    // AE is the number of pixels that differ, so "0" means an exact match.
    EXPECT_EQ(compare("AE", in, out), "0");
  }
}

TEST_F(Fwimg, JpegsAreWithinFortyDecibels) {
  for (const bool progressive : {false, true}) {
    for (const bool grey : {false, true}) {
      SCOPED_TRACE(std::string(progressive ? "progressive" : "baseline") + (grey ? " grey" : ""));
      const std::string in = dir / "p.jpg", out = dir / "p.bmp";
      ASSERT_TRUE(im::jpeg(in, im::pattern(64, 48), progressive, grey, 95, false));
      const auto r = fwimg({in, out});
      ASSERT_EQ(r.status, 0) << r.output;
      const std::string psnr = compare("PSNR", in, out);
      ASSERT_FALSE(psnr.empty());
      // Identical images have no error to measure and compare prints inf for them. Any other text
      // that is not a number, such as an error message, becomes 0 in atof and fails the limit of
      // 40.
      if (psnr != "inf") {
        EXPECT_GE(std::atof(psnr.c_str()), 40.0) << psnr;
      }
    }
  }
}

// With chroma subsampling the reader's plain upsampling (fancy upsampling
// off, as the driver's JPEG reader must read) differs from ImageMagick's
// default reading by some 36 dB, whatever the DCT method; ImageMagick told
// to read the same way gives the same pixels.
TEST_F(Fwimg, SubsampledJpegsArePixelEqualToAPlainUpsamplingReading) {
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const std::string in = dir / "s.jpg", out = dir / "s.bmp";
    // Neither 61 nor 37 is a multiple of the 8-pixel JPEG block, so the blocks at the right and
    // bottom edges are only partly used.
    ASSERT_TRUE(im::jpeg(in, im::pattern(61, 37), progressive, false, 90, true));
    const auto r = fwimg({in, out});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(compare("AE", in, out, "-define jpeg:fancy-upsampling=off"), "0");
  }
}

TEST_F(Fwimg, FramesLoopsAndDelays) {
  std::vector<im::GifFrame> frames;
  for (int i = 0; i < 3; ++i) {
    im::Indexed p = im::indexed_pattern(12, 8, 8);
    // Moves each palette index on by the frame's number, wrapping at 8 colours (in frame 1, index
    // 7 becomes 0). The frames thus differ, and a wrong one taken by -f shows up in the
    // comparison.
    for (auto &v : p.index) v = static_cast<unsigned char>((v + i) % 8);
    im::GifFrame f{p};
    // GIF delays are in hundredths of a second and fwimg prints milliseconds: 10 becomes 100 and
    // 25 becomes 250. A delay of 0 is expected as 100 too, not as 0.
    f.delay = i == 0 ? 0 : i == 1 ? 10 : 25;
    frames.push_back(f);
  }
  const std::string in = dir / "anim.gif";
  ASSERT_TRUE(im::write_file(in, im::gif(12, 8, frames, 2)));
  auto r = fwimg({"-i", in});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "width 12\nheight 8\nframes 3\nloops 2\ndelays 100 100 250\n");
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const std::string out = dir / ("f" + std::to_string(n) + ".bmp");
    r = fwimg({"-f", std::to_string(n), in, out});
    ASSERT_EQ(r.status, 0) << r.output;
    // A number in brackets after the name makes ImageMagick read that frame only, counted from 0
    // as -f does. Each frame covers the whole 12 by 8 canvas, so nothing of an earlier frame shows
    // through.
    EXPECT_EQ(compare("AE", in + "[" + std::to_string(n) + "]", out), "0");
  }
  // The frames are 0 to 2, so 3 is the first number past the end.
  r = fwimg({"-f", "3", in, dir / "none.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "fwimg: " + in + ": no such frame\n");
}

TEST_F(Fwimg, RefusedFilesEndWithOneAndTheReason) {
  const std::string junk = dir / "junk.png";
  // Nothing in these 64 bytes points to PNG, so the format named in the message can only come from
  // the file's name.
  ASSERT_TRUE(im::write_file(junk, im::Bytes(64, 'x')));
  auto r = fwimg({junk, dir / "o.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "fwimg: " + junk + ": not a PNG file\n");
  const std::string wide = dir / "wide.png";
  // The file has a header but no pixels, and the expected message is about the dimensions, so a
  // width of 40000 has to be refused before any pixel data is asked for.
  ASSERT_TRUE(im::write_file(wide, im::png_header_only(40000, 2)));
  r = fwimg({"-i", wide});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "fwimg: " + wide + ": bad or too big PNG dimensions\n");
  r = fwimg({"-i", dir / "missing.gif"});
  EXPECT_EQ(r.status, 1);
  // An unknown option and a missing file argument are both usage errors, with 2 instead of the 1
  // for a file that cannot be read.
  EXPECT_EQ(fwimg({"-x"}).status, 2);
  EXPECT_EQ(fwimg({"-i"}).status, 2);
}

}  // namespace

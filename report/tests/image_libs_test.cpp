// The PNG and JPEG readers on files written with libpng and libjpeg, in
// both builds (the Windows build's libraries are cross-built from the same
// sources), and the JPEG writer.
#if FW_HAVE_IMAGE_LIBS
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// libjpeg's header needs size_t and FILE first.
#include <jpeglib.h>

#include "report/engine/helpers.h"
#include "report/output/image_readers.h"
#include "report/tests/picture_texts.h"
#include "report/tests/report_fixture.h"
// After the engine's headers: on Windows it brings the system's macros.
#include "foundation/tests/support/test_support.h"

namespace fwreport {
namespace {

using Bytes = std::vector<unsigned char>;

// Gives each test a temporary directory, so that the readers work on real files by path.
class ImageLibsTest : public ReportTest {
 protected:
  std::string write(const std::string &name, const Bytes &bytes) {
    const std::string path = dir_ / name;
    // The stream is a temporary, so the file is flushed and closed before the path is returned.
    // Binary mode keeps Windows from changing line-feed bytes.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(bytes.size()));
    return path;
  }
  fw::test::TempDir dir_{"rwimglibs"};
};

// Writes 8-bit samples packed without row padding, so the caller must supply width * height *
// channels bytes. It returns void because the ASSERT macros need that.
void png_write(const std::string &path, int width, int height, int colour_type, const Bytes &samples) {
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colour_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Every type other than RGBA and GRAY counts as three channels, so pass only those two or RGB:
  // with another type the row offsets would be wrong.
  const int channels = colour_type == PNG_COLOR_TYPE_RGBA ? 4 : colour_type == PNG_COLOR_TYPE_GRAY ? 1 : 3;
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(samples.data() + static_cast<size_t>(y * width * channels)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

TEST_F(ImageLibsTest, PngBecomesRawRedGreenBlue) {
  struct Case {
    int type;
    Bytes samples;
    std::vector<Rgb> want;
  };
  // Alpha is dropped, not blended: the pixel 10, 20, 30 keeps its colour even with alpha 0. A grey
  // sample is repeated in all three channels.
  const std::vector<Case> cases = {
      {PNG_COLOR_TYPE_RGB, {10, 20, 30, 40, 50, 60}, {{10, 20, 30}, {40, 50, 60}}},
      {PNG_COLOR_TYPE_RGBA, {10, 20, 30, 0, 40, 50, 60, 255}, {{10, 20, 30}, {40, 50, 60}}},
      {PNG_COLOR_TYPE_GRAY, {7, 200}, {{7, 7, 7}, {200, 200, 200}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    const std::string path = dir_ / "p.png";
    // A failed ASSERT in the helper only leaves the helper. The wrapper stops the test too, so
    // that no half-written file is read.
    ASSERT_NO_FATAL_FAILURE(png_write(path, 2, 1, c.type, c.samples));
    rw_pixmap_text t = rw_png_read(path.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t[0], "2 1 0 1");
    EXPECT_EQ(pixels_of(t), c.want);
    rw_pixmap_text_free(t);
  }
  // The file starts like a PNG but breaks off within the signature, so the reader must return
  // null.
  EXPECT_EQ(rw_png_read(write("not.png", {0x89, 'P', 'N', 'G', 1, 2, 3, 4}).c_str()), nullptr);
}

void jpeg_write(const std::string &path, int width, int height, bool grey, const Bytes &samples) {
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct c{};
  jpeg_error_mgr e{};
  // The error manager must be set before the compressor is created, because creation can already
  // report errors.
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input colour space, so that is set first; the quality comes after,
  // or the defaults would overwrite it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  const int n = grey ? 1 : 3;
  // jpeg_write_scanlines advances next_scanline itself, which both ends the loop and selects the
  // next row.
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + c.next_scanline * static_cast<unsigned>(width * n));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

TEST_F(ImageLibsTest, JpegIsQuantisedToItsColourMap) {
  const int w = 16, h = 16;
  Bytes grey, colour;
  for (int i = 0; i < w * h; ++i) {
    // Each row climbs from 0 in the first column to 15 * 16 = 240 in the last, and all rows are
    // the same.
    grey.push_back(static_cast<unsigned char>(i % w * 16));
    colour.insert(colour.end(), {200, 30, 40});
  }
  {
    SCOPED_TRACE("grey");
    ASSERT_NO_FATAL_FAILURE(jpeg_write(dir_ / "grey.jpg", w, h, true, grey));
    rw_pixmap_text t = rw_jpeg_read((dir_ / "grey.jpg").c_str());
    ASSERT_NE(t, nullptr);
    const Head hd = head_of(t);
    ASSERT_GT(hd.colours, 1);
    EXPECT_LE(hd.colours, 256);
    for (int i = 1; i <= hd.colours; ++i) {
      // The search starts after the pixel characters, since these could themselves look like the
      // colour key. Adding 4 skips " c #" and lands on the first hex digit; equal pairs for red,
      // green and blue mean grey.
      const char *hex = std::strstr(t[i] + hd.cpp, " c #") + 4;  // past the colour's own characters
      EXPECT_EQ(std::string(hex, 2), std::string(hex + 2, 2)) << t[i];
      EXPECT_EQ(std::string(hex, 2), std::string(hex + 4, 2)) << t[i];
    }
    const std::vector<Rgb> px = pixels_of(t);
    // The margin of 24 allows for JPEG loss and for the reduction to a colour map.
    EXPECT_NEAR(px[0].r, 0, 24);
    EXPECT_NEAR(px[w - 1].r, 240, 24);
    rw_pixmap_text_free(t);
  }
  {
    SCOPED_TRACE("one colour");
    ASSERT_NO_FATAL_FAILURE(jpeg_write(dir_ / "red.jpg", w, h, false, colour));
    rw_pixmap_text t = rw_jpeg_read((dir_ / "red.jpg").c_str());
    ASSERT_NE(t, nullptr);
    // One pass quantises to a fixed colour cube and dithers: the picture's
    // average keeps the colour.
    const std::vector<Rgb> px = pixels_of(t);
    ASSERT_EQ(px.size(), static_cast<size_t>(w * h));
    double r = 0, g = 0, b = 0;
    for (const Rgb &p : px) {
      r += p.r;
      g += p.g;
      b += p.b;
    }
    EXPECT_NEAR(r / (w * h), 200, 12);
    EXPECT_NEAR(g / (w * h), 30, 12);
    EXPECT_NEAR(b / (w * h), 40, 12);
    rw_pixmap_text_free(t);
  }
  EXPECT_EQ(rw_jpeg_read(write("not.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0}).c_str()), nullptr);
}

// A JPEG whose frame header declares more pixels than a picture may have is
// refused before anything is decoded.
TEST_F(ImageLibsTest, JpegOverThePixelLimitIsRefused) {
  ASSERT_NO_FATAL_FAILURE(jpeg_write(dir_ / "small.jpg", 8, 8, true, Bytes(64, 128)));
  std::ifstream in(dir_ / "small.jpg", std::ios::binary);
  // The extra parentheses make this a variable; without them it would declare a function.
  Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t sof = 0;
  // The search starts after the two-byte start marker, so 0 can mean not found, and the bound
  // keeps the writes up to sof + 8 inside the file.
  for (size_t i = 2; i + 9 < b.size() && !sof; ++i)
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC1)) sof = i;
  ASSERT_NE(sof, 0u);
  // The marker takes two bytes, the segment length two and the sample precision one, so the height
  // starts at offset 5 and the width at 7, high byte first: 0x4000 is 16384.
  b[sof + 5] = 0x40;  // height 16384
  b[sof + 6] = 0x00;
  b[sof + 7] = 0x40;  // width 16384
  b[sof + 8] = 0x00;
  EXPECT_EQ(rw_jpeg_read(write("huge.jpg", b).c_str()), nullptr);
  // Null alone could come from any decoding failure. The dimensions in the message show that the
  // size was the reason.
  EXPECT_NE(std::string(rw_image_error()).find("16384 x 16384"), std::string::npos) << rw_image_error();
}

}  // namespace
}  // namespace fwreport
#endif

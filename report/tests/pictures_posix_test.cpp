// Pictures in report output: the format screen's image cache, a picture as
// PostScript image data, BMP and JPEG files (the JPEG checked with
// ImageMagick's identify), palette pictures expanded, and a stored chart
// converted to EPS and placed on a PostScript page.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/chart_render.h"
#include "foundation/os/os.h"
#include "platform/chart_engine/chart_engine.h"
#include "report/engine/format.h"
#include "report/engine/screen_tree.h"
#include "report/engine/helpers.h"
#include "report/output/image_readers.h"
#include "report/output/pictures.h"
#include "report/tests/report_fixture.h"
#include "foundation/tests/support/test_support.h"

namespace fwreport {
namespace {

using Bytes = std::vector<unsigned char>;

// Reads in binary mode to the end of the file. A path that can't be opened gives an empty vector
// rather than an error, so callers check the size before they index.
Bytes bytes_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string tool(const std::string &name) { return fw::test::find_on_path(name); }

// A 24-bit picture of width x height, pixel i being {i, 2i, 3i}.
rw_pixmap *picture24(int width, int height) {
  auto *p = static_cast<rw_pixmap *>(rw_malloc(sizeof(rw_pixmap)));
  p->width = width;
  p->height = height;
  p->bits = 24;
  p->row_bytes = width * 3;
  p->pixels = static_cast<unsigned char *>(rw_malloc(static_cast<size_t>(width * height * 3)));
  for (int i = 0; i < width * height; ++i) {
    // The channels are 10, 20 and 30 times i, cut to a byte: in a 5 x 3 picture pixel 10 has blue
    // 300, stored as 44. Up to i = 8 nothing wraps, which keeps the grey values of the 3 x 2
    // picture exact. Rows have no padding, so i runs straight across them.
    p->pixels[i * 3] = static_cast<unsigned char>(i * 10);
    p->pixels[i * 3 + 1] = static_cast<unsigned char>(i * 20);
    p->pixels[i * 3 + 2] = static_cast<unsigned char>(i * 30);
  }
  return p;
}

// A small GIF of one colour (literal codes only).
Bytes gif_bytes(unsigned char red) {
  // The picture is 2 x 1 and both pixels use the first palette entry, whose red is the parameter.
  // Reading one pixel back therefore tells which bytes a file held when it was loaded.
  return {'G', 'I', 'F', '8', '7', 'a', 2, 0, 1, 0, 0x80, 0, 0, red, 0, 0, 0, 0, 0, ',', 0, 0, 0, 0, 2, 0, 1, 0, 0,
          2, 2, 0x04, 0x0A, 0, ';'};
}

class PicturesTest : public FormatScreensTest {
 protected:
  void SetUp() override {
    FormatScreensTest::SetUp();
    // A fatal failure inside open_screens would only leave that function; the macro makes it end
    // SetUp too, and the test body is then not run.
    ASSERT_NO_FATAL_FAILURE(open_screens());
  }
  std::string write(const std::string &name, const Bytes &b) {
    const std::string path = dir_ / name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the path is returned. Writing an existing name replaces its content, which the cache
    // test uses to repair a file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), static_cast<long>(b.size()));
    return path;
  }
  fw::test::TempDir dir_{"rwpict"};
};

TEST_F(PicturesTest, OneNameSharesOnePictureAndAFailedReadIsTriedAgain) {
  const rw_handle format = rw_format_open("layout_text", 0, 0);
  ASSERT_NE(format, 0);
  scr_record *screen = exe_current_screen();
  ASSERT_NE(rw_format_image_cache(screen), nullptr);
  const std::string good = write("good.gif", gif_bytes(200));
  const std::string broken = write("broken.gif", {'G', 'I', 'F', '8', '7', 'a'});
  rwd_image_data *a = rwd_image_load_named(screen, good.c_str());
  rwd_image_data *b = rwd_image_load_named(screen, good.c_str());
  ASSERT_NE(a, nullptr);
  // Equal pointers, not just equal pixels, show that the second load came from the cache.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->cache_owner, screen);
  ASSERT_EQ(a->image->width, 2);
  unsigned char rgb[3];
  rwd_pixmap_pixel(a->image, 1, 0, rgb);
  EXPECT_EQ(rgb[0], 200);
  rwd_image_data *failed = rwd_image_load_named(screen, broken.c_str());
  ASSERT_NE(failed, nullptr);
  // A failed read still returns image data, with a picture of width 0; callers can't take a
  // non-null result as success.
  EXPECT_EQ(failed->image->width, 0);
  // The export name serves as a mark on this image: finding it again after the reload shows that
  // the entry was neither replaced nor reset.
  rwd_image_set_export_name(a, "img1.jpg");
  // Repaired, the file is read anew; the other image stays as it was.
  write("broken.gif", gif_bytes(90));
  rwd_image_data *again = rwd_image_load_named(screen, broken.c_str());
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->image->width, 2);
  rwd_pixmap_pixel(again->image, 0, 0, rgb);
  EXPECT_EQ(rgb[0], 90);
  EXPECT_EQ(rwd_image_load_named(screen, good.c_str()), a);
  EXPECT_STREQ(rwd_image_export_name(a), "img1.jpg");
  EXPECT_EQ(rwd_image_export_name(again), nullptr);
  // An object of cached image data leaves it to the cache.
  rwd_output_object o{};
  o.flags = RWD_CLASS_IMAGE;
  o.class_data = a;
  // The object is on the stack, so the call may release only what it holds, and here not even
  // that, because the image data has a cache owner.
  rwd_object_free(&o);
  EXPECT_EQ(rwd_image_load_named(screen, good.c_str()), a);
  rw_format_close(format);
}

TEST_F(PicturesTest, PostScriptDataIsTheGreyOfEachPixel) {
  rw_pixmap *p = picture24(3, 2);
  char *buffer = nullptr;
  size_t size = 0;
  // open_memstream sets buffer and size reliably only after a flush or close, hence fclose before
  // the comparison. The buffer comes from malloc and goes back through free, not rw_free.
  FILE *f = open_memstream(&buffer, &size);
  ASSERT_EQ(rwd_picture_ps_data(p, f), 0);
  rw_pixmap empty{};
  // An empty pixmap succeeds too and writes just "dummypic", which is why that word ends the first
  // expected text and is absent from the second.
  ASSERT_EQ(rwd_picture_ps_data(&empty, f), 0);
  std::fclose(f);
  // Grey = (r + g + b) / 3 = 20 * i.
  EXPECT_EQ(std::string(buffer, size),
            "/rwpixmapbuf 3 string def\n3 2 8 [3 0 0 -2 0 0]\n{rwpixmapbuf  readstring} image\n"
            "\n0014283c5064dummypic\n");
  std::free(buffer);
  rwd_picture_free(p);
  // The plain average truncates: {1, 1, 0} is 0 and {255, 255, 254} is 254.
  p = picture24(2, 1);
  const unsigned char pixels[6] = {1, 1, 0, 255, 255, 254};
  std::copy(pixels, pixels + 6, p->pixels);
  f = open_memstream(&buffer, &size);
  ASSERT_EQ(rwd_picture_ps_data(p, f), 0);
  std::fclose(f);
  EXPECT_EQ(std::string(buffer, size),
            "/rwpixmapbuf 2 string def\n2 1 8 [2 0 0 -1 0 0]\n{rwpixmapbuf  readstring} image\n\n00fe");
  std::free(buffer);
  rwd_picture_free(p);
}

TEST_F(PicturesTest, BmpRowsArePaddedAndReadBack) {
  rwd_image_data data{};
  data.image = picture24(5, 3);
  const std::string path = dir_ / "five.bmp";
  ASSERT_EQ(rwd_picture_bmp(&data, path.c_str()), 0);
  const Bytes b = bytes_of(path);
  // A row is 5 * 3 = 15 bytes, padded to a multiple of four: 16. Three rows and 54 bytes of
  // headers make 102, which the size field in the header must repeat.
  ASSERT_EQ(b.size(), 16u * 3 + 54);
  EXPECT_EQ(b[2] | (b[3] << 8), 16 * 3 + 54);
  // The bottom row first, blue-green-red, one pad byte.
  EXPECT_EQ(b[54], static_cast<unsigned char>(10 * 30));
  EXPECT_EQ(b[56], static_cast<unsigned char>(10 * 10));
  EXPECT_EQ(b[54 + 15], 0);
  rw_pixmap_text t = rw_bmp_read(path.c_str());
  ASSERT_NE(t, nullptr);
  rw_pixmap back{};
  ASSERT_EQ(rw_pixmap_from_text(t, &back), 0);
  // 45 is 5 * 3 pixels of three bytes: the reader has dropped the padding and restored the
  // top-down, red-first order.
  EXPECT_EQ(std::memcmp(back.pixels, data.image->pixels, 45), 0);
  rw_free(back.pixels);
  rw_pixmap_text_free(t);
  rwd_picture_free(data.image);
}

TEST_F(PicturesTest, FourBitPictureExpandsToRedGreenBlue) {
  auto *p = static_cast<rw_pixmap *>(rw_malloc(sizeof(rw_pixmap)));
  p->width = 3;
  p->height = 2;
  p->bits = 4;
  // Three 4-bit pixels take 12 bits, so a row fills two bytes and its last half byte is unused.
  p->row_bytes = 2;
  p->ncolors = 16;
  p->palette = static_cast<unsigned char *>(rw_malloc(64));
  // Palette entries are four bytes apart and only the first byte, red, is set here, so the test
  // compares reds alone.
  for (int i = 0; i < 16; ++i) p->palette[i * 4] = static_cast<unsigned char>(i * 16);
  p->pixels = static_cast<unsigned char *>(rw_malloc(4));
  const unsigned char px[4] = {0x12, 0x30, 0xF0, 0xE0};
  std::memcpy(p->pixels, px, 4);
  // Expansion works in place: the same struct gets new pixels, row size and depth, and loses its
  // palette.
  ASSERT_EQ(rwd_picture_expand(p), 0);
  EXPECT_EQ(p->bits, 24);
  EXPECT_EQ(p->ncolors, 0);
  EXPECT_EQ(p->row_bytes, 9);
  EXPECT_EQ(p->palette, nullptr);
  std::vector<int> reds;
  for (int i = 0; i < 6; ++i) reds.push_back(p->pixels[i * 3]);
  // The high half of a byte is the left pixel. 0x12 0x30 gives indexes 1, 2, 3 and 0xF0 0xE0 gives
  // 15, 0, 14; times 16 these are the reds.
  EXPECT_EQ(reds, (std::vector<int>{16, 32, 48, 240, 0, 224}));
  rwd_picture_free(p);
}

TEST_F(PicturesTest, JpegFileIsReadByIdentify) {
  rw_pixmap *p = picture24(7, 5);
  const std::string path = dir_ / "p.jpg";
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // An empty pixmap is refused before a byte is written: the file read
  // below holds the picture alone.
  rw_pixmap empty{};
  EXPECT_EQ(rwd_picture_jpeg(&empty, f), -1);
  ASSERT_EQ(rwd_picture_jpeg(p, f), 0);
  // Closing flushes the file, which identify, a separate process, could otherwise find incomplete.
  std::fclose(f);
  rwd_picture_free(p);
  const std::string identify = tool("identify");
  // The skip comes after the writing, so the writer's return values are checked even where
  // identify is absent.
  if (identify.empty()) GTEST_SKIP() << "ImageMagick is not installed (scripts/install-deps.sh)";
  const auto r = fw::test::run_program(identify, {"-format", "%m %w %h %Q", path});
  EXPECT_EQ(r.status, 0) << r.output;
  // The fields are format, width, height and the quality identify estimates, so a change of the
  // writer's quality shows up here.
  EXPECT_EQ(r.output, "JPEG 7 5 90");
}

}  // namespace
}  // namespace fwreport

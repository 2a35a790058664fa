// The image cache on the window system: transparent frames drawn over a
// background, animations stepped by their window timers, bitmaps made from
// images and wallpaper blits.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/tests/support/test_support.h"
#include "mswin/images/mw_images.h"
#include "mswin/tests/dib_canvas.h"
#include "platform/images/tests/image_fixtures.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/property_ids.h"

namespace {

namespace im = fw::test::images;

using Canvas = fw::test::DibCanvas;

uint32_t rgb(const std::array<unsigned char, 3> &c) { return c[0] << 16 | c[1] << 8 | c[2]; }

class ImageCacheWin : public ::testing::Test {
 protected:
  fw::test::TempDir dir{"img-win"};
  void SetUp() override { mw_image_readers_start(); }
  void TearDown() override {
    EXPECT_EQ(img_cache_first(), nullptr);
    mw_image_readers_free();
  }
  std::string write(const std::string &name, const im::Bytes &b) {
    const std::string path = dir / name;
    EXPECT_TRUE(im::write_file(path, b));
    return path;
  }
};

// Transparent pixels leave the background; the others show their colour;
// the colour table is the same after drawing.
TEST_F(ImageCacheWin, TransparentFrameOverAFilledBackground) {
  im::GifFrame f{im::indexed_pattern(8, 6, 4)};
  f.transparent = true;
  f.transparent_index = 2;
  f.delay = 10;
  img_cache_entry *e = img_load(write("t.gif", im::gif(8, 6, {f})).c_str(), 0);
  ASSERT_NE(e, nullptr);
  const size_t size = img_mem_size(e->data);
  const auto *data = static_cast<const unsigned char *>(img_lock_bits(e, nullptr));
  const std::vector<unsigned char> before(data, data + size);
  img_unlock_bits(e);
  Canvas c(8, 6, 0x3366CC);
  const int rect[4] = {0, 0, 8, 6};
  img_draw(c.dc, nullptr, rect, e);
  int transparent = 0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const int index = f.picture.index[static_cast<size_t>(y) * 8 + x];
      const uint32_t want = index == 2 ? 0x3366CC : rgb(f.picture.colours[static_cast<size_t>(index)]);
      transparent += index == 2;
      EXPECT_EQ(c.pixel(x, y), want) << x << "," << y;
    }
  EXPECT_GT(transparent, 0);
  data = static_cast<const unsigned char *>(img_lock_bits(e, nullptr));
  EXPECT_EQ(std::vector<unsigned char>(data, data + size), before);
  img_unlock_bits(e);
  img_release(e, nullptr);
}

LRESULT CALLBACK plain_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// The window timer moves the frames: a loop count of 1 runs the three
// frames twice and stops on the last, its timer gone.
TEST_F(ImageCacheWin, AnimationAdvancesOnItsWindowTimer) {
  std::vector<im::GifFrame> frames;
  for (int i = 0; i < 3; ++i) {
    im::GifFrame f{im::indexed_pattern(4, 4, 4)};
    f.delay = 0;
    frames.push_back(f);
  }
  img_cache_entry *e = img_load(write("a.gif", im::gif(4, 4, frames, 1)).c_str(), 0);
  ASSERT_NE(e, nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = plain_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ImgAnimTest";
  RegisterClassA(&wc);
  HWND w = CreateWindowA("ImgAnimTest", "", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(img_animate(e, w), 1);
  img_animation *a = e->animations;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->timer, 1);
  std::vector<int> seen{a->frame};
  MSG msg;
  while (a->timer && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    DispatchMessageA(&msg);
    if (seen.back() != a->frame || (msg.message == WM_TIMER && a->timer)) seen.push_back(a->frame);
  }
  EXPECT_EQ(a->frame, 2);
  EXPECT_EQ(a->runs, 1);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1, 2}));
  img_release(e, w);
  DestroyWindow(w);
}

// A bitmap in the image's own size or another; the image is released again.
TEST_F(ImageCacheWin, BitmapsFromImages) {
  const im::Rgb p = im::pattern(6, 4);
  const std::string path = write("b.bmp", im::bmp(24, {}, p));
  HBITMAP own = static_cast<HBITMAP>(img_load_bitmap(path.c_str()));
  ASSERT_NE(own, nullptr);
  BITMAP bm{};
  GetObjectA(own, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 6);
  EXPECT_EQ(bm.bmHeight, 4);
  HBITMAP twice = static_cast<HBITMAP>(img_to_bitmap(12, 0, path.c_str()));
  ASSERT_NE(twice, nullptr);
  GetObjectA(twice, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 12);
  EXPECT_EQ(bm.bmHeight, 4);
  EXPECT_EQ(img_cache_first(), nullptr);
  EXPECT_EQ(img_to_bitmap(0, 0, (dir / "none.bmp").c_str()), nullptr);
  // An image of no width (a GIF's screen 0 wide) gives no bitmap in its own
  // size, and its use count is what it was.
  const std::string flat = write("flat.gif", im::gif(0, 4, {im::GifFrame{im::indexed_pattern(4, 4, 4)}}));
  img_cache_entry *e = img_load(flat.c_str(), 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->width, 0);
  EXPECT_EQ(img_to_bitmap(0, 0, flat.c_str()), nullptr);
  EXPECT_EQ(e->uses, 1);
  HBITMAP sized = static_cast<HBITMAP>(img_to_bitmap(4, 4, flat.c_str()));
  EXPECT_NE(sized, nullptr);
  EXPECT_EQ(e->uses, 1);
  DeleteObject(sized);
  img_release(e, nullptr);
  EXPECT_EQ(img_cache_first(), nullptr);
  // Centred and tiled into a canvas bigger than the bitmap.
  Canvas centred(10, 8, 0), tiled(10, 8, 0);
  const int rect[4] = {0, 0, 10, 8}, scroll[2] = {0, 0};
  img_blit_bitmap(own, scroll, rect, centred.dc, 1);
  img_blit_bitmap(own, scroll, rect, tiled.dc, 0);
  auto colour = [&](int x, int y) { return rgb({p.at(x, y)[0], p.at(x, y)[1], p.at(x, y)[2]}); };
  EXPECT_EQ(centred.pixel(0, 0), 0u);
  EXPECT_EQ(centred.pixel(2, 2), colour(0, 0));
  EXPECT_EQ(centred.pixel(7, 5), colour(5, 3));
  EXPECT_EQ(tiled.pixel(0, 0), colour(0, 0));
  EXPECT_EQ(tiled.pixel(7, 5), colour(1, 1));
  EXPECT_EQ(tiled.pixel(9, 7), colour(3, 3));
  DeleteObject(own);
  DeleteObject(twice);
}

// Without the outside reader DLL beside the program no "tif" reader is
// there: a TIFF name finds nothing, a BMP named .tif is still read by the
// others.
TEST_F(ImageCacheWin, NoOutsideReaderWithoutItsDll) {
  const std::string path = write("x.tif", im::bmp(24, {}, im::pattern(3, 3)));
  img_cache_entry *e = img_load(path.c_str(), 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->width, 3);
  img_release(e, nullptr);
  EXPECT_EQ(img_load("CON", 0), nullptr);
  EXPECT_EQ(img_load("\\\\.\\pipe\\pictures", 0), nullptr);
}

// Shrinking a picture: the application's old_bitmap_colors option chooses
// black-on-white stretching, which keeps a black column (the columns are
// and-ed together); otherwise colour on colour.
TEST_F(ImageCacheWin, OldBitmapColorsKeepBlackWhenShrinking) {
  im::Rgb p{8, 1, im::Bytes(8 * 3, 255)};
  for (int i = 0; i < 3; ++i) p.px[3 * 3 + i] = 0;  // one column black
  img_cache_entry *e = img_load(write("stripe.bmp", im::bmp(24, {}, p)).c_str(), 0);
  ASSERT_NE(e, nullptr);
  const int rect[4] = {0, 0, 1, 1};
  ASSERT_EQ(register_core_props(), 0);
  struct Case {
    int option;
    int mode;
    uint32_t pixel;
  } cases[] = {{0, COLORONCOLOR, 0xFFFFFF}, {1, BLACKONWHITE, 0x000000}};
  // Colour on colour keeps one column of the eight (which one is the
  // system's choice); black on white keeps the black one whatever it is.
  for (const Case &c : cases) {
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_OLD_BITMAP_COLORS, c.option), 0);
    Canvas canvas(1, 1, 0x808080);
    img_draw(canvas.dc, nullptr, rect, e);
    EXPECT_EQ(GetStretchBltMode(canvas.dc), c.mode) << c.option;
    if (c.mode == BLACKONWHITE) { EXPECT_EQ(canvas.pixel(0, 0), c.pixel) << c.option; }
  }
  ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_OLD_BITMAP_COLORS, 0), 0);
  fw::props::registry_reset();
  fw::props::app_reset();
  img_release(e, nullptr);
}

}  // namespace

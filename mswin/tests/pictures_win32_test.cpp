// Pictures of the driver's windows under Wine: a form's background picture
// (loaded from the form's picture property, tiled or stretched, erased under
// or not, deleted with the form), and on a real desktop the MDI client's
// wallpaper and an animated intro picture (mswin/tests/x11/pictures_shot_test.sh).
// The engine's test fixtures first: the core's key names clash with
// windows.h macros.
#include "pi/tests/pi_fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "executive/screen_open.h"
#include "foundation/hooks/presentation.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/images/mw_images.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_form_picture.h"
#include "mswin/mw_forms.h"
#include "mswin/tests/dib_canvas.h"
#include "mswin/tests/driver_start.h"
#include "pi/access/window_stack.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/pi_records.h"
#include "pi/pi_registry.h"
#include "platform/images/tests/image_fixtures.h"
#include "screen/edits.h"

namespace {

namespace im = fw::test::images;
using Canvas = fw::test::DibCanvas;


// A picture of solid blocks: colour c of `blocks` at (x / block, y / block).
im::Rgb blocks(const std::vector<uint32_t> &colours, int across, int block) {
  const int down = static_cast<int>(colours.size()) / across;
  im::Rgb p{across * block, down * block, im::Bytes(static_cast<size_t>(across * block) * down * block * 3)};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = colours[static_cast<size_t>((y / block) * across + x / block)];
      unsigned char *o = p.px.data() + (static_cast<size_t>(y) * p.width + x) * 3;
      o[0] = static_cast<unsigned char>(c >> 16);
      o[1] = static_cast<unsigned char>(c >> 8);
      o[2] = static_cast<unsigned char>(c);
    }
  return p;
}

constexpr uint32_t kRed = 0xD02010, kGreen = 0x20B030, kBlue = 0x1040C0, kYellow = 0xE0D020;

class MwPictures : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof cwd, cwd);
    old_cwd_ = cwd;
    // Picture names are read as screen texts (colon references expand):
    // plain names found in the working directory.
    SetCurrentDirectoryA(dir_.path().c_str());
    write_pictures();
    // The driver's start-up asks for the intro picture through the layer.
    pi_set_driver_entry(mwtest::refusing_driver);
    ASSERT_TRUE(start(mwtest::refusing_driver, ini()));
    fwtest::define_screen("base", {}, 10, 40);
    for (bool stretched : {false, true}) {
      fwtest::library()[stretched ? "stretched" : "tiled"] = [stretched]() {
        scr_record *s = fwtest::new_screen(10, 40);
        EXPECT_EQ(ext_pi_set(&s->ext, 59, 1, "paper.bmp"), 0);
        const uint8_t flags[4] = {0, 0, 0, static_cast<uint8_t>(stretched ? 0x10 : 0)};  // bit 28: stretch
        EXPECT_EQ(ext_edit_set_keyed(&s->ext, ED_PI, 1, flags, 4), 0);
        return s;
      };
    }
    install_hooks();
  }
  void TearDown() override {
    ScreenTest::TearDown();
    SetCurrentDirectoryA(old_cwd_.c_str());
  }
  virtual std::string ini() const { return "[Stelmaran Options]\n"; }
  virtual void write_pictures() {
    ASSERT_TRUE(im::write_file(dir_ / "paper.bmp", im::bmp(24, {}, blocks({kRed, kGreen, kBlue, kYellow}, 2, 1))));
  }
  static HWND client() { return static_cast<HWND>(mw_globals_get()->mdi_client); }
  scr_record *open(const char *name) {
    EXPECT_EQ(sm_r_window(name, 0, 0), 0);
    pi_sync_flush();
    return pi_current_screen();
  }
  // The form's display record, as the layer reads it again before it asks
  // for the picture.
  static pi_display_rec *display_of(scr_record *s) {
    pi_form_rec *f = pi_form_of(s);
    if (!f->display) {
      f->display = pi_display_new();
      pi_display_parse(f->display, &s->ext, s);
    }
    return f->display;
  }
  static mw_form_rec *record_of(scr_record *s) {
    return static_cast<mw_form_rec *>(pi_get_driver_data(pi_form_of(s)));
  }
  std::string old_cwd_;
};

TEST_F(MwPictures, TheRuleOfTheScreenEditor) {
  struct Case {
    int tiled, tag6;
    unsigned tag6_flags, core;
    int drawn, no_erase;
  } cases[] = {
      {0, 0, 0, 0, 1, 1},    // stretched: covers the client, nothing erased
      {1, 0, 0, 0, 1, 0},    // tiled: erased first
      {0, 0, 0, 2, 1, 1},    // the core's flag alone changes nothing
      {0, 1, 0, 0, 1, 1},    // nor does the editor's record alone
      {0, 1, 0, 2, 0, 0},    // both: not drawn, so erased
      {0, 1, 4, 2, 1, 0},    // the record shows pictures: drawn, erased under
      {1, 1, 4, 2, 1, 0},
  };
  for (const Case &c : cases) {
    const mw_picture_rule rule = mw_form_picture_rule(c.tiled, c.tag6, c.tag6_flags, c.core);
    EXPECT_EQ(rule.drawn, c.drawn) << c.tiled << c.tag6 << c.tag6_flags << c.core;
    EXPECT_EQ(rule.no_erase, c.no_erase) << c.tiled << c.tag6 << c.tag6_flags << c.core;
  }
  EXPECT_EQ(mw_form_picture_rule_of(nullptr).no_erase, 0);
}

// A form's picture property gives it a bitmap at creation, tiled unless the
// stretch property is on; the bitmap is deleted with the form, and the
// picture op loads it again.
TEST_F(MwPictures, PictureLoadedAtCreationAndDeletedWithTheForm) {
  scr_record *tiled = open("tiled");
  mw_form_rec *r = record_of(tiled);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->picture, nullptr);
  EXPECT_TRUE(r->flags & MW_FORM_TILED);
  int w = 0, h = 0;
  mw_bitmap_size(r->picture, &w, &h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  HGDIOBJ first = static_cast<HGDIOBJ>(r->picture);
  // The op: the old bitmap goes, a new one comes.
  ASSERT_NE(display_of(tiled), nullptr);
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_PICTURE, 0, pi_form_of(tiled)), 0);
  EXPECT_EQ(GetObjectType(first), 0u);
  ASSERT_NE(r->picture, nullptr);
  HGDIOBJ second = static_cast<HGDIOBJ>(r->picture);
  EXPECT_EQ(GetObjectType(second), static_cast<DWORD>(OBJ_BITMAP));
  scr_record *stretched = open("stretched");
  mw_form_rec *s = record_of(stretched);
  ASSERT_TRUE(s && s->picture);
  EXPECT_FALSE(s->flags & MW_FORM_TILED);
  HGDIOBJ third = static_cast<HGDIOBJ>(s->picture);
  ASSERT_EQ(sm_close_window(), 0);
  pi_sync_flush();
  EXPECT_EQ(GetObjectType(third), 0u);
  ASSERT_EQ(sm_close_window(), 0);
  pi_sync_flush();
  EXPECT_EQ(GetObjectType(second), 0u);
  // A name that finds nothing leaves the form without a picture.
  scr_record *again = open("tiled");
  ASSERT_NE(record_of(again), nullptr);
  pi_display_rec *d = display_of(again);
  sm_ffree(d->wallpaper);
  d->wallpaper = sm_strdup("missing.bmp");
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_PICTURE, 0, pi_form_of(again)), 0);
  EXPECT_EQ(record_of(again)->picture, nullptr);
  EXPECT_FALSE(record_of(again)->flags & MW_FORM_TILED);
}

// Painting: the tiled picture repeats from the scrolled contents' origin;
// the stretched one covers the client area. Erasing: a stretched picture
// keeps the background from being erased, a tiled one does not.
TEST_F(MwPictures, TiledAndStretchedPicturesPaintAndErase) {
  for (bool stretched : {false, true}) {
    SCOPED_TRACE(stretched ? "stretched" : "tiled");
    scr_record *s = open(stretched ? "stretched" : "tiled");
    mw_form_rec *r = record_of(s);
    ASSERT_TRUE(r && r->picture);
    HWND w = static_cast<HWND>(r->window);
    SetWindowPos(w, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT cr{};
    GetClientRect(w, &cr);
    ASSERT_GT(cr.right, 8);
    ASSERT_GT(cr.bottom, 8);
    const uint32_t ground = 0x102030;
    Canvas c(cr.right, cr.bottom, ground);
    if (stretched) {
      r->requested_width = static_cast<int16_t>(cr.right);
      r->requested_height = static_cast<int16_t>(cr.bottom);
      mw_form_picture_paint(c.dc, w, r);
      EXPECT_EQ(c.pixel(2, 2), kRed);
      EXPECT_EQ(c.pixel(cr.right - 3, 2), kGreen);
      EXPECT_EQ(c.pixel(2, cr.bottom - 3), kBlue);
      EXPECT_EQ(c.pixel(cr.right - 3, cr.bottom - 3), kYellow);
      EXPECT_EQ(SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(c.dc), 0), 0);
      EXPECT_EQ(c.pixel(2, 2), kRed) << "erased under a stretched picture";
    } else {
      r->scroll_x = 3;  // the contents scrolled by an odd number of pixels
      r->scroll_y = 0;
      mw_form_picture_paint(c.dc, w, r);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          const int px = (x + 3) % 2, py = y % 2;
          EXPECT_EQ(c.pixel(x, y), (py ? (px ? kYellow : kBlue) : (px ? kGreen : kRed))) << x << "," << y;
        }
      EXPECT_NE(c.pixel(cr.right - 1, cr.bottom - 1), ground);
      r->scroll_x = 0;
      Canvas e(cr.right, cr.bottom, ground);
      EXPECT_EQ(SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(e.dc), 0), 1);
      EXPECT_NE(e.pixel(2, 2), ground) << "not erased under a tiled picture";
    }
    ASSERT_EQ(sm_close_window(), 0);
    pi_sync_flush();
  }
}

// On a desktop (mswin/tests/x11/pictures_shot_test.sh gives the names): the
// MDI client shows its wallpaper, centred or tiled by FW_SHOT_STYLE, and the
// animated intro picture runs. The program writes the places and colours
// the screen must show to the "ready" file and runs its messages until the
// "go" file appears. Skipped without those names.
class MwDesktopPictures : public MwPictures {
 protected:
  std::string ini() const override {
    const char *style = std::getenv("FW_SHOT_STYLE");
    return std::string("[Stelmaran Options]\nIntroPixmap=intro.gif\nMDIWallpaperPixmap=wall.bmp\n") +
           "MDIWallpaperStyle=" + (style ? style : "Tile") + "\n";
  }
  void write_pictures() override {
    wall_ = im::Rgb{37, 23, im::Bytes(37 * 23 * 3)};
    for (int y = 0; y < wall_.height; ++y)
      for (int x = 0; x < wall_.width; ++x) {
        unsigned char *o = wall_.px.data() + (static_cast<size_t>(y) * wall_.width + x) * 3;
        o[0] = static_cast<unsigned char>(20 + x * 6);
        o[1] = static_cast<unsigned char>(30 + y * 9);
        o[2] = static_cast<unsigned char>(x < 18 ? 200 : 90);
      }
    ASSERT_TRUE(im::write_file(dir_ / "wall.bmp", im::bmp(24, {}, wall_)));
    std::vector<im::GifFrame> frames;
    for (uint32_t c : kIntro) {
      im::GifFrame f{im::Indexed{48, 32, im::Bytes(48 * 32, 0), {}}};
      f.picture.colours = {{{static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                             static_cast<unsigned char>(c)}},
                           {{0, 0, 0}}};
      f.delay = 15;
      f.local_table = true;  // each frame its own colour
      frames.push_back(f);
    }
    ASSERT_TRUE(im::write_file(dir_ / "intro.gif", im::gif(48, 32, frames, 0)));
  }
  static constexpr uint32_t kIntro[3] = {0xE02020, 0x20E020, 0x2020E0};
  im::Rgb wall_;
};

// The intro window holds its picture inside a one-pixel border, centred on
// the display area of the frame's monitor.
TEST_F(MwDesktopPictures, IntroWindowFitsItsPictureAndIsCentred) {
  HWND intro = static_cast<HWND>(mw_globals_get()->intro_window);
  ASSERT_NE(intro, nullptr);
  RECT wr{}, cr{}, area{};
  GetWindowRect(intro, &wr);
  GetClientRect(intro, &cr);
  EXPECT_EQ(wr.right - wr.left, 48 + 2 * GetSystemMetrics(SM_CXBORDER));
  EXPECT_EQ(wr.bottom - wr.top, 32 + 2 * GetSystemMetrics(SM_CYBORDER));
  EXPECT_EQ(cr.right, 48);
  EXPECT_EQ(cr.bottom, 32);
  mw_display_area(frame(), &area);
  if (GetSystemMetrics(SM_CMONITORS) <= 1) {
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.right, GetSystemMetrics(SM_CXSCREEN));
  }
  EXPECT_LE(std::abs((wr.left - area.left) - (area.right - wr.right)), 1);
  EXPECT_LE(std::abs((wr.top - area.top) - (area.bottom - wr.bottom)), 1);
}

TEST_F(MwDesktopPictures, ShownOnTheDesktop) {
  const char *ready = std::getenv("FW_SHOT_READY"), *go = std::getenv("FW_SHOT_GO");
  if (!ready || !go) GTEST_SKIP() << "run on a desktop by mswin/tests/x11/pictures_shot_test.sh";
  mw_globals *g = mw_globals_get();
  ASSERT_NE(g->wallpaper, nullptr);
  HWND intro = static_cast<HWND>(g->intro_window);
  ASSERT_NE(intro, nullptr);
  const bool centred = (g->flags & MW_F_WALLPAPER_CENTRED) != 0;
  SetWindowPos(frame(), HWND_BOTTOM, 20, 20, 900, 600, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // The MDI client shows or hides its scroll bars for the new size through
  // a message it posts itself: the client's size is measured once the
  // queue is empty.
  auto run_queue = [] {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  };
  run_queue();
  RedrawWindow(frame(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  run_queue();
  RECT cr{}, ir{};
  GetClientRect(client(), &cr);
  POINT o{0, 0};
  ClientToScreen(client(), &o);
  GetWindowRect(intro, &ir);
  const COLORREF workspace = GetSysColor(COLOR_APPWORKSPACE);
  auto hex = [](uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFF);
    return std::string(text);
  };
  const int x0 = std::max(0, (static_cast<int>(cr.right) - wall_.width) / 2);
  const int y0 = std::max(0, (static_cast<int>(cr.bottom) - wall_.height) / 2);
  {
    std::ofstream out(std::string(ready) + ".new");
    // The intro: its centre and its frames' colours.
    out << "intro " << (ir.left + ir.right) / 2 << ' ' << (ir.top + ir.bottom) / 2;
    for (uint32_t c : kIntro) out << ' ' << hex(c);
    out << '\n';
    out << "client " << o.x << ' ' << o.y << ' ' << cr.right << ' ' << cr.bottom << '\n';
    // The wallpaper where the intro does not cover it: every pixel of the
    // centred picture and a ring of workspace around it, or a stretch of
    // tiles from the client's corner.
    auto expect = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= cr.right || y >= cr.bottom) return;
      const int sx = o.x + x, sy = o.y + y;
      if (sx >= ir.left - 2 && sx < ir.right + 2 && sy >= ir.top - 2 && sy < ir.bottom + 2) return;
      int px = x, py = y;
      if (centred) {
        px -= x0;
        py -= y0;
      } else {
        px %= wall_.width;
        py %= wall_.height;
      }
      uint32_t want = (GetRValue(workspace) << 16) | (GetGValue(workspace) << 8) | GetBValue(workspace);
      if (px >= 0 && py >= 0 && px < wall_.width && py < wall_.height) {
        const unsigned char *p = wall_.at(px, py);
        want = p[0] << 16 | p[1] << 8 | p[2];
      }
      out << "pixel " << sx << ' ' << sy << ' ' << hex(want) << '\n';
    };
    if (centred) {
      for (int y = y0 - 6; y < y0 + wall_.height + 6; ++y)
        for (int x = x0 - 6; x < x0 + wall_.width + 6; ++x) expect(x, y);
      for (int x = 0; x < cr.right; x += 50) expect(x, 3);
    } else {
      for (int y = 0; y < 3 * wall_.height; ++y)
        for (int x = 0; x < 3 * wall_.width; ++x) expect(x, y);
      expect(cr.right - 1, cr.bottom - 1);
    }
  }
  ASSERT_TRUE(MoveFileA((std::string(ready) + ".new").c_str(), ready));
  while (GetFileAttributesA(go) == INVALID_FILE_ATTRIBUTES) {
    run_queue();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  // The places named were those of the client the screen showed.
  RECT now{};
  GetClientRect(client(), &now);
  EXPECT_EQ(now.right, cr.right);
  EXPECT_EQ(now.bottom, cr.bottom);
  // The animation was still running.
  img_cache_entry *image = static_cast<img_cache_entry *>(g->intro_image);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->animations, nullptr);
  EXPECT_EQ(image->animations->timer, 1);
}

}  // namespace

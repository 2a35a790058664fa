// The image cache's plain half: use counts, the order names are looked up
// in, colour substitution, resources, device names and the animation's
// frame steps with a fake window system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/library.h"
#include "foundation/library/file_search.h"
#include "foundation/library/library.h"
#include "foundation/os/os.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/images/mw_images.h"
#include "platform/images/tests/image_fixtures.h"

namespace {

namespace im = fw::test::images;
using im::Bytes;

// The fake window system: resources by name, system colours, timers and
// repaints noted.
struct FakeHost {
  std::map<std::string, Bytes> resources;
  std::map<int, uint32_t> colours;
  std::map<img_animation *, int> timers;  // running timers and their interval
  std::vector<int> shown;                 // frame of each repaint
  int timer_sets = 0, kills = 0;
  bool card_hidden = false;
  void *card = nullptr;
};
FakeHost *g_fake = nullptr;

img_cache_host fake_host() {
  img_cache_host h{};
  h.find_resource = [](const char *name, const char *type, void **module) -> void * {
    auto it = g_fake->resources.find(name);
    if (it == g_fake->resources.end() || std::string(type) != "bitmap") return nullptr;
    *module = g_fake;
    return &it->second;
  };
  h.load_resource = [](void *, void *res, size_t *size) -> void * {
    *size = static_cast<Bytes *>(res)->size();
    return res;
  };
  h.lock_resource = [](void *loaded) -> const void * { return static_cast<Bytes *>(loaded)->data(); };
  h.sys_color = [](int index) { return g_fake->colours[index]; };
  h.place = [](void *, void **card, void **outer) {
    *card = g_fake->card;
    *outer = nullptr;
  };
  h.card_on_top = [](void *) { return g_fake->card_hidden ? 0 : 1; };
  h.set_timer = [](void *, img_animation *id, int ms) {
    g_fake->timers[id] = ms;
    ++g_fake->timer_sets;
    return 1;
  };
  h.kill_timer = [](void *, img_animation *id) {
    g_fake->timers.erase(id);
    ++g_fake->kills;
  };
  h.invalidate = [](void *window, void *, int) {
    for (img_cache_entry *e = img_cache_first(); e; e = e->next)
      for (img_animation *a = e->animations; a; a = a->next)
        if (a->window == window) g_fake->shown.push_back(a->frame);
  };
  return h;
}

// A display with a palette of 256 entries, 20 of them the system's (dark
// and light greys), for the palette hand-over.
struct FakeDisplayPalette {
  std::vector<uint32_t> system, logical;
} g_display;

const mw_palette_device kDisplayPalette = {
    nullptr,
    [](void *, int *size, int *reserved, int *res) {
      *size = 256;
      *reserved = 20;
      *res = 24;
      return 1;
    },
    [](void *, int start, int count, uint32_t *out) {
      for (int i = 0; i < count; ++i) out[i] = g_display.system[static_cast<size_t>(start + i)];
      return count;
    },
    [](void *, const uint32_t *entries, int count) -> void * {
      g_display.logical.assign(entries, entries + count);
      return &g_display;
    },
    [](void *, void *, uint32_t rgb) {
      int best = 0;
      long best_d = -1;
      for (size_t i = 0; i < g_display.logical.size(); ++i) {
        long d = 0;
        for (int s = 0; s < 24; s += 8) {
          const long a = (g_display.logical[i] >> s) & 0xFF, b = (rgb >> s) & 0xFF;
          d += (a - b) * (a - b);
        }
        if (best_d < 0 || d < best_d) {
          best_d = d;
          best = static_cast<int>(i);
        }
      }
      return best;
    },
    [](void *, void *, int count) {
      g_display.logical.resize(static_cast<size_t>(count));
      return 1;
    },
    [](void *, void *, int start, int count, const uint32_t *entries) {
      for (int i = 0; i < count; ++i) g_display.logical.at(static_cast<size_t>(start + i)) = entries[i];
      return 1;
    },
    [](void *, void *) {}};

class ImageCache : public ::testing::Test {
 protected:
  fw::test::TempDir dir{"img-cache"};
  FakeHost fake;
  img_cache_host host = fake_host();
  void SetUp() override {
    g_fake = &fake;
    img_cache_set_host(&host);
    mw_image_readers_start();
    cf_set_start_path(nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(img_cache_first(), nullptr) << "an entry was not released";
    cf_set_start_path(nullptr);
    mw_image_readers_free();
    img_cache_set_host(nullptr);
    g_fake = nullptr;
  }
  std::string write(const std::string &name, const Bytes &b) {
    const std::string path = dir / name;
    EXPECT_TRUE(im::write_file(path, b));
    return path;
  }
  static Bytes small_gif(int colours) { return im::gif(5, 3, {im::GifFrame{im::indexed_pattern(5, 3, colours)}}); }
  static Bytes small_bmp(int colours) {
    return im::bmp(8, im::indexed_pattern(6, 2, colours), {});
  }
  static int bits_of(img_cache_entry *e) {
    auto *p = static_cast<unsigned char *>(img_lock_bits(e, nullptr));
    const int bits = img_has_frame_header(p) ? p[32 + 14] : p[14];
    img_unlock_bits(e);
    return bits;
  }
};

TEST_F(ImageCache, UseCountsPerNameAndMapping) {
  const std::string path = write("a.gif", small_gif(4));
  img_cache_entry *a = img_load(path.c_str(), 0);
  ASSERT_NE(a, nullptr);
  img_cache_entry *b = img_load(path.c_str(), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->uses, 2);
  img_cache_entry *m = img_load(path.c_str(), 1);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m, a);
  EXPECT_EQ(m->uses, 1);
  EXPECT_EQ(m->mapped, 1);
  int w = 0, h = 0;
  EXPECT_EQ(img_get_size(a, &w, &h), 0);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(a->frames, 1);
  EXPECT_STREQ(a->name, path.c_str());
  img_release(b, nullptr);
  EXPECT_EQ(a->uses, 1);
  img_release(a, nullptr);
  img_release(m, nullptr);
  EXPECT_EQ(img_load((dir / "missing.gif").c_str(), 0), nullptr);
  EXPECT_EQ(img_load("", 0), nullptr);
  EXPECT_EQ(img_load(nullptr, 0), nullptr);
}

// A GIF without images is no image; one whose first frame is 0 pixels high
// is the GIF's screen size, its frames all there.
TEST_F(ImageCache, AGifWithoutImagesIsNoImageAnEmptyFrameIsKept) {
  const Bytes gif = small_gif(4);
  size_t at = 13 + (gif[10] & 0x80 ? 3u * (2u << (gif[10] & 7)) : 0u);
  const Bytes head(gif.begin(), gif.begin() + static_cast<long>(at));
  while (gif[at] == '!') {  // extensions: introducer, label, sub-blocks
    at += 2;
    while (gif[at]) at += gif[at] + 1u;
    ++at;
  }
  ASSERT_EQ(gif[at], ',');
  Bytes empty = head;
  empty.push_back(';');
  EXPECT_EQ(img_load(write("empty.gif", empty).c_str(), 0), nullptr);
  Bytes flat = gif;
  flat[at + 7] = flat[at + 8] = 0;
  img_cache_entry *e = img_load(write("flat.gif", flat).c_str(), 0);
  ASSERT_NE(e, nullptr);
  int w = 0, h = 0;
  EXPECT_EQ(img_get_size(e, &w, &h), 0);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(e->frames, 1);
  img_release(e, nullptr);
}

// A name without an extension is looked for with each reader's extension in
// table order (bmp, gif, png, jpg), as given and through the search path.
TEST_F(ImageCache, NamesWithoutExtensionFollowTheReaderOrder) {
  struct Case {
    std::vector<std::string> files;
    int want_bits;  // 8 bmp, 4 gif (5 colours), 24 png or jpg
  };
  const Case cases[] = {{{"pic.png"}, 24}, {{"pic.jpg", "pic.png"}, 24}, {{"pic.gif", "pic.png"}, 4},
                        {{"pic.bmp", "pic.gif", "pic.jpg"}, 8}, {{"pic.jpg"}, 24}};
  for (const Case &c : cases) {
    fw::test::TempDir sub{"img-order"};
    for (const std::string &f : c.files) {
      const std::string path = sub / f;
      if (f.ends_with(".gif")) im::write_file(path, small_gif(5));
      if (f.ends_with(".bmp")) im::write_file(path, small_bmp(7));
      if (f.ends_with(".png")) {
        ASSERT_TRUE(im::png(path, im::pattern(4, 4), {}));
      }
      if (f.ends_with(".jpg")) {
        ASSERT_TRUE(im::jpeg(path, im::pattern(4, 4), false, false));
      }
    }
    SCOPED_TRACE(c.files.front());
    // As given (a path), then by the search path alone.
    img_cache_entry *e = img_load((sub / "pic").c_str(), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(bits_of(e), c.want_bits);
    img_release(e, nullptr);
    cf_set_start_path(sub.path().c_str());
    e = img_load("pic", 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(bits_of(e), c.want_bits);
    img_release(e, nullptr);
    cf_set_start_path(nullptr);
  }
}

// 'logo.JPEG' goes to the JPEG reader first; a GIF under that name is still
// read by the others.
TEST_F(ImageCache, ExtensionCaseIsIgnoredAndOtherReadersFollow) {
  fw::test::TempDir a{"img-jpeg"}, b{"img-jpeg"};
  ASSERT_TRUE(im::jpeg(a / "logo.JPEG", im::pattern(9, 7), false, false));
  im::write_file(b / "logo.JPEG", small_gif(4));
  img_cache_entry *j = img_load((a / "logo.JPEG").c_str(), 0);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(bits_of(j), 24);
  EXPECT_EQ(j->width, 9);
  img_cache_entry *g = img_load((b / "logo.JPEG").c_str(), 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(bits_of(g), 4);
  EXPECT_EQ(g->width, 5);
  img_release(j, nullptr);
  img_release(g, nullptr);
}

// A reader registered after the built-in four takes the fifth slot: a
// ".tif" name goes to it first, any other name reaches it after the others.
// With the five slots taken a sixth is not added.
std::vector<std::string> g_outside_calls;
img_handle outside_reader(const char *path) {
  g_outside_calls.push_back(std::filesystem::path(path).filename().string());
  return img_bmp_read(path);  // the test's ".tif" files are BMPs
}
img_handle sixth_reader(const char *path) {
  g_outside_calls.push_back(std::string("sixth ") + std::filesystem::path(path).filename().string());
  return nullptr;
}

TEST_F(ImageCache, ReadersRegisterIntoTheFreeSlotsOnly) {
  g_outside_calls.clear();
  img_readers_builtin();  // without the outside reader DLL the Windows build finds
  img_reader_register(outside_reader, "tif");
  img_reader_register(sixth_reader, "xyz");
  const std::string tif = write("scan.TIFF", small_bmp(7));
  img_cache_entry *e = img_load(tif.c_str(), 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(bits_of(e), 8);
  img_release(e, nullptr);
  EXPECT_EQ(g_outside_calls, std::vector<std::string>{"scan.TIFF"});
  // Unknown to every reader: the outside one is asked too (the name as
  // given, then as the search path finds it), the sixth never.
  g_outside_calls.clear();
  EXPECT_EQ(img_load(write("noise.xyz", Bytes(64, 0x5A)).c_str(), 0), nullptr);
  EXPECT_EQ(g_outside_calls, (std::vector<std::string>{"noise.xyz", "noise.xyz"}));
}

// Members of open libraries come first; they are read from a private
// temporary copy that is removed after reading.
TEST_F(ImageCache, LibraryMembersAreReadAndTheirCopiesRemoved) {
  const std::string lib = dir / "pics.lib", member = write("member.gif", small_gif(5));
  {
    lib8_register();
    lib_error_info e{};
    klib *l = lib_open_path(lib.c_str(), CF_MODE_CREATE, &e);
    ASSERT_NE(l, nullptr);
    cfile *in = cf_open_disk(member.c_str(), CF_MODE_READ);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(lib_put_member(l, "logo.gif", in), 0);
    cf_close(in, 0);
    EXPECT_GE(lib_checkin(l, "logo.gif"), 0);
    lib_release(l);
  }
  const int number = sm_l_open(lib.c_str());
  ASSERT_GT(number, 0);
  const std::string temp = fw::os::temp_dir();
  auto temp_files = [&] {
    int n = 0;
    std::error_code ec;
    if (!temp.empty())
      for (auto it = std::filesystem::directory_iterator(temp, ec); !ec && it != std::filesystem::directory_iterator();
           ++it)
        ++n;
    return n;
  };
  const int before = temp_files();
  for (const char *name : {"logo.gif", "logo"}) {
    SCOPED_TRACE(name);
    img_cache_entry *e = img_load(name, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(bits_of(e), 4);
    img_release(e, nullptr);
    EXPECT_EQ(temp_files(), before);
  }
  sm_l_close(number);
}

// With the mapping flag black, the greys and white in the colour table
// become the system's button colours; without it the table stays.
TEST_F(ImageCache, MappingSubstitutesSystemColours) {
  im::Indexed ip = im::indexed_pattern(4, 2, 6);
  ip.colours = {{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}, {1, 2, 3}, {192, 192, 193}};
  const std::string path = write("m.bmp", im::bmp(8, ip, {}));
  fake.colours = {{18, 0x000A0B0C}, {16, 0x00102030}, {15, 0x00405060}, {20, 0x00708090}};
  img_cache_entry *plain = img_load(path.c_str(), 0);
  img_cache_entry *mapped = img_load(path.c_str(), 1);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(mapped, nullptr);
  auto table = [](img_cache_entry *e) {
    auto *p = static_cast<unsigned char *>(img_lock_bits(e, nullptr));
    std::vector<uint32_t> t;
    for (int i = 0; i < 6; ++i) t.push_back(p[40 + i * 4] | p[41 + i * 4] << 8 | p[42 + i * 4] << 16);
    img_unlock_bits(e);
    return t;
  };
  // RGBQUAD order: blue in the low byte; GetSysColor gives red there.
  EXPECT_EQ(table(plain), (std::vector<uint32_t>{0, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x010203, 0xC0C0C1}));
  EXPECT_EQ(table(mapped), (std::vector<uint32_t>{0x0C0B0A, 0x302010, 0x605040, 0x908070, 0x010203, 0xC0C0C1}));
  img_release(plain, nullptr);
  img_release(mapped, nullptr);
}

// A bit-field DIB with a colour table: the three masks after the header are
// not colours; the table past them is what mapping substitutes.
TEST_F(ImageCache, MappingSkipsTheBitMasksOfBitFieldImages) {
  struct Case {
    int bits;
    uint32_t masks[3];
    uint32_t pixels[2];  // red, blue
  };
  const Case cases[] = {{16, {0xF800, 0x07E0, 0x001F}, {0xF800, 0x001F}},
                        {32, {0xFF0000, 0x00FF00, 0x0000FF}, {0xFF0000, 0x0000FF}}};
  fake.colours = {{18, 0x000A0B0C}, {16, 0x00102030}, {15, 0x00405060}, {20, 0x00708090}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bits);
    const uint32_t row = c.bits == 16 ? 4 : 8, offset = 14 + 40 + 12 + 2 * 4;
    Bytes b{'B', 'M'};
    im::le32(b, offset + row);
    im::le32(b, 0);
    im::le32(b, offset);
    for (uint32_t v : {40u, 2u, 1u}) im::le32(b, v);
    im::le16(b, 1);
    im::le16(b, static_cast<unsigned>(c.bits));
    for (uint32_t v : {3u, row, 2835u, 2835u, 2u, 0u}) im::le32(b, v);
    for (uint32_t m : c.masks) im::le32(b, m);
    im::le32(b, 0x000000);
    im::le32(b, 0xFFFFFF);
    for (uint32_t px : c.pixels) c.bits == 16 ? im::le16(b, px) : im::le32(b, px);
    const std::string path = write("fields.bmp", b);
    img_cache_entry *e = img_load(path.c_str(), 1);
    ASSERT_NE(e, nullptr);
    auto *p = static_cast<unsigned char *>(img_lock_bits(e, nullptr));
    const size_t size = img_mem_size(e->data);
    std::vector<uint32_t> words;
    for (int i = 0; i < 5; ++i) words.push_back(p[40 + i * 4] | p[41 + i * 4] << 8 | p[42 + i * 4] << 16);
    int w = 0, h = 0;
    unsigned char *rgb = img_dib_rgb(p, size, &w, &h);
    img_unlock_bits(e);
    img_release(e, nullptr);
    EXPECT_EQ(words, (std::vector<uint32_t>{c.masks[0], c.masks[1], c.masks[2], 0x0C0B0A, 0x908070}));
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(Bytes(rgb, rgb + 6), (Bytes{255, 0, 0, 0, 0, 255}));
    std::free(rgb);
  }
}

// Resources come before files; with mapping they are copied first.
TEST_F(ImageCache, ResourcesAreKeptOrCopied) {
  im::Indexed ip = im::indexed_pattern(6, 2, 4);
  ip.colours[0] = {255, 255, 255};
  const Bytes file = im::bmp(8, ip, {});
  const Bytes dib(file.begin() + 14, file.end());  // a resource is the DIB alone
  fake.resources["RES1"] = dib;
  fake.colours[18] = 0x00FFFFFF;
  fake.colours[20] = 0x00000001;
  img_cache_entry *r = img_load("RES1", 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->resource, 1);
  EXPECT_EQ(r->width, 6);
  EXPECT_EQ(r->height, 2);
  img_cache_entry *c = img_load("RES1", 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->resource, 0);
  auto *copy = static_cast<unsigned char *>(img_lock_bits(c, nullptr));
  // White became the highlight colour (red 1: the quad's third byte).
  EXPECT_EQ(copy[40], 0);
  EXPECT_EQ(copy[42], 1);
  img_unlock_bits(c);
  img_release(r, nullptr);
  img_release(c, nullptr);
  // The resource itself was not changed by the mapping.
  EXPECT_EQ(fake.resources["RES1"], dib);
}

// Names that open a device or pipe are refused before any lookup.
TEST_F(ImageCache, DeviceNamesAreRefused) {
  struct Case {
    const char *name;
    bool device;
  };
  const Case cases[] = {{"CON", true},          {"con.gif", true},         {"dir/COM1.bmp", true},
                        {"c:\\x\\Lpt9.png", true}, {"\\\\.\\pipe\\pics", true}, {"//./COM2", true},
                        {"\\\\?\\C:\\a.gif", true}, {"NUL", true},           {"aux.jpeg", true},
                        {"prn ", true},          {"console.gif", false},    {"COM10.gif", false},
                        {"icons/nul-x.gif", false}, {"logo.gif", false},
                        {"\\\\host\\pipe\\pics", true}, {"\\??\\C:\\a.gif", true}, {"COM1:", true}};
  for (const Case &c : cases) EXPECT_EQ(img_name_is_device(c.name) != 0, c.device) << c.name;
#ifndef _WIN32
  // A device by path is no plain file: not read either.
  EXPECT_EQ(img_load("/dev/zero", 0), nullptr);
#endif
}

// A GIF of three frames with a loop count of 2 shows 0, 1, 2 three times
// and stops on frame 2, its timer killed; the timer follows each frame's
// delay.
TEST_F(ImageCache, AnimationLoopsAndStopsOnTheLastFrame) {
  std::vector<im::GifFrame> frames;
  for (int i = 0; i < 3; ++i) {
    im::GifFrame f{im::indexed_pattern(4, 4, 4)};
    f.delay = i == 1 ? 25 : 10;
    frames.push_back(f);
  }
  const std::string path = write("anim.gif", im::gif(4, 4, frames, 2));
  img_cache_entry *e = img_load(path.c_str(), 0);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(img_load(path.c_str(), 0), e);  // a use for each window
  EXPECT_EQ(e->frames, 3);
  EXPECT_EQ(e->loops, 2);
  int window = 0;
  ASSERT_EQ(img_animate(e, &window), 1);
  ASSERT_NE(e->animations, nullptr);
  img_animation *a = e->animations;
  std::vector<int> intervals{fake.timers[a]};
  // The timer fires while it runs (the fake's message loop).
  while (fake.timers.count(a)) {
    img_animation_tick(a);
    if (fake.timers.count(a)) intervals.push_back(fake.timers[a]);
    ASSERT_LT(fake.shown.size(), 100u) << "the animation does not stop";
  }
  EXPECT_EQ(fake.shown, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(a->frame, 2);
  EXPECT_EQ(fake.kills, 1);
  EXPECT_EQ(intervals.front(), 100);
  EXPECT_EQ(intervals[1], 250);
  // The window's lock gives its current frame block.
  auto *first = static_cast<unsigned char *>(img_lock_bits(e, nullptr));
  auto *current = static_cast<unsigned char *>(img_lock_bits(e, &window));
  EXPECT_EQ(current, img_frame_at(first, img_mem_size(e->data), 2, nullptr));
  img_unlock_bits(e);
  img_unlock_bits(e);
  // Restarting begins at frame 0 again.
  fake.shown.clear();
  EXPECT_EQ(img_animate(e, &window), 1);
  EXPECT_EQ(a->frame, 0);
  EXPECT_EQ(fake.shown, std::vector<int>{0});
  // A second window on a hidden tab card animates without repainting.
  int hidden = 0;
  fake.card = &hidden;
  fake.card_hidden = true;
  fake.shown.clear();
  EXPECT_EQ(img_animate(e, &hidden), 1);
  EXPECT_EQ(img_animate(e, &hidden), 1);
  EXPECT_EQ(e->animations->window, &hidden);
  EXPECT_EQ(e->animations->card, &hidden);
  img_animation_tick(e->animations);
  EXPECT_TRUE(fake.shown.empty());
  EXPECT_EQ(fake.timers.size(), 2u);
  // Releasing with a window ends its animation and its timer.
  img_release(e, &hidden);
  img_release(e, &window);
  EXPECT_TRUE(fake.timers.empty());
}

TEST_F(ImageCache, StillImagesDoNotAnimate) {
  const std::string path = write("s.gif", small_gif(2));
  img_cache_entry *e = img_load(path.c_str(), 0);
  ASSERT_NE(e, nullptr);
  int window = 0;
  EXPECT_EQ(img_animate(e, &window), 1);
  EXPECT_EQ(e->animations, nullptr);
  EXPECT_EQ(fake.timer_sets, 0);
  EXPECT_EQ(img_animate(nullptr, &window), 1);
  img_release(e, &window);
}

// Loop count 0 runs for ever: the frames wrap.
TEST_F(ImageCache, LoopCountZeroWrapsForEver) {
  std::vector<im::GifFrame> frames(2, im::GifFrame{im::indexed_pattern(3, 3, 2)});
  const std::string path = write("ever.gif", im::gif(3, 3, frames, 0));
  img_cache_entry *e = img_load(path.c_str(), 0);
  ASSERT_NE(e, nullptr);
  int window = 0;
  ASSERT_EQ(img_animate(e, &window), 1);
  for (int i = 0; i < 7; ++i) img_animation_tick(e->animations);
  EXPECT_EQ(fake.shown, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(fake.kills, 0);
  img_animation_remove(e, &window);
  EXPECT_EQ(fake.kills, 1);
  img_release(e, nullptr);
}

// A timer tick whose animation has gone (its window's form closed between
// two ticks, or the image released with it) changes nothing.
TEST_F(ImageCache, ATickAfterItsAnimationWentDoesNothing) {
  std::vector<im::GifFrame> frames(2, im::GifFrame{im::indexed_pattern(3, 3, 2)});
  const std::string path = write("gone.gif", im::gif(3, 3, frames, 0));
  img_cache_entry *e = img_load(path.c_str(), 0);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(img_load(path.c_str(), 0), e);
  int window = 0;
  ASSERT_EQ(img_animate(e, &window), 1);
  img_animation *a = e->animations;
  img_animation_remove(e, &window);
  EXPECT_EQ(e->animations, nullptr);
  const int sets = fake.timer_sets;
  const size_t shown = fake.shown.size();
  img_animation_tick(a);
  EXPECT_EQ(fake.timer_sets, sets);
  EXPECT_EQ(fake.shown.size(), shown);
  EXPECT_TRUE(fake.timers.empty());
  // The image released with the window: its entry goes, the tick finds nothing.
  img_release(e, nullptr);
  ASSERT_EQ(img_animate(e, &window), 1);
  a = e->animations;
  img_release(e, &window);
  EXPECT_EQ(img_cache_first(), nullptr);
  img_animation_tick(a);
  img_animation_tick(nullptr);
  EXPECT_EQ(fake.timer_sets, sets + 1);
  EXPECT_TRUE(fake.timers.empty());
}

// With the application palette in use, loading takes an entry for every
// colour of every frame; the last release hands them back, queued until the
// palette's releases are flushed.
TEST_F(ImageCache, PaletteEntriesFollowTheImage) {
  g_display.system.assign(256, 0);
  for (int i = 0; i < 10; ++i) {
    g_display.system[static_cast<size_t>(i)] = mw_rgb(static_cast<unsigned>(i * 10), i * 10u, i * 10u);
    g_display.system[static_cast<size_t>(255 - i)] = mw_rgb(255u - i * 10, 255u - i * 10, 255u - i * 10);
  }
  ASSERT_EQ(mw_palette_create_on(&kDisplayPalette), 0);
  ASSERT_EQ(mw_palette_in_use(), 1);
  im::GifFrame first{im::indexed_pattern(4, 4, 4)}, second{im::indexed_pattern(4, 4, 4)};
  second.local_table = true;
  second.picture.colours = {{{200, 30, 40}}, {{30, 200, 40}}, {{40, 30, 200}}, {{120, 60, 90}}};
  const std::string path = write("pal.gif", im::gif(4, 4, {first, second}, 0));
  std::vector<std::array<unsigned char, 3>> colours = first.picture.colours;
  colours.insert(colours.end(), second.picture.colours.begin(), second.picture.colours.end());
  auto uses = [](const std::array<unsigned char, 3> &c) {
    const uint32_t entry = mw_palette_nearest_used(c[0], c[1], c[2]);
    if (entry == 0xFFFFFFFFu || mw_palette_color(entry) != mw_rgb(c[0], c[1], c[2])) return 0;
    return mw_palette_entry_uses(static_cast<int>(entry & 0xFFFF));
  };
  for (const auto &c : colours) EXPECT_EQ(uses(c), 0);
  img_cache_entry *e = img_load(path.c_str(), 0);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->frames, 2);
  for (const auto &c : colours) EXPECT_EQ(uses(c), 1) << int(c[0]) << "/" << int(c[1]) << "/" << int(c[2]);
  // A second use of the cached image takes nothing more.
  ASSERT_EQ(img_load(path.c_str(), 0), e);
  for (const auto &c : colours) EXPECT_EQ(uses(c), 1);
  img_release(e, nullptr);
  for (const auto &c : colours) EXPECT_EQ(uses(c), 1);
  img_release(e, nullptr);
  for (const auto &c : colours) EXPECT_EQ(uses(c), 1) << "released before the flush";
  mw_palette_flush_releases();
  for (const auto &c : colours) EXPECT_EQ(uses(c), 0);
  mw_palette_destroy();
}

}  // namespace

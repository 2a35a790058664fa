// Fonts, the GDI object cache, colour texts and shades, brush pairs and the
// application palette, run against a fake GDI host and a fake 256-entry
// display palette with 20 static colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "pi/pi_colors.h"
#include "screen/fonts.h"

namespace {

// ---- fake GDI host: handles are numbers; it counts what it makes ----
struct FakeGdi {
  uintptr_t next = 0x100;
  std::map<void *, int> live;  // handle -> kind
  std::vector<void *> deleted;
  int measured = 0;
  int refuse_create = 0;  // creations still to refuse
} g_gdi;
int g_null_brush_marker;

void *fake_create(int kind, const void *) {
  if (g_gdi.refuse_create > 0) {
    --g_gdi.refuse_create;
    return nullptr;
  }
  void *h = reinterpret_cast<void *>(g_gdi.next++);
  g_gdi.live[h] = kind;
  return h;
}
void fake_destroy(int, void *h) {
  g_gdi.live.erase(h);
  g_gdi.deleted.push_back(h);
}
int fake_measure(void *font, int *avg, int *height, int *max) {
  ++g_gdi.measured;
  const int n = static_cast<int>(reinterpret_cast<uintptr_t>(font) & 0xFF);
  *avg = n;
  *height = n + 1;
  *max = n + 2;
  return 0;
}
uint32_t fake_sys_color(int index) { return mw_rgb(static_cast<unsigned>(index), 1, 2); }
// The display shows only even red values.
uint32_t fake_nearest(uint32_t c) { return c & ~1u; }
void *fake_null_brush() { return &g_null_brush_marker; }
const mw_graphics_host kFakeHost = {fake_create, fake_destroy, fake_measure, fake_sys_color, fake_nearest,
                                    fake_null_brush};

// ---- fake display palette ----
struct FakePalette {
  int size = 256, reserved = 20, res = 24;
  bool has = true;
  std::vector<uint32_t> system;
  std::vector<uint32_t> logical;  // the palette's entries
  int resize_refused_from = 1 << 30;
  void *handle = reinterpret_cast<void *>(0x5000);
  bool destroyed = false;
} g_pal;

int pal_caps(void *, int *size, int *reserved, int *res) {
  *size = g_pal.size;
  *reserved = g_pal.reserved;
  *res = g_pal.res;
  return g_pal.has ? 1 : 0;
}
int pal_system(void *, int start, int count, uint32_t *out) {
  for (int i = 0; i < count; ++i) out[i] = g_pal.system[static_cast<size_t>(start + i)];
  return count;
}
void *pal_create(void *, const uint32_t *entries, int count) {
  g_pal.logical.assign(entries, entries + count);
  return g_pal.handle;
}
int pal_nearest(void *, void *, uint32_t rgb) {
  int best = 0;
  long best_d = -1;
  for (size_t i = 0; i < g_pal.logical.size(); ++i) {
    long d = 0;
    for (int s = 0; s < 24; s += 8) {
      const long a = (g_pal.logical[i] >> s) & 0xFF, b = (rgb >> s) & 0xFF;
      d += (a - b) * (a - b);
    }
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}
int pal_resize(void *, void *, int count) {
  if (count >= g_pal.resize_refused_from) return 0;
  g_pal.logical.resize(static_cast<size_t>(count));
  return 1;
}
int pal_set(void *, void *, int start, int count, const uint32_t *entries) {
  for (int i = 0; i < count; ++i) g_pal.logical.at(static_cast<size_t>(start + i)) = entries[i];
  return 1;
}
void pal_destroy(void *, void *) { g_pal.destroyed = true; }
const mw_palette_device kFakeDevice = {nullptr, pal_caps, pal_system, pal_create, pal_nearest,
                                       pal_resize, pal_set, pal_destroy};

mw_logfont font_named(const char *face, int height = 0) {
  mw_logfont lf{};
  std::strncpy(lf.face, face, sizeof lf.face - 1);
  lf.height = height;
  return lf;
}

class MwGraphics : public ::testing::Test {
 protected:
  void SetUp() override {
    mw_globals_reset();
    mw_fonts_reset();
    mw_gdi_free_all();
    mw_palette_destroy();
    g_gdi = FakeGdi{};
    g_pal = FakePalette{};
    // The system's 20 static colours: black and 9 darker ones at the start,
    // white and 9 lighter ones at the end.
    g_pal.system.assign(256, 0);
    for (int i = 0; i < 10; ++i) {
      g_pal.system[static_cast<size_t>(i)] = mw_rgb(static_cast<unsigned>(i * 12), 0, 0);
      g_pal.system[static_cast<size_t>(255 - i)] = mw_rgb(255, 255, static_cast<unsigned>(255 - i * 12));
    }
    mw_graphics_set_host(&kFakeHost);
    fw::mswin::state().windows_dir = dir_.path();
  }
  void TearDown() override {
    mw_gdi_free_all();
    mw_palette_destroy();
    mw_fonts_reset();
    mw_graphics_set_host(nullptr);
    mw_globals_reset();
  }
  void use_ini(const std::string &text) {
    std::ofstream(dir_ / "graphics.ini", std::ios::binary) << text;
    fw::mswin::set_text(mw_globals_get()->ini_path, (dir_ / "graphics.ini").c_str());
  }
  fw::test::TempDir dir_{"mwgraphics"};
};

// ---- font description texts ----
TEST_F(MwGraphics, DescriptionsSplitIntoFaceSizeAndStyle) {
  struct Case {
    const char *spec, *face;
    int size, bold, italic, underline;
  } cases[] = {
      {"Courier New-10-bold", "Courier New", 100, 1, 0, 0},
      {"Arial-8.5", "Arial", 85, 0, 0, 0},
      {"MS-Serif-12", "MS-Serif", 120, 0, 0, 0},
      {"Arial-Bold", "Arial-Bold", -1, 0, 0, 0},  // the words are matched with case
      {"Arial-bold-10", "Arial", 100, 1, 0, 0},   // any order, the last read first
      {"Arial-", "Arial", -1, 0, 0, 0},           // a trailing dash goes
      {"Arial--bold", "Arial-", -1, 1, 0, 0},     // the dash before a part stays
      {"Arial-10", "Arial", 100, 0, 0, 0},
      {"Arial-10.0", "Arial", 100, 0, 0, 0},
      {"Arial-10.25", "Arial", 103, 0, 0, 0},
      {"Arial-10x", "Arial-10x", -1, 0, 0, 0},    // a number with more after it is face
      {"Times-12-italic-underline", "Times", 120, 0, 1, 1},
      {"Plain", "Plain", -1, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.spec);
    char *face = nullptr;
    int size = -1, bold = 0, italic = 0, underline = 0;
    ASSERT_EQ(mw_font_spec_parse(c.spec, &face, &size, &bold, &italic, &underline), 0);
    EXPECT_STREQ(face, c.face);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(bold, c.bold);
    EXPECT_EQ(italic, c.italic);
    EXPECT_EQ(underline, c.underline);
    sm_ffree(face);
  }
}

TEST_F(MwGraphics, LongDescriptionIsParsedWhole) {
  const std::string face(300, 'F');
  char *out = nullptr;
  int size = 0, bold = 0;
  ASSERT_EQ(mw_font_spec_parse((face + "-12-bold").c_str(), &out, &size, &bold, nullptr, nullptr), 0);
  EXPECT_EQ(std::string(out), face);
  EXPECT_EQ(size, 120);
  EXPECT_EQ(bold, 1);
  sm_ffree(out);
}

TEST_F(MwGraphics, DescriptionsFormatBack) {
  struct Case {
    const char *face;
    int size, bold, italic, underline;
    const char *want;
  } cases[] = {
      {"Arial", 103, 0, 0, 0, "Arial-10.3"}, {"Arial", 100, 0, 0, 0, "Arial-10"},
      {"Arial", 0, 1, 0, 0, "Arial-bold"},   {"Courier New", 85, 1, 1, 1, "Courier New-8.5-bold-italic-underline"},
      {"Arial", 100, 2, 2, 2, "Arial-10"},  // style parts set "off" are not written
  };
  for (const Case &c : cases) {
    char *text = mw_font_spec_format(c.face, c.size, c.bold, c.italic, c.underline);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.want);
    // What is written reads back the same.
    char *face = nullptr;
    int size = 0, bold = 0, italic = 0, underline = 0;
    mw_font_spec_parse(text, &face, &size, &bold, &italic, &underline);
    EXPECT_STREQ(face, c.face);
    EXPECT_EQ(bold, c.bold == 1);
    sm_ffree(face);
    sm_ffree(text);
  }
  EXPECT_EQ(mw_font_spec_format(nullptr, 100, 0, 0, 0), nullptr);
}

TEST_F(MwGraphics, StockNamesIgnoreCase) {
  struct Case {
    const char *name;
    int found, stock, fixed;
  } cases[] = {
      {"DEFAULT_GUI_FONT", 1, 17, 16}, {"system_font", 1, 13, 16}, {"Ansi_Var_Font", 1, 12, 11},
      {"OEM_FIXED_FONT", 1, 10, 10},   {"SYSTEM_FONTS", 0, -1, -1},  {"", 0, -1, -1},
  };
  for (const Case &c : cases) {
    int stock = -1, fixed = -1;
    EXPECT_EQ(mw_stock_font_lookup(c.name, &stock, &fixed), c.found) << c.name;
    EXPECT_EQ(stock, c.stock) << c.name;
    EXPECT_EQ(fixed, c.fixed) << c.name;
  }
}

TEST_F(MwGraphics, LogfontFromParts) {
  mw_logfont lf{};
  // 9.5 points give the height of 9 at 96 pixels an inch
  mw_logfont_fill(&lf, "A face name longer than thirty-one characters", 95, 1, 0, 1, 0, 96);
  EXPECT_EQ(lf.height, -12);
  EXPECT_EQ(lf.weight, 700);
  EXPECT_EQ(lf.italic, 0);
  EXPECT_EQ(lf.underline, 1);
  EXPECT_EQ(lf.quality, 2);
  EXPECT_EQ(std::strlen(lf.face), 31u);
  mw_logfont plain{};
  mw_logfont_fill(&plain, "Arial", 0, 0, 0, 0, 1, 96);
  EXPECT_EQ(plain.height, 0);  // no size given
  EXPECT_EQ(plain.weight, 400);
  EXPECT_EQ(plain.char_set, 1);
  // Sizes too small for a pixel at the resolution still ask for the smallest
  // font, never the default height.
  for (int size : {5, 9, 10}) {
    mw_logfont tiny{};
    mw_logfont_fill(&tiny, "Arial", size, 0, 0, 0, 0, 60);
    EXPECT_EQ(tiny.height, -1) << size;
  }
}

// ---- the GDI cache ----
TEST_F(MwGraphics, CacheSharesCountsAndCompacts) {
  mw_logfont arial = font_named("Arial", -12);
  void *a = mw_font_acquire(&arial);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(mw_font_acquire(&arial), a);
  EXPECT_EQ(g_gdi.live.size(), 1u);
  int uses = 0;
  mw_gdi_entry(MW_GDI_FONT, 0, &uses, nullptr);
  EXPECT_EQ(uses, 2);
  mw_font_release(&arial);
  mw_font_release(&arial);
  mw_font_release(&arial);  // already 0: stays 0
  mw_gdi_entry(MW_GDI_FONT, 0, &uses, nullptr);
  EXPECT_EQ(uses, 0);
  EXPECT_EQ(g_gdi.live.count(a), 1u);  // kept until compaction
  // An acquire before compaction revives it.
  EXPECT_EQ(mw_font_acquire(&arial), a);
  mw_font_release(&arial);
  mw_gdi_compact();
  EXPECT_EQ(mw_gdi_count(MW_GDI_FONT), 0);
  EXPECT_EQ(g_gdi.live.count(a), 0u);
  mw_logfont never = font_named("Never");
  mw_font_release(&never);  // ignored
  EXPECT_EQ(mw_gdi_count(MW_GDI_FONT), 0);
}

TEST_F(MwGraphics, AllSixtyBytesOfAFontCount) {
  mw_logfont one = font_named("Arial");
  mw_logfont two = one;
  two.face[10] = 'x';  // after the face's terminating zero
  void *a = mw_font_acquire(&one);
  void *b = mw_font_acquire(&two);
  EXPECT_NE(a, b);
  EXPECT_EQ(mw_gdi_count(MW_GDI_FONT), 2);
  // Brushes compare their 12 bytes only: the hatch counts, nothing after.
  mw_logbrush red{MW_BS_SOLID, mw_rgb(255, 0, 0), 0}, hatched{MW_BS_SOLID, mw_rgb(255, 0, 0), 3};
  EXPECT_NE(mw_brush_acquire(&red), mw_brush_acquire(&hatched));
  EXPECT_EQ(mw_gdi_count(MW_GDI_BRUSH), 2);
}

TEST_F(MwGraphics, CacheKeepsByteOrderThroughGrowthAndCompaction) {
  // 25 brushes acquired out of order: the table grows past 10 twice.
  std::vector<uint32_t> colours;
  for (unsigned i = 0; i < 25; ++i) colours.push_back((i * 7919u) % 1000u);
  std::map<uint32_t, void *> handles;
  for (uint32_t c : colours) {
    mw_logbrush b{MW_BS_SOLID, c, 0};
    handles[c] = mw_brush_acquire(&b);
  }
  ASSERT_EQ(mw_gdi_count(MW_GDI_BRUSH), 25);
  // Release every other colour, compact: the rest keep their handles, and
  // every acquire of a kept colour still finds its entry.
  int n = 0;
  for (auto &[c, h] : handles) {
    if (n++ % 2) {
      mw_logbrush b{MW_BS_SOLID, c, 0};
      mw_brush_release(&b);
    }
  }
  mw_gdi_compact();
  EXPECT_EQ(mw_gdi_count(MW_GDI_BRUSH), 13);
  EXPECT_EQ(g_gdi.deleted.size(), 12u);
  n = 0;
  for (auto &[c, h] : handles) {
    mw_logbrush b{MW_BS_SOLID, c, 0};
    void *again = mw_brush_acquire(&b);
    if (n++ % 2 == 0) {
      EXPECT_EQ(again, h) << c;
    } else {
      EXPECT_NE(again, h) << c;
    }
  }
  EXPECT_EQ(mw_gdi_count(MW_GDI_BRUSH), 25);
  // The table reads in ascending byte order of the descriptions.
  std::vector<void *> order;
  for (int i = 0; i < 25; ++i) {
    void *h = nullptr;
    mw_gdi_entry(MW_GDI_BRUSH, i, nullptr, &h);
    order.push_back(h);
  }
  std::vector<std::vector<unsigned char>> keys;
  for (auto &[c, h] : handles) {
    mw_logbrush b{MW_BS_SOLID, c, 0};
    void *found = mw_brush_acquire(&b);
    const size_t at = static_cast<size_t>(std::find(order.begin(), order.end(), found) - order.begin());
    std::vector<unsigned char> key(reinterpret_cast<unsigned char *>(&b), reinterpret_cast<unsigned char *>(&b) + 12);
    if (keys.size() <= at) keys.resize(at + 1);
    keys[at] = key;
  }
  for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1], keys[i]) << i;
  mw_gdi_free_all();
  EXPECT_TRUE(g_gdi.live.empty());
  EXPECT_EQ(mw_gdi_count(MW_GDI_BRUSH), 0);
}

TEST_F(MwGraphics, FailedCreationLeavesNoEntry) {
  g_gdi.refuse_create = 1;
  mw_logfont lf = font_named("Arial");
  EXPECT_EQ(mw_font_acquire(&lf), nullptr);
  EXPECT_EQ(mw_gdi_count(MW_GDI_FONT), 0);
  EXPECT_NE(mw_font_acquire(&lf), nullptr);
}

TEST_F(MwGraphics, MetricsAreMeasuredOncePerCachedFont) {
  mw_logfont lf = font_named("Arial");
  void *font = mw_font_acquire(&lf);
  int avg = 0, height = 0, max = 0;
  ASSERT_EQ(mw_font_metrics(102, font, &avg, &height, &max), 0);
  ASSERT_EQ(mw_font_metrics(102, font, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(g_gdi.measured, 1);
  const int n = static_cast<int>(reinterpret_cast<uintptr_t>(font) & 0xFF);
  EXPECT_EQ(avg, n);
  EXPECT_EQ(height, n + 1);
  EXPECT_EQ(max, n + 2);
  // A font outside the cache is measured every time.
  void *outside = reinterpret_cast<void *>(0x7777);
  mw_font_metrics(102, outside, &avg, nullptr, nullptr);
  mw_font_metrics(102, outside, &avg, nullptr, nullptr);
  EXPECT_EQ(g_gdi.measured, 3);
  // The application font's cell, from its own kept metrics.
  mw_globals_get()->app_font = outside;
  uint16_t cell[2] = {0, 0};
  mw_font_cell(cell, 0);
  mw_font_cell(cell, 0);
  EXPECT_EQ(cell[0], 0x77);
  EXPECT_EQ(cell[1], 0x78);
  EXPECT_EQ(g_gdi.measured, 4);
  // No application font and an unknown kind: nothing to answer.
  mw_globals_get()->app_font = nullptr;
  EXPECT_EQ(mw_font_metrics(7, nullptr, &avg, nullptr, nullptr), -2);
}

TEST_F(MwGraphics, ApplicationFontDescriptionFromTheIniFile) {
  struct Case {
    const char *ini, *want;
  } cases[] = {
      {"", "SYSTEM_FONT"},
      {"[Stelmaran Fonts]\nSystemFont=ansi_fixed_font\n", "ansi_fixed_font"},
      {"[Stelmaran Fonts]\nApplicationFont=Arial-9\nSystemFont=OEM_FIXED_FONT\n", "Arial-9"},
  };
  for (const Case &c : cases) {
    mw_fonts_reset();
    use_ini(c.ini);
    EXPECT_STREQ(mw_app_font_spec(), c.want);
    // Worked out once: a changed file is not seen.
    use_ini("[Stelmaran Fonts]\nApplicationFont=Other-1\n");
    EXPECT_STREQ(mw_app_font_spec(), c.want);
  }
}

TEST_F(MwGraphics, FontRecordsAreNormalised) {
  use_ini("[Stelmaran Fonts]\nApplicationFont=Courier New-10\n");
  struct Case {
    const char *face, *spec;
    const char *want_face, *want_spec;
    int want_size, want_bold;
  } cases[] = {
      // no face yet: the parts are stored, the text written in its own form
      {nullptr, "Arial-10.0-bold", "Arial", "Arial-10-bold", 100, 1},
      // a face set already keeps its parts; the text is tidied all the same
      {"Times", "Arial-12", "Times", "Arial-12", 0, 0},
      // no text: the application font's, not stored back
      {nullptr, "", "Courier New", nullptr, 100, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.spec);
    const int h = obj_font_new();
    ASSERT_GT(h, 0);
    if (c.face) obj_font_set_attr(h, FONT_A_NAME, 0, c.face);
    obj_font_set_attr(h, FONT_A_DEVICE, 0, c.spec);
    EXPECT_EQ(mw_font_spec(nullptr, h), 0);
    const char *face = nullptr, *spec = nullptr;
    int size = 0, bold = 0;
    obj_font_get_attr(h, FONT_A_NAME, nullptr, &face);
    obj_font_get_attr(h, FONT_A_DEVICE, nullptr, &spec);
    obj_font_get_attr(h, FONT_A_SIZE, &size, nullptr);
    obj_font_get_attr(h, FONT_A_BOLD, &bold, nullptr);
    EXPECT_STREQ(face, c.want_face);
    if (c.want_spec) {
      EXPECT_STREQ(spec, c.want_spec);
    } else {
      EXPECT_TRUE(spec == nullptr || !*spec) << spec;
    }
    EXPECT_EQ(size, c.want_size);
    EXPECT_EQ(bold, c.want_bold);
    obj_font_free(h);
  }
}

// ---- colours ----
TEST_F(MwGraphics, ColourTexts) {
  struct Case {
    const char *text;
    int rgb;
    uint32_t colour;
    int valid;
  } cases[] = {
      {"0/0/0", 1, mw_rgb(0, 0, 0), 1},
      {" 255 / 255 / 255 ", 1, mw_rgb(255, 255, 255), 1},
      {"300/0/0", 1, mw_rgb(44, 0, 0), 1},
      {"1/2/3 and more", 1, mw_rgb(1, 2, 3), 1},
      {"0/0", 0, 0, 0},
      {"WindowText", 0, 0, 1},
      {"windowtext", 0, 0, 0},
      {"", 0, 0, 0},
  };
  for (const Case &c : cases) {
    uint32_t colour = 0xDEAD;
    EXPECT_EQ(mw_color_from_rgb_text(c.text, 0, &colour), c.rgb) << c.text;
    if (c.rgb) {
      EXPECT_EQ(colour, c.colour) << c.text;
    }
    EXPECT_EQ(mw_color_spec_check(c.text), c.valid) << c.text;
  }
  EXPECT_EQ(mw_color_spec_check(nullptr), 0);
  uint32_t colour = 0;
  EXPECT_EQ(mw_sys_color_by_name("ButtonHilight", &colour), 1);
  EXPECT_EQ(colour, fake_sys_color(20));
  EXPECT_EQ(mw_sys_color_by_name("ScrollBars", &colour), 1);
  EXPECT_EQ(colour, fake_sys_color(0));
  EXPECT_EQ(mw_sys_color_by_name("buttonhilight", &colour), 0);
  EXPECT_EQ(mw_sys_color_by_name(nullptr, &colour), 0);
}

TEST_F(MwGraphics, ColourDescriptionsFollowTheirFlags) {
  // A form with a background of its own and one without; a box filled with
  // its own colour, a transparent one (no box record above it) and a field's
  // frame, which never gives a colour of its own kind.
  mw_form_rec coloured{}, plain{};
  int brush = 0;
  coloured.background.brush[0] = &brush;
  coloured.background.desc[0].color = mw_rgb(40, 50, 60);
  mw_draw_node filled{}, hollow{}, hollow_plain{}, area{};
  filled.form = &coloured;
  filled.brush = mw_logbrush{MW_BS_SOLID, mw_rgb(7, 8, 9), 0};
  hollow.form = &coloured;
  hollow.brush = mw_logbrush{MW_BS_NULL, 0, 0};
  hollow_plain = hollow;
  hollow_plain.form = &plain;
  area = hollow;
  area.color_flags = MW_NODE_AREA;
  void *ref = &coloured;
  struct Case {
    const char *text;
    int flags, foreground;
    void *ref;
    int found;
    uint32_t colour;
  } cases[] = {
      {"1/2/3", 0, 0, nullptr, 1, mw_rgb(1, 2, 3)},
      {"Highlight", 0, 0, nullptr, 0, 0},                       // no flag: r/g/b only
      {"Highlight", 0x02, 0, nullptr, 1, fake_sys_color(13)},   // background name
      {"1/2/3", 0x02, 0, nullptr, 0, 0},                        // no r/g/b fallback
      {"Highlight", 0x02, 1, nullptr, 0, 0},                    // 0x02 is the background's
      {"MenuText", 0x01, 1, nullptr, 1, fake_sys_color(7)},     // foreground name
      {"1/2/3", 0x10, 0, ref, 1, mw_rgb(40, 50, 60)},           // the form's background
      {"", 0x10, 0, &plain, 1, fake_sys_color(5)},              // none: the window colour
      {"", 0x20, 0, &filled, 1, mw_rgb(7, 8, 9)},               // the enclosing box's fill
      {"", 0x20, 0, &hollow, 1, mw_rgb(40, 50, 60)},            // transparent: the form's
      {"", 0x20, 0, &hollow_plain, 1, fake_sys_color(5)},
      {"", 0x20, 0, &area, 1, mw_rgb(40, 50, 60)},
      {"", 0x30, 0, &coloured, 1, mw_rgb(40, 50, 60)},          // both: the form's record
      {"1/2/3", 0x10, 0, nullptr, 1, mw_rgb(1, 2, 3)},          // no reference record
      {"", 0x10, 0, nullptr, 0, 0},
      {"1/2/3", 0x20, 1, ref, 1, mw_rgb(1, 2, 3)},              // not for the foreground
  };
  for (const Case &c : cases) {
    uint32_t colour = 0;
    EXPECT_EQ(mw_color_from_spec(c.text, c.flags, c.ref, 0, c.foreground, &colour), c.found)
        << c.text << " " << c.flags;
    if (c.found) {
      EXPECT_EQ(colour, c.colour) << c.text << " " << c.flags;
    }
  }
}

TEST_F(MwGraphics, HlsAndShades) {
  // Round trips of a few colours through HLS stay close (each step truncates).
  for (uint32_t c : {mw_rgb(255, 0, 0), mw_rgb(0, 128, 255), mw_rgb(10, 200, 30), mw_rgb(90, 90, 90)}) {
    uint16_t h = 0, l = 0, s = 0;
    mw_rgb_to_hls(c, &h, &l, &s);
    const uint32_t back = mw_hls_to_rgb(h, l, s);
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(static_cast<int>(back >> shift & 0xFF), static_cast<int>(c >> shift & 0xFF), 4) << std::hex << c;
  }
  uint16_t h = 0, l = 0, s = 0;
  mw_rgb_to_hls(mw_rgb(255, 0, 0), &h, &l, &s);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(l, 127);
  EXPECT_EQ(s, 255);
  mw_rgb_to_hls(mw_rgb(0, 0, 255), &h, nullptr, nullptr);
  EXPECT_EQ(h, 240);
  struct Case {
    unsigned grey;
    int mode;
    unsigned want;
  } cases[] = {
      {128, 0, 0}, {100, 0, 227}, {200, 0, 55}, {50, 1, 0}, {20, 1, 64}, {230, 1, 134}, {100, 1, 36},
      {200, 2, 255}, {250, 2, 192}, {100, 2, 196},
  };
  for (const Case &c : cases) {
    const uint32_t shade = mw_color_shade(mw_rgb(c.grey, c.grey, c.grey), c.mode);
    EXPECT_EQ(shade, mw_rgb(c.want, c.want, c.want)) << c.grey << " mode " << c.mode;
  }
  EXPECT_EQ(mw_color_shade(mw_rgb(1, 2, 3), 3), 0u);
  // The contrast of a colour lies opposite on the hue circle.
  uint16_t ch = 0;
  mw_rgb_to_hls(mw_color_shade(mw_rgb(200, 40, 40), 0), &ch, nullptr, nullptr);
  EXPECT_NEAR(ch, 180, 2);
}

TEST_F(MwGraphics, BrushPairsWithoutPalette) {
  mw_brush_pair pair{};
  void *second = mw_brush_pair_make(mw_rgb(7, 8, 9), &pair, 0);
  EXPECT_EQ(second, pair.brush[1]);
  EXPECT_EQ(pair.desc[0].color, mw_rgb(7, 8, 9));
  EXPECT_EQ(pair.desc[1].color, mw_rgb(6, 8, 9));  // what the display shows
  EXPECT_EQ(mw_gdi_in_use(MW_GDI_BRUSH), 2);
  mw_brush_pair_release(0, &pair);
  EXPECT_EQ(mw_gdi_in_use(MW_GDI_BRUSH), 0);
  EXPECT_EQ(pair.brush[0], nullptr);
  // A transparent pair holds no cache entry; releasing it changes no count.
  mw_brush_pair held{};
  mw_brush_pair_make(mw_rgb(0, 0, 0), &held, 0);
  mw_brush_pair clear{};
  mw_brush_pair_transparent(&clear);
  EXPECT_EQ(clear.brush[0], &g_null_brush_marker);
  mw_brush_pair_release(0, &clear);
  EXPECT_EQ(clear.brush[0], nullptr);
  int uses = 0;
  mw_gdi_entry(MW_GDI_BRUSH, 0, &uses, nullptr);
  EXPECT_EQ(uses, 2);  // the black pair's one entry, taken for both its brushes
  // A text that gives no colour leaves the pair as it was.
  mw_brush_pair kept = held;
  mw_color_brushes("no colour", 0, 0, 0, &kept, nullptr);
  EXPECT_EQ(kept.brush[0], held.brush[0]);
  mw_brush_pair_release(0, &held);
}

TEST_F(MwGraphics, ColourPairsOfRecordsReadRgbTextsOnly) {
  void *none = reinterpret_cast<void *>(0x1);
  void *fg_brush = none, *bg_brush = none;
  uint32_t fg = 77, bg = 77;
  int count = 0;
  EXPECT_EQ(mw_color_pair_of_record(nullptr, &fg_brush, &fg, &bg_brush, &bg, &count), 0);
  EXPECT_EQ(count, 0);
  struct Case {
    const char *foreground, *background;
    bool fg_found, bg_found;
    uint32_t fg, bg;
  };
  const Case cases[] = {
      {"10/20/30", "300/0/0", true, true, mw_rgb(10, 20, 30), mw_rgb(44, 0, 0)},
      {"WindowText", "0/0/255", false, true, 0, mw_rgb(0, 0, 255)},  // no system names here
      {"", nullptr, false, false, 0, 0},
      {"1/2/3", "0/0", true, false, mw_rgb(1, 2, 3), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.foreground);
    std::string f = c.foreground ? c.foreground : "", b = c.background ? c.background : "";
    pi_color_rec rec{};
    rec.foreground = c.foreground ? f.data() : nullptr;
    rec.background = c.background ? b.data() : nullptr;
    fg_brush = bg_brush = none;
    fg = bg = 77;
    count = 0;
    EXPECT_EQ(mw_color_pair_of_record(&rec, &fg_brush, &fg, &bg_brush, &bg, &count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(fg_brush != none, c.fg_found);
    EXPECT_EQ(bg_brush != none, c.bg_found);
    EXPECT_EQ(fg, c.fg_found ? c.fg : 77u);
    EXPECT_EQ(bg, c.bg_found ? c.bg : 77u);
    // The pairs go back at once; their brushes wait for the compaction.
    EXPECT_EQ(mw_gdi_in_use(MW_GDI_BRUSH), 0);
    if (c.fg_found) {
      EXPECT_TRUE(g_gdi.live.count(fg_brush));
    }
  }
  mw_gdi_compact();
  EXPECT_TRUE(g_gdi.live.empty());
}

TEST_F(MwGraphics, BasicColoursFromTheIniFile) {
  use_ini("[Stelmaran NoPaletteColors]\nblue=1/2/3\nred=nonsense\n");
  uint16_t table[48];
  for (int i = 0; i < 48; ++i) table[i] = 0xAAAA;
  mw_basic_colors(table, 16);
  EXPECT_EQ(table[3], 256);  // blue: 1/2/3
  EXPECT_EQ(table[4], 512);
  EXPECT_EQ(table[5], 768);
  EXPECT_EQ(table[12], 0xAAAA);  // red: no colour, left alone
  EXPECT_EQ(table[0], 128 * 256);  // black's default 128/128/128
  EXPECT_EQ(table[47], 255 * 256);
}

// ---- the application palette ----
TEST_F(MwGraphics, NoPaletteWithoutOneOnTheDisplay) {
  g_pal.has = false;
  EXPECT_EQ(mw_palette_create_on(&kFakeDevice), -14);
  EXPECT_EQ(mw_palette_in_use(), 0);
  EXPECT_EQ(mw_palette_rgb(300, 2, 3, 0), mw_rgb(44, 2, 3));
  EXPECT_EQ(mw_palette_color(mw_rgb(1, 2, 3)), mw_rgb(1, 2, 3));
  EXPECT_EQ(mw_palette_nearest_used(1, 2, 3), 0xFFFFFFFFu);
}

TEST_F(MwGraphics, PaletteTakesFreedEntriesFirst) {
  ASSERT_EQ(mw_palette_create_on(&kFakeDevice), 0);
  ASSERT_EQ(mw_palette_in_use(), 1);
  EXPECT_EQ(g_pal.logical.size(), 20u);
  // A static colour is answered as it stands.
  EXPECT_EQ(mw_palette_rgb(0, 0, 0, 0), mw_palette_index(0));
  EXPECT_EQ(mw_palette_rgb(255, 255, 255, 0), mw_palette_index(19));  // the system's last
  // The first new colour gets entry 20, the next 21.
  const uint32_t teal = mw_palette_rgb(0, 128, 128, 0);
  EXPECT_EQ(teal, mw_palette_index(20));
  EXPECT_EQ(mw_palette_color(teal), mw_rgb(0, 128, 128));
  EXPECT_EQ(mw_palette_entry_uses(20), 1);
  const uint32_t olive = mw_palette_rgb(128, 128, 0, 0);
  EXPECT_EQ(olive, mw_palette_index(21));
  // The same colour again: the same entry, one more reference.
  EXPECT_EQ(mw_palette_rgb(0, 128, 128, 0), teal);
  EXPECT_EQ(mw_palette_entry_uses(20), 2);
  mw_palette_unref_color(teal, 0);
  mw_palette_unref_color(teal, 0);
  EXPECT_EQ(mw_palette_entry_uses(20), 0);
  EXPECT_EQ(mw_palette_color(teal), 0u);  // free
  EXPECT_EQ(mw_palette_nearest_used(0, 128, 128), 0xFFFFFFFFu);
  // The freed entry is reused before the palette grows.
  const uint32_t purple = mw_palette_rgb(128, 0, 128, 0);
  EXPECT_EQ(purple, mw_palette_index(20));
  EXPECT_EQ(g_pal.logical.size(), 22u);
  EXPECT_EQ(g_pal.logical[20], mw_rgb(128, 0, 128));
  EXPECT_EQ(mw_palette_nearest_used(128, 0, 128), purple);
  // Static entries are not counted.
  mw_palette_unref_color(mw_palette_index(0), 0);
  EXPECT_EQ(mw_palette_entry_uses(0), -2);
}

TEST_F(MwGraphics, FullPaletteAnswersTheNearest) {
  g_pal.size = 24;  // room for 3 more entries (the last one is never taken)
  ASSERT_EQ(mw_palette_create_on(&kFakeDevice), 0);
  EXPECT_EQ(mw_palette_rgb(0, 100, 0, 0), mw_palette_index(20));
  EXPECT_EQ(mw_palette_rgb(0, 0, 100, 0), mw_palette_index(21));
  EXPECT_EQ(mw_palette_rgb(100, 100, 100, 0), mw_palette_index(22));
  EXPECT_EQ(mw_palette_rgb(0, 110, 0, 0), mw_palette_index(20));  // nearest
  EXPECT_EQ(g_pal.logical.size(), 23u);
  EXPECT_EQ(mw_palette_entry_uses(20), 2);
  // A refused resize answers the nearest as well.
  mw_palette_destroy();
  g_pal.size = 256;
  g_pal.resize_refused_from = 22;
  ASSERT_EQ(mw_palette_create_on(&kFakeDevice), 0);
  EXPECT_EQ(mw_palette_rgb(0, 100, 0, 0), mw_palette_index(20));
  EXPECT_EQ(mw_palette_rgb(0, 90, 0, 0), mw_palette_index(20));
}

TEST_F(MwGraphics, ContrastEntriesAndDeferredReleases) {
  ASSERT_EQ(mw_palette_create_on(&kFakeDevice), 0);
  const uint32_t c = mw_palette_rgb(200, 40, 40, 1);
  EXPECT_EQ(c, mw_palette_index(20));
  // Its contrast colour took the next entry, referenced once too.
  ASSERT_EQ(g_pal.logical.size(), 22u);
  EXPECT_EQ(g_pal.logical[21], mw_color_shade(mw_rgb(200, 40, 40), 0));
  EXPECT_EQ(mw_palette_entry_uses(21), 1);
  // A brush pair refers to the colour again; its release waits for the flush.
  mw_brush_pair pair{};
  mw_brush_pair_make(c, &pair, 1);
  EXPECT_EQ(mw_palette_entry_uses(20), 2);
  EXPECT_EQ(mw_palette_entry_uses(21), 2);
  mw_brush_pair_release(1, &pair);
  EXPECT_EQ(mw_palette_entry_uses(20), 2);
  mw_palette_flush_releases();
  EXPECT_EQ(mw_palette_entry_uses(20), 1);
  EXPECT_EQ(mw_palette_entry_uses(21), 1);
  // While references are suspended a colour is taken but not referenced.
  mw_palette_suspend_refs(1);
  const uint32_t grey = mw_palette_rgb(60, 60, 60, 0);
  EXPECT_EQ(mw_palette_entry_uses(static_cast<int>(grey & 0xFFFF)), -1);
  mw_palette_suspend_refs(0);
  mw_palette_ref_color(grey, 0);
  EXPECT_EQ(mw_palette_entry_uses(static_cast<int>(grey & 0xFFFF)), 1);
  mw_palette_release_color_later(grey, 0);
  mw_palette_destroy();  // pending releases go with the palette
  EXPECT_TRUE(g_pal.destroyed);
  EXPECT_EQ(mw_palette_in_use(), 0);
  EXPECT_EQ(mw_globals_get()->palette, nullptr);
}

TEST_F(MwGraphics, RgbTextsGoThroughThePalette) {
  ASSERT_EQ(mw_palette_create_on(&kFakeDevice), 0);
  uint32_t colour = 0;
  ASSERT_EQ(mw_color_from_rgb_text("0/64/64", 0, &colour), 1);
  EXPECT_EQ(colour, mw_palette_index(20));
  EXPECT_EQ(mw_palette_color(colour), mw_rgb(0, 64, 64));
}

// ---- box styles and titles ----
TEST_F(MwGraphics, BorderStylesGivePenStyles) {
  struct Case {
    int code, flat, three_d;
  } cases[] = {
      {11, MW_PS_SOLID, MW_PS_NULL}, {12, MW_PS_SOLID, MW_PS_NULL}, {13, MW_PS_SOLID, MW_PS_NULL},
      {25, MW_PS_SOLID, MW_PS_NULL}, {26, MW_PS_SOLID, MW_PS_NULL}, {15, MW_PS_DASH, MW_PS_DASH},
      {22, MW_PS_DASH, MW_PS_DASH},  {24, MW_PS_DASH, MW_PS_DASH},  {16, MW_PS_DOT, MW_PS_DOT},
      {17, MW_PS_DASHDOT, MW_PS_DASHDOT}, {18, MW_PS_DASHDOTDOT, MW_PS_DASHDOTDOT},
      {14, MW_PS_SOLID, MW_PS_SOLID}, {0, MW_PS_SOLID, MW_PS_SOLID},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(mw_draw_pen_style(c.code, 0), c.flat) << c.code;
    EXPECT_EQ(mw_draw_pen_style(c.code, 1), c.three_d) << c.code;
    EXPECT_EQ(mw_border_style_is_3d(c.code), c.three_d == MW_PS_NULL) << c.code;
  }
}

TEST_F(MwGraphics, BoxTitlesKeepTheirTextAndMarkTheMnemonic) {
  struct Case {
    const char *title;
    int mnemonic;
    const char *drawn;
  } cases[] = {
      {"Totals", -1, "Totals"},
      {"Totals", 0, "&Totals"},
      {"Tom & Jerry", 4, "Tom &&& Jerry"},  // the mark before a doubled ampersand
      {"A&B", 2, "A&&&B"},
      {"", -1, ""},
  };
  for (const Case &c : cases) {
    char out[64];
    ASSERT_EQ(mw_box_title_text(c.title, c.mnemonic, out, sizeof out), 1) << c.title;
    EXPECT_STREQ(out, c.drawn) << c.title;
  }
  char small[4];
  EXPECT_EQ(mw_box_title_text("Totals", 0, small, sizeof small), 0);
  // "&&&" with its mnemonic needs 2 x 3 + 1 characters and the zero: a
  // buffer one byte short is refused and left as it was past its end.
  for (const int size : {7, 8}) {
    char buffer[16];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(mw_box_title_text("&&&", 0, buffer, size), size == 8 ? 1 : 0) << size;
    EXPECT_STREQ(buffer, size == 8 ? "&&&&&&&" : "") << size;
    for (int i = size; i < static_cast<int>(sizeof buffer); ++i) EXPECT_EQ(buffer[i], 'X') << size << " at " << i;
  }
  // Titles are drawn with prefix processing: the doubled ampersands read as
  // one and the mnemonic is underlined.
  for (int j : {0, 1, 2, 3}) EXPECT_EQ(mw_title_format(j) & MW_DT_NOPREFIX, 0) << j;
  EXPECT_EQ(mw_title_format(1), MW_DT_LEFT);
  EXPECT_EQ(mw_title_format(2), MW_DT_RIGHT);
  EXPECT_EQ(mw_title_format(0), MW_DT_CENTER);
}

}  // namespace

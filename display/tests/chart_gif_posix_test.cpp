// The real chart engine: its graph files, GIF images decoded with giflib,
// chart files saved and read back, and the sample application's chart.
#include <gif_lib.h>
#include <png.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <fstream>
#include <string>
#include <vector>

#include "display/chart_render.h"
#include "display/tests/chart_fixture.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "foundation/os/os.h"
#include "foundation/tests/support/test_support.h"
#include "fw_test_paths.h"

namespace {

using namespace fwchart;

// A decoded GIF: its signature, size and each pixel's colour.
struct Decoded {
  std::string signature;
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB by row
  // Pixels lie row by row: in a picture 640 wide, (3, 2) is entry 1283. The caller keeps x and y
  // inside the picture.
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
  // Searches from from_row down to the last row, so a test can ask about the lower part alone.
  bool has(uint32_t colour, int from_row) const {
    for (int y = from_row; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (at(x, y) == colour) return true;
    return false;
  }
};

// Reads the six signature bytes directly from the file, then lets giflib decode it. A file that
// will not open fails the test and yields a zero size with no pixels.
Decoded decode(const std::string &path) {
  Decoded d;
  std::ifstream in(path, std::ios::binary);
  char sig[6] = {};
  in.read(sig, 6);
  d.signature.assign(sig, 6);
  int err = 0;
  GifFileType *gif = DGifOpenFileName(path.c_str(), &err);
  EXPECT_NE(gif, nullptr) << path;
  if (!gif) return d;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  d.width = gif->SWidth;
  d.height = gif->SHeight;
  if (gif->ImageCount > 0) {
    const SavedImage &img = gif->SavedImages[0];
    // An image's own colour map takes precedence over the file's global one, as GIF defines.
    const ColorMapObject *map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
    // The loop runs over the size of the logical screen, so the first image has to fill it; a
    // smaller frame would have fewer raster bytes than are read here.
    for (int i = 0; i < d.width * d.height; ++i) {
      const GifColorType &c = map->Colors[img.RasterBits[i]];
      d.rgb.push_back(static_cast<uint32_t>(c.Red) << 16 | c.Green << 8 | c.Blue);
    }
  }
  DGifCloseFile(gif, &err);
  return d;
}

constexpr uint32_t kWhite = 0xFFFFFF, kBrightRed = 0xFF5454;

// A program on the PATH, empty when there is none.
std::string on_path(const std::string &name) {
  // An unset PATH is treated as empty, since a string stream cannot be built from a null pointer.
  std::stringstream dirs(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && std::filesystem::exists(dir + "/" + name)) return dir + "/" + name;
  return "";
}

// A filled rectangle of an SVG file, as wmf2svg writes them.
struct SvgRect {
  double x, y, width, height;
  std::string fill;
};
std::vector<SvgRect> svg_rects(const std::string &svg) {
  std::vector<SvgRect> out;
  // The pattern needs x, y, width, height and style in this order. The fill ends at a semicolon or
  // the closing quote, which leaves just the colour's name or value.
  const std::regex rect(R"re(<rect x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)" height="([-0-9.]+)"\s*style="[^"]*fill:([^;"]+))re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it)
    out.push_back(SvgRect{std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  return out;
}

class ChartGifTest : public fwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    chart_desc_check();
    // Chart state outlives a single test, and one test switches charts off for the run, so both
    // the display side and the engine are reset here.
    fw::display::chart_reset();
    fw::chart::real_engine_reset();
    chart_engine_install(nullptr);  // the engine's start installs the real one
  }
  void TearDown() override {
    // The engine is stopped while it is still installed, before its state is reset and the hook
    // removed.
    chart_engine_control(0);
    fw::display::chart_reset();
    chart_engine_install(nullptr);
    // Empties the search path again, so the next test does not inherit this one's graph files.
    rt_putenv("IPT=");
    ScreenTest::TearDown();
  }
  // A bar chart on white in bright red.
  obj_box *bars() {
    // Each pair becomes a record of length, code and value, where the length counts itself and the
    // code: {59, num(132)} is stored as the bytes 0, 5, 59, 0, 132.
    return chart_box(s, blob({{6, num(2)}, {2, with_nul("=10 20 30")}, {59, num(132)}, {10, with_nul("Sales")}}), 1,
                     0x8700);
  }
  fw::test::TempDir tmp_{"fwchart"};
};

TEST_F(ChartGifTest, WithoutGraphFilesChartsAreOffForTheRun) {
  rt_putenv(("IPT=" + tmp_.path()).c_str());  // a folder without grafcap
  // The warnings go to standard error, so capturing starts before the call that first needs the
  // engine.
  testing::internal::CaptureStderr();
  EXPECT_EQ(chart_file_to_gif((tmp_ / "none.chart").c_str(), (tmp_ / "x.gif").c_str(), 100, 100, 0), -4);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("sm_ChartWarning: chart <Begin> failed: -1"), std::string::npos) << err;
  EXPECT_NE(err.find("sm_ChartWarning: probably due to missing graph files in $PATH (gdsp)"), std::string::npos);
  rt_putenv(("IPT=" + std::string(FW_SHARE_DIR)).c_str());
  // The graph files can be found now, yet the start still returns 0: the earlier failure holds
  // until chart_reset.
  EXPECT_EQ(chart_engine_control(1), 0);  // disabled, graph files or not
  EXPECT_EQ(chart_draw_widget(bars(), (tmp_ / "x.gif").c_str(), "gif87a"), -7);

  // The reset lifts the switch-off, so the engine tries to start again and reports the other
  // warning, the one about $SMPATH.
  fw::display::chart_reset();
  rt_putenv("IPT=");
  testing::internal::CaptureStderr();
  EXPECT_EQ(chart_engine_control(1), 0);  // no grafcap on the search path either
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("sm_ChartWarning: missing graph files in $SMPATH"), std::string::npos) << err;
}

TEST_F(ChartGifTest, BarChartBecomesAGif87aWithTheBarInItsColour) {
  rt_putenv(("IPT=" + std::string(FW_SHARE_DIR)).c_str());
  obj_box *b = bars();
  std::string gif = tmp_ / "bars.gif";
  ASSERT_EQ(chart_draw_widget(b, gif.c_str(), "gif87a"), 0);
  Decoded d = decode(gif);
  EXPECT_EQ(d.signature, "GIF87a");
  EXPECT_EQ(d.width, 640);
  EXPECT_EQ(d.height, 480);
  // An assertion rather than an expectation, because at() below indexes the pixels without a
  // check.
  ASSERT_EQ(d.rgb.size(), 640u * 480u);
  EXPECT_EQ(d.at(0, 0), kWhite);
  EXPECT_TRUE(d.has(kBrightRed, d.height / 2));  // the bars stand on the lower half
  // An unknown device is refused with its own code, -3, apart from the -7 of switched-off charts.
  EXPECT_EQ(chart_draw_widget(b, gif.c_str(), "plotter"), -3);  // no such device
}

TEST_F(ChartGifTest, StoredChartBecomesEncapsulatedPostScriptInItsBox) {
  rt_putenv(("IPT=" + std::string(FW_SHARE_DIR)).c_str());
  const std::string file = tmp_ / "bars.v", eps = tmp_ / "bars.eps";
  // Two steps: the widget is first stored as a chart file, then that file is drawn on the eps
  // device without the widget.
  ASSERT_EQ(chart_draw_widget(bars(), file.c_str(), CHART_FILE_DEVICE), 0);
  ASSERT_EQ(chart_draw_file(file.c_str(), CHART_FILE_DEVICE, eps.c_str(), "eps"), 0);
  std::ifstream in(eps);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Stops here on a short file, since fixed line numbers are read below.
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-3.0 EPSF-3.0");
  // The box gives the picture size tested further down: (2400 - 150) * 8 / 72 = 250 dots wide and
  // (2438 - 862) * 8 / 72, about 175, high.
  EXPECT_EQ(lines[1], "%%BoundingBox: 150 862 2400 2438");
  EXPECT_EQ(lines[5], "%%EndComments");  // a report copies what follows the sixth line
  EXPECT_EQ(lines[6], "gsave");
  EXPECT_EQ(lines[lines.size() - 2], "showpage");
  // Rendered at 8 dots an inch, cut to its box: 250 x 175 dots, the red
  // bars inside it.
  std::string gs;
  std::stringstream dirs(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (gs.empty() && std::filesystem::exists(dir + "/gs")) gs = dir + "/gs";
  // The text checks above have already run, so a machine without ghostscript still tests the
  // header.
  if (gs.empty()) GTEST_SKIP() << "ghostscript is not installed (scripts/install-deps.sh)";
  const std::string png_file = tmp_ / "bars.png";
  const auto r = fw::test::run_program(gs, {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-r8",
                                            "-sDEVICE=png16m", "-sOutputFile=" + png_file, eps});
  ASSERT_EQ(r.status, 0) << r.output;
  FILE *f = std::fopen(png_file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  // Reducing samples to 8 bits and dropping alpha leaves three bytes a pixel, which the x * 3
  // indexing below relies on.
  png_read_png(png, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_STRIP_ALPHA, nullptr);
  const int width = static_cast<int>(png_get_image_width(png, info));
  const int height = static_cast<int>(png_get_image_height(png, info));
  png_bytepp rows = png_get_rows(png, info);
  int red = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (rows[y][x * 3] > 200 && rows[y][x * 3 + 1] < 120 && rows[y][x * 3 + 2] < 120) ++red;
  // The rows belong to the png structure, so the red pixels are counted before it is destroyed.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  // One dot of tolerance allows for rounding at the edges of the box.
  EXPECT_NEAR(width, 250, 1);
  EXPECT_NEAR(height, 175, 1);
  EXPECT_GT(red, 50);
}

TEST_F(ChartGifTest, MetafileExportHoldsTheBarsAsRectanglesInTheirColour) {
  rt_putenv(("IPT=" + std::string(FW_SHARE_DIR)).c_str());
  const std::string file = tmp_ / "bars.v", gif = tmp_ / "bars.gif", wmf = tmp_ / "bars.wmf";
  ASSERT_EQ(chart_draw_widget(bars(), file.c_str(), CHART_FILE_DEVICE), 0);
  // The same chart as an image of the metafile's size, to compare with.
  ASSERT_EQ(chart_file_to_gif(file.c_str(), gif.c_str(), 256, 256, 0), 0);
  const Decoded d = decode(gif);
  using fw::display::ca;
  using fw::display::ca_text;
  // A named string keeps the path alive through the call; the text of a temporary would be gone by
  // then.
  const std::string no_wmf = tmp_ / "no.wmf";  // the argument keeps only its pointer
  // Differs from the accepted arguments further down in its second value, 0 instead of 1. The call
  // must fail and leave no file behind.
  const chart_arg bad_kind[] = {ca_text(no_wmf.c_str()), ca(0), ca(256), ca(256)};
  EXPECT_LT(chart_engine_invoke(CHO_EXPORT_METAFILE, bad_kind, 4), 0);
  EXPECT_FALSE(std::filesystem::exists(no_wmf));
  const chart_arg no_target[] = {ca_text(""), ca(1), ca(256), ca(256)};
  EXPECT_LT(chart_engine_invoke(CHO_EXPORT_METAFILE, no_target, 4), 0);
  const chart_arg args[] = {ca_text(wmf.c_str()), ca(1), ca(256), ca(256)};
  ASSERT_EQ(chart_engine_invoke(CHO_EXPORT_METAFILE, args, 4), 0);
  std::ifstream in(wmf, std::ios::binary);
  unsigned char key[4] = {};
  in.read(reinterpret_cast<char *>(key), 4);
  // The key is stored low byte first: D7 CD C6 9A. The top byte is widened to unsigned before the
  // shift, because 0x9A shifted by 24 does not fit a signed int.
  EXPECT_EQ(key[0] | key[1] << 8 | key[2] << 16 | static_cast<uint32_t>(key[3]) << 24, 0x9AC6CDD7u) << "placeable";

  const std::string wmf2svg = on_path("wmf2svg"), convert = on_path("convert");
  if (wmf2svg.empty() || convert.empty()) GTEST_SKIP() << "wmf2svg or convert is missing (scripts/install-deps.sh)";
  const std::string svg_file = tmp_ / "bars.svg";
  const auto r = fw::test::run_program(wmf2svg, {"-o", svg_file, wmf});
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream svg_in(svg_file);
  std::stringstream svg;
  svg << svg_in.rdbuf();
  const std::vector<SvgRect> rects = svg_rects(svg.str());
  // At least three rectangles are needed, the background among them; this also guards rects[0]
  // below.
  ASSERT_GT(rects.size(), 2u) << svg.str();
  // The first rectangle is the background, the whole picture in white.
  EXPECT_NEAR(rects[0].width, 256, 10);
  EXPECT_NEAR(rects[0].height, 256, 10);
  // wmf2svg names each colour by the nearest SVG colour name; ImageMagick
  // gives the name's value.
  std::map<std::string, uint32_t> named;
  // Results are kept by name, so convert runs once for a colour however many rectangles use it.
  auto colour_of = [&convert, &named](const std::string &name) {
    if (!named.count(name)) {
      const auto c = fw::test::run_program(
          convert, {"xc:" + name, "-format", "%[fx:int(255*r+.5)] %[fx:int(255*g+.5)] %[fx:int(255*b+.5)]", "info:"});
      unsigned r = 0, g = 0, b = 0;
      std::istringstream(c.output) >> r >> g >> b;
      named[name] = r << 16 | g << 8 | b;
    }
    return named[name];
  };
  // The nearest named colour is seldom exact, so each channel may be off by 24: for the bright
  // red's green value of 84, anything from 60 to 108 passes.
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24) return false;
    return true;
  };
  EXPECT_EQ(colour_of(rects[0].fill), kWhite) << rects[0].fill;
  // The bars: rectangles of the bright red, each over red pixels of the
  // image, and together as large as the image's red.
  double red_area = 0;
  int bars_seen = 0;
  for (const SvgRect &rect : rects) {
    if (!near(colour_of(rect.fill), kBrightRed)) continue;
    // The metafile and the GIF are both 256 by 256, so a rectangle's centre can be used directly
    // as a pixel position.
    const int cx = static_cast<int>(rect.x + rect.width / 2), cy = static_cast<int>(rect.y + rect.height / 2);
    ASSERT_TRUE(cx >= 0 && cy >= 0 && cx < d.width && cy < d.height) << rect.x << "," << rect.y;
    EXPECT_EQ(d.at(cx, cy), kBrightRed) << "at " << cx << "," << cy;
    red_area += rect.width * rect.height;
    // Low red rectangles still add to the area but are not counted as bars.
    if (rect.height > 20) ++bars_seen;
  }
  long red_pixels = 0;
  for (uint32_t c : d.rgb) red_pixels += c == kBrightRed;
  ASSERT_GT(red_pixels, 0);
  // Ten percent of slack covers edges that fall differently in rectangles and in pixels.
  EXPECT_NEAR(red_area, static_cast<double>(red_pixels), red_pixels * 0.1);
  EXPECT_EQ(bars_seen, 3) << "three bars: 10, 20 and 30";
}

TEST_F(ChartGifTest, SavedChartFileDrawsTheSameImage) {
  rt_putenv(("IPT=" + std::string(FW_SHARE_DIR)).c_str());
  obj_box *b = bars();
  std::string first = tmp_ / "first.gif", file = tmp_ / "bars.chart", again = tmp_ / "again.gif";
  ASSERT_EQ(chart_draw_widget(b, first.c_str(), "gif87a"), 0);
  ASSERT_EQ(chart_draw_widget(b, file.c_str(), CHART_FILE_DEVICE), 0);
  // 640 by 480 is the size the gif87a device draws by itself, so the image from the file can be
  // compared pixel by pixel with the direct one.
  ASSERT_EQ(chart_file_to_gif(file.c_str(), again.c_str(), 640, 480, 0), 0);
  Decoded a = decode(first), c = decode(again);
  EXPECT_EQ(c.width, a.width);
  EXPECT_EQ(c.height, a.height);
  EXPECT_TRUE(a.rgb == c.rgb);

  std::string small = tmp_ / "small.gif";
  // The last argument, 1 here and 0 above, asks for transparency, and with it the signature
  // changes to GIF89a.
  ASSERT_EQ(chart_file_to_gif(file.c_str(), small.c_str(), 200, 120, 1), 0);
  Decoded t = decode(small);
  EXPECT_EQ(t.width, 200);
  EXPECT_EQ(t.height, 120);
  EXPECT_EQ(t.signature, "GIF89a");  // the transparency needs its control block
  EXPECT_TRUE(t.has(kBrightRed, 0));

  EXPECT_LT(chart_file_to_gif((tmp_ / "missing.chart").c_str(), small.c_str(), 200, 120, 0), 0);
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next call reads it.
  std::ofstream((tmp_ / "bad.chart").c_str()) << "not a chart\n";
  EXPECT_LT(chart_file_to_gif((tmp_ / "bad.chart").c_str(), small.c_str(), 200, 120, 0), 0);
}

TEST_F(ChartGifTest, SampleApplicationChartIsDrawnFromItsArray) {
  rt_putenv(("IPT=" + std::string(FW_SHARE_DIR)).c_str());
  // Both library formats are registered before sm_l_open, which needs a handler to read the
  // library.
  lib6_register();
  lib8_register();
  int lib = sm_l_open((std::string(FW_SHARE_DIR) + "/demo.lib").c_str());
  ASSERT_GT(lib, 0);
  ASSERT_EQ(sm_l_window(lib, "chart", 0, 0), 0);
  scr_record *screen = exe_current_screen();
  ASSERT_NE(screen, nullptr);
  // The search does not stop at a match, so with several graph boxes the last in the list is used.
  obj_box *chart = nullptr;
  for (obj_box *b = screen->boxes; b; b = b->next)
    if (b->bflags & BF_GRAPH) chart = b;
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(chart_props_of(chart), nullptr);
  std::string gif = tmp_ / "demo.gif";
  EXPECT_EQ(chart_draw_widget(chart, gif.c_str(), "gif87a"), 0);
  Decoded d = decode(gif);
  EXPECT_EQ(d.signature, "GIF87a");
  EXPECT_EQ(d.at(0, 0), kWhite);
  EXPECT_TRUE(d.has(kBrightRed, d.height / 2));
  while (exe_current_screen()) sm_close_window();
  // The libraries are closed after the windows opened from them are gone.
  sm_l_close_all();
}

}  // namespace

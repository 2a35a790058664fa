// A page made of the HTML helpers, with a chart exported by the real chart
// engine, rendered by headless Chromium: the texts and their computed styles
// as written, the image loaded with its map; the GIF read back with giflib.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridges/tests/bridges_fixture.h"
#include "bridges/xml/html_helpers.h"
#include "display/chart_render.h"

namespace {

using fwbridges::ExchangeTest;
using fwbridges::keep_output;
using fwbridges::read_file;
using fwbridges::write_file;

// A bar chart of two sets on an ivory background (colour index 20).
const char kChart[] =
    "fwchart 1\n"
    "141 1 200 40 40\n"
    "141 2 40 90 200\n"
    "143 255 255 240\n"
    "10 20\n"
    "11 1 1 1 0\n"
    "12 2 \"3 5 2\" \"4 1 6\"\n"
    "13 1 1 1 1 0 1 1 0 0\n"
    "13 2 1 1 2 0 1 1 0 0\n"
    "27 2 \"North\" \"South\"\n"
    "152 0 0 \"Q1|Q2|Q3\"\n";

// What the tests need of a GIF, copied out so that it outlives the giflib handle.
struct Gif {
  int width = 0, height = 0;
  bool interlaced = false;
  // giflib's value for no transparent colour is negative, so an index of 0 still counts as a
  // transparent colour.
  int transparent = NO_TRANSPARENT_COLOR;
  std::vector<uint32_t> rgb;  // 0xRRGGBB by row, as a viewer shows it
  uint32_t background_rgb = 0;  // the colour of the transparent index
};

// Reads the first image of a GIF into plain colours. A file that cannot be opened fails the test
// and gives an empty Gif with zero sizes.
Gif read_gif(const std::string &path) {
  Gif g;
  int err = 0;
  GifFileType *f = DGifOpenFileName(path.c_str(), &err);
  // A fatal assertion cannot be used in a function that returns a value, so the failure is noted
  // here and the next line leaves by hand.
  EXPECT_NE(f, nullptr) << path;
  if (!f) return g;
  // giflib puts the rows of an interlaced image back into display order while reading, which lets
  // the pixels of an interlaced and a plain file be compared directly.
  EXPECT_EQ(DGifSlurp(f), GIF_OK);
  g.width = f->SWidth;
  g.height = f->SHeight;
  if (f->ImageCount > 0) {
    const SavedImage &img = f->SavedImages[0];
    g.interlaced = img.ImageDesc.Interlace;
    GraphicsControlBlock gcb;
    // An image without a graphics control block makes this call fail, and the transparent index
    // then keeps its default.
    if (DGifSavedExtensionToGCB(f, 0, &gcb) == GIF_OK) g.transparent = gcb.TransparentColor;
    // An image's own colour table takes precedence over the one shared by the whole file.
    const ColorMapObject *map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : f->SColorMap;
    for (int i = 0; i < g.width * g.height; ++i) {
      const GifColorType &c = map->Colors[img.RasterBits[i]];
      // Packs the three bytes into one number: 255, 255, 240 becomes 0xFFFFF0.
      g.rgb.push_back(uint32_t(c.Red) << 16 | c.Green << 8 | c.Blue);
    }
    if (g.transparent >= 0) {
      const GifColorType &c = map->Colors[g.transparent];
      g.background_rgb = uint32_t(c.Red) << 16 | c.Green << 8 | c.Blue;
    }
  }
  DGifCloseFile(f, &err);
  return g;
}

// Exports with the real engine, which finds its device in the grafcap file and its chart in
// sales.chart, both written to the test's directory by SetUp.
class HtmlPage : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    fw::display::chart_reset();
    fw::chart::real_engine_reset();
    chart_engine_install(nullptr);  // the engine's start installs the real one
    write_file(dir_ / "grafcap", "device gif87a\n");
    // Held by pointer so that TearDown can end the setting itself, after the engine has been shut
    // down and before the base fixture is taken down.
    ipt_ = std::make_unique<fw::test::EnvGuard>("IPT", dir_.path().c_str());
    write_file(dir_ / "sales.chart", kChart);
  }
  void TearDown() override {
    chart_engine_control(0);
    fw::display::chart_reset();
    chart_engine_install(nullptr);
    ipt_.reset();
    ExchangeTest::TearDown();
  }
  std::string div(const char *families, int size, int flags, const char *text) {
    char open[256], close[HTML_DIV_CLOSE_SIZE];
    // The open call updates this function's own copy of flags and the close call reads it. With
    // size 1 and flags 0 the copy becomes HTML_STYLED, which is what makes the closing tag appear.
    html_div_open(open, sizeof open, nullptr, families, size, &flags);
    html_div_close(close, flags);
    return std::string(open) + html_escape_text(nullptr, text, 999, 0) + close;
  }
  std::unique_ptr<fw::test::EnvGuard> ipt_;
};

TEST_F(HtmlPage, ChromiumShowsWhatTheHelpersWrote) {
  const std::string gif = dir_ / "chart.gif";
  ASSERT_EQ(html_export_chart_gif((dir_ / "sales.chart").c_str(), gif.c_str(), 150, 240, 1), 0);
  // The export leaves an image map beside the GIF under the same base name, and that name is also
  // the map's name, which the page's usemap refers to.
  const std::string map = read_file(dir_ / "chart.map");
  ASSERT_NE(map.find("<map name=\"chart\">"), std::string::npos) << map;

  char meta[HTML_META_SIZE];
  html_charset_meta(meta);
  // The E9 byte in the second text is not valid UTF-8, so it shows as an accented e only if the
  // browser follows the meta element. The script waits for onload, when the image has been loaded,
  // and writes one line per finding, each starting with its key.
  const std::string page = std::string("<!DOCTYPE html>\n<html><head>") + meta +
                           "<title>helpers</title></head><body>\n"
                           "<section id=\"small\">" + div("Arial,Times New Roman,serif", 1, 0, "a < b & c") +
                           "</section>\n"
                           "<section id=\"big\">" + div(nullptr, 9, HTML_BOLD | HTML_ITALIC, "Caf\xE9") +
                           "</section>\n"
                           "<img id=\"chart\" src=\"chart.gif\" usemap=\"#chart\" width=\"240\" height=\"150\">\n" +
                           map +
                           "<pre id=\"report\"></pre>\n"
                           "<script>\n"
                           "window.onload = function () {\n"
                           "  var out = [];\n"
                           "  ['small', 'big'].forEach(function (id) {\n"
                           "    var d = document.querySelector('#' + id + ' > div'), s = getComputedStyle(d);\n"
                           "    out.push([id, d.textContent, s.fontFamily, s.fontSize, s.fontWeight, s.fontStyle].join('|'));\n"
                           "  });\n"
                           "  var img = document.getElementById('chart');\n"
                           "  out.push(['img', img.complete, img.naturalWidth, img.naturalHeight].join('|'));\n"
                           "  out.push(['areas', document.querySelectorAll('map[name=chart] area').length].join('|'));\n"
                           "  out.push(['charset', document.characterSet].join('|'));\n"
                           "  document.getElementById('report').textContent = out.join('\\n');\n"
                           "};\n"
                           "</script>\n</body></html>\n";
  const std::string path = dir_ / "page.html";
  write_file(path, page);
  keep_output(path, "page.html");
  keep_output(gif, "chart.gif");
  keep_output(dir_ / "chart.map", "chart.map");

  fw::test::RunOptions opts;
  // The browser's own messages go to stderr and would otherwise mix with the page dumped on
  // stdout.
  opts.with_stderr = false;
  fw::test::RunResult r = fw::test::run_program(
      "/usr/bin/chromium", {"--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
                   "--user-data-dir=" + (dir_ / "profile"), "--virtual-time-budget=10000", "--dump-dom",
                   "file://" + path},
      opts);
  ASSERT_EQ(r.status, 0) << r.output;
  const size_t from = r.output.find("<pre id=\"report\">"), to = r.output.find("</pre>");
  ASSERT_NE(from, std::string::npos) << r.output;
  // The opening tag searched for is 17 characters long, so the report starts that far behind it
  // and ends where the closing tag begins.
  std::string report = r.output.substr(from + 17, to - from - 17);
  std::map<std::string, std::string> lines;
  size_t at = 0;
  while (at < report.size()) {
    size_t nl = report.find('\n', at);
    std::string line = report.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    // The text before the first bar is the key, so the checks below do not depend on the order of
    // the lines.
    lines[line.substr(0, line.find('|'))] = line;
    at = nl == std::string::npos ? report.size() : nl + 1;
  }
  // The browser dumps the page as HTML, so the characters the script read as < and & are escaped
  // again here. The page sets no size of its own, so 60% of the usual 16px gives 9.6px.
  EXPECT_EQ(lines["small"], "small|a &lt; b &amp; c|Arial, \"Times New Roman\", serif|9.6px|400|normal") << report;
  EXPECT_EQ(lines["big"].rfind("big|Caf\xC3\xA9|", 0), 0u) << report;  // the page's charset read the byte
  // 300% of 16px is 48px, and bold is computed as 700.
  EXPECT_NE(lines["big"].find("|48px|700|italic"), std::string::npos) << report;
  // The natural sizes come from the GIF itself, not from the width and height attributes, so they
  // show that the export used the size asked for.
  EXPECT_EQ(lines["img"], "img|true|240|150") << report;
  EXPECT_EQ(lines["areas"], "areas|8") << report;  // six bars and two legend entries
  EXPECT_EQ(lines["charset"], "charset|windows-1252") << report;
}

TEST_F(HtmlPage, TheGifIsInterlacedTransparentAndOfTheSizeAsked) {
  const std::string gif = dir_ / "chart.gif", plain = dir_ / "plain.gif";
  ASSERT_EQ(html_export_chart_gif((dir_ / "sales.chart").c_str(), gif.c_str(), 150, 240, 1), 0);
  // The same chart drawn in row order, to compare the pixels with.
  ASSERT_EQ(chart_file_to_gif((dir_ / "sales.chart").c_str(), plain.c_str(), 240, 150, 1), 0);
  const Gif g = read_gif(gif), p = read_gif(plain);
  EXPECT_EQ(g.width, 240);
  EXPECT_EQ(g.height, 150);
  EXPECT_TRUE(g.interlaced);
  EXPECT_FALSE(p.interlaced);
  // Without a transparent index background_rgb would only hold its default, so the test stops here
  // if there is none.
  ASSERT_NE(g.transparent, NO_TRANSPARENT_COLOR);
  EXPECT_EQ(g.background_rgb, 0xFFFFF0u);  // the chart's background
  EXPECT_EQ(g.rgb, p.rgb);
  // Not transparent unless asked.
  ASSERT_EQ(html_export_chart_gif((dir_ / "sales.chart").c_str(), gif.c_str(), 0, 0, 0), 0);
  EXPECT_EQ(read_gif(gif).transparent, NO_TRANSPARENT_COLOR);
}

}  // namespace

// The PDF driver on the PDF library built beside the tests: the calls it
// makes (recorded by wrapping the library's entry), and what the poppler
// and qpdf tools make of the documents it writes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/chart_render.h"
#include "foundation/os/os.h"
#include "platform/chart_engine/chart_engine.h"
#include "report/engine/errors.h"
#include "report/engine/invocation.h"
#include "report/output/pdf_driver.h"
#include "report/output/pictures.h"
#include "report/output/webdata.h"
#include "report/tests/attribute_cases.h"
#include "report/tests/device_support.h"
#include "screen/colours.h"
#include "screen/properties/property_ids.h"
#include "screen/tests/colour_file_fixture.h"
#include "foundation/tests/support/test_support.h"

namespace fwreport {
namespace {

using fw::test::slurp;

// A program found along PATH, or empty.
std::string tool(const std::string &name) { return fw::test::find_on_path(name); }

size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PdfTables, EncodingsByCodeSet) {
  struct Case {
    int codeset;
    const char *encoding;
  };
  for (const Case &c : {Case{12, "ISO8859-9"}, Case{874, "StandardEncoding"}, Case{5, "ISO8859-2"},
                        Case{13, "ISO8859-10"}, Case{109, "ISO8859-13"}, Case{111, "ISO8859-15"},
                        Case{2250, "CP1250"}, Case{2254, "CP1254"}, Case{2258, "CP1258"},
                        Case{2259, "StandardEncoding"}, Case{4, "StandardEncoding"}})
    EXPECT_STREQ(rwd_pdf_encodings(c.codeset), c.encoding) << c.codeset;
}

#ifndef _WIN32
// Sets TZ for the test's life.
class ZoneScope {
 public:
  explicit ZoneScope(const char *zone) {
    const char *old = std::getenv("TZ");
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(PdfTables, CreationDateCarriesTheOffsetInForce) {
  // 2026-07-01 12:00:00 and 2026-01-15 12:00:00 universal time.
  const time_t summer = 1782907200, winter = 1768478400;
  struct Case {
    const char *zone;
    time_t when;
    int hour, minute;
    char sign;
    int zone_hours, zone_minutes;
  };
  for (const Case &c : {Case{"XXX-1", summer, 13, 0, '+', 1, 0}, Case{"UTC0", summer, 12, 0, ' ', 0, 0},
                        Case{"EST5", winter, 7, 0, '-', 5, 0}, Case{"IST-5:30", winter, 17, 30, '+', 5, 30},
                        Case{"CET-1CEST,M3.5.0,M10.5.0/3", summer, 14, 0, '+', 2, 0},
                        Case{"CET-1CEST,M3.5.0,M10.5.0/3", winter, 13, 0, '+', 1, 0}}) {
    SCOPED_TRACE(c.zone);
    ZoneScope zone(c.zone);
    int d[9] = {};
    rwd_pdf_creation_date(c.when, d);
    EXPECT_EQ(d[0], 2026);
    EXPECT_EQ(d[1], c.when == summer ? 7 : 1);
    EXPECT_EQ(d[2], c.when == summer ? 1 : 15);
    EXPECT_EQ(d[3], c.hour);
    EXPECT_EQ(d[4], c.minute);
    EXPECT_EQ(d[6], c.sign);
    EXPECT_EQ(d[7], c.zone_hours);
    EXPECT_EQ(d[8], c.zone_minutes);
  }
}

#endif

// One call of the library, with the block fields the tests look at.
struct Call {
  int op;
  float x, y, x2, y2, width, height, measured, line_width;
  std::string text, link, font_file;
  void *image;
};

std::vector<Call> &calls() {
  static std::vector<Call> v;
  return v;
}
rw_pdf_hook_fn g_real = nullptr;
int g_fail_op = -1;       // an operation that fails (returns 1 without reaching the library)
int g_error_op = -1;      // an operation during which the library reports an error

int recording_hook(rwd_pdf_block *b, int op) {
  if (op == g_fail_op) return 1;
  if (op == g_error_op && b->error_handler) b->error_handler(4100, 7, b->user_data);
  const int r = g_real(b, op);
  Call c{op, b->x, b->y, b->x2, b->y2, b->width, b->height, b->measured_width, b->line_width,
         b->text ? b->text : "", b->link_target ? b->link_target : "", b->font_file ? b->font_file : "", b->image};
  calls().push_back(c);
  return r;
}

std::vector<Call> calls_of(int op) {
  std::vector<Call> out;
  for (const Call &c : calls())
    if (c.op == op) out.push_back(c);
  return out;
}

class PdfTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    rwd_drivers_init();
    calls().clear();
    g_fail_op = g_error_op = -1;
#ifdef FW_HAVE_PDF_LIBRARY
    // The library beside the test program, as the engine finds it.
    ASSERT_EQ(sm_slib_load("ZorPDF32.dll"), 0);
    g_real = reinterpret_cast<rw_pdf_hook_fn>(sm_slib_proc("rw_pdf_hook"));
    ASSERT_NE(g_real, nullptr);
    rwd_pdf_set_library(recording_hook);
#endif
  }
  void TearDown() override {
    rwd_pdf_set_library(nullptr);
    colmap_release();
    ReportTest::TearDown();
  }
  rw_handle open(const std::string &options, rw_handle parent = 0) {
    int count = 0;
    char **words = nullptr;
    const std::string text = "r driver=pdf " + options;
    EXPECT_EQ(rw_invocation_split(text.c_str(), 0, &count, &words), 0);
    rw_invocation inv{};
    EXPECT_EQ(rw_invocation_parse(count, words, &inv, 1), RW_PARSE_OK);
    rw_words_free(count, words);
    const rw_handle d = rwd_device_open(parent, &inv);
    rw_invocation_free(&inv);
    if (rwd_device *dev = fw::report::device_of(d)) rwd_page_setup_to_twips(&dev->context.page_setup, 144, 240);
    return d;
  }
  static const rwd_page_setup *setup(rw_handle d) { return &fw::report::device_of(d)->context.page_setup; }
  static int end(rw_handle d, TestLine &l) {
    for (rwd_output_object *o = l.line.first; o; o = o->next) rwd_device_prepare_text(d, o);
    return rwd_device_end_line(d, &l.line, setup(d));
  }
  std::string out(const std::string &name) { return dir_ / name; }
  // A tool's output; skips the calling test when the tool is missing.
  fw::test::RunResult run(const std::string &name, const std::vector<std::string> &args) {
    const std::string path = tool(name);
    if (path.empty()) return {-2, name + " is not installed (scripts/install-deps.sh)"};
    return fw::test::run_program(path, args);
  }
  static size_t shown_with(const std::string &text) {
    size_t n = 0;
    for (const Shown &s : shown()) n += s.text.find(text) != std::string::npos;
    return n;
  }
  static std::string all_shown() {
    std::string all;
    for (const Shown &s : shown()) all += s.text + "\n";
    return all;
  }
  // Class 4 (pdf) maps each font name to a font file.
  static void map_pdf_fonts(const std::vector<std::pair<std::string, std::string>> &fonts) {
    fwtest::ColourFile f;
    fwtest::Bytes body;
    const std::string cls = "pdf";
    body.push_back(static_cast<uint8_t>(cls.size() + 1));
    body.insert(body.end(), cls.begin(), cls.end());
    body.push_back(0);
    body.push_back(0);                      // no sizes
    body.insert(body.end(), {1, 0, 1, 0});  // no default font, no second text
    body.insert(body.end(), {12, 0});       // default size, extra
    body.insert(body.end(), {0, static_cast<uint8_t>(fonts.size())});
    for (const auto &[name, file] : fonts) {
      body.insert(body.end(), {0, 0, 0});  // flags, no sizes
      body.push_back(static_cast<uint8_t>(name.size() + 1));
      body.insert(body.end(), name.begin(), name.end());
      body.push_back(0);
      body.push_back(static_cast<uint8_t>(file.size() + 1));
      body.insert(body.end(), file.begin(), file.end());
      body.push_back(0);
    }
    body.push_back(255);
    f.record(13, 0, body);
    f.end();
    ASSERT_EQ(fw::screen::colmap_parse(f.b), 0);
  }
  fw::test::TempDir dir_{"rwpdf"};
};

#define NEED(result)                                                            \
  do {                                                                          \
    if ((result).status == -2) GTEST_SKIP() << (result).output;                 \
  } while (0)

// Checks pdffonts' "emb" column of every font; the number of fonts.
int expect_all_embedded(const std::string &listing) {
  std::stringstream lines(listing);
  std::string line;
  int fonts = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line.rfind("name", 0) == 0 || line.rfind("----", 0) == 0) continue;
    // The columns from the right: emb, sub, uni, object number, generation.
    std::stringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    ++fonts;
    EXPECT_GE(w.size(), 5u) << line;
    if (w.size() >= 5) { EXPECT_EQ(w[w.size() - 5], "yes") << "not embedded: " << line; }
  }
  return fonts;
}

rwd_text_data *text_of(rwd_output_object *o) { return static_cast<rwd_text_data *>(o->class_data); }

// The web property of a link (the bridges' web-deployment properties).
constexpr int kDefaultLink = 9217;

rwd_webdata *link_to(const char *target) {
  auto *w = new rwd_webdata;
  w->pairs.push_back({kDefaultLink, target});
  return w;
}

#ifdef FW_HAVE_PDF_LIBRARY

TEST_F(PdfTest, TextBaselineAndAlignmentsInPoints) {
  const std::string file = out("place.pdf");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  TestLine l;
  // 12 points in a rectangle 300 twips high: the baseline is 761.7 points up.
  rwd_output_object *plain = l.text(0, 10, "Plain");
  plain->height = 125;
  text_of(plain)->font_size = 240;
  rwd_output_object *right = l.text(20, 10, "Right");  // 1440 twips wide at 2880
  right->placement = RWD_PLACE_RIGHT_JUSTIFIED;
  rwd_output_object *centre = l.text(40, 10, "Mid");
  centre->placement = PV_RW_CENTER_CONTENT;
  ASSERT_EQ(end(d, l), 0);
  ASSERT_EQ(rwd_device_close(d), 0) << all_shown();
  const auto shows = calls_of(RWD_PDF_SHOW_TEXT);
  const auto measures = calls_of(RWD_PDF_MEASURE);
  ASSERT_EQ(shows.size(), 3u);
  ASSERT_EQ(measures.size(), 2u);  // the aligned texts only
  EXPECT_EQ(shows[0].text, "Plain");
  EXPECT_FLOAT_EQ(shows[0].x, 18.0f);
  EXPECT_FLOAT_EQ(shows[0].y, 761.7f);
  // Right: the rectangle's right edge less the measured width; centred:
  // half the free space in.
  const float m_right = measures[0].measured, m_mid = measures[1].measured;
  EXPECT_GT(m_right, 10.0f);
  EXPECT_FLOAT_EQ(shows[1].x, 18.0f + 144.0f + 72.0f - m_right);
  EXPECT_FLOAT_EQ(shows[2].x, 18.0f + 288.0f + (72.0f - m_mid) * 0.5f);
  // The width offered is what is left to the right limit (8.5 in less the margin).
  EXPECT_FLOAT_EQ(measures[0].width, (12240 - 360 - 360 - 2880) / 20.0f);
  // What a reader sees: the right-justified word ends at the rectangle's edge.
  const auto r = run("pdftotext", {"-bbox", file, "-"});
  NEED(r);
  ASSERT_EQ(r.status, 0) << r.output;
  const size_t at = r.output.find(">Right<");
  ASSERT_NE(at, std::string::npos) << r.output;
  const size_t line = r.output.rfind("<word", at);
  double x_max = 0;
  ASSERT_EQ(std::sscanf(r.output.c_str() + r.output.find("xMax=\"", line) + 6, "%lf", &x_max), 1);
  EXPECT_NEAR(x_max, 234.0, 0.5);
  const size_t plain_at = r.output.find(">Plain<");
  ASSERT_NE(plain_at, std::string::npos);
  double y_min = 0, y_max = 0;
  const size_t plain_line = r.output.rfind("<word", plain_at);
  std::sscanf(r.output.c_str() + r.output.find("yMin=\"", plain_line) + 6, "%lf", &y_min);
  std::sscanf(r.output.c_str() + r.output.find("yMax=\"", plain_line) + 6, "%lf", &y_max);
  EXPECT_LT(y_min, 792 - 761.7);  // the baseline lies inside the word's box
  EXPECT_GT(y_max, 792 - 761.7);
}

TEST_F(PdfTest, UnderlineWidthThenLinesAndOneFontCallPerPage) {
  const std::string file = out("lines.pdf");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  for (int page = 0; page < 2; ++page) {
    TestLine l;
    rwd_output_object *u = l.text(0, 10, "Underlined", 0, 0x10);
    text_of(u)->font_size = 240;
    rwd_output_object *second = l.text(12, 10, "Second");
    text_of(second)->font_size = 240;
    l.piece(30, 10, RWD_LINE_HORIZONTAL);
    ASSERT_EQ(end(d, l), 0);
    if (page == 0) rwd_device_new_page(d);
  }
  ASSERT_EQ(rwd_device_close(d), 0) << all_shown();
  std::vector<float> widths;
  std::vector<int> fonts_per_page;
  for (const Call &c : calls()) {
    if (c.op == RWD_PDF_ADD_PAGE) fonts_per_page.push_back(0);
    if (c.op == RWD_PDF_SET_FONT && !fonts_per_page.empty()) ++fonts_per_page.back();
    if (c.op == RWD_PDF_LINE_WIDTH) widths.push_back(c.line_width);
  }
  EXPECT_EQ(fonts_per_page, (std::vector<int>{1, 1}));
  ASSERT_EQ(widths.size(), 4u);
  EXPECT_FLOAT_EQ(widths[0], 0.7f);
  EXPECT_FLOAT_EQ(widths[1], 0.5f);
  EXPECT_FLOAT_EQ(widths[2], 0.7f);  // each page sets its own again
  const auto underlines = calls_of(RWD_PDF_UNDERLINE);
  ASSERT_EQ(underlines.size(), 2u);
  EXPECT_LT(underlines[0].y, calls_of(RWD_PDF_SHOW_TEXT)[0].y);  // below the baseline
  EXPECT_GT(underlines[0].x2 - underlines[0].x, 50.0f);         // as long as the text
}

// A page rendered by pdftoppm as a PPM image: red and dark pixels counted
// per band of rows.
struct PageImage {
  int width = 0, height = 0;
  std::string pixels;  // RGB, top row first
  struct Count {
    int red = 0, dark = 0, blue = 0;
  };
  Count band(int top, int bottom) const {
    Count c;
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
      for (int x = 0; x < width; ++x) {
        const auto *p = reinterpret_cast<const unsigned char *>(pixels.data()) + (static_cast<size_t>(y) * width + x) * 3;
        if (p[0] > 150 && p[1] < 110 && p[2] < 110) ++c.red;
        else if (p[0] < 110 && p[1] < 110 && p[2] < 110) ++c.dark;
        else if (p[0] < 110 && p[1] < 110 && p[2] > 150) ++c.blue;
      }
    return c;
  }
};

PageImage read_ppm(const std::string &path) {
  PageImage image;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  in >> magic >> image.width >> image.height >> maximum;
  in.get();
  if (magic != "P6" || maximum != 255) return {};
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
  in.read(image.pixels.data(), static_cast<std::streamsize>(image.pixels.size()));
  return image;
}

// Every text prints in its own colour or, without one, in the default
// colour, whatever the text before it had; an underline is drawn in its
// text's colour and a line after it in black again.
TEST_F(PdfTest, TextsWithoutAColourPrintInTheDefaultColour) {
  struct Case {
    const char *text;
    uint32_t attributes;
    bool red;
    bool line_after;  // a line piece beside the text
  };
  const std::vector<Case> cases = {
      {"RED", 0, true, false},       {"PLAIN", 0, false, false},     {"REDUNDER", 0x10, true, false},
      {"PLAINUNDER", 0x10, false, false}, {"REDBOLD", 0x1 | 0x4 | 0x10, true, true}, {"AFTER", 0, false, false},
  };
  const std::string file = out("colours.pdf"), image = out("colours");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  for (const Case &c : cases) {
    TestLine l;
    rwd_output_object *o = l.text(0, 12, c.text, 0, c.attributes);
    if (c.red) {
      text_of(o)->foreground[0] = 220;
      text_of(o)->foreground[3] = 1;
    }
    if (c.line_after) l.piece(20, 10, RWD_LINE_HORIZONTAL);
    ASSERT_EQ(end(d, l), 0);
    TestLine blank;  // a line between, so that each text has a band of its own
    blank.text(0, 1, " ");
    ASSERT_EQ(end(d, blank), 0);
  }
  ASSERT_EQ(rwd_device_close(d), 0) << all_shown();
  auto r = run("qpdf", {"--check", file});
  NEED(r);
  EXPECT_EQ(r.status, 0) << r.output;
  r = run("pdffonts", {file});
  NEED(r);
  EXPECT_EQ(r.status, 0) << r.output;
  r = run("pdftoppm", {"-r", "72", "-singlefile", file, image});
  NEED(r);
  ASSERT_EQ(r.status, 0) << r.output;
  const PageImage page = read_ppm(image + ".ppm");
  ASSERT_EQ(page.width, 612);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.text);
    // Each text's line is 12 points below the 18-point top margin, two
    // lines apart.
    const int top = 18 + static_cast<int>(i) * 24;
    const PageImage::Count text = page.band(top - 2, top + 16);
    if (c.red) {
      EXPECT_GT(text.red, 20);
      if (!c.line_after) {
        EXPECT_EQ(text.dark, 0);
      }
    } else {
      EXPECT_GT(text.dark, 20);
      EXPECT_EQ(text.red, 0);
    }
  }
  // The line piece beside the red underlined text is black.
  const int top = 18 + 4 * 24;
  PageImage right = page;
  for (int y = 0; y < right.height; ++y)  // only what lies right of the text
    for (int x = 0; x < 20 * 72 / 10 + 18 - 4; ++x) std::fill_n(&right.pixels[(static_cast<size_t>(y) * right.width + x) * 3], 3, '\xff');
  EXPECT_GT(right.band(top - 2, top + 16).dark, 20);
  EXPECT_EQ(right.band(top - 2, top + 16).red, 0);
}

rw_pixmap *picture24(int width, int height) {
  auto *p = static_cast<rw_pixmap *>(rw_malloc(sizeof(rw_pixmap)));
  p->width = width;
  p->height = height;
  p->bits = 24;
  p->row_bytes = width * 3;
  p->pixels = static_cast<unsigned char *>(rw_malloc(static_cast<size_t>(width * height * 3)));
  for (int i = 0; i < width * height; ++i) p->pixels[i * 3] = 200;  // red
  return p;
}

// An image object 10 cells wide and three lines high, without data yet.
rwd_output_object *image_object(TestLine &l, int column) {
  rwd_output_object *o = l.text(column, 10, "x");
  rwd_object_free(o);
  o->flags = RWD_CLASS_IMAGE;
  o->height = 300;
  o->class_data = nullptr;
  return o;
}

TEST_F(PdfTest, ImagesLoadOncePerNameAndLinksAreTwoPointsLarger) {
  const std::string file = out("images.pdf");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  // One image data shared by two objects, as the image cache shares it.
  auto *data = static_cast<rwd_image_data *>(rw_malloc(sizeof(rwd_image_data)));
  data->name = rw_strndup("logo.png", -1);
  data->image = picture24(4, 3);
  {
    TestLine l;
    rwd_output_object *a = image_object(l, 0);
    rwd_output_object *b = image_object(l, 20);
    a->class_data = data;
    b->class_data = data;
    b->webdata = link_to("http://example.com/a?b=1&c=2");
    ASSERT_EQ(end(d, l), 0);
    a->class_data = b->class_data = nullptr;  // the test frees the shared data
  }
  ASSERT_EQ(rwd_device_close(d), 0) << all_shown();
  rw_free(data->name);
  rw_pixmap_free(data->image);
  rw_free(data);
  EXPECT_EQ(calls_of(RWD_PDF_LOAD_IMAGE).size(), 1u);
  const auto draws = calls_of(RWD_PDF_DRAW_IMAGE);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].image, draws[1].image);
  EXPECT_FLOAT_EQ(draws[1].x, 18.0f + 144.0f);
  EXPECT_FLOAT_EQ(draws[1].width, 72.0f);
  EXPECT_FLOAT_EQ(draws[1].height, 36.0f);
  const auto links = calls_of(RWD_PDF_LINK);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].link, "http://example.com/a?b=1&c=2");
  EXPECT_FLOAT_EQ(links[0].x, draws[1].x - 2);
  EXPECT_FLOAT_EQ(links[0].y, draws[1].y - 2);
  EXPECT_FLOAT_EQ(links[0].x2, draws[1].x + 72.0f + 2);
  EXPECT_FLOAT_EQ(links[0].y2, draws[1].y + 36.0f + 2);
  const auto r = run("pdfimages", {"-list", file});
  NEED(r);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("rgb"), std::string::npos) << r.output;
}

TEST_F(PdfTest, EachChartObjectLoadsItsOwnPicture) {
  fw::display::chart_reset();
  fw::chart::real_engine_reset();
  chart_engine_install(nullptr);
  rt_putenv(("IPT=" + std::string(FW_SHARE_DIR)).c_str());
  const std::string file = out("charts.pdf");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  std::vector<std::string> charts;
  {
    TestLine l;
    for (int column : {0, 30}) {
      // A stored chart of three bars, as a chart widget's export leaves it;
      // the second with CR LF line ends, as a Windows text file has them.
      charts.push_back(out("bars" + std::to_string(column) + ".v"));
      const char *eol = column ? "\r\n" : "\n";
      std::ofstream(charts.back(), std::ios::binary) << "fwchart 1" << eol << "12 1 \"10 20 30\"" << eol;
      rwd_output_object *o = l.text(column, 20, "x");
      rwd_object_free(o);
      o->flags = RWD_CLASS_FILE;
      o->height = 500;
      auto *data = static_cast<rwd_file_data *>(rw_malloc(sizeof(rwd_file_data)));
      data->path = rw_strndup(charts.back().c_str(), -1);
      o->class_data = data;
    }
    ASSERT_EQ(end(d, l), 0);
  }
  ASSERT_EQ(rwd_device_close(d), 0) << all_shown();
  chart_engine_control(0);
  fw::display::chart_reset();
  chart_engine_install(nullptr);
  rt_putenv("IPT=");
  for (const std::string &chart : charts) EXPECT_FALSE(std::filesystem::exists(chart)) << chart;
  EXPECT_EQ(calls_of(RWD_PDF_LOAD_IMAGE).size(), 2u) << all_shown();
  const auto draws = calls_of(RWD_PDF_DRAW_IMAGE);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_NE(draws[0].image, draws[1].image);
  // 20 cells (2880 twips, 288 pixels) by five lines (1200 twips, 120 pixels).
  EXPECT_FLOAT_EQ(draws[0].width, 144.0f);
  EXPECT_FLOAT_EQ(draws[0].height, 60.0f);
  EXPECT_FLOAT_EQ(draws[0].y, 792.0f - 18.0f - 60.0f);
  const auto r = run("pdfimages", {"-list", file});
  NEED(r);
  EXPECT_NE(r.output.find("  288   120  rgb"), std::string::npos) << r.output;
}

TEST_F(PdfTest, DocumentPassesTheToolsWithEveryFontEmbedded) {
  const std::string file = out("doc.pdf"), png = out("page");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  rwd_device_set_title(d, "Customer list");
  {
    TestLine l;
    l.text(0, 20, "Quarterly figures");
    rwd_output_object *bold = l.text(30, 10, "Total", 0, 1);
    text_of(bold)->font_name = rw_strndup("Helvetica-Bold", -1);
    rwd_output_object *linked = l.text(50, 10, "Site");
    linked->webdata = link_to("https://example.com/");
    ASSERT_EQ(end(d, l), 0);
  }
  ASSERT_EQ(rwd_device_close(d), 0) << all_shown();
  auto r = run("qpdf", {"--check", file});
  NEED(r);
  EXPECT_EQ(r.status, 0) << r.output;
  r = run("pdffonts", {file});
  NEED(r);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(expect_all_embedded(r.output), 2) << r.output;
  r = run("pdfinfo", {file});
  NEED(r);
  EXPECT_NE(r.output.find("612 x 792 pts"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Quorvex ReportWriter 7.0"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Customer list"), std::string::npos) << r.output;
  r = run("pdftotext", {file, "-"});
  NEED(r);
  EXPECT_NE(r.output.find("Quarterly figures"), std::string::npos) << r.output;
  r = run("pdftoppm", {"-r", "36", "-png", "-singlefile", file, png});
  NEED(r);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_GT(std::filesystem::file_size(png + ".png"), 100u);
}

// Every combination of bold, italic, underline, colour and link, a line
// piece and two pictures (one linked), with and without "nocolor": qpdf
// finds the document sound, every font is embedded, every text is there
// once, every link is an annotation to its target, texts are red exactly
// when coloured with colour on, and the pictures are drawn.
TEST_F(PdfTest, EveryAttributeCombinationPassesTheTools) {
  const std::vector<AttributeCase> cases = attribute_cases();
  size_t linked = 1;  // the linked picture
  for (const AttributeCase &c : cases) linked += c.linked;
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "nocolor");
    const std::string file = out(colour ? "cases.pdf" : "cases-nocolor.pdf"), image = out("cases"),
                      qdf = out("cases.qdf");
    const rw_handle d = open(std::string(colour ? "" : "nocolor ") + "overwrite output=" + file);
    ASSERT_NE(d, 0);
    ASSERT_EQ(write_attribute_cases([&](TestLine &l) { return end(d, l); }), 0);
    ASSERT_EQ(rwd_device_close(d), 0) << all_shown();
    auto r = run("qpdf", {"--check", file});
    NEED(r);
    EXPECT_EQ(r.status, 0) << r.output;
    r = run("pdffonts", {file});
    NEED(r);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_GE(expect_all_embedded(r.output), 1) << r.output;
    r = run("pdftotext", {file, "-"});
    NEED(r);
    ASSERT_EQ(r.status, 0) << r.output;
    for (const AttributeCase &c : cases) EXPECT_EQ(count_of(r.output, c.label), 1u) << c.label << "\n" << r.output;
    r = run("qpdf", {"--qdf", "--object-streams=disable", file, qdf});
    NEED(r);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string objects = slurp(qdf);
    EXPECT_EQ(count_of(objects, "/Subtype /Link"), linked);
    EXPECT_EQ(count_of(objects, std::string("/URI (") + kCaseLink + ")"), linked);
    r = run("pdftoppm", {"-r", "72", "-singlefile", file, image});
    NEED(r);
    ASSERT_EQ(r.status, 0) << r.output;
    const PageImage page = read_ppm(image + ".ppm");
    ASSERT_EQ(page.width, 612);
    const int texts_end = 18 + static_cast<int>(cases.size()) * 12;
    EXPECT_EQ(page.band(0, texts_end).red > 0, colour);
    EXPECT_GT(page.band(0, texts_end).dark, 100);
    const PageImage::Count pictures = page.band(texts_end + 12, texts_end + 12 + 24);
    EXPECT_GT(pictures.red, 100);
    EXPECT_GT(pictures.blue, 100);
  }
}

TEST_F(PdfTest, TheStandardNamesAreAnsweredWithEmbeddedFonts) {
  const std::vector<std::string> names = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
                                          "Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                          "Helvetica-BoldOblique", "Times-Roman", "Times-Bold", "Times-Italic",
                                          "Times-BoldItalic", "Symbol", "ZapfDingbats"};
  const std::string file = out("standard.pdf");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  for (size_t i = 0; i < names.size(); i += 4) {
    TestLine l;
    for (size_t j = i; j < names.size() && j < i + 4; ++j) {
      rwd_output_object *o = l.text(static_cast<int>(j - i) * 20, 18, "abc");
      text_of(o)->font_name = rw_strndup(names[j].c_str(), -1);
    }
    ASSERT_EQ(end(d, l), 0);
  }
  ASSERT_EQ(rwd_device_close(d), 0) << all_shown();
  EXPECT_EQ(shown_with("PDF font"), 0u) << all_shown();
  const auto r = run("pdffonts", {file});
  NEED(r);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(expect_all_embedded(r.output), static_cast<int>(names.size())) << r.output;
  for (const char *face : {"LiberationMono", "LiberationSans", "LiberationSerif", "StandardSymbolsPS", "D050000L"})
    EXPECT_NE(r.output.find(face), std::string::npos) << face << "\n" << r.output;
}

TEST_F(PdfTest, PagesAreTheWholePaperInEitherOrientation) {
  struct Case {
    const char *options;
    const char *size;
  };
  for (const Case &c : {Case{"", "612 x 792 pts"}, Case{"landscape", "792 x 612 pts"}}) {
    SCOPED_TRACE(c.options);
    calls().clear();
    const std::string file = out(std::string("size") + c.options + ".pdf");
    const rw_handle d = open(std::string(c.options) + " output=" + file);
    ASSERT_NE(d, 0);
    TestLine l;
    l.text(0, 10, "Corner");
    ASSERT_EQ(end(d, l), 0);
    ASSERT_EQ(rwd_device_close(d), 0) << all_shown();
    const auto shows = calls_of(RWD_PDF_SHOW_TEXT);
    ASSERT_EQ(shows.size(), 1u);
    // The first line hangs from the top margin of the page as it lies.
    const float top = (*c.options ? 612.0f : 792.0f) - 18.0f;
    EXPECT_LT(shows[0].y, top);
    EXPECT_GT(shows[0].y, top - 14.0f);
    const auto r = run("pdfinfo", {file});
    NEED(r);
    EXPECT_NE(r.output.find(c.size), std::string::npos) << r.output;
  }
}

TEST_F(PdfTest, APageThatCannotBeAddedStopsTheReport) {
  const std::string file = out("nopage.pdf");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  g_fail_op = RWD_PDF_ADD_PAGE;
  rwd_pdf_context *c = nullptr;
  rwd_device_attr(d, RWD_A_DRIVER_DATA, &c);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(rwd_pdf_start_page(c, setup(d)), 1);
  EXPECT_EQ(shown_with("Insufficient memory"), 1u) << all_shown();
  g_fail_op = -1;
  rwd_device_close(d);
}

// Preparing a document: a library that cannot prepare one fails the open
// with message 1; one that makes no document fails it without a message.
TEST_F(PdfTest, ALibraryThatCannotPrepareADocumentFailsTheOpen) {
  struct Case {
    int fail;
    size_t memory_messages;
  } cases[] = {{RWD_PDF_PREPARE, 1}, {RWD_PDF_NEW_DOCUMENT, 0}};
  for (const Case &c : cases) {
    shown().clear();
    rw_error_reset();
    g_fail_op = c.fail;
    const rw_handle d = open("overwrite output=" + out("prepare.pdf"));
    g_fail_op = -1;
    EXPECT_EQ(d, 0) << c.fail;
    EXPECT_EQ(shown_with("Insufficient memory available."), c.memory_messages) << c.fail << ": " << all_shown();
    if (!c.memory_messages) {
      EXPECT_TRUE(shown().empty()) << all_shown();
    }
    if (d) rwd_device_close(d);
  }
}

TEST_F(PdfTest, ALibraryErrorFailsTheCloseWithItsNumbers) {
  const std::string file = out("error.pdf");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  TestLine l;
  l.text(0, 10, "text");
  g_error_op = RWD_PDF_SHOW_TEXT;
  ASSERT_EQ(end(d, l), 0);
  g_error_op = -1;
  EXPECT_EQ(rwd_device_close(d), 0);  // the device reports; the driver's result is below
  EXPECT_EQ(shown_with("Libharu error no: 4100 detail no: 7"), 1u) << all_shown();
}

// A library that hands out a document of its own for operation 20: in
// parts of at most the capacity asked, the last part flagged with it or by
// an empty call after it; or failing with a number of its own.
struct Served {
  std::string document;
  size_t at = 0;
  bool last_apart = false;  // the last part comes back with 0, then 4184 and nothing
  int fail_call = -1;       // this call of operation 20 fails with 4097
  int reads = 0;
  size_t largest = 0;
};
Served &served() {
  static Served s;
  return s;
}
int serving_hook(rwd_pdf_block *b, int op) {
  if (op != RWD_PDF_READ) return recording_hook(b, op);
  Served &s = served();
  if (s.reads++ == s.fail_call) return 4097;
  const size_t room = b->length > 0 ? static_cast<size_t>(b->length) : 0;
  const size_t n = std::min(room, s.document.size() - s.at);
  std::memcpy(b->buffer, s.document.data() + s.at, n);
  s.at += n;
  s.largest = std::max(s.largest, n);
  b->length = static_cast<int>(n);
  if (s.at < s.document.size() || (s.last_apart && n > 0)) return 0;
  return RWD_PDF_READ_LAST;
}

// The finished document reaches the file whole, at the sizes around the
// 32768-byte part and its double, however the library flags its last part.
TEST_F(PdfTest, TheDocumentIsCopiedWholeAtEveryPartBoundary) {
  rwd_pdf_set_library(serving_hook);
  for (size_t size : {size_t{1}, size_t{32767}, size_t{32768}, size_t{32769}, size_t{65535}, size_t{65536},
                      size_t{65537}})
    for (bool apart : {false, true}) {
      served() = {};
      served().last_apart = apart;
      for (size_t i = 0; i < size; ++i) served().document.push_back(static_cast<char>('a' + i * 7 % 26));
      const std::string file = out("served.pdf");
      const rw_handle d = open("overwrite output=" + file);
      ASSERT_NE(d, 0) << all_shown();
      TestLine l;
      l.text(0, 10, "text");
      ASSERT_EQ(end(d, l), 0);
      shown().clear();
      rwd_device_close(d);
      EXPECT_TRUE(shown().empty()) << all_shown();
      const std::string written = slurp(file);
      EXPECT_EQ(written.size(), size) << size << (apart ? " apart" : "");
      EXPECT_TRUE(written == served().document) << size << (apart ? " apart" : "");
      EXPECT_EQ(served().largest, std::min<size_t>(size, 32768)) << size;
    }
}

// A part the library cannot deliver fails the close with the library's
// number, rather than leaving a cut document behind as if it were whole.
TEST_F(PdfTest, APartTheLibraryCannotDeliverFailsTheClose) {
  rwd_pdf_set_library(serving_hook);
  for (int fail : {0, 1}) {
    served() = {};
    served().document.assign(70000, 'x');
    served().fail_call = fail;
    const std::string file = out("cut.pdf");
    const rw_handle d = open("overwrite output=" + file);
    ASSERT_NE(d, 0) << all_shown();
    TestLine l;
    l.text(0, 10, "text");
    ASSERT_EQ(end(d, l), 0);
    shown().clear();
    rwd_pdf_context *c = nullptr;
    rwd_device_attr(d, RWD_A_DRIVER_DATA, &c);
    ASSERT_NE(c, nullptr);
    rwd_driver_context *context = &fw::report::device_of(d)->context;
    EXPECT_EQ(rwd_pdf_driver(d, RWD_MSG_CLOSE, context), -1) << fail;
    EXPECT_EQ(shown_with("Libharu error no: 4097"), 1u) << all_shown();
    fw::report::device_of(d)->handler = recording_driver;  // closed already
    rwd_device_close(d);
    rw_error_reset();
  }
}

TEST_F(PdfTest, MessagesWithoutWorkAnswerZeroAndImageDataOne) {
  const std::string file = out("messages.pdf");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  rwd_page_setup p = *setup(d);
  for (int m : {4, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18}) EXPECT_EQ(rwd_pdf_driver(d, m, &p), 0) << m;
  EXPECT_EQ(rwd_pdf_driver(d, RWD_MSG_Q_IMAGE_DATA, nullptr), 1);
  rwd_device_close(d);
}

TEST_F(PdfTest, NoOutputFileAndNoSpoolGiveMessageThree) {
  const rw_handle d = open("");
  EXPECT_EQ(d, 0);
  EXPECT_EQ(shown_with("No output file"), 1u) << all_shown();
  EXPECT_TRUE(calls_of(RWD_PDF_FREE).size() == 1u);  // the document prepared is freed
}

TEST_F(PdfTest, ANestedOutputDrawsIntoItsParentsDocument) {
  const std::string file = out("nested.pdf");
  const rw_handle parent = open("output=" + file);
  ASSERT_NE(parent, 0);
  {
    TestLine l;
    l.text(0, 10, "Outer");
    ASSERT_EQ(end(parent, l), 0);
  }
  const std::string cap = devfile("pdfchild.bin", "page_columns 80\n");
  const rw_handle child = open("device=" + cap, parent);
  ASSERT_NE(child, 0);
  ASSERT_NE(child, parent);
  {
    TestLine l;
    l.text(0, 10, "Inner");
    ASSERT_EQ(end(child, l), 0);
  }
  EXPECT_EQ(rwd_device_close(child), parent);
  EXPECT_EQ(std::filesystem::file_size(file), 0u);  // nothing written yet
  EXPECT_EQ(calls_of(RWD_PDF_PREPARE).size(), 1u);  // one document
  ASSERT_EQ(rwd_device_close(parent), 0) << all_shown();
  const auto r = run("pdftotext", {file, "-"});
  NEED(r);
  EXPECT_NE(r.output.find("Outer"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Inner"), std::string::npos) << r.output;
}

// Font files for the PDF class: TrueType from fonts-dejavu-core, a Type 1
// pair from fonts-urw-base35 (the outline made a segmented binary file).
class PdfFontFileTest : public PdfTest {
 protected:
  void SetUp() override {
    PdfTest::SetUp();
    if (HasFatalFailure()) return;
    ttf_ = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string urw = "/usr/share/fonts/type1/urw-base35/";
    const std::string roman = urw + "NimbusRoman-Italic", sans = urw + "NimbusSans-Regular";
    if (!std::filesystem::exists(ttf_) || !std::filesystem::exists(roman + ".t1") ||
        !std::filesystem::exists(sans + ".t1")) {
      missing_ = true;
      return;
    }
    std::filesystem::copy_file(roman + ".afm", out("a.afm"));
    std::filesystem::copy_file(sans + ".afm", out("b.afm"));
    std::filesystem::copy_file(ttf_, out("same.ttf"));
    std::ofstream(out("noext"), std::ios::binary) << "x";
    std::ofstream(out("font.otf"), std::ios::binary) << "x";
    // a.pfb and lone.pfb: the outline as segments (clear text, binary, trailer).
    const std::string t1 = slurp(roman + ".t1");
    const size_t eexec = t1.find("eexec") + 6, trailer = t1.find(std::string(64, '0'));
    auto segment = [](int type, const std::string &data) {
      std::string s = {static_cast<char>(0x80), static_cast<char>(type)};
      const size_t n = data.size();
      for (int i = 0; i < 4; ++i) s += static_cast<char>((n >> (8 * i)) & 0xFF);
      return s + data;
    };
    const std::string pfb = segment(1, t1.substr(0, eexec)) + segment(2, t1.substr(eexec, trailer - eexec)) +
                            segment(1, t1.substr(trailer)) + std::string{static_cast<char>(0x80), 3};
    std::ofstream(out("a.pfb"), std::ios::binary) << pfb;
    std::ofstream(out("lone.pfb"), std::ios::binary) << pfb;
    // b.pfa: another face with its encrypted part in hexadecimal.
    const std::string t1b = slurp(sans + ".t1");
    const size_t eexec_b = t1b.find("eexec") + 6, trailer_b = t1b.find(std::string(64, '0'));
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (size_t i = eexec_b; i < trailer_b; ++i) {
      const auto byte = static_cast<unsigned char>(t1b[i]);
      hex += digits[byte >> 4];
      hex += digits[byte & 15];
      if (hex.size() % 65 == 64) hex += '\n';
    }
    std::ofstream(out("b.pfa"), std::ios::binary) << t1b.substr(0, eexec_b) << hex << "\n" << t1b.substr(trailer_b);
  }
  std::string ttf_;
  bool missing_ = false;
};

TEST_F(PdfFontFileTest, FontFilesLoadOrReportWhyNot) {
  if (missing_) GTEST_SKIP() << "fonts-dejavu-core and fonts-urw-base35 are needed (scripts/install-deps.sh)";
  struct Case {
    const char *font;      // the text's font name
    std::string file;      // what the PDF class maps it to
    bool loads;
    const char *why;       // the font-file report, when it does not load
  };
  const std::vector<Case> cases = {
      {"Sans", ttf_, true, nullptr},
      {"SameAgain", out("same.ttf"), true, nullptr},
      {"ByPfb", out("a.pfb"), true, nullptr},
      {"ByAfm", out("a.afm"), true, nullptr},
      {"Hex", out("b.pfa"), true, nullptr},
      {"Lone", out("lone.pfb"), false, "Matching .afm file not found"},
      {"NoExt", out("noext"), false, "No file extension"},
      {"Otf", out("font.otf"), false, "File extension not ttf, pfa, pfb or afm"},
      {"Gone", out("gone.ttf"), false, "Cannot open file"},
  };
  std::vector<std::pair<std::string, std::string>> mapping;
  for (const Case &c : cases) mapping.push_back({c.font, c.file});
  map_pdf_fonts(mapping);
  const std::string file = out("fonts.pdf");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  {
    TestLine l;
    int column = 0;
    for (const Case &c : cases) {
      rwd_output_object *o = l.text(column, 10, c.font);
      text_of(o)->font_name = rw_strndup(c.font, -1);
      column += 11;
    }
    ASSERT_EQ(end(d, l), 0);
  }
  ASSERT_EQ(rwd_device_close(d), 0) << all_shown();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.font);
    if (c.loads) {
      EXPECT_EQ(shown_with(std::string("PDF font ") + c.font), 0u) << all_shown();
    } else {
      EXPECT_EQ(shown_with(c.why), 1u) << all_shown();
      EXPECT_EQ(shown_with(std::string("Error loading PDF font ") + c.font), 1u) << all_shown();
    }
  }
  // The TrueType file under two names that lead to one path is loaded once;
  // the Type 1 pair once whichever half is named.
  size_t truetype = 0;
  for (const Call &c : calls_of(RWD_PDF_LOAD_TRUETYPE)) truetype += c.font_file == ttf_;
  EXPECT_EQ(truetype, 1u);
  auto r = run("pdffonts", {file});
  NEED(r);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("DejaVuSans"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("NimbusRoman-Italic"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("NimbusSans-Regular"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Type 1"), std::string::npos) << r.output;
  expect_all_embedded(r.output);
  r = run("pdftotext", {file, "-"});
  NEED(r);
  EXPECT_NE(r.output.find("ByPfb"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Lone"), std::string::npos) << r.output;  // drawn in the fallback font
  r = run("qpdf", {"--check", file});
  NEED(r);
  EXPECT_EQ(r.status, 0) << r.output;
}

#else

TEST_F(PdfTest, WithoutThePdfLibraryTheOpenReportsMessageNinety) {
  const rw_handle d = open("output=" + out("none.pdf"));
  EXPECT_EQ(d, 0);
  EXPECT_EQ(shown_with("Unable to load PDF shared library ZorPDF32.dll ."), 1u) << all_shown();
}

#endif

}  // namespace
}  // namespace fwreport

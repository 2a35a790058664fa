// The PostScript driver through output devices: the document's structure,
// the text lines and colours it writes, and what ghostscript makes of it
// (pages rendered to images, text extracted, placements measured).
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/chart_render.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "foundation/os/os.h"
#include "platform/chart_engine/chart_engine.h"
#include "report/engine/errors.h"
#include "report/engine/invocation.h"
#include "report/output/postscript_driver.h"
#include "report/tests/attribute_cases.h"
#include "report/tests/device_support.h"
#include "foundation/tests/support/test_support.h"

namespace fwreport {
namespace {

using fw::test::slurp;

size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A program found along PATH, or empty.
std::string tool(const std::string &name) { return fw::test::find_on_path(name); }

// A rendered page: its size and the box of its non-white pixels.
struct Ink {
  int width = 0, height = 0;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool any() const { return right >= 0; }
};

Ink ink_of(const std::string &png_path) {
  Ink ink;
  FILE *f = std::fopen(png_path.c_str(), "rb");
  if (!f) return ink;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_STRIP_ALPHA | PNG_TRANSFORM_EXPAND, nullptr);
  ink.width = static_cast<int>(png_get_image_width(png, info));
  ink.height = static_cast<int>(png_get_image_height(png, info));
  png_bytepp rows = png_get_rows(png, info);
  const int channels = png_get_channels(png, info);
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x) {
      const png_bytep p = rows[y] + x * channels;
      if (p[0] > 200 && p[channels > 1 ? 1 : 0] > 200 && p[channels > 2 ? 2 : 0] > 200) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ink;
}

// Pixels of a rendered page within rows [top, bottom): reddish, bluish
// and dark grey ones.
struct Tint {
  int red = 0, blue = 0, dark = 0;
};

Tint tint_of(const std::string &png_path, int top, int bottom) {
  Tint tint;
  FILE *f = std::fopen(png_path.c_str(), "rb");
  if (!f) return tint;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_STRIP_ALPHA | PNG_TRANSFORM_EXPAND, nullptr);
  const int width = static_cast<int>(png_get_image_width(png, info));
  const int height = static_cast<int>(png_get_image_height(png, info));
  png_bytepp rows = png_get_rows(png, info);
  if (png_get_channels(png, info) >= 3)
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
      for (int x = 0; x < width; ++x) {
        const png_bytep p = rows[y] + x * png_get_channels(png, info);
        tint.red += p[0] > 150 && p[1] < 110 && p[2] < 110;
        tint.blue += p[2] > 150 && p[0] < 110 && p[1] < 110;
        tint.dark += p[0] < 110 && p[1] < 110 && p[2] < 110;
      }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return tint;
}

class PostScriptTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    rwd_drivers_init();
    gs_ = tool("gs");
  }
  rw_handle open(const std::string &options) {
    int count = 0;
    char **words = nullptr;
    const std::string text = "r driver=postscript " + options;
    EXPECT_EQ(rw_invocation_split(text.c_str(), 0, &count, &words), 0);
    rw_invocation inv{};
    EXPECT_EQ(rw_invocation_parse(count, words, &inv, 1), RW_PARSE_OK);
    rw_words_free(count, words);
    const rw_handle d = rwd_device_open(0, &inv);
    rw_invocation_free(&inv);
    if (rwd_device *dev = fw::report::device_of(d)) rwd_page_setup_to_twips(&dev->context.page_setup, 144, 240);
    return d;
  }
  static const rwd_page_setup *setup(rw_handle d) { return &fw::report::device_of(d)->context.page_setup; }
  // Ends a line after preparing its texts as the report does.
  static int end(rw_handle d, TestLine &l) {
    for (rwd_output_object *o = l.line.first; o; o = o->next) rwd_device_prepare_text(d, o);
    return rwd_device_end_line(d, &l.line, setup(d));
  }
  // Runs ghostscript; its output.
  fw::test::RunResult gs(const std::vector<std::string> &args) {
    std::vector<std::string> all = {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"};
    all.insert(all.end(), args.begin(), args.end());
    return fw::test::run_program(gs_, all);
  }
  std::string out(const std::string &name) { return dir_ / name; }
  std::string gs_;
  fw::test::TempDir dir_{"rwps"};
};

#define NEED_GS() \
  if (gs_.empty()) GTEST_SKIP() << "ghostscript is not installed (scripts/install-deps.sh)"

TEST_F(PostScriptTest, GreyTableHasThreeDecimalsWithoutZeros) {
  struct Case {
    int v;
    const char *text;
  };
  for (const Case &c : {Case{0, "0"}, Case{1, ".004"}, Case{5, ".02"}, Case{51, ".2"}, Case{128, ".502"}, Case{255, "1"}})
    EXPECT_STREQ(rwd_ps_gray(c.v), c.text) << c.v;
}

TEST_F(PostScriptTest, OnePageDocumentHasHeaderPrologPageAndTrailer) {
  const std::string file = out("one.ps");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  TestLine l;
  l.text(2, 4, "a(b)");
  l.text(10, 4, "x\\y");
  ASSERT_EQ(end(d, l), 0);
  rwd_device_close(d);
  const std::string ps = slurp(file);
  EXPECT_EQ(ps.rfind("%!PS-Adobe-\n%%Creator: Quorvex ReportWriter 7.0\n%%CreationDate: ", 0), 0u) << ps.substr(0, 200);
  EXPECT_NE(ps.find("%%Title: Untitled\n%%Pages: (atend)\n%%BoundingBox: 0 0 612 792\n"), std::string::npos);
  // The procedures in their order, then the prolog's end.
  size_t at = 0;
  for (const char *p : {"/ushow", "/tshow", "/sshow", "/is_inside", "/set_st_off", "/get_st_off", "/fmvto", "/cmvto",
                        "/rmvto", "/nmvto", "/lmvto", "/pushrstack", "/poprstack", "/jline", "/dummypic", "/readstring",
                        "%%EndProlog", "%%Page: 1 1\n/context save def\n"}) {
    const size_t found = ps.find(p, at);
    ASSERT_NE(found, std::string::npos) << p;
    at = found;
  }
  EXPECT_NE(ps.find("(a\\(b\\)) 0 1 /Courier-New 12 nmvto\n"), std::string::npos) << ps.substr(at);
  EXPECT_NE(ps.find("(x\\\\y) 0 1"), std::string::npos);
  const std::string tail = "jline\n0.25 setlinewidth stroke\nshowpage context restore\n%%Trailer\n%%Pages: 1\n%%EOF\n";
  EXPECT_EQ(ps.substr(ps.size() - tail.size()), tail);
  if (!gs_.empty()) {
    const auto r = gs({"-sDEVICE=txtwrite", "-sOutputFile=-", file});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("a(b)"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
  }
}

TEST_F(PostScriptTest, BoldFontNamesAndColoursWithoutRepeats) {
  const std::string file = out("colours.ps");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  TestLine l;
  rwd_output_object *bold = l.text(0, 4, "Bold", 0, 1);
  static_cast<rwd_text_data *>(bold->class_data)->font_name = rw_strndup("Courier New", -1);
  for (int column : {10, 20}) {
    rwd_output_object *red = l.text(column, 3, "red");
    auto *t = static_cast<rwd_text_data *>(red->class_data);
    t->foreground[0] = 255;
    t->foreground[3] = 1;
  }
  l.piece(30, 5, RWD_LINE_HORIZONTAL);
  ASSERT_EQ(end(d, l), 0);
  rwd_device_close(d);
  const std::string ps = slurp(file);
  EXPECT_NE(ps.find("/Courier-New-Bold 12 nmvto"), std::string::npos);
  EXPECT_EQ(count_of(ps, "1 0 0 setrgbcolor\n"), 1u) << ps;
  EXPECT_EQ(count_of(ps, "1 0 0 set"), 1u) << ps;  // nor "setcolor" for the second text
  EXPECT_EQ(count_of(ps, "0 setgray\n"), 1u);  // the line after the red texts
  EXPECT_LT(ps.find("setrgbcolor"), ps.find("0 setgray"));
  EXPECT_NE(ps.find("lineto\n"), std::string::npos);
}

// A file member "rwprolog.ps" of an open library is copied line by line
// after the procedures, before the prolog ends; without an open library
// holding one nothing comes between them.
TEST_F(PostScriptTest, PrologMemberOfAnOpenLibraryFollowsTheProcedures) {
  const std::string member = out("rwprolog.ps"), library = out("prolog.lib");
  const std::string added = "% the site's own prolog\n/sitemark { 1 pop } def\n";
  std::ofstream(member) << added;
  {
    lib8_register();
    lib_error_info e{};
    klib *l = lib_open_path(library.c_str(), CF_MODE_CREATE, &e);
    ASSERT_NE(l, nullptr);
    cfile *in = cf_open_disk(member.c_str(), CF_MODE_READ);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(lib_put_member(l, "rwprolog.ps", in), 0);
    cf_close(in, 0);
    EXPECT_GE(lib_checkin(l, "rwprolog.ps"), 0);
    lib_release(l);
  }
  for (const bool with_library : {false, true}) {
    SCOPED_TRACE(with_library ? "library open" : "no library");
    const int number = with_library ? sm_l_open(library.c_str()) : 0;
    if (with_library) {
      ASSERT_GT(number, 0);
    }
    const std::string file = out(with_library ? "with.ps" : "without.ps");
    const rw_handle d = open("output=" + file);
    ASSERT_NE(d, 0);
    TestLine l;
    l.text(0, 4, "text");
    EXPECT_EQ(end(d, l), 0);
    rwd_device_close(d);
    if (with_library) sm_l_close(number);
    const std::string ps = slurp(file);
    const std::string procedures_end = "/readstring { currentfile exch readhexstring pop } def\n";
    EXPECT_NE(ps.find(procedures_end + (with_library ? added : "") + "%%EndProlog\n"), std::string::npos) << ps;
    if (!gs_.empty()) {
      const auto r = gs({"-sDEVICE=txtwrite", "-sOutputFile=-", file});
      EXPECT_EQ(r.status, 0) << r.output;
      EXPECT_NE(r.output.find("text"), std::string::npos) << r.output;
    }
  }
}

TEST_F(PostScriptTest, NoColourWritesNoColourForTexts) {
  const std::string file = out("nocolour.ps");
  const rw_handle d = open("nocolor output=" + file);
  ASSERT_NE(d, 0);
  TestLine l;
  rwd_output_object *red = l.text(0, 3, "red");
  auto *t = static_cast<rwd_text_data *>(red->class_data);
  t->foreground[0] = 255;
  t->foreground[3] = 1;
  ASSERT_EQ(end(d, l), 0);
  rwd_device_close(d);
  const std::string ps = slurp(file);
  EXPECT_EQ(ps.find("setrgbcolor"), std::string::npos);
  EXPECT_EQ(ps.find("setgray"), std::string::npos);
}

TEST_F(PostScriptTest, LeftFloatMovesLeftByTheFreeSpaceInThePrinter) {
  NEED_GS();
  const std::string file = out("float.ps");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  TestLine l;
  l.text(0, 4, "ab");
  rwd_output_object *fl = l.text(4, 4, "cd");
  fl->placement = PV_RW_LEFT_FLOAT;
  ASSERT_EQ(end(d, l), 0);
  rwd_device_close(d);
  // Every show reports where it starts.
  const auto r = gs({"-dNODISPLAY", "-c", "/show { currentpoint pop = pop } bind def", "-f", file});
  ASSERT_EQ(r.status, 0) << r.output;
  std::stringstream lines(r.output);
  std::vector<double> xs;
  double x;
  while (lines >> x) xs.push_back(x);
  ASSERT_EQ(xs.size(), 2u) << r.output;
  // Courier at 12 points: 7.2 points a character. "ab" leaves its 4 cells
  // (28 points) but 14.4 wide: the float gives the free space up and starts
  // where "ab" ends.
  EXPECT_NEAR(xs[1] - xs[0], 14.4, 0.05) << r.output;
}

TEST_F(PostScriptTest, PagesRenderWithTheirInkWhereTheTextIs) {
  NEED_GS();
  struct Case {
    const char *options;
    bool tall_ink;  // the text runs up the sheet in landscape
  };
  for (const Case &c : {Case{"", false}, Case{"landscape", true}}) {
    SCOPED_TRACE(c.options);
    const std::string name = *c.options ? c.options : "portrait";
    const std::string file = out(name + ".ps"), png = out(name + ".png");
    const rw_handle d = open(std::string(c.options) + " output=" + file);
    ASSERT_NE(d, 0);
    TestLine l;
    l.text(0, 30, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    ASSERT_EQ(end(d, l), 0);
    rwd_device_close(d);
    const auto r = gs({"-sDEVICE=png16m", "-r72", "-sPAPERSIZE=letter", "-sOutputFile=" + png, file});
    ASSERT_EQ(r.status, 0) << r.output;
    const Ink ink = ink_of(png);
    EXPECT_EQ(ink.width, 612);
    EXPECT_EQ(ink.height, 792);
    ASSERT_TRUE(ink.any());
    const int w = ink.right - ink.left, h = ink.bottom - ink.top;
    if (c.tall_ink) {
      EXPECT_GT(h, 150);
      EXPECT_LT(w, 20);
      // The line's top is the top margin (0.25 inch) from the sheet's left
      // edge; the text starts the left margin up from its bottom edge.
      EXPECT_GE(ink.left, 18);
      EXPECT_LE(ink.left, 30);
      EXPECT_NEAR(ink.bottom, 792 - 18, 3);
    } else {
      EXPECT_GT(w, 150);
      EXPECT_LT(h, 20);
      EXPECT_NEAR(ink.left, 18, 3);  // the left margin, 0.25 inch
      EXPECT_NEAR(ink.top, 18, 12);
    }
  }
}

TEST_F(PostScriptTest, StoredChartIsDrawnInsideItsRectangle) {
  NEED_GS();
  fw::display::chart_reset();
  fw::chart::real_engine_reset();
  chart_engine_install(nullptr);
  rt_putenv(("IPT=" + std::string(FW_SHARE_DIR)).c_str());
  // A stored chart of three bars, as a chart widget's export leaves it.
  const std::string chart = out("bars.v");
  std::ofstream(chart) << "fwchart 1\n12 1 \"10 20 30\"\n";
  const std::string file = out("chart.ps"), png = out("chart.png");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  TestLine l;
  rwd_output_object *o = l.text(10, 20, "x");
  rwd_object_free(o);
  o->flags = RWD_CLASS_FILE;
  o->height = 500;  // five lines
  auto *data = static_cast<rwd_file_data *>(rw_malloc(sizeof(rwd_file_data)));
  data->path = rw_strndup(chart.c_str(), -1);
  o->class_data = data;
  o->count = 20;
  ASSERT_EQ(end(d, l), 0);
  rwd_device_close(d);
  chart_engine_control(0);
  fw::display::chart_reset();
  chart_engine_install(nullptr);
  rt_putenv("IPT=");
  EXPECT_FALSE(std::filesystem::exists(chart));  // converted and removed
  const std::string ps = slurp(file);
  EXPECT_NE(ps.find("/xs 144.00 2400 150 sub div def\n/ys 60.00 2438 862 sub div def\n"), std::string::npos) << ps;
  const auto r = gs({"-sDEVICE=png16m", "-r72", "-sPAPERSIZE=letter", "-sOutputFile=" + png, file});
  ASSERT_EQ(r.status, 0) << r.output;
  const Ink ink = ink_of(png);
  ASSERT_TRUE(ink.any()) << ps;
  // Column 10 and 20 cells wide (72 to 216 points) past the 18-point
  // margin; five lines (60 points) from the top margin.
  EXPECT_GE(ink.left, 89);
  EXPECT_LE(ink.right, 235);
  EXPECT_GE(ink.top, 17);
  EXPECT_LE(ink.bottom, 79);
  EXPECT_GT(ink.right - ink.left, 10);  // the bars, not a speck
}

// What ghostscript's show saw: the vertical position and the fill colour of
// every text, in order ("show" is redefined before the document runs).
struct Shown {
  double y;
  std::string colour;
};

std::vector<Shown> shows_of(const std::string &output) {
  std::vector<Shown> out;
  std::stringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("Y ", 0) == 0) out.push_back({std::stod(line.substr(2)), ""});
    else if (line.rfind("C ", 0) == 0 && !out.empty()) out.back().colour = line.substr(2);
  }
  return out;
}

const char *const kReportShows =
    "/show { pop (Y ) print currentpoint exch pop == (C ) print currentrgbcolor [ 4 1 roll ] == } bind def";

// Every combination of bold, italic, underline and colour runs in
// ghostscript without an error, and an underlined text carries its line
// below the baseline in the text's colour.
TEST_F(PostScriptTest, AttributeCombinationsRenderAndUnderlinesDrawTheirLine) {
  NEED_GS();
  struct Case {
    uint32_t attributes;
    bool red;
  };
  const uint32_t B = 0x1, I = 0x4, U = 0x10;  // each attribute's "on"
  std::vector<Case> cases;
  for (uint32_t a : {0u, B, I, U, B | I, B | U, I | U, B | I | U})
    for (bool red : {false, true}) cases.push_back({a, red});
  // One document holding them all: one per line.
  const std::string all = out("attributes.ps");
  {
    const rw_handle d = open("output=" + all);
    ASSERT_NE(d, 0);
    for (const Case &c : cases) {
      TestLine l;
      rwd_output_object *o = l.text(0, 10, "WWWW", 0, c.attributes);
      auto *t = static_cast<rwd_text_data *>(o->class_data);
      t->font_name = rw_strndup("Courier", -1);
      if (c.red) {
        t->foreground[0] = 255;
        t->foreground[3] = 1;
      }
      ASSERT_EQ(end(d, l), 0);
    }
    rwd_device_close(d);
    const auto r = gs({"-sDEVICE=txtwrite", "-sOutputFile=-", all});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
    EXPECT_EQ(count_of(r.output, "WWWW"), cases.size()) << r.output;
  }
  // Each case alone: the underline adds ink below the letters, in the
  // text's colour.
  for (const bool red : {false, true}) {
    SCOPED_TRACE(red ? "red" : "black");
    Ink plain, underlined;
    for (const bool underline : {false, true}) {
      const std::string name = std::string(red ? "red" : "black") + (underline ? "-u" : "");
      const std::string file = out(name + ".ps"), png = out(name + ".png");
      const rw_handle d = open("output=" + file);
      ASSERT_NE(d, 0);
      TestLine l;
      rwd_output_object *o = l.text(0, 10, "WWWW", 0, underline ? U : 0);
      auto *t = static_cast<rwd_text_data *>(o->class_data);
      t->font_name = rw_strndup("Courier", -1);
      if (red) {
        t->foreground[0] = 255;
        t->foreground[3] = 1;
      }
      ASSERT_EQ(end(d, l), 0);
      rwd_device_close(d);
      const auto r = gs({"-sDEVICE=png16m", "-r288", "-sOutputFile=" + png, file});
      ASSERT_EQ(r.status, 0) << r.output;
      EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
      (underline ? underlined : plain) = ink_of(png);
    }
    ASSERT_TRUE(plain.any());
    ASSERT_TRUE(underlined.any());
    EXPECT_EQ(underlined.top, plain.top);
    EXPECT_GT(underlined.bottom, plain.bottom + 2);  // the line, 1.2 points below the baseline
  }
  {
    const std::string file = out("red-u.ps");
    const auto r = gs({"-dNODISPLAY", "-c", "/stroke { (S ) print currentrgbcolor [ 4 1 roll ] == newpath } bind def",
                       "-f", file});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("S [1.0 0.0 0.0]"), std::string::npos) << r.output;
  }
}

// The document declares the paper it was laid out for, in its comments and
// to the page device, so a page lands on that paper whatever the
// interpreter's default, with the text at the top margin.
TEST_F(PostScriptTest, TheDocumentDeclaresItsPaper) {
  NEED_GS();
  struct Case {
    const char *options;
    int width, height;
  };
  for (const Case &c : {Case{"", 612, 792}, Case{"paper_size=148x210mm", 419, 595},
                        Case{"paper_size=210x297mm", 595, 841}, Case{"paper_size=148x210mm landscape", 419, 595}}) {
    SCOPED_TRACE(c.options);
    const std::string file = out("paper.ps"), png = out("paper.png");
    const rw_handle d = open(std::string(c.options) + " overwrite output=" + file);
    ASSERT_NE(d, 0);
    TestLine l;
    l.text(0, 4, "WWWW");
    ASSERT_EQ(end(d, l), 0);
    rwd_device_close(d);
    const std::string ps = slurp(file);
    const std::string box = " " + std::to_string(c.width) + " " + std::to_string(c.height) + "\n";
    EXPECT_NE(ps.find("\n%%BoundingBox: 0 0" + box), std::string::npos) << ps.substr(0, 400);
    EXPECT_NE(ps.find("\n%%DocumentMedia: Default" + box.substr(0, box.size() - 1) + " 0 () ()\n"), std::string::npos);
    EXPECT_LT(ps.find("%%BoundingBox"), ps.find("%%EndComments"));
    // Another default paper on the interpreter's side: the document's wins.
    for (const char *paper : {"a4", "letter"}) {
      const auto r = gs({"-sDEVICE=png16m", "-r72", std::string("-sPAPERSIZE=") + paper, "-sOutputFile=" + png, file});
      ASSERT_EQ(r.status, 0) << r.output;
      const Ink ink = ink_of(png);
      EXPECT_EQ(ink.width, c.width) << paper;
      EXPECT_EQ(ink.height, c.height) << paper;
      ASSERT_TRUE(ink.any());
      if (std::string(c.options).find("landscape") == std::string::npos) {
        EXPECT_NEAR(ink.top, 18, 12) << paper;
      }
    }
  }
}

// A title or a font name from outside (a played metafile carries both)
// cannot end its comment or name and start code of its own.
TEST_F(PostScriptTest, TitlesAndFontNamesCannotStartCode) {
  NEED_GS();
  const std::string file = out("hostile.ps");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  rwd_device_set_title(d, "Sales\n(INJECTED-TITLE) print flush\r(INJECTED-CR) print\n%");
  TestLine l;
  rwd_output_object *o = l.text(0, 10, "text");
  static_cast<rwd_text_data *>(o->class_data)->font_name =
      rw_strndup("Courier 12 nmvto (INJECTED-FONT) print\n{(INJECTED-PROC) print} exec /X", -1);
  static_cast<rwd_text_data *>(o->class_data)->font_size = 240;
  // Drawn as it came, without the font resolution that could rename it.
  ASSERT_EQ(rwd_device_end_line(d, &l.line, setup(d)), 0);
  rwd_device_close(d);
  const std::string ps = slurp(file);
  const size_t title = ps.find("%%Title: ");
  ASSERT_NE(title, std::string::npos);
  const std::string title_line = ps.substr(title, ps.find('\n', title) - title);
  EXPECT_NE(title_line.find("Sales (INJECTED-TITLE)"), std::string::npos) << title_line;
  const auto r = gs({"-dNODISPLAY", file});
  EXPECT_EQ(r.output.find("INJECTED"), std::string::npos) << r.output;
}

// A text whose font size is below a point (or not set) is written at one
// point: a font scaled to nothing would stop the interpreter mid-page.
TEST_F(PostScriptTest, ATextBelowAPointStillRuns) {
  NEED_GS();
  for (const int size : {0, 10, 19, -40}) {
    SCOPED_TRACE(size);
    const std::string file = out("tiny.ps");
    const rw_handle d = open("overwrite output=" + file);
    ASSERT_NE(d, 0);
    TestLine l;
    rwd_output_object *o = l.text(0, 10, "tiny");
    auto *t = static_cast<rwd_text_data *>(o->class_data);
    t->font_name = rw_strndup("Courier", -1);
    t->font_size = size;
    l.text(20, 10, "after");
    // Drawn as it came, without the font resolution that would size it.
    ASSERT_EQ(rwd_device_end_line(d, &l.line, setup(d)), 0);
    rwd_device_close(d);
    EXPECT_NE(slurp(file).find("(tiny) 0 1 /Courier 1 nmvto\n"), std::string::npos) << slurp(file);
    const auto r = gs({"-sDEVICE=txtwrite", "-sOutputFile=-", file});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("after"), std::string::npos) << r.output;
  }
}

// A nested output that continues its parent's document draws on the
// parent's page (its height, its colour) and hands the colour back.
TEST_F(PostScriptTest, ANestedOutputDrawsOnItsParentsPage) {
  NEED_GS();
  const std::string file = out("nested.ps");
  const rw_handle parent = open("paper_size=210x297mm output=" + file);
  ASSERT_NE(parent, 0);
  {
    TestLine l;
    rwd_output_object *o = l.text(0, 10, "Parent");
    auto *t = static_cast<rwd_text_data *>(o->class_data);
    t->foreground[0] = 255;
    t->foreground[3] = 1;
    ASSERT_EQ(end(parent, l), 0);
  }
  int count = 0;
  char **words = nullptr;
  const std::string child_text = "r device=" + devfile("pschild", "");
  ASSERT_EQ(rw_invocation_split(child_text.c_str(), 0, &count, &words), 0);
  rw_invocation inv{};
  ASSERT_EQ(rw_invocation_parse(count, words, &inv, 1), RW_PARSE_OK);
  rw_words_free(count, words);
  const rw_handle child = rwd_device_open(parent, &inv);
  rw_invocation_free(&inv);
  ASSERT_NE(child, 0);
  ASSERT_NE(child, parent);
  {
    TestLine l;
    l.text(0, 10, "Child");
    ASSERT_EQ(end(child, l), 0);
  }
  EXPECT_EQ(rwd_device_close(child), parent);
  {
    TestLine l;
    rwd_output_object *o = l.text(0, 10, "After");
    auto *t = static_cast<rwd_text_data *>(o->class_data);
    t->foreground[0] = 255;
    t->foreground[3] = 1;
    ASSERT_EQ(end(parent, l), 0);
  }
  rwd_device_close(parent);
  const auto r = gs({"-dNODISPLAY", "-c", kReportShows, "-f", file});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<Shown> shows = shows_of(r.output);
  ASSERT_EQ(shows.size(), 3u) << r.output;
  // One line (12 points, in whole points) below the other, on the A4 page.
  EXPECT_NEAR(shows[0].y - shows[1].y, 12, 1) << r.output;
  EXPECT_NEAR(shows[1].y - shows[2].y, 12, 1) << r.output;
  EXPECT_GT(shows[0].y, 841 - 18 - 24);
  EXPECT_EQ(shows[0].colour, "[1.0 0.0 0.0]");
  EXPECT_EQ(shows[1].colour, "[0.0 0.0 0.0]");
  EXPECT_EQ(shows[2].colour, "[1.0 0.0 0.0]");
}

// Every combination of bold, italic, underline, colour and link, a line
// piece and two pictures (one linked), with and without "nocolor":
// ghostscript runs the document without an error, shows every text once,
// each in red exactly when it is coloured and colour is on, and draws the
// pictures (in grey: PostScript pictures are written as grey values).
TEST_F(PostScriptTest, EveryAttributeCombinationRunsInGhostscript) {
  NEED_GS();
  const std::vector<AttributeCase> cases = attribute_cases();
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "nocolor");
    const std::string file = out(colour ? "cases.ps" : "cases-nocolor.ps"), png = out("cases.png");
    const rw_handle d = open(std::string(colour ? "" : "nocolor ") + "overwrite output=" + file);
    ASSERT_NE(d, 0);
    ASSERT_EQ(write_attribute_cases([&](TestLine &l) { return end(d, l); }, "Courier"), 0);
    rwd_device_close(d);
    auto r = gs({"-dNODISPLAY", "-c",
                 "/show { (S ) print dup print ( ) print currentrgbcolor [ 4 1 roll ] == pop } bind def", "-f", file});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
    for (const AttributeCase &c : cases) {
      SCOPED_TRACE(c.label);
      const bool red = colour && c.coloured;
      const std::string seen = "S " + c.label + (red ? " [0.863 0.078 0.078]" : " [0.0 0.0 0.0]");
      EXPECT_EQ(count_of(r.output, "S " + c.label + " "), 1u) << r.output;
      EXPECT_EQ(count_of(r.output, seen), 1u) << r.output;
    }
    // Texts from 18 points down, one 12-point line each; the pictures
    // below them, two lines high.
    r = gs({"-sDEVICE=png16m", "-r72", "-sOutputFile=" + png, file});
    ASSERT_EQ(r.status, 0) << r.output;
    const int texts_end = 18 + static_cast<int>(cases.size()) * 12;
    EXPECT_EQ(tint_of(png, 0, texts_end).red > 0, colour);
    EXPECT_EQ(tint_of(png, 0, texts_end).blue, 0);
    const Tint pictures = tint_of(png, texts_end + 12, texts_end + 12 + 24);
    EXPECT_GT(pictures.dark, 2 * 24 * 60);  // two pictures of 72 x 24 points
    EXPECT_EQ(pictures.red + pictures.blue, 0);
  }
}

}  // namespace
}  // namespace fwreport

// The HTML helpers: escaping, div tags for styles, the charset meta element,
// temporary names, and the chart export's calls of the chart engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bridges/tests/bridges_fixture.h"
#include "bridges/xml/html_helpers.h"
#include "display/chart_render.h"
#include "foundation/os/os.h"

namespace {

using fwbridges::ExchangeTest;

using HtmlHelpers = ExchangeTest;

// Each case pairs a text and the blank flag with the exact HTML. With blank 1 a space becomes
// &nbsp;, with 0 it stays a space, while <, >, & and the double quote are replaced either way. An
// empty text gives an empty string, not null.
TEST_F(HtmlHelpers, TextsAreEscaped) {
  struct Case {
    const char *text;
    int blank;
    const char *html;
  } cases[] = {
      {"a < b & c", 1, "a&nbsp;&lt;&nbsp;b&nbsp;&amp;&nbsp;c"},
      {"a < b & c", 0, "a &lt; b &amp; c"},
      {"\"x\" > y", 0, "&quot;x&quot; &gt; y"},
      {"", 1, ""},
  };
  for (const Case &c : cases) EXPECT_STREQ(html_escape_text(nullptr, c.text, 999, c.blank), c.html) << c.text;
  // The end points behind the last character that is not a blank.
  char *end = nullptr;
  // The end pointer points into the returned text. The three trailing blanks stay in the result,
  // but end stops after "abc", at text + 3.
  char *text = html_escape_text(&end, "abc   ", 999, 0);
  EXPECT_STREQ(text, "abc   ");
  EXPECT_EQ(end, text + 3);
  // n cuts the text; a text whose forms would not fit stops before that.
  EXPECT_STREQ(html_escape_text(nullptr, "abcdef", 3, 0), "abc");
  // Each '<' grows to the four characters of &lt;, so 1000 of them would need 4000. The result
  // stops after 447 whole forms, 1788 characters, although n would have allowed all 1000. A form
  // is never cut in half.
  const std::string many(1000, '<');
  const std::string got = html_escape_text(nullptr, many.c_str(), 1000, 0);
  EXPECT_EQ(got.size(), 447u * 4);
  EXPECT_STREQ(html_escape_char('x', 1), "x");
  EXPECT_STREQ(html_escape_char(' ', 0), " ");
}

TEST_F(HtmlHelpers, DivTagsCarryTheStyles) {
  struct Case {
    const char *style, *families;
    int size, flags;
    const char *div;
    int flags_after;
  } cases[] = {
      {nullptr, nullptr, 0, 0, "", 0},
      {"", "", 3, 0, "", 0},  // the normal size writes nothing
      {nullptr, nullptr, 9, 0, "<div style=\"font-size:300%\">", HTML_STYLED},
      {nullptr, "Arial,Times New Roman,serif", 1, 0,
       "<div style=\"font-size:60%;font-family:Arial,'Times New Roman',serif\">", HTML_STYLED},
      {nullptr, "Courier New", 0, HTML_BOLD | HTML_ITALIC,
       "<div style=\"font-family:'Courier New';font-weight:bold;font-style:italic\">",
       HTML_BOLD | HTML_ITALIC | HTML_STYLED},
      {"color:#ff0000", nullptr, 5, HTML_UNDERLINE | HTML_BLINK,
       "<div style=\"color:#ff0000;font-size:150%;text-decoration:blink;text-decoration:underline\">",
       HTML_UNDERLINE | HTML_BLINK | HTML_STYLED},
      {nullptr, nullptr, 0, HTML_BOLD, "<div style=\"font-weight:bold\">", HTML_BOLD},
      // A family list is data: its percent signs are written as they are.
      {nullptr, "100%s,%n", 0, 0, "<div style=\"font-family:100%s,%n\">", HTML_STYLED},
  };
  // The expected tags also fix the order of the properties: the caller's style first, then size,
  // families, weight, slant and decoration, with blink before underline. A family name with a
  // blank in it gets single quotes, one without stays bare.
  for (const Case &c : cases) {
    char out[256];
    // The flags go in and come back changed, so each case works on a copy. HTML_STYLED is added
    // when a style, a size or a family list was written; bold alone comes back as HTML_BOLD only.
    int flags = c.flags;
    html_div_open(out, sizeof out, c.style, c.families, c.size, &flags);
    EXPECT_STREQ(out, c.div) << (c.families ? c.families : "") << " " << c.size;
    EXPECT_EQ(flags, c.flags_after);
    char close[HTML_DIV_CLOSE_SIZE];
    // The closing tag depends on nothing but the flags the opening call left. A caller must pass
    // those on, not the ones it started with, or a div opened for a size alone would stay open.
    html_div_close(close, flags);
    EXPECT_STREQ(close, flags ? "</div>" : "");
  }
  // A long family list is cut to the room given.
  char small[16];
  // Sixteen bytes hold 15 characters and the terminating NUL, so the tag breaks off inside
  // "font-family" and is still a valid string.
  int flags = 0;
  html_div_open(small, sizeof small, nullptr, "Times New Roman,Arial", 0, &flags);
  EXPECT_STREQ(small, "<div style=\"fon");
}

TEST_F(HtmlHelpers, TheMetaElementNamesTheCodeSetsCharset) {
  struct Case {
    int codeset;
    const char *name;
  } cases[] = {{2252, "windows-1252"}, {106, "UTF-8"}, {2004, "hp-roman8"}, {110, "ISO-8859-14"}, {2087, "IBM775"}};
  for (const Case &c : cases) {
    // The element is built from the code set current at the time of the call, so the code set has
    // to be switched first.
    use_codeset(c.codeset);
    char out[HTML_META_SIZE];
    html_charset_meta(out);
    EXPECT_EQ(std::string(out), std::string("<meta http-equiv=\"Content-type\" content=\"text/html;charset=") + c.name +
                                    "\">");
  }
}

// The count has to stand at its start when this test begins, since the first name must carry 1.
// Both extensions share the count: the gif takes 1 and the jpg 2.
TEST_F(HtmlHelpers, TemporaryNamesCountUpInTheProcess) {
  char out[64];
  const std::string pid = std::to_string(rt_process_id());
  html_temp_file_name(out, sizeof out, "gif");
  EXPECT_EQ(std::string(out), "wztTMP" + pid + "-1.gif");
  html_temp_file_name(out, sizeof out, "jpg");
  EXPECT_EQ(std::string(out), "wztTMP" + pid + "-2.jpg");
}

// Runs the export against an engine that only records its calls, so the tests can check which
// calls are made, in what order and with which arguments, without drawing anything.
class ChartExport : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    fw::display::chart_reset();
    fw::chart::recording_reset();
    chart_engine_install(chart_recording_engine());
    // An export may change the working directory, which belongs to the whole process. It is kept
    // here so that TearDown can put it back even when a test stops halfway.
    before_ = std::filesystem::current_path();
    fwtest::messages().clear();
  }
  void TearDown() override {
    std::filesystem::current_path(before_);
    chart_engine_control(0);
    fw::display::chart_reset();
    chart_engine_install(nullptr);
    ExchangeTest::TearDown();
  }
  // Returns the recorded calls without the Begin and End pairs, so the expected lists hold only
  // the calls that do the work.
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    for (const std::string &c : fw::chart::recorded_calls())
      if (c != "8()" && c != "21()") out.push_back(c);  // Begin and End
    return out;
  }
  // As a member this is set before SetUp runs and undone after TearDown, so IPT holds for the
  // whole life of the engine in a test.
  fw::test::EnvGuard ipt_{"IPT", "."};
  std::filesystem::path before_;
};

TEST_F(ChartExport, TheEngineIsAskedInTurn) {
  const std::string gif = dir_ / "chart.gif";
  // The height comes before the width here, while the engine's call 179 takes the width first:
  // 120, 300 arrives as 179(300,120).
  ASSERT_EQ(html_export_chart_gif("stored.chart", gif.c_str(), 120, 300, 1), 0);
  const std::vector<std::string> want = {"31(\"stored.chart\",0)", "179(300,120)", "177(1)", "62(&,&,&)", "180(5)",
                                         "178(1,\"" + gif + "\")"};
  EXPECT_EQ(calls(), want);
  // No size without both; no transparency unless asked.
  fw::chart::recording_reset();
  // A height of 0 drops call 179 although a width of 300 is given, and a last argument of 0 drops
  // call 180.
  ASSERT_EQ(html_export_chart_gif("stored.chart", gif.c_str(), 0, 300, 0), 0);
  const std::vector<std::string> plain = {"31(\"stored.chart\",0)", "177(1)", "62(&,&,&)", "178(1,\"" + gif + "\")"};
  EXPECT_EQ(calls(), plain);
}

TEST_F(ChartExport, ANameWithoutAThreeLetterExtensionIsExportedFromItsDirectory) {
  // The dot in the directory's name is what sets this path apart from the one in the test before,
  // which reached the engine whole.
  std::filesystem::create_directories(dir_ / "web.pages");
  const std::string gif = dir_ / "web.pages/chart.gif";
  ASSERT_EQ(html_export_chart_gif("stored.chart", gif.c_str(), 0, 0, 0), 0);
  // The engine gets the bare name, so the file lands in web.pages only if that is the working
  // directory during the call.
  EXPECT_EQ(calls().back(), "178(1,\"chart.gif\")");
  EXPECT_EQ(std::filesystem::current_path(), before_);
  // A failed export leaves the directory as it was too.
  fw::chart::record_answer(CHO_EXPORT_GIF_MAP, -3);
  EXPECT_EQ(html_export_chart_gif("stored.chart", gif.c_str(), 0, 0, 0), -3);
  EXPECT_EQ(std::filesystem::current_path(), before_);
  // As does one whose directory does not exist: the name is kept whole.
  fw::chart::recording_reset();
  // This directory is never created, so changing to it fails and the export goes on with the full
  // path.
  const std::string nowhere = dir_ / "no.where/chart.gif";
  EXPECT_EQ(html_export_chart_gif("stored.chart", nowhere.c_str(), 0, 0, 0), 0);
  EXPECT_EQ(calls().back(), "178(1,\"" + nowhere + "\")");
  EXPECT_EQ(std::filesystem::current_path(), before_);
}

TEST_F(ChartExport, FailuresOfTheEngine) {
  const std::string gif = dir_ / "chart.gif";
  fw::chart::record_answer(CHO_OPEN, -3);
  EXPECT_EQ(html_export_chart_gif("missing.chart", gif.c_str(), 0, 0, 0), -3);
  // A failed open ends the export at once: no size, draw or export call follows, and the engine's
  // -3 is handed to the caller.
  EXPECT_EQ(calls(), std::vector<std::string>{"31(\"missing.chart\",0)"});
  // SetUp emptied the messages, so one found here comes from this export. The check must be fatal
  // because back() on an empty list is undefined.
  ASSERT_FALSE(fwtest::messages().empty());
  EXPECT_NE(fwtest::messages().back().find("<Open>"), std::string::npos) << fwtest::messages().back();
  // An engine stopped for good cannot export.
  chart_engine_control(2);
  // The result is -4 here, not the -3 of a failed open, so a caller can tell the two apart.
  EXPECT_EQ(html_export_chart_gif("stored.chart", gif.c_str(), 0, 0, 0), -4);
}

}  // namespace

// The output window's pending buffer and collection, the help hook's
// choices and screen printing's sizes: the rules apart from Win32.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mswin/dialogs/mw_help.h"
#include "mswin/dialogs/mw_output.h"
#include "mswin/dialogs/mw_print.h"

namespace {

using fw::mswin::HelpRequest;

// What the edit control would receive: every flushed piece.
std::vector<std::string> g_pieces;
void take(mw_output_rec *rec) {
  g_pieces.emplace_back(rec->pending, rec->pending_count);
  EXPECT_EQ(std::strlen(rec->pending), static_cast<size_t>(rec->pending_count));
  rec->pending_count = 0;
  rec->pending[0] = '\0';
}

std::string pend_all(const std::vector<std::string> &texts) {
  mw_output_rec rec{};
  g_pieces.clear();
  for (const std::string &t : texts) fw::mswin::output_pend(&rec, t.c_str(), take);
  take(&rec);
  std::string all;
  for (const std::string &p : g_pieces) all += p;
  return all;
}

TEST(OutputPending, LineEndsBecomeCarriageReturnLineFeedPairs) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"one\ntwo", "one\r\ntwo"},         // a lone line feed is a line
      {"one\r\ntwo", "one\r\ntwo"},       // a pair is kept, not doubled
      {"one\rtwo", "one\r\ntwo"},         // a lone carriage return too
      {"a\n\rb", "a\r\n\r\nb"},           // line feed then carriage return: two line ends
      {"a\r\r\nb\n", "a\r\n\r\nb\r\n"},   // a lone one before a pair
      {"plain", "plain"},
  };
  for (const auto &c : cases) EXPECT_EQ(pend_all({c.in}), c.out) << c.in;
}

TEST(OutputPending, ABurstMovesInPiecesOfAtMost511) {
  std::string burst(2000, 'x');
  for (size_t i = 37; i < burst.size(); i += 61) burst[i] = '\n';
  std::string want;
  for (char c : burst) want += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(pend_all({burst}), want);
  ASSERT_GT(g_pieces.size(), 3u);
  for (const std::string &p : g_pieces) EXPECT_LE(p.size(), 511u);
  // A pair is never split between two pieces.
  for (const std::string &p : g_pieces) EXPECT_NE(p.back(), '\r');
}

TEST(OutputPending, TextStopsWhenTheBufferCannotBeEmptied) {
  mw_output_rec rec{};
  fw::mswin::output_pend(&rec, std::string(600, 'y').c_str(), [](mw_output_rec *) {});
  EXPECT_EQ(rec.pending_count, 510);
  EXPECT_EQ(std::strlen(rec.pending), 510u);
}

TEST(OutputCollect, GrowsInStepsOf512AndKeepsEveryText) {
  mw_output_rec rec{};
  std::string want;
  for (int i = 0; i < 40; ++i) {
    const std::string t = "message " + std::to_string(i) + (i % 3 ? "\n" : "");
    ASSERT_TRUE(fw::mswin::output_collect_text(&rec, t.c_str()));
    want += t;
    EXPECT_EQ(rec.capacity % 512, 0u);
    EXPECT_GT(rec.capacity, rec.length);
  }
  EXPECT_EQ(std::string(rec.collected, rec.length), want);
  EXPECT_EQ(rec.collected[rec.length], '\0');
  fw::mswin::output_collected_free(&rec);
  EXPECT_EQ(rec.collected, nullptr);
}

TEST(HelpFile, CompiledHtmlHelpByItsExtension) {
  const struct {
    const char *name;
    bool html;
  } cases[] = {{"app.CHM", true},       {"app.chm>main", true}, {"c:\\h\\app.chm:topic.htm", true},
               {"app.chmx", false},     {"app.hlp", false},     {"my.chm.d\\app.hlp", false},
               {"a.chmx\\b.Chm", true}, {"chm", false},         {"", false}};
  for (const auto &c : cases) EXPECT_EQ(fw::mswin::help_is_html_file(c.name), c.html) << c.name;
  EXPECT_FALSE(fw::mswin::help_is_html_file(nullptr));
}

TEST(HelpRequest, TopicsAskForContentsContextsOrKeywords) {
  const struct {
    const char *topic;
    HelpRequest::Kind kind;
    long number;
    unsigned winhelp, html;
  } cases[] = {
      {nullptr, HelpRequest::kContents, 0, 0x0003, 0x0000},
      {"  ", HelpRequest::kContents, 0, 0x0003, 0x0000},
      {"42", HelpRequest::kContext, 42, 0x0001, 0x000F},
      {"Printing", HelpRequest::kKeyword, 0, 0x0105, 0x0000},
      {"0", HelpRequest::kKeyword, 0, 0x0105, 0x0000},
      {" ", HelpRequest::kKeyword, 0, 0x0105, 0x0000},
  };
  for (const auto &c : cases) {
    const HelpRequest r = fw::mswin::help_request(c.topic);
    const std::string label = c.topic ? c.topic : "(null)";
    EXPECT_EQ(r.kind, c.kind) << label;
    EXPECT_EQ(r.number, c.number) << label;
    if (c.kind == HelpRequest::kKeyword) {
      EXPECT_EQ(r.text, c.topic) << label;
    }
    EXPECT_EQ(fw::mswin::help_winhelp_command(r), c.winhelp) << label;
    EXPECT_EQ(fw::mswin::help_html_command(r), c.html) << label;
  }
}

TEST(PrintSizes, DibFormatsOfABitmap) {
  const struct {
    int planes, bits, bpp, header;
  } cases[] = {{1, 1, 1, 48}, {1, 2, 4, 104}, {1, 4, 4, 104}, {4, 1, 4, 104}, {1, 8, 8, 1064},
               {1, 15, 16, 40}, {1, 16, 16, 40}, {1, 24, 24, 40}, {1, 32, 24, 40}};
  for (const auto &c : cases) {
    EXPECT_EQ(fw::mswin::dib_bits_per_pixel(c.planes, c.bits), c.bpp) << c.planes << "x" << c.bits;
    EXPECT_EQ(fw::mswin::dib_header_size(c.bpp), c.header) << c.bpp;
  }
}

TEST(PrintSizes, ScaledToThePrinterThenIntoThePageWithTheAspectKept) {
  // 96 dots an inch on the screen, 300 on the printer, a page of 2400 x 3150.
  auto fit = [](int w, int h) { return fw::mswin::print_target_size(w, h, 300, 300, 96, 96, 2400, 3150); };
  fw::mswin::PrintSize s = fit(384, 192);  // 4 x 2 inches fits
  EXPECT_EQ(s.width, 1200);
  EXPECT_EQ(s.height, 600);
  s = fit(1200, 300);  // wider than the page
  EXPECT_EQ(s.width, 2400);
  EXPECT_NEAR(s.height, 600, 1);
  s = fit(300, 1500);  // taller than the page
  EXPECT_EQ(s.height, 3150);
  EXPECT_NEAR(s.width, 630, 1);  // whole dots, rounded down
  s = fit(2000, 4000);  // both: width first, then height
  EXPECT_LE(s.width, 2400);
  EXPECT_EQ(s.height, 3150);
  EXPECT_NEAR(static_cast<double>(s.width) / s.height, 0.5, 0.001);
  s = fit(0, 0);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 0);
}

}  // namespace

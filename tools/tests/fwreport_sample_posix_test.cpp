// The sample's reports through fwreport on a copy of the sample's database:
// ghostscript renders the invoices as PostScript and finds the text
// driver's words in them, in order; each report written as a metafile and
// played back onto text gives its direct text; the invoices as PDF pass
// qpdf, pdffonts and pdftotext, the customer list as XML and HTML xmllint.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/tests/support/test_support.h"

namespace {

using fw::test::slurp;

// The words of a text; the text driver's box lines ("|", "----") are no
// words: the other drivers draw them as lines.
std::vector<std::string> words_of(const std::string &text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;)
    if (w.find_first_not_of("|-") != std::string::npos) words.push_back(w);
  return words;
}

// Pages of a text: one per form feed, and a last one without it.
size_t pages_of(const std::string &text) {
  size_t n = 0;
  for (char t : text) n += t == '\f';
  const size_t last = text.rfind('\f');
  const std::string rest = last == std::string::npos ? text : text.substr(last + 1);
  return n + (rest.find_first_not_of(" \r\n") != std::string::npos ? 1 : 0);
}

// A program found along PATH, or empty.
std::string tool(const std::string &name) { return fw::test::find_on_path(name); }

class SampleReports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    // The reports only read, but the build's database stays untouched.
    std::filesystem::copy_file(FW_SHARE_DIR "/orders.db", path("orders.db"));
  }
  // fwreport on the sample's library and database with `args` after them;
  // with `file_blocks`, no file it writes may grow past that many blocks of
  // 512 bytes (a write past it fails, as on a full disk).
  fw::test::RunResult fwreport(const std::vector<std::string> &args, int file_blocks = 0) {
    std::vector<std::string> all = {"-l", FW_SHARE_DIR "/demo.lib", "-d", "WITH ENGINE trn", "-d",
                                    "DECLARE CONNECTION demo WITH DATABASE='" + path("orders.db") + "'"};
    all.insert(all.end(), args.begin(), args.end());
    fw::test::RunOptions opt;
    opt.clean_env = true;
    opt.cwd = tmp_.path();
    opt.env = {"TERM=xterm", "SMVARS=" FW_SHARE_DIR "/smvars.bin", "SMPATH=" FW_SHARE_DIR};
    const std::string program = fw::test::program_path(FW_BIN_DIR, "fwreport");
    if (file_blocks <= 0) return fw::test::run_program(program, all, opt);
    all.insert(all.begin(), {"-c", "trap '' XFSZ; ulimit -f " + std::to_string(file_blocks) + "; exec \"$0\" \"$@\"",
                             program});
    return fw::test::run_program("/bin/sh", all, opt);
  }
  fw::test::RunResult gs(const std::vector<std::string> &args) {
    std::vector<std::string> all = {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"};
    all.insert(all.end(), args.begin(), args.end());
    return fw::test::run_program(gs_, all);
  }
  std::string path(const std::string &name) const { return tmp_.path() + "/" + name; }
  fw::test::TempDir tmp_{"fwsample"};
  std::string gs_ = tool("gs");
};

TEST_F(SampleReports, GhostscriptRendersTheInvoicesWithTheTextDriversWords) {
  if (gs_.empty()) GTEST_SKIP() << "ghostscript is not installed (scripts/install-deps.sh)";
  struct Case {
    const char *invocation;
    std::vector<std::string> expected;  // words that must be there, in order
  } cases[] = {
      {"invoice!invoice", {"Invoice", "1001", "Page", "1", "Invoice", "1002"}},
      {"invoice!invoice('2001')", {"Invoice", "2001", "Customer", "Page", "1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.invocation);
    const std::string text = path("invoice.txt"), ps = path("invoice.ps");
    const fw::test::RunResult r =
        fwreport({std::string(c.invocation) + " overwrite output=" + text,
                  std::string(c.invocation) + " overwrite driver=postscript output=" + ps});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string direct = slurp(text);
    const std::vector<std::string> words = words_of(direct);
    size_t at = 0;
    for (const std::string &w : c.expected) {
      while (at < words.size() && words[at] != w) ++at;
      EXPECT_LT(at, words.size()) << w << " in\n" << direct;
    }
    // Every page rendered, each into an image of its own.
    const size_t pages = pages_of(direct);
    ASSERT_GE(pages, 1u);
    const std::string png = path("page%d.png");
    fw::test::RunResult g = gs({"-sDEVICE=png16m", "-r36", "-sOutputFile=" + png, ps});
    EXPECT_EQ(g.status, 0) << g.output;
    EXPECT_EQ(g.output.find("Error"), std::string::npos) << g.output;
    for (size_t page = 1; page <= pages + 1; ++page) {
      const std::string file = path("page" + std::to_string(page) + ".png");
      EXPECT_EQ(std::filesystem::exists(file), page <= pages) << file;
      std::filesystem::remove(file);
    }
    // The extracted text: the text driver's words, in the same order.
    g = gs({"-sDEVICE=txtwrite", "-sOutputFile=-", ps});
    EXPECT_EQ(g.status, 0) << g.output;
    EXPECT_EQ(words_of(g.output), words);
  }
}

// A document that cannot be written whole (no file may grow past 4 KB,
// room enough for the database's pages) ends the run with status 1 and
// "Error writing file." naming the file, whichever driver writes it; the
// file is not left half written.
TEST_F(SampleReports, AnOutputThatCannotBeWrittenEndsTheRunWithItsError) {
  for (const char *driver : {"text", "postscript", "pdf", "rwmetafile", "html"}) {
    SCOPED_TRACE(driver);
    const std::string file = path(std::string("out.") + driver);
    const std::string invocation = std::string("invoice!invoice overwrite driver=") + driver + " output=" + file;
    fw::test::RunResult r = fwreport({invocation});
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_GT(std::filesystem::file_size(file), 4096u) << "the limit would not bite";
    std::filesystem::remove(file);
    r = fwreport({invocation}, 8);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Error writing file."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(file), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

// Every invoice as text: the golden text, which the Windows build's
// end-to-end script (fwreport_wine_e2e.sh) holds fwreport.exe to as well.
TEST_F(SampleReports, TheInvoicesAreTheirGoldenText) {
  const std::string text = path("all.txt");
  const fw::test::RunResult r = fwreport({"invoice!invoice output=" + text});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string golden = slurp(FW_SOURCE_DIR "/tools/tests/golden/fwreport_invoice.txt");
  ASSERT_EQ(pages_of(golden), 10u);
  EXPECT_EQ(slurp(text), golden);
}

// The page length and margins are given, the same for both (unset, the
// metafile keeps letter paper and a quarter inch round it, the text driver
// ten inches and its own margins). The invoices' page footer sits on the
// last line of each page.
TEST_F(SampleReports, ReportsPlayedFromTheirMetafileGiveTheirText) {
  const char *const invocations[] = {"invoice!invoice", "invoice!invoice('3002')", "custlist!custlist",
                                     "custlist!customer('Ada Lovelace', 'London', '1250.75')"};
  const char *const pages[] = {" lines=66 leftmargin=0 rightmargin=0 topmargin=0 bottommargin=0",
                               " lines=60 leftmargin=0.25in rightmargin=0.25in topmargin=0.25in bottommargin=0.25in"};
  int n = 0;
  for (const char *invocation : invocations) {
    for (const char *page : pages) {
      SCOPED_TRACE(std::string(invocation) + page);
      const std::string stem = path("r" + std::to_string(n++));
      const std::string text = stem + ".txt", meta = stem + ".rwm", played = stem + ".played";
      const fw::test::RunResult r =
          fwreport({"-p", meta + " output=" + played, std::string(invocation) + page + " output=" + text,
                    std::string(invocation) + page + " driver=rwmetafile output=" + meta});
      ASSERT_EQ(r.status, 0) << r.output;
      const std::string direct = slurp(text);
      EXPECT_GT(words_of(direct).size(), 3u) << direct;
      EXPECT_EQ(slurp(played), direct);
    }
  }
}

// The words of `expected` found in `words` in the same order (others may
// come between them); the first one missing, or empty.
std::string first_missing(const std::vector<std::string> &expected, const std::vector<std::string> &words) {
  size_t at = 0;
  for (const std::string &w : expected) {
    while (at < words.size() && words[at] != w) ++at;
    if (at == words.size()) return w;
    ++at;
  }
  return {};
}

// The invoices as PDF: a sound document (qpdf), every font embedded
// (pdffonts), Letter paper and the writer's name (pdfinfo), one page for
// each of the text driver's pages, and the text driver's words in order.
TEST_F(SampleReports, TheInvoicesAsPdfPassQpdfWithEveryFontEmbedded) {
  const std::string qpdf = tool("qpdf"), pdffonts = tool("pdffonts"), pdfinfo = tool("pdfinfo"),
                    pdftotext = tool("pdftotext");
  if (qpdf.empty() || pdffonts.empty() || pdfinfo.empty() || pdftotext.empty())
    GTEST_SKIP() << "qpdf or poppler-utils is not installed (scripts/install-deps.sh)";
  for (const char *invocation : {"invoice!invoice", "invoice!invoice('2001')"}) {
    SCOPED_TRACE(invocation);
    const std::string text = path("invoice.txt"), pdf = path("invoice.pdf");
    const fw::test::RunResult r = fwreport({std::string(invocation) + " overwrite output=" + text,
                                            std::string(invocation) + " overwrite driver=pdf output=" + pdf});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string direct = slurp(text);
    fw::test::RunResult t = fw::test::run_program(qpdf, {"--check", pdf});
    EXPECT_EQ(t.status, 0) << t.output;
    t = fw::test::run_program(pdffonts, {pdf});
    ASSERT_EQ(t.status, 0) << t.output;
    std::istringstream listing(t.output);
    int fonts = 0;
    for (std::string line; std::getline(listing, line);) {
      if (line.empty() || line.rfind("name", 0) == 0 || line.rfind("----", 0) == 0) continue;
      // From the right: emb, sub, uni, object number, generation.
      const std::vector<std::string> w = words_of(line);
      ++fonts;
      ASSERT_GE(w.size(), 5u) << line;
      EXPECT_EQ(w[w.size() - 5], "yes") << "not embedded: " << line;
    }
    EXPECT_GE(fonts, 1) << t.output;
    t = fw::test::run_program(pdfinfo, {pdf});
    ASSERT_EQ(t.status, 0) << t.output;
    EXPECT_NE(t.output.find("612 x 792 pts"), std::string::npos) << t.output;
    EXPECT_NE(t.output.find("Quorvex ReportWriter 7.0"), std::string::npos) << t.output;
    std::istringstream info(t.output);
    std::string pages;
    for (std::string line; std::getline(info, line);)
      if (line.rfind("Pages:", 0) == 0) pages = words_of(line).back();
    EXPECT_EQ(pages, std::to_string(pages_of(direct))) << t.output;
    t = fw::test::run_program(pdftotext, {"-layout", pdf, "-"});
    ASSERT_EQ(t.status, 0) << t.output;
    EXPECT_EQ(first_missing(words_of(direct), words_of(t.output)), "") << t.output;
  }
}

// The values of a document's elements that hold only text, in order.
std::vector<std::string> element_values(const std::string &doc) {
  std::vector<std::string> values;
  const std::regex element("<([A-Za-z]+)>([^<]*)</\\1>");
  for (auto i = std::sregex_iterator(doc.begin(), doc.end(), element); i != std::sregex_iterator(); ++i)
    values.push_back((*i)[2]);
  return values;
}

// The customer reports as XML: well formed (xmllint), the Report's tag as
// the root, and the tagged fields' values those the text driver prints, in
// the same order.
TEST_F(SampleReports, TheCustomerReportsAsXmlPassXmllintWithTheTextDriversValues) {
  const std::string xmllint = tool("xmllint");
  if (xmllint.empty()) GTEST_SKIP() << "xmllint is not installed (scripts/install-deps.sh)";
  const struct {
    const char *invocation;
    const char *root;
  } cases[] = {{"custlist!custlist", "customers"},
               {"custlist!customer('Ada Lovelace', 'London', '1250.75')", "customer"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.invocation);
    const std::string text = path("list.txt"), xml = path("list.xml");
    const fw::test::RunResult r = fwreport({std::string(c.invocation) + " overwrite output=" + text,
                                            std::string(c.invocation) + " overwrite driver=xml output=" + xml});
    ASSERT_EQ(r.status, 0) << r.output;
    const fw::test::RunResult lint = fw::test::run_program(xmllint, {"--noout", xml});
    EXPECT_EQ(lint.status, 0) << lint.output;
    EXPECT_EQ(lint.output, "");
    const std::string doc = slurp(xml);
    EXPECT_EQ(doc.rfind("<?xml", 0), 0u) << doc;
    EXPECT_NE(doc.find(std::string("\n<") + c.root + ">\n"), std::string::npos) << doc;
    EXPECT_NE(doc.find(std::string("\n</") + c.root + ">\n"), std::string::npos) << doc;
    const std::vector<std::string> values = element_values(doc);
    ASSERT_GE(values.size(), 3u) << doc;
    std::string joined;
    for (const std::string &v : values) joined += v + " ";
    const std::string direct = slurp(text);
    EXPECT_EQ(first_missing(words_of(joined), words_of(direct)), "") << doc << "\n" << direct;
  }
}

// The customer list as HTML over several pages: xmllint reads it, every
// page link has its anchor, the navigation images are copied beside it and
// identify reads them, and the text driver's words are its text, in order.
TEST_F(SampleReports, TheCustomerListAsHtmlOverSeveralPages) {
  const std::string xmllint = tool("xmllint");
  if (xmllint.empty()) GTEST_SKIP() << "xmllint is not installed (scripts/install-deps.sh)";
  const std::string text = path("list.txt"), html = path("list.html");
  const fw::test::RunResult r = fwreport({"custlist!custlist lines=12 overwrite output=" + text,
                                          "custlist!custlist lines=12 overwrite driver=html output=" + html});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string direct = slurp(text);
  const size_t pages = pages_of(direct);
  ASSERT_GE(pages, 2u) << direct;
  const fw::test::RunResult lint = fw::test::run_program(xmllint, {"--html", "--noout", html});
  EXPECT_EQ(lint.status, 0) << lint.output;
  const std::string doc = slurp(html);
  std::set<std::string> anchors, links;
  const std::regex anchor("<a name=\"(ROPAGE[0-9]+|ROINDEX)\">"), link("href=\"#(ROPAGE[0-9]+|ROINDEX)\"");
  for (auto i = std::sregex_iterator(doc.begin(), doc.end(), anchor); i != std::sregex_iterator(); ++i)
    anchors.insert((*i)[1]);
  for (auto i = std::sregex_iterator(doc.begin(), doc.end(), link); i != std::sregex_iterator(); ++i)
    links.insert((*i)[1]);
  for (size_t page = 1; page <= pages; ++page)
    EXPECT_TRUE(anchors.count("ROPAGE" + std::to_string(page))) << "page " << page;
  for (const std::string &l : links) EXPECT_TRUE(anchors.count(l)) << "no anchor for #" << l;
  // The document's text: tags dropped, entities of blanks as blanks.
  std::string shown = std::regex_replace(doc, std::regex("<[^>]*>"), " ");
  shown = std::regex_replace(shown, std::regex("&nbsp;"), " ");
  std::vector<std::string> words = words_of(direct);
  EXPECT_EQ(first_missing(words, words_of(shown)), "") << doc;
  const std::string identify = tool("identify");
  for (const char *gif : {"rwwebpui.gif", "rwwebpgu.gif", "rwwebpgd.gif", "rwwebtpi.gif", "rwwebtop.gif",
                          "rwwebind.gif"}) {
    ASSERT_TRUE(std::filesystem::exists(path(gif))) << gif;
    if (identify.empty()) continue;
    const fw::test::RunResult id = fw::test::run_program(identify, {path(gif)});
    EXPECT_EQ(id.status, 0) << id.output;
    EXPECT_NE(id.output.find(" GIF "), std::string::npos) << id.output;
  }
}

}  // namespace

namespace {

// The sample's customer list as HTML as a user's browser shows it: headless
// Chromium lays it out (its DOM holds the text driver's words in order) and
// draws it; the screenshot, kept in the build's artifacts/report/ to be
// looked at, is a picture of the window's size with text on it.
TEST_F(SampleReports, ChromiumDrawsTheCustomerListAsHtml) {
  const std::string chromium = tool("chromium"), identify = tool("identify"), convert = tool("convert");
  if (chromium.empty() || identify.empty() || convert.empty())
    GTEST_SKIP() << "chromium or imagemagick is not installed (scripts/install-deps.sh)";
  const std::string text = path("list.txt"), html = path("list.html");
  const fw::test::RunResult r = fwreport({"custlist!custlist lines=12 overwrite output=" + text,
                                          "custlist!custlist lines=12 overwrite driver=html output=" + html});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string artifacts = FW_BIN_DIR "/../artifacts/report";
  std::filesystem::create_directories(artifacts);
  const std::string shot = artifacts + "/custlist-chromium.png";
  std::filesystem::remove(shot);
  const std::vector<std::string> common = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                                           "--no-first-run", "--hide-scrollbars", "--user-data-dir=" + path("profile"),
                                           "--virtual-time-budget=10000"};
  fw::test::RunOptions opts;
  opts.with_stderr = false;
  std::vector<std::string> args = common;
  args.insert(args.end(), {"--dump-dom", "file://" + html});
  const fw::test::RunResult dom = fw::test::run_program(chromium, args, opts);
  ASSERT_EQ(dom.status, 0) << dom.output;
  std::string shown = std::regex_replace(dom.output, std::regex("<[^>]*>"), " ");
  shown = std::regex_replace(shown, std::regex("&nbsp;|\xC2\xA0"), " ");
  EXPECT_EQ(first_missing(words_of(slurp(text)), words_of(shown)), "") << dom.output;
  args = common;
  args.insert(args.end(), {"--window-size=900,700", "--screenshot=" + shot, "file://" + html});
  const fw::test::RunResult draw = fw::test::run_program(chromium, args, opts);
  ASSERT_EQ(draw.status, 0) << draw.output;
  ASSERT_TRUE(std::filesystem::exists(shot));
  const fw::test::RunResult id = fw::test::run_program(identify, {shot});
  EXPECT_NE(id.output.find("PNG 900x700"), std::string::npos) << id.output;
  // Text drawn: dark pixels on the page, a good share of it still light.
  const fw::test::RunResult dark =
      fw::test::run_program(convert, {shot, "-colorspace", "gray", "-threshold", "50%", "-format", "%[fx:mean]", "info:"});
  ASSERT_EQ(dark.status, 0) << dark.output;
  const double light = std::stod(dark.output);
  EXPECT_GT(light, 0.5) << shot;
  EXPECT_LT(light, 0.999) << shot;
}

}  // namespace

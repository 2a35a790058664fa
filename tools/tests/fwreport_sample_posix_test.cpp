// The sample's reports through fwreport on a copy of the sample's database:
// ghostscript renders the invoices as PostScript and finds the text
// driver's words in them, in order; each report written as a metafile and
// played back onto text gives its direct text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/tests/support/test_support.h"

namespace {

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> words_of(const std::string &text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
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
std::string tool(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && std::filesystem::exists(dir + "/" + name)) return dir + "/" + name;
  return {};
}

class SampleReports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    // The reports only read, but the build's database stays untouched.
    std::filesystem::copy_file(FW_SHARE_DIR "/orders.db", path("orders.db"));
  }
  // fwreport on the sample's library and database with `args` after them.
  fw::test::RunResult fwreport(const std::vector<std::string> &args) {
    std::vector<std::string> all = {"-l", FW_SHARE_DIR "/demo.lib", "-d", "WITH ENGINE trn", "-d",
                                    "DECLARE CONNECTION demo WITH DATABASE='" + path("orders.db") + "'"};
    all.insert(all.end(), args.begin(), args.end());
    fw::test::RunOptions opt;
    opt.clean_env = true;
    opt.cwd = tmp_.path();
    opt.env = {"TERM=xterm", "SMVARS=" FW_SHARE_DIR "/smvars.bin", "SMPATH=" FW_SHARE_DIR};
    return fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwreport"), all, opt);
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

}  // namespace

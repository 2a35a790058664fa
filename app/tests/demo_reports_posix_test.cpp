// The sample's reports through fwreport: the invoices and the customer list
// of demo.lib, on a copy of the sample's database of the built-in engine and
// on a copy of its SQLite database through ODBC, print the same golden text.
// POSIX only: the SQLite side needs unixODBC and SQLite's ODBC driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tests/support/test_support.h"
#include "fw_test_paths.h"

namespace {

using fw::test::slurp;

std::string golden(const char *name) { return slurp(std::string(FW_SOURCE_DIR "/app/tests/golden/") + name); }

// The connection statements of an engine and the settings it runs with.
struct Engine {
  const char *name;
  std::vector<std::string> statements, env;
};

class DemoReports : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tmp_.path().empty()); }
  std::string path(const std::string &name) const { return tmp_.path() + "/" + name; }

  // The built-in engine on a copy of the sample's database.
  Engine trn() {
    std::filesystem::copy_file(std::string(FW_SHARE_DIR) + "/orders.db", path("orders.db"));
    return {"trn",
            {"WITH ENGINE trn", "WITH ENGINE trn DECLARE CONNECTION demo WITH DATABASE='" + path("orders.db") + "'"},
            {}};
  }
  // SQLite through ODBC on a copy of the sample's SQLite database, on a data
  // source of the test's own over the driver list the build writes; false
  // where the build found no SQLite ODBC driver.
  bool sqlite(Engine &e) {
    const std::string share = FW_SHARE_DIR;
    if (!std::filesystem::exists(share + "/odbcinst.ini") || !std::filesystem::exists(share + "/orders.sqlite"))
      return false;
    std::filesystem::copy_file(share + "/orders.sqlite", path("orders.sqlite"));
    std::ofstream(path("odbc.ini")) << "[fwdemo_reports]\nDriver=FwDemoSQLite\nDatabase=" << path("orders.sqlite")
                                    << "\n";
    e = {"sqlite",
         {"WITH ENGINE odbc", "WITH ENGINE odbc DECLARE CONNECTION demo WITH DATASOURCE=fwdemo_reports"},
         {"ODBCSYSINI=" + share, "ODBCINI=" + path("odbc.ini")}};
    return true;
  }

  // fwreport on demo.lib with the engine's connection and one invocation.
  fw::test::RunResult report(const Engine &e, const std::string &invocation) {
    std::vector<std::string> args;
    for (const std::string &s : e.statements) args.insert(args.end(), {"-d", s});
    args.push_back(invocation);
    fw::test::RunOptions opt;
    opt.clean_env = true;
    opt.cwd = tmp_.path();
    opt.env = {"TERM=xterm", "SMVARS=" FW_SHARE_DIR "/smvars.bin", "SMPATH=" FW_SHARE_DIR, "SMFLIBS=demo.lib"};
    opt.env.insert(opt.env.end(), e.env.begin(), e.env.end());
    return fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwreport"), args, opt);
  }

  // Every case on one engine: the text each invocation writes.
  void check(const Engine &e) {
    const struct {
      const char *invocation, *file, *golden;  // golden null: no rows at all
    } cases[] = {
        {"invoice!invoice", "all.txt", "demo_invoice_all.txt"},
        {"invoice!invoice(3005)", "3005.txt", "demo_invoice_3005.txt"},
        {"invoice!invoice(\"x' or '1'='1\")", "bound.txt", nullptr},
        {"invoice!invoice(9999)", "none.txt", nullptr},
        {"custlist!custlist", "customers.txt", "demo_custlist.txt"},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(e.name) + ": " + c.invocation);
      const std::string out = path(c.file);
      std::filesystem::remove(out);
      const fw::test::RunResult r = report(e, std::string(c.invocation) + " output=" + out);
      EXPECT_EQ(r.status, 0) << r.output;
      const std::string text = slurp(out);
      if (c.golden)
        EXPECT_EQ(text, golden(c.golden));
      else
        EXPECT_EQ(text.find_first_not_of(" \r\n\f"), std::string::npos) << text;
    }
  }

  fw::test::TempDir tmp_{"demoreports"};
};

TEST_F(DemoReports, PrintOnTheBuiltInEngine) { check(trn()); }

TEST_F(DemoReports, PrintTheSameOnSqliteThroughOdbc) {
  Engine e;
  if (!sqlite(e)) GTEST_SKIP() << "the build found no SQLite ODBC driver";
  check(e);
}

// What the golden invoices say, read as a user would: one order a page, the
// page number at its foot, and the sum the report adds up of each order's
// lines equal to the total the order stores.
TEST(DemoReportsGolden, EachInvoiceIsAPageWhoseLinesAddUpToItsTotal) {
  const std::string all = golden("demo_invoice_all.txt");
  std::vector<std::string> pages;
  for (size_t at = 0;;) {
    const size_t feed = all.find('\f', at);
    pages.push_back(all.substr(at, feed == std::string::npos ? std::string::npos : feed - at));
    if (feed == std::string::npos) break;
    at = feed + 1;
  }
  ASSERT_EQ(pages.size(), 10u) << "the sample has ten orders";
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    std::istringstream in(pages[i]);
    std::string line, sums;
    int invoices = 0, page = 0;
    double amounts = 0;
    while (std::getline(in, line)) {
      // Each invoice stands in a frame: its lines start with its left side.
      if (line.rfind("| ", 0) == 0) line.erase(0, 2);
      line.erase(0, line.find_first_not_of(' '));
      if (line.rfind("Invoice ", 0) == 0) ++invoices;
      if (line.rfind("Page ", 0) == 0) page = std::atoi(line.c_str() + 5);
      if (line.rfind("Sum of the lines", 0) == 0) sums = line;
      // A line of the order: its number first, its amount last.
      if (!line.empty() && line[0] >= '1' && line[0] <= '9' && line.find('$') != std::string::npos)
        amounts += std::atof(line.c_str() + line.rfind('$') + 1);
    }
    EXPECT_EQ(invoices, 1);
    EXPECT_EQ(page, static_cast<int>(i + 1));
    const size_t first = sums.find('$'), second = sums.rfind('$');
    ASSERT_NE(first, second) << sums;
    const double summed = std::atof(sums.c_str() + first + 1), stored = std::atof(sums.c_str() + second + 1);
    EXPECT_DOUBLE_EQ(summed, stored) << sums;
    EXPECT_NEAR(summed, amounts, 0.005) << sums;
  }
}

// The sample's reports as a user prints them: every graphical driver shows
// black text on white (the report screens carry no terminal colour), the
// documents are titled after the report, and the XML nests an element per
// order and line, per city and customer. Each tool is skipped where it is
// not installed.
class DemoReportsPrinted : public DemoReports {
 protected:
  static std::string tool(const std::string &name) { return fw::test::find_on_path(name); }
  // One invocation on the built-in engine into `file` of the session's folder.
  std::string print(const std::string &invocation, const std::string &file) {
    if (engine_.statements.empty()) engine_ = trn();
    const std::string out = path(file);
    const fw::test::RunResult r = report(engine_, invocation + " overwrite output=" + out);
    EXPECT_EQ(r.status, 0) << invocation << "\n" << r.output;
    return out;
  }
  // The darkest grey of a picture, 0 black to 1 white.
  static double darkest(const std::string &png) {
    const fw::test::RunResult r =
        fw::test::run_program(tool("convert"), {png, "-colorspace", "gray", "-format", "%[fx:minima]", "info:"});
    EXPECT_EQ(r.status, 0) << r.output;
    return std::atof(r.output.c_str());
  }
  // The text of an XPath expression's value.
  std::string xpath(const std::string &file, const std::string &expression) {
    fw::test::RunOptions opt;
    opt.with_stderr = false;
    std::string value = fw::test::run_program(tool("xmllint"), {"--xpath", expression, file}, opt).output;
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
  }
  Engine engine_;
};

const char *const kBothReports[] = {"invoice!invoice(3002)", "custlist!custlist"};

TEST_F(DemoReportsPrinted, PostScriptAndPdfShowBlackTextOnWhite) {
  if (tool("gs").empty() || tool("pdftoppm").empty() || tool("convert").empty())
    GTEST_SKIP() << "ghostscript, poppler or imagemagick is not installed (scripts/install-deps.sh)";
  for (const char *invocation : kBothReports) {
    SCOPED_TRACE(invocation);
    const std::string ps = print(std::string(invocation) + " driver=postscript", "r.ps");
    // Every colour the PostScript sets is black.
    std::ifstream in(ps);
    for (std::string line; std::getline(in, line);) {
      if (line.find("setgray") != std::string::npos || line.find("setrgbcolor") != std::string::npos ||
          line.find("setcolor") != std::string::npos) {
        EXPECT_EQ(line.find_first_not_of("0 "), line.find("set")) << line;
      }
    }
    ASSERT_EQ(fw::test::run_program(tool("gs"), {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r60",
                                                "-dFirstPage=1", "-dLastPage=1", "-sOutputFile=" + path("ps.png"), ps})
                  .status,
              0);
    EXPECT_LT(darkest(path("ps.png")), 0.2);
    const std::string pdf = print(std::string(invocation) + " driver=pdf", "r.pdf");
    ASSERT_EQ(fw::test::run_program(tool("pdftoppm"), {"-r", "60", "-png", "-f", "1", "-l", "1", "-singlefile", pdf,
                                                       path("pdf")})
                  .status,
              0);
    EXPECT_LT(darkest(path("pdf.png")), 0.2);
    // Every fill colour the PDF's pages set is black (none set is black
    // too): the frames' lines alone would make the picture dark.
    if (tool("qpdf").empty()) continue;
    fw::test::run_program(tool("qpdf"), {"--qdf", "--object-streams=disable", pdf, path("plain.pdf")});
    const std::string plain = slurp(path("plain.pdf"));
    const std::regex fill("([0-9.]+) ([0-9.]+) ([0-9.]+) rg\\b");
    ASSERT_NE(plain.find("BT"), std::string::npos) << "no text in the PDF";
    for (auto i = std::sregex_iterator(plain.begin(), plain.end(), fill); i != std::sregex_iterator(); ++i)
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(std::atof((*i)[k].str().c_str()), 0.0) << (*i)[0];
  }
}

TEST_F(DemoReportsPrinted, HtmlTextIsBlackOnThePagesOwnBackground) {
  for (const char *invocation : kBothReports) {
    SCOPED_TRACE(invocation);
    const std::string doc = slurp(print(std::string(invocation) + " driver=html", "r.html"));
    EXPECT_EQ(doc.find("background-color"), std::string::npos) << doc;
    const std::regex colour("color:#([0-9a-f]{6})");
    for (auto i = std::sregex_iterator(doc.begin(), doc.end(), colour); i != std::sregex_iterator(); ++i)
      EXPECT_EQ((*i)[1], "000000");
  }
}

// The character-cell layout in a browser: every cell in a fixed-pitch font,
// so that the quantities stand under "Qty" and the amounts under "Amount";
// each invoice its own page, the customer list on the HTML driver's pages
// of 25 rows.
TEST_F(DemoReportsPrinted, HtmlIsFixedPitchWithThePapersPages) {
  const struct {
    const char *invocation;
    int pages;
  } cases[] = {{"invoice!invoice(3002)", 1}, {"custlist!custlist", 2}, {"invoice!invoice", 10}};
  const std::regex anchor("<a name=\"ROPAGE[0-9]+\">");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.invocation);
    const std::string doc = slurp(print(std::string(c.invocation) + " driver=html", "p.html"));
    const size_t head = doc.find("</head>");
    ASSERT_NE(head, std::string::npos) << doc;
    EXPECT_NE(doc.substr(0, head).find("td{font-family:monospace}"), std::string::npos) << doc.substr(0, head);
    // One anchor a page, and one after the last for its "Next".
    const auto anchors = std::distance(std::sregex_iterator(doc.begin(), doc.end(), anchor), std::sregex_iterator());
    EXPECT_EQ(anchors, c.pages + 1);
  }
}

TEST_F(DemoReportsPrinted, DocumentsAreTitledAfterTheReport) {
  const struct {
    const char *invocation, *title;
  } cases[] = {{"invoice!invoice(3002)", "Invoice"}, {"custlist!custlist", "Customers by city"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.invocation);
    EXPECT_NE(slurp(print(std::string(c.invocation) + " driver=html", "t.html")).find(std::string("<title>") + c.title +
                                                                                        "</title>"),
              std::string::npos);
    EXPECT_NE(slurp(print(std::string(c.invocation) + " driver=postscript", "t.ps"))
                  .find(std::string("%%Title: ") + c.title + "\n"),
              std::string::npos);
    if (tool("pdfinfo").empty()) continue;
    const fw::test::RunResult info = fw::test::run_program(tool("pdfinfo"), {print(std::string(c.invocation) + " driver=pdf", "t.pdf")});
    EXPECT_TRUE(std::regex_search(info.output, std::regex(std::string("Title: +") + c.title + "\n"))) << info.output;
  }
}

TEST_F(DemoReportsPrinted, XmlHasAnElementPerOrderAndLinePerCityAndCustomer) {
  if (tool("xmllint").empty()) GTEST_SKIP() << "xmllint is not installed (scripts/install-deps.sh)";
  const std::string invoices = print("invoice!invoice driver=xml", "invoices.xml");
  const std::string customers = print("custlist!custlist driver=xml", "customers.xml");
  for (const std::string &file : {invoices, customers}) {
    const fw::test::RunResult lint = fw::test::run_program(tool("xmllint"), {"--noout", file});
    EXPECT_EQ(lint.status, 0) << lint.output << slurp(file);
  }
  // Ten orders, each with its number, customer and lines; the lines'
  // values inside them; nothing of an order outside one.
  EXPECT_EQ(xpath(invoices, "count(/invoices/order)"), "10");
  EXPECT_EQ(xpath(invoices, "count(/invoices/order[number and customer and total and line])"), "10");
  EXPECT_EQ(xpath(invoices, "count(/invoices/order/line[no and product and quantity and price and amount])"),
            xpath(invoices, "count(//line)"));
  EXPECT_EQ(xpath(invoices, "count(//line) > 10"), "true");
  EXPECT_EQ(xpath(invoices, "count(/invoices/*[not(self::order)])"), "0");
  EXPECT_EQ(xpath(invoices, "count(//amount[not(parent::line)])"), "0");
  // Six cities, each holding its customers and their count.
  EXPECT_EQ(xpath(customers, "count(/customers/city)"), "6");
  EXPECT_EQ(xpath(customers, "count(/customers/city[count(customer) != number(count)])"), "0");
  EXPECT_EQ(xpath(customers, "count(/customers/city/customer[name and phone])"), "8");
  EXPECT_EQ(xpath(customers, "count(/customers/*[not(self::city)])"), "0");
}

}  // namespace

namespace {

// The viewer's File > Print on the sample: the build's printer settings
// name demo/print.sh, which hands the PostScript to lp (or lpr) and, where
// neither is installed, fails saying how to set one up.
class DemoPrinter : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tmp_.path().empty()); }
  std::string path(const std::string &name) const { return tmp_.path() + "/" + name; }
  // print.sh on `file` with only `bin` (and nothing else) on PATH.
  fw::test::RunResult print(const std::string &bin, const std::string &file) {
    fw::test::RunOptions opt;
    opt.clean_env = true;
    opt.env = {"PATH=" + bin};
    return fw::test::run_program("/bin/sh", {FW_SOURCE_DIR "/demo/print.sh", file}, opt);
  }
  // A stand-in printer command that keeps what it is given.
  void printer(const std::string &bin, const std::string &name) {
    std::filesystem::create_directories(bin);
    const std::string script = bin + "/" + name;
    std::ofstream(script) << "#!/bin/sh\nexec /bin/cp \"$1\" \"" << path("printed." + name) << "\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  fw::test::TempDir tmp_{"demoprint"};
};

TEST_F(DemoPrinter, TheSettingsNamePostScriptWithMarginsAndThePrintScript) {
  const std::string settings = slurp(FW_SHARE_DIR "/rwviewpr.ini");
  EXPECT_NE(settings.find("DRIVER PostScript\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("SPOOL_COMMAND /bin/sh " FW_SOURCE_DIR "/demo/print.sh\n"), std::string::npos) << settings;
  for (const char *margin : {"LEFTMARGIN", "RIGHTMARGIN", "TOPMARGIN", "BOTTOMMARGIN"})
    EXPECT_NE(settings.find(std::string(margin) + " 0.75in\n"), std::string::npos) << margin;
}

TEST_F(DemoPrinter, ThePrintGoesToLpElseLprElseSaysWhatToInstall) {
  const std::string file = path("report.ps");
  std::ofstream(file) << "%!PS\nshowpage\n";
  const struct {
    const char *commands[2];  // stand-ins on PATH
    const char *taker;        // the one that gets the file, or null
  } cases[] = {{{"lp", "lpr"}, "lp"}, {{"lpr", nullptr}, "lpr"}, {{nullptr, nullptr}, nullptr}};
  int n = 0;
  for (const auto &c : cases) {
    const std::string bin = path("bin" + std::to_string(++n));
    std::filesystem::create_directories(bin);
    for (const char *command : c.commands)
      if (command) printer(bin, command);
    SCOPED_TRACE(bin);
    std::filesystem::remove(path("printed.lp"));
    std::filesystem::remove(path("printed.lpr"));
    const fw::test::RunResult r = print(bin, file);
    if (c.taker) {
      EXPECT_EQ(r.status, 0) << r.output;
      EXPECT_EQ(slurp(path(std::string("printed.") + c.taker)), slurp(file));
      EXPECT_FALSE(std::filesystem::exists(path(std::string("printed.") + (std::string(c.taker) == "lp" ? "lpr" : "lp"))));
    } else {
      EXPECT_NE(r.status, 0);
      EXPECT_NE(r.output.find("install lp or lpr"), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("SPOOL_COMMAND"), std::string::npos) << r.output;
    }
  }
}

}  // namespace

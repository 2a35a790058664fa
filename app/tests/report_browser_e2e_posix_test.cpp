// End-to-end: the report writer's "Report" menu on the system bar, played in
// a pseudo-terminal over the sample: its browser runs the sample's customer
// reports (custlist, its main report) with view and the viewer shows them.
// POSIX only: it drives a pseudo-terminal, which Wine does not offer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "app/tests/demo_run.h"
#include "foundation/tests/support/test_support.h"

namespace {

const std::string F10 = "\033[21~", ESC = "\033", DOWN = "\033[B", RIGHT = "\033[C", ENTER = "\r", TAB = "\t",
                  HOME = "\033[H", F5 = "\033[15~";

// F10 runs the bar from its window menu; "Report" is the fourth item to the
// right (after the sample's "Orders", "Options" and "Transaction"), and Down
// drops its menu; its second item opens the browser.
void open_browser(fw::e2e::DemoPtyRun &s) {
  s.send(F10 + RIGHT + RIGHT + RIGHT + RIGHT + DOWN);
  ASSERT_TRUE(s.wait_for("Printer setup")) << s.text();
  EXPECT_NE(s.row_with("Viewer").find("| Viewer"), std::string::npos) << s.text();
  s.send(DOWN + ENTER);
  ASSERT_TRUE(s.wait_for("Report Browser")) << s.text();
}

TEST(ReportBrowserEndToEnd, TheReportMenuRunsTheCustomerListWithView) {
  fw::test::TempDir dir("report_browser");
  ASSERT_FALSE(dir.path().empty());
  fw::e2e::DemoPtyRun s;
  s.use_directory(dir.path());
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  EXPECT_NE(s.row_with("==").find("Transaction  Report  Database"), std::string::npos) << s.text();

  ASSERT_NO_FATAL_FAILURE(open_browser(s));
  EXPECT_NE(s.row_with("Report:").find("(main)"), std::string::npos) << s.text();
  EXPECT_NE(s.row_with("View").find("(x) View"), std::string::npos) << s.text();
  EXPECT_NE(s.row_with("Print to file").find("( ) Print to file"), std::string::npos) << s.text();

  // The file typed, ENTER runs it (Run is the default button): the browser
  // closes and the viewer shows the first page of the file's main report
  // ("customer", one customer's page, empty without its arguments).
  s.send("custlist" + ENTER);
  ASSERT_TRUE(s.wait_for("Page 1 of")) << s.text();
  EXPECT_NE(s.text().find("Customer report of the sample application"), std::string::npos) << s.text();
  EXPECT_EQ(s.text().find("Report Browser"), std::string::npos) << s.text();

  // ESC leaves the viewer for the sample's screen.
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  EXPECT_EQ(s.text().find("Page 1 of"), std::string::npos) << s.text();

  // ESC again ends the program, which gives the terminal back.
  s.send(ESC);
  EXPECT_EQ(s.wait_exit(), 0);
  s.expect_terminal_restored();
}

// The dialog comes back with the file run last and its named reports in the
// Report list ("(main)", then its Reports "customer" and "custlist"): Home,
// TAB, TAB reach the list, Down twice chooses "custlist" (every customer by
// city) and ENTER runs it with view.
TEST(ReportBrowserEndToEnd, ANamedReportChosenInTheListRunsWithView) {
  fw::test::TempDir dir("report_browser_named");
  ASSERT_FALSE(dir.path().empty());
  fw::e2e::DemoPtyRun s;
  s.use_directory(dir.path());
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  // The customers screen connects to the sample's database, which the
  // customer list reads; ESC comes back with the connection kept.
  s.send(F5);
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_gone("F8 orders")) << s.text();
  ASSERT_NO_FATAL_FAILURE(open_browser(s));
  s.send("custlist" + ENTER);
  ASSERT_TRUE(s.wait_for("Page 1 of")) << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();

  // The viewer left with ESC, the bar's keys act as before it ran.
  ASSERT_NO_FATAL_FAILURE(open_browser(s));
  EXPECT_NE(s.row_with("Report file:").find("custlist"), std::string::npos) << s.text();
  EXPECT_NE(s.row_with("Report:").find("(main)"), std::string::npos) << s.text();
  s.send(HOME + TAB + TAB + DOWN);
  ASSERT_TRUE(s.wait_until([&](const std::string &) { return s.row_with("Report:").find("customer") != std::string::npos; }))
      << s.text();
  s.send(DOWN);
  ASSERT_TRUE(s.wait_until([&](const std::string &) { return s.row_with("Report:").find("custlist") != std::string::npos; }))
      << s.text();
  s.send(ENTER);
  ASSERT_TRUE(s.wait_for("Customers by city")) << s.text();
  EXPECT_NE(s.text().find("Page 1 of"), std::string::npos) << s.text();
  EXPECT_EQ(s.text().find("Customer report of the sample application"), std::string::npos) << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  s.send(ESC);
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace

namespace {

// Starts the sample in `s` and opens Orders > Customer list (its last item)
// in the viewer.
void open_customer_list(fw::e2e::DemoPtyRun &s) {
  const std::string UP = "\033[A";
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  s.send(F10 + RIGHT + DOWN);
  ASSERT_TRUE(s.wait_for("Customer list |")) << s.text();
  s.send(UP + ENTER);
  ASSERT_TRUE(s.wait_for("Page 1 of")) << s.text();
}

// The viewer's File > Print on the sample: its printer settings hand the
// PostScript to demo/print.sh, which gives it to lp. Where lp is there the
// page goes to it; where no printer command is, the message says how to set
// one up and stays on the screen (nothing the command wrote is drawn over).
TEST(ReportViewerEndToEnd, FilePrintGoesToLpOrSaysHowToSetOneUp) {
  for (const bool with_lp : {true, false}) {
    SCOPED_TRACE(with_lp ? "lp installed" : "no printer command");
    fw::test::TempDir dir("viewer_print");
    ASSERT_FALSE(dir.path().empty());
    const std::string bin = dir.path() + "/bin", printed = dir.path() + "/printed.ps";
    std::filesystem::create_directories(bin);
    if (with_lp) {
      std::ofstream(bin + "/lp") << "#!/bin/sh\nexec /bin/cp \"$1\" \"" << printed << "\"\n";
      std::filesystem::permissions(bin + "/lp", std::filesystem::perms::owner_all);
    }
    fw::e2e::DemoPtyRun s({"PATH=" + bin});
    s.use_directory(dir.path());
    ASSERT_NO_FATAL_FAILURE(open_customer_list(s));
    // File > Print..., the fourth item; OK prints every page.
    s.send(F10 + RIGHT + DOWN);
    ASSERT_TRUE(s.wait_for("Print...")) << s.text();
    s.send(DOWN + DOWN + DOWN + ENTER);
    ASSERT_TRUE(s.wait_for("Print to file")) << s.text();
    s.send(ENTER);
    if (with_lp) {
      ASSERT_TRUE(s.wait_gone("Print to file")) << s.text();
      ASSERT_TRUE(s.wait_until([&](const std::string &) { return std::filesystem::exists(printed); })) << s.text();
      ASSERT_TRUE(s.wait_until([&](const std::string &) {
        return fw::test::slurp(printed).find("%%EOF") != std::string::npos;
      }));
      const std::string ps = fw::test::slurp(printed);
      EXPECT_EQ(ps.rfind("%!PS", 0), 0u) << ps.substr(0, 80);
      EXPECT_NE(ps.find("Customers by city"), std::string::npos);
      EXPECT_EQ(s.text().find("RW ERROR"), std::string::npos) << s.text();
    } else {
      ASSERT_TRUE(s.wait_for("file rwviewpr.ini.")) << s.text();
      EXPECT_NE(s.text().find("No printer command: install lp or lpr"), std::string::npos) << s.text();
      EXPECT_NE(s.text().find("or name another command as SPOOL_COMMAND"), std::string::npos) << s.text();
      EXPECT_NE(s.text().find("Message: Cannot open device SPOOL capability."), std::string::npos) << s.text();
      s.send(ENTER);
      ASSERT_TRUE(s.wait_gone("No printer command")) << s.text();
    }
    s.send(ESC);
    ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
    s.send(ESC);
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

// F7 saves the pages as PDF: the box opens in the user's working folder with
// the pattern selected, so the name typed replaces it; the PDF has the
// printer settings' margins (0.75 in: 54 points), not text at the paper's
// edge. File > Page setup shows those margins and its labels whole.
TEST(ReportViewerEndToEnd, SaveAsPdfInTheWorkingFolderAndPageSetupWhole) {
  const std::string F7 = "\033[18~";
  fw::test::TempDir dir("viewer_pdf");
  ASSERT_FALSE(dir.path().empty());
  fw::e2e::DemoPtyRun s;
  s.use_directory(dir.path());
  ASSERT_NO_FATAL_FAILURE(open_customer_list(s));

  s.send(F7);
  ASSERT_TRUE(s.wait_for("Save output as pdf")) << s.text();
  EXPECT_NE(s.row_with("File name").find("File name *.pdf"), std::string::npos) << s.text();
  EXPECT_NE(s.row_with("Directory").find("Directory " + dir.path() + " "), std::string::npos) << s.text();
  s.send("cities.pdf");
  ASSERT_TRUE(s.wait_until([&](const std::string &) {
    return s.row_with("File name").find("File name cities.pdf ") != std::string::npos;
  })) << s.text();
  s.send(ENTER);
  ASSERT_TRUE(s.wait_for("File saved as PDF")) << s.text();
  const std::string pdf = dir.path() + "/cities.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  if (const std::string tool = fw::test::find_on_path("pdftotext"); !tool.empty()) {
    // Every word's box lies inside the margins of a letter page.
    const std::string boxes = fw::test::run_program(tool, {"-bbox", pdf, "-"}).output;
    const std::regex word("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\"");
    int words = 0;
    for (auto i = std::sregex_iterator(boxes.begin(), boxes.end(), word); i != std::sregex_iterator(); ++i, ++words) {
      EXPECT_GE(std::atof((*i)[1].str().c_str()), 53.5) << (*i)[0];
      EXPECT_GE(std::atof((*i)[2].str().c_str()), 53.5) << (*i)[0];
      EXPECT_LE(std::atof((*i)[3].str().c_str()), 612 - 53.5) << (*i)[0];
      EXPECT_LE(std::atof((*i)[4].str().c_str()), 792 - 53.5) << (*i)[0];
    }
    EXPECT_GT(words, 20) << boxes;
  }

  // File > Page setup..., the fifth item.
  s.send(F10 + RIGHT + DOWN);
  ASSERT_TRUE(s.wait_for("Page setup...")) << s.text();
  s.send(DOWN + DOWN + DOWN + DOWN + ENTER);
  ASSERT_TRUE(s.wait_for("Page Setup")) << s.text();
  for (const char *label : {"( ) One-sided", "( ) Two-sided, horizontal ", "( ) Two-sided, vertical "})
    EXPECT_NE(s.text().find(label), std::string::npos) << label << "\n" << s.text();
  EXPECT_NE(s.row_with("Left:").find("0.75in"), std::string::npos) << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_gone("Page Setup")) << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  s.send(ESC);
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace

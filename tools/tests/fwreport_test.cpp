// fwreport: reports of a library built from a text screen, run without a
// terminal into text files; the status and the message of a failed run;
// a value expanded into a Subreport target names a report and adds nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/tests/support/test_support.h"

namespace {

// Four reports: "hello" prints one line; "outer" prints a line and runs
// the subreport its parameter "sub" names; "inner" prints another line;
// "called" calls the procedure "mark", then prints the field "note".
constexpr const char *kScreen = R"(S: fwrep
file version 1876 type 0 lock 0 format 256
record 1 screen
  item rows 6 cols 40 attr 0x0000 sflags2 0x80 border-attr 0x0007 sflags 0x00000000 wkind 1
record 10 field-table
  item first-record-fields 2 elements 2 edited-fields 2 edit-bytes 0
record 11 fields
  item elements 1 row-step 0 col-step 0 row 4 col 0 attr 0x0007 length 240 flags0 0x00 flags1 0x80 flags2 0x00 numbers 1
    edit 1 "sub"
  item elements 1 row-step 0 col-step 0 row 5 col 0 attr 0x0007 length 20 flags0 0x00 flags1 0x80 flags2 0x00 numbers 2
    edit 1 "note"
record 20 texts
  item row 0 col 0 attr 0x0007 text "Hello from a report<<hello"
  item row 1 col 2 attr 0x0007 text "second line<<hello"
  item row 2 col 0 attr 0x0007 text "Inner report<<inner"
  item row 3 col 0 attr 0x0007 text "Outer report<<outer"
  item row 5 col 30 attr 0x0007 text "<<note"
record 30 screen-edits
  item
    report-stream
      report 0 0x00000000 "hello"
      format 0 0x00000000 "f"
      detail 5 0x00000000 "i"
      action 20 0x00000000
      prop action string 0 area "hello"
      report 0 0x00000000 "inner"
      format 0 0x00000000 "f"
      detail 5 0x00000000 "i"
      action 20 0x00000000
      prop action string 0 area "inner"
      report 0 0x00000000 "outer"
      name-item 0 0x00000000 "sub"
      format 0 0x00000000 "f"
      detail 5 0x00000000 "i"
      action 20 0x00000000
      prop action string 0 area "outer"
      action 21 0x00000000
      prop action string 0 area ":sub"
      report 0 0x00000000 "called"
      format 0 0x00000000 "f"
      detail 5 0x00000000 "i"
      action 22 0x00000000
      prop action string 0 area "mark"
      action 20 0x00000000
      prop action string 0 area "note"
end
)";

// Page length and margins given, so that a metafile's pages and the text
// driver's agree (unset, the metafile keeps letter paper and a quarter inch
// round it, the text driver ten inches and its own margins).
constexpr const char *kMargins = "lines=66 leftmargin=0 rightmargin=0 topmargin=0 bottommargin=0";

std::string slurp(const std::string &path) {
  // Text mode: a Windows output's line ends read as the golden files' ones.
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Fwreport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    const std::string text = path("fwrep.txt"), screen = path("fwrep");
    std::ofstream(text) << kScreen;
    ASSERT_EQ(tool("f2asc", {"-bf", text, screen}).status, 0);
    ASSERT_EQ(tool("fwlib", {"create", library()}).status, 0);
    ASSERT_EQ(tool("fwlib", {"add", library(), screen, "fwrep"}).status, 0);
  }
  static fw::test::RunResult tool(const std::string &name, const std::vector<std::string> &args) {
    fw::test::RunOptions opt;
    return fw::test::run_program(fw::test::program_path(FW_BIN_DIR, name), args, opt);
  }
  // fwreport with the build's setup file and run-time files, nothing else
  // of the environment.
  fw::test::RunResult fwreport(const std::vector<std::string> &args, const std::string &smvars = "",
                               const std::string &smpath = FW_SHARE_DIR) {
    fw::test::RunOptions opt;
    opt.clean_env = true;
    opt.cwd = tmp_.path();
    opt.env = {"TERM=xterm", "SMVARS=" + (smvars.empty() ? std::string(FW_SHARE_DIR) + "/smvars.bin" : smvars),
               "SMPATH=" + smpath};
    return fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwreport"), args, opt);
  }
  std::string path(const std::string &name) const { return tmp_.path() + "/" + name; }
  std::string library() const { return path("reports.lib"); }
  fw::test::TempDir tmp_{"fwreport"};
};

TEST_F(Fwreport, RunsAReportOfALibraryIntoATextFile) {
  const std::string out = path("hello.txt");
  fw::test::RunResult r = fwreport({"-l", library(), "fwrep!hello output=" + out});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(slurp(out), slurp(FW_SOURCE_DIR "/tools/tests/golden/fwreport_hello.txt"));
  // The file is there now: without "overwrite" the question answers No.
  r = fwreport({"-l", library(), "fwrep!hello output=" + out});
  EXPECT_EQ(r.status, 1) << r.output;
  r = fwreport({"-l", library(), "fwrep!hello output=" + out + " overwrite", "fwrep!inner output=" + out + ".2"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(slurp(out + ".2").find("Inner report"), std::string::npos);
}

TEST_F(Fwreport, AFailedRunGivesOneAndItsMessage) {
  fw::test::RunResult r = fwreport({"-l", library(), "fwrep!hello output=" + path("x.txt") + " xyz"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("Unrecognized argument."), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("%N"), std::string::npos) << r.output;
  // A good run before or after does not hide the failure.
  r = fwreport({"-l", library(), "fwrep!nosuch output=" + path("y.txt"), "fwrep!hello output=" + path("z.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("Named report not found."), std::string::npos) << r.output;
  EXPECT_NE(slurp(path("z.txt")).find("Hello from a report"), std::string::npos);
}

// A run that cannot be made says why and what to do, fails, and leaves no
// output file behind; an output file that was there stays as it was.
TEST_F(Fwreport, AFailedRunSaysWhyAndLeavesNoOutputBehind) {
  const std::string out = path("out.txt"), kept = path("kept.txt");
  const std::string sample = FW_SHARE_DIR "/demo.lib";
  struct Case {
    std::vector<std::string> args;
    std::vector<const char *> said;  // each on standard error
  } cases[] = {
      {{"nosuch!nosuch output=" + out}, {"nosuch", "is not found", "-l"}},
      {{"-l", library(), "fwrep!nosuch output=" + out}, {"Named report not found.", "has no report named nosuch"}},
      {{"-l", library(), "fwrep!hello driver=word output=" + out},
       {"no report driver \"word\"", "text", "postscript", "pdf", "html", "xml", "rwmetafile"}},
      {{"-l", library(), "fwrep!hello output=" + kept}, {kept.c_str(), "overwrite"}},
      {{"-l", sample, "custlist!custlist output=" + out}, {"Bad query.", "no database connection", "-d"}},
      {{"-l", library(), "fwrep!hello"}, {"No output file", "add output=FILE"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.back());
    std::filesystem::remove(out);
    std::ofstream(kept) << "kept as it was\n";
    const fw::test::RunResult r = fwreport(c.args);
    EXPECT_EQ(r.status, 1) << r.output;
    for (const char *text : c.said) EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
    EXPECT_FALSE(std::filesystem::exists(out)) << r.output;
    EXPECT_EQ(slurp(kept), "kept as it was\n");
  }
}

// The usage says how to write an invocation, its drivers and options and
// how each format is printed, in the user's words.
TEST_F(Fwreport, HelpGivesTheInvocationTheDriversAndHowToPrint) {
  const fw::test::RunResult r = tool("fwreport", {"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char *text : {"FILE!REPORT(ARGUMENTS) OPTION=VALUE", "output=FILE", "driver=NAME", "overwrite",
                           "append", "lines=N", "paper_size=", "leftmargin=", "frompage=N", "-p", "lp FILE",
                           "web browser"})
    EXPECT_NE(r.output.find(text), std::string::npos) << text;
  // Every driver the report writer registers is named, and how it prints.
  for (const char *driver : {"text", "postscript", "pdf", "html", "xml", "rwmetafile"})
    EXPECT_NE(r.output.find(std::string("\n  ") + driver + " "), std::string::npos) << driver;
  EXPECT_EQ(r.output.find("sm_"), std::string::npos) << r.output;
}

// A report that fails before it starts leaves no output file that looks
// written: the XML driver's declaration alone, a text driver's empty file.
// A file the run was to append to keeps what it held.
TEST_F(Fwreport, ARunThatCannotStartLeavesNoOutputFile) {
  const struct {
    const char *invocation, *file, *message;
  } cases[] = {
      {"fwrep!hello driver=xml output=", "untagged.xml", "Parent report does not have XML Tag."},
      {"fwrep!nosuch output=", "nosuch.txt", "Named report not found."},
      {"fwrep!nosuch overwrite output=", "replaced.txt", "Named report not found."},
  };
  std::ofstream(path("replaced.txt")) << "an earlier run's text\n";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.invocation);
    const fw::test::RunResult r = fwreport({"-l", library(), c.invocation + path(c.file)});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(path(c.file))) << slurp(path(c.file));
  }
  const std::string kept = path("kept.txt");
  std::ofstream(kept) << "kept\n";
  const fw::test::RunResult r = fwreport({"-l", library(), "fwrep!nosuch append output=" + kept});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(slurp(kept), "kept\n");
}

// A report's screen without a title gives the document its name: the
// library's path and the member, joined as this system joins paths.
TEST_F(Fwreport, AnUntitledReportIsTitledWithItsLibraryPathAndMember) {
  const std::string html = path("hello.html");
  const fw::test::RunResult r = fwreport({"-l", library(), "fwrep!hello driver=html overwrite output=" + html});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string doc = slurp(html);
#ifdef _WIN32
  const std::string member = library() + "\\fwrep";
#else
  const std::string member = library() + "/fwrep";
#endif
  EXPECT_NE(doc.find("<title>" + member + "</title>"), std::string::npos) << doc;
}

TEST_F(Fwreport, AStartUpThatCannotBeginGivesTwo) {
  EXPECT_EQ(fwreport({"-l", path("none.lib"), "fwrep!hello"}).status, 2);
  EXPECT_EQ(fwreport({"-l", library(), "fwrep!hello"}, path("no-smvars.bin")).status, 2);
  EXPECT_EQ(fwreport({"-l", library()}).status, 2);
  // The run-time files without the report writer's library: no report can
  // run, which is said, rather than every run doing nothing.
  const std::string share = path("share");
  std::filesystem::create_directory(share);
  for (const char *file : {"smvars.bin", "msgs.bin", "keys.bin", "xtermvid.bin", "zuvrun5.lib"})
    std::filesystem::copy_file(std::string(FW_SHARE_DIR) + "/" + file, share + "/" + file);
  const fw::test::RunResult r =
      fwreport({"-l", library(), "fwrep!hello output=" + path("none.txt")}, share + "/smvars.bin", share);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("zuvrw5.lib"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(path("none.txt")));
}

// -p plays a metafile onto the output its invocation names: a report
// written as a metafile and played in the same command gives the text the
// report gives directly; a file that is no metafile fails with its name.
TEST_F(Fwreport, PlaysAMetafileOntoTheOutputItNames) {
  const std::string meta = path("hello.rwm"), played = path("played.txt"), direct = path("direct.txt");
  fw::test::RunResult r =
      fwreport({"-l", library(), "-p", "\"" + meta + "\" output=\"" + played + "\"",
                std::string("fwrep!hello driver=rwmetafile ") + kMargins + " output=" + meta,
                std::string("fwrep!hello ") + kMargins + " output=" + direct});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "");
  ASSERT_FALSE(slurp(direct).empty());
  EXPECT_EQ(slurp(played), slurp(direct));

  const std::string other = path("other.rwm");
  std::ofstream(other) << "not a metafile";
  struct Case {
    std::vector<std::string> args;
    const char *message;
  } cases[] = {
      {{"-p", other + " output=" + path("other.txt")}, "The binary report file is corrupt."},
      {{"-p", path("none.rwm") + " output=" + path("none.txt")}, "none.rwm"},
      {{"-p", path(std::string(300, 'n') + ".rwm") + " output=" + path("long.txt")}, "Cannot open binary file"},
      {{"-p", meta + " output=" + played}, "Abnormal termination."},  // exists: the question answers No
      {{"-p", meta + " output=" + path("x.txt") + " xyz"}, "Unrecognized argument."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.back());
    r = fwreport(c.args);
    EXPECT_EQ(r.status, 1) << r.output;
    if (c.message) {
      EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
  }
  EXPECT_NE(fwreport({"-p", other + " output=" + path("other.txt")}).output.find("other.rwm"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path("other.txt")));
  EXPECT_EQ(fwreport({"-p"}).status, 2);
}

// The sample's customer report (the invocation of its F8) as text, the
// golden text; and as a metafile played back, the text it gives directly
// with the same page length and margins. The Windows build's
// end-to-end script (fwreport_wine_e2e.sh) holds its output to the same text.
TEST_F(Fwreport, TheSamplesCustomerReportAndItsMetafileGiveItsText) {
  const std::string report = "custlist!customer('Ada Lovelace', 'London', '1250.75')";
  const std::string text = path("customer.txt"), meta = path("customer.rwm"), played = path("played.txt");
  const std::string same = path("same.txt");
  const fw::test::RunResult r =
      fwreport({"-l", FW_SHARE_DIR "/demo.lib", "-p", meta + " output=" + played, report + " output=" + text,
                report + " " + kMargins + " output=" + same, report + " " + kMargins + " driver=rwmetafile output=" + meta});
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string golden = slurp(FW_SOURCE_DIR "/tools/tests/golden/fwreport_custlist.txt");
  ASSERT_NE(golden.find("Ada Lovelace"), std::string::npos);
  EXPECT_EQ(slurp(text), golden);
  ASSERT_NE(slurp(same).find("Ada Lovelace"), std::string::npos);
  EXPECT_EQ(slurp(played), slurp(same));
}

// The -d statements run and the -m modules are made public before the
// reports: here a statement makes a database and a module's procedure fills
// the field a report prints. One that fails is a start-up that cannot begin.
TEST_F(Fwreport, RunsItsStatementsAndMakesItsModulesPublicFirst) {
  const std::string module = path("mark.txt"), db = path("made.db");
  std::ofstream(module) << "proc mark\n  note = \"set by a module\"\n  return 0\n";
  const std::vector<std::string> statements = {"-d", "WITH ENGINE trn", "-d",
                                               "WITH ENGINE trn DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'",
                                               "-d", "RUN CREATE DATABASE '" + db + "'"};
  struct Case {
    std::vector<std::string> options;
    int status;
    const char *message;  // on standard error
    bool printed;
  } cases[] = {
      {{"-m", module}, 0, nullptr, true},
      {{}, 1, "Abnormal termination.", false},
      {{"-m", path("none.txt")}, 2, "cannot be made public", false},
      {{"-d", "RUN nonsense", "-m", module}, 2, "the statement failed", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.options.empty() ? "no module" : c.options.back());
    std::filesystem::remove(db);
    const std::string out = path("called.txt");
    std::filesystem::remove(out);
    std::vector<std::string> args = {"-l", library()};
    args.insert(args.end(), statements.begin(), statements.end());
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("fwrep!called output=" + out);
    const fw::test::RunResult r = fwreport(args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_TRUE(std::filesystem::exists(db)) << r.output;
    if (c.message) {
      EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    EXPECT_EQ(slurp(out).find("set by a module") != std::string::npos, c.printed) << slurp(out);
  }
}

// The subreport's name comes from a field: it can name a report, never add
// options (an output file) or arguments to the invocation.
TEST_F(Fwreport, AValueInASubreportTargetOnlyNamesAReport) {
  const std::string planted = path("planted.txt");
  const std::string out = path("outer.txt");
  fw::test::RunResult r =
      fwreport({"-l", library(), "fwrep!outer('inner output=" + planted + " overwrite') output=" + out});
  EXPECT_FALSE(std::filesystem::exists(planted)) << r.output;
  EXPECT_EQ(slurp(out).find("Inner report"), std::string::npos) << slurp(out);
  EXPECT_NE(slurp(out).find("Outer report"), std::string::npos) << slurp(out);

  const std::string good = path("outer2.txt");
  r = fwreport({"-l", library(), "fwrep!outer('inner') output=" + good});
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string text = slurp(good);
  EXPECT_NE(text.find("Outer report"), std::string::npos) << text;
  EXPECT_NE(text.find("Inner report"), std::string::npos) << text;
  EXPECT_LT(text.find("Outer report"), text.find("Inner report")) << text;
}

}  // namespace

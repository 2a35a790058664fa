// What every tool shares with a new user: "--help" and a wrong use, errors in
// words, and output names taken from a text file that stay in the current
// directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/tests/support/test_support.h"
#include "tools/common/tool_messages.h"
#include "tools/textcodec/tool_main.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string out;
};

ToolRun run(const std::string &tool, const std::vector<std::string> &args, bool with_stderr,
            const std::string &cwd = "") {
  fw::test::RunOptions opt;
  opt.with_stderr = with_stderr;
  opt.cwd = cwd;
  fw::test::RunResult r = fw::test::run_program(fw::test::program_path(FW_BIN_DIR, tool), args, opt);
  return ToolRun{r.status, r.output};
}

// Each tool with a command line it does not accept.
const std::map<std::string, std::vector<std::string>> kWrongUse = {
    {"fwdump", {}},
    {"fwlib", {"frobnicate", "x.lib"}},
    {"fwsql", {}},
    {"fwmsg", {"-q", "a", "b"}},
    {"fwkey", {"-b", "only-one"}},
    {"fwvideo", {}},
    {"fwsetup", {"-t"}},
    {"f2asc", {"-zz", "a", "b"}},
    {"m2asc", {"-af", "only-one"}},
    {"bin2hex", {}},
    {"fwvorl", {"unexpected"}},
    {"fwreport", {"-l", "only-a-library.lib"}},
    {"fwimg", {"-f", "x", "a", "b"}},
};

TEST(ToolUsage, HelpPrintsTheUsageAndAWrongUseEndsWithTwo) {
  for (const auto &[tool, wrong] : kWrongUse) {
    SCOPED_TRACE(tool);
    // --help: the usage on standard output, status 0, whatever else is given.
    ToolRun help = run(tool, {"--help"}, false);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: " + tool + " ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Status 0"), std::string::npos) << help.out;
    EXPECT_EQ(run(tool, {"-b", "--help"}, false).status, 0);
    // A wrong use: the usage on standard error only, status 2.
    ToolRun bad = run(tool, wrong, false);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    bad = run(tool, wrong, true);
    EXPECT_EQ(bad.out.rfind("usage: " + tool + " ", 0), 0u) << bad.out;
  }
}

// Every program the build puts into build/bin, benchmarks and test helpers
// included, answers --help with its usage on standard output and status 0
// (the test programs with GoogleTest's own help), doing nothing else.
TEST(ToolUsage, EveryProgramOfTheBuildAnswersHelp) {
  int programs = 0;
  for (const auto &entry : fs::directory_iterator(FW_BIN_DIR)) {
    if (!entry.is_regular_file()) continue;
    const std::string file = entry.path().filename().string();
    const bool exe = entry.path().extension() == ".exe";
    const std::string name = exe ? entry.path().stem().string() : file;
    if (!exe && (fs::status(entry.path()).permissions() & fs::perms::owner_exec) == fs::perms::none) continue;
    if (!exe && !entry.path().extension().empty()) continue;  // libraries and the like
    // Under Wine every start is slow: the test programs' help is GoogleTest's
    // own, asked on Linux.
    if (exe && name.rfind("test_", 0) == 0) continue;
    SCOPED_TRACE(name);
    ++programs;
    // Named before it runs: a program that opens a window instead of
    // answering hangs the test until its time-out, and the log shows which.
    std::fprintf(stderr, "asking %s --help\n", name.c_str());
    ToolRun help = run(name, {"--help"}, false);
    EXPECT_EQ(help.status, 0);
    const bool gtest = help.out.find("This program contains tests written using Google Test") != std::string::npos;
    // The Windows console program is formwork in a console window: it
    // answers as formwork.
    const std::string usage = "usage: " + (name == "formworkc" ? std::string("formwork") : name);
    if (!gtest) {
      EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    }
  }
  EXPECT_GT(programs, 0);
}

TEST(ToolUsage, FailuresNameTheFileWhatWentWrongAndTheSystemsReason) {
  fw::test::TempDir tmp{"tool-words"};
  ASSERT_FALSE(tmp.path().empty());
  const std::string missing = tmp / "missing.lib";
  const std::string reason = std::strerror(ENOENT);
  ToolRun r = run("fwlib", {"list", missing}, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "fwlib: " + missing + ": the file cannot be opened, read or written: " + reason + "\n");

  std::ofstream(tmp / "plain.txt") << "just text";
  r = run("fwlib", {"add", tmp / "plain.txt", tmp / "nofile"}, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "fwlib: " + (tmp / "nofile") + ": cannot read: " + reason + "\n");
  r = run("fwlib", {"list", tmp / "plain.txt"}, true);
  EXPECT_EQ(r.out, "fwlib: " + (tmp / "plain.txt") + ": the file is not a library\n");
  r = run("fwmsg", {"-b", tmp / "none.txt", tmp / "out.bin"}, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "fwmsg: " + (tmp / "none.txt") + ": cannot read: " + reason + "\n");
  EXPECT_EQ(r.out.find('<'), std::string::npos) << r.out;  // no bare message code
}

TEST(ToolUsage, LibraryWordsWithTheMessageFileAsWithout) {
  fw::test::TempDir tmp{"tool-words"};
  ASSERT_FALSE(tmp.path().empty());
  const std::string missing = tmp / "missing.lib";
  const std::string carried = run("fwlib", {"list", missing}, true).out;
  fw::test::RunOptions opt;
  opt.env = {"SMMSGS=" + std::string(FW_SHARE_DIR) + "/msgs.bin"};
  EXPECT_EQ(fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwlib"), {"list", missing}, opt).output,
            carried);
}

// The texts the tools carry are the message file's own.
TEST(ToolUsage, CarriedTextsAreThoseOfTheMessageFile) {
  std::ifstream in(std::string(FW_SOURCE_DIR) + "/system/messages.txt");
  ASSERT_TRUE(in);
  std::map<int, std::string> texts;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int n = 0;
    if (!(words >> n)) continue;
    size_t blank = line.find(' ');
    texts[n] = blank == std::string::npos ? "" : line.substr(blank + 1);
  }
  int count = 0;
  const fw::tools::carried_message *m = fw::tools::carried_messages(&count);
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i) EXPECT_EQ(texts[m[i].number], m[i].text) << m[i].number;
}

// Without an output name, only the last part of the name line's name is
// used, in the current directory; a name that ends in no file is refused.
TEST(ToolUsage, OutputNamesFromANameLineStayInTheCurrentDirectory) {
  struct Case {
    const char *name;
    const char *file;  // null: refused
  } cases[] = {
      {"plain.bin", "plain.bin"},   {"../up.bin", "up.bin"},     {"/abs/root.bin", "root.bin"},
      {"sub/dir/deep.bin", "deep.bin"}, {"..\\win.bin", "win.bin"}, {"C:evil.bin", "evil.bin"},
      {"", nullptr},                {".", nullptr},               {"..", nullptr},
      {"../", nullptr},             {"sub/..", nullptr},
  };
  for (const Case &c : cases) {
    std::string file, error;
    bool ok = fw::textcodec::output_from_name_line(c.name, file, error);
    EXPECT_EQ(ok, c.file != nullptr) << c.name;
    if (c.file) EXPECT_EQ(file, c.file) << c.name;
    else EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(ToolUsage, ACraftedNameLineWritesNothingOutsideTheCurrentDirectory) {
  fw::test::TempDir tmp{"tool-names"};
  ASSERT_FALSE(tmp.path().empty());
  const fs::path top = tmp.path(), work = top / "work";
  fs::create_directory(work);
  const std::string absolute = (top / "abs.bin").string();
  struct Case {
    std::string name;
    const char *lands;  // file made in work/, or null: refused
  } cases[] = {{"../up.bin", "up.bin"}, {absolute, "abs.bin"}, {"", nullptr}, {"..", nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(work / "in.hex") << "HEX: " << c.name << "\n4142\n";
    ToolRun r = run("bin2hex", {"-xf", "in.hex"}, true, work.string());
    if (c.lands) {
      EXPECT_EQ(r.status, 0) << r.out;
      {
        std::ifstream landed(work / c.lands, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(landed)), {}), "AB");
      }
      fs::remove(work / c.lands);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find("in.hex"), std::string::npos) << r.out;
    }
    EXPECT_FALSE(fs::exists(top / "up.bin"));
    EXPECT_FALSE(fs::exists(absolute));
  }
  // f2asc reads the same rule from its own name line.
  std::ofstream(work / "form.txt") << "S: ../form.scr\nfile version 1876 type 0 lock 0 format 256\nend\n";
  ToolRun r = run("f2asc", {"-bf", "form.txt"}, true, work.string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(work / "form.scr"));
  EXPECT_FALSE(fs::exists(top / "form.scr"));
  // An output name given on the command line is used as it stands.
  r = run("f2asc", {"-bf", "form.txt", (top / "chosen.scr").string()}, true, work.string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(top / "chosen.scr"));
}

}  // namespace

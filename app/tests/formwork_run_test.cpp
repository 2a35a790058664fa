// Runs the real formwork binary and checks how start-up ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status;
  std::string output;
};

// The character-display program: on Windows the console one.
#ifdef _WIN32
constexpr const char *kProgram = "formworkc";
#else
constexpr const char *kProgram = "formwork";
#endif

// Runs formwork in `dir` with only the given variables (blank-separated
// NAME=value texts) in its environment and standard input empty.
RunResult run_formwork(const fs::path &dir, const std::string &env, const std::string &args) {
  std::vector<std::string> vars, words;
  std::istringstream e(env), a(args);
  for (std::string w; e >> w;) vars.push_back(w);
  for (std::string w; a >> w;) words.push_back(w);
  fw::test::RunResult r =
      fw::test::run_program(fw::test::program_path(FW_BIN_DIR, kProgram), words, vars, true, dir.string());
  return RunResult{r.status, r.output};
}

class FormworkRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("fw-run-" + std::to_string(fw::test::process_id()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    for (const char *f : {"msgs.bin", "vid.bin", "key.bin"}) std::ofstream(dir / f) << "x";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(FormworkRun, NoSetupFileAndNoMessageFileExitsTwo) {
  // Without a setup file the missing message file is reported as the setup file's failure.
  RunResult r = run_formwork(dir, "", "start");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("SMVARS: Environment variable missing"), std::string::npos) << r.output;
}

TEST_F(FormworkRun, DamagedMessageFileIsFatalWithItsName) {
  RunResult r = run_formwork(dir, "SMMSGS=msgs.bin SMVIDEO=vid.bin SMKEY=key.bin", "start");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("msgs.bin"), std::string::npos) << r.output;
}

// The setup file of the build names the message, key and video files.
const std::string kSetup = "SMVARS=" FW_SHARE_DIR "/smvars.bin ";

// A copy of the build's setup file with the files it names beside it, but
// without the system library: start-up finds them through the setup file's
// directory alone.
std::string setup_without_system_library(const fs::path &dir) {
  fs::path share = dir / "share";
  fs::create_directories(share);
  for (const char *f : {"smvars.bin", "msgs.bin", "keys.bin", "xtermvid.bin", "xterm256vid.bin", "vt100vid.bin",
                        "linuxvid.bin"})
    fs::copy_file(fs::path(FW_SHARE_DIR) / f, share / f, fs::copy_options::overwrite_existing);
  return "SMVARS=" + (share / "smvars.bin").string() + " ";
}

TEST_F(FormworkRun, StartsPastMessagesKeysAndVideoToTheMissingSystemLibrary) {
  RunResult r = run_formwork(dir, setup_without_system_library(dir) + "TERM=xterm", "start");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("Error: library zuvrun5.lib could not be opened."), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("(zuvrun5.lib)"), std::string::npos) << r.output;
}

TEST_F(FormworkRun, EveryTerminalOfTheSetupFileStarts) {
  const std::string setup = setup_without_system_library(dir);
  for (const char *term : {"xterm", "xterm-256color", "vt100", "linux"}) {
    RunResult r = run_formwork(dir, setup + "TERM=" + term, "start");
    EXPECT_EQ(r.status, 2) << term;
    EXPECT_NE(r.output.find("(zuvrun5.lib)"), std::string::npos) << term << ": " << r.output;
  }
}

// The files the setup file names, the system library and the application's
// library are found beside the setup file, without SMPATH; a first screen
// that cannot be opened is a failed start-up.
TEST_F(FormworkRun, AFirstScreenThatCannotBeOpenedExitsTwo) {
  RunResult r = run_formwork(dir, kSetup + "TERM=xterm", "main");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("Screen not found (main)"), std::string::npos) << r.output;
  r = run_formwork(dir, kSetup + "TERM=xterm SMFLIBS=demo.lib", "nosuchscreen");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("Screen not found (nosuchscreen)"), std::string::npos) << r.output;
  // A damaged application library: its error, then the screen's.
  fs::path share = dir / "damaged";
  fs::copy(FW_SHARE_DIR, share);
  std::ofstream(share / "demo.lib", std::ios::binary | std::ios::trunc) << "not a library";
  r = run_formwork(dir, "SMVARS=" + (share / "smvars.bin").string() + " TERM=xterm SMFLIBS=demo.lib", "main");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("demo.lib could not be opened"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Screen not found (main)"), std::string::npos) << r.output;
  // The sample's first screen opens (its entry procedure is in the
  // sample's script module); the end of the (empty) input ends the run.
  r = run_formwork(dir, kSetup + "TERM=xterm SMFLIBS=demo.lib SMINITVORL=accounts", "main");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("not found"), std::string::npos) << r.output;
}

// The same failures said as a start-up that cannot begin: one line on
// standard error (the last of the output), nothing of it drawn on the
// screen, status 2. A library damaged inside is named damaged.
TEST_F(FormworkRun, AFirstScreenThatCannotBeOpenedIsSaidOnStandardError) {
  fs::path share = dir / "damaged";
  fs::copy(FW_SHARE_DIR, share);
  {
    std::fstream lib(share / "demo.lib", std::ios::binary | std::ios::in | std::ios::out);
    lib.seekp(48);
    lib.write(std::string(16, '\xff').data(), 16);
  }
  const std::string damaged = "SMVARS=" + (share / "smvars.bin").string() + " TERM=xterm SMFLIBS=demo.lib";
  const struct {
    std::string env, screen;
    std::vector<std::string> says;  // in the last line
  } cases[] = {
      {kSetup + "TERM=xterm SMFLIBS=demo.lib SMINITVORL=accounts", "nosuch", {"Screen not found (nosuch)"}},
      {damaged + " SMINITVORL=accounts", "main", {"demo.lib", "damaged"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.env + " " + c.screen);
    fw::test::RunOptions opt;
    for (std::istringstream e(c.env); !e.eof();) {
      std::string w;
      if (e >> w) opt.env.push_back(w);
    }
    opt.clean_env = true;
    opt.cwd = dir.string();
    opt.with_stderr = false;
    const fw::test::RunResult screen =
        fw::test::run_program(fw::test::program_path(FW_BIN_DIR, kProgram), {c.screen}, opt);
    EXPECT_EQ(screen.status, 2);
    EXPECT_EQ(screen.output.find("not found"), std::string::npos) << screen.output;
    opt.with_stderr = true;
    const fw::test::RunResult all = fw::test::run_program(fw::test::program_path(FW_BIN_DIR, kProgram), {c.screen}, opt);
    EXPECT_EQ(all.status, 2);
    ASSERT_FALSE(all.output.empty());
    std::string last = all.output.substr(0, all.output.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    for (const std::string &part : c.says) EXPECT_NE(last.find(part), std::string::npos) << part << ": " << all.output;
  }
}

TEST_F(FormworkRun, HelpAndVersionNeedNoSetting) {
  RunResult r = run_formwork(dir, "", "--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.rfind("usage: formwork [SCREEN]", 0), 0u) << r.output;
  for (const char *setting : {"SMVARS", "TERM", "SMFLIBS", "SMPATH"})
    EXPECT_NE(r.output.find(setting), std::string::npos) << setting;
  r = run_formwork(dir, "", "--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.rfind("formwork ", 0), 0u) << r.output;
}

TEST_F(FormworkRun, MissingVideoFileIsFatal) {
  RunResult r = run_formwork(dir, kSetup + "TERM=xterm SMVIDEO=none.bin", "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("none.bin"), std::string::npos) << r.output;
}

TEST_F(FormworkRun, DamagedVideoAndKeyFilesAreFatalWithTheirNames) {
  RunResult v = run_formwork(dir, kSetup + "TERM=xterm SMVIDEO=vid.bin", "");
  EXPECT_EQ(v.status, 2);
  EXPECT_NE(v.output.find("vid.bin"), std::string::npos) << v.output;
  RunResult k = run_formwork(dir, kSetup + "TERM=xterm SMKEY=key.bin", "");
  EXPECT_EQ(k.status, 2);
  EXPECT_NE(k.output.find("key.bin"), std::string::npos) << k.output;
}

// Each run-time file of the build, damaged: start-up stops and says which
// file and what is wrong with it, never that a variable is missing or
// memory short; a key file cut short is no exception.
TEST_F(FormworkRun, EachDamagedRunTimeFileIsNamedWithWhatIsWrong) {
  auto copy_damaged = [&](const char *file, const std::string &as, auto damage) {
    std::ifstream in(std::string(FW_SHARE_DIR) + "/" + file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    damage(bytes);
    std::ofstream(dir / as, std::ios::binary) << bytes;
    return (dir / as).string();
  };
  auto cut = [](size_t keep) { return [keep](std::string &b) { b.resize(std::min(keep, b.size() - 1)); }; };
  auto garbage_at = [](size_t at) { return [at](std::string &b) { b[at] = '\x7F'; b[at + 1] = '\x7F'; }; };
  struct Case {
    const char *file, *variable;
    std::function<void(std::string &)> damage;
  };
  const Case cases[] = {
      {"smvars.bin", "SMVARS", cut(40)},
      {"smvars.bin", "SMVARS", garbage_at(0)},
      {"keys.bin", "SMKEY", cut(100)},
      {"keys.bin", "SMKEY", cut(10000)},  // all but the end record's last byte
      {"keys.bin", "SMKEY", garbage_at(0)},
      {"xtermvid.bin", "SMVIDEO", cut(100)},
      {"xtermvid.bin", "SMVIDEO", garbage_at(0)},
      {"msgs.bin", "SMMSGS", cut(200)},
      {"msgs.bin", "SMMSGS", garbage_at(40)},  // an offset past the texts
  };
  int n = 0;
  for (const Case &c : cases) {
    std::string name = "damaged" + std::to_string(n++) + "-" + c.file;
    std::string path = copy_damaged(c.file, name, c.damage);
    std::string env = std::string(c.variable) == "SMVARS" ? "" : kSetup;
    RunResult r = run_formwork(dir, env + "TERM=xterm " + c.variable + "=" + path, "start");
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_NE(r.output.find(name), std::string::npos) << name << ": " << r.output;
    EXPECT_NE(r.output.find("Bad file format"), std::string::npos) << name << ": " << r.output;
    EXPECT_EQ(r.output.find("Environment variable missing"), std::string::npos) << name << ": " << r.output;
    EXPECT_EQ(r.output.find("memory"), std::string::npos) << name << ": " << r.output;
  }
}

// A start-up that cannot begin says why in one line, naming what to mend.
TEST_F(FormworkRun, StartUpErrorsAreOneLineNamingTheFileOrTheTerminal) {
  const struct {
    std::string env;
    std::vector<std::string> says;
  } cases[] = {
      {"SMVARS=" + (dir / "nowhere" / "smvars.bin").string() + " TERM=xterm",
       {"SMVARS", (dir / "nowhere" / "smvars.bin").string(), "No such file"}},
      {kSetup + "TERM=no-such-terminal", {"Unknown terminal type no-such-terminal (TERM)", "xterm"}},
  };
  for (const auto &c : cases) {
    RunResult r = run_formwork(dir, c.env, "main");
    EXPECT_EQ(r.status, 2) << c.env;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    for (const std::string &part : c.says) EXPECT_NE(r.output.find(part), std::string::npos) << part << ": " << r.output;
    EXPECT_EQ(r.output.find("Environment variable missing"), std::string::npos) << r.output;
  }
  // With SMFLIBS the library, which only the setup file would have found,
  // fails too; the last line still names the setup file.
  const std::string vars = (dir / "nowhere" / "smvars.bin").string();
  RunResult r = run_formwork(dir, "SMVARS=" + vars + " TERM=xterm SMFLIBS=demo.lib", "main");
  EXPECT_EQ(r.status, 2);
  std::string last = r.output.substr(0, r.output.size() - 1);
  last = last.substr(last.rfind('\n') + 1);
  EXPECT_NE(last.find("The setup file named by SMVARS, " + vars + ": No such file"), std::string::npos) << r.output;
}

TEST_F(FormworkRun, UnknownTerminalWithoutATerminalToAskExitsTwo) {
  // Standard input is not a terminal here, so nobody is asked for the type.
  RunResult r = run_formwork(dir, kSetup + "TERM=no-such-terminal", "start");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("SMVIDEO"), std::string::npos) << r.output;
}

}  // namespace

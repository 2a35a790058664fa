// fwmsg, fwkey, fwvideo and fwsetup: text -> binary -> text gives the same
// text, the engine reads what they write, and bad input gets a clear error.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/keys_video.h"
#include "foundation/messages.h"
#include "foundation/tests/support/test_support.h"

namespace {

// Runs the text tools as separate programs on real and made-up sources and judges them by exit
// status, output and the files they leave. The source files and results share one temporary
// directory, where a reused name replaces the earlier file. One test loads tool output through the
// engine's own readers, which keep what they load in this process, so it resets them afterwards.
struct ToolRun {
  int status;
  std::string out;
};

// Waits for the tool in FW_BIN_DIR to end and keeps its exit status: the tests expect 0 for
// success, 1 for bad input and 2 for wrong use.
ToolRun run(const std::string &tool, const std::vector<std::string> &args) {
  fw::test::RunResult r = fw::test::run_program(fw::test::program_path(FW_BIN_DIR, tool), args);
  return ToolRun{r.status, r.output};
}

using fw::test::slurp;

// In a directory of this process's own, removed when it exits.
std::string temp(const std::string &name) {
  static fw::test::TempDir dir("tt");
  return dir / name;
}

// The stream is a temporary, so the file is flushed and closed before the path is returned and a
// tool can read it at once. Binary mode keeps line ends as given.
std::string write(const std::string &name, const std::string &text) {
  std::string path = temp(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Text -> binary -> text must give the text back.
void expect_round_trip(const std::string &tool, const std::string &source) {
  // The names come from the tool alone, so a second round trip with the same tool overwrites the
  // first one's files.
  std::string bin = temp(tool + ".bin"), back = temp(tool + ".txt");
  ToolRun b = run(tool, {"-b", source, bin});
  // A failed ASSERT leaves only this helper; the calling test goes on with its next source.
  ASSERT_EQ(b.status, 0) << b.out;
  ToolRun t = run(tool, {"-t", bin, back});
  ASSERT_EQ(t.status, 0) << t.out;
  EXPECT_EQ(slurp(back), slurp(source)) << source;
}

TEST(TextTools, TheSystemSourcesRoundTrip) {
  std::string sys = std::string(FW_SOURCE_DIR) + "/system/";
  expect_round_trip("fwmsg", sys + "messages.txt");
  expect_round_trip("fwkey", sys + "keys.txt");
  for (const char *v : {"xterm", "xterm-256color", "vt100", "linux"})
    expect_round_trip("fwvideo", sys + "video-" + v + ".txt");
  // This source is taken from the build tree, beside the bin directory, not from the source tree
  // like the others.
  expect_round_trip("fwsetup", std::string(FW_BIN_DIR) + "/../system/setup.txt");
}

TEST(TextTools, SmallSourcesRoundTripWithEscapes) {
  expect_round_trip("fwmsg", write("m.txt", "set SM 8\n32769 Out of memory\\n\n32771 \\x20tab\\there\\\\\nset - 0\n5 app\n"));
  expect_round_trip("fwkey", write("k.txt", "table\nPF3 \\eOR\nUARR \\e[A Up\n0x1234 x\ntable wordwrap\nNL \\r\n"));
  // Entry 17 holds two zero bytes before its final x, so a tool that stopped at a zero would lose
  // the x.
  expect_round_trip("fwvideo", write("v.txt", "2 \\x18\n3 P\n17 \\x12\\x00\\x00x\n"));
  expect_round_trip("fwsetup",
                    write("s.txt", "runopt 84 1\noption SMPATH /a:/b\nsetting SMVIDEO (vt100)v.bin\nsetting SMVIDEO ()x.bin\n"
                                   "setting SMINICTRL 0x0101 ^help\n"));
}

TEST(TextTools, TheEngineReadsWhatTheToolsWrite) {
  std::string bin = temp("engine-msgs.bin");
  ASSERT_EQ(run("fwmsg", {"-b", write("e.txt", "set SM 8\n32769 Insufficient memory\n32838 ja\n"), bin}).status, 0);
  ASSERT_EQ(sm_n_msg_read("SM", 8, 0, bin.c_str()), 0);
  EXPECT_STREQ(sm_msgfind(32769), "Insufficient memory");
  // The letters come from message 32838: "ja" gives its first letter in both cases, "jJ".
  EXPECT_STREQ(msg_yes_letters(), "jJ");
  fw::messages::reset();

  std::string kbin = temp("engine-keys.bin");
  // The rows are written in the order the key reader searches them, here
  // the reverse of the source's.
  ASSERT_EQ(run("fwkey", {"-b", write("ek.txt", "table\nDARR \\e[B\nUARR \\e[A Up\n"), kbin}).status, 0);
  ASSERT_EQ(sm_n_keyinit(kbin.c_str()), 0);
  ASSERT_NE(key_tables(), nullptr);
  ASSERT_EQ(key_tables()->n_rows, 2);
  // UARR, second in the source, comes out first with key 283 and its label "Up"; DARR follows with
  // 282.
  EXPECT_EQ(key_tables()->rows[0].key, 283);
  EXPECT_STREQ(key_tables()->rows[0].label, "Up");
  EXPECT_EQ(key_tables()->rows[1].key, 282);
  fw::keys_video::reset();
}

TEST(TextTools, BadInputGetsAClearError) {
  struct Case {
    const char *tool, *text, *error;
  } cases[] = {
      {"fwmsg", "32769 before a set\n", "before the first set"},
      {"fwmsg", "set SM 8\n1 outside\n", "outside its set"},
      {"fwmsg", "set SM 8\n32770 b\n32769 a\n", "ascend"},
      {"fwmsg", "set SM 8\n32769 bad \\q escape\n", "bad escape"},
      {"fwkey", "UARR \\e[A\n", "before the first table"},
      {"fwkey", "table\nNOSUCHKEY x\n", "unknown key"},
      {"fwkey", "table\nUARR 123456789\n", "1 to 8"},
      {"fwvideo", "82 x\n", "0 to 81"},
      {"fwvideo", "2 x\n2 y\n", "twice"},
      {"fwsetup", "setting SMNOTHING x\n", "unknown variable"},
      {"fwsetup", "runopt 92 1\n", "0-91"},
      {"fwsetup", "setting SMINICTRL ^help\n", "key first"},
  };
  // Each case rewrites bad.txt before its tool starts, so the rows don't depend on each other.
  for (const Case &c : cases) {
    ToolRun r = run(c.tool, {"-b", write("bad.txt", c.text), temp("bad.bin")});
    EXPECT_EQ(r.status, 1) << c.tool << ": " << c.text;
    EXPECT_NE(r.out.find(c.error), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("bad.txt:"), std::string::npos) << "the file and line are named: " << r.out;
  }
  // A file of another kind, and a damaged one, are refused when turned back to text.
  std::string msgs = temp("kind.bin");
  // A valid fwmsg file, so the other three tools can refuse it only for its kind.
  ASSERT_EQ(run("fwmsg", {"-b", write("kind.txt", "set SM 8\n32769 x\n"), msgs}).status, 0);
  for (const char *tool : {"fwkey", "fwvideo", "fwsetup"}) {
    ToolRun r = run(tool, {"-t", msgs, temp("out.txt")});
    EXPECT_EQ(r.status, 1) << tool;
    EXPECT_NE(r.out.find("not a file of this kind"), std::string::npos) << r.out;
  }
  std::string cut = slurp(msgs);
  // Only the last 8 bytes go; the start still marks it as a message file, so fwmsg must notice the
  // missing end.
  cut.resize(cut.size() - 8);
  ToolRun r = run("fwmsg", {"-t", write("cut.bin", cut), temp("out.txt")});
  EXPECT_EQ(r.status, 1) << r.out;
  // An unknown option is wrong use, hence 2 and not 1.
  EXPECT_EQ(run("fwmsg", {"-x", "a", "b"}).status, 2);
}

}  // namespace

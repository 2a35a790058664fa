// vorl2bin: source text into module files and back, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fw_test_paths.h"
#include "foundation/tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Drives vorl2bin as a separate program: -b turns source text into a stored module, -a turns it
// back, and -e gives the extension of the result, which lands beside the input. Each test works in
// its own temporary directory and checks exit status, messages and which files exist.
struct ToolRun {
  int status;
  std::string out;
};

ToolRun vorl2bin(const std::vector<std::string> &args) {
  fw::test::RunResult r = fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "vorl2bin"), args);
  return ToolRun{r.status, r.output};
}

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class Vorl2bin : public ::testing::Test {
 protected:
  // An empty path means there is no directory to work in; the failed ASSERT keeps the test body
  // from running.
  void SetUp() override { ASSERT_FALSE(tmp_.path().empty()); }
  fs::path file(const std::string &name, const std::string &data) {
    fs::path p = fs::path(tmp_.path()) / name;
    std::ofstream(p, std::ios::binary) << data;
    return p;
  }
  fw::test::TempDir tmp_{"vorl2bin"};
};

// Covers both comment styles, a statement split by a trailing backslash, else-if chains, an empty
// block, and call used both as a statement and as a variable name.
const char *const kModule =
    "// the sample's module\n"
    "vars total\n"
    "\n"
    "/* a block\n"
    "   comment */\n"
    "proc add(a, b)\n"
    "  return a + b   // a sum\n"
    "string proc greet\n"
    "  parms who\n"
    "  if who == \"\"\n"
    "    return \"nobody\"\n"
    "  else if who == \"me\"\n"
    "  {\n"
    "    msg emsg \"hi \" \\\n"
    "      who\n"
    "  }\n"
    "  else\n"
    "    return who\n"
    "  for i = 1 while i < 3\n"
    "    call sm_flush\n"
    "  for j = 5 while j > 0 step -1\n"
    "    x = \"a\\\\\n"
    "  {}\n"
    "  sql select * from t;\n"
    "  math call = 1\n"
    "double proc d\n"
    "  parms deref v\n"
    "  return v\n";

TEST_F(Vorl2bin, CompilesAndWritesTheSameBytesBack) {
  fs::path text = file("demo.txt", kModule);
  ToolRun r = vorl2bin({"-bfp", "-evorl", text.string()});
  ASSERT_EQ(r.status, 0) << r.out;
  const fs::path stored = fs::path(tmp_.path()) / "demo.vorl";
  ASSERT_TRUE(fs::exists(stored));
  const std::string bytes = slurp(stored);
  // A stored module starts with the bytes QV.
  EXPECT_EQ(bytes.substr(0, 2), "QV");

  r = vorl2bin({"-afp", "-easc", stored.string()});
  ASSERT_EQ(r.status, 0) << r.out;
  const fs::path asc = fs::path(tmp_.path()) / "demo.asc";
  ASSERT_TRUE(fs::exists(asc));
  // The text keeps the lines where the statements were.
  const std::string source = slurp(asc);
  EXPECT_NE(source.find("\n\n\nproc add(a, b)\nreturn a + b\n"), std::string::npos) << source;

  // Compiling the written text gives the same module.
  fs::copy_file(asc, fs::path(tmp_.path()) / "again.txt");
  r = vorl2bin({"-bfp", "-evorl", (fs::path(tmp_.path()) / "again.txt").string()});
  ASSERT_EQ(r.status, 0) << r.out;
  // Equal bytes show that neither the file name nor the dropped comments affect the module.
  EXPECT_EQ(slurp(fs::path(tmp_.path()) / "again.vorl"), bytes);
}

TEST_F(Vorl2bin, ErrorsAndWrongUse) {
  fs::path bad = file("bad.txt", "x = 1\nif y\nelse\n");
  ToolRun r = vorl2bin({"-bfp", "-evorl", bad.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("line 3: ELSE without IF: else"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(fs::path(tmp_.path()) / "bad.vorl"));

  // Starts with the right two bytes, so the refusal has to come from what follows them.
  fs::path junk = file("junk.vorl", "QV not a module");
  r = vorl2bin({"-afp", "-easc", junk.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(fs::path(tmp_.path()) / "junk.asc"));

  EXPECT_EQ(vorl2bin({"-xfp", "-evorl", bad.string()}).status, 2);
  // Leaving out -e is wrong use, 2; a missing input file, below, is a failed run, 1.
  EXPECT_EQ(vorl2bin({"-bfp", bad.string()}).status, 2);
  EXPECT_EQ(vorl2bin({"--help"}).status, 0);
  EXPECT_EQ(vorl2bin({"-bfp", "-evorl", (fs::path(tmp_.path()) / "none.txt").string()}).status, 1);
}

}  // namespace

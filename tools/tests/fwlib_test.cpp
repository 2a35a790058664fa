// fwlib on real files: create, add, list, extract, delete and compact.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string out;
};

ToolRun fwlib(const std::string &args) {
  std::string cmd = std::string(FW_BIN_DIR) + "/fwlib " + args + " 2>&1";
  ToolRun r{-1, ""};
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class Fwlib : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/fwlib-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    lib = (dir / "app.lib").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string &name, const std::string &data) { std::ofstream(dir / name, std::ios::binary) << data; }
  fs::path dir;
  std::string lib;
};

TEST_F(Fwlib, ManagesMembersOfARealLibrary) {
  ASSERT_EQ(fwlib("create " + lib).status, 0);
  EXPECT_EQ(fs::file_size(lib), 2806u);
  EXPECT_NE(fwlib("create " + lib).status, 0);  // never over an existing file

  write("hello.txt", "hello world");
  std::string big(100000, 'q');
  write("big.bin", big);
  const std::string long_name(40, 'n');
  ASSERT_EQ(fwlib("add " + lib + " " + (dir / "hello.txt").string()).status, 0);
  ASSERT_EQ(fwlib("add " + lib + " " + (dir / "big.bin").string() + " " + long_name).status, 0);
  write("hello.txt", "hello again");
  ASSERT_EQ(fwlib("add " + lib + " " + (dir / "hello.txt").string()).status, 0);  // replaces

  ToolRun list = fwlib("list " + lib);
  ASSERT_EQ(list.status, 0) << list.out;
  EXPECT_NE(list.out.find("hello.txt"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(long_name + " 254     100000"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("reserved"), std::string::npos) << list.out;

  ASSERT_EQ(fwlib("extract " + lib + " hello.txt " + (dir / "out.txt").string()).status, 0);
  EXPECT_EQ(slurp(dir / "out.txt"), "hello again");
  ASSERT_EQ(fwlib("extract " + lib + " " + long_name + " " + (dir / "out.bin").string()).status, 0);
  EXPECT_EQ(slurp(dir / "out.bin"), big);

  // A failed extract leaves the target file as it was.
  ToolRun missing = fwlib("extract " + lib + " nothing " + (dir / "out.txt").string());
  EXPECT_NE(missing.status, 0);
  EXPECT_EQ(slurp(dir / "out.txt"), "hello again");

  ASSERT_EQ(fwlib("delete " + lib + " " + long_name).status, 0);
  EXPECT_NE(fwlib("delete " + lib + " " + long_name).status, 0);
  const auto before = fs::file_size(lib);
  ASSERT_EQ(fwlib("compact " + lib).status, 0);
  EXPECT_LT(fs::file_size(lib), before);
  list = fwlib("list " + lib);
  EXPECT_NE(list.out.find("hello.txt"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find(long_name), std::string::npos) << list.out;
  ASSERT_EQ(fwlib("extract " + lib + " hello.txt " + (dir / "again.txt").string()).status, 0);
  EXPECT_EQ(slurp(dir / "again.txt"), "hello again");
  EXPECT_FALSE(fs::exists(lib + ".fwlib-tmp"));
}

TEST_F(Fwlib, RefusesWhatIsNotALibrary) {
  write("plain.txt", "just text");
  ToolRun r = fwlib("list " + (dir / "plain.txt").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("code 2"), std::string::npos) << r.out;
  EXPECT_EQ(fwlib("frobnicate " + lib).status, 2);
}

}  // namespace

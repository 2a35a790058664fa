// fwlib on real files: create, add, list, extract, delete and compact.
#include <gtest/gtest.h>


#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string out;
};

ToolRun fwlib(const std::string &args) {
  fw::test::RunResult r =
      fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwlib"), fw::test::words(args));
  return ToolRun{r.status, r.output};
}

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class Fwlib : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir = tmp_.path();
    lib = (dir / "app.lib").string();
  }
  fw::test::TempDir tmp_{"fwlib"};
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
  EXPECT_EQ(list.out.rfind("MEMBER ", 0), 0u) << "a header first: " << list.out;
  EXPECT_NE(list.out.find(long_name + " file             100000"), std::string::npos) << list.out;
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
  for (const auto &entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".fwlib-tmp"), std::string::npos) << entry.path();
}

TEST_F(Fwlib, RefusesWhatIsNotALibrary) {
  write("plain.txt", "just text");
  ToolRun r = fwlib("list " + (dir / "plain.txt").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("the file is not a library"), std::string::npos) << r.out;
  EXPECT_EQ(fwlib("frobnicate " + lib).status, 2);
}

// Members added while another process compacts the library again and again
// all end up in it: an adder that waited for the lock on the file compact
// then replaced goes on in the new file.
TEST_F(Fwlib, AddsRacingCompactionsAllArrive) {
  ASSERT_EQ(fwlib("create " + lib).status, 0);
  write("m.txt", "member data");
  std::atomic<bool> done{false};
  std::atomic<int> compactions{0};
  std::thread compactor([&] {
    while (!done) {
      // A compaction that could not have the lock in time (or, on Windows,
      // replace the file another process holds open) leaves the library as
      // it was; the members below show that it did.
      if (fwlib("compact " + lib).status == 0) ++compactions;
    }
  });
  const int kMembers = 100;
  for (int i = 0; i < kMembers; ++i) {
    ToolRun r = fwlib("add " + lib + " " + (dir / "m.txt").string() + " m" + std::to_string(i));
    EXPECT_EQ(r.status, 0) << r.out;
  }
  done = true;
  compactor.join();
#ifndef _WIN32
  EXPECT_GT(compactions.load(), 0);
#endif
  ToolRun list = fwlib("list " + lib);
  ASSERT_EQ(list.status, 0);
  for (int i = 0; i < kMembers; ++i)
    EXPECT_NE(list.out.find("m" + std::to_string(i) + " "), std::string::npos) << "m" << i << " lost";
}

// Two compactions of one library at once, again and again, with and
// without lock files: the second waits for the first (or gives up with a
// message saying why) and every member is there after each round.
TEST_F(Fwlib, RacingCompactionsLoseNothing) {
  for (const std::string flag : {"", "-k "}) {
    SCOPED_TRACE(flag.empty() ? "byte-range locks" : "lock files");
    fs::remove(lib);
    ASSERT_EQ(fwlib("create " + flag + lib).status, 0);
    write("m.txt", "member data");
    const int kMembers = 5;
    for (int i = 0; i < kMembers; ++i)
      ASSERT_EQ(fwlib("add " + lib + " " + (dir / "m.txt").string() + " m" + std::to_string(i)).status, 0);
#ifdef _WIN32
    const int kRounds = 5;  // a program start costs much more under Wine
#else
    const int kRounds = 20;
#endif
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // Space to win back: a member added and removed again.
      ASSERT_EQ(fwlib("add " + lib + " " + (dir / "m.txt").string() + " gone").status, 0);
      ASSERT_EQ(fwlib("delete " + lib + " gone").status, 0);
      ToolRun runs[2];
      std::thread other([&] { runs[1] = fwlib("compact " + lib); });
      runs[0] = fwlib("compact " + lib);
      other.join();
      for (const ToolRun &r : runs)
        if (r.status != 0) { EXPECT_NE(r.out.find("lock"), std::string::npos) << r.out; }
      ToolRun list = fwlib("list " + lib);
      ASSERT_EQ(list.status, 0) << list.out;
      for (int i = 0; i < kMembers; ++i)
        ASSERT_NE(list.out.find("m" + std::to_string(i) + " "), std::string::npos) << "m" << i << " lost";
      for (const auto &entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".fwlib-tmp"), std::string::npos) << entry.path();
    }
  }
}

}  // namespace

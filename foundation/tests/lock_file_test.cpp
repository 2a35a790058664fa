// Locks between processes: the other process is a helper program started
// through the OS layer's process call, so the tests run the same on Windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fw_test_paths.h"
#include "foundation/os/os.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/lock_file.h"
#include "foundation/streams/streams.h"
#include "foundation/tests/support/test_support.h"

namespace {

bool exists(const std::string &p) { return std::filesystem::exists(p); }

int read_count(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  unsigned char b[4] = {};
  if (!in.read(reinterpret_cast<char *>(b), 4)) return -1;
  return static_cast<int>(fw::be::get_u32(b));
}

std::string in_quotes(const std::string &s) { return "\"" + s + "\""; }

// Another process opens `file` with `mode`, asks for the lock `state` and
// closes it again; its exit status is the lock's result (9: no open).
int other_locks(const std::string &file, int mode, int state) {
  return fw::test::run_program(FW_TEST_HELPER, {"lock", file, std::to_string(mode), std::to_string(state)}).status;
}

// The byte readers keep a shared lock on while counted (lock_file.cpp).
constexpr long long kReaderMarker = 1LL << 62;

// Whether another process holds a lock on the bytes of `path`.
bool held(const std::string &path, long long start, long long length) {
  int fd = rt_open_existing(path.c_str(), 0);
  if (fd < 0) return false;
  int r = rt_lock_conflict(fd, start, length);
  rt_close(fd);
  return r == 1;
}

// Windows frees the locks of a process that ended a moment after the end
// itself: wait until none is left on the reader marker or the lock file.
void wait_locks_freed(const std::string &data) {
  const std::string klk = data.substr(0, data.rfind('.')) + ".klk";
  for (int i = 0; i < 12000 && (held(data, kReaderMarker, 1) || held(klk, 0, 0)); ++i) rt_os_sleep_ms(5);
}

// Another process that takes a lock, says so, and holds it until told to go.
struct Holder {
  long pid = -1;
  bool dies = false;
  std::string data, go;
  bool start(const std::string &file, int mode, int state, bool die_holding = false) {
    dies = die_holding;
    data = file;
    std::string ready = file + ".ready";
    go = file + ".go";
    std::remove(ready.c_str());
    std::remove(go.c_str());
    std::string cmd = in_quotes(FW_TEST_HELPER) + " hold " + in_quotes(file) + " " + std::to_string(mode) + " " +
                      std::to_string(state) + " " + in_quotes(ready) + " " + in_quotes(go) + (dies ? " die" : "");
    rt_process_info info{};
    if (!rt_create_process(cmd.c_str(), nullptr, &info)) return false;
    pid = info.pid;
    // The helper renames its whole answer into place; on a loaded machine its
    // start may take long, so only a helper that never answers (a minute) fails.
    // Windows may show the new name a moment before it can be opened.
    std::string answer;
    for (int i = 0; i < 12000; ++i) {
      std::ifstream in(ready, std::ios::binary);
      if (in && std::getline(in, answer) && !answer.empty()) break;
      rt_os_sleep_ms(5);
    }
    if (answer != "y") ADD_FAILURE() << "the holder answered \"" << answer << "\"";
    return answer == "y";
  }
  void finish() {
    if (pid < 0) return;
    if (!dies) std::ofstream(go) << "go";
    rt_wait_process(pid);
    pid = -1;
    if (dies) wait_locks_freed(data);
  }
  ~Holder() { finish(); }
};

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
    data_ = dir_ + "/lib.lib";
    klk_ = dir_ + "/lib.klk";
    rlk_ = dir_ + "/lib.rlk";
    std::ofstream(data_) << "data";
    fw::streams::set_lock_timing({300, 20, 50});
  }
  void TearDown() override {
    fw::streams::reset_lock_timing();
  }
  cfile *open_lockfile(int access = CF_MODE_UPDATE) {
    return cf_open_disk(data_.c_str(), access | CF_MODE_LOCKABLE | CF_MODE_LOCKFILE);
  }
  fw::test::TempDir tmp_{"fwlock"};
  std::string dir_, data_, klk_, rlk_;
};

TEST_F(LockTest, ByteRangeTimeOutIsRecoverable) {
  Holder reader;
  ASSERT_TRUE(reader.start(data_, CF_MODE_READ | CF_MODE_LOCKABLE, FLO_READ));
  cfile *s = cf_open_disk(data_.c_str(), CF_MODE_UPDATE | CF_MODE_LOCKABLE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(cf_lock(s, LOCK_READ), 0);  // readers share
  EXPECT_EQ(cf_lock(s, LOCK_WRITE), 1);  // not had in time
  EXPECT_EQ(cf_error(s), 0);             // nothing pending: the caller may retry
  EXPECT_EQ(cf_lock(s, LOCK_QUERY), FLO_READ);
  reader.finish();
  EXPECT_EQ(cf_lock(s, LOCK_WRITE), 0);
  cf_close(s, 0);
}

TEST_F(LockTest, ByteRangeLockSurvivesClosingAnotherDescriptor) {
  cfile *s = cf_open_disk(data_.c_str(), CF_MODE_UPDATE | CF_MODE_LOCKABLE);
  ASSERT_EQ(cf_lock(s, LOCK_WRITE), 0);
  FILE *other = std::fopen(data_.c_str(), "rb");
  ASSERT_NE(other, nullptr);
  std::fclose(other);
  EXPECT_EQ(other_locks(data_, CF_MODE_READ | CF_MODE_LOCKABLE, FLO_READ), 1);
  cf_close(s, 0);
  EXPECT_EQ(other_locks(data_, CF_MODE_READ | CF_MODE_LOCKABLE, FLO_READ), 0);
}

TEST_F(LockTest, TwoReadersCountAndLeaveNoFiles) {
  cfile *a = open_lockfile(), *b = open_lockfile();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(cf_lock(a, LOCK_READ), 0);
  EXPECT_EQ(cf_lock(b, LOCK_READ), 0);
  EXPECT_EQ(read_count(rlk_), 2);
  EXPECT_FALSE(exists(klk_));
  EXPECT_EQ(cf_lock(a, LOCK_NONE), 0);
  EXPECT_EQ(read_count(rlk_), 1);
  EXPECT_EQ(cf_lock(b, LOCK_NONE), 0);
  EXPECT_FALSE(exists(rlk_));
  cf_close(a, 0);
  cf_close(b, 0);
}

TEST_F(LockTest, WriterWaitsOutItsBudgetWhileAReaderLives) {
  Holder reader;
  ASSERT_TRUE(reader.start(data_, CF_MODE_READ | CF_MODE_LOCKABLE | CF_MODE_LOCKFILE, FLO_READ));
  EXPECT_EQ(read_count(rlk_), 1);
  cfile *w = open_lockfile();
  EXPECT_EQ(cf_lock(w, LOCK_WRITE), 1);
  EXPECT_EQ(cf_error(w), 0);
  EXPECT_EQ(read_count(rlk_), 1);  // the reader's count as it was
  EXPECT_FALSE(exists(klk_));
  reader.finish();
  EXPECT_FALSE(exists(rlk_));
  EXPECT_EQ(cf_lock(w, LOCK_WRITE), 0);
  EXPECT_TRUE(exists(klk_));  // a writer owns the lock file
  cf_close(w, 0);
  EXPECT_FALSE(exists(klk_));  // closing the writer deletes it
}

TEST_F(LockTest, WriterExcludesOtherProcessesAndLowersToRead) {
  cfile *w = open_lockfile();
  ASSERT_EQ(cf_lock(w, LOCK_WRITE), 0);
  auto child_read = [&] { return other_locks(data_, CF_MODE_READ | CF_MODE_LOCKABLE | CF_MODE_LOCKFILE, FLO_READ); };
  EXPECT_EQ(child_read(), 1);  // timed out behind the writer
  EXPECT_EQ(cf_lock(w, LOCK_POP), 0);  // write to none
  ASSERT_EQ(cf_lock(w, LOCK_READ), 0);
  ASSERT_EQ(cf_lock(w, LOCK_WRITE), 0);  // read to write
  EXPECT_FALSE(exists(rlk_));
  EXPECT_EQ(cf_lock(w, LOCK_POP), 0);  // write to read
  EXPECT_EQ(read_count(rlk_), 1);
  EXPECT_FALSE(exists(klk_));
  EXPECT_EQ(child_read(), 0);  // readers share again
  cf_close(w, 0);
  EXPECT_FALSE(exists(rlk_));
}

TEST_F(LockTest, StaleLockFileOfADeadWriterIsRemoved) {
  Holder dead;
  ASSERT_TRUE(dead.start(data_, CF_MODE_UPDATE | CF_MODE_LOCKABLE | CF_MODE_LOCKFILE, FLO_WRITE, true));
  dead.finish();
  ASSERT_TRUE(exists(klk_));  // left behind
  cfile *s = open_lockfile();
  EXPECT_EQ(cf_lock(s, LOCK_READ), 0);
  EXPECT_EQ(read_count(rlk_), 1);
  cf_close(s, 0);
  EXPECT_FALSE(exists(klk_));

  std::ofstream(klk_) << "";  // a lock file nobody holds at all
  cfile *t = open_lockfile();
  EXPECT_EQ(cf_lock(t, LOCK_WRITE), 0);
  cf_close(t, 0);
}

TEST_F(LockTest, CountOfADeadReaderIsCorrected) {
  Holder dead;
  ASSERT_TRUE(dead.start(data_, CF_MODE_READ | CF_MODE_LOCKABLE | CF_MODE_LOCKFILE, FLO_READ, true));
  dead.finish();
  ASSERT_EQ(read_count(rlk_), 1);
  Holder live;
  ASSERT_TRUE(live.start(data_, CF_MODE_READ | CF_MODE_LOCKABLE | CF_MODE_LOCKFILE, FLO_READ));
  EXPECT_EQ(read_count(rlk_), 1);  // the next reader corrected the count
  cfile *w = open_lockfile();
  EXPECT_EQ(cf_lock(w, LOCK_WRITE), 1);  // a live reader still counts
  live.finish();
  EXPECT_EQ(cf_lock(w, LOCK_WRITE), 0);
  EXPECT_FALSE(exists(rlk_));
  cf_close(w, 0);
}

TEST_F(LockTest, DeadReaderDoesNotBlockAWriter) {
  Holder dead;
  ASSERT_TRUE(dead.start(data_, CF_MODE_READ | CF_MODE_LOCKABLE | CF_MODE_LOCKFILE, FLO_READ, true));
  dead.finish();
  ASSERT_EQ(read_count(rlk_), 1);
  cfile *w = open_lockfile();
  EXPECT_EQ(cf_lock(w, LOCK_WRITE), 0);
  EXPECT_FALSE(exists(rlk_));
  cf_close(w, 0);
}

TEST_F(LockTest, HandleChecks) {
  FILE *f = nullptr;
  file_lock *fl = flock_open(&f, data_.c_str(), RT_FOPEN_RB, 1);
  ASSERT_NE(fl, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(flock_state(fl), FLO_NONE);
  EXPECT_EQ(flock_set(fl, FLO_NONE), 0);
  EXPECT_DEATH(flock_set(fl, 3), "FLO_NONE <= op && op <= FLO_WRITE.*smflock");
  EXPECT_DEATH(flock_set(nullptr, 1), "fl != NULL && FL->magic == FL_MAGIC");
  EXPECT_EQ(flock_close(fl), 0);
  EXPECT_EQ(flock_open(&f, (dir_ + "/none.lib").c_str(), RT_FOPEN_RB, 0), nullptr);
  EXPECT_EQ(f, nullptr);
}

}  // namespace

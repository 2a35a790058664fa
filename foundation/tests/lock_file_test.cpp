#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/os/os.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/lock_file.h"
#include "foundation/streams/streams.h"

namespace {

bool exists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

int read_count(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  unsigned char b[4] = {};
  if (!in.read(reinterpret_cast<char *>(b), 4)) return -1;
  return static_cast<int>(fw::be::get_u32(b));
}

// Runs `body` in a child process and returns its exit status.
template <class F>
int in_child(F body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// A child that takes a lock, tells the parent, and holds it until told to go.
struct Holder {
  pid_t pid = -1;
  int to_child = -1;
  bool dies = false;
  bool start(const std::string &file, int mode, int state, bool die_holding = false) {
    dies = die_holding;
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(up[0]);
      close(down[1]);
      cfile *s = cf_open_disk(file.c_str(), mode);
      char ok = (s && cf_lock(s, state == FLO_WRITE ? LOCK_WRITE : LOCK_READ) == 0) ? 'y' : 'n';
      ssize_t w = write(up[1], &ok, 1);
      (void)w;
      if (die_holding) _exit(0);  // no release, no close: as if killed
      char c;
      ssize_t r = read(down[0], &c, 1);
      (void)r;
      if (s) cf_close(s, 0);
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    to_child = down[1];
    char ok = 'n';
    ssize_t r = read(up[0], &ok, 1);
    close(up[0]);
    return r == 1 && ok == 'y';
  }
  void finish() {
    if (to_child >= 0) {
      char c = 'x';
      if (!dies) {  // a child that died holding its lock has no reader left
        ssize_t w = write(to_child, &c, 1);
        (void)w;
      }
      close(to_child);
      to_child = -1;
    }
    if (pid > 0) waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~Holder() { finish(); }
};

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/fwlock-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    data_ = dir_ + "/lib.lib";
    klk_ = dir_ + "/lib.klk";
    rlk_ = dir_ + "/lib.rlk";
    std::ofstream(data_) << "data";
    fw::streams::set_lock_timing({300, 20, 50});
  }
  void TearDown() override {
    fw::streams::reset_lock_timing();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  cfile *open_lockfile(int access = CF_MODE_UPDATE) {
    return cf_open_disk(data_.c_str(), access | CF_MODE_LOCKABLE | CF_MODE_LOCKFILE);
  }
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
  EXPECT_EQ(in_child([&] {
              cfile *c = cf_open_disk(data_.c_str(), CF_MODE_READ | CF_MODE_LOCKABLE);
              return c ? cf_lock(c, LOCK_READ) : 9;
            }),
            1);
  cf_close(s, 0);
  EXPECT_EQ(in_child([&] {
              cfile *c = cf_open_disk(data_.c_str(), CF_MODE_READ | CF_MODE_LOCKABLE);
              return c ? cf_lock(c, LOCK_READ) : 9;
            }),
            0);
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
  auto child_read = [&] {
    cfile *c = open_lockfile(CF_MODE_READ);
    int r = c ? cf_lock(c, LOCK_READ) : 9;
    if (c) cf_close(c, 0);
    return r;
  };
  EXPECT_EQ(in_child(child_read), 1);  // timed out behind the writer
  EXPECT_EQ(cf_lock(w, LOCK_POP), 0);  // write to none
  ASSERT_EQ(cf_lock(w, LOCK_READ), 0);
  ASSERT_EQ(cf_lock(w, LOCK_WRITE), 0);  // read to write
  EXPECT_FALSE(exists(rlk_));
  EXPECT_EQ(cf_lock(w, LOCK_POP), 0);  // write to read
  EXPECT_EQ(read_count(rlk_), 1);
  EXPECT_FALSE(exists(klk_));
  EXPECT_EQ(in_child(child_read), 0);  // readers share again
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

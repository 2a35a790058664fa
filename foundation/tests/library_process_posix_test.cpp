// Two processes reading and writing one library through the lock layer.
// POSIX only for now: the second process is a fork of the test.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/library/library.h"
#include "foundation/streams/lock_file.h"

namespace {

namespace fs = std::filesystem;

std::string expected(const std::string &name) {
  std::string s = name + ":";
  const int n = static_cast<int>(name.size()) * 300;
  for (int k = 0; k < n; ++k) s.push_back(static_cast<char>('a' + (k + name.size()) % 26));
  return s;
}

int put(klib *lib, const std::string &name, const std::string &data) {
  cfile *m = cf_open_memory();
  cf_write(m, data.data(), static_cast<int>(data.size()));
  cf_seek(m, 0, SEEK_SET);
  int r = lib_put_member(lib, name.c_str(), m);
  cf_close(m, 0);
  return r;
}

bool get(klib *lib, const std::string &name, std::string *out) {
  lib_member_stream *ms = lib_open_member(lib, name.c_str(), 0, -1);
  if (!ms) return false;
  out->assign(static_cast<size_t>(cf_size(&ms->hdr)), '\0');
  int n = out->empty() ? 0 : cf_read(&ms->hdr, out->data(), static_cast<int>(out->size()));
  cf_close(&ms->hdr, 0);
  return n == static_cast<int>(out->size());
}

class LibraryProcesses : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    fw::library::reset();
    lib8_register();
    fw::streams::set_lock_timing({20000, 2, 2});  // short retry steps, the usual budget
    path = fs::temp_directory_path() / ("fw-libproc-" + std::to_string(getpid()) + "-" + std::to_string(GetParam()));
    fs::remove(path);
    lib_error_info e{};
    klib *lib = lib_open_path(path.c_str(), CF_MODE_CREATE | GetParam(), &e);
    ASSERT_NE(lib, nullptr);
    lib_release(lib);
  }
  void TearDown() override {
    fw::library::reset();
    fw::streams::reset_lock_timing();
    fs::remove(path);
  }
  fs::path path;
};

// The writer adds and replaces members while the reader lists and reads
// them: every member the reader sees is complete, and after the writer's
// last commit the reader sees its last member at once.
TEST_P(LibraryProcesses, ReaderNeverSeesAHalfWrittenDirectory) {
  constexpr int kMembers = 25;
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(done[0]);
    fw::library::reset();
    lib8_register();
    lib_error_info e{};
    klib *lib = lib_open_path(path.c_str(), CF_MODE_UPDATE, &e);
    int bad = lib ? 0 : 1;
    for (int i = 0; i < kMembers && !bad; ++i) {
      const std::string name = "m" + std::to_string(i);
      bad |= put(lib, name, expected(name)) != 0;
      if (i % 3 == 0) bad |= put(lib, "m0", expected("m0")) != 0;  // replace an existing one
      if (i % 4 == 1) bad |= lib_delete_member(lib, ("m" + std::to_string(i - 1)).c_str()) != 0 ||
                             put(lib, "m" + std::to_string(i - 1), expected("m" + std::to_string(i - 1))) != 0;
    }
    bad |= put(lib, "last", expected("last")) != 0;
    char c = bad ? 'n' : 'y';
    ssize_t w = write(done[1], &c, 1);
    (void)w;
    _exit(bad);
  }
  close(done[1]);
  lib_error_info e{};
  klib *lib = lib_open_path(path.c_str(), CF_MODE_READ, &e);
  ASSERT_NE(lib, nullptr);
  int rounds = 0, checked = 0;
  char c = 0;
  for (bool finished = false; !finished;) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(done[0], &set);
    timeval tv{0, 0};
    finished = select(done[0] + 1, &set, nullptr, nullptr, &tv) > 0;
    if (finished) { ASSERT_EQ(read(done[0], &c, 1), 1); }
    keiter *it = lib_keiter_new(lib, -1);
    ASSERT_NE(it, nullptr) << lib->error.code;
    std::vector<std::string> names;
    while (lib_member_entry *m = lib_keiter_next(it)) names.push_back(m->name);
    lib_keiter_free(it);
    for (const std::string &n : names) {
      std::string got;
      if (!get(lib, n, &got)) {
        // Deleted between the listing and the read: only "no such member" is allowed.
        lib_error_info err{};
        ASSERT_EQ(lib_get_error(lib, &err), LIB_ERR_NOENTRY) << n;
        continue;
      }
      ASSERT_EQ(got, expected(n)) << n;
      ++checked;
    }
    ++rounds;
  }
  EXPECT_EQ(c, 'y');
  std::string got;
  ASSERT_TRUE(get(lib, "last", &got));
  EXPECT_EQ(got, expected("last"));
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(checked, 0);
  lib_release(lib);
}

INSTANTIATE_TEST_SUITE_P(LockModes, LibraryProcesses, ::testing::Values(0, CF_MODE_LOCKFILE),
                         [](const auto &info) { return info.param ? "LockFiles" : "RangeLocks"; });

}  // namespace

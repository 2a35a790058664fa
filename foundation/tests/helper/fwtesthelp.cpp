// A small program the foundation tests start as another process, through the
// OS layer's process call, where POSIX tests would fork:
//   lock <file> <mode> <state>      opens a stream, locks it, closes it;
//                                   exits with the lock's result (9: no open)
//   hold <file> <mode> <state> <ready> <go> [die]
//                                   locks, writes 'y' or 'n' to <ready>, then
//                                   holds the lock until <go> exists; with
//                                   "die" ends at once as if killed
//   rawlock <file> <state>          rt_lock_file on a plain open (0 taken,
//                                   1 refused, 3 no open)
//   tmpdir <out>                    makes a temporary name, creates the file and
//                                   writes the private directory's name to <out>
//   cancel                          sm_cancel
//   exit <n>                        exits with status n
//   args <out> <argument>...        writes each argument to <out>, one a line
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/os/os.h"
#include "foundation/streams/lock_file.h"
#include "foundation/streams/streams.h"
#include "tools/common/tool_usage.h"

namespace {

bool exists(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The answer goes to a temporary name and is renamed into place whole: the
// tests read the file as soon as it exists.
void write_text(const char *path, const std::string &text) {
  std::string part = std::string(path) + ".part";
  if (FILE *f = std::fopen(part.c_str(), "wb")) {
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) == 0 && ok) rt_rename(part.c_str(), path);
  }
}

int lock_code(int state) { return state == FLO_WRITE ? LOCK_WRITE : state == FLO_READ ? LOCK_READ : LOCK_NONE; }

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage("usage: fwtesthelp COMMAND ARGUMENTS\nA helper the foundation tests start as a second process (locks, streams); the\ncommands are listed at the top of foundation/tests/helper/fwtesthelp.cpp.\n");
  if (argc < 2) return 64;
  // The same short waits as the tests themselves use.
  fw::streams::set_lock_timing({300, 20, 50});
  const std::string cmd = argv[1];
  if (cmd == "lock" && argc == 5) {
    cfile *s = cf_open_disk(argv[2], std::atoi(argv[3]));
    if (!s) return 9;
    int r = cf_lock(s, lock_code(std::atoi(argv[4])));
    cf_close(s, 0);
    return r < 0 ? 8 : r;
  }
  if (cmd == "hold" && argc >= 7) {
    cfile *s = cf_open_disk(argv[2], std::atoi(argv[3]));
    int open_errno = errno;
    int r = s ? cf_lock(s, lock_code(std::atoi(argv[4]))) : -2;
    // 'y', or 'n' and why: the lock's result and errno, for the test's message.
    write_text(argv[5], r == 0 ? std::string("y")
                               : "n " + std::to_string(r) + " " + std::to_string(s ? errno : open_errno));
    if (argc > 7 && std::strcmp(argv[7], "die") == 0) std::_Exit(0);  // no release, no close
    // Held until told to go; the bound (ten minutes) only ends a helper whose test died.
    for (int i = 0; i < 120000 && !exists(argv[6]); ++i) rt_os_sleep_ms(5);
    if (s) cf_close(s, 0);
    return 0;
  }
  if (cmd == "rawlock" && argc == 4) {
    FILE *f = rt_fopen(argv[2], RT_FOPEN_RPB);
    if (!f) return 3;
    int r = rt_lock_file(fileno(f), std::atoi(argv[3]), 0) == 0 ? 0 : 1;
    rt_fclose(f);
    return r;
  }
  if (cmd == "tmpdir" && argc == 3) {
    const char *n = sm_tmpnam();
    if (!n) return 1;
    int fd = rt_create_exclusive(n);
    if (fd >= 0) rt_close(fd);
    write_text(argv[2], fw::os::temp_dir());
    return 0;
  }
  if (cmd == "cancel") sm_cancel();
  if (cmd == "exit" && argc == 3) return std::atoi(argv[2]);
  if (cmd == "args" && argc >= 3) {
    std::string all;
    for (int i = 3; i < argc; ++i) all += std::string(argv[i]) + "\n";
    write_text(argv[2], all);
    return 0;
  }
  return 64;
}

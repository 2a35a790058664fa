// Running commands, starting processes, sleeping and the tick count, POSIX.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/hooks/presentation.h"
#include "foundation/os/os.h"
#include "foundation/os/os_internal.h"
#include "foundation/os/os_state.h"

namespace {
// The OS layer's state (os_state.h).
fw::os::State &os_state() { return fw::os::state(); }
}  // namespace

// Handed to each posix_spawnp call below, so a started program inherits this process's environment
// as it stands at that moment.
extern char **environ;

namespace {

// Splits a command line into words: blanks separate, double quotes group,
// and a backslash before a double quote makes it literal.
std::vector<std::string> split_command(const char *command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (const char *p = command; *p; ++p) {
    char c = *p;
    // A backslash is special only here; elsewhere it stays in the word. An escaped quote does not
    // group: say \"hi there\" gives three words, say, "hi and there", the last two keeping their
    // quote marks.
    if (c == '\\' && p[1] == '"') {
      word += '"';
      in_word = true;
      ++p;
    } else if (c == '"') {
      quoted = !quoted;
      // Marks a word even if nothing follows, so "" yields an empty argument instead of vanishing.
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  // An unclosed quote is no error: the rest of the line, blanks included, becomes the last word.
  if (in_word) words.push_back(word);
  return words;
}

// Collects processes that sm_launch started and that have ended since.
void reap_launched() {
  auto &v = os_state().process.launched;
  // With WNOHANG, waitpid gives 0 while a child still runs, and only those stay listed. Waiting on
  // listed ids alone leaves the exit statuses of other children for rt_wait_process.
  v.erase(std::remove_if(v.begin(), v.end(),
                         [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
          v.end());
}

}  // namespace

namespace fw::os::detail {
void reset_process() {
  reap_launched();
  os_state().process.display_held = 1;
}
}  // namespace fw::os::detail

extern "C" {

int rt_os_run_command(const char *command) {
  if (!command) return -1;
  int status = std::system(command);
  if (status == -1) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

void rt_os_sleep_ms(int ms) {
  if (ms <= 0) return;
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  // The remainder keeps tv_nsec below one second: 1500 ms becomes 1 s and 500000000 ns.
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  // An interrupted nanosleep stores the time left in ts, so each retry sleeps only the rest.
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
  }
}

// The command line is run as a program with arguments, never through a shell,
// as the system's own process creation does. (The 32-bit Windows build retries
// with file-system redirection switched off; nothing like it exists here.)
int rt_create_process(const char *command, const void *startup, rt_process_info *info) {
  if (!command) return 0;
  std::vector<std::string> words = split_command(command);
  if (words.empty()) {
    errno = ENOENT;
    return 0;
  }
  std::vector<char *> argv;
  // The pointers lead into the strings of words, which must stay unchanged until the spawn
  // returns.
  for (auto &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    // posix_spawnp returns its error number, so it is copied to errno for the caller.
    errno = rc;
    return 0;
  }
  if (info) info->pid = pid;
  return 1;
}

int rt_wait_process(long pid) {
  int status;
  pid_t r;
  while ((r = waitpid(static_cast<pid_t>(pid), &status, 0)) == -1 && errno == EINTR) {
  }
  if (r == -1) return -1;
  // A child ended by a signal has no exit status and gives -1, as a failed wait does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long rt_process_id(void) { return static_cast<long>(getpid()); }

int rt_run_program(const char *const *argv) {
  if (!argv || !argv[0] || !*argv[0]) return -1;
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char *const *>(argv), environ);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return rt_wait_process(pid);
}

int rt_run_program_output(const char *const *argv, const char *output) {
  if (!argv || !argv[0] || !*argv[0] || !output || !*output) return -1;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  pid_t pid;
  // The child opens the file as its descriptor 1; an existing name or a link makes the whole start
  // fail.
  int rc = posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  // Must follow the open: descriptor 2 then shares its file offset, so the two outputs do not
  // overwrite each other.
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (rc == 0) rc = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char *const *>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return rt_wait_process(pid);
}

int sm_launch(const char *command) {
  // Nobody waits for launched programs, so each launch first collects those that have ended.
  reap_launched();
  rt_process_info info{};
  if (!rt_create_process(command, nullptr, &info)) return -1;
  os_state().process.launched.push_back(static_cast<pid_t>(info.pid));
  return 0;
}

int rt_system(const char *command) {
  return pi_io_call(PI_IO_SPAWN, os_state().process.display_held, const_cast<char *>(command));
}

void rt_driver_sleep(int n) { pi_io_call(PI_IO_SLEEP, 0, &n); }

uint32_t rt_tick_count(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Computed in 64 bits, then cut to 32: the count wraps after about 49.7 days, so compare ticks
  // by unsigned subtraction.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                               static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void rt_set_display_held(int held) { os_state().process.display_held = held ? 1 : 0; }

}

// The user and account names, the code page and the terminal test, POSIX.
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "foundation/os/os.h"
#include "foundation/os/os_internal.h"

namespace {
// The name of the process's effective user, empty when there is none.
std::string effective_user() {
  struct passwd pw, *found = nullptr;
  char buf[1024];
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) != 0 || !found || !found->pw_name) return "";
  return found->pw_name;
}
}  // namespace

namespace fw::os::detail {
bool system_user_name(char *out, size_t size) {
  std::string name = effective_user();
  if (name.empty() || name.size() >= size) return false;  // does not fit the cache
  std::memcpy(out, name.c_str(), name.size() + 1);
  return true;
}
std::string system_account_name() { return effective_user(); }
}  // namespace fw::os::detail

extern "C" {
// This system has no ANSI code page; the Western European page stands in.
int rt_ansi_code_page(void) { return 1252; }
int rt_stdin_is_terminal(void) { return isatty(STDIN_FILENO) ? 1 : 0; }
}

#include <fcntl.h>
#include <sys/random.h>

#include <cerrno>

extern "C" int rt_random_bytes(void *buffer, size_t count) {
  auto *p = static_cast<unsigned char *>(buffer);
  while (count > 0) {
    ssize_t n = getrandom(p, count, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    count -= size_t(n);
  }
  if (count == 0) return 0;
  // Kernels without getrandom: the device it reads.
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  while (count > 0) {
    ssize_t n = read(fd, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    count -= size_t(n);
  }
  close(fd);
  return count == 0 ? 0 : -1;
}

// Running commands and sleeping, POSIX.
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

#include "foundation/os/os.h"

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
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
  }
}

}

// The test's file times, POSIX: the last write (no creation time can be set).
#include <sys/time.h>

#include "app/tests/file_times.h"

namespace fwapp {
int set_file_time(const std::string &path, std::time_t t) {
  struct timeval tv[2] = {{t, 0}, {t, 0}};
  return utimes(path.c_str(), tv) == 0 ? 0 : -1;
}
}  // namespace fwapp

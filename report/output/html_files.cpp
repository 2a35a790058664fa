// Side files of the HTML driver: created new, never over an existing file.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "report/output/html_driver.h"

extern "C" FILE *rwd_html_create_new(const char *path) {
  if (!path || !*path) return nullptr;
#ifdef _WIN32
  const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  FILE *f = _fdopen(fd, "wb");
  if (!f) _close(fd);
  return f;
#else
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  FILE *f = ::fdopen(fd, "wb");
  if (!f) ::close(fd);
  return f;
#endif
}

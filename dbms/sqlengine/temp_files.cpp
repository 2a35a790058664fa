// Temporary names and scratch files.
//
// A scratch file is created with a create-only open, so a name that another
// process (or an attacker) took between naming and opening is never reused:
// the engine asks for another name instead.
#include "dbms/sqlengine/temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dbms/sqlengine/trn_internal.h"
#include "foundation/memory.h"

namespace {

// PENDING: use the OS layer's sm_tmpnam (temporary names) and rt_fopen (shared
// opening) once they are in; this private stand-in covers only what the
// engine's scratch files need.
const char *os_tmpnam() {
  static char name[256];
  static unsigned counter = 0;
  const char *dir = std::getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  unsigned long mix = (unsigned long)std::time(nullptr) ^ ((unsigned long)getpid() << 16) ^
                      (unsigned long)(uintptr_t)&counter;
  ++counter;
  std::snprintf(name, sizeof name, "%s/trn%lx_%u", dir, mix & 0xffffffUL, counter);
  return name;
}

}  // namespace

char *trn_tmp_name(char *buffer) {
  const char *name = os_tmpnam();
  if (!name || !*name) return nullptr;
  if (buffer) {
    std::strcpy(buffer, name);
    return buffer;
  }
  trn_engine &e = trn_state();
  sm_ffree(e.tmp_name_copy);
  e.tmp_name_copy = sm_strdup(name);
  return e.tmp_name_copy;
}

FILE *trn_tmp_create(char *name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!trn_tmp_name(name)) return nullptr;
    int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE *fp = ::fdopen(fd, "w+b");
    if (!fp) {
      ::close(fd);
      ::unlink(name);
      return nullptr;
    }
    return fp;
  }
  return nullptr;
}

void trn_file_remove(const char *name) {
  if (name && *name) std::remove(name);
}

// Temporary names and scratch files.
//
// A scratch file is created with a create-only open, so a name that was taken
// between naming and opening is never reused: the engine asks for another
// name instead. Names come from the OS layer's private temporary directory.
#include "dbms/sqlengine/temp_files.h"

#include <cerrno>
#include <cstring>

#include "dbms/sqlengine/trn_internal.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"

char *trn_tmp_name(char *buffer) {
  const char *name = sm_tmpnam();
  if (!name || !*name || std::strlen(name) >= 256) return nullptr;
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
    int fd = rt_create_exclusive(name);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    rt_close(fd);
    // The file is ours now; open it for reading and writing.
    FILE *fp = rt_fopen(name, RT_FOPEN_RPB);
    if (!fp) sm_file_remove(name);
    return fp;
  }
  return nullptr;
}

void trn_file_remove(const char *name) {
  if (name && *name) sm_file_remove(name);
}

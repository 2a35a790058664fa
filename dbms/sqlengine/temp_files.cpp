// Temporary names and scratch files.
//
// A scratch file is created with a create-only open, so a name that another
// process (or an attacker) took between naming and opening is never reused:
// the engine asks for another name instead.
#include "dbms/sqlengine/temp_files.h"

#include <cerrno>
#include <cstring>

#include "dbms/sqlengine/trn_internal.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"

namespace {
constexpr size_t kNameSize = 256;  // the callers' name buffers
}  // namespace

char *trn_tmp_name(char *buffer) {
  const char *name = sm_tmpnam();
  if (!name || !*name || std::strlen(name) >= kNameSize) return nullptr;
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
    if (FILE *fp = rt_fcreate_new(name)) return fp;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

void trn_file_remove(const char *name) {
  if (name && *name) std::remove(name);
}

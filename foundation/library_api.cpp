// Library open and close API.
#include "foundation/library.h"

#include <cstdio>
#include <string>

#include "foundation/os/os.h"
#include "foundation/setup.h"

extern "C" {
// PENDING: library containers (sm_l_open_syslib searches the path and opens the
// system library; lib6/lib8 register the format openers). Until they land the
// system library is only looked for in SMBASE, the start directory and
// FW_SHARE (the build's run-time folder), and is reported when missing.
int sm_l_open_syslib(const char *name) {
  const char *dirs[] = {sm_getenv("SMBASE"), sm_getenv("FW_SHARE"), "."};
  for (const char *d : dirs) {
    if (!d || !*d) continue;
    std::string path = std::string(d) + "/" + name;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
      return 0;
    }
  }
  sm_err_print("Error: library ", 0);
  sm_err_print(name, 0);
  sm_err_print(" could not be opened.", 1);
  return -1;
}
int sm_l_close_all(void) { return 0; }
// PENDING: library containers (sm_l_open reads the library's header and
// member table); until they land a library that exists is taken as opened.
int sm_l_open(const char *name) {
  std::FILE *f = name ? std::fopen(name, "rb") : nullptr;
  if (!f) return -1;
  std::fclose(f);
  return 0;
}
int lib6_register(void) { return 0; }
int lib8_register(void) { return 0; }
}

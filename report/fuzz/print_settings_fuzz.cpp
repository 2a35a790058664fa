// Fuzz target: the printer settings file, every key read from it as the
// start-up reads them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "report/viewer/print.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = std::tmpfile();
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  const char *keys[] = {"DRIVER",     "DEVICEFILE",  "SPOOL_FILE",   "SPOOL_COMMAND", "PAPER_SIZE",
                        "CUSTOM_PAPER_SIZE", "LEFTMARGIN", "RIGHTMARGIN", "TOPMARGIN",   "BOTTOMMARGIN",
                        "ORIENTATION", "DUPLEX",      "PIPE_OUTPUT",  "SAVE_SETTINGS_ON_EXIT"};
  std::string value;
  for (const char *key : keys) fw::report::print_settings_value(f, key, &value);
  std::fclose(f);
  return 0;
}

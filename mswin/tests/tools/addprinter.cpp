// addprinter NAME PORT: a PostScript printer in the Wine prefix on PORT (a
// file path: each job is copied there), made the default printer, for the
// tests that print from the window program. Status 0, or 1 with the step
// that failed on standard error.
#include <cstdio>
#include <string>

#include "mswin/tests/tools/wine_printer.h"
#include "tools/common/tool_usage.h"

int main(int argc, char **argv) {
  const char *usage = "usage: addprinter NAME PORT\n  adds a PostScript printer on PORT and makes it the default\n";
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(usage);
  if (argc != 3) return fw::tools::wrong_use(usage);
  std::string step;
  if (!fw::wine_printer::add(argv[1], argv[2], &step)) {
    std::fprintf(stderr, "addprinter: %s failed\n", step.c_str());
    return 1;
  }
  return 0;
}

// addprinter NAME PORT: a PostScript printer in the Wine prefix on PORT (a
// file path: each job is copied there), made the default printer, for the
// tests that print from the window program. Status 0, or 1 with the step
// that failed on standard error.
#include <cstdio>
#include <string>

#include "mswin/tests/tools/wine_printer.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: addprinter NAME PORT\n");
    return 2;
  }
  std::string step;
  if (!fw::wine_printer::add(argv[1], argv[2], &step)) {
    std::fprintf(stderr, "addprinter: %s failed\n", step.c_str());
    return 1;
  }
  return 0;
}

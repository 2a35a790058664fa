// The command line every tool shares: "--help" prints the usage on standard
// output and ends with status 0; a wrong use prints it on standard error and
// ends with status 2.
#pragma once

#include <cstdio>
#include <cstring>

namespace fw::tools {

inline bool asks_for_help(int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

inline int show_usage(const char *text) {
  std::fputs(text, stdout);
  return 0;
}

inline int wrong_use(const char *text) {
  std::fputs(text, stderr);
  return 2;
}

}  // namespace fw::tools

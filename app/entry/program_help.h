// The program's own answers to "--help" and "--version", given before start-up
// so that they need no setting.
#pragma once

#include <cstdio>
#include <cstring>

#ifndef FW_VERSION
#define FW_VERSION "unknown"
#endif

namespace fw::entry {

constexpr const char *kHelp =
    "usage: formwork [SCREEN]   runs the application from its first screen SCREEN (--version: the version)\n"
    "  SMVARS=build/share/smvars.bin the setup file; TERM=xterm the terminal (xterm, vt100, linux ...)\n"
    "  SMFLIBS=demo.lib the application's libraries; SMPATH=dir1;dir2 the directories searched for files\n";

// Prints the help or the version when the only argument asks for it; -1 otherwise.
inline int answer_help(int argc, char **argv) {
  if (argc != 2 || !argv[1]) return -1;
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("formwork %s\n", FW_VERSION);
    return 0;
  }
  return -1;
}

}  // namespace fw::entry

// Program entry of the Windows build.
#include <windows.h>

#include <cstdlib>

#include "app/entry/program_help.h"
#include "foundation/startup/startup.h"

// Starts the Windows program: a help or version request is answered first, otherwise rt_win_entry
// takes over.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  int answered = fw::entry::answer_help(__argc, __argv);
  if (answered >= 0) return answered;
  return rt_win_entry(instance, previous, command_line, show);
}

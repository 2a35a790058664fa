// Program entry of the Windows build.
#include <windows.h>

#include "foundation/startup/startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  return rt_win_entry(instance, previous, command_line, show);
}

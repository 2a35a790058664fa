// Program entry of the Windows console program: the character display in a
// console window, with no window driver.
#include "app/entry/program_help.h"
#include "foundation/startup/startup.h"

int main(int argc, char **argv) {
  int answered = fw::entry::answer_help(argc, argv);
  if (answered >= 0) return answered;
  return rt_console_entry(argc, argv);
}

// Program entry of the POSIX build.
#include "app/entry/program_help.h"
#include "foundation/startup/startup.h"

int main(int argc, char **argv) {
  int answered = fw::entry::answer_help(argc, argv);
  if (answered >= 0) return answered;
  return rt_main(argc, argv);
}

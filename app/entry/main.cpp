// Program entry of the POSIX build.
#include "foundation/startup/startup.h"

int main(int argc, char **argv) { return rt_main(argc, argv); }

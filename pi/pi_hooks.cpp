// Starting the presentation layer.
#include "pi/pi.h"

#include <cstring>

#include "display/terminal/term_driver.h"
#include "foundation/registers.h"
#include "screen/properties/props_app.h"

extern "C" {

// "-ini" or "/ini" followed by a file name chooses the initialisation file;
// both arguments are removed from the list.
void pi_take_ini_option(int *argc, char **argv) {
  for (int i = 1; i + 1 < *argc; ++i) {
    if (std::strcmp(argv[i], "-ini") != 0 && std::strcmp(argv[i], "/ini") != 0) continue;
    cfg_set_ini_name(argv[i + 1]);
    for (int j = i; j + 2 <= *argc; ++j) argv[j] = argv[j + 2];
    *argc -= 2;
    return;
  }
}

// Starts the presentation layer. No GUI driver is built into this engine
// yet, so the character display does the work: on POSIX terminals and
// Windows consoles the character terminal driver becomes the terminal hook.
int sm_pi_setup(int *argc, char ***argv) {
  // The application's argc and argv are the arguments as they came.
  if (argc && argv) prop_set_args(argc, argv);
  if (argc && argv && *argv) pi_take_ini_option(argc, *argv);
  if (!pi_io_hook) pi_io_hook = term_driver;
  return 0;
}

}

// The core's two hooks into the presentation layer.
#include "pi/pi.h"

#include <cstring>

#include "display/terminal/term_driver.h"
#include "foundation/os/os.h"
#include "foundation/startup/startup.h"

pi_io_fn pi_io_hook = nullptr;
pi_notify_fn pi_notify_hook = nullptr;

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

// Without a terminal driver, spawning and sleeping must still really happen:
// the library lock waits and the conversion programs rely on them.
static int pi_builtin_io(int code, int arg, void *data) {
  switch (code) {
    case PI_IO_SPAWN:
      return rt_os_run_command(static_cast<const char *>(data));
    case PI_IO_SLEEP:
      if (data) rt_os_sleep_ms(*static_cast<int *>(data));
      return 0;
    default:
      return 0;
  }
}

int pi_io_call(int code, int arg, void *data) {
  return pi_io_hook ? pi_io_hook(code, arg, data) : pi_builtin_io(code, arg, data);
}

// Starts the presentation layer. No GUI driver is built into this engine
// yet, so the character display does the work: on POSIX terminals and
// Windows consoles the character terminal driver becomes the terminal hook.
int sm_pi_setup(int *argc, char ***argv) {
  if (argc && argv && *argv) pi_take_ini_option(argc, *argv);
  if (!pi_io_hook) pi_io_hook = term_driver;
  return 0;
}

}

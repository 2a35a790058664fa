// The core's two hooks into the presentation layer.
#include "pi/pi.h"

#include "foundation/os/os.h"

pi_io_fn pi_io_hook = nullptr;
pi_notify_fn pi_notify_hook = nullptr;

extern "C" {

int pi_io_call(int code, int arg, void *data) {
  if (pi_io_hook) return pi_io_hook(code, arg, data);
  // Without a terminal driver, spawning and sleeping must still really happen:
  // the library lock waits and the conversion programs rely on them.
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

// PENDING: presentation interface set-up (sm_pi_setup installs the driver,
// the terminal hook and the notification hook); until it lands the character
// display runs without a presentation driver.
int sm_pi_setup(int *argc, char ***argv) { return 0; }

}

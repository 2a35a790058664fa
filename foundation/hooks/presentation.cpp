// The presentation hook slots, and what terminal I/O does without them.
#include "foundation/hooks/presentation.h"

#include "foundation/os/os.h"

term_driver_fn term_driver_hook = nullptr;
pi_notify_fn pi_notify_hook = nullptr;
term_refresh_fn term_refresh_hook = nullptr;
pi_help_item_mark pi_help_item = {0, nullptr, nullptr};

namespace {

// Without a terminal driver, spawning and sleeping must still really happen:
// the library lock waits and the conversion programs rely on them.
int builtin_io(int code, int arg, void *data) {
  switch (code) {
    case PI_IO_SPAWN:
      return rt_os_run_command(static_cast<const char *>(data));
    case PI_IO_SLEEP:
      if (data) rt_os_sleep_ms(*static_cast<int *>(data));
      return 0;
    case PI_IO_GETKEY:
    case PI_IO_GETKEY_RAW:
      return -1;  // no terminal: no key will ever come
    default:
      return 0;
  }
}

}  // namespace

extern "C" int pi_io_call(int code, int arg, void *data) {
  return term_driver_hook ? term_driver_hook(code, arg, data) : builtin_io(code, arg, data);
}

// Presentation interface: the hooks through which the core reaches the display.
#pragma once

extern "C" {

// Terminal I/O codes of pi_io_hook.
enum {
  PI_IO_START = 0,        // start the terminal
  PI_IO_END = 1,          // end the terminal
  PI_IO_AFTER_END = 3,    // after end; also a keyboard poll hint
  PI_IO_GETKEY = 4,       // get a key
  PI_IO_WAIT = 5,         // wait up to n tenths of a second for input
  PI_IO_BEFORE_START = 6, // before start-up
  PI_IO_CONTROL = 7,      // terminal control, sub-code as argument
  PI_IO_GETKEY_RAW = 8,   // get a key without occurrence-step translation
  PI_IO_FLUSH_INPUT = 9,  // empty the input queue
  PI_IO_SPAWN = 10,       // run a command line (data: text; arg: display held)
  PI_IO_SLEEP = 11        // sleep (data: pointer to an int of milliseconds)
};

typedef int (*pi_io_fn)(int code, int arg, void *data);
typedef int (*pi_notify_fn)(int code, int arg, void *data);

// Installed by sm_pi_setup; null until then.
extern pi_io_fn pi_io_hook;
extern pi_notify_fn pi_notify_hook;

// Calls the terminal hook, or the built-in fallback that can still run a
// command and sleep when no presentation layer is installed.
int pi_io_call(int code, int arg, void *data);

// Takes "-ini name" (or "/ini name") out of the arguments and sets the
// initialisation file name from it.
void pi_take_ini_option(int *argc, char **argv);

// Starts the presentation layer: driver, terminal hook, notification hook.
int sm_pi_setup(int *argc, char ***argv);

}

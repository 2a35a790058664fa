// The presentation hooks: how the core reaches the terminal and the
// presentation layer. The slots live here, below everything that calls them;
// the presentation interface fills them in when it starts (sm_pi_setup).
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

// Notification codes the core sends through pi_notify_hook (code, argument,
// data).
enum {
  PI_N_FRAME_PROP = 521,
  PI_N_SCREEN_COLORS = 772,
  PI_N_FIELD_ATTR = 1800,   // (occurrence or 0, {element, attribute, override flag})
  PI_N_FIELD_STATE = 1801,  // (0, element)
  PI_N_PROP_CHANGED = 3081, // (what changed, {kind, object})
  PI_N_FIELD_ADDED = 3328,
  PI_N_FIELD_REMOVED = 3329,
  PI_N_FIELD_UPDATE10 = 3336,
  PI_N_FIELD_HIDDEN = 3338,
  PI_N_LABEL_NEW = 3584,
  PI_N_LABEL_FREE = 3585,
  PI_N_LABEL_TEXT = 3586,
  PI_N_LABEL_RESIZE = 3587,
  PI_N_LABEL_REFRESH = 3588,
  PI_N_LABEL_MOVE = 3589,
  PI_N_BOX_NEW = 3840,
  PI_N_BOX_FREE = 3841,
  PI_N_BOX_UPDATE = 3842,
  PI_N_BOX_MOVE = 3843,
  PI_N_BOX_RESIZE = 3844,
  PI_N_BOX_RESTYLE = 3845,
  PI_N_BOX_HIDDEN = 3849,
  PI_N_DRV_FONT_SPEC = 4609,
  PI_N_TABDECK = 5376
};

typedef int (*pi_io_fn)(int code, int arg, void *data);
typedef int (*pi_notify_fn)(int code, int arg, void *data);

// Installed by sm_pi_setup; null until then.
extern pi_io_fn pi_io_hook;
extern pi_notify_fn pi_notify_hook;

// Calls the terminal hook, or the built-in fallback that can still run a
// command and sleep when no presentation layer is installed.
int pi_io_call(int code, int arg, void *data);

}

// Presentation interface: the layer between the core and one GUI driver.
// It owns no windows and makes no system calls: what it wants shown goes to
// the driver entry as ops (pi/pi_ops.h), what the user does comes back as
// keys and event packets in its input queue (pi/pi_queue.h). The hook slots
// it fills are declared with the foundation (foundation/hooks/presentation.h).
#pragma once

#include "foundation/hooks/presentation.h"
#include "pi/pi_ops.h"

extern "C" {

// Takes "-ini name" (or "/ini name") out of the arguments and sets the
// initialisation file name from it.
void pi_take_ini_option(int *argc, char **argv);

// Starts the presentation layer. Before anything else the setting
// FW_PI_DRIVER picks the driver: unset, the one a platform set-up installed;
// "model", the headless model driver; "none", no driver. FW_PI_TRACE (a file
// name) puts the op trace in front of the driver. Results: 0; -1 without a
// driver or when an index table cannot be made; a failed init op's code;
// PI_SETUP_BAD_SETTING when a setting names no driver or a trace that cannot
// be written (start-up then ends). Without a driver, or when its init fails,
// the character display stays the terminal.
int sm_pi_setup(int *argc, char ***argv);

// The driver entry and the driver's own context pointer.
void pi_set_driver_entry(pi_driver_entry entry);
pi_driver_entry pi_get_driver_entry(void);
void pi_set_driver_context(void *context);
void *pi_get_driver_context(void);
// Calls the driver entry; 0 without a driver.
int pi_driver_call(int op, int arg, void *data);

// Install a hook in the core's slot and return the one there before.
pi_notify_fn pi_install_notify_hook(pi_notify_fn hook);
pi_notify_fn pi_get_notify_hook(void);
term_driver_fn pi_install_io_hook(term_driver_fn hook);

// Asks the driver for its three key tables and puts those it has at the head
// of the core's key tables (main, "wordwrap", "optionmenu"); the count made.
int pi_load_key_tables(void);
// Help mode on (nonzero) or off: the driver's help hook goes into the core's
// help slot and back out.
int pi_help_quit_setup(int on);
// 1 insert mode, 2 overwrite, anything else only asks; the mode before
// (1 insert, 2 overwrite).
int pi_set_insert_mode(int mode);
// A text mapped through the core's input (direction 0) or output (1)
// character table, in a new buffer: a scratch buffer up to 254 characters,
// else the layer's growing buffer. Without a table, for another direction,
// for null (and when the buffer cannot grow) the text itself.
const char *pi_translate_text(int direction, const char *text);
// Hands a control string to the executive as its JCTL string.
int pi_exec_ctrl_string(const char *text);
// The screen-file extension (option string 0).
const char *pi_screen_extension(void);

// The one-shot flags for the next form record: hidden (data null) or not,
// and the second flag.
int pi_next_form_hidden(void *screen);
int pi_next_form_flag2(void);

}

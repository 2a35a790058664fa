// Setup variables: option strings, the second table of start-up settings,
// run-time options from setup files, the ini file's staged values and the
// terminal-type alternatives a value may hold.
#pragma once

#include <cstdio>

// Option string slots (sm_soption).
enum {
  SO_FEXTENSION = 0,
  SO_LPRINT = 1,
  SO_PATH = 2,
  SO_EDITOR = 3,
  SO_LDBLIBNAME = 4,
  SO_LDBNAME = 5,
  SO_VIEWER = 6,
  SO_STARTSCREEN = 7,
  SO_TPMONLIST = 8,
  SO_TPCLIPFILE = 9,
  SO_REXTENSION = 10,
  SO_RBHOST = 11,
  SO_RBPORT = 12,
  SO_RBCONFIG = 13,
  SO_JAVAFACTORY = 15,
  SO_JAVAEDITOR = 16,
  SO_JAVALIBRARY = 17,
  SO_JAVACOMPILE = 18,
  SO_COMPONENTPREFIX = 19,
  SO_IBMVJAVA = 20,
  SO_TPINIT = 21,
  SO_IBMWSADMIN = 22,
  SO_TRACE = 23
};
#define CFG_OPTION_SLOTS 24

// Slots of the second table: start-up settings, mostly dropped after start-up.
enum {
  SI_SETUP = 0,
  SI_TERM = 1,
  SI_MSGS = 2,
  SI_KEY = 3,
  SI_VIDEO = 4,
  SI_FLIBS = 5,
  SI_DICNAME = 6,
  SI_INICTRL = 7,  // packed control-string list: each string is followed by two key bytes
  SI_UNITS = 9,
  SI_SMMSGS = 10,
  SI_FMMSGS = 11,
  SI_KMMSGS = 12,
  SI_KXMSGS = 13,
  SI_UTMSGS = 14,
  SI_DMMSGS = 15,
  SI_TPMSGS = 16,
  SI_TPKIF = 17,
  SI_COLMAP = 18,
  SI_REM = 20,
  SI_VORLMODS = 21
};
#define CFG_SECOND_SLOTS 22

// Rows of the staged-value table; DAROZA, SMVARS and SMUSER have no slot and
// are read directly.
enum { CFG_ROW_DAROZA = 0, CFG_ROW_SMTERM = 1, CFG_ROW_SMVARS = 3, CFG_ROW_SMUSER = 4 };
#define CFG_STAGED_ROWS 22

#define CFG_RUN_OPTIONS 92  // run-time options 0-91 (sm_option)

// Messages of the terminal-type prompt.
#define SM_ENTERTERM 32768
#define SM_BADTERM 32774
#define SM_ENTERTERM1 32800

struct cfile;

extern "C" {
// Option strings 0-23: returns the previous value (in a scratch buffer, "" when
// empty) and stores a heap copy of `value`; null or "" clears the slot. Null
// for a slot out of range or when the copy cannot be made.
const char *sm_soption(int slot, const char *value);
// A variable through the installed getenv hook, else from the environment.
const char *sm_getenv(const char *name);
typedef const char *(*cfg_getenv_hook)(const char *name);
cfg_getenv_hook cfg_set_getenv_hook(cfg_getenv_hook hook);
// The installation base directory: staged DAROZA, environment DAROZA, else
// "\bovrand"; resolved on the first call.
const char *cfg_daroza(void);
// A value staged from the initialisation file for the given row, or null.
const char *cfg_staged_value(int row);
// Stages a copy of `value` (null clears the row); -1 when out of memory or
// the row does not exist.
int cfg_set_string_slot(int row, const char *value);

// The raw value of an option string (a multi-string), or null; unlike
// sm_soption it changes nothing.
const char *cfg_option_value(int slot);
// The raw multi-string of a second-table slot, or null.
const char *cfg_second_value(int slot);
// The second-table slot whose variable is `name` ("SMMSGS" ...), or -1.
int cfg_second_slot(const char *name);
// Terminal selection: the text of `value` that applies to the terminal type.
// With `no_prompt` zero the terminal type may be asked for. Null when none.
const char *cfg_term_value(const char *value, int no_prompt);
// Splits `text` at "|" and ";" and calls `fn` for each trimmed item; returns
// the last non-zero result of `fn`, else 0.
int cfg_split_list(char *text, int (*fn)(const char *item, void *data), void *data);

// Loads the setup variables once per process; `image` is a setup file in
// memory (`size` bytes) or null.
int cfg_load_setup(const void *image, long size);
// Reads every source in order; the result described with cfg_load_setup.
int cfg_read_setup(const void *image, long size);
// Reads one setup file from an open stream: 0, -5 damaged or not a setup
// file, -7 wrong version.
int cfg_read_setup_stream(struct cfile *stream);
// Reads one setup file found by name: as above, -1 when it cannot be opened.
int cfg_read_setup_file(const char *name);
// The name of the last setup file that was found damaged or of the wrong
// version (start-up names it when it gives up), or null.
const char *cfg_failed_setup_file(void);
// Opens the libraries of SMFLIBS, fixes the path, reads the colour file.
int cfg_apply_setup(void);
int cfg_drop_second_table(void);
int sm_load_init_vorl(void);
// 1 once the setup variables have been read.
int cfg_setup_loaded(void);
// The directory of the setup-variable file that was read, when its name had
// one; the file search looks there last. Null otherwise.
const char *cfg_setup_directory(void);
// The release string ("5.4").
const char *cfg_release(void);
// 1 while the terminal type came from the prompt during start-up.
int cfg_term_prompted(void);
// 1 when the window may close: no notification hook, or it answers 0.
int rt_gui_close_query(void);
// A string of an initialisation file (the engine's own is cfg_ini_name()):
// the value of `key` in `section`, or `def` when missing, cut to `size`
// bytes; the length stored. The Windows profile rules apply on every system.
int cfg_profile_string(const char *section, const char *key, const char *def, char *buffer, int size,
                       const char *file);

// What the setup sets going above the foundation, filled in at start-up:
// the script modules it lists, its colour file, and the character display's
// options, which a presentation layer turns off. Empty, each is skipped.
struct cfg_layer_hooks {
  int (*load_module)(const char *name);    // sm_vorlpublic: negative on failure
  int (*load_colours)(const char *file);   // colmap_load
  void (*display_options_off)(void);       // the display's option mask to 0
};
extern struct cfg_layer_hooks cfg_hooks;
}

namespace fw::setup {
// Frees every value and forgets the once-per-process state; tests use it.
void reset();
// Test hooks for the terminal-type prompt: where it reads and writes, and
// whether standard input counts as a terminal (-1: ask the system).
void set_prompt_streams(std::FILE *in, std::FILE *out, int is_terminal);
}

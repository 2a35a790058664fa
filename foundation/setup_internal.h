// Setup variables: the state shared by the setup files' reader, the terminal
// selection and the option tables.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "foundation/setup.h"

namespace fw::setup {

enum { kNoTable = 0, kOptions = 1, kSecond = 2 };

struct StagedRow {
  const char *variable;  // null for an unused row
  int table;             // kNoTable, kOptions or kSecond
  int slot;
};

struct SetupState {
  char *options[CFG_OPTION_SLOTS] = {};  // option strings, multi-strings
  char *second[CFG_SECOND_SLOTS] = {};   // start-up settings, multi-strings
  char *staged[CFG_STAGED_ROWS] = {};    // values staged from the ini file
  cfg_getenv_hook getenv_hook = nullptr; // replaces the environment lookup
  std::string daroza;                    // base directory once resolved
  std::string setup_dir;                 // directory of the setup-variable file read, "" if none given
  bool daroza_resolved = false;
  bool setup_loaded = false;             // cfg_read_setup has run
  bool load_done = false;                // cfg_load_setup has run
  bool override_mode = true;             // later sources replace earlier values
  bool term_prompted = false;            // the terminal type came from the prompt
  bool term_from_env = false;            // the terminal type came from the environment
  bool term_variable = true;             // TERM may name the terminal type (off: the window program)
  char release[16] = {};
  int rem_next = 0;                      // next SMREM name the prompt pages to
  std::FILE *prompt_in = nullptr;        // null: standard input
  std::FILE *prompt_out = nullptr;       // null: standard output
  int prompt_is_terminal = -1;           // -1: ask the system
  std::string failed_file;               // the last setup file found damaged
};

const char *option_var(int slot);
const char *second_var(int slot);
const StagedRow &staged_row(int row);
char **slot_ref(int table, int slot);
// Replaces a slot's value (freeing the old one); takes ownership of `value`.
void set_slot(int table, int slot, char *value);
// Size of a multi-string with its terminator(s); `with_keys` for the packed
// control-string list, where each string is followed by two key bytes.
size_t multi_string_size(const char *value, bool with_keys);
char *copy_multi_string(const char *value, bool with_keys);
char *copy_with_extra_nul(const char *value);
// A copy as a keyed list of one string: the text, its NUL, a key of 0 and the
// list's two closing NULs.
char *copy_as_keyed_list(const char *value);
// Walks a multi-string of lists as SMFLIBS is walked: terminal selection from
// the current string, each name of the chosen text to `fn`, then on with the
// string after it.
void walk_list_value(const char *value, const std::function<void(const char *)> &fn);
// Terminal selection that also says where the chosen text is.
const char *term_select(const char *value, bool no_prompt);
// Whether the environment's TERM may name the terminal type (on at start);
// returns the previous setting. The window program turns it off: it runs in
// no terminal, and a TERM inherited from a Unix shell (through Wine or MSYS)
// would choose that terminal's key and video files in place of the window
// driver's. SMTERM still names one.
bool use_term_variable(bool on);

}  // namespace fw::setup

// Setup variables, option strings and the ini file's staged values.
#pragma once

// Rows of the staged-value table that are read directly rather than through a slot.
enum { CFG_ROW_DAROZA = 0, CFG_ROW_SMVARS = 3, CFG_ROW_SMUSER = 4 };

extern "C" {
// Option strings 0-23: returns the previous value (in a scratch buffer, "" when
// empty) and stores a heap copy of `value`; null or "" clears the slot. Null
// for a slot out of range.
const char *sm_soption(int slot, const char *value);
// A variable through the installed getenv hook, else from the environment.
const char *sm_getenv(const char *name);
typedef const char *(*cfg_getenv_hook)(const char *name);
cfg_getenv_hook cfg_set_getenv_hook(cfg_getenv_hook hook);
// The installation base directory.
const char *cfg_daroza(void);
// A value staged from the initialisation file for the given row, or null.
const char *cfg_staged_value(int row);
int cfg_load_setup(const void *image);
int cfg_drop_second_table(void);
int sm_load_init_vorl(void);
// The value of a setup variable after terminal selection; with `allow_prompt`
// the terminal type may be asked for. Null when it has none.
const char *cfg_setup_value(const char *name, int allow_prompt);
}

namespace fw::setup {
void reset();
}

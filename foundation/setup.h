// Setup variables: the values the engine's configuration comes from.
#pragma once

// Rows of the staged-value table that are read directly rather than through a slot.
enum { CFG_ROW_DAROZA = 0, CFG_ROW_SMVARS = 3, CFG_ROW_SMUSER = 4 };

extern "C" {
// A variable through the installed getenv hook, else from the environment.
const char *sm_getenv(const char *name);
typedef const char *(*cfg_getenv_hook)(const char *name);
cfg_getenv_hook cfg_set_getenv_hook(cfg_getenv_hook hook);
// The installation base directory.
const char *cfg_daroza(void);
// A value staged from the initialisation file for the given row, or null.
const char *cfg_staged_value(int row);
}

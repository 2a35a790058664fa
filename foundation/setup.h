// Setup variables, option strings and the ini file's staged values.
#pragma once

extern "C" {
// Option strings 0-23: returns the previous value (in a scratch buffer, "" when
// empty) and stores a heap copy of `value`; null or "" clears the slot. Null
// for a slot out of range.
const char *sm_soption(int slot, const char *value);
const char *sm_getenv(const char *name);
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

// Library container files: the open and close API.
#pragma once
extern "C" {
int sm_l_open_syslib(const char *name);  // negative on failure, -3 not a library
int sm_l_close_all(void);
// Opens a library and adds it to the open list; a handle number or a negative code.
int sm_l_open(const char *name);
int lib6_register(void);  // opener of the older format
int lib8_register(void);  // opener of the current format
}

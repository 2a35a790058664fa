// Library container files: the open and close API.
#pragma once
extern "C" {
int sm_l_open_syslib(const char *name);  // negative on failure, -3 not a library
int sm_l_close_all(void);
int lib6_register(void);  // opener of the older format
int lib8_register(void);  // opener of the current format
}

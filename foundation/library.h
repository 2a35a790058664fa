// Library container files: the exported open and close API.
#pragma once

struct klib;

extern "C" {
int sm_l_open(const char *name);        // library number; -1 error; -3 not a usable library
int sm_l_open_write(const char *name);  // the same, opened for writing when possible
int sm_l_open_syslib(const char *name); // the same, marked as a system library
int sm_l_open_memlib(const void *data, int size, int system);
int sm_l_close(int number);             // 0; -2 no library has that number
int sm_l_close_all(void);
int lib6_register(void);  // opener of the older format
int lib8_register(void);  // opener of the current format

// Helpers for the rest of the engine.
char *lib_extract_member(const char *name, int type);  // a temporary file's name (heap) or null
char *lib_extract_file_member(const char *name);
int lopen_put_file(int number, const char *member, const char *file, int type);
int lopen_number_of(const char *name);
int lopen_sync_mode(int number);
// Opens a library by name: mode 0 read, 1 system library, 2 write.
int lopen_open(const char *name, int mode);
// The open library of that name, or null.
klib *lopen_find_open(const char *name);
// Copies the status bits for writable and stored configuration-management
// information into the user flags 0x10 and 0x20.
void lib_sync_cm_mode(klib *lib);
// Opens a writable library read-only when its configuration-management tool
// cannot serve it, with a warning.
void lopen_cm_check(klib *lib);
// Shows the library's pending error as an open error.
void lopen_report_error(klib *lib);
// Checks the configuration-management tool of every open library now and of
// every library opened later.
void lopen_cm_check_all(void);
}

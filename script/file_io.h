// Plain text files for scripts: numbered handles, lines and characters,
// whole arrays to and from files, and editing a field with an outside
// editor.
#pragma once

#include <cstdio>

extern "C" {
enum {
  SMFIO_INVALID_HANDLE = -1,  // handle outside 0 to 63
  SMFIO_HANDLE_CLOSED = -2,   // no file open on the handle
  SMFIO_EOF = -3,             // end of file
  SMFIO_IO_ERROR = -4,        // read, write, seek or close failed
  SMFIO_INVALID_MODE = -5,    // unknown open mode
  SMFIO_NO_HANDLES = -6,      // all handles in use
  SMFIO_OPEN_ERROR = -7,      // the file could not be opened
  SMFIO_FIELD_ERROR = -8,     // no such field or array
  SMFIO_FILE_TRUNCATE = -9,   // more lines than the array has occurrences
  SMFIO_LINE_BREAK = -10,     // a line did not fit
  SMFIO_NO_EDITOR = -11,      // no editor command configured
  SMFIO_PUTFIELD = -12,       // writing an occurrence failed
  SMFIO_GETFIELD = -13,       // reading an occurrence failed
};
enum { SMFIO_HANDLES = 64, SMFIO_TAB = 8 };

int sm_fio_open(const char *file, const char *mode);
int sm_fio_close(int handle);
char *sm_fio_gets(int handle, int length);
int sm_fio_puts(const char *text, int handle);
int sm_fio_getc(int handle);
int sm_fio_putc(int character, int handle);
int sm_fio_rewind(int handle);
int sm_fio_error(void);
int sm_fio_error_set(int code);
std::FILE *sm_fio_handle(int handle);
int sm_fio_f2a(const char *file, const char *field);
int sm_fio_a2f(const char *file, const char *field);
int sm_fio_editor(const char *field);
}

namespace fw::script {
// Closes every handle and clears the last error (tests, shutdown).
void file_io_reset();
}

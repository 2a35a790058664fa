// Shared between the OS layer's own files: their test resets and a few
// per-system helpers the common files use.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace fw::os::detail {
void reset_files();
void reset_expansion();  // the $DAROZA expansion buffer
void reset_slib();
void reset_misc();
void reset_process();
void reset_temp();
// The descriptor under a C stream.
int file_descriptor(std::FILE *stream);
// The system's shared-library loader: the libraries loaded at start-up (a
// null-ended list), open (null with the system's error set), close, symbol.
const char *const *default_libraries();
void *library_open(const char *name, int *error);
void library_close(void *handle);
void *library_symbol(void *handle, const char *name);
// The system's description of the last loader failure with that error
// number ("" when it has none).
std::string library_error_text(int error);
// The system's user name into `out` (false when there is none or it does not
// fit), and the account name of the process.
bool system_user_name(char *out, size_t size);
std::string system_account_name();
// Temporary names: remove the private directory, the process's number, the
// path separator, and whether a path exists (1), does not (0) or cannot be
// told (-1).
void reset_private_dir();
unsigned process_number();
char path_separator();
int path_state(const std::string &path);
#ifdef _WIN32
// A security descriptor (LocalFree it) whose access list, protected from
// inheritance, lets only the current user in (full access; `inherited`: and
// into what is made inside a directory); null when it cannot be built.
void *user_only_descriptor(bool inherited = false);
#endif
}  // namespace fw::os::detail

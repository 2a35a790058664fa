// Operating-system services: the one layer between the engine and the system.
//
// Everything else in the engine reaches files, directories, processes, shared
// libraries, clocks and locks through this header; one file per topic and
// system holds the implementation: <topic>_posix.cpp and <topic>_win32.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" {
// Prints text to standard error (or the installed error-print hook), then a
// line end when `line_end` is nonzero. Returns the last print's result.
int sm_err_print(const char *text, int line_end);
typedef int (*rt_err_print_hook)(const char *text, int line_end);
rt_err_print_hook rt_set_err_print_hook(rt_err_print_hook hook);
}

extern "C" {
// Runs a command line through the system shell and waits for it; returns
// its exit status, or -1 when it could not be started.
int rt_os_run_command(const char *command);
// Sleeps for the given number of milliseconds.
void rt_os_sleep_ms(int ms);
}

#define SM_CANCEL 32770  // message printed by sm_cancel

// ---- Files ------------------------------------------------------------------

// Mode codes of rt_fopen.
enum {
  RT_FOPEN_R = 0,    // "r"
  RT_FOPEN_RB = 1,   // "rb"
  RT_FOPEN_W = 2,    // "w"
  RT_FOPEN_WB = 3,   // "wb"
  RT_FOPEN_A = 4,    // "a"
  RT_FOPEN_AB = 5,   // "ab"
  RT_FOPEN_RPB = 6,  // "r+b"
  RT_FOPEN_WPB = 7,  // "w+b"
  RT_FOPEN_APB = 8   // "a+b"
};

extern "C" {
// Copy of `path` with its first "$DAROZA" replaced by the base directory, in
// one process-wide buffer that the next call overwrites. Null for a null or
// empty path or when the buffer cannot grow; the buffer itself comes back as is.
const char *rt_expand_daroza(const char *path);
FILE *rt_fopen(const char *path, int mode_code);
// Opens a file for writing (append nonzero: appending) that only the user
// may read or write: created with those permissions, and narrowed to them
// when it already exists. Null on failure.
FILE *rt_fopen_private(const char *path, int append);
// Creates a new file for reading and writing in binary mode that only the
// user may read or write; null when it exists already or cannot be made.
FILE *rt_fopen_new_private(const char *path);
// Opens an existing file for reading in binary mode only when the current
// user owns it and (where the system tells) nobody else may write it; null
// otherwise, so data it feeds cannot have been planted by another user.
FILE *rt_fopen_owned(const char *path);
// As rt_fopen, but a final symbolic link (or other reparse point) is not
// followed: the open fails (errno ELOOP) and nothing is written through it.
FILE *rt_fopen_nofollow(const char *path, int mode_code);
// 1 when the path names a symbolic link (dangling or not), else 0.
int rt_is_symbolic_link(const char *path);
// 1 when the path names a plain file (not a link, directory or device), else 0.
int rt_is_regular_file(const char *path);
int rt_fclose(FILE *file);
int rt_fseek(FILE *file, long offset, int whence);
long rt_ftell(FILE *file);
// Flushes and puts the file back where it was; returns the flush result.
int rt_fflush_keep_pos(FILE *file);
// Commits the file's data to the disk (fsync; FlushFileBuffers on Windows); 0 or -1.
int rt_commit(FILE *file);
// Commits the directory that holds `path` to the disk, so that a file just
// created or renamed there is found after a power loss; 0 or -1. On Windows
// renames are written through and the call does nothing.
int rt_sync_directory(const char *path);
// Sets the file's length; 0 or -1.
int rt_chsize(FILE *file, long size);
// Creates a new file for writing only, failing when it exists; a descriptor or -1.
int rt_create_exclusive(const char *name);
int rt_close(int descriptor);
int rt_rename(const char *from, const char *to);
// A fresh temporary file name in this process's private temporary directory.
// The file does not exist yet: callers create it themselves (a create-only
// open is the safe way). Valid until the next call.
const char *sm_tmpnam(void);
// Puts NAME=value into the environment from a heap copy; 0 or -1.
int rt_putenv(const char *text);
int sm_file_copy(const char *from, const char *to, const char *mode);
int sm_file_move(const char *from, const char *to, const char *mode);
int sm_file_remove(const char *name);
int sm_file_exists(const char *name);
}

// ---- Directories --------------------------------------------------------------

// One directory listing in progress; fields in this order.
struct rt_dir_record {
  int is_dir;       // the current entry is a directory
  int started;      // the first entry has been read
  char *directory;  // directory name (heap copy)
  char *name;       // current entry name (heap copy)
  long long size;   // current entry size in bytes
  void *search;     // the system's search state (a DIR *)
};

extern "C" {
char *sm_getcwd(char *buffer, int n);
// The separator the system puts between directories and names.
char rt_path_separator(void);
// The current directory in a new 261-byte block; null on failure.
char *rt_getcwd_copy(void);
int sm_chdir(const char *path);
// Drive names found; stores a heap array of heap strings in *out (null when none).
int rt_list_drives(char ***out);
rt_dir_record *rt_dir_open(const char *directory);
rt_dir_record *rt_dir_next(rt_dir_record *record);
int rt_dir_close(rt_dir_record *record);
}

// ---- Processes and commands ------------------------------------------------------

// What rt_create_process reports about a started process.
struct rt_process_info {
  long pid;  // the new process's id
};

extern "C" {
int sm_launch(const char *command);
// Starts `command` (split into words, double quotes group) as a new process
// without a shell and without waiting; `startup` is unused on this system.
// Nonzero on success.
int rt_create_process(const char *command, const void *startup, rt_process_info *info);
// Waits for a process started by rt_create_process; its exit status or -1.
int rt_wait_process(long pid);
// This process's id.
long rt_process_id(void);
// Runs a program with its arguments as given (argv[0] the program, looked up
// along the search path; the list ends with a null) without a shell, so no
// character of an argument has any meaning but itself, and waits for it.
// Its exit status, or -1 when it could not be started or did not exit.
int rt_run_program(const char *const *argv);
// As rt_run_program, with the program's standard output and standard error
// going into the file `output`, made anew and readable by the user only, so
// that what it says reaches no screen the caller draws; where the system
// cannot redirect them (Windows, whose programs here have no console to
// draw over) the file is left empty.
int rt_run_program_output(const char *const *argv, const char *output);
int rt_system(const char *command);
void rt_driver_sleep(int n);
uint32_t rt_tick_count(void);
// Whether the screen manager holds the display; passed with every command.
// Start-up and sm_return set it, sm_leave and shutdown clear it.
void rt_set_display_held(int held);
}

// ---- Shared libraries -----------------------------------------------------------

typedef void *(*rt_slib_fn)(const char *name, void *handle, int reserved, void *data);

extern "C" {
void rt_slib_load_defaults(void);
int sm_slib_load(const char *name);
int sm_slib_error(void);
void *sm_slib_proc(const char *name);
void *rt_slib_each(rt_slib_fn function, void *data);
void rt_slib_unload_all(void);
// A shared library by path, kept until rt_library_close (not in the list
// above): its handle, or null with the system's error number in *error.
void *rt_library_open(const char *path, int *error);
// A procedure of a library opened so; null when it has none (*error set).
void *rt_library_symbol(void *handle, const char *name, int *error);
void rt_library_close(void *handle);
// The system's description of the last loader failure with that error
// number, at most size - 1 characters into buffer; its length.
int rt_library_error_text(int error, char *buffer, int size);
}

// ---- Other -----------------------------------------------------------------------

extern "C" {
const char *rt_user_name(void);
// The system's ANSI code page (1252 where the system has none).
int rt_ansi_code_page(void);
// Reads a string of an initialisation file by the Windows profile rules: the
// value of `key` in `section` (a null key: the section's key names, a null
// section: the section names, each ended by a NUL and the list by another),
// or `def` when it is missing; cut to `size`; returns the length stored.
int rt_profile_string(const char *section, const char *key, const char *def, char *buffer, int size,
                      const char *file);
// The operating-system account the process runs as (the effective user),
// never taken from the environment; null when the system knows none. Valid
// until the next call.
const char *rt_account_name(void);
// which 0: text to the display; 1: keys coming in. Returns the previous table.
unsigned char *sm_xlate_table(int which, unsigned char *table);
// The translation table installed in that slot; null for none or another `which`.
const unsigned char *rt_xlate_current(int which);
[[noreturn]] void sm_cancel(void);
// 1 when standard input is a terminal that a question can be put to.
int rt_stdin_is_terminal(void);
// Fills the buffer from the system's cryptographic random source: 0, or -1
// when the source cannot be read.
int rt_random_bytes(void *buffer, size_t count);
}

// ---- Byte-range locks ---------------------------------------------------------------
//
// Whole-file locks between processes. They are open-file-description locks
// (F_OFD_SETLK): they belong to the open file, not to the process, so closing
// another descriptor of the same file in this process does not drop them, and
// two opens in one process exclude each other like two processes do. They are
// released when the file is closed or the process ends, so a process that dies
// never leaves one behind.
//
// On Windows the whole-file lock sits on bytes far past any data (the
// system's locks are mandatory and would otherwise stop reads and writes of
// the data); it belongs to the handle, and a change from shared to exclusive
// passes through a gate byte so that a failed raise keeps the shared lock.
// There, descriptors that carry locks are closed with rt_close or rt_fclose.

enum { RT_LOCK_NONE = 0, RT_LOCK_SHARED = 1, RT_LOCK_EXCLUSIVE = 2 };

extern "C" {
// Sets the lock on the whole file; with `wait` nonzero blocks until granted.
// 0 on success; -1 with errno (EAGAIN/EACCES: held by another) otherwise.
int rt_lock_file(int descriptor, int state, int wait);
// The same on the bytes [start, start + length) (length 0: to the end of the file).
int rt_lock_range(int descriptor, int state, long long start, long long length, int wait);
// 1 when another open file holds a lock on those bytes that would keep out an
// exclusive one, 0 when none does, -1 on error.
int rt_lock_conflict(int descriptor, long long start, long long length);
// 1 when `descriptor` names the same file as `path` (device and inode), else 0.
int rt_same_file(int descriptor, const char *path);
// Opens an existing file (for writing when `writable`, else reading); a descriptor or -1.
int rt_open_existing(const char *path, int writable);
// Removes a name from its directory; 0 or -1.
int rt_unlink(const char *path);
}

// ---- The terminal ---------------------------------------------------------------
//
// The terminal (on Windows the console) that the character display drives.
// In raw mode keys arrive byte by byte as the terminal sends them, without
// echo, and no key raises a signal; the settings from before come back on
// rt_term_leave_raw, at exit, and when a signal (or closing the console)
// ends the process.

extern "C" {
// Installs the handlers that put the terminal back; `at_exit` runs at exit.
void rt_term_install_handlers(void (*at_exit)(void));
// Raw mode on the terminal `in_fd`; `leave` is written to `out_fd` when a
// signal ends the process. 1 when raw mode is on, 0 when `in_fd` is no terminal.
int rt_term_enter_raw(int in_fd, int out_fd, const char *leave);
void rt_term_leave_raw(void);
int rt_term_is_raw(void);
// 1 once after the window size changed.
int rt_term_take_resized(void);
// Waits up to `ms` (-1: no limit) for a key byte: 1 there, 0 none, -1 interrupted.
int rt_term_wait(int in_fd, int ms);
// One byte: 0-255, -1 at the end of input, -2 interrupted.
int rt_term_read(int in_fd);
// Writes n bytes; the count written or -1.
long rt_term_write(int out_fd, const char *p, size_t n);
// The window's rows and columns; 0 or -1.
int rt_term_size(int out_fd, int *rows, int *cols);
// Drops keys typed ahead.
void rt_term_flush_input(int in_fd);
}

namespace fw::os {
// Test hooks: forget every cached value (user name, temporary name, loaded
// libraries, translation tables) and remove the private temporary directory.
void reset();
// The private temporary directory (created on first use), or "" on failure.
const char *temp_dir();
}  // namespace fw::os

// Locks between processes for lockable disk streams.
//
// A file moves between three states: none, shared (read) and exclusive
// (write). Ordinarily the whole file is locked with the system's byte-range
// locks. When the stream asks for lock files, two small files beside the data
// file coordinate instead: "<name>.klk", whose exclusive creation is a mutex
// between processes and which exists exactly while some process holds it, and
// "<name>.rlk", four big-endian bytes counting the processes that hold a
// shared lock (missing means 0).
//
// A process that dies must not block the others for ever. The holder of the
// mutex keeps a system lock on the open ".klk" for as long as it holds it, so
// a ".klk" that no live process has locked is stale and is removed. Every
// reader keeps a shared system lock on a marker byte of the data file while
// it is counted, so a count larger than the live markers show is corrected by
// the next process that holds the mutex. The files keep their format.
//
// Any wait is bounded by a budget (20 s); a lock not had in that time gives
// 1 for both mechanisms, a result the caller can recover from.
#pragma once

#include <cstdint>
#include <cstdio>

#define FL_MAGIC 0xfbe9c1bdu

struct file_lock {
  uint32_t magic;     // FL_MAGIC
  int state;          // FLO_NONE, FLO_READ or FLO_WRITE
  FILE *file;         // the data file, owned here
  char *lock_name;    // the ".klk" path; null selects byte-range locks
  int lock_fd;        // the ".klk" while this process holds the mutex, else -1
  FILE *count_file;   // the ".rlk" while open during one state change
  char *path;         // the data file's expanded path
  int marker_fd;      // holds this process's reader marker while counted, else -1
};

// Wait settings of the lock layer (tests lower them).
struct flock_timing {
  int budget_ms;      // total wait for one state change (20000)
  int range_step_ms;  // retry step of byte-range locks (250)
  int file_step_ms;   // retry step of lock files (1000)
};

extern "C" {
file_lock *flock_open(FILE **file_out, const char *path, int mode_code, int use_lock_files);
// 0 on success, 1 when the wait budget ran out, -1 on another failure (errno set).
int flock_set(file_lock *lock, int state);
int flock_state(file_lock *lock);
int flock_close(file_lock *lock);
// Reads (write 0) or writes the reader count; 0 or -1.
int flock_reader_count(file_lock *lock, int write, int *count);
}

namespace fw::streams {
flock_timing lock_timing();
void set_lock_timing(const flock_timing &t);
void reset_lock_timing();
}  // namespace fw::streams

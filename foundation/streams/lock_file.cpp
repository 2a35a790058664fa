// Locks between processes: byte-range locks, or lock files beside the data file.
#include "foundation/streams/lock_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/filenames.h"
#include "foundation/foundation_state.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/streams.h"

using fw::foundation::kDefaultTiming;

namespace {
// The foundation's state (foundation_state.h).
fw::foundation::State &fdn() { return fw::foundation::state(); }
}  // namespace

#define CHECK_FL(fl) RT_CHECK_TEXT((fl) != nullptr && (fl)->magic == FL_MAGIC, "fl != NULL && FL->magic == FL_MAGIC", "smflock")

namespace {

// A byte far past any data: readers hold a shared lock on it while counted.
constexpr long long kReaderMarker = 1LL << 62;
// Stale lock files removed in a row before a wait is charged again.
constexpr int kMaxStaleRetries = 16;

// ---- Byte-range locks ----

int set_range_lock(file_lock *fl, int state) {
  int fd = fileno(fl->file);
  if (state == FLO_NONE) return rt_lock_file(fd, RT_LOCK_NONE, 0) == 0 ? 0 : -1;
  // The system changes a held lock in place: raising read to write either
  // succeeds or keeps the read lock, so a failed raise never leaves the file
  // unlocked while this side still counts it as read-locked.
  const int want = state == FLO_WRITE ? RT_LOCK_EXCLUSIVE : RT_LOCK_SHARED;
  const flock_timing &t = fdn().locks.timing;
  int attempts = t.range_step_ms > 0 ? t.budget_ms / t.range_step_ms : 1;
  if (attempts < 1) attempts = 1;
  for (int i = 0; i < attempts; ++i) {
    if (rt_lock_file(fd, want, 0) == 0) return 0;
    if (errno != EAGAIN && errno != EACCES) return -1;
    if (i + 1 < attempts) rt_driver_sleep(t.range_step_ms);
  }
  return 1;
}

// ---- Lock files ----

std::string count_name(const file_lock *fl) {
  char *n = rt_make_file_name(fl->lock_name, nullptr, "rlk", FN_ADD_EXT);
  std::string s = n ? n : "";
  sm_ffree(n);
  return s;
}

// Removes a ".klk" that no live process holds. True when the caller may try
// to create it again at once (removed, or gone meanwhile).
bool remove_if_stale(const char *name) {
  int fd = rt_open_existing(name, 1);
  if (fd < 0) return errno == ENOENT;
  bool removed = false;
  // Holding its lock keeps every other prober and the owner out while we look.
  if (rt_lock_file(fd, RT_LOCK_EXCLUSIVE, 0) == 0 && rt_same_file(fd, name)) {
    removed = rt_unlink(name) == 0;
  }
  rt_close(fd);
  return removed;
}

// Creates the ".klk" and locks it; false with errno when it exists or fails.
bool try_create_mutex(file_lock *fl) {
  for (;;) {
    int fd = rt_create_exclusive(fl->lock_name);
    if (fd < 0) return false;
    // A prober may hold it for a moment; then it may also have removed it.
    if (rt_lock_file(fd, RT_LOCK_EXCLUSIVE, 1) == 0 && rt_same_file(fd, fl->lock_name)) {
      fl->lock_fd = fd;
      return true;
    }
    rt_close(fd);
  }
}

void release_mutex(file_lock *fl) {
  if (fl->lock_fd < 0) return;
  // Removed while still locked, so no prober can take the name for stale.
  rt_unlink(fl->lock_name);
  rt_close(fl->lock_fd);
  fl->lock_fd = -1;
}

// Takes the mutex within *budget ms; 0, 1 when the budget ran out, -1 on failure.
int take_mutex(file_lock *fl, int code, int *budget) {
  int stale_retries = 0;
  for (;;) {
    if (try_create_mutex(fl)) return 0;
    int err = errno;
    if (err != EEXIST && !(err == EACCES && code == 3)) return -1;
    if (err == EEXIST && stale_retries < kMaxStaleRetries && remove_if_stale(fl->lock_name)) {
      ++stale_retries;
      continue;
    }
    *budget -= fdn().locks.timing.file_step_ms;
    if (*budget <= 0) return 1;
    rt_driver_sleep(fdn().locks.timing.file_step_ms);
  }
}

void take_marker(file_lock *fl) {
  if (fl->marker_fd >= 0) return;
  int fd = rt_open_existing(fl->path, 0);
  if (fd < 0) return;
  if (rt_lock_range(fd, RT_LOCK_SHARED, kReaderMarker, 1, 0) != 0) {
    rt_close(fd);
    return;
  }
  fl->marker_fd = fd;
}

void drop_marker(file_lock *fl) {
  if (fl->marker_fd < 0) return;
  rt_close(fl->marker_fd);  // closing the description releases its lock
  fl->marker_fd = -1;
}

// Whether a process other than this handle holds a reader marker.
bool others_reading(file_lock *fl) {
  int fd = fl->marker_fd >= 0 ? fl->marker_fd : fileno(fl->file);
  int r = rt_lock_conflict(fd, kReaderMarker, 1);
  if (r < 0 && fl->marker_fd >= 0) return true;  // cannot tell: believe the count
  if (r < 0) {
    // The data file's own descriptor may not allow the probe; use a fresh one.
    int probe = rt_open_existing(fl->path, 0);
    if (probe < 0) return true;
    r = rt_lock_conflict(probe, kReaderMarker, 1);
    rt_close(probe);
    if (r < 0) return true;
  }
  return r == 1;
}

void close_count_file(file_lock *fl) {
  if (fl->count_file) rt_fclose(fl->count_file);
  fl->count_file = nullptr;
}

// Reads the count under the mutex and corrects one left by readers that died.
int read_live_count(file_lock *fl, int own, int *count) {
  int c = 0;
  if (flock_reader_count(fl, 0, &c) != 0) {
    if (others_reading(fl)) return -1;
    c = own;  // damaged and nobody else reading: start again from ourselves
  }
  if (c != own && (c < own || !others_reading(fl))) c = own;
  *count = c;
  return 0;
}

int set_file_lock(file_lock *fl, int state) {
  const int code = fl->state * 3 + state;
  int budget = fdn().locks.timing.budget_ms;
  const int own = fl->state == FLO_READ ? 1 : 0;
  int result = 0;

  if (code == 6) {
    release_mutex(fl);
    return 0;
  }
  if (code == 7) {
    int one = 1;
    if (flock_reader_count(fl, 1, &one) != 0) {
      close_count_file(fl);
      return -1;  // still the writer, mutex kept
    }
    take_marker(fl);
    release_mutex(fl);
    close_count_file(fl);
    return 0;
  }

  for (;;) {
    int r = take_mutex(fl, code, &budget);
    if (r != 0) return r;
    int count = 0;
    if (read_live_count(fl, own, &count) != 0) {
      result = -1;
      release_mutex(fl);
      break;
    }
    if (code == 1 || code == 3) {
      count += code == 1 ? 1 : -1;
      if (code == 1) take_marker(fl);
      if (flock_reader_count(fl, 1, &count) != 0) {
        if (code == 1) drop_marker(fl);
        result = -1;
      } else if (code == 3) {
        drop_marker(fl);
      }
      release_mutex(fl);
      break;
    }
    // Codes 2 and 5: a writer needs every other reader gone.
    if (code == 5) --count;
    if (count == 0) {
      if (code == 5) {
        if (flock_reader_count(fl, 1, &count) != 0) {
          result = -1;
          release_mutex(fl);
          break;
        }
        drop_marker(fl);
      } else if (own == 0) {
        int zero = 0;
        flock_reader_count(fl, 1, &zero);  // clears a corrected stale count
      }
      break;  // the writer keeps the mutex
    }
    release_mutex(fl);
    close_count_file(fl);
    budget -= fdn().locks.timing.file_step_ms;
    if (budget <= 0) return 1;
    rt_driver_sleep(fdn().locks.timing.file_step_ms);
  }
  close_count_file(fl);
  return result;
}

}  // namespace

namespace fw::streams {
flock_timing lock_timing() { return fdn().locks.timing; }
void set_lock_timing(const flock_timing &t) { fdn().locks.timing = t; }
void reset_lock_timing() { fdn().locks.timing = kDefaultTiming; }
}  // namespace fw::streams

extern "C" {

file_lock *flock_open(FILE **file_out, const char *path, int mode_code, int use_lock_files) {
  if (file_out) *file_out = nullptr;
  const char *expanded = rt_expand_daroza(path);
  if (!expanded) return nullptr;
  auto *fl = static_cast<file_lock *>(mem_zalloc(sizeof(file_lock)));
  if (!fl) return nullptr;
  fl->magic = FL_MAGIC;
  fl->lock_fd = -1;
  fl->marker_fd = -1;
  fl->path = sm_strdup(expanded);
  if (fl->path && use_lock_files) fl->lock_name = rt_make_file_name(fl->path, nullptr, "klk", FN_ADD_EXT);
  if (!fl->path || (use_lock_files && !fl->lock_name)) {
    sm_ffree(fl->path);
    sm_ffree(fl);
    return nullptr;
  }
  fl->file = rt_fopen(fl->path, mode_code);
  if (!fl->file) {
    int e = errno;
    sm_ffree(fl->lock_name);
    sm_ffree(fl->path);
    sm_ffree(fl);
    errno = e;
    return nullptr;
  }
  if (file_out) *file_out = fl->file;
  return fl;
}

int flock_set(file_lock *fl, int state) {
  CHECK_FL(fl);
  RT_CHECK_TEXT(FLO_NONE <= state && state <= FLO_WRITE, "FLO_NONE <= op && op <= FLO_WRITE", "smflock");
  if (state == fl->state) return 0;
  int r = fl->lock_name ? set_file_lock(fl, state) : set_range_lock(fl, state);
  if (r == 0) fl->state = state;
  return r;
}

int flock_state(file_lock *fl) {
  CHECK_FL(fl);
  return fl->state;
}

int flock_close(file_lock *fl) {
  CHECK_FL(fl);
  if (fl->state != FLO_NONE && flock_set(fl, FLO_NONE) != 0) {
    // Could not tidy up the count: at least let nobody wait on us. Our marker
    // goes with it, so the next holder of the mutex corrects the count.
    drop_marker(fl);
    release_mutex(fl);
  }
  int r = fl->file ? rt_fclose(fl->file) : 0;
  release_mutex(fl);
  drop_marker(fl);
  close_count_file(fl);
  sm_ffree(fl->lock_name);
  sm_ffree(fl->path);
  fl->magic = 0;
  sm_ffree(fl);
  return r == 0 ? 0 : -1;
}

int flock_reader_count(file_lock *fl, int write, int *count) {
  CHECK_FL(fl);
  std::string name = count_name(fl);
  if (name.empty()) return -1;
  if (!fl->count_file) fl->count_file = rt_fopen(name.c_str(), RT_FOPEN_RPB);
  if (!write) {
    if (!fl->count_file) {
      *count = 0;
      return 0;
    }
    unsigned char b[4];
    if (rt_fseek(fl->count_file, 0, SEEK_SET) != 0 || std::fread(b, 1, 4, fl->count_file) != 4) {
      errno = EIO;
      return -1;
    }
    *count = static_cast<int>(fw::be::get_u32(b));
    return 0;
  }
  if (!fl->count_file) {
    if (*count == 0) return 0;
    fl->count_file = rt_fopen(name.c_str(), RT_FOPEN_WPB);
    if (!fl->count_file) return -1;
  }
  unsigned char b[4];
  fw::be::put_u32(b, static_cast<uint32_t>(*count));
  if (rt_fseek(fl->count_file, 0, SEEK_SET) != 0 || std::fwrite(b, 1, 4, fl->count_file) != 4 ||
      std::fflush(fl->count_file) != 0) {
    return -1;
  }
  if (*count == 0) {
    close_count_file(fl);
    rt_unlink(name.c_str());
  }
  return 0;
}

}

// File operations built on the OS layer's own calls, the same on every system.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <string>

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/os/os_internal.h"
#include "foundation/os/os_state.h"
#include "foundation/setup.h"

namespace {
// The OS layer's state (os_state.h).
fw::os::State &os_state() { return fw::os::state(); }
}  // namespace

namespace fw::os {
// The one State is built on the first call, so code that runs during static initialisation can
// already use it.
State &state() {
  static State s;
  return s;
}
}  // namespace fw::os

namespace {

constexpr size_t kExpandUnit = 262;  // the expansion buffer grows in these steps

// Grows the expansion buffer to hold n bytes; false when memory runs out.
bool grow_expand_buffer(size_t n) {
  if (n <= os_state().expansion.expand_size) return true;
  // Rounds up to whole steps: n = 262 gives 262, n = 263 gives 524.
  size_t size = (n + kExpandUnit - 1) / kExpandUnit * kExpandUnit;
  char *p = static_cast<char *>(sm_fmalloc(size));
  if (!p) return false;
  // The old block goes only after the new one is in hand, so a failed allocation leaves buffer and
  // size as they were. The old text is not carried over.
  sm_ffree(os_state().expansion.expand_buf);
  os_state().expansion.expand_buf = p;
  os_state().expansion.expand_size = size;
  return true;
}

}  // namespace

namespace fw::os::detail {
void reset_expansion() {
  sm_ffree(os_state().expansion.expand_buf);
  // Pointer and size go back together; a size left behind would make grow_expand_buffer report
  // room in a freed block.
  os_state().expansion = {};
}
}  // namespace fw::os::detail

extern "C" {

int rt_fseek(FILE *file, long offset, int whence) { return std::fseek(file, offset, whence); }
long rt_ftell(FILE *file) { return std::ftell(file); }

// A stream that cannot seek gives -1 from ftell and is only flushed.
int rt_fflush_keep_pos(FILE *file) {
  long pos = std::ftell(file);
  int r = std::fflush(file);
  if (pos >= 0) std::fseek(file, pos, SEEK_SET);
  return r;
}

// The result lives in the shared buffer and lasts only until another path is expanded, so copy it
// to keep it.
const char *rt_expand_daroza(const char *path) {
  if (!path || !*path) return nullptr;
  // A result fed back in, as when it is handed to rt_fopen, is not expanded twice.
  if (path == os_state().expansion.expand_buf) return path;
  std::string out(path);
  static constexpr char kKey[] = "$DAROZA";
  size_t at = out.find(kKey);
  if (at != std::string::npos) {
    const char *base = cfg_daroza();
    // Only the first key is replaced, wherever it stands: with base "/opt/d", "$DAROZA/x" becomes
    // "/opt/d/x".
    out.replace(at, sizeof kKey - 1, base ? base : "");
  }
  if (!grow_expand_buffer(out.size() + 1)) return nullptr;
  std::memcpy(os_state().expansion.expand_buf, out.c_str(), out.size() + 1);
  return os_state().expansion.expand_buf;
}

int sm_file_copy(const char *from, const char *to, const char *mode) {
  if (!from || !to || !mode || (mode[0] != 'b' && mode[0] != 't')) return -1;
  // The source is opened first, so a missing one leaves the target untouched.
  FILE *in = rt_fopen(from, RT_FOPEN_RB);
  if (!in) return -1;
  // Copying a file onto itself would empty it before a byte is read.
  if (rt_same_file(fw::os::detail::file_descriptor(in), rt_expand_daroza(to))) {
    std::fclose(in);
    errno = EINVAL;
    return -1;
  }
  FILE *out = rt_fopen(to, RT_FOPEN_WPB);
  if (!out) {
    std::fclose(in);
    return -1;
  }
  char buf[4096];
  int result = 0;
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
    if (std::fwrite(buf, 1, n, out) != n) {
      result = -1;
      break;
    }
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  if (std::ferror(in)) result = -1;
  std::fclose(in);
  // Closing writes out the last buffered bytes, so a full disk may show only here.
  if (std::fclose(out) != 0) result = -1;
  return result;
}

int sm_file_move(const char *from, const char *to, const char *mode) {
  if (!from || !to) return -1;
  // A name with '!' is never renamed; it goes by copy and remove, as does a pair that rt_rename
  // refuses.
  if (!std::strchr(from, '!') && !std::strchr(to, '!') && rt_rename(from, to) == 0) return 0;
  if (sm_file_copy(from, to, mode) != 0) return -1;
  return sm_file_remove(from);
}

int sm_file_remove(const char *name) {
  if (!name) return -1;
  const char *path = rt_expand_daroza(name);
  if (!path) return -1;
  return std::remove(path) == 0 ? 0 : -1;
}

// Tests whether the file opens for reading, so one that exists but cannot be read gives 0.
int sm_file_exists(const char *name) {
  FILE *f = rt_fopen(name, RT_FOPEN_RB);
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

int rt_lock_file(int descriptor, int state, int wait) {
  return rt_lock_range(descriptor, state, 0, 0, wait);
}

}

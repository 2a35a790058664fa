// Files: opening with $DAROZA expanded, copy, move, remove, test, locks, Win32.
#include <windows.h>
#include <sddl.h>
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/os/os_internal.h"
#include "foundation/os/os_state.h"
#include "foundation/setup.h"

using fw::os::RangeKey;

namespace {
// The OS layer's state (os_state.h).
fw::os::State &os_state() { return fw::os::state(); }



// Whole-file locks live on two bytes far past any data, so that Windows'
// mandatory locking never stops a read or a write of the data itself:
//  - the gate byte: a shared holder passes it on the way in, a writer keeps it
//    exclusively while it writes or waits for readers to leave;
//  - the file byte: shared by every reader, exclusive for the one writer.
// A reader raises its lock by taking the gate first: no new reader can then
// come in and nobody else can take the file byte, so when the raise fails
// the reader takes its shared lock back and is never left unlocked.
constexpr long long kGateByte = (1LL << 62) - 16;
constexpr long long kFileByte = kGateByte + 1;


int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_LOCK_VIOLATION:
    case ERROR_IO_PENDING:
      return EAGAIN;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

int fail_with_last_error() {
  errno = errno_of(GetLastError());
  return -1;
}

HANDLE handle_of(int descriptor) {
  if (descriptor < 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// One system lock on [start, start + length); false with errno when refused.
bool lock_bytes(HANDLE h, long long start, long long length, bool exclusive, bool wait) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(start & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(start) >> 32);
  DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  auto len = static_cast<unsigned long long>(length);
  if (LockFileEx(h, flags, 0, static_cast<DWORD>(len & 0xFFFFFFFFu), static_cast<DWORD>(len >> 32), &ov))
    return true;
  errno = errno_of(GetLastError());
  return false;
}

bool unlock_bytes(HANDLE h, long long start, long long length) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(start & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(start) >> 32);
  auto len = static_cast<unsigned long long>(length);
  return UnlockFileEx(h, 0, static_cast<DWORD>(len & 0xFFFFFFFFu), static_cast<DWORD>(len >> 32), &ov) != 0;
}

// A shared lock taken back after a moment's release; only a passing probe of
// another process can stand in the way, so a few short retries suffice.
void relock_shared(HANDLE h, long long start, long long length) {
  for (int i = 0; i < 200 && !lock_bytes(h, start, length, false, false); ++i) Sleep(1);
}

int lock_whole(HANDLE h, int state, bool wait) {
  auto it = os_state().locks.whole.find(h);
  int cur = it == os_state().locks.whole.end() ? RT_LOCK_NONE : it->second;
  if (state == cur) return 0;
  if (state == RT_LOCK_NONE) {
    unlock_bytes(h, kFileByte, 1);
    if (cur == RT_LOCK_EXCLUSIVE) unlock_bytes(h, kGateByte, 1);
    os_state().locks.whole.erase(h);
    return 0;
  }
  if (state == RT_LOCK_SHARED && cur == RT_LOCK_EXCLUSIVE) {
    // Nobody can take the file byte while we hold the gate.
    unlock_bytes(h, kFileByte, 1);
    relock_shared(h, kFileByte, 1);
    unlock_bytes(h, kGateByte, 1);
    os_state().locks.whole[h] = RT_LOCK_SHARED;
    return 0;
  }
  if (state == RT_LOCK_SHARED) {
    if (!lock_bytes(h, kGateByte, 1, false, wait)) return -1;
    bool ok = lock_bytes(h, kFileByte, 1, false, wait);
    int err = errno;
    unlock_bytes(h, kGateByte, 1);
    if (!ok) {
      errno = err;
      return -1;
    }
    os_state().locks.whole[h] = RT_LOCK_SHARED;
    return 0;
  }
  // Exclusive, from none or from shared.
  if (!lock_bytes(h, kGateByte, 1, true, wait)) return -1;
  if (cur == RT_LOCK_SHARED) unlock_bytes(h, kFileByte, 1);
  if (!lock_bytes(h, kFileByte, 1, true, wait)) {
    int err = errno;
    if (cur == RT_LOCK_SHARED) relock_shared(h, kFileByte, 1);
    unlock_bytes(h, kGateByte, 1);
    errno = err;
    return -1;
  }
  os_state().locks.whole[h] = RT_LOCK_EXCLUSIVE;
  return 0;
}

// "To the end of the file": up to the whole-file bytes, which stay apart.
long long to_end(long long start) { return start < kGateByte ? kGateByte - start : 1; }

// Forgets the locks of a handle that is being closed (closing releases them).
void forget_locks(HANDLE h) {
  os_state().locks.whole.erase(h);
  for (auto it = os_state().locks.ranges.begin(); it != os_state().locks.ranges.end();) {
    if (it->first.handle == h)
      it = os_state().locks.ranges.erase(it);
    else
      ++it;
  }
}

// An existing file opened with every sharing flag, so that others may read,
// write, rename or remove it while it is open, as on POSIX; a descriptor or -1.
int open_shared(const char *path, DWORD access, DWORD disposition, int crt_flags) {
  HANDLE h = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    // A name whose removal is still pending (another process has it open)
    // exists as far as a create-only open is concerned.
    if (e == ERROR_ACCESS_DENIED && disposition == CREATE_NEW) {
      DWORD attr = GetFileAttributesA(path);
      if (attr != INVALID_FILE_ATTRIBUTES || GetLastError() == ERROR_ACCESS_DENIED) e = ERROR_FILE_EXISTS;
    }
    errno = errno_of(e);
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), crt_flags);
  if (fd < 0) {
    CloseHandle(h);
    errno = EMFILE;
  }
  return fd;
}

}  // namespace

namespace fw::os::detail {
void *user_only_descriptor(bool inherited) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  unsigned char buf[256];
  DWORD size = 0;
  bool ok = GetTokenInformation(token, TokenUser, buf, sizeof buf, &size);
  CloseHandle(token);
  if (!ok) return nullptr;
  char *sid = nullptr;
  if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER *>(buf)->User.Sid, &sid)) return nullptr;
  std::string sddl = std::string(inherited ? "D:P(A;OICI;FA;;;" : "D:P(A;;FA;;;") + sid + ")";
  LocalFree(sid);
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
    return nullptr;
  return sd;
}

int file_descriptor(std::FILE *stream) { return _fileno(stream); }
void reset_files() { reset_expansion(); }
}  // namespace fw::os::detail

extern "C" {

// Files are opened with every sharing flag, deletion included, so that as on
// POSIX another process (or this one) may read, write, remove or replace a
// file while it is open: a compacted library is renamed over the open one.
FILE *rt_fopen(const char *path, int mode_code) {
  struct Mode {
    const char *text;
    DWORD access, disposition;
    int flags;
  };
  static const Mode kModes[] = {
      {"r", GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_TEXT},
      {"rb", GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_BINARY},
      {"w", GENERIC_WRITE, CREATE_ALWAYS, _O_WRONLY | _O_TEXT},
      {"wb", GENERIC_WRITE, CREATE_ALWAYS, _O_WRONLY | _O_BINARY},
      {"a", GENERIC_WRITE, OPEN_ALWAYS, _O_WRONLY | _O_APPEND | _O_TEXT},
      {"ab", GENERIC_WRITE, OPEN_ALWAYS, _O_WRONLY | _O_APPEND | _O_BINARY},
      {"r+b", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, _O_RDWR | _O_BINARY},
      {"w+b", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, _O_RDWR | _O_BINARY},
      {"a+b", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, _O_RDWR | _O_APPEND | _O_BINARY},
  };
  if (mode_code < 0 || mode_code > RT_FOPEN_APB) return nullptr;
  const char *name = rt_expand_daroza(path);
  if (!name) return nullptr;
  const Mode &m = kModes[mode_code];
  int fd = open_shared(name, m.access, m.disposition, m.flags);
  if (fd < 0) return nullptr;
  FILE *f = _fdopen(fd, m.text);
  if (!f) _close(fd);
  return f;
}

int rt_is_symbolic_link(const char *path) {
  const char *name = rt_expand_daroza(path);
  if (!name) return 0;
  const DWORD attributes = GetFileAttributesA(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? 1 : 0;
}

int rt_is_regular_file(const char *path) {
  const char *name = rt_expand_daroza(path);
  if (!name) return 0;
  const DWORD attributes = GetFileAttributesA(name);
  return attributes != INVALID_FILE_ATTRIBUTES &&
                 !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
             ? 1
             : 0;
}

FILE *rt_fopen_nofollow(const char *path, int mode_code) {
  if (rt_is_symbolic_link(path)) {
    errno = ELOOP;
    return nullptr;
  }
  return rt_fopen(path, mode_code);
}

FILE *rt_fopen_private(const char *path, int append) {
  const char *name = rt_expand_daroza(path);
  if (!name) return nullptr;
  PSECURITY_DESCRIPTOR sd = fw::os::detail::user_only_descriptor();
  if (!sd) return nullptr;
  SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
  HANDLE h = CreateFileA(name, GENERIC_WRITE | WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  bool existed = h != INVALID_HANDLE_VALUE && GetLastError() == ERROR_ALREADY_EXISTS;
  // A file that was there keeps its old access list: narrow it.
  bool ok = h != INVALID_HANDLE_VALUE &&
            (!existed || SetKernelObjectSecurity(h, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, sd));
  LocalFree(sd);
  if (ok && !append) ok = SetEndOfFile(h) != 0;
  if (!ok) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    errno = EACCES;
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | (append ? _O_APPEND : 0));
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  FILE *f = _fdopen(fd, append ? "a" : "w");
  if (!f) _close(fd);
  return f;
}

FILE *rt_fopen_new_private(const char *path) {
  const char *name = rt_expand_daroza(path);
  if (!name) return nullptr;
  PSECURITY_DESCRIPTOR sd = fw::os::detail::user_only_descriptor();
  if (!sd) return nullptr;
  SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
  HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         &sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  LocalFree(sd);
  if (h == INVALID_HANDLE_VALUE) {
    errno = errno_of(GetLastError());
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  FILE *f = _fdopen(fd, "w+b");
  if (!f) _close(fd);
  return f;
}

FILE *rt_fopen_owned(const char *path) {
  const char *name = rt_expand_daroza(path);
  if (!name) return nullptr;
  HANDLE h = CreateFileA(name, GENERIC_READ | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  bool mine = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) ==
              ERROR_SUCCESS;
  if (mine) {
    HANDLE token = nullptr;
    unsigned char buf[256];
    DWORD size = 0;
    mine = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
           GetTokenInformation(token, TokenUser, buf, sizeof buf, &size) &&
           EqualSid(owner, reinterpret_cast<TOKEN_USER *>(buf)->User.Sid);
    if (token) CloseHandle(token);
  }
  if (sd) LocalFree(sd);
  if (!mine) {
    CloseHandle(h);
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  FILE *f = _fdopen(fd, "rb");
  if (!f) _close(fd);
  return f;
}

int rt_fclose(FILE *file) {
  if (!file) return -1;
  forget_locks(handle_of(_fileno(file)));
  return std::fclose(file);
}
int rt_commit(FILE *file) {
  if (!file) return -1;
  if (std::fflush(file) != 0) return -1;
  HANDLE h = handle_of(_fileno(file));
  return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h) ? 0 : -1;
}

// Renames are written through (rt_rename), so the directory has nothing left
// to commit.
int rt_sync_directory(const char *path) { return path && *path ? 0 : -1; }

int rt_chsize(FILE *file, long size) {
  if (!file || size < 0) return -1;
  std::fflush(file);
  return _chsize(_fileno(file), size) == 0 ? 0 : -1;
}

int rt_create_exclusive(const char *name) {
  if (!name) return -1;
  return open_shared(name, GENERIC_WRITE, CREATE_NEW, _O_WRONLY | _O_BINARY);
}

int rt_close(int descriptor) {
  forget_locks(handle_of(descriptor));
  return _close(descriptor);
}

// Replaces an existing `to`, as a POSIX rename does: callers write a new
// file beside the old one and rename it over it.
int rt_rename(const char *from, const char *to) {
  if (!from || !to) return -1;
  // Written through: the new name is on the disk when the call returns.
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : fail_with_last_error();
}

int rt_putenv(const char *text) {
  // A text without '=' would remove the variable; that is not a put.
  if (!text || !*text || *text == '=' || !std::strchr(text, '=')) return -1;
  char *copy = sm_strdup(text);
  if (!copy) return -1;
  // The C run time keeps a copy of its own.
  int r = _putenv(copy);
  sm_ffree(copy);
  return r == 0 ? 0 : -1;
}

int rt_lock_range(int descriptor, int state, long long start, long long length, int wait) {
  HANDLE h = handle_of(descriptor);
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  if (start == 0 && length == 0) return lock_whole(h, state, wait != 0);
  if (length == 0) length = to_end(start);
  RangeKey key{h, start, length};
  auto it = os_state().locks.ranges.find(key);
  int cur = it == os_state().locks.ranges.end() ? RT_LOCK_NONE : it->second;
  if (cur == state) return 0;
  // Windows does not change a lock in place: release, then take the new one.
  if (cur != RT_LOCK_NONE) {
    unlock_bytes(h, start, length);
    os_state().locks.ranges.erase(key);
  }
  if (state == RT_LOCK_NONE) return 0;
  if (!lock_bytes(h, start, length, state == RT_LOCK_EXCLUSIVE, wait != 0)) return -1;
  os_state().locks.ranges[key] = state;
  return 0;
}

int rt_lock_conflict(int descriptor, long long start, long long length) {
  HANDLE h = handle_of(descriptor);
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  if (start == 0 && length == 0) {
    start = kFileByte;
    length = 1;
  } else if (length == 0) {
    length = to_end(start);
  }
  // Our own lock on the bytes would look like another's: set it aside while
  // probing. Only another probe can hold the bytes exclusively meanwhile.
  auto it = os_state().locks.ranges.find(RangeKey{h, start, length});
  int own = it == os_state().locks.ranges.end() ? RT_LOCK_NONE : it->second;
  if (own == RT_LOCK_EXCLUSIVE) return 0;  // nobody else can hold any
  if (own == RT_LOCK_SHARED) unlock_bytes(h, start, length);
  int result;
  if (lock_bytes(h, start, length, true, false)) {
    unlock_bytes(h, start, length);
    result = 0;
  } else {
    result = errno == EAGAIN ? 1 : -1;
  }
  if (own == RT_LOCK_SHARED) relock_shared(h, start, length);
  return result;
}

int rt_open_existing(const char *path, int writable) {
  if (!path) return -1;
  return open_shared(path, writable ? GENERIC_WRITE : GENERIC_READ, OPEN_EXISTING,
                     (writable ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
}

int rt_unlink(const char *path) {
  if (!path) return -1;
  return DeleteFileA(path) ? 0 : fail_with_last_error();
}

int rt_same_file(int descriptor, const char *path) {
  if (descriptor < 0 || !path) return 0;
  HANDLE a = handle_of(descriptor);
  HANDLE b = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (a == INVALID_HANDLE_VALUE || b == INVALID_HANDLE_VALUE) {
    if (b != INVALID_HANDLE_VALUE) CloseHandle(b);
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION ia, ib;
  bool same = GetFileInformationByHandle(a, &ia) && GetFileInformationByHandle(b, &ib) &&
              ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
              ia.nFileIndexLow == ib.nFileIndexLow;
  CloseHandle(b);
  return same ? 1 : 0;
}

}

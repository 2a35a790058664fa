// Files: opening with $DAROZA expanded, copy, move, remove, test, locks, POSIX.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/os/os_internal.h"
#include "foundation/setup.h"

namespace {

}  // namespace

namespace fw::os::detail {
int file_descriptor(std::FILE *stream) { return fileno(stream); }
void reset_files() { reset_expansion(); }
}  // namespace fw::os::detail

extern "C" {

FILE *rt_fopen(const char *path, int mode_code) {
  // "e": descriptors are not inherited by the programs the engine starts.
  static const char *const kModes[] = {"re", "rbe", "we", "wbe", "ae", "abe", "r+be", "w+be", "a+be"};
  // The code indexes kModes, so the order of the RT_FOPEN_ codes and of this array must agree; the
  // same holds for both arrays in rt_fopen_nofollow.
  if (mode_code < 0 || mode_code > RT_FOPEN_APB) return nullptr;
  const char *name = rt_expand_daroza(path);
  if (!name) return nullptr;
  return std::fopen(name, kModes[mode_code]);
}

FILE *rt_fopen_private(const char *path, int append) {
  const char *name = rt_expand_daroza(path);
  if (!name) return nullptr;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  int fd = open(name, flags, 0600);
  if (fd < 0) return nullptr;
  // The mode given to open counts only for a file it creates; one that was already there is
  // narrowed here.
  if (fchmod(fd, 0600) != 0) {
    close(fd);
    return nullptr;
  }
  FILE *f = fdopen(fd, append ? "a" : "w");
  // Once fdopen succeeds the stream owns the descriptor and fclose closes it; until then it must
  // be closed by hand.
  if (!f) close(fd);
  return f;
}

FILE *rt_fopen_new_private(const char *path) {
  const char *name = rt_expand_daroza(path);
  if (!name) return nullptr;
  // O_EXCL refuses any existing name, a symbolic link included, so the file is always new and 0600
  // holds without an fchmod.
  int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  FILE *f = fdopen(fd, "w+b");
  if (!f) close(fd);
  return f;
}

FILE *rt_fopen_owned(const char *path) {
  const char *name = rt_expand_daroza(path);
  if (!name) return nullptr;
  // O_NOFOLLOW refuses a link only as the last part of the path; links among the directories
  // before it are still followed.
  int fd = open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // The checks look at the open descriptor, not the name, so they concern the very file that will
  // be read. It must be a regular file of the effective user that group and others cannot write:
  // 0644 passes, 0664 does not.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
    close(fd);
    return nullptr;
  }
  FILE *f = fdopen(fd, "rb");
  if (!f) close(fd);
  return f;
}

FILE *rt_fopen_nofollow(const char *path, int mode_code) {
  static const int kFlags[] = {O_RDONLY,
                               O_RDONLY,
                               O_WRONLY | O_CREAT | O_TRUNC,
                               O_WRONLY | O_CREAT | O_TRUNC,
                               O_WRONLY | O_CREAT | O_APPEND,
                               O_WRONLY | O_CREAT | O_APPEND,
                               O_RDWR,
                               O_RDWR | O_CREAT | O_TRUNC,
                               O_RDWR | O_CREAT | O_APPEND};
  // fdopen neither creates nor truncates, so kFlags does that work, and these modes only have to
  // match its access.
  static const char *const kModes[] = {"r", "rb", "w", "wb", "a", "ab", "r+b", "w+b", "a+b"};
  if (mode_code < 0 || mode_code > RT_FOPEN_APB) return nullptr;
  const char *name = rt_expand_daroza(path);
  if (!name) return nullptr;
  const int fd = open(name, kFlags[mode_code] | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE *f = fdopen(fd, kModes[mode_code]);
  if (!f) close(fd);
  return f;
}

int rt_is_symbolic_link(const char *path) {
  const char *name = rt_expand_daroza(path);
  struct stat st {};
  // lstat looks at the link itself, so a dangling link still counts; a missing file gives 0.
  return name && lstat(name, &st) == 0 && S_ISLNK(st.st_mode) ? 1 : 0;
}

int rt_is_regular_file(const char *path) {
  const char *name = rt_expand_daroza(path);
  struct stat st {};
  // A link to a regular file gives 0, since lstat does not follow it.
  return name && lstat(name, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int rt_fclose(FILE *file) { return file ? std::fclose(file) : -1; }
int rt_commit(FILE *file) {
  if (!file) return -1;
  // The stream's buffer must reach the system first, for fsync knows only what has been written to
  // the descriptor.
  if (std::fflush(file) != 0) return -1;
  return fsync(fileno(file)) == 0 ? 0 : -1;
}

// Takes the path of a file and syncs the directory that holds it, so that a new or renamed entry
// survives a crash.
int rt_sync_directory(const char *path) {
  if (!path || !*path) return -1;
  std::string dir = path;
  size_t cut = dir.find_last_of('/');
  // "a/b" gives "a", "b" gives "." and "/b" gives "/", where cutting at 0 would leave an empty
  // name.
  dir = cut == std::string::npos ? "." : cut == 0 ? "/" : dir.substr(0, cut);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int r = fsync(fd);
  close(fd);
  return r == 0 ? 0 : -1;
}

int rt_chsize(FILE *file, long size) {
  if (!file || size < 0) return -1;
  // Bytes still buffered would otherwise be written after the cut and could lengthen the file
  // again.
  std::fflush(file);
  return ftruncate(fileno(file), static_cast<off_t>(size)) == 0 ? 0 : -1;
}

// Gives a bare descriptor for rt_close, or -1 with EEXIST in errno when the name is taken. The
// name is used as it stands, without expanding $DAROZA.
int rt_create_exclusive(const char *name) {
  if (!name) return -1;
  return open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int rt_close(int descriptor) { return close(descriptor); }

int rt_rename(const char *from, const char *to) {
  if (!from || !to) return -1;
  // Replaces an existing target in one step, but fails across file systems; sm_file_move then
  // falls back on copying.
  return std::rename(from, to) == 0 ? 0 : -1;
}

int rt_putenv(const char *text) {
  // A text without '=' would remove the variable; that is not a put.
  if (!text || !*text || *text == '=' || !std::strchr(text, '=')) return -1;
  // setenv keeps its own copy; a copy handed to putenv would be lost when
  // the variable is put again.
  const char *eq = std::strchr(text, '=');
  // The first '=' divides the text: "A=b=c" sets A to "b=c", and "A=" sets it to an empty value.
  std::string name(text, size_t(eq - text));
  return setenv(name.c_str(), eq + 1, 1) == 0 ? 0 : -1;
}

int rt_lock_range(int descriptor, int state, long long start, long long length, int wait) {
  struct flock fl;
  // The F_OFD_ commands require l_pid to be 0, which this clearing provides.
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = state == RT_LOCK_EXCLUSIVE ? F_WRLCK : state == RT_LOCK_SHARED ? F_RDLCK : F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(length);  // 0: to the end, however far the file grows
  // These locks belong to the open file, not to the process: closing another descriptor of the
  // same file does not drop them, and two separate opens in one process can conflict.
  int cmd = wait ? F_OFD_SETLKW : F_OFD_SETLK;
  for (;;) {
    if (fcntl(descriptor, cmd, &fl) == 0) return 0;
    // A signal may interrupt the wait, which is then taken up again; other errors, a refused lock
    // among them, end the call.
    if (errno != EINTR) return -1;
  }
}

int rt_lock_conflict(int descriptor, long long start, long long length) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  // An exclusive request conflicts with shared and exclusive locks alike, so it finds either kind.
  // F_OFD_GETLK takes no lock; it sets l_type to F_UNLCK when the range is free.
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(length);
  if (fcntl(descriptor, F_OFD_GETLK, &fl) != 0) return -1;
  return fl.l_type == F_UNLCK ? 0 : 1;
}

int rt_open_existing(const char *path, int writable) {
  if (!path) return -1;
  return open(path, (writable ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
}

int rt_unlink(const char *path) { return path && unlink(path) == 0 ? 0 : -1; }

// Device and inode together identify a file, so hard links and symbolic links to it match as well.
// Any failure, such as a path that does not exist yet, counts as not the same.
int rt_same_file(int descriptor, const char *path) {
  if (descriptor < 0 || !path) return 0;
  struct stat a, b;
  if (fstat(descriptor, &a) != 0 || stat(path, &b) != 0) return 0;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}

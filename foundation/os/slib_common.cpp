// Shared libraries: loading, most recently used first, and finding procedures.
// The system's own loader is reached through the per-system helpers of
// os_internal.h.
#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/filenames.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/os/os_internal.h"
#include "foundation/os/os_state.h"

using fw::os::SlibEntry;

namespace {
// The OS layer's state (os_state.h).
fw::os::State &os_state() { return fw::os::state(); }
}  // namespace

namespace fw::os::detail {
void reset_slib() { rt_slib_unload_all(); }
}  // namespace fw::os::detail

extern "C" {

// The system libraries whose procedures applications install by name.
void rt_slib_load_defaults(void) {
  // A null pointer ends the table. Each load puts its library at the head of the list, so after
  // KERNEL32 and USER32 a search tries USER32 first. A library that fails to load is passed over.
  for (const char *const *name = fw::os::detail::default_libraries(); *name; ++name) sm_slib_load(*name);
}

int sm_slib_load(const char *name) {
  if (!name) {
    os_state().slib.error = -1;
    return -1;
  }
  // A library already listed is not opened again but moved to the head: with A, B, C listed,
  // loading C gives C, A, B. Each entry thus stands for one library_open, matched by one
  // library_close on unloading.
  for (SlibEntry **pp = &os_state().slib.head; *pp; pp = &(*pp)->next) {
    if (rt_name_compare((*pp)->name, name) == 0) {
      SlibEntry *e = *pp;
      *pp = e->next;
      e->next = os_state().slib.head;
      os_state().slib.head = e;
      os_state().slib.error = 0;
      return 0;
    }
  }
  int error = 0;
  void *handle = fw::os::detail::library_open(name, &error);
  if (!handle) {
    os_state().slib.error = error;
    return -1;
  }
  auto *e = static_cast<SlibEntry *>(sm_fmalloc(sizeof(SlibEntry)));
  char *copy = sm_strdup(name);
  // Either allocation may have failed alone, so both pointers are released and the library is
  // closed; the list stays as it was.
  if (!e || !copy) {
    sm_ffree(e);
    sm_ffree(copy);
    fw::os::detail::library_close(handle);
    os_state().slib.error = -1;
    return -1;
  }
  e->name = copy;
  e->handle = handle;
  e->next = os_state().slib.head;
  os_state().slib.head = e;
  os_state().slib.error = 0;
  return 0;
}

int sm_slib_error(void) { return os_state().slib.error; }

void *sm_slib_proc(const char *name) {
  if (!name) return nullptr;
  // The first library that has the name wins, so the one loaded last hides the same name in older
  // ones.
  for (SlibEntry *e = os_state().slib.head; e; e = e->next) {
    if (void *p = fw::os::detail::library_symbol(e->handle, name)) return p;
  }
  return nullptr;
}

void *rt_slib_each(rt_slib_fn function, void *data) {
  if (!function) return nullptr;
  for (SlibEntry *e = os_state().slib.head; e; e = e->next) {
    // The first non-null result ends the walk and is returned. e->next is read after the call, so
    // the function must not unload this entry.
    if (void *r = function(e->name, e->handle, 0, data)) return r;
  }
  return nullptr;
}

void rt_slib_unload_all(void) {
  while (SlibEntry *e = os_state().slib.head) {
    os_state().slib.head = e->next;
    fw::os::detail::library_close(e->handle);
    sm_ffree(e->name);
    sm_ffree(e);
  }
  os_state().slib.error = 0;
}

// A library opened here does not join the list: sm_slib_proc does not search it and
// rt_slib_unload_all does not close it, so the caller must call rt_library_close.
void *rt_library_open(const char *path, int *error) {
  int dummy = 0;
  if (!error) error = &dummy;
  *error = 0;
  if (!path || !*path) {
    *error = ENOENT;
    return nullptr;
  }
  return fw::os::detail::library_open(path, error);
}

void *rt_library_symbol(void *handle, const char *name, int *error) {
  if (!handle || !name) return nullptr;
  void *p = fw::os::detail::library_symbol(handle, name);
  if (!p && error) *error = ENOENT;
  return p;
}

void rt_library_close(void *handle) {
  if (handle) fw::os::detail::library_close(handle);
}

int rt_library_error_text(int error, char *buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::string text = fw::os::detail::library_error_text(error);
  // One byte is kept for the NUL: with size 8, a text of 20 characters is cut to 7, and 7 is
  // returned.
  if (text.size() >= size_t(size)) text.resize(size_t(size) - 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return int(text.size());
}

}

// Shared libraries: loading, most recently used first, and finding procedures.
// The system's own loader is reached through the per-system helpers of
// os_internal.h.
#include <cstring>

#include "foundation/filenames.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/os/os_internal.h"

namespace {

struct SlibEntry {
  SlibEntry *next;
  char *name;    // heap copy of the name it was loaded by
  void *handle;  // what the system's loader gave
};

struct SlibState {
  SlibEntry *head = nullptr;  // most recently used first
  int error = 0;              // of the last sm_slib_load
};
SlibState g_slib;

}  // namespace

namespace fw::os::detail {
void reset_slib() { rt_slib_unload_all(); }
}  // namespace fw::os::detail

extern "C" {

// The system libraries whose procedures applications install by name.
void rt_slib_load_defaults(void) {
  for (const char *const *name = fw::os::detail::default_libraries(); *name; ++name) sm_slib_load(*name);
}

int sm_slib_load(const char *name) {
  if (!name) {
    g_slib.error = -1;
    return -1;
  }
  for (SlibEntry **pp = &g_slib.head; *pp; pp = &(*pp)->next) {
    if (rt_name_compare((*pp)->name, name) == 0) {
      SlibEntry *e = *pp;
      *pp = e->next;
      e->next = g_slib.head;
      g_slib.head = e;
      g_slib.error = 0;
      return 0;
    }
  }
  int error = 0;
  void *handle = fw::os::detail::library_open(name, &error);
  if (!handle) {
    g_slib.error = error;
    return -1;
  }
  auto *e = static_cast<SlibEntry *>(sm_fmalloc(sizeof(SlibEntry)));
  char *copy = sm_strdup(name);
  if (!e || !copy) {
    sm_ffree(e);
    sm_ffree(copy);
    fw::os::detail::library_close(handle);
    g_slib.error = -1;
    return -1;
  }
  e->name = copy;
  e->handle = handle;
  e->next = g_slib.head;
  g_slib.head = e;
  g_slib.error = 0;
  return 0;
}

int sm_slib_error(void) { return g_slib.error; }

void *sm_slib_proc(const char *name) {
  if (!name) return nullptr;
  for (SlibEntry *e = g_slib.head; e; e = e->next) {
    if (void *p = fw::os::detail::library_symbol(e->handle, name)) return p;
  }
  return nullptr;
}

void *rt_slib_each(rt_slib_fn function, void *data) {
  if (!function) return nullptr;
  for (SlibEntry *e = g_slib.head; e; e = e->next) {
    if (void *r = function(e->name, e->handle, 0, data)) return r;
  }
  return nullptr;
}

void rt_slib_unload_all(void) {
  while (SlibEntry *e = g_slib.head) {
    g_slib.head = e->next;
    fw::os::detail::library_close(e->handle);
    sm_ffree(e->name);
    sm_ffree(e);
  }
  g_slib.error = 0;
}

}

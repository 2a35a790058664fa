// Shared libraries: loading, most recently used first, and finding procedures, POSIX.
#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "foundation/filenames.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/os/os_internal.h"

namespace {

struct SlibEntry {
  SlibEntry *next;
  char *name;    // heap copy of the name it was loaded by
  void *handle;  // what dlopen gave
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

// The Windows build loads "KERNEL32" and "USER32" here so that their
// procedures can be installed by name; this system has no such libraries and
// the C library's procedures are already there, so nothing is loaded.
void rt_slib_load_defaults(void) {}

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
  errno = 0;
  void *handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlopen reports a text, not a number: keep errno when it says something.
    g_slib.error = errno ? errno : ENOENT;
    return -1;
  }
  auto *e = static_cast<SlibEntry *>(sm_fmalloc(sizeof(SlibEntry)));
  char *copy = sm_strdup(name);
  if (!e || !copy) {
    sm_ffree(e);
    sm_ffree(copy);
    dlclose(handle);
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
    if (void *p = dlsym(e->handle, name)) return p;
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
    dlclose(e->handle);
    sm_ffree(e->name);
    sm_ffree(e);
  }
  g_slib.error = 0;
}

}
